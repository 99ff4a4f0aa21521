// The showroom, the skin preview, the older collection and the dressing room
// under Xvfb at two window sizes (the wide one with safe-area insets). PNGs go
// to test-output/interface/; probes read card faces, button fills, the older
// page's mythic frame and glow, and the live stage's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/canvas/render_fixture.hpp"
#include "interface/render_probe.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/ui.hpp"
#include "heroes/cat_model.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_v126_fx.hpp"
#include "shell/backend_host.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;
using testing::near;
using testing::show;

std::filesystem::path out_dir() { return testing::test_output("interface"); }

struct Size {
    int w, h;
    const char* inset;
    const char* tag;
};
const Size SIZES[] = {{1280, 720, "", "1280x720"}, {2400, 1080, "--inset=90,0,120,30", "2400x1080"}};

struct Window : testing::WindowedGame {
    Window(const Size& s, bool legacy = false) : WindowedGame(args(s, legacy), testing::fixed_window(s.w, s.h)) {
        game->store.data.settings.motion = false;
        run(2);
    }
    static std::vector<std::string> args(const Size& s, bool legacy) {
        std::vector<std::string> a = {"--test-host"};
        if (*s.inset) a.push_back(s.inset);
        if (legacy) a.push_back("--legacy-ui");
        return a;
    }
    Image shot(const std::string& name) {
        run(4);
        Image img = backend.screenshot();
        io::save_png(img, out_dir() / (name + ".png"));
        scale = img.height / host->viewport()->visible_size().y;
        return img;
    }
    Interface& ui() { return *game->ui; }
    Control* named(const std::string& n) { return dynamic_cast<Control*>(ui().find_child(n, true)); }
    // A point in a control given in fractions of its size, in picture pixels.
    Rgba at(const Image& img, Control* c, double fx, double fy, double dx = 0, double dy = 0) {
        const Rect2 r = c->screen_rect();
        return px(img, static_cast<int>((r.left() + fx * r.size.x + dx) * scale),
                  static_cast<int>((r.top() + fy * r.size.y + dy) * scale));
    }
    // Pixels of a control's rectangle (its upper `share` only) near a colour.
    int count_near(const Image& img, Control* c, Color colour, int tol, double share = 1.0) {
        const Rect2 r = c->screen_rect();
        int n = 0;
        for (int y = static_cast<int>(r.top() * scale); y < static_cast<int>((r.top() + share * r.size.y) * scale); ++y)
            for (int x = static_cast<int>(r.left() * scale); x < static_cast<int>(r.right() * scale); ++x)
                if (near(px(img, x, y), colour, tol)) ++n;
        return n;
    }
    double scale = 1;
};

TEST(ShowroomLook, CardsButtonsAndTheStage) {
    for (const Size& s : SIZES) {
        SCOPED_TRACE(s.tag);
        Window w(s);
        ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
        w.game->store.data.coins = 1000;
        w.game->show_store();
        const Image first = w.shot(std::string("showroom_skin24_") + s.tag);
        // An unselected card and the selected one.
        Control* other = w.named("Card30");
        Control* chosen = w.named("Card24");
        ASSERT_TRUE(other && chosen);
        EXPECT_TRUE(near(w.at(first, other, 0, 0.5, 6), Showroom::INDIGO, 8)) << show(w.at(first, other, 0, 0.5, 6));
        const Color sel = Showroom::INDIGO.lerp(Showroom::VIOLET, 0.72f);
        EXPECT_TRUE(near(w.at(first, chosen, 0, 0.5, 7), sel, 8)) << show(w.at(first, chosen, 0, 0.5, 7));
        const Color edge = ui_v126_fx::rarity_color("common").lightened(0.18f);
        // The box blends its border into the fill: the pure tint is its outer
        // pixel, which a scaled window's edge coverage softens a little more.
        bool rim = false;
        const int rim_tol = w.scale > 1.01 ? 20 : 8;
        for (double dx = -0.5; dx <= 2.5; dx += 0.5) rim = rim || near(w.at(first, chosen, 0, 0.5, dx), edge, rim_tol);
        EXPECT_TRUE(rim) << show(w.at(first, chosen, 0, 0.5, 0.5));
        // The equipped skin: the main button stands disabled in navy.
        Control* main = w.named("ShowroomMain");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(near(w.at(first, main, 0, 0.5, 10), Showroom::NAVY, 8)) << show(w.at(first, main, 0, 0.5, 10));
        // The stage shows skin 24's fur; after a press on card 48, Viva's.
        Control* stage = w.ui().showroom_refs.stage.get();
        ASSERT_NE(stage, nullptr);
        const Color fur24 = Color::hex(AnimalModel::fur_of(24)), fur48 = Color::hex(AnimalModel::fur_of(48));
        const int before24 = w.count_near(first, stage, fur24, 40), before48 = w.count_near(first, stage, fur48, 40);
        EXPECT_GT(before24, 300);
        dynamic_cast<Button*>(w.named("Card48"))->activate();
        const Image swapped = w.shot(std::string("showroom_skin48_") + s.tag);
        const int after24 = w.count_near(swapped, stage, fur24, 40), after48 = w.count_near(swapped, stage, fur48, 40);
        EXPECT_LT(after24, before24 / 2) << before24 << " -> " << after24;
        EXPECT_GT(after48, before48 + 300) << before48 << " -> " << after48;
        // An affordable locked skin reads gold; an owned one mint.
        EXPECT_TRUE(near(w.at(swapped, main, 0, 0.5, 10), Showroom::GOLD, 8)) << show(w.at(swapped, main, 0, 0.5, 10));
        dynamic_cast<Button*>(w.named("Card1"))->activate();
        const Image owned = w.shot(std::string("showroom_owned_") + s.tag);
        EXPECT_TRUE(near(w.at(owned, main, 0, 0.5, 10), Showroom::MINT, 8)) << show(w.at(owned, main, 0, 0.5, 10));
        w.ui().find_button("BERUANG")->activate();
        w.shot(std::string("showroom_bear_") + s.tag);
    }
}

