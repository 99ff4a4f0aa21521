// The advert adapter in front of a scripted plug-in, and the hub's routing of
// revives and reward offers: nothing is paid or charged unless the plug-in
// reports the reward earned.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "shell/play_fixture.hpp"
#include "shell/rewarded_ads.hpp"
#include "shell/scripted_ad_plugin.hpp"

namespace pz {
namespace {

using testing::PlayRig;
using testing::ScriptedAdPlugin;

// An adapter and its plug-in in a tree of their own, with every signal written down.
struct AdapterRig {
    // Declared ahead of the tree because the tree is constructed from it.
    FakeClock clock;
    SceneTree tree{clock};
    RewardedAds* ads = nullptr;
    ScriptedAdPlugin* plugin = nullptr;
    // The adapter's signals in the order they came, so a comparison with a whole list checks
    // order, repeats and unwanted extras at once.
    std::vector<std::string> events;

    // With attach false the adapter has no plug-in yet, and the test calls configure() itself.
    explicit AdapterRig(bool attach = true) {
        ads = tree.root()->add<RewardedAds>();
        plugin = tree.root()->add<ScriptedAdPlugin>();
        ads->earned.connect([this](int id) { events.push_back(strf("earned %d", id)); });
        // The second number is the reward flag: "finished 5 1" is request 5 rewarded, "finished 5
        // 0" the same request unrewarded.
        ads->finished.connect([this](int id, bool r) { events.push_back(strf("finished %d %d", id, r)); });
        ads->availability_changed.connect([this] { events.push_back("availability"); });
        if (attach) {
            EXPECT_TRUE(ads->configure(plugin));
            // Attaching has already announced availability. Clearing it lets each test list just
            // what its own steps cause.
            events.clear();
        }
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree.step(1.0 / 60.0);
    }
};

TEST(RewardedAds, ConfigureRefusesWhatCannotBeAttached) {
    {
        SCOPED_TRACE("nothing, or a plug-in on its way out");
        AdapterRig r(false);
        EXPECT_FALSE(r.ads->configure(nullptr));
        // No frame is stepped after this, so the object still exists and the pointer is usable;
        // being queued for deletion is enough for configure() to refuse it.
        r.plugin->queue_free();
        EXPECT_FALSE(r.ads->configure(r.plugin));
        EXPECT_FALSE(r.ads->is_ready());
        // A refused configure() announces nothing.
        EXPECT_TRUE(r.events.empty());
    }
    {
        SCOPED_TRACE("a second plug-in, and any plug-in while a request is pending");
        AdapterRig r;
        auto* other = r.tree.root()->add<ScriptedAdPlugin>();
        EXPECT_FALSE(r.ads->configure(other));
        // The refusal leaves the first plug-in in place rather than detaching it.
        EXPECT_EQ(r.ads->provider(), r.plugin);
        ASSERT_TRUE(r.ads->request(1));
        EXPECT_FALSE(r.ads->configure(other));
    }
    {
        SCOPED_TRACE("attaching announces the readiness; the plug-in's own reports are passed on");
        AdapterRig r(false);
        EXPECT_TRUE(r.ads->configure(r.plugin));
        EXPECT_EQ(r.events, std::vector<std::string>{"availability"});
        r.plugin->availability.emit();
        // One event from attaching and one passed on from the plug-in.
        EXPECT_EQ(r.events.size(), 2u);
        // A plug-in that never reports readiness is attached all the same.
        AdapterRig quiet(false);
        auto* plain = quiet.tree.root()->add<ScriptedAdPlugin>(false);
        EXPECT_TRUE(quiet.ads->configure(plain));
    }
}

TEST(RewardedAds, OneAdvertAtATimeAndOnlyWhenThePluginIsReady) {
    AdapterRig r;
    r.plugin->ready = false;
    EXPECT_FALSE(r.ads->is_ready());
    EXPECT_FALSE(r.ads->request(1));
    // A request refused for lack of readiness never reaches the plug-in.
    EXPECT_TRUE(r.plugin->shown.empty());
    r.plugin->ready = true;
    ASSERT_TRUE(r.ads->request(1));
    EXPECT_EQ(r.plugin->shown, std::vector<int>{1});
    EXPECT_EQ(r.ads->pending, 1);
    // Readiness also turns false while a request is pending, which is why id 2 is refused next and
    // the plug-in is not called again.
    EXPECT_FALSE(r.ads->is_ready());
    EXPECT_FALSE(r.ads->request(2));
    EXPECT_EQ(r.plugin->shown, std::vector<int>{1});
}

TEST(RewardedAds, PluginEventsCountOnlyForThePendingRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> script;  // "earned N", "closed N", "failed N", "cancel"
        std::vector<std::string> events;
    };
    // All cases begin with request 5 pending. The adapter holds a reward back until the advert
    // closes: "earned 5", "closed 5" gives "earned 5" and "finished 5 1", but "earned 5", "failed
    // 5" gives only "finished 5 0". Once the request has ended or been cancelled, further events
    // for id 5 change nothing.
    const Case cases[] = {
        {"watched to the end: earned before finished", {"earned 5", "closed 5"},
         {"earned 5", "finished 5 1", "availability"}},
        {"closed early", {"closed 5"}, {"finished 5 0", "availability"}},
        {"broke off after the reward", {"earned 5", "failed 5"}, {"finished 5 0", "availability"}},
        {"another request's events", {"earned 4", "closed 4", "failed 6"}, {}},
        {"a repeated reward counts once", {"earned 5", "earned 5", "closed 5", "closed 5", "earned 5"},
         {"earned 5", "finished 5 1", "availability"}},
        {"cancelled: its events are ignored", {"cancel", "earned 5", "closed 5", "failed 5"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterRig r;
        ASSERT_TRUE(r.ads->request(5));
        for (const std::string& s : c.script) {
            // For "earned 5" the space is at index 6, so the text from index 7, "5", is the id.
            // "cancel" has no number and would make stoi throw, hence the test first.
            const int id = s == "cancel" ? 0 : std::stoi(s.substr(s.find(' ') + 1));
            // Cancelling is silent: the case that uses it expects no event at all, not even a
            // finish.
            if (s == "cancel") r.ads->cancel();
            else if (s.rfind("earned", 0) == 0) r.plugin->reward_earned.emit(id);
            else if (s.rfind("closed", 0) == 0) r.plugin->closed.emit(id);
            else r.plugin->failed.emit(id);
        }
        EXPECT_EQ(r.events, c.events);
    }
    {
        SCOPED_TRACE("a foreign reward leaves the pending request unrewarded");
        AdapterRig r;
        ASSERT_TRUE(r.ads->request(5));
        r.plugin->reward_earned.emit(4);
        // The flag is set only by a reward with the pending id, so 4 cannot make the later close
        // of 5 count as rewarded.
        EXPECT_FALSE(r.ads->received);
        r.plugin->closed.emit(5);
        EXPECT_EQ(r.events, (std::vector<std::string>{"finished 5 0", "availability"}));
        EXPECT_TRUE(r.ads->is_ready());
    }
}

TEST(RewardedAds, APluginFreedDuringAnAdvertEndsItUnrewarded) {
    AdapterRig r;
    ASSERT_TRUE(r.ads->request(3));
    // The reward is reported but the advert has not closed, so it is still only held when the
    // plug-in goes.
    r.plugin->reward_earned.emit(3);
    r.plugin->queue_free();
    // queue_free() defers the deletion, so frames must pass before the adapter can notice the
    // loss.
    r.step(2);
    // The held reward is dropped: the finish carries 0 and no "earned" comes before it.
    EXPECT_EQ(r.events, (std::vector<std::string>{"finished 3 0", "availability"}));
    // -1 stands for no request.
    EXPECT_EQ(r.ads->pending, -1);
    EXPECT_FALSE(r.ads->is_ready());
    // Another plug-in may attach now.
    auto* next = r.tree.root()->add<ScriptedAdPlugin>();
    // Refused while a first plug-in is attached, accepted now: losing the old one has freed the
    // place.
    EXPECT_TRUE(r.ads->configure(next));
    EXPECT_TRUE(r.ads->is_ready());
}

// ---- the hub -------------------------------------------------------------------------------------------

// A story level with a checkpoint, and a plug-in attached to the hub's adapter.
struct AdvertRig {
    // Must stay ahead of g, which is bound to *p.g in the constructor's initialiser list.
    PlayRig p;
    Game& g;
    ScriptedAdPlugin* plugin;

    explicit AdvertRig(const Json& levels = Json()) : p(levels), g(*p.g) {
        plugin = g.add<ScriptedAdPlugin>();
        EXPECT_TRUE(g.ads->configure(plugin));
    }
    // Loses every life of level `index` and waits for the out-of-lives dialog.
    void run_out_of_lives(int index = 0) {
        p.start(index);
        // At most three deaths, ending sooner if the lives are gone. finish_death() lets each
        // death play out before the next kill.
        for (int i = 0; i < 3 && !g.exhausted; ++i) {
            g.kill_player("x");
            p.finish_death();
        }
        p.run(2);
        ASSERT_TRUE(g.exhausted);
    }
    // Looked up anew on each call, so no test keeps a pointer to a button from an earlier dialog.
    // The cast gives null if the node is of another type.
    Button* revive_button() const { return dynamic_cast<Button*>(g.ui->find_child("ReviveButton", true)); }
    std::string note() const {
        auto* l = dynamic_cast<Label*>(g.ui->find_child("ReviveNote", true));
        return l ? l->text() : "<none>";
    }
};

TEST(Adverts, AnEarnedReviveGivesOneLifeAtTheCheckpointAndChargesOne) {
    AdvertRig r;
    r.run_out_of_lives();
    Game& g = r.g;
    ASSERT_NE(r.revive_button(), nullptr);
    EXPECT_TRUE(r.revive_button()->is_visible());
    // Goes through the button as a player would; the other tests call request_revive_ad()
    // directly.
    r.revive_button()->activate();
    EXPECT_EQ(r.revive_button()->text(), "MEMUAT IKLAN...");
    EXPECT_TRUE(r.revive_button()->is_disabled());
    EXPECT_EQ(g.store.data.ad_count, 0) << "asking charges nothing";
    r.plugin->watch_to_the_end();
    EXPECT_EQ(g.lives, 1);
    EXPECT_FALSE(g.exhausted);
    EXPECT_FALSE(g.paused);
    EXPECT_EQ(g.pending_revive_id, -1);
    EXPECT_EQ(g.toast_message, "+1 nyawa. Lanjut dari checkpoint!");
    EXPECT_DOUBLE_EQ(g.toast_time, 3.0);
    EXPECT_EQ(g.store.data.ad_count, 1);
    // The day's eight adverts less the one just watched.
    EXPECT_EQ(g.store.ads_left(), 7);
    EXPECT_EQ(g.ui->modal_kind, "");
    r.p.run(3);
    EXPECT_FALSE(r.p.player().frozen);
    EXPECT_TRUE(r.p.player().is_physics_processing());
    // Near rather than equal, since the player has already been simulated for three frames since
    // the revive.
    EXPECT_NEAR(r.p.player().position().x, g.checkpoint.x, 12);
    // The save is written with a delay, so time has to pass before the file is read back.
    r.p.run_seconds(1.5);
    // The default of -1 tells a missing key from a stored count of 0.
    EXPECT_EQ(json_int(r.p.saved(), "ad_count", -1), 1);
    // A second event of the same request pays nothing more.
    r.plugin->watch_to_the_end();
    EXPECT_EQ(g.store.data.ad_count, 1);
    EXPECT_EQ(g.lives, 1);
}

TEST(Adverts, AnUnrewardedReviveLeavesThePlayerOutOfLivesWithTheNote) {
    // A close without a reward and a failure must leave the hub in the same state.
    for (const char* how : {"closed", "failed"}) {
        SCOPED_TRACE(how);
        AdvertRig r;
        r.run_out_of_lives();
        Game& g = r.g;
        ASSERT_TRUE(g.request_revive_ad());
        if (std::string(how) == "closed") r.plugin->closed.emit(r.plugin->last());
        else r.plugin->failed.emit(r.plugin->last());
        EXPECT_TRUE(g.exhausted);
        EXPECT_EQ(g.lives, 0);
        EXPECT_EQ(g.store.data.ad_count, 0);
        EXPECT_EQ(g.pending_revive_id, -1);
        // The readiness refresh right after does not wipe the note.
        EXPECT_EQ(r.note(), "Iklan belum selesai. Nyawa belum ditambahkan.");
        // The loading state is undone, so the player can try again from the same dialog.
        EXPECT_FALSE(r.revive_button()->is_disabled());
        EXPECT_EQ(r.revive_button()->text(), "IKLAN  +1 NYAWA");
        // One more readiness report, sent by the plug-in itself, must not wipe the note either.
        r.plugin->availability.emit();
        EXPECT_EQ(r.note(), "Iklan belum selesai. Nyawa belum ditambahkan.");
        // The next request clears it.
        ASSERT_TRUE(g.request_revive_ad());
        EXPECT_EQ(r.note(), "");
    }
}

TEST(Adverts, TheDailyQuotaIsEightAndComesBackTheNextLocalDay) {
    AdvertRig r;
    Game& g = r.g;
    int granted = 0;
    for (int i = 0; i < 8; ++i) {
        // Each advert is watched to its end before the next is asked for, because a second request
        // is refused while one is in flight.
        ASSERT_TRUE(g.request_reward_ad("shop_coin", [&] { ++granted; })) << i;
        r.plugin->watch_to_the_end();
    }
    EXPECT_EQ(granted, 8);
    EXPECT_EQ(g.store.ads_left(), 0);
    // Compared after the refusal: the quota is checked before the plug-in is asked to show
    // anything.
    const size_t shown = r.plugin->shown.size();
    EXPECT_FALSE(g.request_reward_ad("shop_coin", [&] { ++granted; }));
    EXPECT_EQ(r.plugin->shown.size(), shown) << "no advert is shown for a refused request";

    // Out of lives with the quota used up: the button is off with its note.
    r.run_out_of_lives();
    // Revives draw on the same daily quota as reward offers, so eight shop adverts leave none for
    // a revive.
    EXPECT_FALSE(g.request_revive_ad());
    EXPECT_TRUE(r.revive_button()->is_disabled());
    EXPECT_EQ(r.note(), "Iklan habis untuk hari ini");

    // 24 * 3600 = 86400 s, one day on the rig's stepped clock. The quota is full again without a
    // restart or a new level.
    r.p.rig->clock.advance(24 * 3600);
    EXPECT_EQ(g.store.ads_left(), 8);
    EXPECT_TRUE(g.request_reward_ad("shop_coin", [&] { ++granted; }));
}

TEST(Adverts, ARewardIsPaidOnlyOnceThePluginReportsItEarned) {
    AdvertRig r;
    Game& g = r.g;
    // The checks below are relative to this balance, so they do not depend on what a new save
    // starts with.
    const int64_t coins = g.store.data.coins;
    EXPECT_TRUE(g.ads_available());
    // The callback is the payment itself. The hub keeps it until the advert finishes and runs it
    // only if the reward was earned.
    ASSERT_TRUE(g.request_reward_ad("shop_coin", [&g] { g.store.data.coins += 100; }));
    EXPECT_TRUE(g.reward_busy);
    EXPECT_FALSE(g.ads_available());
    EXPECT_FALSE(g.request_reward_ad("shop_token", [] {})) << "one reward advert at a time";
    EXPECT_EQ(g.store.data.coins, coins);
    EXPECT_EQ(g.store.data.ad_count, 0);
    // A foreign id and a close before the reward pay nothing.
    r.plugin->reward_earned.emit(r.plugin->last() + 1);
    EXPECT_EQ(g.store.data.coins, coins);
    r.plugin->reward_earned.emit(r.plugin->last());
    EXPECT_EQ(g.store.data.coins, coins) << "the grant waits for the advert to close";
    r.plugin->closed.emit(r.plugin->last());
    EXPECT_EQ(g.store.data.coins, coins + 100);
    EXPECT_EQ(g.store.data.ad_count, 1);
    EXPECT_FALSE(g.reward_busy);
    // Paying marks the store for saving, so the coins and the advert count reach the file later.
    EXPECT_TRUE(g.store.save_pending());

    // Closed without the reward: nothing paid, nothing charged, the offer open again.
    ASSERT_TRUE(g.request_reward_ad("spin_coin", [&g] { g.store.data.coins += 100; }));
    r.plugin->closed.emit(r.plugin->last());
    EXPECT_EQ(g.store.data.coins, coins + 100);
    EXPECT_EQ(g.store.data.ad_count, 1);
    EXPECT_FALSE(g.reward_busy);
    // The unused callback is dropped with the request; left behind, it could be run by a later
    // one.
    EXPECT_TRUE(g.reward_callbacks.empty());
    // Revive and reward requests share one counter.
    EXPECT_EQ(g.revive_sequence, 2);
}

TEST(Adverts, APageSwitchOrALevelStartDropsTheRewardInFlight) {
    for (const char* how : {"page", "level"}) {
        SCOPED_TRACE(how);
        AdvertRig r;
        Game& g = r.g;
        int granted = 0;
        ASSERT_TRUE(g.request_reward_ad("shop_coin", [&] { ++granted; }));
        // Kept before the switch, because last() will name a different advert once another is
        // shown.
        const int id = r.plugin->last();
        // Both ways out of the page have to cancel the advert, or its reward would arrive on a
        // page that no longer offers it.
        if (std::string(how) == "page") g.show_menu();
        else g.start_level(0);
        EXPECT_FALSE(g.reward_busy);
        EXPECT_TRUE(g.reward_callbacks.empty());
        // The cancelled advert's late events pay nothing.
        r.plugin->reward_earned.emit(id);
        r.plugin->closed.emit(id);
        EXPECT_EQ(granted, 0);
        EXPECT_EQ(g.store.data.ad_count, 0);
        // And the next request is accepted.
        ASSERT_TRUE(g.request_reward_ad("shop_coin", [&] { ++granted; }));
        r.plugin->watch_to_the_end();
        // Only the new request pays. A 2 here would mean that the dropped callback had survived.
        EXPECT_EQ(granted, 1);
    }
}

TEST(Adverts, TheReviveOfferFollowsThePlugin) {
    {
        SCOPED_TRACE("not ready at the request: the dialog is refreshed, nothing is pending");
        AdvertRig r;
        r.run_out_of_lives();
        // Withdrawn after the dialog is up, so the button still offers an advert that the plug-in
        // can no longer show.
        r.plugin->ready = false;
        EXPECT_FALSE(r.g.request_revive_ad());
        EXPECT_EQ(r.g.pending_revive_id, -1);
        // The offer text, not the loading text: a refused request must not leave the button
        // waiting for an advert that will never come.
        EXPECT_EQ(r.revive_button()->text(), "IKLAN  +1 NYAWA");
    }
    {
        SCOPED_TRACE("a revive is asked for only while out of lives");
        AdvertRig r;
        r.p.start();
        EXPECT_FALSE(r.g.request_revive_ad());
        // Refused by the hub itself, since the player still has lives; the plug-in is never called
        // although it is ready.
        EXPECT_TRUE(r.plugin->shown.empty());
    }
    {
        SCOPED_TRACE("the plug-in freed during the revive advert");
        AdvertRig r;
        r.run_out_of_lives();
        ASSERT_TRUE(r.g.request_revive_ad());
        r.plugin->queue_free();
        // Frames for the deferred deletion and for the unrewarded finish it causes to reach the
        // hub.
        r.p.run(2);
        EXPECT_EQ(r.g.pending_revive_id, -1);
        EXPECT_EQ(r.note(), "Iklan belum selesai. Nyawa belum ditambahkan.");
        EXPECT_TRUE(r.g.exhausted);
    }
    {
        SCOPED_TRACE("a revive granted while the game has no focus pauses at once");
        AdvertRig r;
        r.run_out_of_lives();
        ASSERT_TRUE(r.g.request_revive_ad());
        // Focus is lost after the request and before the reward, so the revive lands while nobody
        // can play.
        r.g.audio->set_focus(false);
        r.plugin->watch_to_the_end();
        EXPECT_EQ(r.g.lives, 1);
        EXPECT_FALSE(r.g.exhausted);
        // The life is granted all the same, but the level waits behind the pause dialog instead of
        // running unseen.
        EXPECT_TRUE(r.g.paused);
        EXPECT_EQ(r.g.ui->modal_kind, "pause");
    }
}

TEST(Adverts, WithoutAPluginNothingIsOffered) {
    PlayRig p;
    Game& g = *p.g;
    EXPECT_FALSE(g.ads_available());
    // The callback fails the test if it runs at all, so a grant without an advert cannot go
    // unnoticed.
    EXPECT_FALSE(g.request_reward_ad("free_spin", [] { FAIL() << "granted without an advert"; }));
    // A request refused for want of a plug-in uses up no number.
    EXPECT_EQ(g.revive_sequence, 0);
    p.start();
    for (int i = 0; i < 3; ++i) {
        g.kill_player("x");
        p.finish_death();
    }
    p.run(2);
    ASSERT_TRUE(g.exhausted);
    EXPECT_FALSE(g.request_revive_ad());
    auto* b = g.ui->find_child("ReviveButton", true);
    // The button exists even without a plug-in and is only hidden, so its visibility has to be
    // checked, not its presence.
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(dynamic_cast<CanvasItem*>(b)->is_visible());
}

}  // namespace
}  // namespace pz
