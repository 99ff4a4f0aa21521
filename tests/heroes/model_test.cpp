// The look tables, figure building from primitives, the shared caches, the
// merging pass and the figure's turn and squash. No display needed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/view3d/primitives.hpp"
#include "hero_fixture.hpp"

namespace pz {
namespace {

using test::built;
using test::color_of;
using test::HeroArgs;
using test::piece_in;
using test::pieces;
using test::spheres_in;

// ---- look table and skin ids -------------------------------------------------------------

TEST(LookTable, SpeciesOfSkinIds) {
    // The pairs sit at both ends of each group of six. Ids outside 0 to 53 count as cats here, yet
    // a figure built with 54 is a bear, because building clamps the id first.
    const std::pair<int, const char*> cases[] = {
        {0, "cat"},    {16, "cat"},   {54, "cat"},     {-1, "cat"},  {17, "bunny"}, {18, "panda"}, {19, "fox"},
        {20, "duck"},  {21, "penguin"}, {22, "frog"},  {23, "koala"}, {24, "cat"},  {29, "cat"},   {30, "bunny"},
        {35, "bunny"}, {36, "panda"}, {41, "panda"},   {42, "fox"},  {47, "fox"},   {48, "bear"},  {53, "bear"},
    };
    for (auto [id, species] : cases) EXPECT_EQ(AnimalModel::species_for_skin(id), species) << id;
    EXPECT_EQ(AnimalModel::SPECIES.size(), 37u);
}

TEST(LookTable, HeroRowsFollowTheFamiliesAndAgreeWithTheFurs) {
    // Rows come in blocks of six for each hero. Skin 37 is 13 past the first: 13 / 6 = 2 gives
    // "Ruv" and 13 % 6 = 1 gives "rare".
    const char* heroes[] = {"Zuzu", "Dudi", "Ruv", "Dodi", "Viva"};
    const char* rarities[] = {"common", "rare", "special", "epic", "legend", "mythic"};
    AnimalModel m;
    for (int id = 24; id <= 53; ++id) {
        SCOPED_TRACE(id);
        const SkinLook look = m._skin_look(id);
        ASSERT_FALSE(look.empty());
        EXPECT_EQ(look.hero, heroes[(id - 24) / 6]);
        EXPECT_EQ(look.rarity, rarities[(id - 24) % 6]);
        // The fur is held both in the look and in the fur table, so changing one without the other
        // fails here.
        EXPECT_EQ(look.fur, AnimalModel::FURS[size_t(id)]);
        EXPECT_EQ(look.stripes == 1, id <= 29);
        EXPECT_EQ(look.eyes == "glow", id == 47 || id == 53);
        EXPECT_EQ(!look.glow.empty(), (id - 24) % 6 >= 4) << "legend and mythic rows carry a glow";
    }
    // An empty look is what marks a skin as classic; ids outside the table get one too.
    for (int id : {0, 19, 23, 54, -1}) EXPECT_TRUE(m._skin_look(id).empty()) << id;
    const SkinLook zuzu = m._skin_look(24);
    EXPECT_EQ(zuzu.top, (std::vector<std::string>{"jersey", "e8433f", "ffffff"}));
    EXPECT_EQ(zuzu.shoes, (std::vector<std::string>{"e8433f", "ffffff"}));
    EXPECT_EQ(zuzu.extra, (std::vector<std::vector<std::string>>{{"bandage"}}));
    EXPECT_EQ(m._skin_look(53).extra.size(), 3u);
    // No shoes in the look means bare feet, which the foot test below builds from this same skin.
    EXPECT_TRUE(m._skin_look(34).shoes.empty());
}

TEST(LookTable, CreamByTheSkinRules) {
    // Past either end an id gives the cream of the nearest skin: 60 matches 53 and -3 matches 0.
    const std::pair<int, const char*> cases[] = {
        {0, "fff0cd"},  {2, "b5c5c9"},  {16, "b5c5c9"}, {14, "fff0cd"}, {17, "fff6f6"}, {19, "fff3e3"},
        {20, "fff3b8"}, {21, "f7f7f2"}, {23, "ecebf1"}, {24, "fff0d8"}, {29, "ffe6cf"}, {35, "fff6ff"},
        {47, "8a6cc8"}, {48, "e8c49a"}, {53, "7a4a36"}, {60, "7a4a36"}, {-3, "fff0cd"},
    };
    for (auto [id, cream] : cases) EXPECT_EQ(AnimalModel::cream_of(id), cream) << id;
    // Skin 19 shares Dodi's fur but has no look: a classic fox.
    EXPECT_EQ(AnimalModel::fur_of(19), AnimalModel::fur_of(42));
}

TEST(LookTable, IdsOutsideTheRangeAreClampedBeforeBuilding) {
    // Both the stored id and the species must come from the clamped value, or the figure would mix
    // two skins.
    const std::pair<int, int> cases[] = {{60, 53}, {54, 53}, {-3, 0}, {-1000000, 0}, {1000000, 53}, {37, 37}};
    for (auto [given, kept] : cases) {
        auto m = built(given);
        EXPECT_EQ(m->skin_id, kept) << given;
        EXPECT_EQ(m->species, AnimalModel::species_for_skin(kept)) << given;
    }
}

// ---- materials and the toolkit ---------------------------------------------------------------

TEST(Toolkit, MaterialsAreSharedByColourAndFinish) {
    AnimalModel m;
    const Material::Ptr plain = m.mat("EDA34F");
    // Letter case is not part of the key. The same pointer must come back, since merging and the
    // cache tests compare materials by address.
    EXPECT_EQ(plain, m.mat("eda34f"));
    EXPECT_FLOAT_EQ(plain->roughness, 0.58f);
    EXPECT_FLOAT_EQ(plain->metallic, 0.0f);
    EXPECT_FLOAT_EQ(plain->rim, 0.55f);
    EXPECT_FLOAT_EQ(plain->rim_tint, 0.7f);
    // A metallic share changes the whole finish: roughness falls from 0.58 to 0.3 and the rim
    // light goes out.
    const Material::Ptr metal = m.mat("eda34f", 0.25);
    EXPECT_NE(metal, plain);
    EXPECT_FLOAT_EQ(metal->roughness, 0.3f);
    EXPECT_FLOAT_EQ(metal->metallic, 0.25f);
    EXPECT_FLOAT_EQ(metal->rim, 0.0f);

    const Material::Ptr lit = m.glow("ffc93c", 1.6);
    EXPECT_TRUE(lit->emission_enabled);
    EXPECT_FLOAT_EQ(lit->emission_energy, 1.6f);
    EXPECT_EQ(lit->emission.to_hex(), "ffc93c");
    EXPECT_FLOAT_EQ(lit->roughness, 0.5f);
    EXPECT_FLOAT_EQ(lit->rim, 0.0f);
    EXPECT_EQ(lit->cull, CullMode::Back);
    // Zero energy turns emission off altogether.
    EXPECT_FALSE(m.glow("ffc93c", 0.0)->emission_enabled);
    // The third argument draws both faces. It has to be part of the key, or one caller would
    // change the culling of another's pieces.
    EXPECT_EQ(m.glow("ffc93c", 1.6, true)->cull, CullMode::None);
    EXPECT_NE(m.glow("ffc93c", 1.6, true), lit);
    // A glow never shares its entry with a plain material of the same colour.
    EXPECT_NE(m.glow("eda34f", 0.0), plain);
}

TEST(Toolkit, PiecesUseSharedMeshesAndReturnWhatTheyAdd) {
    AnimalModel m;  // never built: a toolkit for other builders
    // The pieces hang under this pivot, so the raw pointers below are good only while it lives.
    Pivot parent;
    MeshNode* a = m.sphere(&parent, {1, 2, 3}, {0.1f, 0.2f, 0.3f}, "ff0000");
    MeshNode* b = m.sphere(&parent, {0, 0, 0}, {2, 2, 2}, "00ff00");
    EXPECT_EQ(a->mesh(), b->mesh()) << "every sphere draws the one shared mesh";
    EXPECT_EQ(a->mesh()->vertex_count(), test::SPHERE_VERTICES) << "an unbuilt toolkit keeps the full-detail sphere";
    EXPECT_EQ(a->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(a->scale(), glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(color_of(a), "ff0000");

    MeshNode* box1 = m.box(&parent, {0, 1, 0}, {0.2f, 0.3f, 0.4f}, "ffffff");
    MeshNode* box2 = m.box(&parent, {0, 0, 0}, {0.2f, 0.3f, 0.4f}, "000000");
    EXPECT_EQ(box1->mesh(), box2->mesh());
    EXPECT_EQ(box1->scale(), glm::vec3(1.0f)) << "a box keeps scale 1; the size is the mesh's";
    EXPECT_NEAR(box1->mesh()->bounds().size().z, 0.4f, 1e-5f);
    // The size is part of the box's cache key: one differing side gives another mesh.
    EXPECT_NE(m.box(&parent, {}, {0.2f, 0.3f, 0.5f}, "ffffff")->mesh(), box1->mesh());

    MeshNode* cone = m.cone(&parent, {0, 0, 0}, 0.1, 0.3, "ffffff");
    EXPECT_NEAR(cone->mesh()->bounds().size().y, 0.3f, 1e-5f);
    // The width is twice the radius. The tolerance is wider than for the height because the round
    // base is made of straight edges.
    EXPECT_NEAR(cone->mesh()->bounds().size().x, 0.2f, 1e-3f);
    MeshNode* ring = m.ring(&parent, {0, 0, 0}, 0.36, 0.022, "3d6b3a");
    // The outer width adds the tube to the ring's radius on both sides: 2 * (0.36 + 0.022) =
    // 0.764.
    EXPECT_NEAR(ring->mesh()->bounds().size().x, 2 * (0.36f + 0.022f), 1e-3f);
    EXPECT_EQ(ring->material(), m.mat("3d6b3a", 0.25)) << "rings are slightly metallic";
    // Swaps the material on the node it is given and returns that node, so it can wrap a call that
    // makes a piece.
    EXPECT_EQ(m._lit(cone, "ff9fc0", 0.15), cone);
    EXPECT_EQ(cone->material(), m.glow("ff9fc0", 0.15));
    // Two spheres, three boxes, a cone and a ring; lighting the cone added nothing.
    EXPECT_EQ(parent.child_count(), 7);
}

// ---- figure building ---------------------------------------------------------------------------

TEST(FigureBuild, ClassicTabbyUnderLegacyModelsHasPrimitiveHeadStripesAndCurledTail) {
    // The switch holds while this object lives, so it must be declared before the figure is built.
    HeroArgs args({"--legacy-models"});
    auto m = built(5);
    EXPECT_EQ(m->legacy_face, nullptr);
    EXPECT_TRUE(m->v126.empty());
    EXPECT_EQ(spheres_in(m->head, "ba743e"), 3u) << "three forehead stripes";
    // The curled tail: nine spheres, the first six fur, the last three cream.
    EXPECT_EQ(spheres_in(m->tail, "eac18c"), 6u);
    EXPECT_EQ(spheres_in(m->tail, "fff0cd"), 3u);
    // Nine spheres in two pieces: merging joins those of one material, and the sphere count looks
    // inside the merged meshes.
    EXPECT_EQ(pieces(m->tail).size(), 2u);
    EXPECT_GT(piece_in(m->tail, "fff0cd")->mesh()->bounds().center().y,
              piece_in(m->tail, "eac18c")->mesh()->bounds().center().y + 0.3f)
        << "the cream spheres are the tip of the curl";
    // The classic collar and scarf.
    std::multiset<size_t> collar;
    // The box has 24 vertices, four for each face, and the torus 25 * 9 = 225. Their finish
    // differs, so merging must leave two pieces; one joined piece would show 249.
    for (const MeshNode* p : pieces(m->rig))
        if (color_of(p) == "a57da9") collar.insert(p->mesh()->vertex_count());
    EXPECT_EQ(collar, (std::multiset<size_t>{24u, 25u * 9u})) << "the scarf box and the slightly metallic collar torus";
    EXPECT_FLOAT_EQ(m->head->scale().x, 1.18f);
    EXPECT_NEAR(m->head->position().y, 1.66f, 1e-5f);
}

TEST(FigureBuild, ClassicCollarColourAndStripedSkins) {
    // Primitive figures: the mesh files are switched off.
    test::HeroArgs legacy({"--legacy-models"});
    const std::pair<int, const char*> collars[] = {{0, "427e78"}, {1, "a57da9"}, {17, "a57da9"}, {23, "a57da9"}};
    for (auto [id, color] : collars) EXPECT_NE(piece_in(built(id)->rig, color), nullptr) << id;
    // Walks every skin, so a stripe that turns up on the wrong one fails as well as a missing one.
    for (int id = 0; id <= 53; ++id) {
        const bool striped = id == 0 || id == 5 || id == 8 || id == 14 || (id >= 24 && id <= 29);
        EXPECT_EQ(spheres_in(built(id)->head, "ba743e"), striped ? 3u : 0u) << id;
    }
    // Heroes wear their look, not the collar.
    EXPECT_EQ(piece_in(built(30)->rig, "a57da9"), nullptr);
}

TEST(FigureBuild, DuckAndPenguinHaveTwoPartBeaksOrangeFeetAndNoMouths) {
    HeroArgs args({"--legacy-models"});
    for (int id : {20, 21}) {
        SCOPED_TRACE(id);
        auto m = built(id);
        EXPECT_EQ(spheres_in(m->head, "f39a3b"), 1u) << "upper beak";
        EXPECT_EQ(spheres_in(m->head, "e07f2c"), 1u) << "lower beak";
        // The beak stands in for the mouth, so code that changes mouths has to cope with an empty
        // map.
        EXPECT_TRUE(m->mouths.empty());
        EXPECT_EQ(m->brow_pivots.size(), 2u);
        for (Pivot* foot : m->feet) EXPECT_EQ(spheres_in(foot, "f39a3b"), 2u) << "both bare foot spheres are orange";
    }
    // The temporary figure lives until the comparison ends, so its piece is still there when the
    // colour is read.
    EXPECT_EQ(color_of(test::pieces(built(20)->brow_pivots[0]).front()), "c98a1a");
    EXPECT_EQ(spheres_in(built(20)->head, "ffd84a"), 1u + 3u) << "the head and its three feathers";
}

TEST(FigureBuild, FrogHasATorusSmileNoBrowsNoMouthsAndNoTail) {
    HeroArgs args({"--legacy-models"});  // the primitive head
    auto m = built(22);
    const MeshNode* smile = piece_in(m->head, "3d6b3a");
    ASSERT_NE(smile, nullptr);
    EXPECT_EQ(smile->mesh()->vertex_count(), 25u * 9u) << "one torus";
    // The torus is turned a quarter about X.
    EXPECT_NEAR(smile->rotation().x, 3.14159265f / 2, 1e-5f);
    EXPECT_TRUE(m->brow_pivots.empty());
    EXPECT_TRUE(m->mouths.empty());
    // The tail pivot itself exists, it only has nothing under it.
    EXPECT_EQ(m->tail->child_count(), 0);
    ASSERT_EQ(m->eyes.size(), 2u);
    EXPECT_NEAR(m->eyes[0]->position().y, 0.45f, 1e-5f) << "frog eyes sit on top of the head";
    EXPECT_EQ(spheres_in(m->eyes[0], "7fd37a"), 1u) << "the socket behind the eye";
}

TEST(FigureBuild, PandaHasCreamPawsDarkLimbsPatchesAndEars) {
    HeroArgs args({"--legacy-models"});  // the primitive head
    auto m = built(18);
    for (Pivot* arm : m->arms) {
        EXPECT_EQ(spheres_in(arm, "2b2d36"), 1u);
        EXPECT_EQ(spheres_in(arm, "fbfaf6"), 1u);
    }
    // The foot has one dark sphere here and the arm one dark and one cream, so the paw shows only
    // on the arms.
    for (Pivot* foot : m->feet) EXPECT_EQ(spheres_in(foot, "2b2d36"), 1u);
    // Two ears, two eye patches and the nose.
    EXPECT_EQ(spheres_in(m->head, "2b2d36"), 5u);
    EXPECT_EQ(spheres_in(m->tail, "2b2d36"), 1u);
    // Closed-eye arcs are light on the dark patches.
    EXPECT_NE(piece_in(m->happy_arcs[0], "f4f0ea"), nullptr);
}

TEST(FigureBuild, HeroWithoutMeshFileIsAPrimitiveFigureWithItsFaceDetails) {
    // Primitive figures: the mesh files are switched off.
    test::HeroArgs legacy({"--legacy-models"});
    auto m = built(24);
    EXPECT_TRUE(m->v126.empty());
    EXPECT_EQ(m->look.hero, "Zuzu");
    EXPECT_FLOAT_EQ(m->head->scale().x, 1.27f);
    EXPECT_FLOAT_EQ(m->head->scale().z, 1.27f);
    EXPECT_NEAR(m->head->position().y, 1.66f, 1e-5f);
    const MeshNode* whiskers = piece_in(m->head, "a46b40");
    ASSERT_NE(whiskers, nullptr);
    // Four boxes of 24 vertices, merged into one piece because they share a colour.
    EXPECT_EQ(whiskers->mesh()->vertex_count(), 4u * 24u) << "two whiskers a side";
    EXPECT_NE(piece_in(m->head, "ff9fc0"), nullptr) << "blush";
    // Merging must keep the shared material itself, not a copy of it.
    EXPECT_EQ(piece_in(m->head, "ff9fc0")->material(), m->glow("ff9fc0", 0.15));
    EXPECT_EQ(spheres_in(m->head, "fff0d8"), 2u) << "two muzzle puffs";
    EXPECT_EQ(m->ears.size(), 2u);
    EXPECT_EQ(m->mood, "happy");
    EXPECT_EQ(m->base_mouth, "grin");
}

TEST(FigureBuild, ShoesOrBareFeet) {
    // Primitive figures: the mesh files are switched off.
    test::HeroArgs legacy({"--legacy-models"});
    struct Case {
        int id;
        const char* upper;
        const char* trim;
        const char* limb;
    };
    // The leg stub takes the limb colour, which is the fur on the cats but the dark limb colour on
    // panda 37.
    for (const Case c : {Case{24, "e8433f", "ffffff", "eda34f"}, Case{25, "e8433f", "20c3b4", "eda34f"},
                         Case{37, "5a3e2b", "c8924a", "2b2d36"}}) {
        SCOPED_TRACE(c.id);
        auto m = built(c.id);
        for (Pivot* foot : m->feet) {
            EXPECT_EQ(spheres_in(foot, c.upper), 1u);
            EXPECT_NE(piece_in(foot, c.trim), nullptr);
            EXPECT_EQ(spheres_in(foot, c.limb), 1u) << "the leg stub";
            EXPECT_NE(piece_in(foot, "fbfbf7"), nullptr) << "sole and toe cap";
        }
    }
    // Bare feet: a foot and a toe, here of one colour.
    auto bare = built(34);
    for (Pivot* foot : bare->feet) EXPECT_EQ(spheres_in(foot, "fff6f6"), 2u);
    EXPECT_EQ(piece_in(bare->feet[0], "fbfbf7"), nullptr);
}

TEST(FigureBuild, BellyShowsOnlyWithoutTopOrBodyItem) {
    // Primitive figures: the mesh files are switched off.
    test::HeroArgs legacy({"--legacy-models"});
    struct Case {
        int id;
        Outfit outfit;
        bool belly;
    };
    // Taking the outfit's body item off does not bare the belly of skin 4, because its hoodie
    // belongs to the skin.
    const Case cases[] = {
        {0, {}, true},
        {0, {{"body", "none"}}, true},
        {0, {{"body", "hoodie"}}, false},
        {4, {}, false},  // its baked hoodie
        {4, {{"body", "none"}}, false},
        {13, {}, false},  // its baked cape
        {17, {}, true},
        {24, {}, false},  // a jersey
        {42, {}, true},   // no top
        {51, {}, true},
    };
    for (const Case& c : cases) {
        auto m = built(c.id, c.outfit);
        // The belly is found by its cream colour directly under the rig. Skin 24 has cream muzzle
        // puffs on the head, yet must find nothing here, so the search does not go down into other
        // pivots.
        EXPECT_EQ(piece_in(m->rig, AnimalModel::cream_of(c.id)) != nullptr, c.belly) << c.id;
    }
}

// A figure with the primitive face: a classic skin built under
// "--legacy-models" (otherwise it wears its face rig, tested on its own).
// Not for use inside another "--legacy-models" scope, which it would end.
std::unique_ptr<AnimalModel> primitive_face(int id) {
    // Heroes are built under whatever switches are in force. For classic skins the switch is
    // needed only during the build, so the figure may outlive it.
    if (id >= AnimalModel::FIRST_HERO_SKIN) return built(id);
    HeroArgs args({"--legacy-models"});
    return built(id);
}

TEST(FigureBuild, EverySkinGetsTheWholeRigAndOneVisibleMouth) {
    // Primitive figures: the mesh files are switched off.
    test::HeroArgs legacy({"--legacy-models"});
    for (int id = 0; id <= 53; ++id) {
        SCOPED_TRACE(id);
        auto m = built(id);
        ASSERT_TRUE(m->is_built());
        EXPECT_EQ(m->rig->parent(), m.get());
        EXPECT_EQ(m->feet.size(), 2u);
        EXPECT_EQ(m->arms.size(), 2u);
        // Index 0 is the side with negative x, for feet and arms alike; a pose that moves sides
        // apart depends on this order.
        EXPECT_LT(m->feet[0]->position().x, 0.0f) << "side -1 first";
        EXPECT_LT(m->arms[0]->position().x, 0.0f);
        EXPECT_EQ(m->eyes.size(), 2u);
        EXPECT_EQ(m->eyeballs.size(), 2u);
        EXPECT_EQ(m->lids.size(), 2u);
        EXPECT_EQ(m->happy_arcs.size(), 2u);
        EXPECT_EQ(m->look_nodes.size(), 2u);
        const std::string& sp = m->species;
        // Brows and mouths are separate rules: the frog has neither, while the duck and the
        // penguin lose only the mouths.
        EXPECT_EQ(m->brow_pivots.size(), sp == "frog" ? 0u : 2u);
        const bool no_mouth = sp == "duck" || sp == "penguin" || sp == "frog";
        EXPECT_EQ(m->mouths.size(), no_mouth ? 0u : 5u);
        int shown = 0;
        // Counting the visible mouths catches two shown at once, which a look at the base mouth
        // alone would miss.
        for (auto& [name, mouth] : m->mouths) shown += mouth->is_visible();
        EXPECT_EQ(shown, no_mouth ? 0 : 1);
        if (!no_mouth) {
            EXPECT_TRUE(m->mouths.at(m->base_mouth)->is_visible());
            // The remembered mouth has to agree with the one shown.
            EXPECT_EQ(m->_mouth_now, m->base_mouth);
        }
        // The rest pose drives the face once: lids show only as far as the mood closes them.
        for (const auto& lid : m->lids) EXPECT_EQ(lid.pivot->is_visible(), m->_face.lid > 0.09);
        for (Pivot* arc : m->happy_arcs) EXPECT_FALSE(arc->is_visible());
        const size_t ears = sp == "cat" || sp == "bunny" || sp == "fox" ? 2u : 0u;
        EXPECT_EQ(m->ears.size(), ears);
    }
}

TEST(FigureBuild, MoodAndMouthComeFromTheLook) {
    struct Case {
        int id;
        const char* mood;
        const char* mouth;
        bool fang;
    };
    // The mood alone does not decide the mouth: 0 and 24 are both happy, one with a smile and one
    // with a grin. The fang goes with the angry and smug skins here.
    const Case cases[] = {
        {0, "happy", "smile", false}, {24, "happy", "grin", false}, {26, "happy", "open", false},
        {27, "angry", "grin", true},  {28, "smug", "grin", true},   {34, "calm", "smile", false},
        {39, "angry", "grin", true},  {42, "smug", "grin", true},
    };
    for (const Case& c : cases) {
        auto m = primitive_face(c.id);
        EXPECT_EQ(m->mood, c.mood) << c.id;
        EXPECT_EQ(m->base_mouth, c.mouth) << c.id;
        EXPECT_EQ(m->has_fang, c.fang) << c.id;
        // A fang is a white cone in each open mouth.
        EXPECT_EQ(piece_in(m->mouths.at("grin"), "ffffff") != nullptr, c.fang) << c.id;
    }
}

TEST(FigureBuild, IrisColours) {
    // Primitive figures: the mesh files are switched off.
    test::HeroArgs legacy({"--legacy-models"});
    struct Case {
        int id;
        const char* iris;
        bool glowing;
    };
    for (const Case c : {Case{0, "7a4a2c", false}, Case{2, "dfb24f", false}, Case{28, "7a4a2c", false},
                         Case{47, "b56bff", true}, Case{53, "ff7a1a", true}}) {
        auto m = built(c.id);
        // The iris sits under the look node, not under the eye itself.
        const MeshNode* iris = piece_in(m->look_nodes[1], c.iris);
        ASSERT_NE(iris, nullptr) << c.id;
        EXPECT_EQ(iris->material()->emission_enabled, c.glowing) << c.id;
        if (c.glowing) {
            // The same energy gives the same material entry in the glow cache.
            EXPECT_FLOAT_EQ(iris->material()->emission_energy, 1.6f);
        }
    }
}

TEST(FigureBuild, BunnyBuckTeethAndBrowColours) {
    auto bunny = built(30);
    const MeshNode* teeth = piece_in(bunny->head, "fffff4");
    ASSERT_NE(teeth, nullptr);
    // Two boxes of 24 vertices in one merged piece.
    EXPECT_EQ(teeth->mesh()->vertex_count(), 2u * 24u);
    EXPECT_EQ(piece_in(built(24)->head, "fffff4"), nullptr);
    const std::pair<int, const char*> brows[] = {{30, "4a3a44"}, {18, "4a3a44"}, {23, "4a3a44"}, {21, "4a3a44"},
                                                 {20, "c98a1a"}, {24, "6b4924"}, {42, "6c3e1b"}};
    for (auto [id, color] : brows) {
        // The list mixes heroes and classic skins, so the helper picks the right way to get
        // primitive brows for each.
        auto m = primitive_face(id);
        EXPECT_EQ(color_of(pieces(m->brow_pivots[1]).front()), color) << id;
    }
}

TEST(FigureBuild, ASecondBuildAddsNoCacheEntries) {
    // The first round fills the caches, so the sizes taken next do not depend on which tests ran
    // before.
    for (int id = 0; id <= 53; ++id) built(id);
    const size_t meshes = AnimalModel::geometry.size(), materials = AnimalModel::mats.size();
    for (int id = 0; id <= 53; ++id) {
        // Two figures of one skin are alive together and must share materials; a cache keyed on
        // anything that varies between builds would grow here.
        auto a = built(id);
        auto b = built(id);
        ASSERT_EQ(pieces(a->rig).front()->material(), pieces(b->rig).front()->material());
    }
    EXPECT_EQ(AnimalModel::geometry.size(), meshes);
    EXPECT_EQ(AnimalModel::mats.size(), materials);
}

TEST(FigureBuild, MergingKeepsEveryPieceAFieldPointsTo) {
    for (int id : {0, 5, 18, 20, 22, 24, 30, 42, 47, 53}) {
        SCOPED_TRACE(id);
        auto m = built(id);
        // Every node still in the figure is gathered first. A field left pointing to a removed
        // piece is then found by its address, without reading through it.
        std::set<const Node*> alive;
        test::collect_nodes(m.get(), alive);
        std::vector<const Node*> fields = {m->rig, m->tail, m->head};
        auto add = [&](const auto& list) { fields.insert(fields.end(), list.begin(), list.end()); };
        add(m->feet);
        add(m->arms);
        add(m->ears);
        add(m->eyes);
        add(m->eyeballs);
        add(m->happy_arcs);
        add(m->look_nodes);
        add(m->brow_pivots);
        // A lid has three pointers of its own, so each is checked, not just the pivot.
        for (const auto& lid : m->lids) fields.insert(fields.end(), {lid.pivot, lid.skin, lid.lash});
        for (const auto& [name, mouth] : m->mouths) fields.push_back(mouth);
        for (const Node* f : fields) {
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(alive.count(f)) << "a field points to a piece the merging pass removed";
        }
        for (const MeshNode* ball : m->eyeballs) {
            // The left and right eyeballs must stay under their own eyes, in the same order as the
            // eye list.
            EXPECT_EQ(ball->parent(), m->eyes[ball == m->eyeballs[0] ? 0 : 1]);
            // The mark keeps the merging pass away from a piece that a field points to. Without it
            // the eyeball could be joined with its neighbours and the field left dangling.
            EXPECT_EQ(ball->marker(), AnimalModel::FACE_MARK);
        }
        // Merging did its work: under every pivot one piece per material.
        std::function<void(const Node*)> one_per_material = [&](const Node* n) {
            std::set<const Material*> seen;
            for (const MeshNode* p : pieces(n)) {
                // Marked and hidden pieces are left out of the rule, since they stay separate even
                // when a neighbour has the same material.
                if (!p->marker().empty() || !p->is_visible()) continue;
                EXPECT_TRUE(seen.insert(p->material().get()).second) << n->name();
            }
            for (const auto& c : n->children()) one_per_material(c.get());
        };
        one_per_material(m->rig);
    }
}

TEST(FigureBuild, AFigureIsBuiltOnce) {
    auto m = built(24);
    Pivot* rig = m->rig;
    // A second build is ignored whole: the rig, the skin id and the number of children stay those
    // of the first.
    m->build(30);
    EXPECT_EQ(m->rig, rig);
    EXPECT_EQ(m->skin_id, 24);
    EXPECT_EQ(m->child_count(), 1);
}

TEST(FigureBuild, CommandLineLegacyAndSwitchedOffMeshFiguresAreNotedOnce) {
    test::LogLines logs;
    {
        HeroArgs args({"--legacy-models"});
        built(24);
        built(30);
    }
    EXPECT_EQ(logs.count("[V12.6] INTENTIONAL legacy model: dimatikan (--legacy-models / v126_enabled=false)"), 1);
    // Leaving the block above has ended the switch, so the command line no longer counts and only
    // the flag is tested next.
    EXPECT_FALSE(AnimalModel::legacy_models());
    AnimalModel::v126_enabled = false;
    EXPECT_TRUE(AnimalModel::legacy_models());
    // The flag is static and shared by all figures, so it must be put back or later tests would
    // build without sculpts.
    AnimalModel::v126_enabled = true;
    // Classic skins never ask for a sculpt.
    test::LogLines quiet;
    HeroArgs args({"--legacy-models"});
    built(3);
    EXPECT_EQ(quiet.count("[V12.6]"), 0);
}

// ---- turning and squash ---------------------------------------------------------------------------

TEST(Pose, NothingBeforeBuild) {
    AnimalModel m;
    // Without a rig the pose has to return before it touches anything, the turn included.
    m.pose(1.0, "run", 1.0, 1.0, 0.05);
    EXPECT_EQ(m.rig, nullptr);
    EXPECT_EQ(m.turn, 0.0);
    EXPECT_EQ(m.child_count(), 0);
}

TEST(Pose, TurnEasesTowardTheFacingWithTheDeltaClamped) {
    struct Case {
        double delta, used;
    };
    // The step is held between 0.001 and 0.05. A full second therefore moves the figure no further
    // than 0.05 does, and zero or negative time still moves it a little forward.
    for (const Case c : {Case{0.05, 0.05}, Case{1.0, 0.05}, Case{0.0, 0.001}, Case{-3.0, 0.001}, Case{0.02, 0.02}}) {
        auto m = built(0);
        EXPECT_NEAR(m->rig->rotation().y, -0.18f, 1e-6f) << "the rest turn";
        m->pose(0.5, "idle", 0.0, 1.0, c.delta);
        // For a step of 0.05 the turn is 1 - exp(-0.5), about 0.393, and the rig stands at 0.75 *
        // 0.393 - 0.18, about 0.115.
        const double turn = 1.0 - std::exp(-10.0 * c.used);
        EXPECT_NEAR(m->turn, turn, 1e-9) << c.delta;
        EXPECT_NEAR(m->rig->rotation().y, 0.75 * turn - 0.18, 1e-6) << c.delta;
        m->pose(0.5, "idle", 0.0, -1.0, c.delta);
        // The way back starts from the turn already reached: from 0.393 toward -1 one more step
        // gives about -0.155.
        EXPECT_NEAR(m->turn, turn + (-1.0 - turn) * (1.0 - std::exp(-10.0 * c.used)), 1e-9);
    }
}

TEST(Pose, SquashSpringScalesTheRig) {
    auto m = built(24);
    EXPECT_EQ(m->rig->scale(), glm::vec3(1.0f)) << "the first pose shows its target exactly";
    // The same semi-implicit spring, stepped here by hand.
    double pos = 0.0, vel = 0.0;
    for (double delta : {1.0 / 60, 1.0 / 30, 0.05, 1.0 / 60}) {
        m->pose(0.0, "idle", 0.55, 1.0, delta);
        // Long frames are cut into steps of at most 0.0167 s: 1/60 takes one, 1/30 two and 0.05
        // three. One long step would give other numbers than the figure's.
        const int steps = int(std::ceil(delta / 0.0167));
        const double h = delta / steps;
        for (int i = 0; i < steps; ++i) {
            // The velocity is updated first and the position uses the new value; in the other
            // order the figures drift apart. The first frame gives a velocity of about 4.77, a
            // position of 0.079 and an x scale near 1.016.
            vel += ((0.55 - pos) * 520.0 - vel * 34.0) * h;
            pos += vel * h;
        }
        EXPECT_NEAR(m->rig->scale().x, 1.0 + 0.2 * pos, 1e-5);
        EXPECT_NEAR(m->rig->scale().y, 1.0 - 0.22 * pos, 1e-5);
        EXPECT_NEAR(m->rig->scale().z, 1.0 + 0.1 * pos, 1e-5);
        // Comparing the velocity too catches a spring that only happens to be at the right place.
        EXPECT_NEAR(m->_spv("sq"), vel, 1e-6);
    }
    // Settles on the squash it is given, stretches on a negative one.
    for (int i = 0; i < 120; ++i) m->pose(0.0, "jump", -0.7, 1.0, 1.0 / 60);
    EXPECT_NEAR(m->rig->scale().y, 1.12 + 0.22 * 0.7, 1e-3) << "the jump's own stretch plus the squash";
    EXPECT_LT(m->rig->scale().x, 1.0f);
}

TEST(Pose, NonFiniteInputsDoNotSpoilTheFigure) {
    auto m = built(30);
    const double nan = std::nan("");
    // The turn is eased from its previous value, so a single NaN let in here would stay in every
    // later frame. The second pose, with an infinite facing, checks what the first one left
    // behind.
    m->pose(nan, "idle", nan, nan, nan);
    m->pose(0.0, "idle", 0.0, INFINITY, 0.05);
    EXPECT_TRUE(std::isfinite(m->turn));
    EXPECT_TRUE(std::isfinite(m->rig->rotation().y));
    EXPECT_TRUE(std::isfinite(m->rig->scale().y));
}

}  // namespace
}  // namespace pz
