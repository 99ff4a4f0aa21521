// Poses and costumes drawn with real GL (software GL under Xvfb): a strip of
// poses per hero whose silhouettes must change plainly, a sheet of every
// look kind that must each show, and sheets to look at: every hero skin from
// behind and the four wing kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"
#include "hero_fixture.hpp"
#include "hero_render_fixture.hpp"

namespace pz {
namespace {

using test::channel;

using PoseRender = test::ViewStage;
using test::sheet_of;

// The solid pixels of one picture, row by row, with the box around them. The tests compare shapes
// through it, so colours and shading play no part.
struct Silhouette {
    std::vector<bool> solid;
    // The box starts inside out, so the first solid pixel sets all four sides. For an empty
    // picture the width stays far below zero, which fails the minimum width checks.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    // Both edges belong to the box, hence the + 1: columns 10 to 12 are 3 wide.
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// A pixel is solid from half opacity up (128 of 255), so faint smoothed edges do not widen the
// box.
Silhouette silhouette(const Image& img) {
    Silhouette s;
    s.solid.assign(size_t(img.width * img.height), false);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (channel(img.pixel(x, y), 3) >= 128) {
                s.solid[size_t(y * img.width + x)] = true;
                s.left = std::min(s.left, x);
                s.right = std::max(s.right, x);
                s.top = std::min(s.top, y);
                s.bottom = std::max(s.bottom, y);
            }
    return s;
}

// Pixels solid in exactly one of the two, as a share of those solid in either.
double changed(const Silhouette& a, const Silhouette& b) {
    // Both masks must come from pictures of the same size, since the loop runs over the first and
    // indexes the second. With 100 pixels solid in either and 6 in only one, the result is 0.06;
    // two empty pictures give 0.
    int either = 0, one = 0;
    for (size_t i = 0; i < a.solid.size(); ++i) {
        either += a.solid[i] || b.solid[i];
        one += a.solid[i] != b.solid[i];
    }
    return either ? double(one) / either : 0.0;
}

TEST_F(PoseRender, PoseStripChangesEverySilhouettePlainly) {
    constexpr int RES = 192;
    const int rows[] = {24, 30, 36, 42, 48, 0};
    // Idle has to come first, because every other column of the row is measured against it.
    const char* columns[] = {"idle", "run", "jump", "fall", "land", "win", "death"};
    std::vector<Image> cells;
    for (int id : rows) {
        SCOPED_TRACE(id);
        Silhouette idle;
        float idle_paw[2] = {0, 0};
        for (const char* column : columns) {
            SCOPED_TRACE(column);
            // Each cell gets a fresh view and figure, so no spring carries over from the pose
            // before it.
            CatView* v = add_view(id, RES);
            AnimalModel* m = v->cat;
            const double dt = 1.0 / 60;
            const std::string state = column;
            if (state == "land") {
                // Landing is no state of its own here: 24 frames of falling are followed by 6
                // frames of idle with a squash of 1.35. The picture is taken just 0.1 s in, before
                // the squash settles.
                for (int i = 0; i < 24; ++i) m->pose(i * dt, "fall", 0, 0, dt);
                for (int i = 24; i < 30; ++i) m->pose(i * dt, "idle", 1.35, 0, dt);
            } else {
                for (int i = 0; i < 36; ++i) m->pose(i * dt, state, 0, 0, dt);
            }
            const Image img = render(v);
            const Silhouette s = silhouette(img);
            // How far each arm's paw point lands from the figure's centre line, in pixels.
            const int h = CatView::height_for(RES);
            // The size passed in has to be that of the render for the result to be in the
            // picture's pixels.
            const float centre = v->stage_camera()->project_to_pixels(m->rig->global_position(), RES, h).x;
            float paw[2];
            for (int i = 0; i < 2; ++i) {
                // The paw point in the arm's own space, mirrored for arm 0. Its distance from the
                // centre line grows as the arm spreads on either side.
                const glm::vec3 p = m->arms[size_t(i)]->to_global({i == 0 ? -0.05f : 0.05f, -0.36f, 0.04f});
                paw[i] = std::abs(v->stage_camera()->project_to_pixels(p, RES, h).x - centre);
            }
            if (state == "idle") {
                idle = s;
                idle_paw[0] = paw[0];
                idle_paw[1] = paw[1];
            } else {
                EXPECT_GE(changed(s, idle), 0.05) << "the silhouette changes";
            }
            if (state == "land") {
                // Measured against the same hero's idle: if that is 100 wide and 150 high, the
                // landing must be at least 112 wide and at most 132 high.
                EXPECT_GE(s.width(), 1.12 * idle.width()) << "wider";
                EXPECT_LE(s.height(), 0.88 * idle.height()) << "lower";
            }
            if (state == "jump") {
                EXPECT_GE(paw[0] - idle_paw[0], 8.0f) << "arm 0 spreads";
                if (id != 24) {
                    EXPECT_GE(paw[1] - idle_paw[1], 8.0f) << "arm 1 spreads";
                }
            }
            cells.push_back(img);
            v->free_now();
        }
    }
    const std::string path = test::output_dir() + "/heroes_pose_strip.png";
    // Seven cells to a row, one for each pose, so every hero has its own line. A change in the
    // number of poses has to change this too.
    ASSERT_TRUE(io::save_png(sheet_of(cells, 7), path));
    std::printf("[poses] strip written to %s\n", path.c_str());
}

// Puts on `v`'s stage, in place of its figure, one of skin `id` with its look edited.
AnimalModel* restage(CatView* v, int id, std::function<void(SkinLook&)> edit) {
    // Taking the figure off the stage hands over its ownership. `old` keeps it alive until the end
    // of this function, by which time the view points to the new one.
    auto old = v->stage()->remove_child(v->cat);
    auto* m = static_cast<test::Relooked*>(v->stage()->add_child(std::make_unique<test::Relooked>()));
    // Set before build(), which is where the look gets used; an edit handed over later would
    // change nothing on the figure.
    m->edit = std::move(edit);
    m->build(id);
    v->cat = m;
    return m;
}

TEST_F(PoseRender, EveryLookKindShowsOnTheFigure) {
    constexpr int RES = 160;
    const std::string C1 = "3a78d6", C2 = "f2c230", C3 = "d6457a";
    struct Kind {
        std::string slot, kind;
    };
    std::vector<Kind> kinds;
    for (const char* k : {"jersey", "hoodie", "jacket", "vest", "coat", "robe", "overalls", "apron", "armor"})
        kinds.push_back({"top", k});
    for (const char* k : {"cap_back", "crown_cap", "aviator", "goggles", "box", "hood", "bandana", "straw", "explorer",
                          "tophat", "moon", "beanie", "horns", "general", "emperor", "leaf", "monogoggle", "kitsune",
                          "witch", "stargoggles"})
        kinds.push_back({"hat", k});
    for (const char* k : {"bandage", "scarf", "cape", "furcollar", "chain", "crate", "pack", "satchel", "rocket",
                          "basket", "cards", "bowtie", "staff", "beads", "bun", "bowl", "drum", "lantern", "mug",
                          "tools", "barrel", "belt", "pads", "visor", "cubes", "flames", "lotus", "ink", "lava",
                          "marshmallow", "bulb"})
        kinds.push_back({"extra", k});
    // Zuzu stripped of the look's top, hat and props, then wearing one kind at a time.
    auto bare = [](SkinLook& l) {
        // Each look gets the kind "none", and the list of props is emptied, so nothing of the
        // hero's own can hide or imitate the kind under test.
        l.top = {"none"};
        l.hat = {"none"};
        l.extra.clear();
    };
    CatView* v = add_view(24, RES);
    // Front and back, posed at rest outside Zuzu's wave (a raised paw hides behind the head).
    auto both_sides = [&](const std::function<void(SkinLook&)>& edit) {
        std::pair<Image, Image> out;
        // Each side starts from a newly built figure posed through the same moments, so the two
        // pictures differ only by the turn.
        for (Image* side : {&out.first, &out.second}) {
            AnimalModel* m = restage(v, 24, edit);
            for (int i = 0; i < 40; ++i) m->pose(1.0 + i / 60.0, "idle", 0, 0, 1.0 / 60);
            // Turned after posing and by the whole figure, so the pose itself is the same as in
            // front.
            if (side == &out.second) m->set_rotation({0, float(PI), 0});
            *side = render(v);
        }
        return out;
    };
    // The reference goes through the same steps as the worn looks, so what differs between the
    // pictures comes from the one item.
    const auto plain = both_sides(bare);
    std::vector<Image> cells{plain.first, plain.second};
    // The names are listed in the order of the cells, starting with the bare pair, so the printed
    // line serves as a key to the sheet.
    std::string order = "bare";
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        const auto worn = both_sides([&](SkinLook& l) {
            // Stripping comes first; the chosen slot is then filled alone. Tops take three
            // colours, hats and extras two.
            bare(l);
            if (k.slot == "top") l.top = {k.kind, C1, C2, C3};
            else if (k.slot == "hat") l.hat = {k.kind, C1, C2};
            else l.extra = {{k.kind, C1, C2}};
        });
        // Even a chain or a bow tie covers a few dozen pixels at this size; packs show from behind.
        const int changed = std::max(test::pixels_apart(worn.first, plain.first, 24, true).apart,
                                     test::pixels_apart(worn.second, plain.second, 24, true).apart);
        // The larger of the two sides counts, so a pack that changes 0 pixels in front and 200
        // behind still passes with 200.
        EXPECT_GE(changed, 30) << "the " << k.slot << " shows";
        cells.push_back(worn.first);
        cells.push_back(worn.second);
        order += " " + k.kind;
    }
    const std::string path = test::output_dir() + "/heroes_look_kinds.png";
    ASSERT_TRUE(io::save_png(sheet_of(cells, 10), path));
    std::printf("[looks] %s, front and back, five to a row: %s\n", path.c_str(), order.c_str());
}

TEST_F(PoseRender, SheetsToLookAtHeroesFromBehindAndTheWingKinds) {
    constexpr int RES = 160;
    std::vector<Image> behind;
    // Thirty skins, which fill three rows of ten on the sheet.
    for (int id = 24; id <= 53; ++id) {
        CatView* v = add_view(id, RES);
        v->cat->set_rotation({0, float(PI), 0});
        const Image img = render(v);
        // A loose bound, 53 of 160 pixels, that mainly catches an empty picture or a figure far
        // too small.
        EXPECT_GT(silhouette(img).width(), RES / 3) << id;
        behind.push_back(img);
        v->free_now();
    }
    std::string path = test::output_dir() + "/heroes_from_behind.png";
    ASSERT_TRUE(io::save_png(sheet_of(behind, 10), path));
    std::printf("[looks] %s\n", path.c_str());

    std::vector<Image> wings;
    for (const char* kind : {"angel", "bat", "fairy", "phoenix"}) {
        // Every kind is drawn from the front and from behind, so the sheet's four columns hold two
        // kinds to a row.
        for (float yaw : {0.0f, float(PI)}) {
            CatView* v = add_view(1, RES, {{"wings", kind}});
            v->cat->set_rotation({0, yaw, 0});
            // A few frames of idle, so the wings are shown as the pose holds them and not as they
            // were built.
            for (int i = 0; i < 10; ++i) v->cat->pose(i / 60.0, "idle", 0, 0, 1.0 / 60);
            const Image img = render(v);
            // Wings reach beyond the body on both sides.
            EXPECT_GT(silhouette(img).width(), RES / 2) << kind;
            wings.push_back(img);
            v->free_now();
        }
    }
    path = test::output_dir() + "/heroes_wings.png";
    ASSERT_TRUE(io::save_png(sheet_of(wings, 4), path));
    std::printf("[looks] %s\n", path.c_str());
}

}  // namespace
}  // namespace pz
