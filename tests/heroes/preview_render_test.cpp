// Mesh figures and the interactive preview under Xvfb: the ten mesh files'
// figures on one sheet, an atlas eye open and shut, the baked nose across
// furs, and a preview in a window running with the rainbow trail, probed
// where its floor ring and its particles are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sfml_backend.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/texture_rect.hpp"
#include "heroes/cosmetic_fx.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/hero_render_fixture.hpp"

namespace pz {
namespace {

using PreviewRender = test::ViewStage;
using test::channel;

// Every mounted mesh node showing `mesh`, anywhere under `root`.
const MeshNode* node_showing(const Node* root, const Mesh::Ptr& mesh) {
    // Goes depth-first and compares mesh pointers, not contents, so an equal copy of the mesh is
    // not found. The root itself is not tested, and the result is null when nothing matches.
    for (const auto& c : root->children()) {
        if (auto* m = dynamic_cast<const MeshNode*>(c.get()); m && m->mesh() == mesh) return m;
        if (const MeshNode* deeper = node_showing(c.get(), mesh)) return deeper;
    }
    return nullptr;
}

// Projects with the view's own width and height, so the result indexes a picture rendered at that
// size. It stays fractional; callers round or truncate it.
glm::vec2 pixel_of(const CatView* v, const glm::vec3& world) {
    return v->stage_camera()->project_to_pixels(world, v->width(), v->height());
}

// The largest difference over red, green and blue, with alpha left out. For 120c0b against 3a0c0b
// the reds are 18 and 58, so the gap is 40.
int level_gap(uint32_t a, uint32_t b) {
    int most = 0;
    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(int(channel(a, k)) - int(channel(b, k))));
    return most;
}

uint32_t rgb_of(const std::string& hex) { return Color::hex(hex).to_rgba32(); }

TEST_F(PreviewRender, TheTenMeshFilesFiguresOnOneSheet) {
    struct Hero {
        int skin;
        const char* base;
        const char* variant;
        const char* rollback;
    };
    // Each row pairs a skin with the mesh file it loads by default (variant) and the one it loads
    // when its rollback flag is given (base).
    const Hero heroes[] = {{24, "zuzu_v126", "zuzu_reference_m1", "--cp4-zuzu"},
                           {30, "dudi_v126", "dudi_cp8", "--cp7-dudi"},
                           {36, "ruv_v126", "ruv_cp9", "--cp8-ruv"},
                           {42, "dodi_v126", "dodi_cp10", "--cp9-dodi"},
                           {48, "viva_v126", "viva_cp11", "--cp10-viva"}};
    std::vector<Image> cells;
    // The rolled-back figures come first, so with five columns they fill the sheet's top row and
    // each variant lands right below its base.
    for (const bool rolled : {true, false}) {
        for (const Hero& h : heroes) {
            const std::string file = rolled ? h.base : h.variant;
            SCOPED_TRACE(file);
            // The arguments have to be in place before add_view builds the figure, and they last
            // until the end of this pass.
            test::HeroArgs args(rolled ? std::vector<std::string>{h.rollback} : std::vector<std::string>{});
            CatView* v = add_view(h.skin, 192);
            ASSERT_NE(v->cat, nullptr);
            EXPECT_TRUE(v->cat->is_mesh_figure());
            EXPECT_EQ(v->cat->v126.path, "data/models/" + file + ".json");
            Image img = render(v);
            ASSERT_EQ(img.width, 192);
            int solid = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) solid += channel(img.pixel(x, y), 3) > 200;
            EXPECT_GT(solid, img.width * img.height / 8) << "a whole figure, not a scrap";
            cells.push_back(std::move(img));
            // The view is only queued for removal, so a frame is run to let it go before the next
            // one is added.
            v->queue_free();
            frame();
        }
    }
    const std::string path = test::output_dir() + "/heroes_mesh_sheet.png";
    ASSERT_TRUE(io::save_png(test::sheet_of(cells, 5), path));
}

