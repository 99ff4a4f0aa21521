// The packaged hero mesh files as the build writes them, and the approved
// variants built from them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "heroes/dodi_cute_model.hpp"
#include "heroes/dudi_cute_model.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/legacy_kitty_face.hpp"
#include "heroes/ruv_cute_model.hpp"
#include "heroes/viva_cute_model.hpp"
#include "heroes/zuzu_reference_model.hpp"

namespace pz {
namespace {

// Loads the packaged hero meshes and the tabby cats' geometry through AnimalModel::_load_v126 and
// checks them as solids, as worn layers and as built figures. The geometric checks rest on one
// another: corners are first welded to shared ids, edges are then counted over those ids, and a
// point's depth is measured against a surface that must be closed for the answer to mean anything.
// Later tests build figures by id and look at their visible nodes and triangle counts, and the
// last ones run the mesh generator and read the coat sheet pixel by pixel.
const char* const FILES[] = {"zuzu_v126", "dudi_v126", "ruv_v126", "dodi_v126", "viva_v126",
                             "zuzu_reference_m1", "dudi_cp8", "ruv_cp9", "dodi_cp10", "viva_cp11"};

// Parts that must be in each of FILES as closed solids facing outwards. Clothing is not listed,
// because a worn part may be open where the part under it hides the hole.
const char* const BODY_PARTS[] = {"body", "head", "armL", "armR", "legL", "legR", "footL", "footR", "tail", "earL", "earR"};

// One id per corner, shared by corners that lie on the same spot (to 1e-5).
std::vector<uint32_t> welded_ids(const Mesh& m) {
    const auto& a = m.arrays();
    std::map<std::tuple<long, long, long>, uint32_t> weld;
    std::vector<uint32_t> id(a.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const auto& p = a.positions[i];
        // Rounding to a whole number of 1e-5 steps gives a key that compares exactly: x = 0.123456
        // becomes 12346, and so does 0.123458. Stored corners may differ in normal or texture
        // coordinate and still get one id here, since only the position counts.
        auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
        // The map's size before the insert is the next free id, so ids run 0, 1, 2 and so on
        // without gaps. For a known key emplace inserts nothing and returns the entry already
        // there, which hands back the first id.
        id[i] = weld.emplace(key, uint32_t(weld.size())).first->second;
    }
    return id;
}

// Every edge in exactly two triangles once coincident corners are welded, and
// the volume by the stored (counter-clockwise) winding.
std::pair<bool, double> closed_volume(const Mesh& m) {
    const auto& a = m.arrays();
    const std::vector<uint32_t> id = welded_ids(m);
    // Counts how many triangles use each edge. The key is the ordered pair of welded ids, so an
    // edge walked from 3 to 7 by one triangle and from 7 to 3 by its neighbour lands in the same
    // entry.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    double volume = 0;
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const uint32_t v[3] = {id[a.indices[t]], id[a.indices[t + 1]], id[a.indices[t + 2]]};
        // Left in, such a triangle would add an edge from an id to itself and count its remaining
        // edge twice, so a sound pole would look open. Its volume is zero up to the welding step,
        // so nothing is lost.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;  // a pole's collapsed triangle
        for (int k = 0; k < 3; ++k) ++edges[std::minmax(v[k], v[(k + 1) % 3])];
        // Signed volume of the tetrahedron between the origin and this triangle. Corners (1,0,0),
        // (0,1,0), (0,0,1) give 1/6, and swapping two of them gives -1/6. Over a closed surface
        // the parts outside the solid cancel, so the sum does not depend on where the origin lies,
        // and its sign tells which way the faces look.
        volume += glm::dot(a.positions[a.indices[t]],
                           glm::cross(a.positions[a.indices[t + 1]], a.positions[a.indices[t + 2]])) / 6.0;
    }
    // One use means a hole and three or more mean surfaces joined along an edge; both fail. The
    // volume is returned either way, but it only has its usual meaning when the first value is
    // true.
    for (const auto& [e, n] : edges)
        if (n != 2) return {false, volume};
    return {true, volume};
}

TEST(HeroMeshes, EveryFileLoadsWithClosedBodyPartsAndItsFaceKind) {
    test::LogLines logs;
    struct Want {
        bool atlas, seated, brow;
        std::vector<const char*> parts;
    };
    // What sets each file apart. The first five have none of the variant features, and ruv_cp9 is
    // the one variant without an atlas, so it has the seated face and brow but keeps the eye_z and
    // iris anchors checked below.
    const std::map<std::string, Want> want = {
        {"zuzu_v126", {false, false, false, {}}},
        {"dudi_v126", {false, false, false, {}}},
        {"ruv_v126", {false, false, false, {"hd_patchL", "hd_patchR"}}},
        {"dodi_v126", {false, false, false, {}}},
        {"viva_v126", {false, false, false, {}}},
        {"zuzu_reference_m1", {true, true, true, {"sig_scarf", "sig_padsL", "sig_padsR", "belly"}}},
        {"dudi_cp8", {true, true, true, {"earTipL", "earTipR", "sig_padsL", "sig_padsR", "sig_headband"}}},
        {"ruv_cp9", {false, true, true, {"sig_padsL", "hd_patchL", "hd_patchR"}}},
        {"dodi_cp10", {true, true, true, {"sig_scarf"}}},
        {"viva_cp11", {true, true, true, {"sig_cap"}}},
    };
    for (const char* name : FILES) {
        SCOPED_TRACE(name);
        const std::string path = std::string("data/models/") + name + ".json";
        const MeshModel m = AnimalModel::_load_v126(path);
        ASSERT_FALSE(m.empty()) << AnimalModel::_v126_error;
        const Want& w = want.at(name);
        EXPECT_EQ(m.anchors.contains("cp21c_r1_brow"), w.brow);
        EXPECT_EQ(m.has("face_smile"), w.seated);
        // Compared for equality with the brow flag, so it fails both when a variant lacks all
        // three parts and when a plain file has one of them.
        EXPECT_EQ(m.has("sig_scarf") || m.has("sig_cap") || m.has("sig_padsL"), w.brow) << "signature parts only in variants";
        for (const char* p : w.parts) EXPECT_TRUE(m.has(p)) << p;
        EXPECT_EQ(m.anchors.contains("cp21c_atlas"), w.atlas);
        EXPECT_EQ(m.has("eyeLensL") && m.has("eyeLensR"), w.atlas);
        // dudi_cp8 has an atlas but must not have this anchor, so the atlas flag alone does not
        // decide it.
        EXPECT_EQ(m.anchors.contains("cp21c_right_open"), w.atlas && std::string(name) != "dudi_cp8");
        if (!w.atlas) {
            EXPECT_TRUE(m.anchors.contains("eye_z"));
            EXPECT_TRUE(m.anchors.contains("iris"));
        }
        EXPECT_TRUE(m.anchors.contains("brow_z"));
        EXPECT_TRUE(m.anchors.contains("mouth_z"));
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // It holds for zuzu_v126 and zuzu_reference_m1, the two files that must lack the ear
        // anchors.
        const bool cat = std::string(name).rfind("zuzu", 0) == 0;
        EXPECT_EQ(m.anchors.contains("ear_pivot"), !cat);
        EXPECT_EQ(m.anchors.contains("ear_rot"), !cat);
        for (const char* p : BODY_PARTS) {
            // Stops the test here when a part is missing, because the at() on the next line would
            // throw.
            ASSERT_TRUE(m.has(p)) << p;
            const auto [closed, volume] = closed_volume(*m.meshes.at(p));
            EXPECT_TRUE(closed) << p;
            EXPECT_GT(volume, 0.0) << p << ": faces out";
        }
    }
    // Runs after all loads, over one capture that was opened before the first of them, so a file
    // reported twice fails just as one never reported.
    for (const char* name : FILES) EXPECT_EQ(logs.count(std::string("[V12.6] model ") + name + ".json dimuat: "), 1) << name;
}

// Distance from p to the triangle abc.
double triangle_distance(const glm::dvec3& p, const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c) {
    // Inside the face: the distance to its plane; else the nearest of its edges.
    const glm::dvec3 n = glm::cross(b - a, c - a);
    // The length of the cross product is twice the triangle's area. Only zero matters here: a
    // triangle squeezed to a line or point has no plane and goes straight to its edges.
    const double area = glm::length(n);
    if (area > 0) {
        // Foot of the perpendicular on the plane. n is not of unit length, so the division is by
        // its squared length.
        const glm::dvec3 q = p - n * (glm::dot(p - a, n) / (area * area));
        // Each value is positive when q lies on the inner side of one edge, as seen along n. With
        // all three at or above zero q is in the triangle, its rim included, and the plane
        // distance is the answer.
        const double u = glm::dot(glm::cross(c - b, q - b), n), v = glm::dot(glm::cross(a - c, q - c), n),
                     w = glm::dot(glm::cross(b - a, q - a), n);
        if (u >= 0 && v >= 0 && w >= 0) return glm::length(p - q);
    }
    auto segment = [&](const glm::dvec3& x, const glm::dvec3& y) {
        const glm::dvec3 d = y - x;
        const double len2 = glm::dot(d, d);
        // Clamping keeps the nearest point on the segment. For x = (0,0,0), y = (2,0,0) and p =
        // (3,1,0) the raw value 1.5 becomes 1, so the distance is measured to y and is the root of
        // 2. A segment of no length uses t = 0, its single point.
        const double t = len2 > 0 ? std::clamp(glm::dot(p - x, d) / len2, 0.0, 1.0) : 0.0;
        return glm::length(p - (x + d * t));
    };
    return std::min({segment(a, b), segment(b, c), segment(c, a)});
}

// How deep p lies inside the closed mesh: its distance to the surface, or
// minus that when a ray from it crosses the surface an even number of times.
double depth_inside(const Mesh& m, const glm::vec3& point) {
    const auto& a = m.arrays();
    // The direction is oblique and slightly uneven, so the ray is unlikely to run along an edge or
    // through a corner, where one crossing could be counted for several triangles. Doubles keep
    // the small determinants below usable.
    const glm::dvec3 p(point), dir = glm::normalize(glm::dvec3(0.5773, 0.5801, 0.5745));
    double nearest = 1e9;
    int crossings = 0;
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const glm::dvec3 v0(a.positions[a.indices[t]]), v1(a.positions[a.indices[t + 1]]), v2(a.positions[a.indices[t + 2]]);
        nearest = std::min(nearest, triangle_distance(p, v0, v1, v2));
        // The ray p + s dir, s > 0, through the triangle.
        const glm::dvec3 e1 = v1 - v0, e2 = v2 - v0, h = glm::cross(dir, e2);
        const double det = glm::dot(e1, h);
        // The ray is parallel to the triangle's plane, or the triangle has no area. It counts as
        // no crossing, but its distance has already been taken into account above.
        if (std::abs(det) < 1e-14) continue;
        const glm::dvec3 sv = p - v0;
        const double u = glm::dot(sv, h) / det;
        const glm::dvec3 q = glm::cross(sv, e1);
        const double v = glm::dot(dir, q) / det;
        // u and v are the hit's weights along e1 and e2; outside these bounds it misses the
        // triangle.
        if (u < 0 || v < 0 || u + v > 1) continue;
        // The quotient is the distance along the ray, so hits behind the point add nothing. Both
        // faces of a triangle count, whichever way it is wound.
        crossings += glm::dot(e2, q) / det > 0;
    }
    return crossings % 2 ? nearest : -nearest;
}

