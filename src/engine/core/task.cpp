/*
 * Runs coroutines as tasks. prepare moves a coroutine frame into a shared TaskState, launch
 * registers it and runs it to its first wait, and the awaiters record in that state what it waits
 * for. advance, on_frame_drawn, a signal or the end of another task then leads to resume, which
 * checks owner and pause before going on. A launched task that returns, throws, is cancelled or
 * loses its owner ends in close_task, which destroys the frame and then wakes the waiters. While a
 * pass has advancing_ set, ended tasks stay in tasks_ until reap sweeps them.
 */
#include "engine/core/task.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {

namespace {
constexpr double TIME_EPSILON = 1e-9;  // as the timers: float sums of frame times
}

// ---- the coroutine's own hooks --------------------------------------------------------

void Task::FinalAwaiter::await_suspend(Handle h) noexcept {
    // Copies: finishing destroys the frame that holds the promise.
    std::shared_ptr<TaskState> st = h.promise().state;
    TaskScheduler* sched = h.promise().scheduler;
    // The coroutine already counts as suspended here, so finish may destroy it. This awaiter lives
    // in that frame, so nothing of it may be touched after the call.
    if (sched && st) sched->finish(st);
}

// Returning normally lets the coroutine go on to its final suspend, so a task that threw closes
// like one that returned and its waiters still wake.
void Task::promise_type::unhandled_exception() {
    uint64_t id = state ? state->id : 0;
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(strf("task %llu ended by an exception: %s", static_cast<unsigned long long>(id), e.what()));
    } catch (...) {
        log::error(strf("task %llu ended by an unknown exception", static_cast<unsigned long long>(id)));
    }
}

// ---- handles -------------------------------------------------------------------------------

bool TaskHandle::done() const {
    auto s = s_.lock();
    if (!s) return true;
    // A freed owner counts as done at once, even though the frame may survive until the next
    // advance sweeps it.
    return s->done || s->cancelled || (s->owner_node && s->owner.expired());
}

void TaskHandle::cancel() {
    auto s = s_.lock();
    if (!s || s->done) return;
    s->cancelled = true;
    if (s->running) return;  // it ends at its next wait
    TaskScheduler* sched = s->handle ? s->handle.promise().scheduler : nullptr;
    if (sched) {
        sched->end(s);
    } else if (s->handle) {
        // Never launched (its node has not entered a tree yet).
        auto h = std::exchange(s->handle, {});
        // Makes a later launch of this state return without running it.
        s->done = true;
        h.destroy();
    }
}

// ---- scheduler -------------------------------------------------------------------------------

TaskScheduler::~TaskScheduler() {
    // Set first: destructors of the frames below may cancel other tasks, and close_task must then
    // neither emit nor reap, which would erase from tasks_ during this loop.
    closing_ = true;
    for (auto& s : tasks_) {
        if (s->handle && !s->running) {
            auto h = std::exchange(s->handle, {});
            s->done = true;
            h.destroy();
        }
    }
    tasks_.clear();
}

// The promise holds a strong reference to its state, so a prepared task lives until its frame is
// destroyed even if only weak handles to it remain. An empty Task gives null, which launch turns
// into a handle that reads as done.
std::shared_ptr<TaskState> TaskScheduler::prepare(Task task, const Node* owner) {
    Task::Handle h = task.release();
    if (!h) return nullptr;
    auto s = std::make_shared<TaskState>();
    s->handle = h;
    s->owner_node = owner;
    if (owner) s->owner = owner->alive_token();
    h.promise().state = s;
    return s;
}

TaskHandle TaskScheduler::start(Task task, const Node* owner) {
    return launch(prepare(std::move(task), owner));
}

TaskHandle TaskScheduler::launch(std::shared_ptr<TaskState> s) {
    if (!s || !s->handle || s->done) return TaskHandle(s);
    // Scheduler and list entry must be in place before resume: the first run may already reach an
    // awaiter that reads the scheduler, or finish.
    s->handle.promise().scheduler = this;
    s->id = next_id_++;
    tasks_.push_back(s);
    if (may_run(*s, tree_.is_paused())) {
        resume(s);
    } else {
        s->wait = TaskState::Wait::NextFrame;
        // Zero lets advance resume it at any frame count above 0, as soon as may_run allows.
        s->wait_frame = 0;
    }
    return TaskHandle(s);
}

