// The world dioramas without a display: palettes, lights, the rock mesh,
// which blocks each world gets and how many, and the shared caches left as
// the hero figures need them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "heroes/cat_model.hpp"
#include "heroes/diorama.hpp"
#include "heroes/world_diorama_v6.hpp"

namespace pz {
namespace {

// Sibling names are made unique with a number ("Tree2"): count by the name before it.
std::string kind(const std::string& name) {
    // Only trailing digits go: "Tree12" is cut from six characters to four, while a digit inside a
    // name stays. The cast matters because isdigit is undefined for a negative char. A name of
    // digits alone would become empty.
    size_t n = name.size();
    while (n > 0 && std::isdigit(static_cast<unsigned char>(name[n - 1]))) --n;
    return name.substr(0, n);
}

// Nodes by name anywhere under `root`.
std::map<std::string, int> census(const Node& root) {
    std::map<std::string, int> out;
    // A lambda can't name itself, so the recursion runs through a std::function that captures
    // itself by reference. The root is not counted, only what hangs under it.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        for (const auto& c : n.children()) {
            ++out[kind(c->name())];
            walk(*c);
        }
    };
    walk(root);
    return out;
}

// Direct children by name (the building blocks and loose pieces of the scene).
std::map<std::string, int> blocks(const Node& root) {
    // The tests read the result with operator[], which gives 0 for a missing name, so "none of
    // these" can be checked without a find.
    std::map<std::string, int> out;
    for (const auto& c : root.children()) ++out[kind(c->name())];
    return out;
}

// D is the concrete class, so the caller keeps its full type. The returned pointer owns the tree:
// nodes taken from it are good only while it lives.
template <class D>
std::unique_ptr<D> built(int world) {
    auto d = std::make_unique<D>();
    d->build(world);
    return d;
}

TEST(Diorama, TheRockClosesItsRingsAndDarkensItsLowerBand) {
    const glm::vec3 p{1.3f, 0, 0}, s{6, 2, 4};
    Mesh::Ptr rock = Diorama::island_rock(p, s, "537a79");
    const MeshArrays& a = rock->arrays();
    // Each row has 14 segments plus a closing vertex, so 4 rows give 60 vertices. The triangles
    // are 2 bands x 14 segments x 2 = 56, which leaves none for caps.
    ASSERT_EQ(a.positions.size(), 60u) << "two bands of two rows of 15";
    EXPECT_EQ(rock->triangle_count(), 56u);
    // The last vertex of a row must equal the first exactly, not nearly, or a crack could open at
    // the seam.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(a.positions[size_t(row * 15 + 14)], a.positions[size_t(row * 15)]) << row;
    // Ring 0 stands 0.42 sy up, ring 2 0.95 sy down, ring 1 repeated where the bands meet.
    EXPECT_NEAR(a.positions[0].x, 1.0f * (1 + 0.1f * std::sin(1.3f)) * 3, 1e-5);
    // Height is scaled by the full s.y, 0.42 x 2 = 0.84, whereas x above uses half of s.x, 6 / 2 =
    // 3.
    EXPECT_NEAR(a.positions[0].y, 0.42f * 2, 1e-5);
    // Index 15 starts row 1 and index 30 starts row 2. Doubling the ring lets the two bands hold
    // different colours along one shared edge.
    EXPECT_EQ(a.positions[15], a.positions[30]);
    const Color stone = Color::hex("537a79");
    // Column 1 is not a multiple of three, so it shows the plain stone colour. Index 31 below is
    // column 1 again, in row 2 (2 x 15 + 1), which isolates the darkening from the lightening.
    EXPECT_NEAR(a.colors[1].g, stone.g, 1e-6);
    EXPECT_NEAR(a.colors[0].g, stone.lightened(0.04f).g, 1e-6) << "every third vertex lighter";
    EXPECT_NEAR(a.colors[31].g, stone.darkened(0.12f).g, 1e-6) << "the lower band darker";
    const Material& m = *rock->material();
    EXPECT_TRUE(m.vertex_color_as_albedo);
    EXPECT_EQ(m.roughness, 1.0f);
    EXPECT_EQ(m.cull, CullMode::None);
}