TEST(HeroMeshes, WornPartsLeaveOutOnlyWhatThePartUnderThemHides) {
    test::LogLines logs;
    // Each part whose inside is left out, and the closed part it is always worn with.
    const std::pair<const char*, const char*> worn[] = {
        {"shirt", "body"},     {"shorts", "body"},    {"shortsStripe", "body"}, {"vestPanels", "body"},
        {"coatFront", "body"}, {"coatTails", "body"}, {"cape", "body"},         {"sig_headband", "head"},
        {"sig_cap", "head"},   {"hd_patchL", "head"}, {"hd_patchR", "head"},    {"belly", "body"},
        {"pocket", "body"},    {"crate", "body"},     {"soleL", "shoeL"},       {"soleR", "shoeR"},
        {"parcel", "head"},    {"visor", "head"},     {"face_bandage", "head"}, {"face_open", "head"},
        {"face_wide", "head"}, {"face_o", "head"}};
    // Gathers the parts met in any file, since no single file has to hold them all.
    std::set<std::string> seen;
    for (const char* name : FILES) {
        SCOPED_TRACE(name);
        const MeshModel m = AnimalModel::_load_v126(std::string("data/models/") + name + ".json");
        ASSERT_FALSE(m.empty()) << AnimalModel::_v126_error;
        for (const auto& [part, under] : worn) {
            if (!m.has(part)) continue;
            SCOPED_TRACE(part);
            ASSERT_TRUE(m.has(under));
            seen.insert(part);
            // The rim of the hole: welded edges on one triangle only.
            const auto& a = m.meshes.at(part)->arrays();
            // Without welding, corners stored twice along a seam would make the seam look like a
            // rim, and it may lie in plain sight rather than under the other part.
            const std::vector<uint32_t> id = welded_ids(*m.meshes.at(part));
            std::map<std::pair<uint32_t, uint32_t>, std::pair<int, uint32_t>> edges;
            for (size_t t = 0; t + 2 < a.indices.size(); t += 3)
                for (int k = 0; k < 3; ++k) {
                    const uint32_t i = a.indices[t + size_t(k)], j = a.indices[t + size_t((k + 1) % 3)];
                    if (id[i] == id[j]) continue;
                    auto& e = edges[std::minmax(id[i], id[j])];
                    ++e.first;
                    // Keeps the stored corner index and not the welded id, because it is used to
                    // look up a position. A later triangle overwrites it, which does no harm: only
                    // edges with a single use are read.
                    e.second = i;
                }
            int rim = 0;
            double shallowest = 1e9;
            for (const auto& [e, use] : edges) {
                if (use.first != 1) continue;
                ++rim;
                // The least depth over the rim decides. A rim corner outside the part below gives
                // a negative depth and fails, however deep the others lie.
                shallowest = std::min(shallowest, depth_inside(*m.meshes.at(under), a.positions[use.second]));
            }
            // Something was left out, and all of its rim lies well inside the part under it.
            EXPECT_GT(rim, 0);
            EXPECT_GT(shallowest, 0.015);
        }
    }
    // Names in the table are distinct, so equal counts mean that every pair was checked at least
    // once. A renamed part would otherwise be skipped without notice.
    EXPECT_EQ(seen.size(), std::size(worn));
}

