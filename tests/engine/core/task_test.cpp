// Tasks: coroutines owned by nodes, their waits, and what happens when the
// owner goes away underneath them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/task.hpp"

namespace pz {
namespace {

using Log = std::vector<std::string>;

// Notes when a task's frame is destroyed, however the task ends.
struct FrameGuard {
    // The pointer is copied into the guard, so its destructor does not need the task's owner to be
    // alive. A task that is destroyed before its body starts has no guard yet and logs nothing.
    Log* log;
    ~FrameGuard() { log->push_back("frame gone"); }
};

struct TaskTest : testing::Test {
    Log log;  // outlives the tree: frames destroyed with it write here
    SceneTree tree;
    // The initializer uses tree, so it has to be declared after it.
    Node* owner = tree.root()->add<Node>("Owner");
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) tree.step(dt);
    }
};

Task frame_waits(Log* log) {
    log->push_back("start");
    co_await next_frame();
    log->push_back("frame");
    co_await frame_drawn();
    log->push_back("drawn");
    co_await next_frame();
    log->push_back("end");
}

TEST_F(TaskTest, FrameAndDrawnWaits) {
    TaskHandle h = owner->start_task(frame_waits(&log));
    EXPECT_EQ(log, Log{"start"});  // runs at once up to its first wait
    EXPECT_FALSE(h.done());
    int step_at_drawn = -1;
    // Records the frame in which the log first holds three entries at draw time. The task's own
    // "drawn" must be written before this handler runs, and by the second draw "end" has made it
    // four, so there is just one chance to match.
    tree.frame_drawn.connect([&] { if (step_at_drawn < 0 && log.size() == 3) step_at_drawn = static_cast<int>(tree.frame_count()); });
    frames(1);
    EXPECT_EQ(log, (Log{"start", "frame", "drawn"}));
    EXPECT_EQ(step_at_drawn, 1);  // frame_drawn of the same frame
    frames(1);
    EXPECT_EQ(log, (Log{"start", "frame", "drawn", "end"}));
    EXPECT_TRUE(h.done());
    // A finished task must leave the scheduler's list, not merely report done.
    EXPECT_EQ(tree.tasks().live_count(), 0);
}

Task seconds_wait(Log* log, double s) {
    co_await seconds(s);
    log->push_back("after");
}

TEST_F(TaskTest, SecondsCountTreeTimeAfterTheWaitBegins) {
    struct Case {
        double wait, dt;
        int frames_before;  // frames that pass without resuming
    };
    // The wait ends on the frame whose time reaches it: 0.5 s at 1/60 is frame 30, so 29 pass
    // first, and 1.0 s at 0.25 is frame 4. A wait of 0 still takes one frame. Tree time keeps
    // running from row to row, so each wait must count from its own start.
    const Case cases[] = {{0.5, 1.0 / 60, 29}, {0.1, 1.0 / 30, 2}, {0.0, 1.0 / 60, 0}, {1.0, 0.25, 3}};
    for (const Case& c : cases) {
        log.clear();
        owner->start_task(seconds_wait(&log, c.wait));
        frames(c.frames_before, c.dt);
        EXPECT_TRUE(log.empty()) << "wait " << c.wait;
        frames(1, c.dt);
        EXPECT_EQ(log, Log{"after"}) << "wait " << c.wait;
    }
}

Task signal_wait(Log* log, Signal<int, std::string>* s) {
    FrameGuard guard{log};
    // A signal with several arguments gives them as a tuple to unpack. The signal is passed by
    // pointer and has to stay alive until the wait has begun.
    auto [n, text] = co_await wait(*s);
    log->push_back("got " + std::to_string(n) + " " + text);
}

TEST_F(TaskTest, SignalWaitGivesTheArgumentsInsideTheEmission) {
    Signal<int, std::string> s;
    owner->start_task(signal_wait(&log, &s));
    EXPECT_EQ(s.connection_count(), 1);
    s.emit(3, "coins");
    // No step has run: emit resumes the task directly, and the task runs to its end and destroys
    // its frame before emit returns.
    EXPECT_EQ(log, (Log{"got 3 coins", "frame gone"}));
    EXPECT_EQ(s.connection_count(), 0);
}

Task one_value_wait(Log* log, Signal<int>* s) {
    // With a single argument the wait gives the plain value, not a tuple.
    int v = co_await wait(*s);
    log->push_back("value " + std::to_string(v));
    co_await wait(*s);
    log->push_back("second");
}

TEST_F(TaskTest, SingleValueSignalAndWaitingTwice) {
    Signal<int> s;
    owner->start_task(one_value_wait(&log, &s));
    s.emit(7);
    // The second wait begins while the first emission is still going on, and that emission must
    // not satisfy it as well.
    EXPECT_EQ(log, Log{"value 7"});
    s.emit(8);
    EXPECT_EQ(log, (Log{"value 7", "second"}));
}