TEST(Diorama, EachWorldOfTheFirstGenerationGetsItsProps) {
    // One row per world: the prop it must have, whether it has tall pillars or lava pools, and its
    // two colours. The other props are then checked to be absent.
    struct Case { int world; const char* prop; bool tall, pools; const char* stone; const char* background; };
    for (Case c : {Case{0, "Tree", false, false, "466e70", "233f50"}, Case{1, "GearTree", false, false, "70616c", "393747"},
                   Case{2, "Crystal", false, false, "50627c", "273d57"}, Case{3, "Crystal", false, true, "6c505e", "482e42"},
                   Case{4, "Tree", true, false, "635c7d", "343249"}}) {
        auto d = built<Diorama>(c.world);
        auto top = blocks(*d);
        EXPECT_EQ(top[c.prop], 5) << c.world;
        for (const char* other : {"Tree", "GearTree", "Crystal"})
            if (std::string(other) != c.prop) EXPECT_EQ(top[other], 0) << c.world << " " << other;
        EXPECT_EQ(top["TallPillar"], c.tall ? 2 : 0) << c.world;
        EXPECT_EQ(top["LavaPool"], c.pools ? 5 : 0) << c.world;
        EXPECT_EQ(top["MossRock"], 20) << "the four under the bridge are left out";
        EXPECT_EQ(top["Island"], 3);
        EXPECT_EQ(top["Arch"], 1);
        EXPECT_EQ(top["Step"], 5);
        EXPECT_EQ(top["Plank"], 13);
        EXPECT_EQ(top["Post"], 5);
        EXPECT_EQ(top["Peak"], 13);
        EXPECT_EQ(top["Lantern"], 2);
        EXPECT_EQ(d->stone, c.stone);
        EXPECT_EQ(d->biome, c.world);
        EXPECT_EQ(d->environment->settings().background.to_hex(), c.background);
        EXPECT_EQ(d->b->parent(), d.get()) << "the builder joins the scene";
    }
    // The arch: two pillars and thirteen voussoirs.
    auto d = built<Diorama>(0);
    // The voussoirs and pillars sit inside the arch, so they need the recursive count; the direct
    // children used above would not show them.
    auto arch = census(*d->find_pivot("Arch"));
    EXPECT_EQ(arch["Voussoir"], 13);
    EXPECT_EQ(arch["Pillar"], 2);
}

TEST(Diorama, LightsAndEnvironmentOfBothGenerations) {
    auto one = built<Diorama>(0);
    auto two = built<WorldDioramaV6>(0);
    // Both generations go through one table because the second is also a Diorama. The pointers are
    // borrowed from the two owners above, which outlive the loop.
    struct Case { Diorama* d; const char* ambient; float energy; const char* key; float key_energy; const char* rim; };
    for (Case c : {Case{one.get(), "cfdbe6", 0.55f, "ffe6c5", 0.8f, "ffd2e6"},
                   Case{two.get(), "cdd8ee", 0.68f, "ffe3b5", 0.95f, "ffc9df"}}) {
        EXPECT_EQ(c.d->environment->settings().ambient.to_hex(), c.ambient);
        EXPECT_FLOAT_EQ(c.d->environment->settings().ambient_energy, c.energy);
        EXPECT_EQ(c.d->key_light->color().to_hex(), c.key);
        EXPECT_FLOAT_EQ(c.d->key_light->energy(), c.key_energy);
        EXPECT_TRUE(c.d->key_light->cast_shadow());
        EXPECT_EQ(c.d->rim_light->color().to_hex(), c.rim);
        EXPECT_FALSE(c.d->rim_light->cast_shadow());
    }
    // The angles are written in degrees but stored in radians, hence the tolerance.
    EXPECT_NEAR(one->key_light->rotation().x, glm::radians(-40.0f), 1e-6);
    EXPECT_NEAR(one->key_light->rotation().y, glm::radians(-35.0f), 1e-6);
    EXPECT_NEAR(two->rim_light->rotation().y, glm::radians(150.0f), 1e-6);
}

TEST(Diorama, AWorldOutsideTheTableIsClamped) {
    // 5 is the first index past the table and checks the edge; 7 and -3 lie further out on either
    // side.
    for (auto [asked, shown] : {std::pair{7, 4}, std::pair{-3, 0}, std::pair{5, 4}}) {
        auto d = built<Diorama>(asked);
        EXPECT_EQ(d->biome, shown);
        auto v = built<WorldDioramaV6>(asked);
        EXPECT_EQ(v->biome, shown);
    }
}