TEST(ShowroomLook, TheSkinPreviewDialog) {
    for (const Size& s : SIZES) {
        SCOPED_TRACE(s.tag);
        Window w(s);
        ASSERT_TRUE(w.backend.is_open());
        w.game->store.data.diamonds = 20;
        w.game->show_store();
        w.ui().open_skin_preview(29);
        const Image locked = w.shot(std::string("skin_preview_diamond_") + s.tag);
        Control* action = w.named("PreviewAction");
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(near(w.at(locked, action, 0, 0.5, 10), Showroom::NAVY, 8)) << show(w.at(locked, action, 0, 0.5, 10));
        // The hint lies over the scene at its top left.
        Control* scene = w.named("Scene");
        Control* hint = w.named("PreviewHint");
        ASSERT_TRUE(scene && hint);
        EXPECT_NEAR(hint->screen_rect().left() - scene->screen_rect().left(), 15, 0.5);
        EXPECT_NEAR(hint->screen_rect().top() - scene->screen_rect().top(), 11, 0.5);
        w.ui().open_skin_preview(24);
        const Image worn = w.shot(std::string("skin_preview_equipped_") + s.tag);
        Control* stage = w.named("PreviewStage");
        ASSERT_NE(stage, nullptr);
        EXPECT_GT(w.count_near(worn, stage, Color::hex(AnimalModel::fur_of(24)), 40), 300);
    }
}

TEST(ShowroomLook, TheOlderCollection) {
    for (const Size& s : SIZES) {
        SCOPED_TRACE(s.tag);
        Window w(s, true);
        ASSERT_TRUE(w.backend.is_open());
        w.game->show_store();
        w.run(2);
        // Down to the second row, where the mythic card stands.
        Control* mythic = w.named("Skin29");
        auto* list = dynamic_cast<TouchScroll*>(w.named("SkinList"));
        ASSERT_TRUE(mythic && list);
        list->scroll_to(mythic->position().y - 40);
        const Image img = w.shot(std::string("older_collection_") + s.tag);
        Control* common = w.named("Skin27");  // epic: the same row, no glow
        ASSERT_TRUE(mythic && common);
        EXPECT_TRUE(near(w.at(img, mythic, 0, 0.5, 3), Color::hex("ff4fd8"), 8)) << show(w.at(img, mythic, 0, 0.5, 3));
        // The glow: outside the frame the page is pinker than beside a common card.
        const Rgba glow = w.at(img, mythic, 0, 0.5, -5), plain = w.at(img, common, 0, 0.5, -5);
        EXPECT_GT((glow.r + glow.b) - 2 * glow.g, (plain.r + plain.b) - 2 * plain.g + 20) << show(glow) << " vs " << show(plain);
    }
}

TEST(ShowroomLook, TheDressingRoom) {
    for (const Size& s : SIZES) {
        SCOPED_TRACE(s.tag);
        Window w(s);
        ASSERT_TRUE(w.backend.is_open());
        w.game->store.data.coins = 100;
        w.game->show_wardrobe();
        Interface& ui = w.ui();
        // The head's top region with no hat, then with the crown.
        Control* stage = ui.wardrobe_preview.get();
        ASSERT_NE(stage, nullptr);
        const Image bare = w.shot(std::string("wardrobe_no_hat_") + s.tag);
        ui.wardrobe_buttons.at("crown")->activate();
        const Image crowned = w.shot(std::string("wardrobe_crown_") + s.tag);
        const Rect2 r = stage->screen_rect();
        int changed = 0, total = 0;
        for (int y = static_cast<int>(r.top() * w.scale); y < static_cast<int>((r.top() + 0.4 * r.size.y) * w.scale); ++y)
            for (int x = static_cast<int>((r.left() + 0.25 * r.size.x) * w.scale);
                 x < static_cast<int>((r.right() - 0.25 * r.size.x) * w.scale); ++x, ++total) {
                const Rgba a = px(bare, x, y), b = px(crowned, x, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++changed;
            }
        ASSERT_GT(total, 0);
        EXPECT_GE(changed, total * 3 / 100) << changed << " of " << total;
        // Phoenix Flame Wings tried with too few coins; then the chooser.
        ui._choose_category();
        ui.find_button("SAYAP")->activate();
        ui.wardrobe_buttons.at("phoenix")->activate();
        w.shot(std::string("wardrobe_phoenix_") + s.tag);
        ui._choose_category();
        w.shot(std::string("wardrobe_chooser_") + s.tag);
    }
}

}  // namespace
}  // namespace pz