TEST_F(TaskTest, OwnerFreedWhileWaitingOnASignalThatThenFires) {
    Signal<int, std::string> s;
    TaskHandle h = owner->start_task(signal_wait(&log, &s));
    // Freeing the owner must also cut the task's connection, or the later emit would resume a
    // destroyed coroutine.
    owner->free_now();
    EXPECT_TRUE(h.done());
    s.emit(1, "late");
    frames(1);
    EXPECT_EQ(log, Log{"frame gone"});  // never resumed, its frame destroyed
    EXPECT_EQ(s.connection_count(), 0);
    EXPECT_EQ(tree.tasks().live_count(), 0);
}

TEST_F(TaskTest, OwnerFreedWhileWaitingOnFramesEndsTheTaskAtTheSweep) {
    Signal<int, std::string> s;
    owner->start_task(signal_wait(&log, &s));
    owner->start_task(frame_waits(&log));
    owner->queue_free();
    frames(3);
    // The owner went in the deferred phase: no frame_drawn resume for it.
    EXPECT_EQ(log, (Log{"start", "frame", "frame gone"}));
    EXPECT_EQ(s.connection_count(), 0);
}

struct SelfFreeing : Node {
    Log* log;
    explicit SelfFreeing(Log* l) : Node("SelfFreeing"), log(l) {}
    Task run(bool wait_after) {
        // Built before the free and living in the coroutine frame, so it stays valid after `this`
        // is gone.
        FrameGuard guard{log};
        co_await next_frame();
        log->push_back("freeing");
        free_now();  // nothing of `this` is touched from here on
        // wait_after is a copy in the coroutine frame and can be read after the free. The log
        // member cannot, so the line after the wait relies on the task not being resumed.
        if (wait_after) {
            co_await next_frame();
            log->push_back("resumed after free");
        }
    }
};

TEST_F(TaskTest, ATaskFreesItsOwnOwner) {
    for (bool wait_after : {true, false}) {
        log.clear();
        SelfFreeing* n = tree.root()->add<SelfFreeing>(&log);
        NodeRef<Node> ref(n);
        // With true the task ends at its next wait, with false by returning. Both must destroy the
        // frame exactly once.
        TaskHandle h = n->start_task(n->run(wait_after));
        frames(3);
        EXPECT_FALSE(ref.alive());
        EXPECT_TRUE(h.done());
        EXPECT_EQ(log, (Log{"freeing", "frame gone"})) << "wait after: " << wait_after;
    }
}

Task child_task(Log* log, Signal<>* go) {
    co_await wait(*go);
    log->push_back("child done");
}

Task parent_task(Log* log, TaskHandle child) {
    co_await wait(child);
    log->push_back("parent on");
}

TEST_F(TaskTest, WaitingForAnotherTaskHoweverItEnds) {
    struct Case {
        const char* how;
        Log expected;
    };
    const Case cases[] = {
        {"returns", {"child done", "parent on"}},
        {"is cancelled", {"parent on"}},
        {"loses its owner", {"parent on"}},
        {"was already over", {"child done", "parent on"}},
    };
    for (const Case& c : cases) {
        log.clear();
        Signal<> go;
        Node* child_owner = tree.root()->add<Node>("ChildOwner");
        TaskHandle child = child_owner->start_task(child_task(&log, &go));
        std::string how = c.how;
        // Here the child is over before the parent starts waiting, and such a wait must go on
        // instead of hanging.
        if (how == "was already over") go.emit();
        // The parent task belongs to a different node, so it survives when the child's owner is
        // freed.
        owner->start_task(parent_task(&log, child));
        if (how == "returns") go.emit();
        if (how == "is cancelled") child.cancel();
        if (how == "loses its owner") child_owner->free_now();
        frames(2);
        EXPECT_EQ(log, c.expected) << c.how;
        EXPECT_TRUE(child.done());
        // In the case left out the node was freed above, and this pointer no longer points at
        // anything.
        if (how != "loses its owner") child_owner->free_now();
    }
}

Task thrower(Log* log) {
    co_await next_frame();
    log->push_back("throwing");
    throw std::runtime_error("boom");
}

