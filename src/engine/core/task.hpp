#pragma once
// Tasks: C++20 coroutines owned by a node. A task waits on the next frame,
// on frame_drawn, on seconds of tree time, on a signal or on another task;
// a task whose owner is freed never resumes (its frame is destroyed, which
// disconnects whatever it waited on).
//
// A task is a member or free function taking its arguments by value, never a
// capturing lambda: the lambda's captures die with the closure, before the
// coroutine has finished.
//
//   Task Game::_warm_up(int seq) {
//       co_await next_frame();
//       co_await seconds(0.5);
//       co_await wait(loader.finished);
//       if (seq != _load_sequence) co_return;   // gone stale
//   }
//   start_task(_warm_up(++_load_sequence));
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/signal.hpp"

namespace pz {

class Node;
class SceneTree;
class TaskScheduler;
struct TaskState;

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };
    struct promise_type {
        TaskScheduler* scheduler = nullptr;
        std::shared_ptr<TaskState> state;
        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) { destroy(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }
    // The scheduler takes the coroutine over when the task starts.
    Handle release() { return std::exchange(h_, {}); }

private:
    void destroy() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

// What the scheduler keeps for each task.
struct TaskState {
    Task::Handle handle;
    std::weak_ptr<const void> owner;  // the owning node's life token
    const Node* owner_node = nullptr;
    uint64_t id = 0;
    bool running = false;    // inside resume()
    bool done = false;
    bool cancelled = false;
    // Waits that the scheduler counts for it.
    enum class Wait { None, NextFrame, Seconds, External } wait = Wait::None;
    double seconds_left = 0.0;
    uint64_t wait_frame = 0;  // frame in which the wait began (counting starts after it)
    bool process_always = false;
    std::vector<std::weak_ptr<TaskState>> awaiting_me;  // tasks waiting for this one
    Signal<> finished;  // when it ends in any way (returned, threw, cancelled, owner freed)
};

// A handle to a started task.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<TaskState> s) : s_(std::move(s)) {}
    bool valid() const { return !s_.expired(); }
    // True when it finished, was cancelled, or its owner was freed.
    bool done() const;
    // It never resumes again (a task cancelling itself ends at its next wait).
    void cancel();
    std::weak_ptr<TaskState> state() const { return s_; }

private:
    std::weak_ptr<TaskState> s_;
};

class TaskScheduler {
public:
    explicit TaskScheduler(SceneTree& tree) : tree_(tree) {}
    ~TaskScheduler();
    // Runs the task until its first wait; `owner` owns it (null: the tree does,
    // as a pausable node would). When the owner may not process now, the first
    // run waits until it may. A task runs only while its owner may process:
    // a wait that ends meanwhile (a signal) resumes it at the first frame it may.
    TaskHandle start(Task task, const Node* owner);
    // The two halves of start, for a node that is not in a tree yet.
    static std::shared_ptr<TaskState> prepare(Task task, const Node* owner);
    TaskHandle launch(std::shared_ptr<TaskState> s);
    // The frame step: next-frame and seconds waits, and the sweep of tasks whose owner is gone.
    void advance(double dt, bool tree_paused);
    // Called at frame_drawn.
    void on_frame_drawn();
    int live_count() const;

    // For awaiters: resume a waiting task now if its owner still lives.
    void resume(const std::shared_ptr<TaskState>& s);
    void wait_next_frame(const std::shared_ptr<TaskState>& s);
    void wait_frame_drawn(const std::shared_ptr<TaskState>& s);
    void wait_seconds(const std::shared_ptr<TaskState>& s, double seconds, bool process_always);
    void finish(const std::shared_ptr<TaskState>& s);  // from the final suspend
    // Ends a task now (or at its next wait if it is running): destroys its frame.
    void end(const std::shared_ptr<TaskState>& s);
    SceneTree& tree() { return tree_; }

private:
    bool owner_gone(const TaskState& s) const;
    bool may_run(const TaskState& s, bool paused) const;
    void close_task(const std::shared_ptr<TaskState>& s);
    void reap();
    SceneTree& tree_;
    uint64_t next_id_ = 1;
    std::vector<std::shared_ptr<TaskState>> tasks_;
    std::vector<std::weak_ptr<TaskState>> drawn_waiters_;
    bool advancing_ = false;
    bool closing_ = false;
};

// ---- awaitables ---------------------------------------------------------------

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};
struct FrameDrawnAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};
struct SecondsAwaiter {
    double seconds;
    bool process_always;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};
struct TaskAwaiter {
    TaskHandle other;
    bool await_ready() const noexcept { return other.done(); }
    bool await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

// Resumes the frame after this one.
inline NextFrameAwaiter next_frame() { return {}; }
// Resumes when the tree emits frame_drawn.
inline FrameDrawnAwaiter frame_drawn() { return {}; }
// Resumes after `s` seconds of tree time (while its owner may process).
inline SecondsAwaiter seconds(double s, bool process_always = false) { return {s, process_always}; }
// Resumes when `other` is done.
inline TaskAwaiter wait(TaskHandle other) { return {std::move(other)}; }

// Resumes at the signal's next emission, inside that emission; gives its
// arguments (nothing, the one value, or a tuple).
template <class... Args>
struct SignalAwaiter {
    Signal<Args...>* signal;
    ScopedConnection conn;
    std::tuple<std::decay_t<Args>...> values;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) {
        std::shared_ptr<TaskState> st = h.promise().state;
        TaskScheduler* sched = h.promise().scheduler;
        std::weak_ptr<TaskState> weak = st;
        st->wait = TaskState::Wait::External;
        conn = signal->connect_once([this, weak, sched](Args... a) {
            auto s = weak.lock();
            if (!s) return;
            values = std::tuple<std::decay_t<Args>...>(a...);
            sched->resume(s);
        });
    }
    auto await_resume() {
        if constexpr (sizeof...(Args) == 0) return;
        else if constexpr (sizeof...(Args) == 1) return std::get<0>(std::move(values));
        else return std::move(values);
    }
};
template <class... Args>
SignalAwaiter<Args...> wait(Signal<Args...>& s) { return SignalAwaiter<Args...>{&s, {}, {}}; }

}  // namespace pz
