// The start-up screens with the hub: the studio intro's timeline, skip, cue
// and off-screen view; the title and level loading screen's tips, dots and
// design canvas fitted into the safe area.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/label.hpp"
#include "engine/view3d/view3d.hpp"
#include "page_rig.hpp"
#include "screens/qvr_intro.hpp"
#include "screens/startup_screen.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using testing::PageRig;

// An intro set up as the host would, in a lobby rig (so nothing reacts to its end).
struct IntroRig : PageRig {
    NodeRef<QvrIntro> intro;
    int finishes = 0;
    std::vector<std::string> errors;
    log::Sink old_sink;

    explicit IntroRig(bool motion = true, int quality = 1, double gain = 0.7225, bool skippable = true,
                      std::string scene = QvrIntro::SCENE, std::string cue = QvrIntro::CUE) {
        old_sink = log::set_sink([this](log::Level l, std::string_view m) {
            if (l == log::Level::Error) errors.emplace_back(m);
        });
        auto made = std::make_unique<QvrIntro>();
        made->motion_on = motion;
        made->quality = quality;
        made->cue_gain = gain;
        made->skippable = skippable;
        made->scene_path = std::move(scene);
        made->cue_path = std::move(cue);
        intro = NodeRef<QvrIntro>(made.get());
        made->finished.connect([this] { ++finishes; });
        ui().add_child(std::move(made));
    }
    ~IntroRig() { log::set_sink(old_sink); }
    QvrIntro& q() { return *intro.get(); }
};

TEST(StudioIntro, OpacitiesFadeAndPoseOverTime) {
    struct Case {
        double t;
        bool motion;
        double pose, film, floor, wash, fade;
    };
    const Case cases[] = {
        {0.5, true, 0.5, 0.6738, 0.4027, 0.1184, 0},
        {1.0, true, 1.0, 1, 0.68, 0.2, 0},
        {2.0, true, 2.0, 1, 0.68, 0.2, 0},
        {2.7, true, 2.1, 1, 0.68, 0.2, 0.631},
        {2.85, true, 2.1, 1, 0.68, 0.2, 1},
        // Still: the held pose at full strength from the first frame; the fade still runs.
        {0.5, false, 2.1, 1, 0.68, 0.2, 0},
        {2.7, false, 2.1, 1, 0.68, 0.2, 0.631},
    };
    for (int quality : {0, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "t " << c.t << " motion " << c.motion << " quality " << quality);
            IntroRig rig(c.motion, quality);
            rig.run_seconds(c.t);
            QvrIntro& q = rig.q();
            ASSERT_NEAR(q.elapsed(), c.t, 1e-6);
            EXPECT_NEAR(q.film()->alpha(), c.film, 1e-3);
            EXPECT_NEAR(q.floor_shadow()->alpha(), c.floor, 1e-3);
            EXPECT_NEAR(q.wash()->alpha(), c.wash, 1e-3);
            EXPECT_EQ(q.wash()->is_visible(), quality > 0);
            EXPECT_NEAR(q.fade()->alpha(), c.fade, 2e-3);
            ASSERT_TRUE(q.has_scene());
            EXPECT_NEAR(q.pose_time(), c.pose, 1e-6);
            EXPECT_EQ(q.violet_rim()->is_visible(), quality > 0);
            EXPECT_EQ(q.view()->msaa(), quality == 2 ? 2 : 0);
        }
}

TEST(StudioIntro, RendersOnlyOnANewPoseOrAResize) {
    {
        IntroRig rig(true, 0);
        const int at_build = rig.q().renders();
        EXPECT_EQ(rig.q().view()->width(), 640);  // quality 0 caps the view
        rig.run(60);
        EXPECT_EQ(rig.q().renders(), at_build + 60);  // a new pose every frame up to 2.10 s
        rig.run_seconds(1.2);  // past 2.10 s the pose holds
        const int held = rig.q().renders();
        rig.run(20);
        EXPECT_EQ(rig.q().renders(), held);
    }
    {
        IntroRig rig(false, 2);
        const int at_build = rig.q().renders();
        rig.run_seconds(1.0);
        EXPECT_EQ(rig.q().renders(), at_build);
        // A resize renders once and restarts neither the clock nor the cue.
        AudioPlayer* cue = rig.q().cue();
        ASSERT_NE(cue, nullptr);
        rig.q().set_size({900, 700});
        EXPECT_EQ(rig.q().renders(), at_build + 1);
        EXPECT_NEAR(rig.q().elapsed(), 1.0, 1e-6);
        EXPECT_EQ(rig.q().cue(), cue);
        EXPECT_TRUE(cue->playing());
        rig.run_seconds(2.0);
        ASSERT_EQ(rig.finishes, 1);
        // Done: no more frames, even on a resize.
        const int done = rig.q().renders();
        rig.q().set_size({1000, 600});
        EXPECT_EQ(rig.q().renders(), done);
    }
}

