// Page switching and navigation of the hub through its interface: settings
// from the pause dialog and back, what leaving a level does, emote cooldown,
// locked previews, the skin purchase, the quit dialog, the splash warm-up and
// the background portraits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/loader/loader.hpp"
#include "engine/view3d/view_server.hpp"
#include "heroes/cat_view.hpp"
#include "interface/interface.hpp"
#include "play/tutorials.hpp"
#include "shell/asset_depot.hpp"
#include "shell/audio_director.hpp"
#include "interface/page_rig.hpp"
#include "shell/render_cache.hpp"
#include "shell/rewarded_ads.hpp"

namespace pz {
namespace {

using testing::GameRig;

using Lobby = testing::PageRig;

// Captures log lines for one test (loader threads log too).
struct LogCapture {
    // Mutable because has() is const but still has to take the lock while other threads may be
    // adding lines.
    mutable std::mutex m;
    std::vector<std::string> lines;
    // The sink that was in place before, put back by the destructor so that the next test does not
    // write into a dead object.
    log::Sink old;
    // The sink holds this object's address, so a LogCapture must stay where it was made. While it
    // is installed, lines go into the list and are not passed on to the old sink.
    LogCapture() {
        old = log::set_sink([this](log::Level, std::string_view t) {
            std::lock_guard<std::mutex> lock(m);
            // The view is copied into a string of its own, since the text behind it may be gone
            // once the call returns.
            lines.emplace_back(t);
        });
    }
    ~LogCapture() { log::set_sink(old); }
    // True if some captured line contains the given part anywhere; the whole line need not match.
    bool has(std::string_view part) const {
        std::lock_guard<std::mutex> lock(m);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// ---- settings and the level kept ----------------------------------------------------------------

TEST(Navigation, SettingsFromThePauseDialogReturnToThePausedLevel) {
    Lobby rig;
    rig.start_first_level();
    rig.g().pause_game();
    ASSERT_EQ(rig.ui().modal_kind, "pause");
    // Only the address is kept, and it is compared rather than followed. It shows that the hero
    // who went into the settings is the one who comes out.
    const void* player = rig.g().player;
    ASSERT_NE(player, nullptr);

    rig.press("PENGATURAN");
    EXPECT_EQ(rig.g().page, "settings");
    // This flag tells the two ways into the settings apart. It stays up while the page is open and
    // must be down again after the return, or a later visit from the lobby would lead back to a
    // pause dialog.
    EXPECT_TRUE(rig.g().settings_from_pause);
    EXPECT_TRUE(rig.g().playing);
    EXPECT_TRUE(rig.g().paused);
    EXPECT_EQ(static_cast<const void*>(rig.g().player), player) << "the level was cleared";
    EXPECT_EQ(rig.ui().modal_kind, "");

    // The header's back button.
    Button* back = dynamic_cast<Button*>(rig.ui().find_child("Back", true));
    ASSERT_NE(back, nullptr);
    back->activate();
    EXPECT_EQ(rig.g().page, "game");
    EXPECT_TRUE(rig.g().paused);
    EXPECT_FALSE(rig.g().settings_from_pause);
    // The player comes back to the open pause dialog and not into the running level, so resuming
    // stays his own choice.
    EXPECT_EQ(rig.ui().modal_kind, "pause");
    EXPECT_EQ(static_cast<const void*>(rig.g().player), player);
    EXPECT_TRUE(rig.g().world->is_visible());
}

TEST(Navigation, SettingsFromTheLobbyReturnToTheLobby) {
    Lobby rig;
    // Opened without a pause dialog before it, so back_from_settings has no level to return to and
    // must choose the lobby with no dialog over it.
    rig.g().show_settings();
    EXPECT_EQ(rig.g().page, "settings");
    rig.g().back_from_settings();
    EXPECT_EQ(rig.g().page, "menu");
    EXPECT_EQ(rig.ui().modal_kind, "");
}

// ---- leaving a level ------------------------------------------------------------------------------

struct Leave {
    // One way out of a level: a label for the failure trace, the call that leaves, and the page
    // expected afterwards. The call is a plain function pointer, so the lambdas in the table
    // cannot capture anything.
    const char* name;
    void (*go)(Game&);
    const char* page;
};

TEST(Navigation, EveryPageSwitchDuringALevelEndsIt) {
    const Leave cases[] = {
        {"lobby", [](Game& g) { g.show_menu(); }, "menu"},
        {"world map", [](Game& g) { g.show_worlds(); }, "worlds"},
        {"level list", [](Game& g) { g.show_levels(); }, "levels"},
        {"shop", [](Game& g) { g.show_store(); }, "store"},
        {"settings (not from pause)", [](Game& g) { g.show_settings(); }, "settings"},
    };
    for (const Leave& c : cases) {
        SCOPED_TRACE(c.name);
        // Each way out gets a rig and a level of its own, because the case before it has already
        // ended its level.
        Lobby rig;
        rig.start_first_level();
        Game& g = rig.g();
        // A revive is left waiting in the game and in the ads under the same id. Both have to read
        // -1 after the switch; if only one were cleared, the two would disagree about what is
        // still owed.
        g.pending_revive_id = 7;
        g.ads->pending = 7;
        // Five coins more and a queued save leave a change that exists in memory only. No frame
        // runs between the switch and the checks below, so the switch itself has to write the file
        // and cannot leave that to a later frame.
        g.store.data.coins += 5;
        g.queue_save();
        ASSERT_TRUE(g.store.save_pending());
        c.go(g);
        EXPECT_EQ(g.page, c.page);
        EXPECT_FALSE(g.playing);
        EXPECT_FALSE(g.paused);
        EXPECT_EQ(g.player, nullptr);
        // The world is empty at once, not just marked for removal at the end of the frame.
        EXPECT_EQ(g.world->child_count(), 0);
        EXPECT_EQ(g.pending_revive_id, -1);
        EXPECT_EQ(g.ads->pending, -1);
        EXPECT_FALSE(g.store.save_pending());
        // Read back from disk, because the store in memory would hold the right coins even if
        // nothing had been written.
        auto saved = io::read_json_file(g.store.save_path);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(json_int(*saved, "coins"), g.store.data.coins);
        EXPECT_TRUE(g.ui->control_rects.empty());
        // These point at parts of the level's display. They must be null once the page has
        // changed, or later code could follow them to labels that are gone.
        EXPECT_EQ(g.hud_stats, nullptr);
        EXPECT_EQ(g.hint_text, nullptr);
    }
}

// ---- emotes ----------------------------------------------------------------------------------------

TEST(Navigation, EmotesGoOutAtMostOnceIn1Point2Seconds) {
    struct Case {
        int frames;  // at 60 Hz between the two emotes
        // Bubbles expected in all after the second emote, so 1 means it was refused and 2 means it
        // went out.
        int bubbles;
    };
    // 60 frames are 1.0 s, too early for a second emote. 72 frames are 72 / 60 = 1.2 s, exactly
    // the limit, and there it must already be allowed.
    for (const Case& c : {Case{60, 1}, Case{72, 2}}) {
        SCOPED_TRACE(c.frames);
        Lobby rig;
        rig.start_first_level();
        rig.run(100);  // well into the level, where summed frame times are not round
        rig.g().send_emote("hi");
        EXPECT_EQ(rig.bubbles(), 1);
        rig.run(c.frames);
        rig.g().send_emote("gg");
        EXPECT_EQ(rig.bubbles(), c.bubbles);
    }
}

// ---- previews --------------------------------------------------------------------------------------------

TEST(Navigation, APreviewOfALockedLevelChangesNothing) {
    Lobby rig;
    Game& g = rig.g();
    g.show_worlds();
    // Taken after the world map is up. The count staying the same shows that a refused preview
    // does not even rebuild the page, which the page name alone would not reveal.
    const int rebuilds = g.ui->rebuild_count();
    // 1, 5 and 29 are levels of the list that are still locked; -1, 30 and 1000 lie outside the
    // list of 30. Both kinds must be turned away without touching the page or the selection.
    for (int index : {1, 5, 29, -1, 30, 1000}) {
        g.show_level_preview(index);
        EXPECT_EQ(g.page, "worlds") << index;
        EXPECT_EQ(g.preview_level_index, 0) << index;
        EXPECT_EQ(g.selected_world, 0) << index;
    }
    EXPECT_EQ(g.ui->rebuild_count(), rebuilds);
    // The value is a count, not an index: 8 unlocked levels are the indices 0 to 7, so 7 is the
    // last one that opens. It belongs to world 1, so the preview moves the selected world along
    // with it.
    g.store.data.unlocked = 8;
    g.show_level_preview(7);
    EXPECT_EQ(g.page, "level_preview");
    EXPECT_EQ(g.preview_level_index, 7);
    EXPECT_EQ(g.selected_world, 1);
}

TEST(Navigation, TheLevelListOffersOnlyUnlockedLevels) {
    Lobby rig;
    Game& g = rig.g();
    // Two unlocked levels are the indices 0 and 1. The buttons are named from one, so Level01 and
    // Level02 can be pressed and Level03 is the first locked one.
    g.store.data.unlocked = 2;
    g.selected_world = 0;
    g.show_levels();
    auto* first = dynamic_cast<Button*>(g.ui->find_child("Level01", true));
    auto* second = dynamic_cast<Button*>(g.ui->find_child("Level02", true));
    auto* third = dynamic_cast<Button*>(g.ui->find_child("Level03", true));
    ASSERT_TRUE(first && second && third);
    EXPECT_FALSE(first->is_disabled());
    EXPECT_FALSE(second->is_disabled());
    EXPECT_TRUE(third->is_disabled());
    auto* hint = dynamic_cast<Label*>(third->find_child("Hint", true));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Terkunci");
    // Level02 stands for index 1, which is what the preview must receive.
    second->activate();
    EXPECT_EQ(g.page, "level_preview");
    EXPECT_EQ(g.preview_level_index, 1);
}

// ---- the skin shop ------------------------------------------------------------------------------------------

TEST(Navigation, AFailedPurchaseKeepsThePageWithItsMessage) {
    // The exact message for a short wallet. The first case expects it and the second expects some
    // other text, so a player with enough coins is not told to earn more.
    const std::string coins_short = "Coin belum cukup. Tamatkan level untuk bonus coin!";
    {
        SCOPED_TRACE("wallet too short");
        Lobby rig;
        Game& g = rig.g();
        g.store.data.coins = 0;
        g.show_store();
        // A copy, so the comparison after the attempt is against the skins owned before it and not
        // against the same list.
        const auto owned = g.store.data.owned;
        g.buy_skin(3);
        EXPECT_EQ(g.page, "store");
        EXPECT_EQ(g.ui->message, coins_short);
        EXPECT_EQ(g.store.data.owned, owned);
        EXPECT_EQ(g.ui->modal_kind, "");
    }
    {
        SCOPED_TRACE("the save fails");
        Lobby rig;
        Game& g = rig.g();
        // Far above the price, which leaves the writer as the only thing that can make the
        // purchase fail.
        g.store.data.coins = 5000;
        g.show_store();
        // Replaces the writer of the save file with one that reports failure and writes nothing.
        // It goes in after the page is shown, so the purchase is what meets it.
        g.store.set_writer([](const std::filesystem::path&, std::string_view) { return false; });
        g.buy_skin(3);
        EXPECT_EQ(g.page, "store");
        EXPECT_FALSE(g.ui->message.empty());
        EXPECT_NE(g.ui->message, coins_short) << "a failed save is not a short wallet";
        EXPECT_EQ(g.ui->modal_kind, "");
    }
}

TEST(Navigation, AnOwnedSkinEquipsWithoutTheNewCostumeDialog) {
    Lobby rig;
    Game& g = rig.g();
    g.show_store();
    // If skin 1 were worn already, finding it worn after the call would prove nothing.
    ASSERT_NE(g.store.data.skin, 1);
    // buy_skin serves both cases: a skin that is owned is simply put on, one that is not is paid
    // for first. The sounds and the dialog tell which of the two ways was taken.
    g.buy_skin(1);
    EXPECT_EQ(g.store.data.skin, 1);
    EXPECT_TRUE(rig.played("equip"));
    EXPECT_FALSE(rig.played("buy"));
    EXPECT_EQ(g.ui->modal_kind, "");
    EXPECT_TRUE(g.ui->message.empty());

    // A new one is bought with its own sound and the dialog; its button closes it.
    g.store.data.coins = 5000;
    g.buy_skin(3);
    EXPECT_TRUE(rig.played("buy"));
    EXPECT_EQ(g.ui->modal_kind, "unlock");
    rig.press("ASIIIK!");
    EXPECT_EQ(g.ui->modal_kind, "");
    EXPECT_EQ(g.page, "store");
}

TEST(Navigation, TheStorePageWiresItsButtonsToThePurchase) {
    Lobby rig;
    Game& g = rig.g();
    // The coins are set before the page is built, so its buttons are made with the money already
    // there.
    g.store.data.coins = 5000;
    g.show_store();
    auto* card = dynamic_cast<Button*>(g.ui->find_child("Card3", true));
    ASSERT_NE(card, nullptr);
    card->activate();
    // The button is found by its caption, so this line also checks the price of 180 and the exact
    // spacing. It appears once the card above has been chosen.
    rig.press("BELI  180 COIN");
    EXPECT_EQ(g.store.data.skin, 3);
    EXPECT_EQ(g.ui->modal_kind, "unlock");
    // The worn skin's button says so and cannot be pressed.
    g.ui->_dismiss_modal();
    // Builds the page again from the store, in which skin 3 is now worn. The button is looked up
    // after this, since a rebuild replaces the page's buttons and an earlier pointer would be
    // stale.
    g.ui->rebuild();
    Button* worn = g.ui->showroom_refs.main.get();
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->text(), "DIPAKAI");
    EXPECT_TRUE(worn->is_disabled());
}

// ---- the quit dialog -------------------------------------------------------------------------------------------

TEST(Navigation, CancellingTheQuitPutsBackWhatWasThere) {
    {
        SCOPED_TRACE("a running level resumes");
        Lobby rig;
        rig.start_first_level();
        // The request pauses a running level by itself; the game has to remember that it was
        // running to know what a cancel should do.
        rig.g().request_quit();
        EXPECT_TRUE(rig.g().paused);
        EXPECT_EQ(rig.ui().modal_kind, "quit");
        rig.press("BATAL");
        EXPECT_FALSE(rig.g().paused);
        EXPECT_TRUE(rig.g().playing);
        EXPECT_EQ(rig.ui().modal_kind, "");
    }
    {
        SCOPED_TRACE("a paused level stays paused");
        Lobby rig;
        rig.start_first_level();
        rig.g().pause_game();
        // The level is paused before the request this time. The quit dialog takes the place of the
        // pause dialog, and cancelling must bring that one back and leave the level standing
        // still.
        rig.g().request_quit();
        rig.g().cancel_quit();
        EXPECT_TRUE(rig.g().paused);
        EXPECT_EQ(rig.ui().modal_kind, "pause");
    }
    {
        SCOPED_TRACE("the lobby is rebuilt");
        Lobby rig;
        rig.g().request_quit();
        // Counted with the quit dialog already open, so the one extra rebuild below belongs to the
        // cancel alone.
        const int rebuilds = rig.ui().rebuild_count();
        rig.g()._on_back_request();  // the open quit dialog takes the back request
        EXPECT_EQ(rig.ui().modal_kind, "");
        EXPECT_EQ(rig.g().page, "menu");
        EXPECT_EQ(rig.ui().rebuild_count(), rebuilds + 1);
        EXPECT_NE(rig.ui().ref("play_now"), nullptr);
    }
}

TEST(Navigation, CancellingTheQuitNeverResumesUnderATutorialOrWithoutLives) {
    {
        SCOPED_TRACE("out of lives");
        Lobby rig;
        rig.start_first_level();
        Game& g = rig.g();
        // The state after the last life is set by hand, and the rebuild opens the matching dialog
        // from it. The cancel must find its way back to that dialog in the same manner and not
        // resume a hero without lives.
        g.lives = 0;
        g.exhausted = true;
        g.paused = true;
        g.ui->rebuild();
        ASSERT_EQ(g.ui->modal_kind, "lives");
        g.request_quit();
        g.cancel_quit();
        EXPECT_TRUE(g.paused);
        EXPECT_TRUE(g.exhausted);
        EXPECT_EQ(g.ui->modal_kind, "lives");
    }
    {
        SCOPED_TRACE("a lesson is open");
        Lobby rig;
        rig.start_first_level();
        Game& g = rig.g();
        g.pause_game();
        // Takes the pause dialog away but leaves the level paused, so the lesson is the only
        // dialog open when the quit request comes.
        g.ui->_dismiss_modal();
        // The lesson is entered in both places, as the current one in the tutorials and as the
        // dialog on screen. The quit dialog covers the second, and the lesson has to be shown
        // again after the cancel.
        g.tutorials->current_id = "controls";
        g.ui->open_tutorial("controls", {"Cara main", "Geser kiri dan kanan, tekan lompat."});
        g.request_quit();
        EXPECT_EQ(g.ui->modal_kind, "quit");
        g.cancel_quit();
        EXPECT_TRUE(g.paused);
        EXPECT_EQ(g.ui->modal_kind, "tutorial");
        // Its button lets the level go on.
        rig.press("SIAP, AYO MAIN!");
        // The button ends the lesson in the tutorials too. If it only closed the dialog, the
        // lesson would still count as open.
        EXPECT_FALSE(g.tutorials->has_current());
    }
    {
        SCOPED_TRACE("a lesson whose quit came while play ran");
        Lobby rig;
        rig.start_first_level();
        Game& g = rig.g();
        // pause_game is not called first here, so the level counts as running when the quit
        // request comes. The open lesson must outweigh that, and the cancel must leave the game
        // paused.
        g.tutorials->current_id = "controls";
        g.ui->open_tutorial("controls", {"Cara main", "Tekan lompat."});
        g.request_quit();
        g.cancel_quit();
        EXPECT_TRUE(g.paused);
        EXPECT_EQ(g.ui->modal_kind, "tutorial");
    }
}

TEST(Navigation, QuittingSavesAndEndsWithStatusZero) {
    Lobby rig;
    rig.g().request_quit();
    rig.press("KELUAR");
    // Leaves time for the quit to go through; the exit code is read from the host only afterwards.
    rig.run_seconds(1.2);
    EXPECT_EQ(rig.host.quit_code, 0);
    auto saved = io::read_json_file(rig.g().store.save_path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(json_int(*saved, "version"), 2);
}

// ---- the splash warm-up ------------------------------------------------------------------------------------------

TEST(Navigation, LoadingProgressRisesStepByStepToOne) {
    // This rig stays at the splash, while the lobby rig of the tests above begins with the menu
    // already open.
    GameRig rig({});
    Game& g = *rig.game;
    std::vector<double> seen;
    // Pictures and music decode on real threads while the fake clock races:
    // each frame waits for them, as if every frame took long enough.
    for (int i = 0; i < 60 * 20 && g.page != "menu"; ++i) {
        g.assets->loader().wait_all();
        rig.run(1);
        // Sampled only while the splash is up; the final value is checked on its own after the
        // loop.
        if (g.page == "splash") seen.push_back(g.loading_progress);
    }
    // The loop stops after 60 * 20 = 1200 frames, 20 s at 60 Hz, so a warm-up that hangs fails
    // here and does not block the run.
    ASSERT_EQ(g.page, "menu");
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are fine, since many frames finish no unit; a step backwards is not.
    for (size_t i = 1; i < seen.size(); ++i) ASSERT_LE(seen[i - 1], seen[i]) << "frame " << i;
    EXPECT_DOUBLE_EQ(g.loading_progress, 1.0);
    // Past the world pictures every figure is whole units done over all units.
    // Every effect and music file is kept decoded for the run, the music unless
    // the director took it straight from the loader.
    ASSERT_FALSE(g.warm_up_sound_files().empty());
    for (const std::string& rel : g.warm_up_sound_files()) EXPECT_NE(g.preloaded.find(rel), nullptr) << rel;
    for (const char* c : AudioDirector::MUSIC_CONTEXTS) {
        const std::string rel = AudioDirector::second_choice_music(c);
        EXPECT_TRUE(g.preloaded.find(rel) || g.audio->is_cached(c)) << rel;
    }
    // If there were 8 sound and music files, the units would be 10 + 1 + 8 + 1 = 20. The pictures
    // would end at 10 / 20 = 0.5, and a later figure of 0.65 would be 13 whole units.
    const double units = 10 + 1 + static_cast<double>(g.warm_up_music_files().size() + g.warm_up_sound_files().size()) + 1;
    for (double v : seen) {
        // Within the first ten units a figure may lie between two whole ones, so those are left
        // out. The small margin covers rounding at the border itself.
        if (v <= 10 / units + 1e-9) continue;
        double k = v * units;
        EXPECT_NEAR(k, std::round(k), 1e-9) << v;
    }
}

TEST(Navigation, TheRendererWarmUpDrawsEachPairOnceTwoViewsAtATime) {
    GameRig rig({});
    ViewServer views;  // headless: it records the frames each view draws
    views.attach(*rig.tree);
    Game& g = *rig.game;
    // One record for each view and skin. Frames are counted from 1, so 0 in made, drawn or freed
    // means that it has not happened yet.
    struct Seen {
        const CatView* view;
        int skin;
        std::string wings;
        int made = 0, drawn = 0, freed = 0;  // frames after which it was seen first, drawn, queued to go
        uint64_t draws = 0;
    };
    std::vector<Seen> seen;
    size_t most_alive = 0;
    for (int frame = 1; frame < 60 * 20 && g.page != "menu"; ++frame) {
        g.assets->loader().wait_all();  // pictures and music decoded in time
        rig.run(1);
        size_t alive = 0;
        for (const auto& child : g.children()) {
            auto* v = dynamic_cast<const CatView*>(child.get());
            // rfind with position 0 tests for a prefix. A view whose cat is not there yet is
            // passed over, because the skin and the outfit are read from the cat.
            if (!v || v->name().rfind("WarmUpView", 0) != 0 || !v->cat) continue;
            // One queued to go is freed before the next views draw.
            alive += !v->is_queued_for_deletion();
            // An address alone does not identify a view, as a new one may be placed where a freed
            // one was. A record therefore matches only with the same skin and while it is not
            // marked as freed.
            auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
                return s.view == v && s.skin == v->cat->skin_id && s.freed == 0;
            });
            if (it == seen.end()) {
                auto w = v->cat->outfit.find("wings");
                // Fills view, skin, wings and made; the remaining fields keep their zeros. An
                // outfit without a wings entry is recorded as "none".
                seen.push_back({v, v->cat->skin_id, w == v->cat->outfit.end() ? "none" : w->second, frame});
                it = seen.end() - 1;
            }
            // Copied again in each frame in which the view is seen, so the last copy holds its
            // total number of draws.
            it->draws = v->draw_count();
            if (it->draws > 0 && it->drawn == 0) it->drawn = frame;
            if (v->is_queued_for_deletion()) it->freed = frame;
        }
        most_alive = std::max(most_alive, alive);
    }
    ASSERT_EQ(g.page, "menu");
    EXPECT_DOUBLE_EQ(g.loading_progress, 1.0);
    EXPECT_LE(most_alive, 2u);
    // Nothing of the warm-up may stay behind among the game's children once the menu is up.
    for (const auto& child : g.children()) EXPECT_EQ(dynamic_cast<const CatView*>(child.get()), nullptr);