TEST_F(TaskTest, AnExceptionIsLoggedAndEndsTheTask) {
    std::vector<std::string> lines;
    // Before `::` the name log can only mean a namespace or type, so the fixture's member of the
    // same name does not get in the way.
    log::Sink old = log::set_sink([&](log::Level lvl, std::string_view m) {
        if (lvl == log::Level::Error) lines.emplace_back(m);
    });
    TaskHandle h = owner->start_task(thrower(&log));
    owner->start_task(parent_task(&log, h));
    frames(2);
    // Restored ahead of the checks, since the sink writes to a local vector and a failing ASSERT
    // would leave the test early.
    log::set_sink(old);
    EXPECT_TRUE(h.done());
    EXPECT_EQ(log, (Log{"throwing", "parent on"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

TEST_F(TaskTest, CancelStopsItAndDestroysItsFrame) {
    Signal<int, std::string> s;
    TaskHandle h = owner->start_task(signal_wait(&log, &s));
    h.cancel();
    EXPECT_TRUE(h.done());
    // The frame is destroyed inside cancel itself; no step runs in this test.
    EXPECT_EQ(log, Log{"frame gone"});
    EXPECT_EQ(s.connection_count(), 0);
    s.emit(1, "x");
    EXPECT_EQ(log, Log{"frame gone"});
    h.cancel();  // twice is harmless
}

Task ticking(Log* log, int n) {
    for (int i = 0; i < n; ++i) {
        co_await next_frame();
        log->push_back("tick");
    }
}

Task timed(Log* log, bool always) {
    co_await seconds(0.1, always);
    log->push_back(always ? "always timed" : "timed");
}

TEST_F(TaskTest, PauseAndDisableHoldTasksBack) {
    Node* menu = tree.root()->add<Node>("Menu");
    menu->set_process_mode(ProcessMode::Always);
    // A count far above the frames stepped here keeps this task running to the end of the test.
    owner->start_task(ticking(&log, 100));
    menu->start_task(timed(&log, false));
    owner->start_task(timed(&log, true));
    tree.set_paused(true);
    // Six frames of 1/60 make up the 0.1 s of both timed waits, while the ticking task of the
    // pausable owner stays put.
    frames(6, 1.0 / 60);
    // Only the menu's task and the pause-proof wait moved.
    EXPECT_EQ(log, (Log{"timed", "always timed"}));
    log.clear();
    tree.set_paused(false);
    frames(2);
    EXPECT_EQ(log, (Log{"tick", "tick"}));

    // A disabled owner's signal wait ends, but the task goes on only when it may.
    log.clear();
    Signal<int, std::string> s;
    Node* off = tree.root()->add<Node>("Off");
    off->start_task(signal_wait(&log, &s));
    off->set_process_mode(ProcessMode::Disabled);
    // The arguments have to be kept with the task, because it reads them only after its owner is
    // enabled again.
    s.emit(5, "held");
    frames(2);
    EXPECT_EQ(log, (Log{"tick", "tick"}));
    off->set_process_mode(ProcessMode::Inherit);
    log.clear();
    frames(1);
    EXPECT_EQ(log, (Log{"tick", "got 5 held", "frame gone"}));
}

// The token is a parameter because the frame holds its copy even if the body never starts. Its use
// count therefore shows whether the frame still exists.
Task holding(Log* log, std::shared_ptr<int> token) {
    log->push_back("ran");
    co_await next_frame();
}

TEST_F(TaskTest, StartedOutOfTheTreeRunsOnceTheNodeIsReady) {
    auto loose = std::make_unique<Node>("Loose");
    TaskHandle h = loose->start_task(frame_waits(&log));
    frames(2);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(h.done());
    tree.root()->add_child(std::move(loose));
    // The body starts during add_child, without waiting for a step.
    EXPECT_EQ(log, Log{"start"});
    frames(2);
    EXPECT_TRUE(h.done());

    // Freed before it ever entered: the frame is destroyed (its arguments with
    // it), never run.
    log.clear();
    auto token = std::make_shared<int>(0);
    TaskHandle never;
    {
        auto gone = std::make_unique<Node>("Gone");
        never = gone->start_task(holding(&log, token));
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(never.done());
}

Task tree_flow(Log* log) {
    co_await next_frame();
    log->push_back("tree task");
}

TEST_F(TaskTest, TreeOwnedTasksAndTheTreeGoingAway) {
    // A null owner ties the task to the tree alone.
    tree.tasks().start(tree_flow(&log), nullptr);
    frames(1);
    EXPECT_EQ(log, Log{"tree task"});

    // Tasks still waiting when the tree is destroyed are destroyed with it.
    Log late;
    {
        SceneTree other;
        // Declared after the tree and so destroyed before it, while a task is still waiting on it.
        Signal<int, std::string> s;
        other.root()->add<Node>("N")->start_task(signal_wait(&late, &s));
        other.tasks().start(seconds_wait(&late, 5.0), nullptr);
    }
    EXPECT_EQ(late, Log{"frame gone"});
}

}  // namespace
}  // namespace pz