TEST(StudioIntro, ViewSizeFollowsTheScreenWithinItsCaps) {
    struct Case { double window; Vec2 screen; int quality; int w, h; };
    const Case cases[] = {
        {1280, {1280, 720}, 0, 640, 360},
        {1280, {1280, 720}, 1, 800, 450},
        {1280, {1280, 720}, 2, 960, 540},
        {200, {200, 100}, 2, 320, 180},    // never below 320 by 180
        {1280, {400, 1600}, 2, 960, 720},  // a tall screen: aspect taken as 0.5, height capped
        {2560, {2560, 720}, 1, 800, 225},
    };
    for (const Case& c : cases) {
        const auto [w, h] = QvrIntro::view_size(c.window, c.screen, c.quality);
        EXPECT_EQ(w, c.w) << c.window << " q" << c.quality;
        EXPECT_EQ(h, c.h) << c.window << " q" << c.quality;
    }
}

TEST(StudioIntro, ATapSkipsToJustBeforeTheEndOnceTheIntroWasSeen) {
    {
        IntroRig rig;
        rig.run_seconds(0.79);
        EXPECT_FALSE(rig.q().tap());
        rig.run_seconds(0.21);
        EXPECT_TRUE(rig.q().tap());
        EXPECT_NEAR(rig.q().elapsed(), 2.62, 1e-9);
        rig.run_seconds(0.22);
        EXPECT_EQ(rig.finishes, 0);
        rig.run_seconds(0.03);  // 1.24 s after the start... plus the frame that crosses
        EXPECT_EQ(rig.finishes, 1);
        rig.run_seconds(1.0);
        EXPECT_EQ(rig.finishes, 1);  // once, however many frames follow
    }
    {
        // Through the pointer: a key does nothing, a left press on the intro skips and is used up.
        IntroRig rig;
        rig.run_seconds(1.0);
        InputEvent key = InputEvent::key_event(Key::Space, true);
        rig.tree->deliver_input(key);
        EXPECT_NEAR(rig.q().elapsed(), 1.0, 1e-6);
        InputEvent press = InputEvent::pointer_event(InputEventKind::PointerPress, MOUSE_POINTER, {640, 360}, MouseButton::Left);
        rig.tree->deliver_input(press);
        EXPECT_TRUE(press.handled);
        EXPECT_NEAR(rig.q().elapsed(), 2.62, 1e-9);
    }
    {
        IntroRig rig(true, 1, 0.7225, false);  // the very first intro
        rig.run_seconds(1.0);
        EXPECT_FALSE(rig.q().tap());
        rig.run_seconds(1.8);
        EXPECT_EQ(rig.finishes, 0);
        rig.run_seconds(0.1);
        EXPECT_EQ(rig.finishes, 1);
    }
}

TEST(StudioIntro, TheCueFollowsTheGainAndSinksWithTheFade) {
    {
        IntroRig rig;
        ASSERT_NE(rig.q().cue(), nullptr);
        rig.run(1);
        EXPECT_NEAR(rig.q().cue()->volume_db(), -6.82, 0.01);
        rig.run_seconds(2.79);  // t = 2.80: the cue fade is over
        ASSERT_NE(rig.q().cue(), nullptr);
        EXPECT_NEAR(rig.q().look_at(2.80).cue_db, -84, 0.01);
        EXPECT_LE(rig.q().cue()->volume_db(), -80);  // the player's floor: silent
        rig.run_seconds(0.1);
        EXPECT_EQ(rig.q().cue(), nullptr);  // stopped at the end
    }
    {
        // Losing focus stops the cue for good; the picture runs on to its end.
        IntroRig rig;
        rig.run_seconds(0.5);
        InputEvent lost = InputEvent::notification(InputEventKind::FocusLost);
        rig.tree->deliver_input(lost);
        EXPECT_EQ(rig.q().cue(), nullptr);
        InputEvent back = InputEvent::notification(InputEventKind::FocusGained);
        rig.tree->deliver_input(back);
        rig.run(1);
        EXPECT_EQ(rig.q().cue(), nullptr);
        rig.run_seconds(2.4);
        EXPECT_EQ(rig.finishes, 1);
    }
    {
        IntroRig rig(true, 1, 0.0);
        EXPECT_EQ(rig.q().cue(), nullptr);
        EXPECT_EQ(rig.q().find_child("Cue", true), nullptr);
    }
}

