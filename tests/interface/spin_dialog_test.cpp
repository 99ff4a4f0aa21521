// The prize wheel dialog over a hub in its lobby: the main button's price
// and state, a spin's presentation and its cancellation, the advert offers,
// the odds dialog, the layout on resize and the demo advert.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/io/file.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/page_rig.hpp"
#include "screens/catalog.hpp"
#include "screens/premium_spin_wheel.hpp"
#include "screens/spin_prize_art.hpp"
#include "screens/spin_reward_card.hpp"
#include "screens/spin_rewards.hpp"
#include "shell/rewarded_ads.hpp"
#include "shell/scripted_ad_plugin.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedAdPlugin;

// Builds a game in its lobby with a chosen advert setup and a repeatable draw. The accessors read
// the interface's current controls on each call, because closing the dialog empties them and
// opening it again fills them anew.
struct SpinRig : testing::PageRig {
    // Null when the rig is built without adverts, so only tests that keep the default may use it.
    ScriptedAdPlugin* plugin = nullptr;
    explicit SpinRig(bool adverts = true, uint64_t seed = 5) {
        if (adverts) {
            plugin = g().add<ScriptedAdPlugin>();
            EXPECT_TRUE(g().ads->configure(plugin));
        }
        // The seeded source replaces the interface's own before a dialog opens, so the draws
        // repeat from run to run.
        ui()._spin_rewards = std::make_shared<SpinRewards>(seed);
        // Only skin 0 is owned, which leaves skins in the prize pool and gives the tests a known
        // starting count.
        g().store.data.owned = {0};
        run(2);
    }
    ProgressRecord& rec() { return g().store.data; }
    Interface::SpinControls& ctl() { return ui()._spin_ctl; }
    Button* go() { return ctl().go.get(); }
    PremiumSpinWheel* wheel() { return ctl().wheel.get(); }
    SpinRewardCard* card() { return ctl().card.get(); }
    // A failed ASSERT in a helper ends only the helper and not the test that called it; the same
    // holds for spin().
    void open() {
        ui().open_spin();
        run(1);
        ASSERT_EQ(ui().modal_kind, "spin");
    }
    void spin() {
        ASSERT_NE(go(), nullptr);
        // A disabled button would make the press meaningless, so its text is printed to show which
        // state blocked the spin.
        ASSERT_FALSE(go()->is_disabled()) << go()->text();
        go()->activate();
    }
    int shades() const {
        int n = 0;
        for (const auto& c : game->ui->children())
            if (c->name() == "Shade") ++n;
        return n;
    }
    // A second store reads the save file from the same path, so the result shows what was really
    // written and not what the running game holds in memory.
    ProgressRecord on_disk() {
        ProgressStore again(g().store.save_path, clock, io::packaged("data/skins.json"));
        again.load_progress();
        return again.data;
    }
};

TEST(SpinDialog, FreeOnceThenTokens) {
    SpinRig rig;
    // With no tokens, only the daily free spin is possible, and after it the button must change to
    // the price and stay disabled.
    rig.rec().tokens = 0;
    rig.open();
    EXPECT_EQ(rig.go()->text(), "PUTAR GRATIS (HARIAN)");
    EXPECT_EQ(rig.card()->title->text(), "Siap berputar");
    rig.spin();
    EXPECT_TRUE(rig.ui().spin_busy);
    EXPECT_TRUE(rig.go()->is_disabled());
    for (const auto& ad : rig.ctl().ads) EXPECT_TRUE(ad->is_disabled());
    // Closing remains possible during a spin, since the prize is already stored; only the buttons
    // that would start something new are locked.
    EXPECT_FALSE(rig.ctl().close->is_disabled());
    EXPECT_EQ(rig.card()->title->text(), "Roda berputar…");
    EXPECT_EQ(rig.card()->message->text(), "Hadiah sudah tersimpan.");
    EXPECT_TRUE(rig.wheel()->rolling());
    // Saved before the wheel moves.
    EXPECT_EQ(rig.on_disk().spin_count, 1);
    EXPECT_EQ(rig.rec().spin_count, 1);
    rig.run_seconds(1.0);
    EXPECT_TRUE(rig.ui().spin_busy);
    // While the wheel rolls, -1 means that no sector has been revealed yet. By 3.1 seconds in all
    // the spin is over and the sector under the pointer must be the selected one.
    EXPECT_EQ(rig.wheel()->selected, -1);
    rig.run_seconds(2.1);
    EXPECT_FALSE(rig.ui().spin_busy);
    EXPECT_GE(rig.wheel()->selected, 0);
    EXPECT_EQ(rig.wheel()->index_at_pointer(), rig.wheel()->selected);
    EXPECT_EQ(rig.card()->tag->text(), "HADIAH TERSIMPAN");
    EXPECT_TRUE(rig.card()->tag->is_visible());
    EXPECT_EQ(rig.go()->text(), "PUTAR  (50 TOKEN)");
    EXPECT_TRUE(rig.go()->is_disabled());
    // A shown prize is not overwritten by the shortage; the ready card is.
    EXPECT_NE(rig.card()->title->text(), "Token kurang");
    rig.ui().open_spin();
    EXPECT_EQ(rig.ctl().card->title->text(), "Token kurang");
    EXPECT_EQ(rig.ctl().card->message->text(), "Spin berikutnya perlu 50 token.");
}

