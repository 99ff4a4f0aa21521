// The picture packer: the same bytes from the same source, PNG or WebP at
// the asked size, opaque when asked, and a refusal for what it cannot do.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

int pack(const std::string& args) {
    const int rc = std::system((std::string(PACK_PICTURES) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

struct Dir {
    fs::path root = io::user_dir() / "pack_pictures";
    Dir() {
        fs::remove_all(root);
        fs::create_directories(root);
        // Half transparent on the right: --opaque lays it over black.
        io::write_file_synced(root / "in.svg",
                       R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)"
                       R"(<rect width="20" height="20" fill="#3366cc"/>)"
                       R"(<rect x="20" width="20" height="20" fill="#ffffff" fill-opacity="0.5"/></svg>)");
    }
    std::string operator/(const char* name) const { return "'" + (root / name).string() + "'"; }
};

TEST(PackPictures, WritesTheSameBytesAtTheAskedSizeAsPngOrWebp) {
    Dir d;
    for (const char* name : {"a.png", "b.png", "a.webp", "b.webp"})
        ASSERT_EQ(pack("--opaque " + (d / "in.svg") + " " + (d / name) + " 80 40"), 0) << name;
    for (const char* ext : {"png", "webp"}) {
        const auto a = io::read_file(d.root / (std::string("a.") + ext));
        const auto b = io::read_file(d.root / (std::string("b.") + ext));
        ASSERT_TRUE(a && b && !a->empty());
        EXPECT_EQ(*a, *b) << ext << ": two runs gave different bytes";
        const Image img = io::decode_image(*a, ext);
        ASSERT_EQ(img.width, 80) << ext;
        ASSERT_EQ(img.height, 40) << ext;
        // Left blue, right white at half over black; every pixel opaque.
        EXPECT_EQ(img.pixel(10, 20), 0x3366ccffu) << ext;
        const uint32_t right = img.pixel(70, 20);
        EXPECT_NEAR(static_cast<int>(right >> 24), 128, 2) << ext;
        EXPECT_EQ(right & 0xff, 0xffu) << ext;
    }
    // Without --opaque the transparency stays.
    ASSERT_EQ(pack((d / "in.svg") + " " + (d / "c.png") + " 80 40"), 0);
    EXPECT_NEAR(static_cast<int>(io::load_image(d.root / "c.png").pixel(70, 20) & 0xff), 128, 2);
}

TEST(PackPictures, RefusesWhatItCannotDo) {
    Dir d;
    struct Case {
        std::string args;
        int code;
    };
    const Case cases[] = {
        {(d / "missing.svg") + " " + (d / "x.png") + " 80 40", 1},
        {(d / "in.svg") + " " + (d / "x.jpg") + " 80 40", 2},
        {(d / "in.svg") + " " + (d / "x.png") + " 0 40", 2},
        {(d / "in.svg") + " " + (d / "x.png") + " 80 forty", 2},
        {(d / "in.svg") + " " + (d / "x.png"), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack(c.args), c.code) << c.args;
        EXPECT_FALSE(fs::exists(d.root / "x.png")) << c.args;
    }
}

// The prize glyphs' atlas is cut by cell positions, so the packaged picture
// must come out the same, at its size, on every build.
TEST(PackPictures, TheWardrobeAtlasIsTheSameOnEveryBuild) {
    Dir d;
    ASSERT_EQ(pack(std::string("'") + WARDROBE_ATLAS_SOURCE + "' " + (d / "atlas.png") + " 672 672"), 0);
    const auto again = io::read_file(d.root / "atlas.png");
    const auto packed = io::read_file(WARDROBE_ATLAS_PACKED);
    ASSERT_TRUE(again && packed && !packed->empty());
    EXPECT_EQ(*again, *packed);
    const Image img = io::decode_image(*packed, "png");
    EXPECT_EQ(img.width, 672);
    EXPECT_EQ(img.height, 672);
}

}  // namespace
}  // namespace pz