// The mounted parts of a dressed figure stay within the triangle budget.
size_t part_triangles(const Node* n) {
    size_t t = 0;
    for (const auto& c : n->children()) {
        if (auto* m = dynamic_cast<const MeshNode*>(c.get()); m && m->marker() == AnimalModel::PART_MARK)
            t += m->mesh()->triangle_count();
        // Goes below every child, marked or not, so parts hung on pivots or on other parts are
        // counted too.
        t += part_triangles(c.get());
    }
    return t;
}

TEST(HeroMeshes, DefaultFiguresAreMeshFiguresWithinTheTriangleBudget) {
    // Clears the user arguments before any figure is built, so these are the figures shown without
    // switches.
    test::HeroArgs args;
    test::LogLines logs;
    for (int id = 24; id < 54; ++id) {
        SCOPED_TRACE(id);
        auto fig = test::built(id);
        EXPECT_TRUE(fig->is_mesh_figure());
        EXPECT_LE(part_triangles(fig.get()), 12000u);
    }
    EXPECT_EQ(logs.count("UNEXPECTED"), 0);
}

TEST(HeroVariants, HatsThatEncloseTheEarsHideThemAndSkin24IsBare) {
    test::HeroArgs args;
    struct Case {
        int id;
        bool hidden;
    } cases[] = {{33, true}, {31, false}, {39, true}, {37, false}, {49, true}, {52, true}, {50, false}};
    // The id picks the class: 33 and 31 are built as DudiModel, 39 and 37 as RuvModel, and 49, 52
    // and 50 as VivaModel. Each class has a case with hidden ears and one with visible ears.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<AnimalModel> fig;
        if (c.id < 36) fig = std::make_unique<DudiModel>();
        else if (c.id < 42) fig = std::make_unique<RuvModel>();
        else fig = std::make_unique<VivaModel>();
        fig->build(c.id);
        ASSERT_TRUE(fig->is_mesh_figure());
        ASSERT_EQ(fig->ears.size(), 2u);
        for (Pivot* e : fig->ears) EXPECT_EQ(e->is_visible(), !c.hidden);
        EXPECT_EQ(fig->look.brow, "happy");
        EXPECT_EQ(fig->look.mouth, "grin");
    }
    ReferenceModel bare, dressed;
    bare.build(24);
    dressed.build(25);
    EXPECT_EQ(bare.look.top_kind(), "none");
    EXPECT_TRUE(bare.look.shoes.empty() && bare.look.extra.empty());
    EXPECT_NE(bare.rig->find_child("belly"), nullptr);
    EXPECT_EQ(dressed.rig->find_child("belly"), nullptr);
    auto plain = test::built(24);
    // The reference figure's head must sit 0.065 lower than that of the plain figure with the same
    // id.
    EXPECT_NEAR(bare.head->position().y, plain->head->position().y - 0.065f, 1e-5);
}