TEST(SpinDialog, ClosingMidSpinKeepsThePrizeAndShowsNothingLater) {
    SpinRig rig;
    // The first spin is the free one and leaves all 80 tokens. If it had charged 50, the remaining
    // 30 would keep the button disabled when the dialog is opened again.
    rig.rec().tokens = 80;
    rig.open();
    const int64_t coins = rig.rec().coins;
    const size_t items = rig.rec().owned_items.size(), skins = rig.rec().owned.size();
    rig.spin();
    rig.run_seconds(1.2);
    ASSERT_TRUE(rig.ui().spin_busy);
    rig.press("TUTUP");
    EXPECT_EQ(rig.ui().modal_kind, "");
    EXPECT_FALSE(rig.ui().spin_busy);
    EXPECT_TRUE(rig.ctl().empty());
    EXPECT_EQ(rig.shades(), 0);
    const int rebuilds = rig.ui().rebuild_count();
    // This runs past the moment when the abandoned spin would have ended, so a reveal still
    // waiting would act now, on a dialog that is gone.
    rig.run_seconds(3);
    EXPECT_EQ(rig.ui().rebuild_count(), rebuilds);
    rig.open();
    EXPECT_FALSE(rig.go()->is_disabled());
    EXPECT_EQ(rig.go()->text(), "PUTAR  (50 TOKEN)");
    EXPECT_EQ(rig.card()->title->text(), "Siap berputar");
    rig.run_seconds(3);
    EXPECT_EQ(rig.card()->title->text(), "Siap berputar");  // no late reveal
    EXPECT_EQ(rig.wheel()->playing_cue(), "");              // and no prize cue
    EXPECT_EQ(rig.wheel()->selected, -1);
    const ProgressRecord& r = rig.rec();
    // Each comparison counts as 0 or 1, so a sum of 1 means exactly one of coins, costumes and
    // skins changed. A lost prize would give 0.
    const int prizes = (r.coins != coins) + (r.owned_items.size() != items) + (r.owned.size() != skins);
    EXPECT_EQ(prizes, 1);
    EXPECT_EQ(r.spin_count, 1);
    EXPECT_EQ(rig.on_disk().spin_count, 1);
}

