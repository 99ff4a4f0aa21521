// The older face rig of the classic cats and the bunny without a display:
// its grids, the decals on the head's front, the painted images, what it
// puts on a figure, its eye switches and the figure's face driving it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/legacy_animal_face.hpp"
#include "heroes/legacy_face.hpp"
#include "heroes/legacy_kitty_face.hpp"

namespace pz {
namespace {

using test::built;
using test::HeroArgs;

// Looks at the direct children only, not at deeper nodes, and stops at the first match. The result
// is null when no child has the name, and also when the first one that has it is not a MeshNode,
// so callers check it before they dereference it.
const MeshNode* named(const Node* parent, const std::string& name) {
    for (const auto& c : parent->children())
        if (c->name() == name) return dynamic_cast<const MeshNode*>(c.get());
    return nullptr;
}

// Pieces whose name starts with `name` (a second child of one name gets a number after it).
int count_named(const Node* root, const std::string& name) {
    // Counts the whole tree below `root` but not `root` itself. rfind with position 0 can match
    // only at the start of the name, which makes it a prefix test: "LegacyEye" also counts a
    // second eye whose name ends in a number.
    int n = 0;
    for (const auto& c : root->children()) n += (c->name().rfind(name, 0) == 0) + count_named(c.get(), name);
    return n;
}

// Wraps a bare drawing in an SVG document and paints it at 96 x 96, so the pixel positions in the
// art tests below are columns and rows of a 96-pixel square, with row 0 at the top.
Image raster(const std::string& art) { return io::rasterize_svg(LegacyFace::_svg_document(art), 96, 96); }

// Pixels are packed with red in the top byte and alpha in the lowest. Each colour channel may
// differ by `tol`: "291a24" is 41, 26, 36, so with the default of 6 a red from 35 to 47 passes.
// Alpha must exceed 200 whatever the tolerance, so a transparent pixel matches no colour, not even
// black.
bool close(uint32_t px, const char* hex, int tol = 6) {
    const Color c = Color::hex(hex);
    auto ch = [](uint32_t v, int s) { return int((v >> s) & 255u); };
    return std::abs(ch(px, 24) - int(std::lround(c.r * 255))) <= tol &&
           std::abs(ch(px, 16) - int(std::lround(c.g * 255))) <= tol &&
           std::abs(ch(px, 8) - int(std::lround(c.b * 255))) <= tol && ch(px, 0) > 200;
}

// Searches every pixel, hence the narrower tolerance of 3: with thousands of pixels to try, a
// blended edge could otherwise pass for the colour by chance.
bool shows(const Image& img, const char* hex) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (close(img.pixel(x, y), hex, 3)) return true;
    return false;
}

TEST(FaceRig, GridsHaveTheirVertexAndTriangleCounts) {
    // A grid of c columns and r rows of cells has one more vertex than cells each way: 40 x 24
    // gives 41 * 25 = 1025 vertices and 2 * 40 * 24 = 1920 triangles. The pairs 3 x 1 and 1 x 5
    // cover grids that are a single cell high or wide.
    for (auto [c, r] : {std::pair{40, 24}, std::pair{22, 14}, std::pair{3, 1}, std::pair{1, 5}}) {
        Mesh::Ptr s = LegacyFace::_sculpt(c, r, [](double a, double b) { return LegacyFace::head_point(a, b, false); },
                                          [](const glm::vec3&) { return Color::white(); });
        EXPECT_EQ(s->vertex_count(), size_t((r + 1) * (c + 1))) << c << "x" << r;
        EXPECT_EQ(s->triangle_count(), size_t(2 * r * c)) << c << "x" << r;
        // A decal is laid out on the same kind of grid as a sculpted head, so the same two counts
        // must hold for it.
        Mesh::Ptr d = LegacyFace::_decal({0, 0}, {0.4f, 0.3f}, false, 0.01, c, r);
        EXPECT_EQ(d->vertex_count(), size_t((r + 1) * (c + 1)));
        EXPECT_EQ(d->triangle_count(), size_t(2 * r * c));
    }
    // The seam closes: the last column repeats the first.
    Mesh::Ptr head = LegacyFace::_sculpt(40, 24, [](double a, double b) { return LegacyFace::head_point(a, b, true); },
                                         [](const glm::vec3&) { return Color::white(); });
    const auto& p = head->arrays().positions;
    // Rows are stored one after the other, 41 vertices each, so row j starts at j * 41 and ends at
    // j * 41 + 40. The comparison is exact: a last column computed from the sine of a full turn
    // could miss the first by a rounding error and leave a hairline crack.
    for (int j = 0; j <= 24; ++j) EXPECT_EQ(p[size_t(j * 41)], p[size_t(j * 41 + 40)]) << j;
    // Its normals point outward: at the front, toward the camera.
    const size_t front = size_t(12 * 41);
    // Vertex 492 is column 0 of row 12, the middle of the 24 rows. A normal with z near 1 there
    // shows both that the grid starts at the front and that the winding is not inside out.
    EXPECT_GT(head->arrays().normals[front].z, 0.9f);
    EXPECT_NEAR(head->bounds().size().y, 1.172, 1e-3);
}

TEST(FaceRig, DecalsLieOnTheHeadsFrontAtTheirLift) {
    for (int id : {0, 1, 17}) {
        SCOPED_TRACE(id);
        auto prof = LegacyFace::profile_for(id, AnimalModel::fur_of(id), AnimalModel::cream_of(id));
        struct Case { Mesh::Ptr mesh; double lift; };
        // The three lifts differ on purpose: markings at 0.005 lie under the eyes at 0.008, and
        // the mouth at 0.011 lies over both. Two overlapping decals at one depth would flicker
        // against each other.
        for (Case c : {Case{prof->eye_meshes[0], 0.008}, Case{prof->eye_meshes[1], 0.008},
                       Case{prof->mouth_mesh, 0.011}, Case{prof->markings_mesh, 0.005}}) {
            // The expected depth is computed from the vertex's own x and y, so the lift is
            // measured straight along z and not along the surface normal. The flag is true for id
            // 17 only, whose head has its own front.
            for (const glm::vec3& v : c.mesh->arrays().positions)
                EXPECT_NEAR(v.z, LegacyFace::front_depth(v.x, v.y, id == 17) + c.lift, 1e-5);
        }
        const Aabb& eye = prof->eye_meshes[1]->bounds();
        // Eye 1 is the one on the +x side. The sizes below are those of the whole decal,
        // transparent rim included, and id 1 has a slightly narrower one.
        EXPECT_NEAR(eye.center().x, 0.27, 1e-5);
        EXPECT_NEAR(eye.size().x, id == 1 ? 0.337 : 0.350, 1e-5);
        EXPECT_NEAR(eye.size().y, 0.427, 1e-5);
        // The image's top is the decal's top.
        const auto& a = prof->mouth_mesh->arrays();
        // Vertices start at the top row and image rows also count downward, so the first vertex
        // must carry (0, 0) and stand higher than the last. If only one of the two orders changed,
        // the mouth would be drawn upside down.
        EXPECT_EQ(a.uvs.front(), glm::vec2(0, 0));
        EXPECT_GT(a.positions.front().y, a.positions.back().y);
    }
    // The front depth meets the sculpted head where both are defined.
    for (double a : {0.0, 0.4, -0.7})
        for (double b : {-0.5, 0.0, 0.6}) {
            const glm::vec3 p = LegacyFace::head_point(a, b, false);
            // `head_point` takes two angles while `front_depth` takes x and y, so this compares
            // two separate ways to reach the same surface. A drift between them would sink the
            // decals into the head or leave them hanging in front of it.
            EXPECT_NEAR(LegacyFace::front_depth(p.x, p.y, false), p.z, 2e-3) << a << "," << b;
        }
}

TEST(FaceRig, EveryPaintedImageShowsItsKeyColour) {
    for (int id : {0, 1, 17}) {
        SCOPED_TRACE(id);
        for (const char* st : LegacyFace::EYE_STATES) {
            const Image img = raster(LegacyFace::eye_art(id, st));
            ASSERT_EQ(img.width, 96);
            const std::string s = st;
            // An equality of two truths tests both directions: the pupil must be at this spot when
            // the state is "open" and must not be there in the other states.
            EXPECT_EQ(close(img.pixel(47, 48), "291a24"), s == "open") << st << ": the pupil";
            // The same condition over the whole image, so a pupil that was merely moved in a
            // closed or squinting eye is caught too.
            EXPECT_EQ(shows(img, "291a24"), s == "open") << st;
            const char* ink = id == 1 ? "352229" : "35201f";
            if (s == "blink") EXPECT_TRUE(close(img.pixel(48, 60), ink)) << "the closed lid's line";
            if (s == "happy") EXPECT_TRUE(close(img.pixel(48, 45), ink)) << "the arch";
            if (s == "squint") EXPECT_TRUE(close(img.pixel(47, 56), "895239")) << "the iris band";
            EXPECT_TRUE(close(img.pixel(46, 7), id == 0 ? "a26042" : id == 1 ? "8d7580" : "aa7582")) << "the lid";
            // The lowest byte is alpha. The eye material cuts at 0.38, about 97 of 255, so a value
            // under 90 is dropped when the decal is drawn and the fur shows there.
            EXPECT_LT(img.pixel(2, 90) & 255u, 90u) << "transparent outside the drawing";
        }
        for (const char* st : LegacyFace::MOUTH_STATES) {
            const Image img = raster(LegacyFace::mouth_art(id, st));
            const std::string s = st;
            EXPECT_TRUE(close(img.pixel(48, 40), "aa636c")) << st << ": the nose";
            // The row to probe follows the shape of the mouth: 56 in "o", 78 for the deeper
            // "happy_soft" and 73 for the resting smile.
            EXPECT_TRUE(close(img.pixel(48, s == "o" ? 56 : s == "happy_soft" ? 78 : 73), "512835")) << st;
            // Two conditions in one: the cats must not show the tooth colour here in any state,
            // and the bunny must show it except in "o", whose dark opening lies at this height.
            EXPECT_EQ(close(img.pixel(48, 57), "fff0eb"), id == 17 && s != "o") << st << ": the bunny's teeth";
        }
        const Image marks = raster(LegacyFace::markings_art(id));
        EXPECT_EQ(shows(marks, "ba743e"), id == 0) << "the stripes";
        // The tolerance of 20 accepts a looser match of the colour than elsewhere, but alpha must
        // still be above 200, so the marking has to be nearly opaque at this point.
        EXPECT_TRUE(close(marks.pixel(15, 78), id == 0 ? "ab6b44" : id == 1 ? "a4949b" : "b58b94", 20));
    }
    // The painted look: unlit, cut at 0.38, drawn from both sides.
    auto prof = LegacyFace::profile_for(0, AnimalModel::fur_of(0), AnimalModel::cream_of(0));
    // `at` throws for an unknown state, so a missing "open" entry ends the test here instead of
    // giving a default material.
    const Material& m = *prof->eyes.at("open");
    EXPECT_TRUE(m.unshaded);
    EXPECT_TRUE(m.alpha_scissor);
    EXPECT_FLOAT_EQ(m.alpha_scissor_threshold, 0.38f);
    EXPECT_EQ(m.cull, CullMode::None);
    // The head is a closed surface, of which only the outside is seen, so its fur drops back faces
    // while the flat decals keep theirs.
    EXPECT_EQ(prof->fur->cull, CullMode::Back);
    EXPECT_FLOAT_EQ(prof->fur->roughness, 0.82f);
}

TEST(FaceRig, TheRigReplacesThePrimitiveHeadOfTheClassicCatsAndTheBunny) {
    struct Case { int id; bool bunny; };
    for (Case c : {Case{0, false}, Case{1, false}, Case{17, true}}) {
        SCOPED_TRACE(c.id);
        auto m = built(c.id);
        ASSERT_NE(m->legacy_face, nullptr);
        const LegacyFace& rig = *m->legacy_face;
        const MeshNode* head = named(m->head, LegacyFace::HEAD_NAME);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->marker(), AnimalModel::PART_MARK);
        // 41 x 25 vertices are the 40 x 24 grid of the first test, so this is the sculpted head
        // and not another mesh under the same name.
        EXPECT_EQ(head->mesh()->vertex_count(), 41u * 25u);
        EXPECT_EQ(test::spheres_in(m->head, AnimalModel::fur_of(c.id)), 0u) << "no primitive head ball";
        EXPECT_EQ(rig.eye_state, "open");
        EXPECT_EQ(rig._eyes.size(), 2u);
        // The lists that hold the builder's primitive eye parts must stay empty. An entry left in
        // them would mean a second pair of eyes on the same head, moved by the figure beside the
        // rig's own.
        EXPECT_TRUE(m->eyes.empty() && m->eyeballs.empty() && m->lids.empty() && m->brow_pivots.empty());
        ASSERT_EQ(m->ears.size(), 2u);
        const MeshNode* ear = named(m->ears[1], "LegacyEar");
        ASSERT_NE(ear, nullptr);
        EXPECT_NEAR(ear->mesh()->bounds().max.y, c.bunny ? 0.809 : 0.31, 1e-3) << "long bunny ears";
        // Ear 1 is on the +x side, and its negative turn about z leans the tip outward, away from
        // the middle of the head.
        EXPECT_NEAR(m->ears[1]->position().x, c.bunny ? 0.26 : 0.45, 1e-6);
        EXPECT_NEAR(m->ears[1]->rotation().z, c.bunny ? -0.16 : -0.18, 1e-6);
        // The rig's tail on the cats, the builder's ball tail on the bunny.
        EXPECT_EQ(named(m->tail, "LegacyTail") != nullptr, !c.bunny);
        // Exactly one piece in either case, so the rig's tail and the builder's tail never hang on
        // one figure together.
        EXPECT_EQ(test::pieces(m->tail).size(), 1u);
        // Three mouths on one decal, the resting smile shown.
        ASSERT_EQ(m->mouths.size(), 3u);
        for (const char* st : LegacyFace::MOUTH_STATES) {
            ASSERT_TRUE(m->mouths.count(st)) << st;
            EXPECT_EQ(m->mouths.at(st)->name(), std::string("LegacyMouth_") + st);
            // `st` is a plain character pointer; the string_view makes the comparison go by the
            // text instead of by the address.
            EXPECT_EQ(m->mouths.at(st)->is_visible(), std::string_view(st) == "card_soft");
        }
        EXPECT_EQ(m->base_mouth, "card_soft");
        // `base_mouth` is the mouth at rest and `_mouth_now` the one being shown. They have to
        // agree with the visible part from the start, before any pose has run.
        EXPECT_EQ(m->_mouth_now, "card_soft");
        EXPECT_EQ(count_named(m->head, "LegacyMarkings"), 1);
        // The search is by prefix, so both eyes are counted although the second child of the name
        // carries a number.
        EXPECT_EQ(count_named(m->head, "LegacyEye"), 2);
    }
    // Heroes never get a rig.
    EXPECT_EQ(built(30)->legacy_face, nullptr);
    // Figures of one id share the profile's meshes and materials.
    auto a = built(1), b = built(1);
    // These compare pointers, not contents: both figures hold the same mesh object. A change made
    // to a profile's mesh or material would therefore appear on every figure of that id.
    EXPECT_EQ(named(a->head, LegacyFace::HEAD_NAME)->mesh(), named(b->head, LegacyFace::HEAD_NAME)->mesh());
    EXPECT_EQ(a->legacy_face->_profile, b->legacy_face->_profile);
}