TEST_F(PreviewRender, AnAtlasEyeShowsItsPupilOpenAndNotShut) {
    // Zuzu's, Dodi's and Viva's approved figures paint their eyes from an atlas.
    std::vector<Image> cells;
    for (const int skin : {25, 43, 50}) {
        SCOPED_TRACE(skin);
        CatView* v = add_view(skin, 256);
        AnimalModel& cat = *v->cat;
        ASSERT_TRUE(cat.has_atlas_eyes());
        ASSERT_EQ(cat.eyeballs.size(), 2u);
        // The lens's projected centre: the middle of its mesh where the figure stands.
        const auto* lens = dynamic_cast<const MeshNode*>(cat.eyeballs[0]);
        ASSERT_NE(lens, nullptr);
        // The bounds are in the mesh's own space. The global transform below takes their centre to
        // the world, with w = 1 so that the translation counts.
        const glm::vec3 mid = lens->mesh()->bounds().center();
        const glm::vec2 at = pixel_of(v, glm::vec3(lens->global_transform() * glm::vec4(mid, 1.0f)));
        cat._show_atlas_eye(0, EyeFrame::OPEN);
        cells.push_back(render(v));
        const uint32_t open = cells.back().pixel(int(at.x), int(at.y));
        // Neither the camera nor the pose changes between the two renders, so the one projected
        // point serves both pictures.
        cat._show_atlas_eye(0, EyeFrame::BLINK);
        cells.push_back(render(v));
        const uint32_t shut = cells.back().pixel(int(at.x), int(at.y));
        // The atlases' pupils are near-black; a shut eye shows the lid's fur there.
        EXPECT_LE(level_gap(open, rgb_of("120c0b")), 40) << std::hex << open;
        // The two limits leave a band between them: a pixel 50 levels from the pupil colour fails
        // as an open eye and as a shut one.
        EXPECT_GT(level_gap(shut, rgb_of("120c0b")), 60) << std::hex << shut;
        v->queue_free();
        frame();
    }
    io::save_png(test::sheet_of(cells, 6), test::output_dir() + "/heroes_atlas_eye_open_shut.png");
}

TEST_F(PreviewRender, TheNoseKeepsItsColourWhileTheFurChanges) {
    // Dudi's common and mythic skins: two furs on one baked head.
    Image pictures[2];
    glm::vec2 nose_at[2], fur_at[2];
    const int skins[2] = {30, 35};
    for (int k = 0; k < 2; ++k) {
        CatView* v = add_view(skins[k], 256);
        const AnimalModel& cat = *v->cat;
        ASSERT_TRUE(cat.is_mesh_figure());
        const Mesh::Ptr& head = cat.v126.meshes.at("head");
        // The search is by pointer, so it succeeds only while the figure shows the very head mesh
        // held in its table; a swapped-in mesh would give null and stop the test.
        const MeshNode* node = node_showing(&cat, head);
        ASSERT_NE(node, nullptr);
        // The nose: the front-most vertex that is neither fur nor cream; the fur:
        // the front-most vertex that is all fur.
        const auto& a = head->arrays();
        const auto cream = cat.v126.creams.find("head");
        int nose = -1, fur = -1;
        for (size_t i = 0; i < a.positions.size(); ++i) {
            // A head without a cream list, or a vertex past the list's end, counts as having no
            // cream.
            const double m = cream != cat.v126.creams.end() && i < cream->second.size() ? cream->second[i] : 0.0;
            // The vertex colour's alpha is the fur weight here: 0 for none, 1 for all fur. Testing
            // nose < 0 first keeps -1 from being used as an index. The strict comparison keeps the
            // earliest of equals, so depths 0.2, 0.5, 0.5 give index 1.
            if (a.colors[i].a == 0.0f && m == 0.0 && (nose < 0 || a.positions[i].z > a.positions[size_t(nose)].z))
                nose = int(i);
            if (a.colors[i].a == 1.0f && (fur < 0 || a.positions[i].z > a.positions[size_t(fur)].z)) fur = int(i);
        }
        ASSERT_GE(nose, 0);
        ASSERT_GE(fur, 0);
        const glm::mat4 g = node->global_transform();
        nose_at[k] = pixel_of(v, glm::vec3(g * glm::vec4(a.positions[size_t(nose)], 1.0f)));
        fur_at[k] = pixel_of(v, glm::vec3(g * glm::vec4(a.positions[size_t(fur)], 1.0f)));
        pictures[k] = render(v);
        v->queue_free();
        frame();
    }
    // Both pictures are probed at the first figure's nose position, which is valid only if the
    // second nose projects to the same spot.
    ASSERT_NEAR(nose_at[0].x, nose_at[1].x, 0.01);
    ASSERT_NEAR(nose_at[0].y, nose_at[1].y, 0.01);
    // A pixel inside the nose's tip, toward the head's middle.
    const int nx = int(std::lround(nose_at[0].x)), ny = int(std::lround(nose_at[0].y)) + 1;
    const uint32_t n30 = pictures[0].pixel(nx, ny), n35 = pictures[1].pixel(nx, ny);
    EXPECT_LE(level_gap(n30, n35), 3) << std::hex << n30 << " vs " << n35;
    const int fx = int(std::lround(fur_at[0].x)), fy = int(std::lround(fur_at[0].y)) + 1;
    EXPECT_GT(level_gap(pictures[0].pixel(fx, fy), pictures[1].pixel(fx, fy)), 12) << "the furs differ";
    EXPECT_GT(level_gap(n30, pictures[0].pixel(fx, fy)), 30) << "the probe is on the nose, not on fur";
    io::save_png(test::sheet_of({pictures[0], pictures[1]}, 2), test::output_dir() + "/heroes_nose_30_35.png");
}