TEST(SpinDialog, TheOddsDialogAbandonsTheSpinAndComesBackIdle) {
    SpinRig rig;
    // The free spin leaves these 30 tokens, 20 below the price, which is why the dialog comes back
    // with the shortage card.
    rig.rec().tokens = 30;
    rig.open();
    rig.spin();
    rig.run_seconds(0.8);
    rig.press("RINCIAN PELUANG");
    EXPECT_EQ(rig.ui().modal_kind, "spin_odds");
    EXPECT_FALSE(rig.ui().spin_busy);
    EXPECT_EQ(rig.shades(), 1);
    EXPECT_TRUE(rig.shows("Peluang Spin Hoki"));
    EXPECT_TRUE(rig.shows("Coin: 98.0%   •   Kostum: 1.5%   •   Skin karakter: 0.5%"));
    // The weight is taken from the record after the spin, which is the same state the odds dialog
    // describes.
    const int total = SpinRewards::pool_weight(SpinRewards::skin_pool(rig.rec(), rig.g().skins));
    ASSERT_GT(total, 0);
    EXPECT_TRUE(rig.shows(strf("Peluang per skin = 0.5%% × bobot skin / total bobot tersisa (%d). Kostum dipilih rata "
                               "dari item lemari yang belum dimiliki.",
                               total)));
    rig.run_seconds(3);
    rig.press("KEMBALI");
    EXPECT_EQ(rig.ui().modal_kind, "spin");
    EXPECT_EQ(rig.card()->title->text(), "Token kurang");
    EXPECT_TRUE(rig.go()->is_disabled());
    // The back request leaves the odds dialog for the page.
    rig.press("RINCIAN PELUANG");
    // The two ways out differ: "KEMBALI" returns to the wheel, while the back request closes down
    // to the page.
    EXPECT_TRUE(rig.ui().close_dialog());
    EXPECT_EQ(rig.ui().modal_kind, "");

    // With every skin owned the odds say so.
    for (const SkinEntry& s : rig.g().skins) rig.rec().owned.push_back(s.id);
    rig.open();
    rig.press("RINCIAN PELUANG");
    EXPECT_TRUE(rig.shows("Peluang skin baru 0% karena seluruh skin sudah dimiliki. Kostum dipilih rata dari item lemari "
                          "yang belum dimiliki."));
}

TEST(SpinDialog, WithoutMotionTheWheelJumpsAndHolds) {
    SpinRig rig;
    rig.rec().settings.motion = false;
    // Enough tokens for the next spin, so a disabled button below can only come from the hold and
    // not from a shortage.
    rig.rec().tokens = 500;
    rig.open();
    rig.spin();
    EXPECT_FALSE(rig.wheel()->rolling());
    EXPECT_GE(rig.wheel()->selected, 0);
    EXPECT_EQ(rig.wheel()->index_at_pointer(), rig.wheel()->selected);
    EXPECT_EQ(rig.wheel()->needle_kick(), 0.0);
    EXPECT_TRUE(rig.card()->tag->is_visible());
    EXPECT_TRUE(rig.go()->is_disabled());
    rig.run_seconds(0.3);
    EXPECT_TRUE(rig.go()->is_disabled());
    // The hold ends between 0.3 and 0.5 seconds after the jump, and only then does the button
    // offer the next spin.
    rig.run_seconds(0.2);
    EXPECT_FALSE(rig.go()->is_disabled());
    EXPECT_EQ(rig.go()->text(), "PUTAR  (50 TOKEN)");
}

TEST(SpinDialog, AFailedSaveShowsWhyAndKeepsTheAdvertCredit) {
    SpinRig rig;
    rig.rec().tokens = 0;
    // Marking the free spin as just used leaves the advert as the only way to spin with an empty
    // wallet.
    rig.rec().last_free_spin = rig.clock.unix_time();
    rig.open();
    EXPECT_TRUE(rig.go()->is_disabled());
    EXPECT_EQ(rig.card()->title->text(), "Token kurang");
    // From here each save reports failure. The advert is still earned, but the spin it starts must
    // not count, so the credit stays and the button turns into a claim.
    rig.g().store.set_writer([](const fs::path&, std::string_view) { return false; });
    rig.press("▶ TONTON IKLAN = 1x SPIN");
    EXPECT_TRUE(rig.g().reward_busy);
    EXPECT_TRUE(rig.ctl().close->is_disabled());
    EXPECT_TRUE(rig.ctl().ads[0]->is_disabled());
    // True means that the request was handled, not that the dialog closed, as the next check
    // shows.
    EXPECT_TRUE(rig.ui().close_dialog());  // refused while the advert shows
    EXPECT_EQ(rig.ui().modal_kind, "spin");
    rig.plugin->watch_to_the_end();
    rig.run(2);
    EXPECT_TRUE(rig.ui()._spin_rewards->has_ad_credit());
    EXPECT_EQ(rig.card()->title->text(), "Spin belum dimulai");
    EXPECT_EQ(rig.card()->message->text(), "Gagal menyimpan. Hak spin tidak dipakai. Coba lagi.");
    EXPECT_EQ(rig.go()->text(), "AMBIL HADIAH SPIN IKLAN");
    EXPECT_FALSE(rig.go()->is_disabled());
    EXPECT_EQ(rig.rec().spin_count, 0);

    // An empty writer ends the forced failures, and the kept credit then pays for the spin without
    // another advert and without tokens.
    rig.g().store.set_writer({});
    rig.spin();
    EXPECT_FALSE(rig.ui()._spin_rewards->has_ad_credit());
    EXPECT_EQ(rig.rec().tokens, 0);
    EXPECT_EQ(rig.rec().spin_count, 1);
    EXPECT_EQ(rig.on_disk().spin_count, 1);
    rig.run_seconds(3.1);
    EXPECT_EQ(rig.go()->text(), "PUTAR  (50 TOKEN)");
    EXPECT_TRUE(rig.go()->is_disabled());
}