TEST(FaceRig, NoRigUnderLegacyModels) {
    HeroArgs args({"--legacy-models"});
    // The ids take in each kind of rig tested in this document: 0, 1 and 17 for the classic one,
    // 3, 5 and 16 for the tabby cats, 18 and 22 for the other species.
    for (int id : {0, 1, 3, 5, 16, 17, 18, 22}) {
        auto m = built(id);
        EXPECT_EQ(m->legacy_face, nullptr) << id;
        EXPECT_EQ(count_named(m.get(), LegacyFace::HEAD_NAME), 0) << id;
        // With no rig, the figure has to have its primitive eyes again; otherwise it would stand
        // there without a face.
        EXPECT_FALSE(m->eyes.empty()) << id;
    }
}

TEST(FaceRig, SetEyesSwapsTheMaterialOnlyOnAChange) {
    auto m = built(0);
    LegacyFace& rig = *m->legacy_face;
    const auto& eyes = rig._profile->eyes;
    // A new rig is already "open", so this first call is a repeat and must leave the open material
    // in place.
    rig.set_eyes("open");
    for (MeshNode* e : rig._eyes) EXPECT_EQ(e->material(), eyes.at("open"));
    rig.set_eyes("happy");
    for (MeshNode* e : rig._eyes) EXPECT_EQ(e->material(), eyes.at("happy"));
    rig.set_eyes("open");
    for (MeshNode* e : rig._eyes) EXPECT_EQ(e->material(), eyes.at("open"));
    // The same state again leaves an outside change alone.
    rig._eyes[0]->set_material_override(eyes.at("squint"));
    // The request is held against the remembered state, not against the material on the node.
    // `eye_state` is still "open" here, so the call does nothing and the squint put on from
    // outside stays until another state is asked for.
    rig.set_eyes("open");
    EXPECT_EQ(rig._eyes[0]->material(), eyes.at("squint"));
}