    const std::vector<std::pair<int, std::string>> pairs = {
        {29, "none"}, {35, "none"}, {41, "none"}, {47, "none"}, {53, "none"},
        {24, "angel"}, {30, "phoenix"}, {42, "bat"}, {48, "fairy"}};
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(seen.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].skin, pairs[i].first);
        EXPECT_EQ(seen[i].wings, pairs[i].second);
        EXPECT_EQ(seen[i].draws, 1u) << "each view is drawn once";
        // Made and drawn with its partner, and let go once the frame it was
        // drawn in and the next one have finished.
        const Seen& partner = seen[(i ^ 1) < pairs.size() ? (i ^ 1) : i];
        // i ^ 1 swaps the members of a pair: 0 with 1, 2 with 3, and so on. Index 8 would get 9,
        // which is past the nine entries, so the last view is its own partner.
        EXPECT_EQ(seen[i].made, partner.made);
        EXPECT_EQ(seen[i].freed, partner.freed);
        EXPECT_EQ(seen[i].freed - seen[i].drawn, 1);
        if (i >= 2) {
            // (i / 2 - 1) * 2 is the first view of the pair before: for i = 5 it is (2 - 1) * 2 =
            // 2. Both of that pair go in the same frame, so looking at one is enough.
            EXPECT_EQ(seen[i].made, seen[(i / 2 - 1) * 2].freed) << "the next views come as the last ones go";
        }
    }
}

