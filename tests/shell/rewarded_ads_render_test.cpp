// The out-of-lives dialog under Xvfb, with a ready advert plug-in (the revive
// button shows) and without one (no advert button).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/io/image.hpp"
#include "engine/ui/button.hpp"
#include "interface/interface.hpp"
#include "play/player.hpp"
#include "shell/backend_host.hpp"
#include "shell/rewarded_ads.hpp"
#include "shell/scripted_ad_plugin.hpp"

namespace pz {
namespace {

using testing::pixel_close_to;
using testing::ScriptedAdPlugin;
using testing::WindowedGame;

struct Dialog {
    Image shot;
    Rect2 revive;  // on screen, in pixels; empty when there is no advert button
    Rect2 lobby;
    Color face;    // the revive button's face
};

Dialog out_of_lives(bool with_plugin) {
    Dialog out;
    WindowedGame rig;
    Game& g = *rig.game;
    if (with_plugin) EXPECT_TRUE(g.ads->configure(g.add<ScriptedAdPlugin>()));
    g.start_level(0);
    rig.run(2);
    for (int i = 0; i < 3 && !g.exhausted; ++i) {
        g.kill_player("x");
        for (int f = 0; f < 120 && g.player && g.player->is_dying() && !g.exhausted; ++f) rig.run(1);
    }
    rig.run(40);  // the dialog's entrance
    EXPECT_TRUE(g.exhausted);
    EXPECT_EQ(g.ui->modal_kind, "lives");
    out.shot = rig.backend.screenshot();
    const double scale = rig.backend.viewport().scale();
    auto on_screen = [scale](const Rect2& r) { return Rect2{r.position * scale, r.size * scale}; };
    if (auto* b = dynamic_cast<Button*>(g.ui->find_child("ReviveButton", true)); b && b->is_visible_in_tree()) {
        out.revive = on_screen(b->global_rect());
        out.face = b->style(b->draw_state()).bg_color();
    }
    if (Button* l = g.ui->find_button("KE LOBI")) out.lobby = on_screen(l->global_rect());
    return out;
}

TEST(AdvertsRender, TheReviveButtonShowsOnlyWithAReadyPlugin) {
    const Dialog with = out_of_lives(true);
    const Dialog without = out_of_lives(false);
    ASSERT_FALSE(with.shot.empty());
    ASSERT_FALSE(without.shot.empty());
    ASSERT_GT(with.revive.size.x, 0) << "no advert button with a ready plug-in";
    EXPECT_EQ(without.revive.size.x, 0) << "an advert button without a plug-in";
    // The button's face shows a little inside its left edge, level with its middle.
    const Vec2 probe{with.revive.position.x + 12, with.revive.position.y + with.revive.size.y / 2};
    EXPECT_TRUE(pixel_close_to(with.shot.pixel(static_cast<int>(probe.x), static_cast<int>(probe.y)), with.face, 8));
    // Without it the dialog is shorter: the lobby button sits higher.
    EXPECT_LT(without.lobby.position.y + 1, with.lobby.position.y);

    // Both side by side, for a look.
    Image sheet = Image::blank(with.shot.width + without.shot.width, std::max(with.shot.height, without.shot.height));
    for (int y = 0; y < with.shot.height; ++y)
        for (int x = 0; x < with.shot.width; ++x) sheet.set_pixel(x, y, with.shot.pixel(x, y));
    for (int y = 0; y < without.shot.height; ++y)
        for (int x = 0; x < without.shot.width; ++x) sheet.set_pixel(with.shot.width + x, y, without.shot.pixel(x, y));
    std::filesystem::create_directories("test-output");
    io::save_png(sheet, "test-output/out_of_lives_adverts.png");
}

}  // namespace
}  // namespace pz