TEST(FaceRig, TheFiguresFaceDrivesTheRigsEyes) {
    struct Case { const char* state; double lid; const char* eyes; };
    // The cases bracket the limits of the lid: 0.1 is open, 0.5 and 0.86 are a squint and 0.9 is a
    // blink, so the closed eye starts somewhere above 0.86. The figure's state can outrank the
    // lid: "card_still" keeps the eyes open even at 0.9, and "win" shows the happy arch.
    for (Case c : {Case{"idle", 0.1, "open"}, Case{"idle", 0.5, "squint"}, Case{"idle", 0.9, "blink"},
                   Case{"win", 0.1, "happy"}, Case{"card_still", 0.9, "open"}, Case{"idle", 0.86, "squint"}}) {
        auto m = built(0);
        m->_face.lid = c.lid;
        // Puts the next blink far beyond the pose time of 0.5, so that only the lid value set
        // above decides the eyes. Both must be set before `pose`, which picks the eye state.
        m->_next_blink = 100;
        m->pose(0.5, c.state, 0.0, 0.0, 0.0);
        EXPECT_EQ(m->legacy_face->eye_state, c.eyes) << c.state << " " << c.lid;
    }
    // Jumps and greetings open the smile wide; the figure swaps its mouths.
    auto m = built(17);
    // The greeting is posed with a real step of a sixtieth of a second. Showing one mouth must
    // also hide the one before, since all the mouths of a figure lie on the same decal and would
    // be drawn over each other.
    m->pose(0.5, "hello", 0.0, 0.0, 1.0 / 60);
    EXPECT_EQ(m->_mouth_now, "happy_soft");
    EXPECT_TRUE(m->mouths.at("happy_soft")->is_visible());
    EXPECT_FALSE(m->mouths.at("card_soft")->is_visible());
}

// ---- the tabby cats -------------------------------------------------------------------------

using Kitty = LegacyKittyFace;

// Hands out a reference into the shared library, so the library must have loaded, and the
// reference should not be kept across a `_reload`. Comparing it with a node's mesh asks for the
// very same object, not for equal shapes.
const Mesh::Ptr& item(Kitty::Item i) { return Kitty::library()->items[size_t(i)]; }