TEST(Navigation, AWarmUpThatWaitsTooLongGivesUpAfterTenSecondsWithALogLine) {
    // Declared before the rig and so destroyed after it, which keeps the capture in place for the
    // game's whole life.
    LogCapture log;
    GameRig rig({});
    Game& g = *rig.game;
    // The texture loader stops taking finished loads: the world pictures never arrive.
    g.assets->set_process_mode(ProcessMode::Disabled);
    // The music decodes in time for every frame.
    auto run = [&](double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product just below a whole number does not
        // lose one: 2.5 s are 150 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            g.assets->loader().wait_all();
            rig.run(1);
        }
    };
    run(3.0);
    ASSERT_EQ(g.page, "splash");
    // 12 s have now passed in all. The ten seconds run from the start of the wait and not from the
    // first frame of the splash, so a limit counted from the first frame would have ended it
    // already.
    run(9.0);
    EXPECT_EQ(g.page, "splash") << "gave up too early";
    run(2.5);
    EXPECT_EQ(g.page, "menu");
    EXPECT_TRUE(log.has("after 10 s"));
    // The bar ends full although the pictures did not arrive.
    EXPECT_DOUBLE_EQ(g.loading_progress, 1.0);
}

// ---- background portraits -------------------------------------------------------------------------------------------

