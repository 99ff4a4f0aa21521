// The five worlds of both diorama generations under Xvfb, through a camera
// that frames x -17..17 and y -2..9: corners in the world's background, and
// the key light's shadow behind a pillar.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/io/image.hpp"
#include "heroes/diorama.hpp"
#include "heroes/world_diorama_v6.hpp"
#include "hero_render_fixture.hpp"

namespace pz {
namespace {

using test::channel;
using test::luminance;

constexpr int W = 680, H = 220;  // 34 x 11 units at 20 px a unit

struct DioramaStage : test::ViewStage {
    // A view of its own with the test camera; the diorama in its world.
    View3D* host(Diorama*& d, bool second, int world) {
        auto* v = tree.root()->add<View3D>("DioramaView", W, H);
        v->set_transparent_background(false);
        // Looking down a little at the middle of the scene, so the islands'
        // caps show their tops (and the shadows on them).
        auto* cam = v->add<Camera3D>("Camera", 34.0f);
        const float pitch = glm::radians(-25.0f);
        cam->set_rotation({pitch, 0, 0});
        cam->set_position(glm::vec3(0, 3.5f, -2) + 30.0f * glm::vec3(0, -std::sin(pitch), std::cos(pitch)));
        cam->set_planes(1.0f, 60.0f);
        d = second ? static_cast<Diorama*>(v->add<WorldDioramaV6>()) : v->add<Diorama>();
        d->build(world);
        return v;
    }
};

bool close(uint32_t p, Color c, int tol) {
    auto ch = [](float v) { return int(std::lround(v * 255)); };
    return std::abs(int(channel(p, 0)) - ch(c.r)) <= tol && std::abs(int(channel(p, 1)) - ch(c.g)) <= tol &&
           std::abs(int(channel(p, 2)) - ch(c.b)) <= tol;
}

TEST_F(DioramaStage, FiveWorldsInBothGenerations) {
    Image sheet = Image::blank(2 * W, 5 * H, 0);
    for (int gen = 0; gen < 2; ++gen)
        for (int w = 0; w < 5; ++w) {
            SCOPED_TRACE(testing::Message() << "generation " << gen + 1 << " world " << w);
            Diorama* d = nullptr;
            View3D* v = host(d, gen == 1, w);
            const Image img = render(v);
            ASSERT_EQ(img.width, W);
            ASSERT_EQ(img.height, H);
            const Color bg = d->environment->settings().background;
            for (int x : {1, W - 2})
                for (int y : {1, H - 2}) EXPECT_TRUE(close(img.pixel(x, y), bg, 3)) << "corner " << x << "," << y;
            // Something stands in the scene: a good share of the middle is not background.
            int scene = 0;
            for (int y = H / 4; y < 3 * H / 4; ++y)
                for (int x = W / 4; x < 3 * W / 4; ++x) scene += !close(img.pixel(x, y), bg, 6);
            EXPECT_GT(scene, W * H / 32);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) sheet.set_pixel(gen * W + x, w * H + y, img.pixel(x, y));
            v->queue_free();
            tree.step(1.0 / 60.0);
        }
    std::filesystem::create_directories(test::output_dir());
    io::save_png(sheet, test::output_dir() + "/dioramas.png");
}

TEST_F(DioramaStage, TheKeyLightsShadowFallsBehindAPillar) {
    Diorama* d = nullptr;
    View3D* v = host(d, false, 0);
    // The lantern pillars of the middle island: follow the key light from
    // points up each shaft down to the grass cap behind it.
    std::vector<Pivot*> pillars;
    for (const auto& c : d->children())
        if (c->name().rfind("Pillar", 0) == 0) pillars.push_back(static_cast<Pivot*>(c.get()));
    ASSERT_EQ(pillars.size(), 2u) << [&] {
        std::string names;
        for (const auto& c : d->children()) names += c->name() + " ";
        return names;
    }();
    const glm::vec3 dir = d->key_light->direction();
    // The middle island's cap: an ellipsoid 0.44 sy above the island's centre.
    const glm::vec3 cap_c{0, 0.4f + 0.44f * 2.6f, -2}, cap_r{9.5f / 2, 0.55f / 2, 6.0f / 2};
    std::vector<glm::ivec2> spots;
    for (Pivot* pillar : pillars)
        for (float up : {0.5f, 0.8f, 1.1f, 1.4f, 1.7f}) {
            const glm::vec3 from = pillar->global_position() + glm::vec3(0, up, 0);
            for (float t = 0.4f; t < 20; t += 0.01f) {
                const glm::vec3 q = (from + dir * t - cap_c) / cap_r;
                if (glm::dot(q, q) > 1) continue;
                const glm::vec2 px = v->camera()->project_to_pixels(from + dir * t, W, H);
                spots.push_back({int(std::lround(px.x)), int(std::lround(px.y))});
                break;
            }
        }
    ASSERT_FALSE(spots.empty()) << "the light's rays meet the cap";
    const Image lit_on = render(v);
    d->key_light->set_cast_shadow(false);
    const Image lit_off = render(v);
    auto mean = [&](const Image& img, glm::ivec2 c) {
        float sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += luminance(img.pixel(c.x + dx, c.y + dy));
        return sum / 9;
    };
    float best = 1e9f;
    glm::ivec2 where{};
    for (glm::ivec2 c : spots) {
        const float ratio = mean(lit_on, c) / std::max(1.0f, mean(lit_off, c));
        if (ratio < best) best = ratio, where = c;
    }
    EXPECT_LE(best, 0.75f) << "darkest spot at " << where.x << "," << where.y;
    std::filesystem::create_directories(test::output_dir());
    io::save_png(lit_on, test::output_dir() + "/diorama_shadow_on.png");
    io::save_png(lit_off, test::output_dir() + "/diorama_shadow_off.png");
}

}  // namespace
}  // namespace pz