// ---- the classic tabby cats' library ---------------------------------------------------------

namespace fs = std::filesystem;

// A file that cannot be read comes back as an empty string, so callers must rule out emptiness
// before they trust a comparison.
std::string bytes_of(const fs::path& p) { return io::read_file(p, 64 << 20).value_or(""); }

TEST(KittyLibrary, TheGeneratorWritesTheSameBytesEveryRunAsThePackage) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("pz-kitty-gen-" + std::to_string(::getpid()));
    for (const char* run : {"a", "b"}) {
        const std::string cmd = std::string(HERO_MESHES) + " --kitty '" + (dir / run).string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    for (const char* f : {"geometry.res", "coats.png"}) {
        const std::string a = bytes_of(dir / "a" / f);
        // Two unreadable files would compare equal, so the first must have content.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, bytes_of(dir / "b" / f)) << f;
        EXPECT_EQ(a, bytes_of(io::packaged(std::string("assets/legacy_kitty/") + f))) << f;
    }
    fs::remove_all(dir);
}

TEST(KittyLibrary, TheGeometryPassesTheLoaderWithClosedSurfaces) {
    test::LogLines logs;
    const MeshModel m = AnimalModel::_load_v126(LegacyKittyFace::GEOMETRY);
    ASSERT_FALSE(m.empty()) << AnimalModel::_v126_error;
    // Compares the sequence as well as the names, so items in another order fail.
    EXPECT_EQ(m.order, std::vector<std::string>(LegacyKittyFace::ITEMS.begin(), LegacyKittyFace::ITEMS.end()));
    for (const char* name : {"HEAD", "MASKED_HEAD", "EAR", "TAIL"}) {
        const auto [closed, volume] = closed_volume(*m.meshes.at(name));
        EXPECT_TRUE(closed) << name;
        EXPECT_GT(volume, 0.0) << name << ": clockwise from outside, as the file says";
    }
    // The two heads differ only where the mask lies.
    const auto& head = m.meshes.at("HEAD")->arrays().positions;
    const auto& masked = m.meshes.at("MASKED_HEAD")->arrays().positions;
    // The loop below pairs corners by index, which needs equal counts.
    ASSERT_EQ(head.size(), masked.size());
    for (size_t i = 0; i < head.size(); ++i)
        if (head[i].y > 0.0f || head[i].z < -0.1f) EXPECT_NEAR(glm::distance(head[i], masked[i]), 0.0f, 1e-4f) << i;
}