// ---- the preview in a window -----------------------------------------------------------------------

struct Window {
    // The backend is declared before the tree, so it is built first and destroyed last.
    SfmlBackend backend;
    SceneTree tree;
    // Static because the constructor calls it to build the backend, before the window object is
    // complete.
    static WindowOptions options() {
        WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.resizable = false;
        return o;
    }
    Window() : backend(options()) {
        backend.attach(tree);
        // A flat backdrop over the whole window, added first so that it lies beneath the preview.
        // The ring checks compare against this same colour, so the two must be changed together.
        auto* bg = tree.root()->add<ColorRect>(Color::hex("1d2340"));
        bg->set_size({1280, 720});
    }
    ~Window() {
        // The nodes are freed while the backend is still attached to the tree; detaching comes
        // after.
        tree.root()->free_children();
        backend.detach();
    }
    void frames(int n) {
        // Time moves by a fixed sixtieth of a second per step, whatever the real speed of the
        // machine.
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60);
    }
    uint32_t at(const Image& img, Vec2 p) const {
        // Turns a point in the tree's units into a screenshot pixel. At a scale of 2, (10.6, 4.2)
        // reads pixel (21, 8). No offset is added, so the picture has to start at the window's
        // corner.
        const double k = backend.viewport().scale();
        return img.pixel(int(std::floor(p.x * k)), int(std::floor(p.y * k)));
    }
};

double hue_of(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    // A grey has no hue and would divide by zero below; it is reported as 0, the same as red.
    if (d <= 1e-9) return 0;
    // Gives the hue in sixths of a turn, then scales it to the range from 0 up to 1. For (1, 0,
    // 0.5) red leads, so h is -0.5, then -0.083, and the wrap makes it 0.917.
    double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    h /= 6;
    return h < 0 ? h + 1 : h;
}

double hue_gap(double a, double b) {
    // Hues lie on a circle, so the shorter way round counts: 0.95 and 0.05 are 0.1 apart, not 0.9.
    // The result is at most 0.5 for hues from hue_of.
    const double d = std::abs(a - b);
    return std::min(d, 1 - d);
}

