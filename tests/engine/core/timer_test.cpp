// Timers: node-owned and free, one-shot and repeating.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/scene_tree.hpp"
#include "engine/core/timer.hpp"

namespace pz {
namespace {

// Each call is one full pass of the tree, so time advances in n separate steps of dt, not one jump
// of n * dt.
void frames(SceneTree& tree, int n, double dt) {
    for (int i = 0; i < n; ++i) tree.step(dt);
}

TEST(TimerNode, OneShotAndRepeatingFireOnTheRightFrames) {
    struct Case {
        double wait;
        bool one_shot;
        double dt;
        int frames;
        int fires;
    };
    // The repeating rows show that overshoot carries into the next period. With wait 0.25 and dt
    // 0.1 the timer fires at 0.3, 0.5, 0.8 and 1.0 s, four times. Restarting from a full 0.25 at
    // each firing would need three frames a time and give three. A wait of zero fires once per
    // frame.
    const Case cases[] = {
        {0.5, true, 1.0 / 60, 120, 1},  {0.5, false, 1.0 / 60, 120, 4}, {0.1, false, 1.0 / 30, 30, 10},
        {0.25, false, 0.1, 10, 4},      {0.0, false, 1.0 / 60, 5, 5},   {1.0, false, 0.3, 10, 3},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        Timer* t = tree.root()->add<Timer>(c.wait, c.one_shot, true);
        int fires = 0;
        t->timeout.connect([&] { ++fires; });
        frames(tree, c.frames, c.dt);
        EXPECT_EQ(fires, c.fires) << "wait " << c.wait << " one-shot " << c.one_shot << " dt " << c.dt;
        // A one-shot timer stops itself when it fires, while a repeating one is still running
        // after the last frame.
        EXPECT_EQ(t->is_stopped(), c.one_shot);
    }
}

TEST(TimerNode, FiresOnTheFrameItRunsOut) {
    SceneTree tree;
    Timer* t = tree.root()->add<Timer>(0.1, true, false);
    int fired_at = -1;
    // The handler runs inside step(), and frame_count() already includes the frame in progress, so
    // the first frame reads as 1.
    t->timeout.connect([&] { fired_at = static_cast<int>(tree.frame_count()); });
    t->start();
    EXPECT_NEAR(t->time_left(), 0.1, 1e-12);
    frames(tree, 5, 1.0 / 30);
    EXPECT_EQ(fired_at, 3);  // three 1/30 s frames make 0.1 s despite the rounding
    EXPECT_EQ(t->time_left(), 0.0);
}

TEST(TimerNode, StopPauseRestartAndOwnership) {
    SceneTree tree;
    Node* holder = tree.root()->add<Node>("Holder");
    Timer* t = holder->add<Timer>(0.2, false, false);
    int fires = 0;
    t->timeout.connect([&] { ++fires; });
    frames(tree, 20, 0.05);
    EXPECT_EQ(fires, 0);  // never started
    // The argument replaces wait_time for good, so the plain start() further down also runs for
    // 0.1 s, two frames of 0.05.
    t->start(0.1);
    EXPECT_EQ(t->wait_time, 0.1);
    frames(tree, 2, 0.05);
    EXPECT_EQ(fires, 1);
    t->set_paused(true);
    // Half a second passes here, enough for five firings if pausing did not hold the countdown.
    frames(tree, 10, 0.05);
    EXPECT_EQ(fires, 1);
    t->set_paused(false);
    frames(tree, 2, 0.05);
    EXPECT_EQ(fires, 2);
    t->stop();
    EXPECT_TRUE(t->is_stopped());
    frames(tree, 10, 0.05);
    EXPECT_EQ(fires, 2);

    // A disabled parent stops its timer; freeing the parent frees the timer.
    t->start();
    holder->set_process_mode(ProcessMode::Disabled);
    frames(tree, 10, 0.05);
    EXPECT_EQ(fires, 2);
    holder->set_process_mode(ProcessMode::Inherit);
    frames(tree, 2, 0.05);
    EXPECT_EQ(fires, 3);
    // The raw pointer dangles once the holder is freed, so the check below goes through this
    // reference.
    NodeRef<Node> tref(t);
    holder->free_now();
    EXPECT_FALSE(tref.alive());
    frames(tree, 4, 0.05);
    EXPECT_EQ(fires, 3);
}

TEST(TimerNode, StartedMidFrameCountsFromTheNextFrame) {
    SceneTree tree;
    Timer* t = tree.root()->add<Timer>(0.5, true, false);
    struct Starter : Node {
        Timer* t = nullptr;
        Starter() : Node("Starter") { set_process(true); }
        void _process(double) override {
            // The pointer is cleared after one use. Calling start() again on each frame would keep
            // resetting the countdown, and it would not run out.
            if (t) t->start();
            t = nullptr;
        }
    };
    Starter* starter = tree.root()->add<Starter>();
    tree.root()->move_child(starter, 0);  // processes before the timer
    starter->t = t;
    int fired_at = -1;
    t->timeout.connect([&] { fired_at = static_cast<int>(tree.frame_count()); });
    frames(tree, 40, 1.0 / 60);
    // 0.5 s is 30 frames of 1/60. The timer is started during frame 1 and counts from frame 2, so
    // it fires on 31; counting the starting frame too would give 30.
    EXPECT_EQ(fired_at, 31);
}

TEST(FreeTimer, FiresOnceCancelsAndHoldsItself) {
    SceneTree tree;
    int fires = 0;
    tree.create_timer(0.2)->timeout.connect([&] { ++fires; });  // the tree keeps it alive
    auto cancelled = tree.create_timer(0.1);
    // Adding 100 instead of 1 makes a firing of the cancelled timer stand out from the other one's
    // in the same counter.
    cancelled->timeout.connect([&] { fires += 100; });
    cancelled->cancel();
    frames(tree, 3, 0.05);
    EXPECT_EQ(fires, 0);
    frames(tree, 1, 0.05);
    EXPECT_EQ(fires, 1);
    frames(tree, 20, 0.05);
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(cancelled->done());

    // A timeout handler that makes the next timer: it counts from the next frame.
    int chain = 0;
    // The handler is stored in a named std::function so that its body can refer to itself. Each
    // 0.05 s timer lasts one frame, so chain goes 1, 2, 3 over the three frames, and the third
    // call makes no further timer.
    std::function<void()> again = [&] {
        if (++chain < 3) tree.create_timer(0.05)->timeout.connect(again);
    };
    tree.create_timer(0.05)->timeout.connect(again);
    frames(tree, 3, 0.05);
    EXPECT_EQ(chain, 3);
}

TEST(FreeTimer, BadDurationsFireOnTheNextFrameAnEndlessOneNever) {
    SceneTree tree;
    int fires = 0;
    for (double bad : {-1.0, std::nan("")}) tree.create_timer(bad)->timeout.connect([&] { ++fires; });
    tree.create_timer(INFINITY)->timeout.connect([&] { fires += 100; });
    frames(tree, 1, 1.0 / 60);
    EXPECT_EQ(fires, 2);
    frames(tree, 100, 1.0);
    EXPECT_EQ(fires, 2);
}

}  // namespace
}  // namespace pz
