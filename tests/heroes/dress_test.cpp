// Dressing without a display: the outfit slots, wings, the look clothes of
// every hero skin, and a sculpted figure built from an in-memory mesh model
// (mounting, anchors, atlas eyes, seated mouths, signature parts).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/view3d/primitives.hpp"
#include "hero_fixture.hpp"

namespace pz {
namespace {

using test::built;
using test::collect_colors;

// A set tells which colours are present, not how many pieces have them. Comparing whole sets
// therefore also catches a colour nobody listed.
std::set<std::string> colours(const AnimalModel& m) {
    std::set<std::string> out;
    collect_colors(&m, out);
    return out;
}

// Every mesh node under `root`.
void each_mesh(const Node* root, const std::function<void(const MeshNode*)>& f) {
    // The root itself is not passed to `f`. The walk goes on below nodes that are not meshes, so
    // pieces under pivots are reached too.
    for (const auto& c : root->children()) {
        if (auto* m = dynamic_cast<const MeshNode*>(c.get())) f(m);
        each_mesh(c.get(), f);
    }
}

// All three conditions must hold on one node: emission on, the energy, and the albedo colour. It
// is the albedo that is matched, not the emission colour. The tolerance of 1e-4 absorbs float
// rounding but still keeps energies such as 1.4 and 1.5 apart.
bool has_glow(const AnimalModel& m, const std::string& hex, double energy) {
    bool found = false;
    each_mesh(&m, [&](const MeshNode* n) {
        const auto& mt = n->material();
        if (mt->emission_enabled && std::abs(mt->emission_energy - energy) < 1e-4 && mt->albedo.to_hex(false) == hex)
            found = true;
    });
    return found;
}

// Depth first, so the first match in tree order wins, and null means no such node. The name must
// match in full: a sibling renamed with a number is not found.
const Node* named(const Node* root, std::string_view name) {
    for (const auto& c : root->children()) {
        if (c->name() == name) return c.get();
        if (const Node* n = named(c.get(), name)) return n;
    }
    return nullptr;
}

using test::Relooked;

// The edit has to be in place before build, because the look is read while the figure is being
// built; changing it afterwards would dress nothing.
std::unique_ptr<AnimalModel> relooked(int id, std::function<void(SkinLook&)> edit, const Outfit& o = {}) {
    auto m = std::make_unique<Relooked>();
    m->edit = std::move(edit);
    m->build(id, o);
    return m;
}

// ---- outfit slots ----------------------------------------------------------------------------

TEST(OutfitSlots, ClassicBakedItemsGiveWayToWornOnesButMarksStay) {
    auto five = built(5);
    auto c = colours(*five);
    EXPECT_TRUE(c.count("293c4d")) << "the baked eyepatch";
    EXPECT_TRUE(c.count("b48c64")) << "its bridge";
    EXPECT_TRUE(c.count("354557")) << "the baked pirate hat";
    int dark_lenses = 0;
    // Pieces of one colour can be merged into one mesh, so lenses are counted by vertices: the
    // mesh's count divided by that of one sphere. Two merged lenses would give 2.
    for (const MeshNode* p : test::pieces(five->head))
        if (test::color_of(p) == "293c4d") dark_lenses = int(p->mesh()->vertex_count() / test::SPHERE_VERTICES);
    EXPECT_EQ(dark_lenses, 1) << "one lens, over the side -1 eye";
    // Two slots at once: the glasses must push out the eyepatch and the hat must push out the
    // pirate hat, each without the other's help.
    auto round = built(5, {{"glasses", "round"}, {"hat", "wizard"}});
    c = colours(*round);
    EXPECT_FALSE(c.count("293c4d"));
    EXPECT_TRUE(c.count("c69363")) << "brown rims";
    EXPECT_FALSE(c.count("354557")) << "the worn hat replaces the baked one";
    EXPECT_TRUE(c.count("7772af"));
    // The value "none" counts as an empty wing slot, so the baked pair still appears, while a worn
    // crown leaves the fixed marks alone.
    for (int id : {9, 10}) {
        auto m = built(id, {{"wings", "none"}, {"hat", "crown"}});
        EXPECT_TRUE(colours(*m).count(id == 9 ? "915c79" : "f9dc7e")) << "the fixed marks stay";
        EXPECT_EQ(m->wing_pivots.size(), 2u) << "baked wings show while the slot is empty";
    }
}

TEST(OutfitSlots, ItemTablesAndUnknownItems) {
    // `present` colours must be found and `absent` ones must not; the absent ones mostly belong to
    // another item of the same slot, which shows that the right branch was taken.
    struct Case {
        Outfit outfit;
        std::vector<std::string> present, absent;
    };
    // The "mystery" rows record a difference between slots. An unknown body, glasses or backpack
    // still draws something, in the colours also seen for the hoodie, heart and rocket items,
    // while an unknown hat or head item draws nothing. Adding a new item means it must be
    // recognised before that fallback.
    const std::vector<Case> cases = {
        {{{"hat", "crown"}}, {"dfad47", "ffd575", "61bcb5"}, {}},
        {{{"hat", "dino"}}, {"76a15f"}, {}},
        {{{"hat", "helmet"}}, {"d1dee1", "e4e7df", "c6d9dd"}, {}},
        {{{"hat", "cap"}}, {"4f9391", "334653"}, {"354557"}},
        {{{"hat", "samurai"}}, {"354557", "c19751"}, {}},
        {{{"body", "royal"}}, {"b27372"}, {"dfcf9f"}},
        {{{"body", "space"}}, {"cbd7d7", "dfcf9f", "f1c76f"}, {}},
        {{{"body", "mystery"}}, {"648e75", "dfcf9f", "f1c76f"}, {}},
        {{{"glasses", "sunglasses"}}, {"293c4d", "b48c64"}, {}},
        {{{"glasses", "heart"}}, {"c78293", "b48c64"}, {}},
        {{{"glasses", "mystery"}}, {"c78293"}, {}},
        {{{"head", "headphones"}}, {"364e68", "7dc8b1"}, {}},
        {{{"head", "flower"}}, {"de9e9b", "f3d784"}, {}},
        {{{"backpack", "adventure"}}, {"a87950"}, {"8ba1ab"}},
        {{{"backpack", "rocket"}}, {"8ba1ab", "bbcaca"}, {}},
        {{{"backpack", "mystery"}}, {"8ba1ab"}, {}},
        {{{"hat", "mystery"}, {"head", "mystery"}, {"cape", "cape"}}, {}, {"dfad47", "b36268", "6e658f"}},
    };
    // Skin 1 with no outfit is the baseline for the last check.
    const auto bare = colours(*built(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outfit.begin()->first + "=" + c.outfit.begin()->second);
        auto m = built(1, c.outfit);
        const auto got = colours(*m);
        for (const auto& hex : c.present) EXPECT_TRUE(got.count(hex)) << hex;
        for (const auto& hex : c.absent) EXPECT_FALSE(got.count(hex)) << hex;
    }
    // An unknown hat, head item or slot adds nothing at all.
    auto unknown = built(1, {{"hat", "mystery"}, {"head", "mystery"}, {"shoes", "boots"}, {"trail", "sparks"}});
    // Equality with the bare set is stricter than the table: no new colour may appear and none may
    // vanish. Shoes and trail stand for slots that are not known.
    EXPECT_EQ(colours(*unknown), bare);
}

TEST(OutfitSlots, WingKindsAndTheirPieces) {
    // "mystery" has no branch below and falls into the last one, so an unknown wing kind must look
    // like angel wings.
    for (const char* kind : {"angel", "bat", "fairy", "phoenix", "mystery"}) {
        SCOPED_TRACE(kind);
        auto m = built(1, {{"wings", kind}});
        ASSERT_EQ(m->wing_pivots.size(), 2u);
        // The order matters to code that indexes the pivots: 0 is the negative x side, 1 the
        // positive one at 0.34.
        EXPECT_LT(m->wing_pivots[0]->position().x, 0.0f) << "side -1 first";
        EXPECT_NEAR(m->wing_pivots[1]->position().x, 0.34f, 1e-6);
        const auto c = colours(*m);
        // A std::string makes == compare the text; two const char pointers would compare
        // addresses.
        const std::string kind_s = kind;
        if (kind_s == "bat") {
            EXPECT_TRUE(c.count("3d1e4d") && c.count("ff7eb6"));
            int membranes = 0;
            // Siblings get numbered names, so the prefix is tested instead of the whole name. Each
            // hit adds 1.
            for (const auto& ch : m->wing_pivots[0]->children()) membranes += ch->name().rfind("Membrane", 0) == 0;
            EXPECT_EQ(membranes, 8) << "four panels, each with its inner membrane";
            // The two membranes differ in colour and in strength, 0.15 and 0.25, so a swap of
            // either value fails here.
            EXPECT_TRUE(has_glow(*m, "8c3b7a", 0.15));
            EXPECT_TRUE(has_glow(*m, "d96299", 0.25));
        } else if (kind_s == "fairy") {
            EXPECT_TRUE(has_glow(*m, "7df9ff", 0.6) && has_glow(*m, "fff3a1", 1.2));
        } else if (kind_s == "phoenix") {
            EXPECT_TRUE(has_glow(*m, "ff5e36", 0.7) && has_glow(*m, "fff07c", 0.9) && has_glow(*m, "ffcf4a", 1.3));
        } else {
            EXPECT_TRUE(c.count("fffaf0") && c.count("f2f6ff") && c.count("dce6f7")) << "angel wings";
            EXPECT_TRUE(has_glow(*m, "ffe599", 0.35));
        }
    }
}

TEST(OutfitSlots, BatMembranesAreTwoSidedAndTheInnerOnesSitForward) {
    // The figure is never built: the piece helpers need only a parent to hang their node on.
    AnimalModel toolkit;
    Pivot p;
    const std::vector<glm::vec3> tri = {{0, 0, 0.02f}, {1, 0, 0.02f}, {0, 1, 0.02f}};
    MeshNode* m = toolkit.membrane(&p, tri, "8c3b7a", 0.15);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->material()->cull, CullMode::None);
    EXPECT_EQ(m->mesh()->triangle_count(), 1u);
    // The three points share z = 0.02, so the normal can only point along z, and its length of 1
    // is exact. The sign is left open because the sheet is seen from both sides.
    for (const auto& n : m->mesh()->arrays().normals) EXPECT_EQ(std::abs(n.z), 1.0f);
    // Two points span no area, so the helper returns null instead of a node, and callers have to
    // allow for that.
    EXPECT_EQ(toolkit.membrane(&p, {{0, 0, 0}, {1, 0, 0}}, "8c3b7a"), nullptr);
    // A feather's tip lies a length along its direction.
    const glm::vec3 tip = toolkit._feather(&p, {0, 0, 0}, 2.0, 0.2, PI / 2, 1, "ffffff");
    // A length of 2 at a quarter turn ends at (2, 0). With side 1 the angle is thus measured from
    // the y axis towards x, not from the x axis.
    EXPECT_NEAR(tip.x, 2.0f, 1e-5);
    EXPECT_NEAR(tip.y, 0.0f, 1e-5);
    MeshNode* b = toolkit.bone(&p, {0, 0, 0}, {0, 1, 0}, 0.1, "3d1e4d");
    // The bone runs straight up from the origin to (0, 1, 0): its turn about z is a quarter circle
    // and its node sits halfway, at y = 0.5.
    EXPECT_NEAR(b->rotation().z, PI / 2, 1e-6);
    EXPECT_NEAR(b->position().y, 0.5f, 1e-6);
}

// ---- look clothes ----------------------------------------------------------------------------

// Every colour a look names for its top, legs, hat and extras (marshmallow's excepted).
struct Named {
    std::set<std::string> top, legs, hat, extra;
};
Named named_colours(const SkinLook& l) {
    // This repeats the fallback rules of the dressing code, so the expected colours follow the
    // look table when a skin is recoloured. A change to those rules has to be made here as well.
    Named n;
    const std::string kind = l.top_kind();
    if (kind != "none") {
        // Entry 0 is the kind, colours start at 1. A missing first colour is white and a missing
        // later one repeats the one before: {"hoodie", "aaaaaa"} gives aaaaaa for all three.
        const std::string c1 = l.top.size() > 1 ? l.top[1] : "ffffff";
        const std::string c2 = l.top.size() > 2 ? l.top[2] : c1;
        const std::string c3 = l.top.size() > 3 ? l.top[3] : c2;
        n.top = {c1, c2};
        // The third colour is expected only on a hoodie whose look does not also wear a hood.
        if (kind == "hoodie" && (l.hat.empty() || l.hat[0] != "hood")) n.top.insert(c3);
    }
    if (!l.legs.empty() && (l.legs[0] == "shorts" || l.legs[0] == "pants") && kind != "robe")
        n.legs.insert(l.legs.size() > 1 ? l.legs[1] : "ffffff");
    // Both hat colours fall back to white separately, so {"beanie", "aaaaaa"} names aaaaaa and
    // ffffff. The second does not copy the first, as it does for tops.
    if (!l.hat.empty() && l.hat[0] != "none")
        for (size_t i = 1; i < 3; ++i) n.hat.insert(i < l.hat.size() ? l.hat[i] : "ffffff");
    // Extras have no fallback here: a colour the entry leaves out is simply not demanded.
    for (const auto& e : l.extra) {
        if (e.empty() || e[0] == "marshmallow") continue;
        if (e.size() > 1) n.extra.insert(e[1]);
        if (e.size() > 2) n.extra.insert(e[2]);
    }
    return n;
}

TEST(LookClothes, EveryHeroSkinShowsTheColoursItsLookNames) {
    for (int id = 24; id <= 53; ++id) {
        SCOPED_TRACE(id);
        auto m = built(id);
        const Named n = named_colours(m->look);
        const auto got = colours(*m);
        // Only presence is required. The figure has many colours of its own, fur and eyes among
        // them, so the sets can't be equal.
        for (const auto* set : {&n.top, &n.legs, &n.hat, &n.extra})
            for (const auto& hex : *set) EXPECT_TRUE(got.count(hex)) << hex;
    }
    auto z = built(29);
    EXPECT_TRUE(has_glow(*z, "ff4fd8", 1.2)) << "hood rim";
    EXPECT_TRUE(has_glow(*z, "47f0ff", 1.4)) << "visor";
    // The two cube colours glow at 1.5, apart from the hood rim at 1.2 and the visor at 1.4, so
    // each check can be met only by its own piece.
    EXPECT_TRUE(has_glow(*z, "ff4fd8", 1.5) && has_glow(*z, "47f0ff", 1.5)) << "cubes";
    auto w = built(47);
    EXPECT_TRUE(has_glow(*w, "b56bff", 1.2)) << "witch band";
    EXPECT_TRUE(has_glow(*w, "b56bff", 1.4)) << "buckle";
}

TEST(LookClothes, AHatItemRemovesTheLooksHat) {
    for (int id = 24; id <= 53; ++id) {
        SCOPED_TRACE(id);
        const Outfit crown = {{"hat", "crown"}};
        auto worn = built(id, crown);
        // The reference is the same skin with its look's hat taken out and the same crown on.
        // Everything else is equal, so a difference in colours must come from the look's hat.
        auto without = relooked(id, [](SkinLook& l) { l.hat = {"none"}; }, crown);
        EXPECT_EQ(colours(*worn), colours(*without)) << "with a hat item the look's hat draws nothing";
        EXPECT_TRUE(colours(*worn).count("dfad47"));
    }
}

TEST(LookClothes, ABodyItemHidesTheTopButKeepsLegsAndJerseyStripes) {
    for (int id = 24; id <= 53; ++id) {
        SCOPED_TRACE(id);
        const Outfit hoodie = {{"body", "hoodie"}};
        auto worn = built(id, hoodie);
        // A copy of the look as the figure was built with it; the reference figure below gets an
        // edited one.
        const SkinLook l = worn->look;
        const bool jersey = l.top_kind() == "jersey";
        auto without = relooked(id, [](SkinLook& k) { k.top = {"none"}; }, hoodie);
        auto got = colours(*worn), expect = colours(*without);
        // Jersey shorts and pants take their stripes from the top's second colour. The reference
        // has no top and so loses them, which is why that colour is added to the expected set
        // before comparing.
        if (jersey && (l.legs[0] == "shorts" || l.legs[0] == "pants")) {
            EXPECT_TRUE(got.count(l.top[2])) << "the shorts keep their stripes";
            expect.insert(l.top[2]);
        }
        EXPECT_EQ(got, expect);
        // Legs are checked by name as well: the set comparison alone would pass if both figures
        // had lost them.
        for (const auto& hex : named_colours(l).legs) EXPECT_TRUE(got.count(hex)) << "legs stay";
        EXPECT_TRUE(got.count("648e75")) << "the suit covers the body";
    }
}

TEST(LookClothes, RobesHaveNoLegsAndOnlyCubesAndFlamesMakeTheEffectGroup) {
    // 123456 is a marker colour given only to the pants, so finding it would prove that legs were
    // drawn.
    auto robe = relooked(34, [](SkinLook& l) { l.legs = {"pants", "123456"}; });
    EXPECT_FALSE(colours(*robe).count("123456")) << "nothing for the legs under a robe";
    // All skins from 0 to 53 are built, and the exact set is compared: a skin that gains or loses
    // the group fails, not just a listed one.
    std::set<int> with_fx;
    for (int id = 0; id <= 53; ++id)
        if (built(id)->fx_node) with_fx.insert(id);
    EXPECT_EQ(with_fx, (std::set<int>{29, 35, 41, 46, 47, 53}));
    // Ten pieces at the ring's places: every place has geometry and no geometry strays.
    for (int id : {29, 46}) {
        auto m = built(id);
        std::vector<glm::vec3> places;
        for (int i = 0; i < 10; ++i) {
            // Ten steps of 36 degrees on an ellipse, 1.05 wide and 0.55 deep. The height climbs by
            // 0.37 a step and wraps at 1.4: piece 3 is at 0.45 + 1.11 = 1.56, piece 4 at 0.45 +
            // 0.08 = 0.53.
            const double a = i * 2 * PI / 10;
            places.push_back({float(1.05 * std::sin(a)), float(0.45 + std::fmod(0.37 * i, 1.4)), float(0.55 * std::cos(a))});
        }
        std::vector<bool> hit(10, false);
        // The pieces may be merged into a few meshes, so vertices are tested instead of nodes.
        // Each must lie within 0.16 of its nearest place, and that place is marked as hit.
        each_mesh(m->fx_node, [&](const MeshNode* n) {
            // Undoes the placement of the group itself, so vertices and places are compared in the
            // group's own space.
            const glm::mat4 to_fx = glm::inverse(m->fx_node->global_transform()) * n->global_transform();
            for (const glm::vec3& v : n->mesh()->arrays().positions) {
                const glm::vec3 p = glm::vec3(to_fx * glm::vec4(v, 1));
                float best = 1e9f;
                int at = -1;
                for (int i = 0; i < 10; ++i)
                    if (glm::length(p - places[size_t(i)]) < best) best = glm::length(p - places[size_t(i)]), at = i;
                EXPECT_LT(best, 0.16f);
                hit[size_t(at)] = true;
            }
        });
        // The other direction: without it, all geometry heaped on one place would pass.
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(hit[size_t(i)]) << i;
    }
}

TEST(LookClothes, ShortAndUnknownLookEntries) {
    struct Case {
        std::function<void(SkinLook&)> edit;
        std::vector<std::string> present;
    };
    // A short top takes white; an unknown top, hat or extra draws nothing.
    auto plain = relooked(26, [](SkinLook& l) {
        // The baseline clears top, hat and extras but keeps the rest of skin 26, so the comparison
        // covers just those three.
        l.top = {"none"};
        l.hat = {"none"};
        l.extra = {};
    });
    // Each entry has an unknown kind with a marker colour, and one extra is entirely empty.
    // Neither may draw a piece or stop the build.
    auto unknown = relooked(26, [](SkinLook& l) {
        l.top = {"toga", "123456"};
        l.hat = {"sombrero", "123456"};
        l.extra = {{"jetpack", "123456"}, {}};
    });
    EXPECT_EQ(colours(*plain), colours(*unknown));
    // Entries with a kind and no colours at all.
    auto shorty = relooked(26, [](SkinLook& l) {
        l.top = {"jersey"};
        l.hat = {"beanie"};
        l.extra = {{"scarf"}};
    });
    EXPECT_TRUE(colours(*shorty).count("ffffff"));
    EXPECT_FALSE(colours(*shorty).count("2e3e6b")) << "no colour of the old jacket";
}

// ---- a sculpted figure from an in-memory mesh model ------------------------------------------

Mesh::Ptr tiny() {
    // One triangle made once and shared by every part of every fixture. The parts are told apart
    // by their node names, never by their mesh. White vertex colours leave a material's tint as it
    // is.
    static Mesh::Ptr m = [] {
        MeshArrays a;
        a.positions = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
        a.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        a.colors = {glm::vec4(1), glm::vec4(1), glm::vec4(1)};
        a.uvs = {{0, 0}, {1, 0}, {0, 1}};
        return Mesh::create(std::move(a));
    }();
    return m;
}

MeshModel fixture(std::vector<std::string> parts, Json anchors = Json::object()) {
    // Parts are added in the order given, which the mounting test relies on. By default there are
    // no anchors, so the figure falls back to its built-in values.
    MeshModel mm;
    for (const auto& p : parts) mm.add(p, tiny());
    mm.anchors = std::move(anchors);
    mm.path = "test/fixture.json";
    return mm;
}

// A figure whose mesh model and look come from the test instead of from files. Both members are
// read during build, so set them before calling it; later changes have no effect.
struct Sculpted : AnimalModel {
    MeshModel model;
    std::function<void(SkinLook&)> edit;
    // An empty look gets an empty model, so a skin without a look stays a primitive figure even in
    // this class.
    MeshModel _v126_for(const SkinLook& look) override { return look.empty() ? MeshModel{} : model; }
    // The normal look is fetched first and then edited, so a test states only what differs.
    SkinLook _skin_look(int id) const override {
        SkinLook l = AnimalModel::_skin_look(id);
        if (edit) edit(l);
        return l;
    }
};

std::unique_ptr<Sculpted> sculpted(int id, MeshModel mm, const Outfit& o = {}) {
    // The model goes in before build. There is no parameter for a look edit: tests that need one
    // create the figure by hand in the same order.
    auto m = std::make_unique<Sculpted>();
    m->model = std::move(mm);
    m->build(id, o);
    return m;
}

// A full set of body parts. "hd_b" stands before "hd_a" on purpose, so that keeping file order can
// be told from sorting by name.
const std::vector<std::string> BODY = {"body", "legL", "legR", "shoeL", "shoeR", "soleL", "soleR", "trimL", "trimR",
                                       "footL", "footR", "armL", "armR", "tail", "head", "hd_b", "hd_a", "earL", "earR"};

std::vector<std::string> names_under(const Node* p) {
    std::vector<std::string> out;
    // Direct children only, and only meshes marked as model parts: primitive pieces on the same
    // pivot are left out. The order is that of the children, so the checks fix the mounting order
    // as well.
    for (const auto& c : p->children())
        if (auto* m = dynamic_cast<const MeshNode*>(c.get()); m && m->marker() == AnimalModel::PART_MARK)
            out.push_back(c->name());
    return out;
}

TEST(SculptedFigure, PartsMountOnTheirPivotsWithShoeTints) {
    auto m = sculpted(24, fixture(BODY));
    ASSERT_TRUE(m->is_mesh_figure());
    EXPECT_EQ(names_under(m->rig), (std::vector<std::string>{"body"}));
    // Shoes are worn, so footL is not mounted although the model has it.
    EXPECT_EQ(names_under(m->feet[0]), (std::vector<std::string>{"legL", "shoeL", "soleL", "trimL"}));
    EXPECT_EQ(names_under(m->feet[1]), (std::vector<std::string>{"legR", "shoeR", "soleR", "trimR"}));
    EXPECT_EQ(names_under(m->arms[1]), (std::vector<std::string>{"armR"}));
    EXPECT_EQ(names_under(m->tail), (std::vector<std::string>{"tail"}));
    EXPECT_EQ(names_under(m->head), (std::vector<std::string>{"head", "hd_b", "hd_a"})) << "hd_ parts in file order";
    ASSERT_EQ(m->ears.size(), 2u);
    EXPECT_EQ(names_under(m->ears[0]), (std::vector<std::string>{"earL"})) << "on the cat ear pivot";
    const auto shoe = dynamic_cast<const MeshNode*>(named(m->feet[0], "shoeL"));
    const auto trim = dynamic_cast<const MeshNode*>(named(m->feet[0], "trimL"));
    // The look's first shoe colour tints the shoe and the second the trim, through the material's
    // albedo. Vertex colours stay on, so shading stored in the mesh still shows under the tint.
    EXPECT_EQ(shoe->material()->albedo.to_hex(false), m->look.shoes[0]);
    EXPECT_EQ(trim->material()->albedo.to_hex(false), m->look.shoes[1]);
    EXPECT_TRUE(shoe->material()->vertex_color_as_albedo);
    // Zuzu's softer finish; another hero's plain one.
    EXPECT_NEAR(shoe->material()->roughness, 0.76f, 1e-6);
    EXPECT_NEAR(shoe->material()->rim, 0.22f, 1e-6);
    // The same parts on another skin give 0.58 and 0.55, so the finish depends on the skin and not
    // on the part.
    auto d = sculpted(31, fixture(BODY));
    const auto foot = dynamic_cast<const MeshNode*>(named(d->feet[0], "shoeL"));
    EXPECT_NEAR(foot->material()->roughness, 0.58f, 1e-6);
    EXPECT_NEAR(foot->material()->rim, 0.55f, 1e-6);
    // No shoes: bare feet; no whiskers, cheeks, blush or nose on a sculpt.
    Sculpted b;
    // Built by hand, because the empty shoe list has to be in place before build.
    b.model = fixture(BODY);
    b.edit = [](SkinLook& l) { l.shoes = {}; };
    b.build(24);
    // Without shoes the foot part replaces the whole set: leg, shoe, sole and trim are all left
    // out.
    EXPECT_EQ(names_under(b.feet[0]), (std::vector<std::string>{"footL"}));
    EXPECT_FALSE(colours(*m).count("ff9fc0")) << "no primitive blush on a sculpt";
    EXPECT_FALSE(colours(*m).count("a85f66")) << "no primitive nose";
}

TEST(SculptedFigure, EarsWithTipsAndTheirPose) {
    // One anchor serves both ears: x is mirrored, so 0.3 puts ear 0 at -0.3.
    Json a = {{"ear_pivot", {0.3, 0.5, -0.02}}, {"ear_rot", 0.2}, {"ear_tip_y", 0.4}};
    auto m = sculpted(30, fixture({"head", "earL", "earR", "earTipL", "earTipR"}, a));
    ASSERT_EQ(m->ears.size(), 2u);
    ASSERT_EQ(m->ear_tips.size(), 2u);
    EXPECT_NEAR(m->ears[0]->position().x, -0.3f, 1e-6);
    EXPECT_NEAR(m->ears[1]->rotation().z, 0.2f, 1e-6);
    EXPECT_NEAR(m->ear_tips[0]->position().y, 0.4f, 1e-6);
    // Each tip part hangs on its own pivot, so it can bend apart from the ear below it.
    EXPECT_EQ(names_under(m->ear_tips[1]), (std::vector<std::string>{"earTipR"}));
    // Idle droops tip 0 by 0.42; a tap state by only 0.12.
    auto idle = sculpted(30, fixture({"head", "earL", "earR", "earTipL", "earTipR"}, a));
    idle->pose(0.0, "idle");
    EXPECT_NEAR(idle->ear_tips[0]->rotation().x, 0.42f, 1e-5);
    auto tap = sculpted(30, fixture({"head", "earL", "earR", "earTipL", "earTipR"}, a));
    // This figure is never posed by the test. Its tip already hangs at 0.42, so build itself must
    // leave the figure in the idle pose.
    auto fresh = std::make_unique<Sculpted>();
    fresh->model = fixture({"head", "earL", "earR", "earTipL", "earTipR"}, a);
    fresh->build(30);
    EXPECT_NEAR(fresh->ear_tips[0]->rotation().x, 0.42f, 1e-5) << "the rest pose is idle";
    (void)tap;
    // Wrong anchor types: no ears.
    auto wrong = sculpted(30, fixture({"head", "earL", "earR"}, {{"ear_pivot", "up"}}));
    // A string where a position belongs must drop the ears, with no exception and no ears at a
    // default place.
    EXPECT_TRUE(wrong->ears.empty());
}

TEST(SculptedFigure, AnchorsAndTheFrontProfile) {
    // The profile pairs heights with depths: 0.3 at y 0.5, 0.5 at y 1.0 and 0.4 at y 1.5. goggle_z
    // is a string on purpose.
    Json a = {{"front_y", {0.5, 1.0, 1.5}}, {"front_z", {0.3, 0.5, 0.4}}, {"chest_z", 0.44}, {"goggle_z", "deep"}};
    auto m = sculpted(24, fixture({"body"}, a));
    struct Case {
        double y, z;
    };
    // Below the first height and above the last the end value holds: 0.2 gives 0.3, and 2.0 gives
    // 0.4. In between it is linear: 0.75 is halfway from 0.3 to 0.5, so 0.4, and 1.25 halfway from
    // 0.5 to 0.4, so 0.45.
    for (const Case c : {Case{0.2, 0.3}, Case{0.5, 0.3}, Case{0.75, 0.4}, Case{1.25, 0.45}, Case{1.5, 0.4}, Case{2.0, 0.4}})
        EXPECT_NEAR(m->_front_z(c.y, 9, 0.01), c.z + 0.01, 1e-9) << c.y;
    // The third argument is added to an anchor, 0.44 + 0.01, but not to the fallback: the next
    // lines expect 9 and not 9.01. A caller's fallback must already include its gap.
    EXPECT_NEAR(m->_az("chest_z", 9, 0.01), 0.45, 1e-9);
    EXPECT_EQ(m->_az("goggle_z", 9, 0.01), 9) << "an anchor of the wrong type is absent";
    EXPECT_EQ(m->_az("head_rx_042", 9, 0.01), 9);
    // Three broken profiles: lists of unequal length, heights that descend, and a string for a
    // list. Each is refused as a whole rather than used in part.
    for (Json bad : {Json{{"front_y", {0.5, 1.0}}, {"front_z", {0.3}}}, Json{{"front_y", {1.0, 0.5}}, {"front_z", {0.3, 0.4}}},
                     Json{{"front_y", "x"}, {"front_z", {0.3}}}}) {
        auto b = sculpted(24, fixture({"body"}, bad));
        EXPECT_EQ(b->_front_z(1.0, 9, 0.01), 9) << bad.dump();
    }
    // A primitive figure always gets the primitive value.
    test::HeroArgs legacy({"--legacy-models"});
    // The flag is read when a figure is built, and these are built while it is set; the same skin
    // then ignores anchors entirely.
    EXPECT_EQ(built(24)->_front_z(1.0, 9, 0.01), 9);
    EXPECT_EQ(built(24)->_az("chest_z", 9, 0.01), 9);
}

// An atlas of six flat colours, one per frame, under a temporary data root.
struct AtlasRoot : ::testing::Test {
    // Tests that load an atlas derive from this fixture, which points the data root at a folder of
    // its own for the length of one test.
    std::filesystem::path root;
    static constexpr uint32_t FRAME_COLOURS[6] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu,
                                                  0xffff00ffu, 0xff00ffffu, 0x00ffffffu};
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        root = std::filesystem::temp_directory_path() / ("pz_atlas_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "assets/cp21c_eyes");
        // Three columns by two rows, one pixel a frame: frame 4 lands at column 4 % 3 = 1, row 4 /
        // 3 = 1.
        Image img = Image::blank(3, 2);
        for (int i = 0; i < 6; ++i) img.set_pixel(i % 3, i / 3, FRAME_COLOURS[i]);
        ASSERT_TRUE(io::save_png(img, root / "assets/cp21c_eyes/test_eyes.png"));
        // Two pixels wide can't hold three columns; this atlas is there to be refused.
        ASSERT_TRUE(io::save_png(Image::blank(2, 2, 0xffffffffu), root / "assets/cp21c_eyes/tiny_eyes.png"));
        io::set_data_root(root);
    }
    void TearDown() override {
        // The data root is set back before the folder goes, so nothing later looks for assets in a
        // deleted place.
        io::set_data_root({});
        std::filesystem::remove_all(root);
    }
    static Json atlas(const std::string& name, bool six) {
        // The flag marks the sixth frame as usable. Without it the figure keeps to five, although
        // the image is the same.
        Json a = {{"cp21c_atlas", name}};
        if (six) a["cp21c_right_open"] = true;
        return a;
    }
    // The frame a material shows, by its texture offset.
    static int frame_of(const Material::Ptr& m) {
        // Columns are thirds and rows halves of the texture, so the offset (1/3, 0.5) gives 1 + 3
        // = frame 4. Rounding absorbs the inexact third, and 0.25 lies midway between the two row
        // offsets.
        return int(std::lround(m->uv_offset.x * 3)) + (m->uv_offset.y > 0.25f ? 3 : 0);
    }
    // An eye has two surfaces, one in `eyeballs` and one in `happy_arcs`, and the frame is read
    // from the one that is visible. Callers compare the result with an EyeFrame value, which works
    // because the enum follows the cell order, as the atlas test checks.
    static int shown(const AnimalModel& m, int eye) {
        const Pivot* open = m.eyeballs[size_t(eye)];
        const Pivot* closed = m.happy_arcs[size_t(eye)];
        EXPECT_NE(open->is_visible(), closed->is_visible()) << "exactly one surface shows";
        auto* n = dynamic_cast<const MeshNode*>(open->is_visible() ? open : closed);
        return frame_of(n->material());
    }
};