TEST(KittyLibrary, EachCoatTileIsItsFurAndRepeatsItsOwnEdge) {
    const Image sheet = io::load_image(io::packaged(LegacyKittyFace::COATS));
    ASSERT_EQ(sheet.width, 1024);
    ASSERT_EQ(sheet.height, 1024);
    const int tile = sheet.width / 4, border = 16;
    // The sheet is a 4 by 4 grid of 256 pixel tiles, of which the first 15 are checked, for ids 2
    // to 16. Tile 6 is id 8 and starts at x = 512, y = 256.
    for (int t = 0; t < 15; ++t) {
        const int id = t + 2;
        SCOPED_TRACE(id);
        const int ox = (t % 4) * tile, oy = (t / 4) * tile;
        std::map<uint32_t, int> counts;
        for (int y = 0; y < tile; ++y)
            for (int x = 0; x < tile; ++x) ++counts[sheet.pixel(ox + x, oy + y)];
        // Stripes and markings vary, so the tile's most frequent exact pixel value stands for its
        // fur, with 8 levels of tolerance per channel.
        const uint32_t common =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const Color fur = Color::hex(AnimalModel::fur_of(id));
        const int want[3] = {int(std::lround(fur.r * 255)), int(std::lround(fur.g * 255)), int(std::lround(fur.b * 255))};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(int((common >> (24 - 8 * k)) & 255u), want[k], 8) << "channel " << k;
        // The border repeats the nearest pixel inside it.
        for (int k = 0; k < tile; ++k) {
            // Moves k into the inner range 16 to 239: 0 becomes 16, 100 stays, 250 becomes 239.
            // The corners of the tile thus repeat the inner corner pixel.
            const int in = std::clamp(k, border, tile - 1 - border);
            EXPECT_EQ(sheet.pixel(ox + k, oy), sheet.pixel(ox + in, oy + border));
            EXPECT_EQ(sheet.pixel(ox, oy + k), sheet.pixel(ox + border, oy + in));
            EXPECT_EQ(sheet.pixel(ox + k, oy + tile - 1), sheet.pixel(ox + in, oy + tile - 1 - border));
            EXPECT_EQ(sheet.pixel(ox + tile - 1, oy + k), sheet.pixel(ox + tile - 1 - border, oy + in));
        }
    }
    // The ninja's tile alone has the dark mask.
    auto has = [&](int t, uint32_t rgb) {
        // The shift drops alpha, and one exactly matching pixel is enough. It is asked of tile 1
        // (id 3) and, as the counterpart, of tile 0 (id 2).
        for (int y = 0; y < tile; ++y)
            for (int x = 0; x < tile; ++x)
                if ((sheet.pixel((t % 4) * tile + x, (t / 4) * tile + y) >> 8) == rgb) return true;
        return false;
    };
    EXPECT_TRUE(has(1, 0x344557));
    EXPECT_FALSE(has(0, 0x344557));
}

}  // namespace
}  // namespace pz
