// The hero mesh file loader over files the test writes, its run-wide cache,
// the re-tint and the fallback notes. The load and tint caches live for the
// run, so every case reads a path of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/io/digest.hpp"
#include "heroes/dodi_cute_model.hpp"
#include "heroes/hero_fixture.hpp"

namespace pz {
namespace {

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so it has
// to stay where it was constructed until the destructor puts the old sink back.
struct Lines {
    std::vector<std::pair<log::Level, std::string>> lines;
    log::Sink old;
    Lines() {
        log::reset_once();
        old = log::set_sink([this](log::Level l, std::string_view t) { lines.emplace_back(l, std::string(t)); });
    }
    ~Lines() { log::set_sink(old); }
    // Counts lines that contain the text, not occurrences within a line. A level of -1 accepts
    // every level.
    int count(const std::string& part, int level = -1) const {
        int n = 0;
        for (const auto& [l, t] : lines) n += t.find(part) != std::string::npos && (level < 0 || int(l) == level);
        return n;
    }
};

// Encodes the vector's raw memory, so the element type sets the width in the file: four bytes for
// each float or int32_t.
template <class T>
std::string b64(const std::vector<T>& v) {
    return io::base64_encode(std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
}

// One closed tetrahedron: four corners, colours with the given fur shares.
Json part(float fur = 1.0f, bool cream = false, bool uv = false) {
    std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<float> n = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<float> c;
    // Each corner gets red, green, blue and the fur share as alpha. Corner 0 has share 0 whatever
    // is asked for, which gives the tint test a vertex that must not change.
    for (int i = 0; i < 4; ++i) c.insert(c.end(), {0.5f, 0.4f, 0.2f, i == 0 ? 0.0f : fur});
    // Four faces of three corners make the 12 indices that "count" repeats.
    std::vector<int32_t> idx = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    Json p = {{"v", b64(v)}, {"n", b64(n)}, {"c", b64(c)}, {"i", b64(idx)}, {"count", 12}};
    // One cream share for each corner, again with 0 for the first.
    if (cream) p["m"] = b64(std::vector<float>{0, 1, 1, 1});
    // Two floats for each of the four corners.
    if (uv) p["u"] = b64(std::vector<float>(8, 0.5f));
    return p;
}

// With no arguments this is a file the loader accepts, so a test that changes one thing knows what
// caused the refusal. It has no base cream and no anchors.
Json file(Json parts = Json{{"head", part()}}) {
    return {{"format", "pipolozan-mesh-1"}, {"winding", "cw"}, {"parts", std::move(parts)}, {"base_fur", "808080"}};
}

class MeshFile : public ::testing::Test {
protected:
    testing::DataRoot root{"mesh-file-root"};
    // The folder must start empty: the damaged-file test ends by writing good files at its own
    // paths, even the one for the missing case, and the missing-hero test relies on no sculpt
    // being there.
    void SetUp() override { std::filesystem::remove_all(root.root() / "data/models"); }
};

TEST_F(MeshFile, DamagedFilesGiveTheEmptyModelAndTheirTextOncePerRun) {
    const std::string broken_part = "bagian rusak: head";
    // Each call starts from a fresh good file and replaces a single key of its one part, so no
    // damage carries over to the next case.
    auto with = [](const char* key, Json value) {
        Json f = file();
        f["parts"]["head"][key] = std::move(value);
        return f.dump();
    };
    auto without = [](const char* key) {
        Json f = file();
        f["parts"]["head"].erase(key);
        return f.dump();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Faults in the header give the format text, faults in a part name that part, and a wrong UV
    // length has a text of its own. Several cases isolate one rule: four indices with a count of 4
    // agree but are no whole triangles, and 393219 zero indices are 131073 whole triangles with
    // every index in range, so only their number is wrong.
    struct Case {
        const char* name;
        std::string text;  // "" = the file is not written
        std::string error;
    } cases[] = {
        {"missing", "", "file tidak ada di paket (cek filter ekspor *.json)"},
        {"not_json", "{\"format\": ", "format tidak dikenal"},
        {"not_object", "[1, 2]", "format tidak dikenal"},
        {"format", [] { Json f = file(); f["format"] = "pipolozan-mesh-2"; return f.dump(); }(), "format tidak dikenal"},
        {"winding", [] { Json f = file(); f["winding"] = "ccw"; return f.dump(); }(), "format tidak dikenal"},
        {"no_parts", [] { Json f = file(); f.erase("parts"); return f.dump(); }(), "format tidak dikenal"},
        {"too_many_parts", [] { Json p; for (int i = 0; i < 257; ++i) p["p" + std::to_string(i)] = part(); return file(p).dump(); }(), "format tidak dikenal"},
        {"no_v", without("v"), broken_part},
        {"no_count", without("count"), broken_part},
        {"v_partial_vertex", with("v", b64(std::vector<float>(13, 0.0f))), broken_part},
        {"n_short", with("n", b64(std::vector<float>(9, 0.0f))), broken_part},
        {"c_three_floats", with("c", b64(std::vector<float>(12, 0.5f))), broken_part},
        {"m_short", with("m", b64(std::vector<float>(3, 0.5f))), broken_part},
        {"count_mismatch", with("count", 9), broken_part},
        {"count_not_triangles", [] { Json f = file(); auto& p = f["parts"]["head"]; p["i"] = b64(std::vector<int32_t>{0, 1, 2, 3}); p["count"] = 4; return f.dump(); }(), broken_part},
        {"no_indices", [] { Json f = file(); auto& p = f["parts"]["head"]; p["i"] = ""; p["count"] = 0; return f.dump(); }(), broken_part},
        {"too_many_vertices", with("v", b64(std::vector<float>(3 * 65537, 0.0f))), broken_part},
        {"too_many_indices", [] { Json f = file(); auto& p = f["parts"]["head"]; p["i"] = b64(std::vector<int32_t>(393219, 0)); p["count"] = 393219; return f.dump(); }(), broken_part},
        {"uv_length", with("u", b64(std::vector<float>(6, 0.5f))), "UV tidak valid: head"},
        {"bad_index", with("i", b64(std::vector<int32_t>{0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 4})), broken_part},
        {"negative_index", with("i", b64(std::vector<int32_t>{0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, -1})), broken_part},
        {"bad_base64", with("n", std::string(64, '!')), broken_part},
        {"nan", with("v", b64(std::vector<float>{0, 0, 0, 1, 0, 0, 0, nan, 0, 0, 0, 1})), broken_part},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("data/models/bad_") + c.name + ".json";
        // An empty text leaves the path unwritten, which is how the missing case is made.
        if (!c.text.empty()) root.write(path, c.text);
        const MeshModel m = AnimalModel::_load_v126(path);
        EXPECT_TRUE(m.empty());
        EXPECT_EQ(AnimalModel::_v126_error, c.error);
        // Mended on disk, it stays failed for the run.
        root.write(path, file().dump());
        // The path now holds a good file, so an empty result can only come from the remembered
        // failure.
        EXPECT_TRUE(AnimalModel::_load_v126(path).empty());
        EXPECT_EQ(AnimalModel::_v126_error, c.error);
    }
}

TEST_F(MeshFile, AGoodFileLoadsOnceWithItsLineAndKeepsTheFilesOrder) {
    Json parts = Json::object();
    Json f = file();
    // Written in this order on purpose: the "hd_" parts mount in it.
    std::string text = "{\"format\":\"pipolozan-mesh-1\",\"winding\":\"cw\",\"parts\":{\"hd_z\":" + part().dump() +
                       ",\"hd_a\":" + part(1.0f, true, true).dump() + ",\"head\":" + part().dump() +
                       "},\"anchors\":{\"eye_z\":0.4,\"iris\":12,\"ear_pivot\":[0.3,0.4,0]},\"base_cream\":\"fff0d8\"}";
    root.write("data/models/good_order.json", text);
    // The capture has to begin before the first load, because the summary line is logged only
    // then.
    Lines log_lines;
    const MeshModel m = AnimalModel::_load_v126("data/models/good_order.json");
    ASSERT_FALSE(m.empty());
    // Sorted by name, "hd_a" would come first, so this fails if the parts pass through a sorted
    // container on the way.
    EXPECT_EQ(m.order, (std::vector<std::string>{"hd_z", "hd_a", "head"}));
    // The text names no base fur, so this is the loader's default, while the cream below is the
    // file's own.
    EXPECT_EQ(m.base_fur, "eda34f");
    EXPECT_EQ(m.base_cream, "fff0d8");
    // Only a part with an "m" array gets an entry, so a lookup for other parts must allow for
    // none.
    EXPECT_EQ(m.creams.count("hd_a"), 1u);
    EXPECT_EQ(m.creams.count("head"), 0u);
    EXPECT_TRUE(m.meshes.at("hd_a")->has_uvs());
    // One bad anchor costs only itself: the file still loads and the other anchors stay.
    EXPECT_TRUE(m.anchors.contains("eye_z"));
    EXPECT_FALSE(m.anchors.contains("iris")) << "an anchor of the wrong type is dropped";
    EXPECT_EQ(log_lines.count("anker iris"), 1);
    EXPECT_EQ(log_lines.count("[V12.6] model good_order.json dimuat: 3 bagian, "), 1);
    // The second load returns the very same mesh pointer, and the unchanged count below shows that
    // the file was not loaded again.
    EXPECT_EQ(AnimalModel::_load_v126("data/models/good_order.json").meshes.at("head"), m.meshes.at("head"));
    EXPECT_EQ(log_lines.count("dimuat"), 1);
    // "cw" triangles are stored as the engine's counter-clockwise fronts:
    // the first triangle (0, 1, 2) of the file turns to (0, 2, 1).
    const auto& idx = m.meshes.at("head")->arrays().indices;
    EXPECT_EQ((std::vector<uint32_t>{idx[0], idx[1], idx[2]}), (std::vector<uint32_t>{0, 2, 1}));
}

TEST_F(MeshFile, FurAndCreamSharesAreClampedOnLoad) {
    // A share out of range is corrected, unlike a NaN, which refuses the whole file.
    Json p = part(1.7f);
    std::vector<float> m = {-1, 0.5f, 2, 1};
    p["m"] = b64(m);
    root.write("data/models/clamped.json", file({{"head", p}}).dump());
    const MeshModel model = AnimalModel::_load_v126("data/models/clamped.json");
    ASSERT_FALSE(model.empty());
    // Corner 1 is read because corner 0 has share 0 in any case; 1.7 becomes 1.
    EXPECT_FLOAT_EQ(model.meshes.at("head")->arrays().colors[1].a, 1.0f);
    EXPECT_EQ(model.creams.at("head"), (std::vector<float>{0, 0.5f, 1, 1}));
}

TEST_F(MeshFile, ReTintFollowsOnlyTheFurAndCreamShares) {
    Json f = file({{"head", part(1.0f, true)}});
    // A base of 404040 is 64 in each channel, so a tint channel of 64 leaves the colour alone and
    // 255 scales it by almost 4.
    f["base_fur"] = "404040";
    f["base_cream"] = "808080";
    root.write("data/models/tint.json", f.dump());
    // Each of these two files lacks one half of what a cream tint needs: the first has a base
    // cream but no shares, the second has shares but no base cream.
    Json plain = file({{"head", part(1.0f)}});
    plain["base_cream"] = "808080";
    root.write("data/models/tint_no_m.json", plain.dump());
    root.write("data/models/tint_no_base_cream.json", file({{"head", part(1.0f, true)}}).dump());
    const MeshModel m = AnimalModel::_load_v126("data/models/tint.json");
    ASSERT_FALSE(m.empty());

    // The identity case, in any letter case: the loaded meshes themselves.
    const MeshModel same = AnimalModel::_v126_tinted(m, "404040");
    // Pointer equality shows that no copy is made when the tint equals the file's own base.
    EXPECT_EQ(same.meshes.at("head"), m.meshes.at("head"));
    EXPECT_EQ(AnimalModel::_v126_tinted(m, "404040", "808080").meshes.at("head"), m.meshes.at("head"));

    // Fur share 0 keeps its colour; share 1 scales each channel and clamps.
    const MeshModel red = AnimalModel::_v126_tinted(m, "FF4000");
    const auto& c = red.meshes.at("head")->arrays().colors;
    EXPECT_NEAR(c[0].r, 0.5f, 1e-6);
    EXPECT_NEAR(c[0].g, 0.4f, 1e-6);
    EXPECT_NEAR(c[1].r, 1.0f, 1e-6);  // 0.5 * 255/64, clamped
    EXPECT_NEAR(c[1].g, 0.4f, 1e-5);
    EXPECT_NEAR(c[1].b, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(c[1].a, 1.0f);
    // The same colour in lower case finds the same tinted mesh, so letter case must not be part of
    // the cache key.
    EXPECT_EQ(AnimalModel::_v126_tinted(m, "ff4000").meshes.at("head"), red.meshes.at("head")) << "one entry per pair";

    // Cream: re-tinted only with a base cream and "m" arrays.
    const MeshModel creamed = AnimalModel::_v126_tinted(m, "404040", "ffffff");
    EXPECT_NE(creamed.meshes.at("head"), m.meshes.at("head"));
    EXPECT_NEAR(creamed.meshes.at("head")->arrays().colors[0].r, 0.5f, 1e-6);  // cream share 0
    EXPECT_NEAR(creamed.meshes.at("head")->arrays().colors[1].r, 0.5f * 255.0f / 128.0f, 1e-5);
    for (const char* path : {"data/models/tint_no_m.json", "data/models/tint_no_base_cream.json"}) {
        const MeshModel other = AnimalModel::_load_v126(path);
        ASSERT_FALSE(other.empty()) << path;
        // The fur asked for is these files' own base, so with the cream left out nothing changes
        // and the loaded mesh itself comes back.
        EXPECT_EQ(AnimalModel::_v126_tinted(other, "808080", "ffffff").meshes.at("head"), other.meshes.at("head"))
            << path;
    }
    EXPECT_TRUE(AnimalModel::_v126_tinted(MeshModel{}, "ff0000").empty());
}

TEST_F(MeshFile, AMissingHeroFileBuildsPrimitiveFiguresWithOneUnexpectedLine) {
    test::HeroArgs args;
    Lines log_lines;
    // All three skins ask for the same file, so the failure must be logged for the first and stay
    // silent for the other two.
    for (int id : {24, 25, 26}) {
        auto fig = test::built(id);
        EXPECT_FALSE(fig->is_mesh_figure()) << id;
    }
    const std::string line =
        "[V12.6] UNEXPECTED fallback to legacy model: gagal memuat data/models/zuzu_v126.json: "
        "file tidak ada di paket (cek filter ekspor *.json)";
    // The one failure gives two lines with the same text, one at Info and one at Error, which is
    // why the count at the end is 2.
    EXPECT_EQ(log_lines.count(line, int(log::Level::Info)), 1);
    EXPECT_EQ(log_lines.count(line, int(log::Level::Error)), 1);
    EXPECT_EQ(AnimalModel::v126_report, "gagal memuat data/models/zuzu_v126.json: file tidak ada di paket (cek filter ekspor *.json)");
    // Classic skins ask for no file and log nothing about one.
    auto classic = test::built(3);
    EXPECT_FALSE(classic->is_mesh_figure());
    EXPECT_EQ(log_lines.count("[V12.6] UNEXPECTED"), 2);
}

TEST_F(MeshFile, LegacyModelsGivesPrimitiveFiguresAndTheIntentionalLineOnce) {
    test::HeroArgs args({"--legacy-models"});
    Lines log_lines;
    // Thirty builds share one note. With the switch set no file is looked for, so no fallback is
    // reported either, though the folder is empty.
    for (int id = 24; id < 54; ++id) EXPECT_FALSE(test::built(id)->is_mesh_figure()) << id;
    EXPECT_EQ(log_lines.count("[V12.6] INTENTIONAL legacy model: dimatikan (--legacy-models / v126_enabled=false)"), 1);
    EXPECT_EQ(log_lines.count("UNEXPECTED"), 0);
}

TEST_F(MeshFile, AVariantWithoutItsFileIsAPrimitiveFigureWithoutANote) {
    test::HeroArgs args;
    Lines log_lines;
    // Built directly instead of through the fixture's helper, because the wink is a field of this
    // type.
    DodiModel d;
    d.build(44);
    EXPECT_FALSE(d.is_mesh_figure());
    // The wink is fully on, so the pose takes that path on a figure without a sculpted face.
    d.tap_wink = 1.0;
    d.pose(0.1, "dodi_tap");  // the wink changes nothing on primitive eyes
    EXPECT_EQ(log_lines.count("UNEXPECTED"), 0);
}

}  // namespace
}  // namespace pz