TEST(SpinDialog, AnEarnedAdvertSpinsAtOnceAndTheCoinBonusPays) {
    SpinRig rig;
    rig.rec().tokens = 10;
    rig.rec().last_free_spin = rig.clock.unix_time();
    rig.open();
    rig.press("▶ TONTON IKLAN = 1x SPIN");
    rig.plugin->watch_to_the_end();
    // No frame is run after the advert ends: the spin starts within the reward itself and is
    // already counted.
    EXPECT_TRUE(rig.ui().spin_busy);
    EXPECT_EQ(rig.rec().spin_count, 1);
    EXPECT_EQ(rig.rec().tokens, 10);
    EXPECT_FALSE(rig.ui()._spin_rewards->has_ad_credit());
    rig.run_seconds(3.1);
    EXPECT_FALSE(rig.ui().spin_busy);
    // Eight adverts a day less the one just watched.
    EXPECT_EQ(rig.ctl().note->text(), "Iklan: 7 lagi");

    const std::string title = rig.card()->title->text();
    const int64_t coins = rig.rec().coins;
    rig.press("▶ IKLAN BONUS = +100 COIN");
    rig.plugin->watch_to_the_end();
    EXPECT_EQ(rig.rec().coins, coins + 100);
    // The bonus pays in both currencies, so the 10 tokens become 20. The prize title stays while
    // the message and the token display change.
    EXPECT_EQ(rig.rec().tokens, 20);
    EXPECT_EQ(rig.on_disk().tokens, 20);
    EXPECT_EQ(rig.card()->message->text(), "+100 COIN  +10 TOKEN");
    EXPECT_EQ(rig.card()->title->text(), title);
    EXPECT_TRUE(rig.played("win"));
    EXPECT_EQ(rig.text_of("spin_tokens"), "20");
}

TEST(SpinDialog, AdvertOffersFollowTheQuotaAndTheAdapter) {
    {
        SpinRig rig;
        // Eight uses reach the daily limit. The offers then stay visible but disabled, whereas
        // without an adapter they are hidden altogether.
        for (int i = 0; i < 8; ++i) rig.g().store.use_ad();
        rig.open();
        EXPECT_TRUE(rig.ctl().ads[0]->is_disabled());
        EXPECT_TRUE(rig.ctl().ads[1]->is_disabled());
        EXPECT_EQ(rig.ctl().note->text(), "Iklan habis untuk hari ini");
    }
    {
        SpinRig rig(false);
        rig.open();
        EXPECT_FALSE(rig.ctl().ads[0]->is_visible());
        EXPECT_FALSE(rig.ctl().ads[1]->is_visible());
        EXPECT_FALSE(rig.ctl().note->is_visible());
        EXPECT_FALSE(rig.shows("▶ TONTON IKLAN = 1x SPIN"));
    }
}

TEST(SpinDialog, AResizeRelaysWithoutARebuild) {
    SpinRig rig;
    rig.rec().tokens = 100;
    rig.open();
    rig.spin();
    rig.run_seconds(0.5);
    const int rebuilds = rig.ui().rebuild_count();
    // The window changes while the wheel is turning, so the layout has to adapt without ending the
    // spin or replacing its controls.
    rig.host.view.set_window_size(2400, 1080);
    rig.run(2);
    EXPECT_EQ(rig.ui().rebuild_count(), rebuilds);
    EXPECT_EQ(rig.ui().modal_kind, "spin");
    EXPECT_TRUE(rig.ui().spin_busy);
    const Rect2 safe = rig.ui().safe_rect();
    // The second modal root is the dialog's box, which must keep its margins to the new safe area:
    // 64 across and 48 down in total.
    auto* box = dynamic_cast<Control*>(rig.ui().modal_roots[1].get());
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->size().x, safe.size.x - 64);
    EXPECT_DOUBLE_EQ(box->size().y, safe.size.y - 48);
    rig.run_seconds(3);
    EXPECT_FALSE(rig.ui().spin_busy);
    EXPECT_GE(rig.wheel()->selected, 0);
}