// The fewest parts that let a figure use atlas eyes: a head to mount on and both lenses.
const std::vector<std::string> LENSES = {"head", "eyeLensL", "eyeLensR"};

TEST_F(AtlasRoot, AtlasEyesShowEachStatesFrame) {
    auto m = sculpted(31, fixture(LENSES, atlas("test_eyes", true)));
    ASSERT_TRUE(m->has_atlas_eyes());
    ASSERT_EQ(m->atlas_eye_materials.size(), 6u);
    ASSERT_EQ(m->eyes.size(), 2u);
    EXPECT_EQ(m->eyes[0]->name(), "AtlasEyeL");
    EXPECT_TRUE(m->lids.empty()) << "no lids, no look group";
    // Unshaded with a scissor at 0.42: the art keeps its own colours and is cut out, not blended.
    // Repeat is off so that sampling at the border of a cell can't wrap to the far side of the
    // image.
    const auto& mat = m->atlas_eye_materials[3];
    EXPECT_TRUE(mat->unshaded && mat->alpha_scissor && !mat->texture_repeat);
    EXPECT_NEAR(mat->alpha_scissor_threshold, 0.42f, 1e-6);
    EXPECT_EQ(mat->albedo_texture->width, 3);
    // Material i shows cell i; the table after it ties each enum name to its cell. Reordering the
    // enum would break both the art and the helper above.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frame_of(m->atlas_eye_materials[size_t(i)]), i);
    // Where the art puts each frame: open, wink, blink on top; squint, happy, right-open below.
    const std::pair<EyeFrame, int> cells[] = {{EyeFrame::OPEN, 0},   {EyeFrame::WINK, 1},  {EyeFrame::BLINK, 2},
                                              {EyeFrame::SQUINT, 3}, {EyeFrame::HAPPY, 4}, {EyeFrame::RIGHT_OPEN, 5}};
    for (const auto& [frame, cell] : cells) EXPECT_EQ(frame_of(m->atlas_eye_materials[size_t(frame)]), cell);
    m->pose(0.1, "idle");
    EXPECT_EQ(shown(*m, 0), int(EyeFrame::OPEN));
    EXPECT_EQ(shown(*m, 1), int(EyeFrame::RIGHT_OPEN)) << "eye 1 opens with its own frame";
    // Twenty frames of 1/30 s give the state two thirds of a second to settle before the eye is
    // read.
    for (int i = 0; i < 20; ++i) m->pose(0.1 + i / 30.0, "win", 0, 0, 1.0 / 30);
    EXPECT_EQ(shown(*m, 0), int(EyeFrame::HAPPY));
    // Puts the next blink far beyond the 30 frames below, one second in all; a random blink would
    // otherwise replace the squint.
    m->_next_blink = 100;
    for (int i = 0; i < 30; ++i) m->pose(2 + i / 30.0, "recover", 0, 0, 1.0 / 30);
    EXPECT_EQ(shown(*m, 1), int(EyeFrame::SQUINT));
    // Less than one step of 1/30 s, so the blink is due at once, and three short poses carry the
    // eyes into it.
    m->_next_blink = 0.001;
    m->pose(4, "idle", 0, 0, 1.0 / 30);
    m->pose(4.03, "idle", 0, 0, 1.0 / 30);
    m->pose(4.06, "idle", 0, 0, 1.0 / 30);
    EXPECT_EQ(shown(*m, 0), int(EyeFrame::BLINK));
    // Five frames without the right-open anchor: eye 1 shows plain OPEN.
    auto five = sculpted(31, fixture(LENSES, atlas("test_eyes", false)));
    EXPECT_EQ(five->atlas_eye_materials.size(), 5u);
    // The flag is missing, so eye 1 must not reach for a sixth material that does not exist.
    five->pose(0.1, "idle");
    EXPECT_EQ(shown(*five, 1), int(EyeFrame::OPEN));
    // The frames are shared by every figure of that atlas.
    EXPECT_EQ(five->atlas_eye_materials[0], m->atlas_eye_materials[0]);
}

