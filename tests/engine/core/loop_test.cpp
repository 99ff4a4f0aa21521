// The frame: fixed ticks with their catch-up cap, the order of the phases,
// pause, and input delivery.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/task.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"
#include "engine/input/input_event.hpp"

namespace pz {
namespace {

// Counts its callbacks and keeps the length of every tick, so a test can compare what a node
// received with what the tree reports.
struct Ticker : Node {
    int ticks = 0, frames = 0;
    std::vector<double> tick_dts;
    Ticker() : Node("Ticker") {
        set_physics_process(true);
        set_process(true);
    }
    void _physics_process(double dt) override {
        ++ticks;
        tick_dts.push_back(dt);
    }
    void _process(double) override { ++frames; }
};

// ---- fixed ticks ---------------------------------------------------------------------------

TEST(FixedTicks, TicksOwedPerFrame) {
    struct Case {
        const char* what;
        double dt;
        int frames;
        int ticks_each;
    };
    // A tick is 1/60 s. A quarter second owes 15 ticks and a whole second 60, and both are cut to
    // the same cap, while 1/20 s still gets its full 3.
    const Case cases[] = {
        {"60 fps", 1.0 / 60, 600, 1},
        {"30 fps", 1.0 / 30, 600, 2},
        {"20 fps", 1.0 / 20, 100, 3},
        {"a one-second hitch", 1.0, 3, SceneTree::MAX_TICKS_PER_FRAME},
        {"a quarter-second hitch", 0.25, 3, SceneTree::MAX_TICKS_PER_FRAME},
        {"no time", 0.0, 5, 0},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        Ticker* t = tree.root()->add<Ticker>();
        for (int f = 0; f < c.frames; ++f) {
            tree.step(c.dt);
            // Checked on each frame and not just in total: rounding in the leftover time could
            // give 0 ticks on one frame and 2 on the next, and the sum would still be right.
            ASSERT_EQ(tree.ticks_last_frame(), c.ticks_each) << c.what << ", frame " << f;
            double frac = tree.interpolation_fraction();
            ASSERT_GE(frac, 0.0) << c.what;
            ASSERT_LT(frac, 1.0) << c.what;
        }
        EXPECT_EQ(t->ticks, c.frames * c.ticks_each) << c.what;
        EXPECT_EQ(tree.tick_count(), static_cast<uint64_t>(c.frames * c.ticks_each)) << c.what;
        EXPECT_EQ(t->frames, c.frames) << c.what;
        // Ticks receive the constant itself and never a share of the frame time, so the comparison
        // can be exact.
        for (double dt : t->tick_dts) ASSERT_EQ(dt, SceneTree::TICK_SECONDS);
    }
}

TEST(FixedTicks, FastFramesShareTicksAndKeepTheFraction) {
    SceneTree tree;
    // 144 fps: over a second, 60 ticks, at most one a frame.
    int total = 0;
    // Each frame brings 60/144, about 0.42 of a tick, so a tick falls due on roughly every second
    // or third frame. Rounding may push the last one past the end of the second, hence the
    // tolerance of 1 below.
    for (int f = 0; f < 144; ++f) {
        tree.step(1.0 / 144);
        ASSERT_LE(tree.ticks_last_frame(), 1);
        total += tree.ticks_last_frame();
    }
    EXPECT_NEAR(total, 60, 1);
    SceneTree half;
    half.step(SceneTree::TICK_SECONDS * 0.5);
    EXPECT_EQ(half.ticks_last_frame(), 0);
    EXPECT_NEAR(half.interpolation_fraction(), 0.5, 1e-9);
    // 0.5 + 0.75 = 1.25 ticks: one runs and 0.25 stays as the fraction.
    half.step(SceneTree::TICK_SECONDS * 0.75);
    EXPECT_EQ(half.ticks_last_frame(), 1);
    EXPECT_NEAR(half.interpolation_fraction(), 0.25, 1e-9);
}

TEST(FixedTicks, ExcessTimeIsDroppedNotOwed) {
    SceneTree tree;
    tree.step(1.0);
    EXPECT_EQ(tree.ticks_last_frame(), SceneTree::MAX_TICKS_PER_FRAME);
    EXPECT_LT(tree.interpolation_fraction(), 1.0);
    tree.step(1.0 / 60);
    EXPECT_EQ(tree.ticks_last_frame(), 1);  // the hitch left no debt behind
    // Only the ticks are capped. The tree's time takes the whole second, so after a hitch it runs
    // ahead of the tick count times the tick length.
    EXPECT_DOUBLE_EQ(tree.time(), 1.0 + 1.0 / 60);
}

TEST(FixedTicks, BadFrameTimesCountAsNothing) {
    // NaN needs its own care, since it compares false with everything and slips past a plain test
    // for negative values. An infinite time would owe ticks without end. The frame itself still
    // counts.
    for (double dt : {-1.0, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        SceneTree tree;
        tree.step(dt);
        EXPECT_EQ(tree.ticks_last_frame(), 0) << dt;
        EXPECT_EQ(tree.time(), 0.0) << dt;
        EXPECT_EQ(tree.frame_count(), 1u);
    }
}

TEST(FixedTicks, InPhysicsOnlyDuringTicks) {
    SceneTree tree;
    struct Watch : Node {
        std::vector<bool> seen;
        Watch() : Node("Watch") { set_physics_process(true); set_process(true); }
        // Inside the struct, tree() is the node's own accessor and not the local variable of the
        // test.
        void _physics_process(double) override { seen.push_back(tree()->in_physics()); }
        void _process(double) override { seen.push_back(tree()->in_physics()); }
    };
    Watch* w = tree.root()->add<Watch>();
    int after_tick = 0;
    tree.physics_frame.connect([&] { ++after_tick; });
    tree.step(1.0 / 30);
    // 1/30 s owes two ticks, and both run before the one process call, which must already see the
    // flag cleared.
    EXPECT_EQ(w->seen, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(after_tick, 2);
    EXPECT_FALSE(tree.in_physics());
}

// ---- the order of one frame -------------------------------------------------------------------

Task task_note(std::vector<std::string>* log) {
    for (;;) {
        // The wait comes before the first entry, so starting the task logs nothing and its line
        // marks the point in the frame where the tree resumes it.
        co_await next_frame();
        log->push_back("task");
    }
}

TEST(FrameOrder, PhasesRunInTheirOrder) {
    using Log = std::vector<std::string>;
    struct Worker : Node {
        Log* log;
        explicit Worker(Log* l) : Node("Worker"), log(l) {
            set_process(true);
            set_physics_process(true);
        }
        void _physics_process(double) override { log->push_back("tick"); }
        void _process(double) override {
            log->push_back("process");
            // Queued in the middle of processing, but must run only after the process_frame
            // signal.
            call_deferred([this] { log->push_back("deferred"); });
        }
    };
    struct Doomed : Node {
        Log* log;
        explicit Doomed(Log* l) : Node("Doomed"), log(l) {}
        void _exit_tree() override { log->push_back("freed"); }
    };
    Log log;  // outlives the tree
    SceneTree tree;
    Worker* w = tree.root()->add<Worker>(&log);
    Timer* timer = w->add<Timer>(1.0 / 60, false, true);
    timer->timeout.connect([&] { log.push_back("timer"); });
    // Even a wait of zero fires inside the next step and not while the timer is being created;
    // otherwise its line would come before the input phase.
    tree.create_timer(0.0)->timeout.connect([&] { log.push_back("free timer"); });
    auto tween = w->create_tween();
    tween->set_loops(0);
    tween->tween_callback([&] { log.push_back("tween"); });
    // Keeps the tween busy for far longer than the one step, so its callback shows up just once in
    // the log.
    tween->tween_interval(1.0);
    w->start_task(task_note(&log));
    tree.set_phase(FramePhase::Input, [&] { log.push_back("input"); });
    tree.set_phase(FramePhase::Layout, [&] { log.push_back("layout"); });
    tree.set_phase(FramePhase::Views3D, [&] { log.push_back("views"); });
    tree.set_phase(FramePhase::Draw, [&] { log.push_back("draw"); });
    tree.process_frame.connect([&] { log.push_back("process_frame"); });
    tree.frame_drawn.connect([&] { log.push_back("frame_drawn"); });
    // Queued for freeing before the frame starts, yet it stays in the tree until the deferred
    // calls are done.
    tree.root()->add<Doomed>(&log)->queue_free();

    tree.step(1.0 / 60);
    // Deferred calls come before freeing, so they can still reach nodes queued to go. Layout,
    // views and drawing come after it, so they work on the tree without those nodes.
    EXPECT_EQ(log, (Log{"input", "tick", "process", "timer", "free timer", "tween", "task", "process_frame",
                        "deferred", "freed", "layout", "views", "draw", "frame_drawn"}));
}

TEST(FrameOrder, NodesProcessInTreeOrderAndNewcomersStartNextFrame) {
    struct Noter : Node {
        std::vector<std::string>* log;
        Noter(std::string n, std::vector<std::string>* l) : Node(std::move(n)), log(l) { set_process(true); }
        void _process(double) override {
            log->push_back(name());
            // Without the lookup, A would add one more child on every frame.
            if (name() == "A" && !get_node("A1")) add<Noter>("A1", log);  // joins next frame
        }
    };
    SceneTree tree;
    std::vector<std::string> log;
    Noter* a = tree.root()->add<Noter>("A", &log);
    tree.root()->add<Noter>("B", &log);
    // Added after B but runs before it: a parent is followed by its children, and only then by its
    // next sibling.
    a->add<Noter>("A0", &log);
    tree.step(1.0 / 60);
    // A1 joined between A0 and B, at a place the pass had not reached yet, and still has to wait
    // for the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A0", "B"}));
    log.clear();
    tree.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A0", "A1", "B"}));
    log.clear();
    // Index -1 moves A to the end, and its children go with it.
    tree.root()->move_child(a, -1);
    tree.step(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "A", "A0", "A1"}));
}

TEST(FrameOrder, ProcessingTurnedOffMidPassStopsAtOnce) {
    struct Switcher : Node {
        Node* target = nullptr;
        Switcher() : Node("Switcher") { set_process(true); }
        void _process(double) override { target->set_process(false); }
    };
    SceneTree tree;
    Switcher* s = tree.root()->add<Switcher>();
    Ticker* t = tree.root()->add<Ticker>();
    s->target = t;
    tree.step(1.0 / 60);
    // The switcher was added first and so runs first. The flag must be read just before each call
    // and not only when the pass begins. Ticks have a flag of their own and ran earlier in the
    // frame, so one was counted.
    EXPECT_EQ(t->frames, 0);
    EXPECT_EQ(t->ticks, 1);
}

TEST(FrameOrder, PhaseHooksAreReplacedAndAStepInsideAStepIsRefused) {
    SceneTree tree;
    int first = 0, second = 0;
    tree.set_phase(FramePhase::Draw, [&] {
        ++first;
        // The running hook goes on to use its captured tree on the next line, so replacing it must
        // not destroy it before it returns.
        tree.set_phase(FramePhase::Draw, [&] { ++second; });  // replaces itself while running
        tree.step(1.0);                                       // refused
    });
    tree.step(1.0 / 60);
    tree.step(1.0 / 60);
    EXPECT_EQ(first, 1);
    // Had the inner step been accepted, it would have run the new hook at once, and the second
    // frame would have brought this count to 2.
    EXPECT_EQ(second, 1);
    EXPECT_EQ(tree.frame_count(), 2u);
}

// ---- pause -----------------------------------------------------------------------------------------

TEST(Pause, PausedTreeRunsOnlyWhatAlwaysRuns) {
    SceneTree tree;
    Node* menu = tree.root()->add<Node>("Menu");
    // The timer and the ticker below the menu set no mode themselves; they go on during pause
    // because they take it from their parent.
    menu->set_process_mode(ProcessMode::Always);
    Timer* menu_timer = menu->add<Timer>(0.1, false, true);
    Timer* level_timer = tree.root()->add<Timer>(0.1, false, true);
    Ticker* level = tree.root()->add<Ticker>();
    Ticker* menu_ticker = menu->add<Ticker>();
    int menu_fires = 0, level_fires = 0, free_always = 0, free_pausable = 0;
    menu_timer->timeout.connect([&] { ++menu_fires; });
    level_timer->timeout.connect([&] { ++level_fires; });
    tree.set_paused(true);
    // The second argument decides whether a timer without a node runs during pause.
    tree.create_timer(0.1, true)->timeout.connect([&] { ++free_always; });
    tree.create_timer(0.1, false)->timeout.connect([&] { ++free_pausable; });
    for (int i = 0; i < 30; ++i) tree.step(1.0 / 30);  // one second
    // One second holds ten waits of 0.1 s for the repeating timer, while the tree's own timer
    // fires once and is done. At 30 fps the menu ticker gets two ticks a frame, 60 in all.
    EXPECT_EQ(menu_fires, 10);
    EXPECT_EQ(free_always, 1);
    EXPECT_EQ(level_fires, 0);
    EXPECT_EQ(free_pausable, 0);
    EXPECT_EQ(level->frames, 0);
    EXPECT_EQ(level->ticks, 0);
    EXPECT_EQ(menu_ticker->frames, 30);
    EXPECT_EQ(menu_ticker->ticks, 60);
    EXPECT_EQ(tree.tick_count(), 60u);  // ticks go on, for what always runs
    tree.set_paused(false);
    // Three frames make 0.1 s, the full wait of both timers, so they fire now only if the second
    // spent in pause left them untouched.
    for (int i = 0; i < 3; ++i) tree.step(1.0 / 30);
    EXPECT_EQ(level_fires, 1);
    EXPECT_EQ(free_pausable, 1);
}

// ---- input --------------------------------------------------------------------------------------------

TEST(Input, LastInTreeOrderFirstUntilHandled) {
    struct Taker : Node {
        std::vector<std::string>* log;
        bool takes;
        Taker(std::string n, std::vector<std::string>* l, bool t) : Node(std::move(n)), log(l), takes(t) {
            set_process_input(true);
        }
        void _input(InputEvent& e) override {
            log->push_back(name());
            if (takes) e.handled = true;
        }
    };
    SceneTree tree;
    std::vector<std::string> log;
    Node* back = tree.root()->add<Taker>("Back", &log, false);
    back->add<Taker>("BackChild", &log, true);
    tree.root()->add<Taker>("Front", &log, false);
    Node* paused_out = tree.root()->add<Taker>("PausedOut", &log, true);

    InputEvent e = InputEvent::key_event(Key::Space, true);
    tree.deliver_input(e);
    // Delivery goes backwards through the tree order, so the node added last comes first. It takes
    // the event, and none of the others hears of it.
    EXPECT_EQ(log, (std::vector<std::string>{"PausedOut"}));
    EXPECT_TRUE(e.handled);

    log.clear();
    tree.set_paused(true);
    // BackChild takes this mode from its parent. PausedOut keeps the default mode, so it is passed
    // over although it would be first in line.
    back->set_process_mode(ProcessMode::Always);
    tree.root()->get_node("Front")->set_process_mode(ProcessMode::Always);
    (void)paused_out;
    // A new event is needed, because the first one is still marked as handled.
    InputEvent e2 = InputEvent::key_event(Key::Space, true);
    tree.deliver_input(e2);
    // Front sees the event and lets it pass, then BackChild takes it. Children come before their
    // parent, so Back gets nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"Front", "BackChild"}));
    EXPECT_TRUE(e2.handled);
}

}  // namespace
}  // namespace pz