int TaskScheduler::live_count() const {
    int n = 0;
    for (auto& s : tasks_)
        if (!s->done && !owner_gone(*s)) ++n;
    return n;
}

bool TaskScheduler::owner_gone(const TaskState& s) const { return s.owner_node && s.owner.expired(); }

// The owner check comes first because owner_node is a raw pointer that dangles once the node is
// freed. process_always lifts only the pause: a Disabled owner or one outside the tree still
// blocks the task.
bool TaskScheduler::may_run(const TaskState& s, bool paused) const {
    if (owner_gone(s)) return false;
    const Node* n = s.owner_node;
    if (!n) return !paused || s.process_always;
    if (!n->is_inside_tree()) return false;
    ProcessMode m = n->effective_process_mode();
    if (m == ProcessMode::Disabled) return false;
    return m == ProcessMode::Always || !paused || s.process_always;
}

void TaskScheduler::resume(const std::shared_ptr<TaskState>& in) {
    std::shared_ptr<TaskState> s = in;  // `in` may live in a vector that grows meanwhile
    if (!s || s->done || s->running || !s->handle) return;
    if (s->cancelled || owner_gone(*s)) {
        end(s);
        return;
    }
    if (!may_run(*s, tree_.is_paused())) {
        // Its wait ended while the owner may not process: go on at the first frame it may.
        s->wait = TaskState::Wait::NextFrame;
        s->wait_frame = 0;
        return;
    }
    // Cleared before the coroutine runs, since its next awaiter writes the new wait into the same
    // fields.
    s->wait = TaskState::Wait::None;
    s->process_always = false;  // it held for that one wait only
    s->running = true;
    Task::Handle h = s->handle;
    h.resume();  // may finish, and so destroy the frame
    s->running = false;
    if (!s->done && (s->cancelled || owner_gone(*s))) end(s);
}

void TaskScheduler::wait_next_frame(const std::shared_ptr<TaskState>& s) {
    s->wait = TaskState::Wait::NextFrame;
    // A wait begun at frame count 12 is passed over by advance while the count is 12 and resumes
    // at 13.
    s->wait_frame = tree_.frame_count();
}

void TaskScheduler::wait_frame_drawn(const std::shared_ptr<TaskState>& s) {
    s->wait = TaskState::Wait::External;
    drawn_waiters_.push_back(s);
}

void TaskScheduler::wait_seconds(const std::shared_ptr<TaskState>& s, double seconds, bool process_always) {
    s->wait = TaskState::Wait::Seconds;
    // Zero, negative and non-finite times all end at the first frame that counts, never in the
    // current one.
    s->seconds_left = std::isfinite(seconds) ? seconds : 0.0;
    s->process_always = process_always;
    s->wait_frame = tree_.frame_count();
}

namespace {
// The tasks that wait for `s` go on (each through its own scheduler).
void wake_waiters(TaskState& s) {
    std::vector<std::weak_ptr<TaskState>> waiters = std::move(s.awaiting_me);
    s.awaiting_me.clear();
    for (auto& w : waiters) {
        auto ws = w.lock();
        if (!ws || ws->done || !ws->handle) continue;
        if (TaskScheduler* sched = ws->handle.promise().scheduler) sched->resume(ws);
    }
}
}  // namespace

void TaskScheduler::finish(const std::shared_ptr<TaskState>& in) {
    std::shared_ptr<TaskState> s = in;
    // This runs inside the h.resume() call of resume, which afterwards sees done and leaves the
    // task alone.
    s->running = false;
    close_task(s);
}

void TaskScheduler::end(const std::shared_ptr<TaskState>& in) {
    std::shared_ptr<TaskState> s = in;
    if (!s || s->done) return;
    if (s->running) {
        s->cancelled = true;  // ends when it next suspends
        return;
    }
    close_task(s);
}

