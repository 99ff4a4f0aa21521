// The prize wheel dialog under Xvfb: PNGs in test-output/interface/ at rest,
// mid-spin, after a skin and a costume fallback, short of tokens and the odds
// dialog, at two window sizes; probes read the panels and the wedges.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/render_fixture.hpp"
#include "interface/render_probe.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "screens/catalog.hpp"
#include "screens/premium_spin_wheel.hpp"
#include "screens/spin_reward_card.hpp"
#include "screens/spin_rewards.hpp"
#include "shell/backend_host.hpp"
#include "shell/render_cache.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;
using testing::show;

std::filesystem::path out_dir() { return testing::test_output("interface"); }

// Tries seeds 1, 2, 3 and so on until the first draw of a fresh SpinRewards gives the wanted
// segment. The segment must be one that draw_index can return, as nothing else ends the search.
// The probe is used up by its draw, so callers build a new SpinRewards from the returned seed and
// their first draw then lands on that segment.
uint64_t seed_for(int segment) {
    for (uint64_t seed = 1;; ++seed) {
        SpinRewards probe(seed);
        if (probe.draw_index() == segment) return seed;
    }
}

// A portrait cache that holds one painted portrait for every skin.
class PaintedCache final : public RenderCache {
public:
    // The picture is a disc of radius 64 around (80, 88) with a second colour inside radius 20.
    // Pixel (80, 30) is 58 away and takes the outer colour; (80, 20) is 68 away and keeps the
    // blank value 0.
    PaintedCache() {
        Image img = Image::blank(160, 160, 0);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const double d = std::hypot(x - 80.0, y - 88.0);
                if (d < 64) img.set_pixel(x, y, d < 20 ? 0xfff4e9ffu : 0xff9a5cffu);
            }
        pic_ = Texture::from_image(std::move(img));
    }
    // The skin id is ignored, so a prize card gets a portrait whichever skin was drawn, and the
    // test does not depend on rendering one.
    TexturePtr texture(int) const override { return pic_; }

private:
    TexturePtr pic_;
};

struct Dialog : testing::WindowedGame {
    // The call to fresh sits in the base initialiser, so the old record files are gone before the
    // game is constructed. The body then hands the game its portrait cache and makes skin 0 the
    // sole owned one before the first frames run.
    Dialog(int w, int h, std::vector<std::string> args = {"--test-host"})
        : WindowedGame(fresh(std::move(args)), testing::fixed_window(w, h)) {
        auto* cache = game->add<PaintedCache>();
        game->render_cache = cache;
        game->store.data.owned = {0};
        run(3);
    }
    // Each picture starts from a new record, not from what the one before saved.
    static std::vector<std::string> fresh(std::vector<std::string> args) {
        // The backup goes too, as it would carry the earlier picture's record. Removing a file
        // that does not exist is no error here.
        for (const char* name : {"progress.json", "progress.json.bak"}) std::filesystem::remove(io::user_file(name));
        return args;
    }
    Interface& ui() { return *game->ui; }
    // Runs one frame first, so that changes made since the last frame are drawn before the
    // screenshot is taken. The same image is saved as a PNG and returned for the colour probes.
    Image shot(const std::string& name) {
        run(1);
        Image img = backend.screenshot();
        io::save_png(img, out_dir() / (name + ".png"));
        return img;
    }
    // Viewport units to screenshot pixels.
    double k(const Image& img) { return img.width / backend.viewport().visible_size().x; }
    // One scale, taken from the widths, serves both axes, so the view must be scaled evenly. In an
    // image twice as wide as the visible area, unit point {4, 4} reads pixel (8, 8); fractions are
    // cut off.
    Rgba at(const Image& img, Vec2 units) {
        const double s = k(img);
        return px(img, static_cast<int>(units.x * s), static_cast<int>(units.y * s));
    }
    // The motion setting is written before the dialog is opened, so the entry already runs under
    // it.
    void open(bool motion = true) {
        game->store.data.settings.motion = motion;
        ui().open_spin();
        run(30);  // the entry has settled
    }
};

bool near(Rgba p, Color c, int tol = 6) { return testing::near(p, c, tol); }

Vec2 inside(Control* c) { return c->screen_rect().position + Vec2{6, c->screen_rect().size.y * 0.5}; }

