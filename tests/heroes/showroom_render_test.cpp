// The avatar frames, the showroom's decorative layer and the lobby hero stage
// under Xvfb, probed where their shapes are drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/backend/sfml_backend.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/texture_rect.hpp"
#include "heroes/avatar_frame.hpp"
#include "heroes/lobby_hero_stage.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "shell/backend_host.hpp"

namespace pz {
namespace {

using testing::pixel_close_to;

const Color SHEET = Color::hex("1d2340");
const Color MARKER = Color::hex("ff00c8");

struct Sheet {
    SfmlBackend backend;
    SceneTree tree;
    Control* root = nullptr;
    Sheet() : backend(testing::fixed_window(1280, 720)) {
        backend.attach(tree);
        auto* bg = tree.root()->add<ColorRect>(SHEET);
        bg->set_size({1280, 720});
        root = bg;
    }
    ~Sheet() {
        tree.root()->free_children();
        backend.detach();
    }
    Image shot(const char* name) {
        tree.step(1.0 / 60);
        Image img = backend.screenshot();
        std::filesystem::create_directories("test-output");
        io::save_png(img, std::string("test-output/") + name);
        return img;
    }
    uint32_t at(const Image& img, Vec2 p) const {
        const double k = backend.viewport().scale();
        return img.pixel(int(std::floor(p.x * k)), int(std::floor(p.y * k)));
    }
};

// A portrait of the character view's shape: blue, with a marker disc where
// the circle's centre samples it (0.536 of the height from the top).
TexturePtr test_portrait() {
    Image img = Image::blank(100, 125, 0x3d6fd0ff);
    for (int y = 0; y < 125; ++y)
        for (int x = 0; x < 100; ++x) {
            if (std::hypot(x + 0.5 - 50, y + 0.5 - 0.536 * 125) < 7) img.set_pixel(x, y, 0xff00c8ff);
            if (y < 20) img.set_pixel(x, y, 0xffffffff);  // headroom the crop leaves out
        }
    return Texture::from_image(std::move(img));
}

TEST(ShowroomRender, TheNineBordersAtRestAndHalfASecondOn) {
    Sheet sheet;
    ASSERT_TRUE(sheet.backend.is_open()) << "no window (is the test running under Xvfb?)";
    constexpr double CELL = 138, SIDE = 120;
    const TexturePtr face = test_portrait();
    std::vector<AvatarFrame*> frames;
    for (int row = 0; row < 2; ++row)
        for (int b = 0; b < AvatarFrame::BORDER_COUNT; ++b) {
            auto* f = sheet.root->add<AvatarFrame>();
            f->set_position({14 + CELL * b, 60 + 200.0 * row});
            f->set_size({SIDE, SIDE});
            f->set_border(b);
            f->set_texture(face);
            if (row == 1) f->_process(0.5);  // half a second on
            f->set_process(false);
            frames.push_back(f);
        }
    // The photo alone, for a border from a peer that names none.
    auto* alone = sheet.root->add<AvatarFrame>();
    alone->set_position({14, 480});
    alone->set_size({SIDE, SIDE});
    alone->set_border(12);
    alone->set_texture(face);
    alone->set_process(false);
    Image img = sheet.shot("avatar_frames.png");
    ASSERT_FALSE(img.empty());

    for (AvatarFrame* f : frames) {
        const Vec2 c = f->position() + f->size() * 0.5;
        EXPECT_TRUE(pixel_close_to(sheet.at(img, c), MARKER, 24)) << "border " << f->border << " t " << f->time();
    }
    EXPECT_TRUE(pixel_close_to(sheet.at(img, alone->position() + Vec2{60, 60}), MARKER, 24));
    const AvatarFrame::Geometry g = frames[0]->geometry();
    for (int row = 0; row < 2; ++row) {
        const Vec2 kayu = frames[row * 9]->position() + g.c;
        // Kayu's ring with its light middle line, the same at any time.
        EXPECT_TRUE(pixel_close_to(sheet.at(img, kayu + Vec2{g.ring, 0}), Color::hex("ffd9a0"), 12)) << row;
        EXPECT_TRUE(pixel_close_to(sheet.at(img, kayu + Vec2{g.ring + 0.33 * g.w, 0}), Color::hex("b07a45"), 12));
        EXPECT_TRUE(pixel_close_to(sheet.at(img, kayu - Vec2{g.ring + 0.33 * g.w, 0}), Color::hex("b07a45"), 12));
        // The sultan's crown above the ring.
        const Vec2 sultan = frames[row * 9 + 7]->position() + g.c;
        EXPECT_TRUE(pixel_close_to(sheet.at(img, sultan + Vec2{0, -1.32 * g.r + 0.02 * g.s}), Color::hex("ffc93c"), 12));
    }
    // No ring around the photo of an unknown border.
    EXPECT_TRUE(pixel_close_to(sheet.at(img, alone->position() + g.c + Vec2{g.ring, 0}), SHEET, 6));
}

TEST(ShowroomRender, TheDecorativeLayerAndTheStageAtEachTier) {
    Sheet sheet;
    auto bd = Showroom::backdrop();
    TextureRect* wash = bd.get();
    sheet.root->add_child(std::move(bd));
    wash->set_size({1280, 720});
    Showroom* layers[2];
    for (int i = 0; i < 2; ++i) {
        auto* l = sheet.root->add<Showroom>();
        l->set_position({20 + 330.0 * i, 20});
        l->set_size({300, 320});
        l->set_accent(Showroom::family_color(24));
        l->set_podium_y(i == 0 ? 0.8 : -1);
        layers[i] = l;
    }
    LobbyHeroStage* stages[3];
    for (int i = 0; i < 3; ++i) {
        auto* s = sheet.root->add<LobbyHeroStage>();
        s->set_position({20 + 420.0 * i, 360});
        s->set_size({400, 340});
        auto* hero = s->add<Control>();
        hero->set_size({400, 340});
        s->follow(hero);
        s->configure(i, 2, false, false, false);
        stages[i] = s;
    }
    Image img = sheet.shot("showroom_kit.png");
    ASSERT_FALSE(img.empty());

    // The podium's lighter top where the preview's feet stand; none without podium_y.
    const Vec2 top0 = layers[0]->position() + Vec2{150, 0.8 * 320};
    const Vec2 top1 = layers[1]->position() + Vec2{150, 0.8 * 320};
    EXPECT_TRUE(pixel_close_to(sheet.at(img, top0), Color::hex("697fc9"), 10));
    EXPECT_FALSE(pixel_close_to(sheet.at(img, top1), Color::hex("697fc9"), 30));

    for (LobbyHeroStage* s : stages) {
        const Vec2 c = s->position() + s->contact;
        EXPECT_TRUE(pixel_close_to(sheet.at(img, c), Color::hex("f4efdc"), 8)) << "tier " << s->tier;
        EXPECT_TRUE(pixel_close_to(sheet.at(img, c + Vec2{0.93 * s->radius, 0}), Color::hex("e3e1cd"), 8)) << s->tier;
    }
    // The aura brightens the air above the podium from tier 1 up; tier 0 shows the wash alone.
    auto luma = [&](LobbyHeroStage* s) {
        const uint32_t p = sheet.at(img, s->position() + s->centre);
        return int(p >> 24) + int((p >> 16) & 255) + int((p >> 8) & 255);
    };
    const uint32_t bare = sheet.at(img, stages[0]->position() + stages[0]->centre);
    const uint32_t wash_here = Showroom::wash()->image().pixel(
        int(127 * (stages[0]->position().x + stages[0]->centre.x) / 1280),
        int(63 * (stages[0]->position().y + stages[0]->centre.y) / 720));
    EXPECT_TRUE(pixel_close_to(bare, Color::rgba8(wash_here >> 24, (wash_here >> 16) & 255, (wash_here >> 8) & 255), 10));
    EXPECT_GT(luma(stages[1]), luma(stages[0]) + 40);
    EXPECT_GT(luma(stages[2]), luma(stages[1]));
}

}  // namespace
}  // namespace pz
