// The classic skins' face rigs drawn: every classic skin in each eye state
// and each mouth, probed where the eye images' middles land on screen, and
// written as build/test-output/classic_faces.png to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/io/image.hpp"
#include "hero_fixture.hpp"
#include "hero_render_fixture.hpp"
#include "heroes/legacy_face.hpp"

namespace pz {
namespace {

using test::channel;
using test::luminance;

using FaceRigRender = test::ViewStage;

constexpr int RES = 256, CROP_W = 176, CROP_H = 150;

// Whether a pixel within `r` of (x, y) is within `levels` of the colour on every channel.
bool near(const Image& img, glm::vec2 at, const char* hex, int levels, int r = 1) {
    const Color c = Color::hex(hex);
    const int want[3] = {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const uint32_t p = img.pixel(int(std::lround(at.x)) + dx, int(std::lround(at.y)) + dy);
            if (channel(p, 3) < 200) continue;
            bool ok = true;
            for (int k = 0; k < 3; ++k) ok = ok && std::abs(int(channel(p, k)) - want[k]) <= levels;
            if (ok) return true;
        }
    return false;
}

// Where a point of each eye image lies on the figure, in world space: per
// eye surface and side, the vertices whose image point is nearest it.
std::vector<glm::vec3> eye_points(const LegacyFace& rig, glm::vec2 at) {
    std::vector<glm::vec3> out;
    for (const MeshNode* e : rig._eyes) {
        const auto& a = e->mesh()->arrays();
        float best = 1e9f;
        for (const glm::vec2& uv : a.uvs) best = std::min(best, glm::distance(uv, at));
        glm::vec3 sum[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
        int n[2] = {0, 0};
        for (size_t k = 0; k < a.uvs.size(); ++k)
            if (glm::distance(a.uvs[k], at) < best + 1e-4f) {
                const int side = a.positions[k].x > 0;
                sum[side] += a.positions[k];
                ++n[side];
            }
        for (int side : {0, 1})
            if (n[side]) out.push_back(e->to_global(sum[side] / float(n[side])));
    }
    return out;
}

// The part of a picture around a point, clamped inside it.
Image crop(const Image& img, glm::vec2 centre) {
    Image out = Image::blank(CROP_W, CROP_H);
    const int x0 = std::clamp(int(centre.x) - CROP_W / 2, 0, img.width - CROP_W);
    const int y0 = std::clamp(int(centre.y) - CROP_H / 2, 0, img.height - CROP_H);
    for (int y = 0; y < CROP_H; ++y)
        for (int x = 0; x < CROP_W; ++x) out.set_pixel(x, y, img.pixel(x0 + x, y0 + y));
    return out;
}

struct Shot {
    const char* eyes;
    const char* mouth;
};
// Each eye state with the resting mouth, then the other mouths with open eyes.
const Shot SHOTS[] = {{"open", "card_soft"}, {"blink", "card_soft"}, {"happy", "card_soft"},
                      {"squint", "card_soft"}, {"open", "happy_soft"}, {"open", "o"}};

TEST_F(FaceRigRender, ClassicFacesInEveryEyeStateAndMouth) {
    test::HeroArgs args;
    const int h = CatView::height_for(RES);
    std::vector<Image> cells;
    for (int id = 0; id < AnimalModel::FIRST_HERO_SKIN; ++id) {
        SCOPED_TRACE(id);
        CatView* v = add_view(id, RES);
        AnimalModel& fig = *v->cat;
        ASSERT_NE(fig.legacy_face, nullptr);
        LegacyFace& rig = *fig.legacy_face;
        fig._next_blink = 100;
        fig.pose(0.0, "idle", 0.0, 0.0, 0.0);
        const Camera3D* cam = v->stage_camera();
        std::vector<glm::vec3> middles = eye_points(rig, glm::vec2(0.5f));
        ASSERT_EQ(middles.size(), id == 5 ? 1u : 2u) << "skin 5 wears its eye patch";
        std::vector<glm::vec2> eyes;
        for (const glm::vec3& p : middles) eyes.push_back(cam->project_to_pixels(p, RES, h));
        // Below the panda's eye, on its patch.
        std::vector<glm::vec2> patch;
        for (const glm::vec3& p : eye_points(rig, {0.5f, 0.84f})) patch.push_back(cam->project_to_pixels(p, RES, h));
        // Where skin 5's other eye would be: the mirror of its open one across the head.
        glm::vec2 covered{-100.0f};
        if (id == 5) {
            glm::vec3 local = glm::vec3(glm::inverse(fig.head->global_transform()) * glm::vec4(middles[0], 1.0f));
            local.x = -local.x;
            covered = cam->project_to_pixels(fig.head->to_global(local), RES, h);
        }
        const glm::vec2 head = cam->project_to_pixels(fig.head->global_position(), RES, h);
        std::vector<Image> shots;
        for (const Shot& s : SHOTS) {
            rig.set_eyes(s.eyes);
            for (auto& [state, part] : fig.mouths) part->set_visible(state == s.mouth);
            const Image img = render(v);
            const std::string eye_state = s.eyes;
            SCOPED_TRACE(std::string(s.eyes) + " " + s.mouth);
            for (const glm::vec2& e : eyes) {
                if (eye_state == "open") EXPECT_TRUE(near(img, e, "291a24", 24)) << "the pupil";
                if (eye_state == "blink") EXPECT_FALSE(near(img, e, "291a24", 18, 0)) << "no pupil";
            }
            // The panda's patch is dark in every state.
            if (id == 18)
                for (const glm::vec2& p : patch) EXPECT_LT(luminance(img.pixel(int(p.x), int(p.y))), 90.0f);
            // Skin 5's other eye is under the patch: no pupil there.
            if (id == 5) EXPECT_FALSE(near(img, covered, "291a24", 18)) << s.eyes;
            shots.push_back(img);
            cells.push_back(crop(img, head + glm::vec2(0, 6)));
        }
        // Skin 3 has no mouth: its mouth shots are the resting one. Every other skin's mouths differ.
        for (int k : {4, 5}) {
            const bool same = shots[0].rgba == shots[size_t(k)].rgba;
            EXPECT_EQ(same, id == 3) << SHOTS[k].mouth;
        }
        v->free_now();
        frame();
    }
    const std::string path = test::output_dir() + "/classic_faces.png";
    ASSERT_TRUE(io::save_png(test::sheet_of(cells, 12), path));
    std::printf("[faces] %zu cells written to %s\n", cells.size(), path.c_str());
}

}  // namespace
}  // namespace pz