// Checks one pixel each of the frame, the stage, the odds panel and the GO button against its
// expected fill. An ASSERT in here leaves only this helper, not the test that called it; the
// failure is still recorded.
void probe_panels(Dialog& d, const Image& img, bool go_enabled) {
    auto& ctl = d.ui()._spin_ctl;
    // The outer frame is reached by climbing three parents from the stage, so a container added or
    // removed between them moves the probe to another node.
    auto* frame = dynamic_cast<Control*>(ctl.stage->parent()->parent()->parent());
    ASSERT_NE(frame, nullptr);
    // Each probe sits inside its panel's margin, clear of the rounded rim.
    const Rect2 f = frame->screen_rect();
    const Vec2 card{f.left() + 10, f.center().y};
    EXPECT_TRUE(near(d.at(img, card), Color::hex("201d48"))) << show(d.at(img, card));
    const Rect2 st = ctl.stage->screen_rect();
    const Vec2 stage = st.position + Vec2{26, 26};
    EXPECT_TRUE(near(d.at(img, stage), Color::hex("29255b"))) << show(d.at(img, stage));
    // The odds panel has no handle in _spin_ctl, so it is looked up by node name among the
    // siblings of the prize card.
    Node* odds = nullptr;
    for (const auto& c : ctl.card->parent()->children())
        if (c->name() == "SpinOdds") odds = c.get();
    ASSERT_NE(odds, nullptr);
    const Rect2 o = dynamic_cast<Control*>(odds)->screen_rect();
    const Vec2 panel{o.right() - 6, o.center().y};
    EXPECT_TRUE(near(d.at(img, panel), Color::hex("252052"))) << show(d.at(img, panel));
    const Rect2 g = ctl.go->screen_rect();
    const Rgba face = d.at(img, g.position + Vec2{8, 10});
    EXPECT_TRUE(near(face, Color::hex(go_enabled ? "ffd174" : "2f294e"))) << show(face);
}

TEST(SpinLook, AtRestAndTheShade) {
    for (auto [w, h, args, name] : std::vector<std::tuple<int, int, std::vector<std::string>, std::string>>{
             {1280, 720, {"--test-host"}, "spin_rest_1280x720"},
             {2400, 1080, {"--test-host", "--inset=90,0,90,40"}, "spin_rest_2400x1080"}}) {
        SCOPED_TRACE(name);
        Dialog d(w, h, args);
        ASSERT_TRUE(d.backend.is_open()) << "no window (is the test running under Xvfb?)";
        // Motion is off before the first picture as well, because the blend below is computed from
        // that picture and compared with the second.
        d.game->store.data.settings.motion = false;
        const Image before = d.shot(name + "_page");
        d.open(false);
        const Image img = d.shot(name);
        probe_panels(d, img, true);
        // The shade: 10112a at 80 % over the page, in a corner no dialog covers.
        const Vec2 corner{4, 4};
        const Rgba under = d.at(before, corner), over = d.at(img, corner);
        const Color shade = Color::hex("10112a");
        // s is a channel of the shade from 0 to 1, u a screenshot channel from 0 to 255. For the
        // shade's green, 0x11 or 17, over a page value of 200: 0.8 * 17 + 0.2 * 200 = 53.6,
        // rounded to 54.
        auto mix = [](double s, int u) { return static_cast<int>(std::lround(0.8 * s * 255 + 0.2 * u)); };
        EXPECT_LE(std::abs(over.r - mix(shade.r, under.r)), 6) << show(over) << " over " << show(under);
        EXPECT_LE(std::abs(over.g - mix(shade.g, under.g)), 6);
        EXPECT_LE(std::abs(over.b - mix(shade.b, under.b)), 6);
        // The dialog sits inside the safe area.
        const Rect2 safe = d.ui().safe_rect();
        auto* box = dynamic_cast<Control*>(d.ui().modal_roots[1].get());
        // At least 31 units must stay free on the left and the right of the safe area; top and
        // bottom are not checked.
        EXPECT_GE(box->screen_rect().left(), safe.left() + 31);
        EXPECT_LE(box->screen_rect().right(), safe.right() - 31);
    }
}