TEST(PreviewWindow, RunningWithTheRainbowTrail) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    auto made = std::make_unique<CosmeticPreview>();
    // The tree takes ownership when the preview is added, so this plain pointer is kept for later
    // use. It stays good until the window frees its children.
    CosmeticPreview* p = made.get();
    p->skin_id = 24;
    p->outfit = {{"trail", "rainbow"}};
    p->mode = "run";
    // Still, so that the figure is the same in both pictures below.
    p->motion_enabled = false;
    p->set_position({340, 60});
    w.tree.root()->add_child(std::move(made));
    p->set_size({600, 600});
    w.frames(2);
    p->request_frame();
    w.frames(3);
    const Image with = w.backend.screenshot();
    std::filesystem::create_directories(test::output_dir());
    io::save_png(with, test::output_dir() + "/preview_rainbow_trail.png");
    // Hiding just the effects makes the second picture show what lies under the sparkles, which
    // the blending sum further down needs.
    p->effects()->hide();
    w.frames(1);
    const Image without = w.backend.screenshot();

    // The fur: many pixels of the picture near Zuzu's fur colour.
    const uint32_t fur = rgb_of(p->view()->cat->look.fur);
    const TextureRect* pic = p->texture();
    // The picture's position is relative to the preview, so the two are added to get window
    // coordinates.
    const Vec2 o = p->position() + pic->position();
    int furry = 0;
    // Steps of 2 both ways sample about a quarter of the area, so the 800 hits asked for stand for
    // roughly 3200 square units of fur.
    for (double y = o.y; y < o.y + pic->size().y; y += 2)
        for (double x = o.x; x < o.x + pic->size().x; x += 2) furry += level_gap(w.at(without, {x, y}), fur) <= 40;
    EXPECT_GT(furry, 800) << "the fur shows";

    // The floor ring at its radius, nothing between it and the shadow disc.
    const Color bg = Color::hex("1d2340");
    // With a 600 by 600 preview at (340, 60), m is 600 and the centre is (640, 552). The ring is
    // probed 198 to either side, at x = 442 and 838, and the gap 186 to either side, at x = 454
    // and 826.
    const double m = std::min(p->size().x, p->size().y);
    const Vec2 centre = p->position() + Vec2{p->size().x / 2, 0.82 * p->size().y};
    for (const double side : {-1.0, 1.0}) {
        const uint32_t ring = w.at(without, centre + Vec2{side * 0.33 * m, 0});
        const uint32_t gap = w.at(without, centre + Vec2{side * 0.31 * m, 0});
        EXPECT_GT(level_gap(ring, bg.to_rgba32()), 20) << "the ring";
        EXPECT_LE(level_gap(gap, bg.to_rgba32()), 3) << "past the disc, inside the ring";
    }

    // Six sparkles where the effects put them, each its own hue.
    const Fx& fx = *p->effects();
    // The particles are read after the first picture was taken, so their places match it only
    // because motion is switched off.
    const auto ps = fx.particles();
    ASSERT_EQ(ps.size(), 6u);
    std::vector<double> hues;
    for (size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec2 at = fx.to_viewport(ps[i].position);
        const uint32_t a = w.at(with, at), b = w.at(without, at);
        const double alpha = ps[i].color.a;
        // What the sparkle drew, out of what lay below it.
        double rgb[3];
        // Undoes ordinary alpha blending, seen = below * (1 - alpha) + drawn * alpha. With 0.2
        // below, alpha 0.5 and 0.6 seen, the sparkle drew (0.6 - 0.1) / 0.5 = 1.0. Alpha must not
        // be zero.
        for (int k = 0; k < 3; ++k) rgb[k] = (channel(a, k) / 255.0 - channel(b, k) / 255.0 * (1 - alpha)) / alpha;
        const double want = hue_of(ps[i].color.r, ps[i].color.g, ps[i].color.b);
        EXPECT_LT(hue_gap(hue_of(rgb[0], rgb[1], rgb[2]), want), 0.04);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], k == 0 ? ps[i].color.r : k == 1 ? ps[i].color.g : ps[i].color.b, 0.08);
        hues.push_back(want);
    }
    // Six hues spread evenly are 1/6, about 0.167, from their neighbours, so a limit of 0.1 allows
    // some unevenness but no near repeats.
    for (size_t i = 0; i < hues.size(); ++i)
        for (size_t j = i + 1; j < hues.size(); ++j) EXPECT_GT(hue_gap(hues[i], hues[j]), 0.1) << i << " " << j;
}

}  // namespace
}  // namespace pz