TEST(SpinDialog, ACompleteWardrobeShowsSixtyBeforeTheWheelMoves) {
    SpinRig rig;
    rig.rec().tokens = 100;
    rig.open();
    EXPECT_EQ(rig.wheel()->caption(5), "Kostum");
    // The wardrobe is filled after the dialog has opened, so the sector still says "Kostum" until
    // the spin refreshes it. With no costume left to win, it must show the amount before the wheel
    // turns.
    for (const auto& [slot, item] : Catalog::priced_items()) rig.rec().owned_items.push_back(Catalog::item_key(slot, item->id));
    rig.spin();
    EXPECT_EQ(rig.wheel()->caption(5), "60");
    EXPECT_EQ(rig.wheel()->glyph(5)->amount, 60);
}

TEST(SpinDialog, FromTheActivitiesOneShade) {
    SpinRig rig;
    rig.ui().open_activities();
    EXPECT_EQ(rig.ui().modal_kind, "activities");
    EXPECT_EQ(rig.shades(), 1);
    rig.press("SPIN HOKI");
    // The wheel takes the place of the activities dialog instead of lying on top of it, which
    // would leave two shades.
    EXPECT_EQ(rig.shades(), 1);
    EXPECT_EQ(rig.ui().modal_kind, "spin");
    EXPECT_EQ(rig.ui().modal_roots[1]->name(), "ModalBox");
    EXPECT_NE(dynamic_cast<Interface::SpinModalCenter*>(rig.ui().modal_roots[1].get()), nullptr);
    EXPECT_TRUE(rig.shows("SPIN HOKI"));
}

TEST(SpinDialog, GraphicsSettingsReachWheelAndCard) {
    SpinRig rig;
    rig.open();
    rig.g().set_graphics_option("graphics_effects", "off");
    // The change has to reach the wheel and the card that are already open, without opening the
    // dialog again.
    rig.ui().apply_preview_graphics();
    EXPECT_FALSE(rig.wheel()->decorative_effects());
    EXPECT_FALSE(rig.card()->decorative_effects());
    EXPECT_EQ(rig.wheel()->tier(), rig.g().quality_tier());
}

// Wraps the advert in a task that sets the flag only once the advert has ended. The caller's flag
// must outlive the task, because only its address is passed.
Task demo(Interface* ui, double s, bool* done) {
    co_await wait(ui->start_task(ui->play_demo_ad(s)));
    *done = true;
}

TEST(SpinDialog, TheDemoAdvertCountsDownAndGrantsNothing) {
    SpinRig rig;
    rig.open();
    // The whole record is copied so that the final comparison catches any reward or counter the
    // demo might touch.
    const ProgressRecord before = rig.rec();
    bool done = false;
    rig.ui().start_task(demo(&rig.ui(), 1.2, &done));
    rig.run(1);
    EXPECT_TRUE(rig.ui().demo_ad_showing());
    EXPECT_TRUE(rig.shows("Iklan"));
    // The countdown rounds up: 1.2 seconds left show as 2, and after another half second about 0.7
    // show as 1. The last 0.8 seconds carry it past the end.
    EXPECT_TRUE(rig.shows("2 dtk"));
    EXPECT_TRUE(rig.ui().close_dialog());
    EXPECT_EQ(rig.ui().modal_kind, "spin");  // closed nothing
    rig.run_seconds(0.5);
    EXPECT_TRUE(rig.shows("1 dtk"));
    rig.run_seconds(0.8);
    EXPECT_TRUE(done);
    EXPECT_FALSE(rig.ui().demo_ad_showing());
    EXPECT_EQ(rig.rec(), before);
}

}  // namespace
}  // namespace pz