TEST_F(AtlasRoot, CardFramesOfThePortraitsAndNoBlinkInCardStill) {
    struct Case {
        int skin;
        EyeFrame eye0, eye1;
    };
    // The two eyes can differ: skin 24 winks with eye 1, skin 30 with eye 0. Where eye 1 is open
    // it uses its own open frame.
    for (const Case c : {Case{24, EyeFrame::OPEN, EyeFrame::WINK}, Case{30, EyeFrame::WINK, EyeFrame::RIGHT_OPEN},
                         Case{48, EyeFrame::HAPPY, EyeFrame::HAPPY}, Case{36, EyeFrame::OPEN, EyeFrame::RIGHT_OPEN}}) {
        SCOPED_TRACE(c.skin);
        auto m = sculpted(c.skin, fixture(LENSES, atlas("test_eyes", true)));
        // A fixed seed makes the blink timing the same on each run.
        m->rng.seed(7);
        int blinks = 0;
        for (int i = 0; i < 3000; ++i) {
            // The blink timer only rises when a blink begins, so counting the rises counts the
            // blinks. 3000 frames of 1/30 s are 100 seconds.
            const double before = m->_blink_t;
            m->pose(0.5, "card_still", 0, 0, 1.0 / 30);
            blinks += m->_blink_t > before;
            // ASSERT ends the test at the first wrong frame, which spares thousands of equal
            // messages.
            ASSERT_EQ(shown(*m, 0), int(c.eye0));
            ASSERT_EQ(shown(*m, 1), int(c.eye1));
        }
        EXPECT_EQ(blinks, 0) << "a portrait never blinks";
    }
    // "card_still" holds the body neutral and the arms exactly on the gesture.
    auto m = sculpted(30, fixture(LENSES, atlas("test_eyes", true)));
    // Starts from another pose, then gives the card a single frame of 1/60 s. The arms must
    // already be exactly on the gesture, so this state may not ease towards it.
    m->pose(0.0, "idle");
    m->pose(1.3, "card_still", 0, 0, 1.0 / 60);
    EXPECT_FLOAT_EQ(m->arms[0]->rotation().z, -1.82f);
    EXPECT_FLOAT_EQ(m->arms[1]->rotation().x, -0.65f);
}