TEST(StudioIntro, AMissingSceneOrCueIsOneLogLineAndTheIntroStillRuns) {
    struct Case { const char *scene, *cue; };
    for (Case c : {Case{"scenes/no_such_scene.json", QvrIntro::CUE}, Case{QvrIntro::SCENE, "assets/branding/no_such_cue"}}) {
        SCOPED_TRACE(c.scene);
        IntroRig rig(true, 1, 0.7225, false, c.scene, c.cue);
        EXPECT_EQ(rig.errors.size(), 1u);
        rig.run_seconds(2.8);
        EXPECT_EQ(rig.finishes, 0);
        EXPECT_NEAR(rig.q().fade()->alpha(), 0.9617, 2e-3);
        rig.run_seconds(0.1);
        EXPECT_EQ(rig.finishes, 1);
        EXPECT_EQ(rig.errors.size(), 1u);
    }
    // The packaged ones are whole: no line at all.
    IntroRig rig;
    EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
    EXPECT_TRUE(rig.q().has_scene());
    EXPECT_NE(rig.q().cue(), nullptr);
}

// ---- title and level loading screen ------------------------------------------------------------------------

StartupScreen* loading(PageRig& rig) { return dynamic_cast<StartupScreen*>(rig.ui().find_child("LocalLoading", false)); }

TEST(LoadingScreen, TipsForTheTitleAndEachLevel) {
    struct Case { bool level_mode; int level; int tip; };
    for (Case c : {Case{false, 6, 0}, Case{true, -1, 3}, Case{true, 0, 0}, Case{true, 5, 1}, Case{true, 7, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.level_mode << " " << c.level);
        PageRig rig;
        rig.g().loading_level = c.level;
        rig.g().page = c.level_mode ? "loading" : "splash";
        rig.ui().rebuild();
        StartupScreen* s = loading(rig);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->tip()->text(), StartupScreen::TIPS[c.tip]);
        if (c.level_mode) {
            // The card clamps the level into the list.
            EXPECT_EQ(s->level_index(), std::max(0, c.level));
            EXPECT_NE(s->back(), nullptr);
            EXPECT_NE(s->logo(), nullptr);
        } else {
            EXPECT_EQ(s->back(), nullptr);
            EXPECT_EQ(s->hero(), nullptr);
        }
    }
}

TEST(LoadingScreen, DotsStepThreeTimesASecondAndStandStillWithMotionOff) {
    for (bool motion : {true, false}) {
        SCOPED_TRACE(motion);
        PageRig rig;
        rig.g().store.data.settings.motion = motion;
        rig.g().page = "splash";
        rig.ui().rebuild();
        rig.g().loading_indeterminate = true;
        rig.ui().update_loading();
        Label* pct = loading(rig)->percent();
        EXPECT_EQ(pct->text(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
        int changes = 0;
        std::string last = pct->text();
        for (int i = 0; i < 50; ++i) {  // 0.83 s: "•", "••", "•••"
            rig.run(1);
            if (pct->text() != last) ++changes;
            last = pct->text();
        }
        EXPECT_EQ(changes, motion ? 3 : 0);
        rig.g().loading_indeterminate = false;
        rig.g().loading_progress = 0.999;
        rig.ui().update_loading();
        EXPECT_EQ(pct->text(), "99%");
    }
}

TEST(LoadingScreen, TheDesignCanvasIsFittedIntoTheSafeArea) {
    PageRig rig;
    rig.ui().safe_override = {100, 0, 100, 60};
    rig.g().page = "splash";
    rig.ui().rebuild();
    StartupScreen* s = loading(rig);
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->current_fit().scale, 0.84375);
    // Centred: 1080 x 607.5 inside 1080 x 660 from (100, 0).
    EXPECT_NEAR(s->current_fit().origin.x, 100, 1e-9);
    EXPECT_NEAR(s->current_fit().origin.y, (660 - 607.5) / 2, 1e-9);
    EXPECT_EQ(s->note()->font_size(), 21);
    EXPECT_EQ(s->percent()->font_size(), 27);
    EXPECT_EQ(s->tip()->font_size(), 22);
    // The title card: 700 wide from y 484 on the canvas.
    EXPECT_NEAR(s->card()->size().x, 700 * 0.84375, 1e-6);
    EXPECT_NEAR(s->card()->position().y, s->current_fit().origin.y + 484 * 0.84375, 1e-6);
}

}  // namespace
}  // namespace pz