TEST(WorldDioramaV6, EachWorldHasItsOwnSceneWithItsCounts) {
    struct Count { const char* name; int n; };
    // Counts in `top` are for direct children of the scene, those in `all` for nodes at every
    // depth, such as windows inside a factory. A piece moved into a group has to change lists.
    struct Case { int world; std::vector<Count> top; std::vector<Count> all; const char* stone; };
    const std::vector<Case> cases = {
        {0, {{"Island", 4}, {"Tree", 2}, {"Arch", 2}, {"Plank", 9}, {"Pillar", 4}, {"Moon", 1}}, {}, "416d78"},
        {1, {{"Island", 1}, {"Factory", 5}, {"GearTree", 5}, {"ClockTower", 1}, {"FloorPlate", 12}},
         {{"Window", 15}, {"Chimney", 5}, {"HourMark", 12}, {"Hand", 2}}, "65566c"},
        {2, {{"Island", 1}, {"Arch", 5}, {"Spire", 5}, {"Crystal", 3}, {"Headstone", 13}, {"Lantern", 13}, {"Moon", 1}},
         {}, "414760"},
        {3, {{"Volcano", 3}, {"CraterRim", 3}, {"LavaDisc", 3}, {"LavaRiver", 3}, {"LavaLake", 1}, {"Glint", 24},
             {"BasaltColumn", 11}, {"Smoke", 7}, {"Ember", 23}},
         {}, "463845"},
        {4, {{"Island", 1}, {"Keep", 1}, {"Tower", 5}, {"Arch", 1}, {"Step", 9}, {"Tapestry", 2}},
         {{"Roof", 5}, {"Pole", 5}, {"Pennant", 5}}, "65577d"},
    };
    for (const Case& c : cases) {
        auto d = built<WorldDioramaV6>(c.world);
        auto top = blocks(*d);
        auto all = census(*d);
        // The stars are the same for every world, so they are checked here and not in the table.
        EXPECT_EQ(top["Star"], 25) << c.world;
        for (const Count& k : c.top) EXPECT_EQ(top[k.name], k.n) << c.world << " " << k.name;
        for (const Count& k : c.all) EXPECT_EQ(all[k.name], k.n) << c.world << " " << k.name;
        EXPECT_EQ(d->stone, c.stone);
        EXPECT_EQ(top["MossRock"], 0) << "the first generation's layout does not run";
    }
    // The volcanoes are eleven-sided; the lava ignores light.
    auto d = built<WorldDioramaV6>(3);
    for (const auto& c : d->children())
        if (kind(c->name()) == "Volcano") {
            auto* m = static_cast<MeshNode*>(c.get());
            // With 11 segments a ring has 12 vertices, the seam doubled. The side takes two rings,
            // 24, and each cap a ring plus its centre, 13, which makes 50 in all.
            EXPECT_EQ(m->mesh()->vertex_count(), size_t(2 * 12 + 2 * 13)) << "side and both caps of 11 segments";
        } else if (kind(c->name()) == "LavaRiver" || kind(c->name()) == "Glint") {
            EXPECT_TRUE(static_cast<MeshNode*>(c.get())->material()->unshaded);
        }
}

TEST(Diorama, BuildingLeavesTheFiguresPiecesAsTheyWere) {
    // Building a figure first fills the static geometry cache, so there is a sphere to compare
    // with after the dioramas.
    AnimalModel before;
    before.build(0);
    const Mesh::Ptr sphere = AnimalModel::geometry["sphere"];
    ASSERT_TRUE(sphere);
    const size_t sphere_vertices = sphere->vertex_count();
    for (int w = 0; w < 5; ++w) {
        // Each scene is destroyed at once; what is tested is what the builds leave behind in the
        // static caches.
        built<Diorama>(w);
        built<WorldDioramaV6>(w);
    }
    // The pointer shows that the cache entry was not replaced, the vertex count that the same mesh
    // was not rebuilt with another resolution.
    EXPECT_EQ(AnimalModel::geometry["sphere"], sphere);
    EXPECT_EQ(sphere->vertex_count(), sphere_vertices);
    EXPECT_EQ(Diorama::crown_mesh()->vertex_count(), size_t(13 * 8)) << "12 radial segments, 7 rings";
    // A figure built after the dioramas shares the builder's sphere, never the crowns'.
    AnimalModel after;
    after.build(0);
    // Counting the shared spheres keeps the walk from passing on a figure that has none at all.
    int spheres = 0;
    std::function<void(const Node&)> walk = [&](const Node& n) {
        for (const auto& c : n.children()) {
            if (auto* m = dynamic_cast<const MeshNode*>(c.get())) {
                EXPECT_NE(m->mesh(), Diorama::crown_mesh());
                spheres += m->mesh() == sphere;
            }
            walk(*c);
        }
    };
    walk(after);
    EXPECT_GT(spheres, 0);
    // The crowns keep their own mesh.
    auto d = built<Diorama>(0);
    // Only one tree is looked up, so the five crowns are those of a single tree.
    int crowns = 0;
    for (const Node* t : {static_cast<const Node*>(d->find_pivot("Tree"))})
        for (const auto& c : t->children())
            if (kind(c->name()) == "Crown") {
                ++crowns;
                EXPECT_EQ(static_cast<MeshNode*>(c.get())->mesh(), Diorama::crown_mesh());
            }
    EXPECT_EQ(crowns, 5);
}

}  // namespace
}  // namespace pz