TEST(KittyFaceRig, EveryTabbyCatGetsItsItemsCoatAndEyeSet) {
    ASSERT_NE(Kitty::library(), nullptr) << "the packaged library loads";
    const auto lib = Kitty::library();
    // Ids 2 to 16 take fifteen of the sixteen tiles of a 4 x 4 sheet; id 16 is tile 14.
    for (int id = 2; id <= 16; ++id) {
        SCOPED_TRACE(id);
        auto m = built(id);
        auto* rig = dynamic_cast<Kitty*>(m->legacy_face);
        ASSERT_NE(rig, nullptr);
        const MeshNode* head = named(m->head, LegacyFace::HEAD_NAME);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->mesh(), item(id == 3 ? Kitty::MASKED_HEAD : Kitty::HEAD));
        EXPECT_EQ(head->marker(), AnimalModel::PART_MARK);
        // The coat: tile id - 2 of the sheet, lit.
        const Material& coat = *head->material();
        // Tiles run left to right, then down. Id 9 is tile 7: column 7 % 4 = 3 and row 7 / 4 = 1,
        // so its offset is (0.75, 0.25). The integer division has to happen before the conversion
        // to float.
        const int t = id - 2;
        EXPECT_EQ(coat.uv_scale, glm::vec2(0.25f));
        EXPECT_EQ(coat.uv_offset, glm::vec2(float(t % 4) * 0.25f, float(t / 4) * 0.25f));
        EXPECT_FALSE(coat.unshaded);
        EXPECT_FLOAT_EQ(coat.roughness, 0.79f);
        EXPECT_FLOAT_EQ(coat.specular, 0.22f);
        EXPECT_EQ(test::spheres_in(m->head, AnimalModel::fur_of(id)), 0u) << "no primitive head ball";
        EXPECT_EQ(test::piece_in(m->head, "a46b40"), nullptr) << "no primitive whiskers";
        // The rig's tail, and no curled tail of balls.
        const MeshNode* tail = named(m->tail, "KittyTail");
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(tail->mesh(), item(Kitty::TAIL));
        // A count of one shows that the builder's tail is gone, which the presence of "KittyTail"
        // alone would not.
        EXPECT_EQ(test::pieces(m->tail).size(), 1u);
        ASSERT_EQ(m->ears.size(), 2u);
        for (int side : {0, 1}) {
            EXPECT_NE(named(m->ears[size_t(side)], "KittyEar"), nullptr);
            // Side 0 is the -x ear and side 1 the +x ear, and the turn has the opposite sign of
            // the position so that the pair mirrors.
            EXPECT_NEAR(m->ears[size_t(side)]->position().x, side ? 0.45 : -0.45, 1e-6);
            EXPECT_NEAR(m->ears[size_t(side)]->rotation().z, side ? -0.18 : 0.18, 1e-6);
        }
        // One eye surface, of the id's set, showing "open".
        ASSERT_EQ(rig->_eyes.size(), 1u);
        EXPECT_EQ(rig->_eyes[0]->name(), "KittyEyes");
        // Id 5 is asked first, then 3 and 12; the remaining ids get the ordinary pair. Both eyes
        // are one mesh, which is why the rig has a single eye node here and not two.
        const Kitty::Item eyes = id == 5 ? Kitty::SINGLE_EYE : id == 3 || id == 12 ? Kitty::HIGH_EYES : Kitty::EYES;
        EXPECT_EQ(rig->_eyes[0]->mesh(), item(eyes));
        // Set 0 serves ids 2, 5, 8 and 14, set 1 serves 4, 9 and 10, and set 2 the rest. The set
        // chooses the colours of the eyes, independently of the mesh chosen above.
        const int set = (id == 2 || id == 5 || id == 8 || id == 14) ? 0 : (id == 4 || id == 9 || id == 10) ? 1 : 2;
        // The rig points at the library's own set rather than at a profile per id, so cats with
        // the same set share their eye materials.
        EXPECT_EQ(rig->_profile, lib->expression_sets[size_t(set)]);
        EXPECT_EQ(rig->_eyes[0]->material(), lib->expression_sets[size_t(set)]->eyes.at("open"));
        EXPECT_EQ(rig->eye_state, "open");
        EXPECT_TRUE(m->eyes.empty() && m->eyeballs.empty() && m->lids.empty() && m->brow_pivots.empty());
        // Stripes on 5, 8 and 14 only.
        const bool striped = id == 5 || id == 8 || id == 14;
        EXPECT_EQ(count_named(m->head, "KittyTabby"), striped ? 1 : 0);
        if (striped) { EXPECT_EQ(named(m->head, "KittyTabby")->material(), lib->tabby); }
        // Three lips on the mouth item, the resting smile shown; none on the masked ninja.
        EXPECT_EQ(m->mouths.size(), id == 3 ? 0u : 3u);
        // For id 3 the map is empty and this loop checks nothing; the size test above is what
        // covers that cat.
        for (const auto& [state, part] : m->mouths) {
            EXPECT_EQ(part->name(), "KittyMouth_" + state);
            EXPECT_EQ(part->is_visible(), state == "card_soft");
            // The three mouths share one mesh and differ only in their material, so the shape of
            // the lips comes wholly from the image.
            EXPECT_EQ(dynamic_cast<const MeshNode*>(part)->mesh(), item(Kitty::MOUTH));
            EXPECT_EQ(dynamic_cast<const MeshNode*>(part)->material(), lib->lips.at(state));
        }
        // This holds for id 3 as well: the names of the resting and current mouth are set even
        // though there is no part to show.
        EXPECT_EQ(m->base_mouth, "card_soft");
        EXPECT_EQ(m->_mouth_now, "card_soft");
        // The classic collar and the baked costume stay the builder's.
        EXPECT_NE(test::piece_in(m->rig, "a57da9"), nullptr);
    }
}

TEST(KittyFaceRig, TheEyePatchChoosesTheSingleEye) {
    struct Case { int id; const char* glasses; Kitty::Item eyes; };
    // Glasses decide before the id does. Id 5 has the single eye by default but both eyes under
    // "round"; an "eyepatch" gives the single eye to id 9 and also to id 12, which would otherwise
    // have the high pair. Id 3 keeps its high pair under "round".
    for (Case c : {Case{5, "", Kitty::SINGLE_EYE}, Case{5, "round", Kitty::EYES}, Case{9, "eyepatch", Kitty::SINGLE_EYE},
                   Case{9, "none", Kitty::EYES}, Case{12, "eyepatch", Kitty::SINGLE_EYE}, Case{3, "round", Kitty::HIGH_EYES}}) {
        Outfit o;
        // A case that names no glasses leaves the slot unset, so the cat's own default applies.
        // That is a different request from "none", which asks for bare eyes.
        if (*c.glasses) o["glasses"] = c.glasses;
        auto m = built(c.id, o);
        ASSERT_NE(m->legacy_face, nullptr);
        EXPECT_EQ(m->legacy_face->_eyes.at(0)->mesh(), item(c.eyes)) << c.id << " " << c.glasses;
    }
}