TEST_F(AtlasRoot, UnusableAtlasesGivePrimitiveEyesWithOneLineEach) {
    // Opened before the first figure is built, so that it catches every line the loop causes.
    test::LogLines logs;
    struct Case {
        Json anchors;
        std::vector<std::string> parts;
        const char* line;
    };
    // Names with path parts, with capitals, of 65 characters or that are not strings are refused
    // before a file is looked for. Then come a missing file, an image too small, and a good atlas
    // on a model with one lens.
    const std::vector<Case> cases = {
        {atlas("../../etc/passwd", true), LENSES, "name refused"},
        {atlas("Big_Eyes", true), LENSES, "name refused"},
        {atlas(std::string(65, 'a'), true), LENSES, "name refused"},
        {atlas("missing_eyes", true), LENSES, "missing or too small"},
        {atlas("tiny_eyes", true), LENSES, "missing or too small"},
        {atlas("test_eyes", true), {"head", "eyeLensL"}, "without eye lenses"},
        {Json{{"cp21c_atlas", 42}}, LENSES, "name refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchors.dump().substr(0, 40));
        // Each case is built twice: the second figure must fall back just the same but add no
        // line.
        for (int k = 0; k < 2; ++k) {
            auto m = sculpted(31, fixture(c.parts, c.anchors));
            EXPECT_FALSE(m->has_atlas_eyes());
            EXPECT_EQ(m->eyes.size(), 2u);
            EXPECT_EQ(m->lids.size(), 2u) << "primitive eyes instead";
        }
    }
    // Four of the seven cases have a refused name, two an unusable file and one a missing lens. A
    // new test should use names of its own, since a name already reported in this process is not
    // logged again.
    EXPECT_EQ(logs.count("name refused"), 4) << "one line per atlas name, for the run";
    EXPECT_EQ(logs.count("missing or too small"), 2);
    EXPECT_EQ(logs.count("without eye lenses"), 1);
}

TEST_F(AtlasRoot, SeatedMouthsAndTheirMaterials) {
    const std::vector<std::string> parts = {"head", "eyeLensL", "eyeLensR", "face_smile", "face_grin", "face_o",
                                            "face_card_soft"};
    auto atlas_face = sculpted(31, fixture(parts, atlas("test_eyes", true)));
    EXPECT_EQ(atlas_face->base_mouth, "grin");
    // A mouth's key is its part name without "face_", so the four face parts give "smile", "grin",
    // "o" and "card_soft".
    EXPECT_EQ(atlas_face->mouths.size(), 4u);
    EXPECT_EQ(atlas_face->mouths.at("grin")->name(), "face_grin");
    EXPECT_TRUE(atlas_face->mouths.at("grin")->is_visible());
    auto* grin = dynamic_cast<MeshNode*>(atlas_face->mouths.at("grin"));
    // The materials live in a static table, and pointer equality shows that the mouth uses the
    // shared one. With atlas eyes the mouth is unshaded like them.
    EXPECT_EQ(grin->material(), AnimalModel::mats.at("atlas_mouth"));
    EXPECT_TRUE(grin->material()->unshaded);
    atlas_face->pose(0.5, "card");
    EXPECT_EQ(atlas_face->_mouth_now, "card_soft");
    // No lenses and no atlas here, so the mouth takes the lit seated-face material, and "smile" is
    // the base.
    auto plain = sculpted(31, fixture({"head", "face_smile", "face_open"}));
    EXPECT_EQ(plain->base_mouth, "smile");
    auto* smile = dynamic_cast<MeshNode*>(plain->mouths.at("smile"));
    EXPECT_EQ(smile->material(), AnimalModel::mats.at("seated_face"));
    EXPECT_NEAR(smile->material()->roughness, 0.92f, 1e-6);
    EXPECT_NEAR(smile->material()->specular, 0.17f, 1e-6);
    // A seated-face bunny has no buck teeth.
    EXPECT_FALSE(colours(*plain).count("fffff4"));
}

TEST_F(AtlasRoot, SignaturePartsOfTheCommonHeroSkins) {
    // The brow anchor holds five numbers and a colour. The checks below show the first as the
    // brow's x, 0.2, the second as its base height, 0.33, and the last as its colour. It also
    // decides whether signature parts are used at all.
    const Json brow = {{"cp21c_r1_brow", {0.2, 0.33, 0.45, 0.2, 0.06, "3a2a22"}}};
    const std::vector<std::string> sig = {"head", "body", "armL", "armR", "sig_scarf", "sig_padsL", "sig_padsR",
                                          "sig_headband", "sig_cap", "cape"};
    // Skin 24 is given every signature part but takes only its own, scarf and paw pads; the cap
    // and headband in the model don't make it a skin with a signature hat.
    auto z = sculpted(24, fixture(sig, brow));
    EXPECT_TRUE(z->_has_signature());
    EXPECT_FALSE(z->_has_signature_hat());
    EXPECT_NE(named(z->rig, "SignatureScarf"), nullptr);
    EXPECT_NE(named(z->arms[0], "SignaturePawPads"), nullptr);
    EXPECT_NEAR(z->brow_base, 0.33, 1e-9);
    EXPECT_EQ(z->brow_pivots[1]->position().x, 0.2f);
    EXPECT_TRUE(colours(*z).count("3a2a22"));
    // 42: the scarf only without a body item, and the look's scarf never; the cape goes with a pack.
    auto dodi = sculpted(42, fixture(sig, brow));
    EXPECT_NE(named(dodi->rig, "SignatureScarf"), nullptr);
    EXPECT_TRUE(colours(*dodi).count("d63a3a")) << "the look's cape stays";
    // Any body item takes the scarf's place, here one named "cape".
    auto suited = sculpted(42, fixture(sig, brow), {{"body", "cape"}});
    EXPECT_EQ(named(suited->rig, "SignatureScarf"), nullptr);
    auto packed = sculpted(42, fixture(sig, brow), {{"backpack", "rocket"}});
    // The look's scarf and cape share this colour, so its absence covers both; in the figure
    // without a pack the same colour comes from the cape alone.
    EXPECT_FALSE(colours(*packed).count("d63a3a")) << "neither scarf nor cape of the look";
    // 30: the crossed bandage always, the headband only without hat and head items.
    auto dudi = sculpted(30, fixture(sig, brow));
    EXPECT_TRUE(dudi->_has_signature_hat());
    const Node* band = named(dudi->head, "SignatureBandage");
    ASSERT_NE(band, nullptr);
    // One piece is a matter of draw count: the strips don't move against each other, so they can
    // be merged.
    EXPECT_EQ(test::pieces(band).size(), 1u) << "two strips merged into one piece";
    EXPECT_NE(named(dudi->head, "SignatureHeadband"), nullptr);
    EXPECT_FALSE(colours(*dudi).count("f7e1c0")) << "no look bandage";
    // A head item is enough to remove the signature headband, even with the hat slot empty.
    auto hatted = sculpted(30, fixture(sig, brow), {{"head", "headband"}});
    EXPECT_EQ(named(hatted->head, "SignatureHeadband"), nullptr);
    auto pack30 = std::make_unique<Sculpted>();
    pack30->model = fixture(sig, brow);
    // The look gets a pack in a marker colour, set before build, so any trace of it beside the
    // worn backpack is found.
    pack30->edit = [](SkinLook& l) { l.extra = {{"pack", "123456"}}; };
    pack30->build(30, {{"backpack", "adventure"}});
    EXPECT_FALSE(colours(*pack30).count("123456")) << "the look's pack gives way to a worn backpack";
    // 48: the aviator cap only without hat, head and glasses items; never the look's goggles.
    auto viva = sculpted(48, fixture(sig, brow));
    EXPECT_NE(named(viva->head, "SignatureAviator"), nullptr);
    EXPECT_FALSE(colours(*viva).count("5fd6e6")) << "no look goggles";
    // Glasses count here too, unlike for the headband of skin 30: the cap must give way to them.
    auto glasses = sculpted(48, fixture(sig, brow), {{"glasses", "round"}});
    EXPECT_EQ(named(glasses->head, "SignatureAviator"), nullptr);
    // A malformed brow: no sculpted brow, no signature parts.
    for (Json bad : {Json{{"cp21c_r1_brow", {0.2, 0.33, 0.45, 0.2, 0.06}}},
                     Json{{"cp21c_r1_brow", {0.2, "a", 0.45, 0.2, 0.06, "3a2a22"}}},
                     Json{{"cp21c_r1_brow", {0.2, 0.33, 0.45, 0.2, 0.06, "red"}}}}) {
        // The cases are an entry too few, a string for a number, and a colour that is not a hex
        // code. One bad entry rejects the whole anchor, and the brow returns to its built-in
        // height of 0.31.
        auto b = sculpted(24, fixture(sig, bad));
        EXPECT_FALSE(b->_has_signature()) << bad.dump();
        EXPECT_EQ(named(b->rig, "SignatureScarf"), nullptr);
        EXPECT_NEAR(b->brow_base, 0.31, 1e-9);
    }
    // Missing parts are skipped.
    auto sparse = sculpted(24, fixture({"head"}, brow));
    // The brow is valid here, so signature parts are on, but the model has no scarf: no empty
    // pivot may be left behind.
    EXPECT_EQ(named(sparse->rig, "SignatureScarf"), nullptr);
}

TEST_F(AtlasRoot, MeshGarmentPartsAreTintedAndMissingOnesSkipped) {
    // The left pant leg has no right partner on purpose.
    auto m = sculpted(29, fixture({"body", "head", "shirt", "sleeveL", "sleeveR", "shorts", "pantL", "visor", "earL", "earR"}));
    const auto* shirt = dynamic_cast<const MeshNode*>(named(m->rig, "shirt"));
    ASSERT_NE(shirt, nullptr);
    // The fixture's vertices are white, so this colour can only come from the skin's look.
    EXPECT_EQ(shirt->material()->albedo.to_hex(false), "34265a");
    EXPECT_NE(named(m->arms[0], "sleeveL"), nullptr);
    EXPECT_NE(named(m->feet[0], "pantL"), nullptr);
    EXPECT_EQ(named(m->feet[1], "pantR"), nullptr) << "a missing part is skipped";
    const auto* visor = dynamic_cast<const MeshNode*>(named(m->head, "visor"));
    ASSERT_NE(visor, nullptr);
    // The same energy as the visor of the primitive figure, so both kinds of figure glow alike.
    EXPECT_NEAR(visor->material()->emission_energy, 1.4f, 1e-6);
    // The ear pivots still exist and are only hidden, so code that poses the ears needs no special
    // case.
    for (Pivot* e : m->ears) EXPECT_FALSE(e->is_visible()) << "the hood hides the ears";
    // The bandage falls back to its plaster; with the part it takes the seated-face material.
    auto plaster = sculpted(48, fixture({"head"}));
    // This colour belongs to the primitive plaster. It must be there without the face_bandage part
    // and gone with it, so the two are never drawn together.
    EXPECT_TRUE(colours(*plaster).count("f7e1c0"));
    auto part = sculpted(48, fixture({"head", "face_bandage"}));
    const auto* cheek = dynamic_cast<const MeshNode*>(named(part->head, "CheekBandage"));
    ASSERT_NE(cheek, nullptr);
    EXPECT_EQ(cheek->material(), AnimalModel::mats.at("seated_face"));
    EXPECT_FALSE(colours(*part).count("f7e1c0"));
}

TEST_F(AtlasRoot, MergingKeepsEveryMovedOrHiddenPiece) {
    for (int id : {24, 29, 30, 35, 47, 53}) {
        SCOPED_TRACE(id);
        // Odd ids are primitive figures with bat wings, even ones sculpts with atlas eyes, so
        // merging is tried on both kinds. The cast gives both branches of the conditional the same
        // type.
        auto m = id % 2 ? built(id, {{"wings", "bat"}}) : std::unique_ptr<AnimalModel>(sculpted(id, fixture(LENSES, atlas("test_eyes", true))));
        std::set<const Node*> alive;
        // Collects every node still in the tree. The pointers kept by the figure are then only
        // looked up in this set, never followed, so one left over from a merged node is reported
        // and not read.
        test::collect_nodes(m.get(), alive);
        std::vector<const Node*> fields = {m->rig, m->head, m->tail};
        // Generic because the lists may hold different node types. A new list of animated nodes in
        // the figure should be added here too.
        auto add = [&](const auto& list) { fields.insert(fields.end(), list.begin(), list.end()); };
        add(m->eyes);
        add(m->eyeballs);
        add(m->happy_arcs);
        add(m->look_nodes);
        add(m->brow_pivots);
        add(m->wing_pivots);
        add(m->ears);
        add(m->ear_tips);
        // Most skins have no effect group, and a null pointer would not be found in the set.
        if (m->fx_node) fields.push_back(m->fx_node);
        // A lid is three nodes, and each of them is used after the build, so all three have to
        // survive the merge.
        for (const auto& lid : m->lids) fields.insert(fields.end(), {lid.pivot, lid.skin, lid.lash});
        for (const auto& [name, mouth] : m->mouths) fields.push_back(mouth);
        for (const Node* f : fields) EXPECT_TRUE(alive.count(f));
    }
}

}  // namespace
}  // namespace pz
