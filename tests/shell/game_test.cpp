/*
 * Starts the hub with different launch arguments and checks which nodes it builds, which page it
 * reaches, which files it writes and what it asks of the fake host. Several graphics tests skip
 * the frame loop: they feed frame times straight to the governor or change settings, then read the
 * hub's fields and the host's frame cap. The last group sends close, back and focus events and
 * checks the page, the dialog and the save.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/io/paths.hpp"
#include "interface/interface.hpp"
#include "multiplayer/net_online.hpp"
#include "play/tutorials.hpp"
#include "shell/audio_director.hpp"
#include "engine/input/input.hpp"
#include "shell/game_fixture.hpp"

namespace pz {
namespace {

using testing::GameRig;

TEST(GameStartUp, ServerBuildsOnlyTheRaceNode) {
    GameRig rig({"--server"});
    rig.run(10);
    // ASSERT rather than EXPECT, because child(0) on the next line needs the child to exist.
    ASSERT_EQ(rig.game->child_count(), 1);
    EXPECT_EQ(rig.game->child(0)->name(), "Online");
    ASSERT_NE(rig.game->online, nullptr);
    EXPECT_TRUE(rig.game->online->server_mode);
    EXPECT_EQ(rig.game->ui, nullptr);
    EXPECT_EQ(rig.game->audio, nullptr);
    EXPECT_EQ(rig.host.audio_opened, 0);
    // No progress was read or written.
    EXPECT_TRUE(std::filesystem::is_empty(io::user_dir()));
}

TEST(GameStartUp, OrdinaryStartBuildsEveryComponentInOrder) {
    GameRig rig({});
    // The order of the names matters, since each is compared with the child at the same index. A
    // component added to or moved within the hub has to be changed here too.
    const char* expected[] = {"AssetDepot", "RenderCache", "BackLayer", "World", "GameplayFeedback",
                              "WorldCamera", "FrontLayer", "AudioDirector", "RewardedAds", "Net",
                              "Online", "Tutorials"};
    ASSERT_EQ(rig.game->child_count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < rig.game->child_count(); ++i) EXPECT_EQ(rig.game->child(i)->name(), expected[i]) << i;
    EXPECT_EQ(rig.game->page, "intro");
    EXPECT_EQ(rig.game->skins.size(), 54u);
    EXPECT_EQ(rig.game->levels.size(), rig.game->catalog.index.size());
    EXPECT_EQ(rig.game->audio->desired(), "menu");
    EXPECT_TRUE(rig.game->tutorials->enabled);
}

// The two flags act separately: --test-host chooses the mode, while --qa still chooses the
// progress file.
TEST(GameStartUp, TestHostGoesStraightToTheLobbyWithTutorialsOff) {
    GameRig rig({"--test-host", "--qa"});
    EXPECT_EQ(rig.game->page, "menu");
    EXPECT_FALSE(rig.game->tutorials->enabled);
    EXPECT_EQ(rig.game->store.save_path.filename(), "qa_progress.json");
}

TEST(GameStartUp, TheRoadRunsIntroSplashThenLobbyAndRemembersTheIntro) {
    GameRig rig({});
    EXPECT_EQ(rig.game->page, "intro");
    rig.run_seconds(3.0);
    EXPECT_NE(rig.game->page, "intro");
    // The pictures decode on real loader threads while the fake clock runs
    // ahead, so wait for the lobby rather than for a fixed time.
    for (int i = 0; i < 400 && rig.game->page != "menu"; ++i) {
        rig.run(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(rig.game->page, "menu");
    EXPECT_TRUE(rig.game->store.data.intro_seen);
    EXPECT_DOUBLE_EQ(rig.game->loading_progress, 1.0);
}

// No frame is run here, so the quit request has to come while the hub is built or enters the tree.
TEST(GameStartUp, ModesWithoutTheirRunnerExitWithStatusTwo) {
    GameRig rig({"--qa_play"});
    EXPECT_EQ(rig.host.quit_code, 2);
}

TEST(GameStartUp, CaptureGameStartsLevelOneAndCapturesGameplayPng) {
    std::filesystem::path dir = io::user_dir() / "captures";
    setenv("ZEMP_CAPTURE_DIR", dir.c_str(), 1);
    // The hub is held back because its host must stop being headless before it enters the tree.
    GameRig rig({"--capture-game"}, false);
    rig.host.headless = false;  // a screen to capture
    rig.enter();
    rig.run_seconds(0.5);
    // Cleared before the first ASSERT, which would leave the test at once and let the variable
    // leak into later tests.
    unsetenv("ZEMP_CAPTURE_DIR");
    ASSERT_EQ(rig.host.screenshots.size(), 1u);
    EXPECT_EQ(rig.host.screenshots[0], (dir / "gameplay.png").string());
    EXPECT_EQ(rig.game->page, "game");
    EXPECT_EQ(rig.game->level_index, 0);
    // The picture is taken within the first half second and the exit follows within the next 1.5
    // s, so the two are checked apart.
    rig.run_seconds(1.5);
    EXPECT_EQ(rig.host.quit_code, 0);
}

TEST(GameStartUp, CaptureMenuSavesMenuPngAndQuitsCleanly) {
    std::filesystem::path dir = io::user_dir() / "captures";
    setenv("ZEMP_CAPTURE_DIR", dir.c_str(), 1);
    GameRig rig({"--capture-menu"});
    rig.run_seconds(3.0);
    unsetenv("ZEMP_CAPTURE_DIR");
    ASSERT_EQ(rig.host.screenshots.size(), 1u);
    EXPECT_EQ(rig.host.screenshots[0], (dir / "menu.png").string());
    EXPECT_EQ(rig.host.quit_code, 0);
    EXPECT_EQ(rig.game->page, "menu");
}

TEST(GameStartUp, CaptureRunsNeverWriteThePlayersProgress) {
    GameRig rig({"--capture-menu", "--stars=10", "--wear=hat:crown;wings:nope"});
    rig.run_seconds(1.5);
    // Forces out any queued save, so a missing progress.json cannot be explained by a write that
    // was still waiting.
    rig.game->store.flush_pending_save();
    EXPECT_FALSE(std::filesystem::exists(io::user_dir() / "progress.json"));
    EXPECT_TRUE(std::filesystem::exists(io::user_dir() / "capture_progress.json"));
    const auto& d = rig.game->store.data;
    // --stars=10 ends as three entries, with 3 stars under "3". The unknown item in wings:nope is
    // dropped and the slot stays at "none".
    EXPECT_EQ(d.stars.size(), 3u);
    EXPECT_EQ(d.stars.at("3"), 3);
    EXPECT_EQ(d.outfit.at("hat"), "crown");
    EXPECT_EQ(d.outfit.at("wings"), "none");
}

struct FpsCase {
    double hz;
    const char* os;
    int fps;
};

TEST(GameGraphics, DisplayFrameRate) {
    // A rate of 0 leaves the choice to the system: 60 on Linux, 30 on Android. Otherwise 50 and
    // 54.9 give 30, while 55 and 144 give 60.
    const FpsCase cases[] = {{50, "Linux", 30}, {55, "Linux", 60}, {0, "Linux", 60}, {0, "Android", 30},
                             {144, "Linux", 60}, {54.9, "Android", 30}};
    for (const auto& c : cases) EXPECT_EQ(Game::display_fps_for(c.hz, c.os), c.fps) << c.hz << " " << c.os;
}

TEST(GameGraphics, ViewportResizeReappliesTheSettings) {
    GameRig rig({"--test-host"});
    // Set to a value the settings do not produce, so the 60 below can come only from the resize
    // applying them again.
    rig.host.fps = 0;
    rig.host.view.set_window_size(2400, 1080);
    EXPECT_EQ(rig.host.fps, 60);
}

struct RenderSizeCase {
    int height;
    const char* quality;
    int size;
};

TEST(GameGraphics, PlayerRenderSize) {
    const RenderSizeCase cases[] = {{1080, "medium", 192}, {720, "low", 112}, {720, "medium", 144},
                                    {720, "high", 192}, {400, "high", 160}};
    for (const auto& c : cases) {
        // A new rig for each case, so no size or setting carries over from the one before.
        GameRig rig({"--test-host"});
        rig.host.view.set_window_size(c.height * 16 / 9, c.height);
        // Written straight into the settings after the resize, so player_render_size() has to read
        // the quality when it is called.
        rig.game->store.data.settings.graphics.quality = c.quality;
        EXPECT_EQ(rig.game->player_render_size(), c.size) << c.height << " " << c.quality;
    }
}

// Frames fed to the governor as a level in play would.
void feed(Game& g, double frame, double seconds) {
    // Whole frames are fed until the time is covered, so the sum may run slightly over: 5.9 s at
    // 30 ms is 197 frames, or 5.91 s.
    for (double t = 0; t < seconds; t += frame) g._observe_graphics_frame(frame);
}

TEST(GameGraphics, GovernorStepsDownOnceAfterSixSecondsOfSlowFrames) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    feed(g, 0.030, 5.9);
    EXPECT_FALSE(g._auto_low);
    // Seven more frames bring the slow time to 6.12 s, past the limit of six seconds.
    feed(g, 0.030, 0.2);
    EXPECT_TRUE(g._auto_low);
    EXPECT_TRUE(g._fallback_30);
    EXPECT_EQ(g.quality_tier(), 0);
    EXPECT_EQ(rig.host.fps, 30);
    EXPECT_EQ(g.toast_message, "Setelan grafis otomatis disesuaikan.");
    // Emptied so that a second step down would show up as a new message.
    g.toast_message.clear();
    feed(g, 0.030, 10);
    EXPECT_TRUE(g.toast_message.empty());  // nothing left to step down
}

TEST(GameGraphics, GovernorIgnoresWhatIsNotSustainedSlowness) {
    {
        GameRig rig({"--test-host"});
        rig.game->store.data.settings.graphics.fps = "30";
        // 35 ms is over the 33.3 ms of a 30 fps frame, yet 20 s of it does not count as sustained
        // slowness at that cap.
        feed(*rig.game, 0.035, 20);  // slow at 60, not at a cap of 30
        EXPECT_FALSE(rig.game->_auto_low);
    }
    {
        GameRig rig({"--test-host"});
        // Slow time counts once and fast time twice: 30 ms slow against 15 ms fast is a draw.
        for (int i = 0; i < 2000; ++i) rig.game->_observe_graphics_frame(i % 2 ? 0.030 : 0.015);
        // The 1000 slow frames add up to 30 s, five times the limit, but each 30 ms is cancelled
        // by twice the 15 ms of a fast frame.
        EXPECT_FALSE(rig.game->_auto_low);
    }
    {
        GameRig rig({"--test-host"});
        // 200 frames of 0.3 s each. Frames this long are taken as interruptions and not as a slow
        // device, so they do not build up slow time.
        feed(*rig.game, 0.30, 60);  // stalls
        EXPECT_FALSE(rig.game->_auto_low);
    }
}

// The two fallbacks are separate: a quality picked by the player blocks _auto_low, but the frame
// rate is still on auto and may drop to 30.
TEST(GameGraphics, ChosenHighQualityKeepsItsTierWhileAutoFrameRateDrops) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.set_graphics_option("graphics_quality", "high");
    feed(g, 0.030, 6.5);
    EXPECT_FALSE(g._auto_low);
    EXPECT_TRUE(g._fallback_30);
    EXPECT_EQ(g.quality_tier(), 2);
    EXPECT_EQ(rig.host.fps, 30);
}

TEST(GameGraphics, ChangingTheQualityClearsTheStepDown) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    feed(g, 0.030, 6.5);
    ASSERT_TRUE(g._auto_low);
    g.set_graphics_option("graphics_quality", "medium");
    EXPECT_FALSE(g._auto_low);
    // The slow time restarts as well, otherwise the next few slow frames would step the new choice
    // down again.
    EXPECT_EQ(g._slow_seconds, 0.0);
    EXPECT_TRUE(g.store.save_pending());
}

TEST(GameGraphics, MotionOffSilencesEffectsAndShake) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.shake = 1.7;
    g._hit_flash_time = 0.1;
    g.particles.push_back({});
    // Changing the setting alone has no effect on the running hub; apply_performance() carries it
    // into the levels, the shake, the flash and the pool.
    g.store.data.settings.motion = false;
    g.apply_performance();
    EXPECT_EQ(g.effects_level, 0);
    EXPECT_EQ(g.feedback_level, -1);
    EXPECT_EQ(g.shake, 0.0);
    EXPECT_EQ(g._hit_flash_time, 0.0);
    EXPECT_TRUE(g.particles.empty());
}

TEST(GameServices, TimeFormatAndSkinList) {
    // Fractions are cut, not rounded: 75.9 s is 1 minute and 15 seconds. Negative times show as
    // zero.
    EXPECT_EQ(Game::_time(75.9), "01:15");
    EXPECT_EQ(Game::_time(0), "00:00");
    EXPECT_EQ(Game::_time(-3), "00:00");
    GameRig rig({"--test-host"});
    for (size_t i = 0; i < rig.game->skins.size(); ++i) {
        const SkinEntry& s = rig.game->skins[i];
        // The id doubles as the index into skins, so the list must stay in id order without gaps.
        // Ids 0 to 23 have no rarity; from 24 on each has one.
        EXPECT_EQ(s.id, static_cast<int>(i));
        EXPECT_EQ(s.rarity.empty(), s.id < 24) << s.id;
        EXPECT_FALSE(s.name.empty());
    }
}

}  // namespace
}  // namespace pz

namespace pz {
namespace {

using testing::GameRig;

TEST(GameNotifications, CloseRequestOpensTheQuitDialogAndKeepsRunning) {
    GameRig rig({"--test-host"});
    // Sent through Input rather than to the hub directly, so the test gives it two frames to
    // arrive.
    Input::main().push_close_request();
    rig.run(2);
    EXPECT_EQ(rig.game->ui->modal_kind, "quit");
    EXPECT_EQ(rig.host.quit_calls, 0);
}

TEST(GameNotifications, BackNavigatesTowardTheLobbyThenAsksToQuit) {
    GameRig rig({"--test-host"});
    Game& g = *rig.game;
    g.show_settings();
    g._on_back_request();
    EXPECT_EQ(g.page, "menu");
    // From the level list the way back has two stops, worlds and then the lobby. The quit dialog
    // comes up only from the lobby.
    g.show_levels();
    g._on_back_request();
    EXPECT_EQ(g.page, "worlds");
    g._on_back_request();
    EXPECT_EQ(g.page, "menu");
    g._on_back_request();
    EXPECT_EQ(g.ui->modal_kind, "quit");
    g._on_back_request();  // the open quit dialog takes it: cancelled
    EXPECT_EQ(g.ui->modal_kind, "");
    EXPECT_EQ(rig.host.quit_calls, 0);
}

TEST(GameNotifications, FocusLossSavesAtOnce) {
    GameRig rig({"--test-host"});
    rig.game->store.queue_save();
    // No frame runs between the focus loss and the checks, so the queued save must be written
    // inside this call.
    rig.game->_on_focus(false);
    EXPECT_FALSE(rig.game->store.save_pending());
    EXPECT_TRUE(std::filesystem::exists(rig.game->store.save_path));
    EXPECT_FALSE(rig.game->audio->is_focused());
    rig.game->_on_focus(true);
    EXPECT_TRUE(rig.game->audio->is_focused());
}

}  // namespace
}  // namespace pz