TEST(Navigation, BackgroundPortraitsRunOnceOwnedSkinsFirstAndPauseInPlay) {
    Lobby rig;
    Game& g = rig.g();
    // Out of order on purpose: the portraits of the owned skins are expected by rising id, not in
    // the order of this list.
    g.store.data.owned = {24, 1, 17, 0, 40};
    g.render_cache->requested.clear();  // the lobby's avatar asked for its own
    g._background_portraits();
    g._background_portraits();  // a second start does nothing
    rig.run_seconds(2.6);
    // One request and no second one within 2.6 s, although the start was called twice.
    ASSERT_EQ(g.render_cache->requested.size(), 1u);
    rig.start_first_level();
    // Taken once the level runs, so a request made while it was being started does not count as
    // one made during play.
    const size_t before = g.render_cache->requested.size();
    rig.run_seconds(3.0);
    EXPECT_EQ(g.render_cache->requested.size(), before) << "portraits rendered during play";
    g.show_menu();
    // The lobby's avatar asks for its portrait as the page is built.
    ASSERT_EQ(g.render_cache->requested.back(), g.store.data.skin);
    // Removes the avatar's own request, so the list holds the background run alone and the count
    // of 54 is exact.
    g.render_cache->requested.pop_back();
    rig.run_seconds(25.0);
    const auto& ids = g.render_cache->requested;
    // The request from before the level is still the first entry. The run went on where it had
    // stopped and did not begin again.
    ASSERT_EQ(ids.size(), 54u);
    const std::vector<int> owned_first = {0, 1, 17, 24, 40};
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 5), owned_first);
    // From the sixth entry on come the skins that are not owned, by rising id as well.
    EXPECT_TRUE(std::is_sorted(ids.begin() + 5, ids.end()));
    // The flag goes down when the list is done; while it is up, a further start does nothing.
    EXPECT_FALSE(g._bg_portraits_running);
}

}  // namespace
}  // namespace pz
