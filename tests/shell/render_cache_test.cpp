// The portrait cache without a display: its version tag, its files and what
// counts as a stored portrait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/scene_tree.hpp"
#include "engine/io/digest.hpp"
#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "test_data_home.hpp"
#include "shell/game_fixture.hpp"
#include "shell/level_fixture.hpp"
#include "shell/portrait_sources.hpp"
#include "shell/render_cache.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// A cache in a tree of its own, in a fresh per-user folder.
struct CacheTree {
    // Declared before the tree, which takes the clock in its initialiser: members are built in the
    // order they are declared.
    FakeClock clock;
    SceneTree tree{clock};
    // Null until enter() is called, so a test can fill the folder before the cache first sees it.
    RenderCache* cache = nullptr;
    // The data home is switched first, because user_dir() names the folder that is wiped. The
    // error_code form of remove_all reports a failure there instead of throwing.
    CacheTree() {
        std::error_code ec;
        testing::use_own_data_home();
        fs::remove_all(io::user_dir(), ec);
        io::user_dir();
    }
    // Kept apart from the constructor: files put down before this call are what the cache finds
    // when it starts. One frame passes before the test looks at the result.
    void enter() {
        cache = tree.root()->add<RenderCache>();
        step(1);
    }
    // The clock and the tree advance by the same 1/60 s, so code that reads the time and code that
    // is handed the delta agree.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
        }
    }
};

// Creates the folders on the way. The stream is a temporary, so the file is flushed and closed
// before put() returns.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A clear canvas of the stored size with an opaque square of 100 by 100 pixels: enough content to
// count as a portrait without rendering one.
Image portrait_like(uint32_t rgba = 0xeab467ffu) {
    Image im = Image::blank(RenderCache::SIZE, 400, 0);
    for (int y = 150; y < 250; ++y)
        for (int x = 110; x < 210; ++x) im.set_pixel(x, y, rgba);
    return im;
}