TEST(KittyFaceRig, LibraryItemsFitTheClassicHead) {
    // The head is the classic head ball with its cheeks: hats and glasses sit as before.
    const Aabb& head = item(Kitty::HEAD)->bounds();
    EXPECT_NEAR(head.max.y, 0.585, 0.01);
    EXPECT_NEAR(head.min.y, -0.585, 0.01);
    EXPECT_NEAR(head.max.x, 0.76, 0.02);
    // Tied to the measured right side instead of a fixed number, so this checks symmetry far more
    // tightly than the 0.02 allowed for the width.
    EXPECT_NEAR(head.min.x, -head.max.x, 1e-4);
    EXPECT_LT(head.max.z, 0.53f) << "round glasses stand in front of the face";
    EXPECT_GT(head.max.z, 0.47f);
    // The masked head bulges only over the lower face.
    const Aabb& masked = item(Kitty::MASKED_HEAD)->bounds();
    EXPECT_NEAR(masked.max.y, head.max.y, 1e-3);
    EXPECT_GT(masked.max.z, head.max.z);
    // Eyes where the primitive eyes were; the high pair higher; the single eye on side +1.
    auto centre = [](Kitty::Item i) { return item(i)->bounds().center(); };
    // The pair is one surface over both sides, so its centre lies on the middle line and not on an
    // eye.
    EXPECT_NEAR(centre(Kitty::EYES).x, 0.0, 1e-5);
    EXPECT_NEAR(centre(Kitty::EYES).y, 0.045, 0.01);
    // The outer edge is the eye's centre at 0.27 plus half its width of 0.17, together 0.44.
    EXPECT_NEAR(item(Kitty::EYES)->bounds().max.x, 0.27 + 0.17, 1e-3);
    EXPECT_GT(centre(Kitty::HIGH_EYES).y, centre(Kitty::EYES).y + 0.04);
    for (const glm::vec3& v : item(Kitty::SINGLE_EYE)->arrays().positions) EXPECT_GT(v.x, 0.05f);
    // The single eye has exactly half the vertices of the pair; with the check before it, that
    // makes it one whole eye on the +x side.
    EXPECT_EQ(item(Kitty::SINGLE_EYE)->vertex_count() * 2, item(Kitty::EYES)->vertex_count());
    EXPECT_LT(centre(Kitty::MOUTH).y, -0.15f);
    EXPECT_GT(centre(Kitty::MARKINGS).y, 0.25f);
    // Every item carries texture coordinates; the patches run 0..1 with the image's top at the top.
    for (int k = 0; k < Kitty::ITEM_COUNT; ++k) {
        const auto& a = item(Kitty::Item(k))->arrays();
        // Stops the test on a mismatch, because positions and texture coordinates are parallel
        // arrays and every later check assumes one coordinate per vertex.
        ASSERT_EQ(a.uvs.size(), a.positions.size()) << Kitty::ITEMS[size_t(k)];
        for (const glm::vec2& uv : a.uvs) {
            EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << Kitty::ITEMS[size_t(k)];
            // These four items wear the coat, which is cut from a sheet of tiles; the others are
            // patches that use their image from edge to edge.
            if (k == Kitty::HEAD || k == Kitty::EAR || k == Kitty::TAIL || k == Kitty::MASKED_HEAD) {
                // The border is a sixteenth of a tile. Scaled by the coat's 0.25, tile 0 is read
                // from 0.015625 to 0.234375 instead of from 0 to 0.25, so texture filtering does
                // not pull in colour from the neighbouring coat.
                EXPECT_TRUE(uv.x >= 0.0625f && uv.x <= 0.9375f && uv.y >= 0.0625f && uv.y <= 0.9375f)
                    << Kitty::ITEMS[size_t(k)] << ": inside the coat tile's border";
            }
        }
    }
    const auto& mouth = item(Kitty::MOUTH)->arrays();
    EXPECT_EQ(mouth.uvs.front(), glm::vec2(0, 0));
    EXPECT_GT(mouth.positions.front().y, mouth.positions.back().y);
    // Patches float just above the head: in front of it at their middle, nowhere far off.
    for (Kitty::Item i : {Kitty::EYES, Kitty::MOUTH, Kitty::MARKINGS})
        for (const glm::vec3& v : item(i)->arrays().positions) EXPECT_GT(v.z, 0.05f) << Kitty::ITEMS[size_t(i)];
}

