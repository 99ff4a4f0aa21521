// The packaged hero mesh files as the build writes them, and the approved
// variants built from them.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "heroes/dodi_cute_model.hpp"
#include "heroes/dudi_cute_model.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/ruv_cute_model.hpp"
#include "heroes/viva_cute_model.hpp"
#include "heroes/zuzu_reference_model.hpp"

namespace pz {
namespace {

const char* const FILES[] = {"zuzu_v126", "dudi_v126", "ruv_v126", "dodi_v126", "viva_v126",
                             "zuzu_reference_m1", "dudi_cp8", "ruv_cp9", "dodi_cp10", "viva_cp11"};

const char* const BODY_PARTS[] = {"body", "head", "armL", "armR", "legL", "legR", "footL", "footR", "tail", "earL", "earR"};

// Every edge in exactly two triangles once coincident corners are welded, and
// the volume by the stored (counter-clockwise) winding.
std::pair<bool, double> closed_volume(const Mesh& m) {
    const auto& a = m.arrays();
    std::map<std::tuple<long, long, long>, uint32_t> weld;
    std::vector<uint32_t> id(a.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const auto& p = a.positions[i];
        auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
        id[i] = weld.emplace(key, uint32_t(weld.size())).first->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    double volume = 0;
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const uint32_t v[3] = {id[a.indices[t]], id[a.indices[t + 1]], id[a.indices[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;  // a pole's collapsed triangle
        for (int k = 0; k < 3; ++k) ++edges[std::minmax(v[k], v[(k + 1) % 3])];
        volume += glm::dot(a.positions[a.indices[t]],
                           glm::cross(a.positions[a.indices[t + 1]], a.positions[a.indices[t + 2]])) / 6.0;
    }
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
        EXPECT_EQ(m.has("sig_scarf") || m.has("sig_cap") || m.has("sig_padsL"), w.brow) << "signature parts only in variants";
        for (const char* p : w.parts) EXPECT_TRUE(m.has(p)) << p;
        EXPECT_EQ(m.anchors.contains("cp21c_atlas"), w.atlas);
        EXPECT_EQ(m.has("eyeLensL") && m.has("eyeLensR"), w.atlas);
        EXPECT_EQ(m.anchors.contains("cp21c_right_open"), w.atlas && std::string(name) != "dudi_cp8");
        if (!w.atlas) {
            EXPECT_TRUE(m.anchors.contains("eye_z"));
            EXPECT_TRUE(m.anchors.contains("iris"));
        }
        EXPECT_TRUE(m.anchors.contains("brow_z"));
        EXPECT_TRUE(m.anchors.contains("mouth_z"));
        const bool cat = std::string(name).rfind("zuzu", 0) == 0;
        EXPECT_EQ(m.anchors.contains("ear_pivot"), !cat);
        EXPECT_EQ(m.anchors.contains("ear_rot"), !cat);
        for (const char* p : BODY_PARTS) {
            ASSERT_TRUE(m.has(p)) << p;
            const auto [closed, volume] = closed_volume(*m.meshes.at(p));
            EXPECT_TRUE(closed) << p;
            EXPECT_GT(volume, 0.0) << p << ": faces out";
        }
    }
    for (const char* name : FILES) EXPECT_EQ(logs.count(std::string("[V12.6] model ") + name + ".json dimuat: "), 1) << name;
}

// The mounted parts of a dressed figure stay within the triangle budget.
size_t part_triangles(const Node* n) {
    size_t t = 0;
    for (const auto& c : n->children()) {
        if (auto* m = dynamic_cast<const MeshNode*>(c.get()); m && m->marker() == AnimalModel::PART_MARK)
            t += m->mesh()->triangle_count();
        t += part_triangles(c.get());
    }
    return t;
}

TEST(HeroMeshes, DefaultFiguresAreMeshFiguresWithinTheTriangleBudget) {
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
    EXPECT_NEAR(bare.head->position().y, plain->head->position().y - 0.065f, 1e-5);
}

}  // namespace
}  // namespace pz