// Locking wedge i puts it at the top, and the indices run clockwise in steps of 45 degrees. With y
// growing downwards, the probes therefore expect i + 4 at the bottom, i + 2 on the right and i + 6
// on the left, modulo 8. For i = 3 these are wedges 7, 5 and 1.
TEST(SpinLook, WedgesUnderTheProbesAfterEachLock) {
    Dialog d(1280, 720);
    d.open(false);
    PremiumSpinWheel* wheel = d.ui()._spin_ctl.wheel.get();
    ASSERT_NE(wheel, nullptr);
    for (int i = 0; i < 8; ++i) {
        wheel->lock_result(i);
        const Image img = d.shot("spin_lock_" + std::to_string(i));
        const Vec2 c = wheel->screen_rect().center();
        // Scaling the radius with the art keeps the probes on the same spot of the wedges whatever
        // size the wheel is drawn at.
        const double r = 160 * wheel->art_scale();
        const std::vector<std::pair<Vec2, int>> probes = {
            {{0, r}, (i + 4) % 8}, {{r, 0}, (i + 2) % 8}, {{-r, 0}, (i + 6) % 8}};
        for (const auto& [off, wedge] : probes) {
            const Rgba p = d.at(img, c + off);
            EXPECT_TRUE(near(p, Color::hex(PremiumSpinWheel::WEDGE_FILLS[static_cast<size_t>(wedge)])))
                << "lock " << i << " wedge " << wedge << ": " << show(p);
        }
    }
}

TEST(SpinLook, MidSpinAndThePrizes) {
    {
        Dialog d(1280, 720);
        d.game->store.data.tokens = 200;
        d.open(true);
        d.ui()._spin_ctl.go->activate();
        for (int f = 0; f < 72; ++f) d.run(1);  // 1.2 s
        const Image img = d.shot("spin_mid_1280x720");
        // The spin must still be running after 72 frames, and the GO button is expected in its
        // disabled colour meanwhile.
        EXPECT_TRUE(d.ui().spin_busy);
        probe_panels(d, img, false);
    }
    {
        Dialog d(1280, 720);
        // Swapped in before GO is pressed, so the spin draws from the chosen seed and lands on
        // segment 7, the skin prize.
        d.ui()._spin_rewards = std::make_shared<SpinRewards>(seed_for(7));
        d.open(false);
        d.ui()._spin_ctl.go->activate();
        d.run(40);
        SpinRewardCard* card = d.ui()._spin_ctl.card.get();
        ASSERT_EQ(card->tag->text(), "HADIAH TERSIMPAN");
        EXPECT_TRUE(card->portrait_showing());
        d.shot("spin_skin_1280x720");
    }
    {
        Dialog d(2400, 1080, {"--test-host", "--inset=90,0,90,40"});
        // With all priced items owned, segment 5 has no costume left to give and pays 60 coins
        // instead. The items are added before the dialog opens, because the wedge caption is
        // already expected to read "60" before the spin.
        for (const auto& [slot, item] : Catalog::priced_items())
            d.game->store.data.owned_items.push_back(Catalog::item_key(slot, item->id));
        d.ui()._spin_rewards = std::make_shared<SpinRewards>(seed_for(5));
        d.open(false);
        EXPECT_EQ(d.ui()._spin_ctl.wheel->caption(5), "60");
        d.ui()._spin_ctl.go->activate();
        d.run(40);
        EXPECT_EQ(d.ui()._spin_ctl.card->title->text(), "+60 coin");
        d.shot("spin_costume_fallback_2400x1080");
    }
}

TEST(SpinLook, ShortOfTokensAndTheOdds) {
    Dialog d(1280, 720);
    d.game->store.data.tokens = 10;
    // Stamping the free spin with the rig's present time rules it out, and 10 tokens do not cover
    // a paid one, so the title reports the shortage and GO shows its disabled face.
    d.game->store.data.last_free_spin = d.clock.unix_time();
    d.open(false);
    EXPECT_EQ(d.ui()._spin_ctl.card->title->text(), "Token kurang");
    const Image img = d.shot("spin_short_1280x720");
    probe_panels(d, img, false);
    d.ui()._open_spin_odds();
    d.run(30);
    const Image odds = d.shot("spin_odds_1280x720");
    // Looked up again after the odds dialog has opened, since index 1 now has to be that dialog's
    // box; its first child is the frame to probe.
    auto* box = dynamic_cast<Control*>(d.ui().modal_roots[1].get());
    Control* frame = box->child_controls().front();
    const Rect2 f = frame->screen_rect();
    const Vec2 margin{f.left() + 10, f.center().y};
    EXPECT_TRUE(near(d.at(odds, margin), Color::hex("201d48"))) << show(d.at(odds, margin));
    // The larger window yields only a picture; no colours are probed in it.
    Dialog big(2400, 1080, {"--test-host", "--inset=90,0,90,40"});
    big.open(false);
    big.ui()._open_spin_odds();
    big.run(30);
    big.shot("spin_odds_2400x1080");
}

}  // namespace
}  // namespace pz