TEST(KittyFaceRig, TheAtlasCellsKeepToTheMiddleOfTheirCells) {
    const auto lib = Kitty::library();
    const Material& open = *lib->expression_sets[2]->eyes.at("open");
    // A cell is a quarter of the atlas wide, and 0.1875 is three quarters of a cell. The offset
    // adds an eighth of a cell, 0.03125, to the cell's corner: set 2 is row 2, so v starts at 0.5
    // + 0.03125 = 0.53125.
    EXPECT_EQ(open.uv_scale, glm::vec2(0.1875f));
    EXPECT_EQ(open.uv_offset, glm::vec2(0.03125f, 0.53125f));
    EXPECT_TRUE(open.unshaded);
    EXPECT_TRUE(open.alpha_scissor);
    EXPECT_FLOAT_EQ(open.alpha_scissor_threshold, 0.37f);
    EXPECT_EQ(open.filter, MaterialFilter::LinearMipmap);
    // The last row holds the mouths and the stripes: "o" is column 2, giving 0.5 + 0.03125, and
    // the stripes are column 3, both in row 3 with v at 0.75 + 0.03125.
    EXPECT_EQ(lib->lips.at("o")->uv_offset, glm::vec2(0.53125f, 0.78125f));
    EXPECT_EQ(lib->tabby->uv_offset, glm::vec2(0.78125f, 0.78125f));
    EXPECT_EQ(lib->expression_sets[1]->eyes.at("squint")->uv_offset, glm::vec2(0.78125f, 0.28125f));
    // The atlas as drawn: every eye set in every state with its key colour, the
    // pupil only in "open"; the mouths and stripes; nothing in a cell's margin.
    const auto text = io::read_file(io::packaged(Kitty::EXPRESSIONS), 1 << 20);
    ASSERT_TRUE(text);
    // At 512 pixels each of the 4 x 4 cells is 128 pixels wide, which makes the margin of an
    // eighth exactly 16 pixels.
    const Image atlas = io::rasterize_svg(*text, 512, 512);
    ASSERT_EQ(atlas.width, 512);
    // Searches only pixels 16 to 111 of a cell, the 96 x 96 part that the materials show: 96 / 512
    // = 0.1875, the scale tested above.
    auto cell_shows = [&](int col, int row, const char* hex) {
        for (int y = 16; y < 112; ++y)
            for (int x = 16; x < 112; ++x)
                if (close(atlas.pixel(col * 128 + x, row * 128 + y), hex, 3)) return true;
        return false;
    };
    // One entry per eye set, which is also the atlas row: the line colour of the lids, then the
    // colour of the iris.
    const char* ink[3] = {"33201c", "2c2624", "232636"};
    const char* band[3] = {"8f5a34", "5d7a3c", "3f6282"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        for (int col = 0; col < 4; ++col) {
            // The columns follow the order of `EYE_STATES`, so reordering that list without
            // redrawing the atlas would show the wrong eyes.
            const std::string st = LegacyFace::EYE_STATES[size_t(col)];
            // The patch's middle, where the pupil sits.
            EXPECT_EQ(close(atlas.pixel(col * 128 + 64, row * 128 + 64), "291a24"), st == "open") << st;
            EXPECT_EQ(cell_shows(col, row, "291a24"), st == "open") << st;
            // The 16 steps over the margin; what is left, (48, 60), is a position in a 96-pixel
            // drawing, the same place where the classic rig's closed lid is tested.
            if (st == "blink") { EXPECT_TRUE(close(atlas.pixel(col * 128 + 16 + 48, row * 128 + 16 + 60), ink[row])); }
            if (st == "happy") { EXPECT_TRUE(close(atlas.pixel(col * 128 + 16 + 48, row * 128 + 16 + 45), ink[row])); }
            if (st == "squint") { EXPECT_TRUE(close(atlas.pixel(col * 128 + 16 + 47, row * 128 + 16 + 58), band[row])); }
        }
    }
    for (int col = 0; col < 3; ++col) {
        // 400 is 3 * 128 + 16, the first row inside the margin of the atlas's last row of cells.
        EXPECT_TRUE(close(atlas.pixel(col * 128 + 16 + 48, 400 + 39), "b0646e")) << col << ": the nose";
        EXPECT_TRUE(cell_shows(col, 3, "4e2531")) << col << ": the mouth";
    }
    EXPECT_TRUE(cell_shows(3, 3, "b06e3a")) << "the stripes";
    // Follows lines along all four sides of every cell, at the outer edge, halfway in and at the
    // last margin pixel, 15 or 112. The margin must stay nearly transparent because mipmapped
    // filtering blends neighbouring pixels, and paint there would bleed into the next cell.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            for (int k = 0; k < 128; ++k)
                for (int m : {0, 8, 15, 112, 120, 127}) {
                    EXPECT_LT(atlas.pixel(col * 128 + k, row * 128 + m) & 255u, 20u) << col << "," << row;
                    EXPECT_LT(atlas.pixel(col * 128 + m, row * 128 + k) & 255u, 20u) << col << "," << row;
                }
}

TEST(KittyFaceRig, EyeSwitchesAndTheFaceOnTheSingleSurface) {
    auto m = built(7);
    LegacyFace& rig = *m->legacy_face;
    const auto& eyes = rig._profile->eyes;
    // Starts with "happy" since the rig is already "open"; each step is then a real change, and a
    // call that was wrongly skipped would show.
    for (const char* st : {"happy", "blink", "squint", "open"}) {
        rig.set_eyes(st);
        EXPECT_EQ(rig._eyes[0]->material(), eyes.at(st)) << st;
    }
    // The face drives it as it does the other rigs; skin 3 smiles with its eyes in a tap.
    struct Case { int id; const char* state; double lid; const char* eyes; };
    // The same tap gives different eyes: id 7 keeps them open, while id 3, which has no mouth to
    // smile with, shows the happy arch. The last two cases show that id 3 is not simply always
    // happy.
    for (Case c : {Case{7, "idle", 0.5, "squint"}, Case{7, "idle", 0.95, "blink"}, Case{7, "zuzu_tap", 0.1, "open"},
                   Case{3, "zuzu_tap", 0.1, "happy"}, Case{3, "idle", 0.1, "open"}, Case{3, "card_still", 0.1, "open"}}) {
        auto f = built(c.id);
        f->_face.lid = c.lid;
        f->_next_blink = 100;
        f->pose(0.5, c.state, 0.0, 0.0, 0.0);
        EXPECT_EQ(f->legacy_face->eye_state, c.eyes) << c.id << " " << c.state;
    }
    // The masked ninja has no mouth: switching mouths finds nothing and changes nothing.
    auto ninja = built(3);
    // The same greeting that opens the bunny's smile must run through with an empty mouth map, so
    // the switch has to look a mouth up without assuming that it exists.
    ninja->pose(0.5, "hello", 0.0, 0.0, 1.0 / 60);
    EXPECT_TRUE(ninja->mouths.empty());
    EXPECT_EQ(count_named(ninja.get(), "KittyMouth_"), 0);
}