void TaskScheduler::close_task(const std::shared_ptr<TaskState>& s) {
    // Set before anything else, so that destructors, finished handlers and waiters that call back
    // into end or resume for this task return early.
    s->done = true;
    s->wait = TaskState::Wait::None;
    // Destroying the frame runs its locals' destructors: a signal wait disconnects.
    if (auto h = std::exchange(s->handle, {})) h.destroy();
    if (closing_) return;
    s->finished.emit();
    wake_waiters(*s);
    // A pass walks tasks_ by index, so erasing now would shift entries under it; the outermost
    // pass reaps at its end.
    if (!advancing_) reap();
}

void TaskScheduler::reap() {
    std::erase_if(tasks_, [](const std::shared_ptr<TaskState>& s) { return s->done; });
    std::erase_if(drawn_waiters_, [](const std::weak_ptr<TaskState>& w) {
        auto s = w.lock();
        return !s || s->done;
    });
}

void TaskScheduler::advance(double dt, bool tree_paused) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    bool outer = !advancing_;
    advancing_ = true;
    uint64_t frame = tree_.frame_count();
    // Tasks started by the ones resumed here wait for the next frame.
    size_t n = tasks_.size();
    for (size_t i = 0; i < n && i < tasks_.size(); ++i) {
        std::shared_ptr<TaskState> s = tasks_[i];
        if (s->done || s->running) continue;
        if (s->cancelled || owner_gone(*s)) {
            end(s);
            continue;
        }
        switch (s->wait) {
            case TaskState::Wait::NextFrame:
                if (s->wait_frame < frame && may_run(*s, tree_paused)) resume(s);
                break;
            case TaskState::Wait::Seconds:
                if (s->wait_frame < frame && may_run(*s, tree_paused)) {
                    s->seconds_left -= dt;
                    // Subtracting 0.1 ten times from 1.0 leaves about 1.4e-16, not 0; without the
                    // tolerance the task would wait one frame more. The countdown stands still
                    // while the owner may not process.
                    if (s->seconds_left <= TIME_EPSILON) resume(s);
                }
                break;
            default: break;
        }
    }
    if (outer) {
        advancing_ = false;
        reap();
    }
}

void TaskScheduler::on_frame_drawn() {
    if (drawn_waiters_.empty()) return;
    bool outer = !advancing_;
    advancing_ = true;
    std::vector<std::weak_ptr<TaskState>> waiting;
    // Taking the list out first means a task that awaits frame_drawn again when resumed joins the
    // fresh list and waits for the next emission.
    waiting.swap(drawn_waiters_);
    bool paused = tree_.is_paused();
    for (auto& w : waiting) {
        auto s = w.lock();
        if (!s || s->done) continue;
        if (s->cancelled || owner_gone(*s)) {
            end(s);
        } else if (!may_run(*s, paused)) {
            drawn_waiters_.push_back(s);  // the next frame_drawn it may run at
        } else {
            resume(s);
        }
    }
    if (outer) {
        advancing_ = false;
        reap();
    }
}

// ---- awaiters ----------------------------------------------------------------------------------

void NextFrameAwaiter::await_suspend(Task::Handle h) {
    // Both pointers are set by now: the initial suspend holds the body back until launch resumes
    // it.
    h.promise().scheduler->wait_next_frame(h.promise().state);
}

void FrameDrawnAwaiter::await_suspend(Task::Handle h) {
    h.promise().scheduler->wait_frame_drawn(h.promise().state);
}

void SecondsAwaiter::await_suspend(Task::Handle h) {
    h.promise().scheduler->wait_seconds(h.promise().state, seconds, process_always);
}

bool TaskAwaiter::await_suspend(Task::Handle h) {
    auto other_state = other.state().lock();
    // Returning false continues the coroutine without suspending; a finished task would never wake
    // a waiter added now.
    if (!other_state || other.done()) return false;  // go straight on
    h.promise().state->wait = TaskState::Wait::External;
    other_state->awaiting_me.push_back(h.promise().state);
    return true;
}

}  // namespace pz