TEST(PortraitTag, NamesAndFollowsItsInputs) {
    const std::string tag = RenderCache::version_tag();
    // 14 is the four characters of "126_" plus ten hex digits. A fatal check, since substr(4)
    // below throws on a string shorter than four.
    ASSERT_EQ(tag.size(), 14u) << tag;
    EXPECT_EQ(tag.rfind("126_", 0), 0u);
    for (char c : tag.substr(4)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << tag;
    EXPECT_EQ(RenderCache::compute_version_tag(), tag) << "the same build keeps its tag";
    // Ids are padded to two digits, so 7 becomes "07".
    EXPECT_EQ(RenderCache::path_for(7).filename().string(), "animal_07_v" + tag + ".png");
    EXPECT_EQ(RenderCache::path_for(7).parent_path(), io::user_dir() / "render_cache");

    // The digest runs over the version, the model words, then the sources, in order.
    const std::vector<std::string> words = RenderCache::model_words();
    ASSERT_EQ(words, (std::vector<std::string>{"approved_cp6", "dudi_cp8", "ruv_cp9", "dodi_cp10", "viva_cp11"}));
    // The parts are joined with no separator, so the text begins "126approved_cp6dudi_cp8". Their
    // order is therefore part of the tag: swapping two words or sources changes the digest.
    std::string all = "126";
    for (const auto& w : words) all += w;
    for (const auto& s : RenderCache::fingerprint_sources()) all += s;
    // Only the first 10 of the 32 hex digits of the MD5 go into the tag.
    EXPECT_EQ(tag, "126_" + io::md5_hex(all).substr(0, 10));

    // tag_of takes the words and sources as arguments, so one input can be varied while the other
    // stays fixed.
    const std::string base = RenderCache::tag_of(words, {"abc", "def"});
    EXPECT_NE(RenderCache::tag_of(words, {"abc", "deg"}), base) << "one changed byte";
    EXPECT_NE(RenderCache::tag_of({"cp4_rollback", "dudi_cp8", "ruv_cp9", "dodi_cp10", "viva_cp11"}, {"abc", "def"}), base)
        << "a rolled-back model";
}

TEST(PortraitTag, ACompiledInDigestIsTheMd5OfItsSourcesAndAMeshFileCounts) {
    // The test reads the source tree itself, so this variable has to point at the folder that
    // holds src.
    const char* src = std::getenv("PZ_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    int with_files = 0;
    for (const auto& e : portrait_sources::ENTRIES) {
        SCOPED_TRACE(e.component);
        // The test's own look at the tree: the component's header and sources, sorted.
        std::vector<std::string> files;
        // Looks one level deep: files directly inside each subfolder of src, nothing further down.
        for (const auto& dir : fs::directory_iterator(fs::path(src) / "src")) {
            if (!dir.is_directory()) continue;
            for (const auto& f : fs::directory_iterator(dir.path())) {
                const std::string n = f.path().filename().string(), c = e.component;
                const std::string ext = f.path().extension().string();
                if (ext != ".hpp" && ext != ".cpp") continue;
                const std::string stem = f.path().stem().string();
                // For a component "cat", cat.hpp and cat_fur.cpp belong to it but cats.cpp does
                // not. generic_string() writes forward slashes on every platform, so the list
                // compares equal everywhere.
                if (stem == c || stem.rfind(c + "_", 0) == 0)
                    files.push_back(fs::relative(f.path(), src).generic_string());
            }
        }
        // A directory iterator gives no fixed order. Sorting settles both the listed names and the
        // order in which the bytes enter the digest.
        std::sort(files.begin(), files.end());
        std::string listed, bytes;
        for (const auto& f : files) {
            listed += (listed.empty() ? "" : ";") + f;
            bytes += io::read_file(fs::path(src) / f).value_or("");
        }
        EXPECT_EQ(e.files, listed);
        EXPECT_EQ(e.md5, files.empty() ? std::string() : io::md5_hex(bytes));
        // Adds 1 for a component with files. The count keeps the loop from passing merely because
        // no file was matched at all.
        with_files += !files.empty();
    }
    EXPECT_GE(with_files, 7) << "the figure code, the view and the cache itself take part";

    // A packaged mesh file joins the tag, and one changed byte of it changes it.
    testing::DataRoot data("portrait-data");
    // Taken before the mesh file is written, as the base for both comparisons.
    const std::string without = RenderCache::compute_version_tag();
    data.write("data/models/dudi_cp8.json", "{\"format\": \"pipolozan-mesh-1\"}");
    const std::string with = RenderCache::compute_version_tag();
    // Same length as before with one digit changed, so the tag must depend on the content, not on
    // the file's presence or size.
    data.write("data/models/dudi_cp8.json", "{\"format\": \"pipolozan-mesh-2\"}");
    const std::string changed = RenderCache::compute_version_tag();
    EXPECT_NE(with, without);
    EXPECT_NE(changed, with);
}

TEST(PortraitFiles, StaleOnesGoOthersStayAndBadOnesCountAsMissing) {
    CacheTree t;
    const fs::path dir = RenderCache::dir();
    // The tag here starts with 125 while the current one starts with 126, which makes the file
    // stale.
    put(dir / "animal_07_v125_0123456789.png", "old");
    put(dir / "animal_08_v125_0123456789.png.tmp", "cut off");
    put(dir / "notes.txt", "mine");
    // Stored portraits: a good one, one of the wrong size, one that does not decode, one wholly clear.
    io::save_png(portrait_like(), RenderCache::path_for(1));
    // Opaque, so the size is its only defect.
    io::save_png(Image::blank(64, 64, 0xffffffffu), RenderCache::path_for(2));
    put(RenderCache::path_for(3), "not a picture");
    // The right size and decodable, so only the lack of visible pixels rules it out.
    io::save_png(Image::blank(RenderCache::SIZE, 400, 0), RenderCache::path_for(4));
    t.enter();
    EXPECT_FALSE(fs::exists(dir / "animal_07_v125_0123456789.png"));
    EXPECT_FALSE(fs::exists(dir / "animal_08_v125_0123456789.png.tmp"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_TRUE(fs::exists(RenderCache::path_for(1)));
    // The answer keeps the order of the question. Id 0 has no file, 2 to 4 have unusable ones, and
    // only 1 is left out.
    EXPECT_EQ(t.cache->missing({4, 3, 2, 1, 0}), (std::vector<int>{4, 3, 2, 0}));
    ASSERT_TRUE(t.cache->textures.count(1)) << "a found portrait is kept in memory";
    // The same texture object, not a second load of the file.
    EXPECT_EQ(t.cache->texture(1), t.cache->textures[1]);
    EXPECT_EQ(t.cache->texture(1)->width(), RenderCache::SIZE);
}

TEST(PortraitFiles, AFileInPlaceOfTheFolderIsLoggedAndNothingIsDeleted) {
    CacheTree t;
    put(io::user_dir() / "render_cache", "a file, not a folder");
    // Its name fits the stale pattern but it lies one level up, so it would show a sweep that
    // strayed outside the cache folder.
    put(io::user_dir() / "animal_07_v125_0123456789.png", "beside it");
    // Opened before enter(), because the message is logged as the cache starts.
    testing::LogCapture log;
    t.enter();
    EXPECT_EQ(log.count("not a folder"), 1);
    EXPECT_TRUE(fs::is_regular_file(io::user_dir() / "render_cache"));
    EXPECT_TRUE(fs::exists(io::user_dir() / "animal_07_v125_0123456789.png"));
    EXPECT_EQ(t.cache->missing({0, 1}), (std::vector<int>{0, 1}));
}

TEST(PortraitRender, HeadlessStoresNothingAndEndsOnALaterFrame) {
    testing::GameRig rig({"--test-host"});
    RenderCache* cache = rig.game->render_cache;
    ASSERT_NE(cache, nullptr);
    int calls = 0;
    // Starts non-null, so the null seen later must have come from the callback.
    TexturePtr got = Texture::from_image(Image::blank(1, 1, 0xffffffffu));
    cache->render(5, [&](TexturePtr t) {
        ++calls;
        got = t;
    });
    EXPECT_EQ(calls, 0) << "a render ends later";
    rig.run(4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(cache->views_made, 0);
    // The folder may be absent or empty. exists() is tested first because is_empty() throws on a
    // path that is not there.
    EXPECT_FALSE(fs::exists(RenderCache::dir()) && !fs::is_empty(RenderCache::dir()));
    // A render that ends without a picture leaves the id missing; it is not marked as done.
    EXPECT_EQ(cache->missing({5}), (std::vector<int>{5}));
}

}  // namespace
}  // namespace pz