// The library's files in a folder of their own under a data root of the test's.
struct KittyFiles : ::testing::Test {
    std::filesystem::path root;
    std::array<std::filesystem::path, 3> packaged;  // the build's own files
    // The packaged paths are taken here, before a test body moves the data root. The process id in
    // the folder name keeps test processes that run at the same time out of each other's files.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("pz-kitty-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        packaged = {io::packaged(Kitty::GEOMETRY), io::packaged(Kitty::EXPRESSIONS), io::packaged(Kitty::COATS)};
    }
    void TearDown() override {
        // The data root goes back first, so nothing is left pointing into the folder that the next
        // line deletes.
        io::set_data_root({});
        std::filesystem::remove_all(root);
    }
    // Copies the packaged files into `name`/ and returns their relative paths.
    std::array<std::string, 3> copy(const std::string& name) {
        // Order is geometry, expressions, coats, the order in which `load_library` and `_reload`
        // take them. copy_file refuses to overwrite, so a `name` can be used only once in a test.
        std::filesystem::create_directories(root / name);
        std::array<std::string, 3> rel;
        for (size_t k = 0; k < 3; ++k) {
            rel[k] = name + "/" + packaged[k].filename().string();
            std::filesystem::copy_file(packaged[k], root / rel[k]);
        }
        return rel;
    }
    void write(const std::string& rel, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the next read.
        std::ofstream(root / rel, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(KittyFiles, AMissingOrDamagedFileLeavesTheLibraryUnusable) {
    // Every copy is read under a name of its own, since mesh files are read once per run.
    struct Case {
        const char* name;
        int file;  // 0 geometry, 1 expressions, 2 coats; -1 removes nothing
        std::function<std::string(const std::string&)> damage;  // the new bytes from the old; null removes the file
    };
    auto png = [](int w, int h) { return io::encode_png(Image::blank(w, h, 0xff00ffffu)); };
    // "intact" is the control: it shows that a copied library loads at all, so the failures of the
    // other cases come from their damage and not from the copying.
    const std::vector<Case> cases = {
        {"intact", -1, {}},
        {"no_geometry", 0, nullptr},
        {"geometry_not_json", 0, [](const std::string&) { return std::string("{\"format\": "); }},
        {"geometry_cut", 0, [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"no_masked_head", 0, [](const std::string& s) {
             // Parsing, erasing and writing back leaves valid JSON. The load must therefore fail
             // on the absent part itself, not on broken syntax as in the two cases before.
             auto j = Json::parse(s);
             j["parts"].erase("MASKED_HEAD");
             return j.dump();
         }},
        {"head_without_uv", 0, [](const std::string& s) {
             auto j = Json::parse(s);
             // The part is still there but lacks one of its arrays, so checking that all part
             // names exist would not be enough to refuse the file.
             j["parts"]["HEAD"].erase("u");
             return j.dump();
         }},
        {"no_expressions", 1, nullptr},
        {"expressions_not_svg", 1, [](const std::string&) { return std::string("<svg this is not"); }},
        {"no_coats", 2, nullptr},
        {"coats_not_png", 2, [](const std::string&) { return std::string("PNG?"); }},
        {"coats_not_square", 2, [&](const std::string&) { return png(512, 256); }},
        {"coats_not_in_fours", 2, [&](const std::string&) { return png(250, 250); }},
    };
    // The three names given to `load_library` are relative and are looked up below this root.
    io::set_data_root(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rel = copy(c.name);
        if (c.file >= 0) {
            const std::string& f = rel[size_t(c.file)];
            // An empty std::function tests as false, so the cases given as nullptr delete the
            // file; the others rewrite it from its old bytes, read with a limit of 64 MiB.
            if (!c.damage) std::filesystem::remove(root / f);
            else write(f, c.damage(*io::read_file(root / f, 64 << 20)));
        }
        std::string error;
        const auto lib = Kitty::load_library(rel[0], rel[1], rel[2], error);
        // One bad file out of three is enough to get null: there is no partly loaded library for a
        // rig to run into.
        EXPECT_EQ(lib != nullptr, c.file < 0) << error;
        // The message has to name the damaged file by its relative path, so that a log line tells
        // which of the three to look at.
        if (c.file >= 0) { EXPECT_NE(error.find(rel[size_t(c.file)]), std::string::npos) << error; }
    }
}

TEST_F(KittyFiles, WithoutTheLibraryTheTabbyCatsKeepThePrimitiveHeadWithOneLogLine) {
    const auto rel = copy("broken");
    // Only the coats are taken away; geometry and expressions stay good, and the tabby rig still
    // has to give way as a whole.
    std::filesystem::remove(root / rel[2]);
    io::set_data_root(root);
    {
        // The log capture opens before the reload, so the message is caught whether it comes from
        // the load or from the first figure built, and it closes before the good library is
        // restored.
        test::LogLines logs;
        Kitty::_reload(rel[0], rel[1], rel[2]);
        for (int id : {2, 3, 5, 16}) {
            SCOPED_TRACE(id);
            auto m = built(id);
            EXPECT_EQ(m->legacy_face, nullptr);
            EXPECT_EQ(count_named(m.get(), LegacyFace::HEAD_NAME), 0);
            EXPECT_GE(test::spheres_in(m->head, AnimalModel::fur_of(id)), 1u) << "the primitive head ball";
            EXPECT_FALSE(m->eyes.empty());
        }
        // The other rigs do not need it.
        EXPECT_NE(built(0)->legacy_face, nullptr);
        EXPECT_NE(built(20)->legacy_face, nullptr);
        // Four tabby cats were built without a library and still only one line may appear: the
        // failure is reported once, not per figure.
        EXPECT_EQ(logs.count("face library"), 1);
    }
    // The root must be reset before the reload, which then takes its default file names from the
    // usual place. The library is shared by the whole process, so without these two steps later
    // tests would see cats without rigs.
    io::set_data_root({});
    Kitty::_reload();
    EXPECT_NE(built(2)->legacy_face, nullptr);
}

// ---- the other species ---------------------------------------------------------------------

TEST(SpeciesFaceRig, PatchesFollowEachHeadsFrontAndTheFrogsLiftedBumps) {
    for (int id = 18; id <= 23; ++id) {
        SCOPED_TRACE(id);
        auto prof = LegacySpeciesFace::species_profile(id, AnimalModel::fur_of(id), AnimalModel::cream_of(id));
        // 43 x 27 vertices make a grid of 42 x 26 cells, finer than the 40 x 24 of the classic
        // head.
        EXPECT_EQ(prof->head->vertex_count(), 43u * 27u);
        std::vector<Mesh::Ptr> patches = {prof->eye_meshes[0], prof->eye_meshes[1]};
        // A species with a bill has a solid mouth standing out from the face, so its vertices do
        // not follow the front of the head.
        if (!LegacySpeciesFace::has_bill(id)) patches.push_back(prof->mouth_mesh);
        for (const Mesh::Ptr& m : patches)
            for (const glm::vec3& v : m->arrays().positions)
                EXPECT_NEAR(v.z, LegacySpeciesFace::_front_depth(v.x, v.y, id) + 0.010, 1e-5);
        EXPECT_EQ(prof->eye_meshes[0]->vertex_count(), 13u * 12u);
        // The table starts at id 18, hence the shift; an id outside 18 to 23 has no entry.
        const auto& e = LegacySpeciesFace::EYES[size_t(id - 18)];
        EXPECT_NEAR(prof->eye_meshes[1]->bounds().center().x, e.x, 1e-5);
        EXPECT_NEAR(prof->eye_meshes[1]->bounds().center().y, e.y, 1e-5);
    }
    // The frog: a patch vertex sits 0.010 +- 0.002 in front of the lifted head
    // where the sculpt passes under it.
    const int frog = 22;
    Mesh::Ptr head = LegacySpeciesFace::species_profile(frog, AnimalModel::fur_of(frog), AnimalModel::cream_of(frog))->head;
    int checked = 0;
    for (double a = -0.6; a <= 0.6; a += 0.1)
        for (double b = 0.1; b <= 0.9; b += 0.1) {
            const glm::vec3 q = LegacySpeciesFace::_head_point_for(a, b, frog);
            // Keeps only points within 0.15 of a bump's centre at (0.363, 0.356); the absolute
            // value of x folds the left bump onto the right. Elsewhere the sculpt is not what this
            // part of the test is about.
            if (std::abs(std::abs(q.x) - 0.363) > 0.15 || std::abs(q.y - 0.356) > 0.15) continue;
            // `q` is a point of the sculpt itself, so the 0.010 cancels and what remains is that
            // the front depth and the sculpt differ by at most 0.002 over the bumps.
            EXPECT_NEAR(LegacySpeciesFace::_front_depth(q.x, q.y, frog) + 0.010 - q.z, 0.010, 0.002)
                << a << "," << b;
            ++checked;
        }
    // Guards the loop: if the bumps moved away from the window, every sample would be skipped and
    // the test would pass without having compared anything.
    EXPECT_GT(checked, 5);
    (void)head;
}

TEST(SpeciesFaceRig, EyeAndMouthArtShowTheirKeyColours) {
    for (int id = 18; id <= 23; ++id) {
        SCOPED_TRACE(id);
        for (const char* st : LegacyFace::EYE_STATES) {
            const std::string s = st;
            const Image img = raster(LegacySpeciesFace::_species_eye_art(id, st));
            // The panda's eye sits at 65 % inside its patch.
            const int px = id == 18 ? int(17 + 0.65 * 47) : id == 22 ? int(4 + 0.94 * 47) : 47;
            // Shrinking and moving the drawing takes the pupil from (47, 48) to a new place: for
            // the panda 17 + 0.65 * 47 = 47.55 and 16 + 0.65 * 48 = 47.2, for the frog 48.18 and
            // 47.12. The conversion drops the fraction, giving (47, 47) and (48, 47).
            const int py = id == 18 ? int(16 + 0.65 * 48) : id == 22 ? int(2 + 0.94 * 48) : 48;
            EXPECT_EQ(close(img.pixel(px, py), "291822"), s == "open") << st;
            EXPECT_EQ(shows(img, "291822"), s == "open") << st;
            if (id == 18) EXPECT_TRUE(close(img.pixel(12, 50), "473849")) << st << ": the dark patch";
        }
        // Billed species have no mouth drawing to probe; their mouth is painted on the bill and
        // tested further down.
        if (LegacySpeciesFace::has_bill(id)) continue;
        for (const char* st : LegacyFace::MOUTH_STATES) {
            const Image img = raster(LegacySpeciesFace::_species_mouth_art(id, st));
            const std::string s = st;
            if (id == 22) {
                // The frog has no nose check. Its resting mouth has one line colour and its two
                // open mouths share another, at the same pixel.
                EXPECT_TRUE(close(img.pixel(48, 74), s == "card_soft" ? "497449" : "4a5841")) << st;
            } else {
                // Id 23 has its nose higher up and in a colour of its own; the nose must be there
                // in all the mouth states, since each state is a complete drawing.
                EXPECT_TRUE(close(img.pixel(48, id == 23 ? 30 : 38), id == 23 ? "46404c" : "4e3038")) << st << " nose";
                EXPECT_TRUE(close(img.pixel(48, s == "o" ? 62 : 58), s == "o" ? "53303b" : "55303a")) << st;
            }
        }
    }
    // The frog's open mouths are one drawing.
    EXPECT_EQ(LegacySpeciesFace::_species_mouth_art(22, "happy_soft"), LegacySpeciesFace::_species_mouth_art(22, "o"));
}

TEST(SpeciesFaceRig, EarsAndBillsBySpecies) {
    for (int id = 18; id <= 23; ++id) {
        SCOPED_TRACE(id);
        auto m = built(id);
        ASSERT_NE(m->legacy_face, nullptr);
        EXPECT_NE(dynamic_cast<LegacySpeciesFace*>(m->legacy_face), nullptr);
        EXPECT_NE(named(m->head, LegacyFace::HEAD_NAME), nullptr);
        // Species without outer ears must leave the list empty rather than fill it with null
        // entries, as code that moves the ears goes by its size.
        EXPECT_EQ(m->ears.size(), LegacySpeciesFace::has_ears(id) ? 2u : 0u);
        EXPECT_EQ(count_named(m->head, "SpeciesEar"), LegacySpeciesFace::has_ears(id) ? 2 : 0);
        EXPECT_EQ(count_named(m->head, "SpeciesEye"), 2);
        ASSERT_EQ(m->mouths.size(), 3u);
        EXPECT_TRUE(m->mouths.at("card_soft")->is_visible());
        EXPECT_FALSE(m->mouths.at("o")->is_visible());
        auto* bill = dynamic_cast<MeshNode*>(m->mouths.at("card_soft"));
        ASSERT_NE(bill, nullptr);
        // Painted patches ignore the light so that they look the same from every side; a bill is a
        // solid body and has to be shaded like the head.
        EXPECT_EQ(bill->material()->unshaded, !LegacySpeciesFace::has_bill(id)) << "bills are lit fur";
    }
    // The panda's ears are dark whatever its fur.
    for (const char* fur : {"ffffff", "ff0000"}) {
        // White fur has a channel sum of 3 and pure red a sum of 1, both above the limit of 0.9,
        // so any ear that took over the fur colour would fail.
        const Color c = LegacySpeciesFace::_ear_paint({0, 0, 0.2f}, 18, Color::hex(fur));
        EXPECT_LT(c.r + c.g + c.b, 0.9f) << fur;
    }
    // A bill's seam opens wider when the mouth opens.
    auto seam = [](const std::string& st) {
        int dark = 0;
        // Walks down the middle of the bill's front in steps of 0.001, about 120 samples, and
        // counts those with little green as seam. The count is thus the height of the seam in
        // thousandths of a unit.
        for (double y = -0.3; y < -0.18; y += 0.001) {
            const Color c = LegacySpeciesFace::_bill_paint({0, float(y), 0.62f}, 20, st);
            dark += c.g < 0.45f;
        }
        return dark;
    };
    // Only the order is fixed, not the widths: the wide smile opens furthest, then "o", and even
    // the closed bill must keep a visible line.
    EXPECT_GT(seam("happy_soft"), seam("o"));
    EXPECT_GT(seam("o"), seam("card_soft"));
    EXPECT_GT(seam("card_soft"), 0);
}

}  // namespace
}  // namespace pz
