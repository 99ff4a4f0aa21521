#pragma once
// SceneTree: the root node and the frame. One frame, in order:
//   1. input phase (events delivered by the input module)
//   2. fixed 60 Hz ticks in tree order (at most MAX_TICKS_PER_FRAME catch-up ticks)
//   3. the frame step in tree order, then timers, tweens and tasks
//   4. deferred calls and queued frees
//   5. UI layout phase, 6. off-screen 3D views phase, 7. 2D drawing phase
//   8. frame_drawn (step emits it, so every backend has it, the headless one too)
// Phases 1, 5, 6 and 7 are hooks that the upper engine modules install.
// Timers, tweens and waits started during a frame begin counting in the next
// one (a tween made during a frame sets its first values in that frame).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class Tween;
class TaskScheduler;
class SceneTreeTimer;

enum class FramePhase { Input, Layout, Views3D, Draw, Count };

class SceneTree {
public:
    static constexpr int TICKS_PER_SECOND = 60;
    static constexpr double TICK_SECONDS = 1.0 / TICKS_PER_SECOND;
    static constexpr int MAX_TICKS_PER_FRAME = 8;

    explicit SceneTree(Clock& clock = system_clock());
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return root_.get(); }
    Clock& clock() const { return *clock_; }

    // Runs one whole frame of `dt` seconds (see the order above). A negative
    // or non-finite dt counts as 0; a step from inside a step is refused.
    void step(double dt);
    // Only the fixed ticks that `dt` owes (for tests of the loop alone).
    int run_ticks(double dt);

    void set_paused(bool paused);
    bool is_paused() const { return paused_; }

    // Seconds of tree time (the sum of frame dts), ticks and frames so far.
    double time() const { return time_; }
    uint64_t frame_count() const { return frames_; }
    // The dt of the frame being run (or last run): the span in which this frame's input arrived.
    double frame_seconds() const { return frame_dt_; }
    uint64_t tick_count() const { return ticks_; }
    int ticks_last_frame() const { return ticks_last_frame_; }
    // How far the current moment lies between the last tick and the next, [0, 1).
    double interpolation_fraction() const;
    // True while the fixed ticks of a frame run.
    bool in_physics() const { return in_physics_; }

    // Hooks of the upper modules; one per phase, replaced when set again.
    void set_phase(FramePhase phase, std::function<void()> fn);

    Signal<> frame_drawn;
    Signal<> process_frame;   // after the frame step, before deferred calls
    Signal<> physics_frame;   // after each fixed tick
    Signal<Node*> node_added;
    Signal<Node*> node_removed;

    // A free timer, not owned by any node. `process_always` keeps it running
    // while the tree is paused.
    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = false);
    std::shared_ptr<Tween> create_tween();  // owned by the tree, not by a node
    TaskScheduler& tasks() { return *tasks_; }

    void call_deferred(std::function<void()> fn);
    void call_deferred(std::weak_ptr<const void> owner, std::function<void()> fn);

    // Members in the order they joined; call_group skips members freed or
    // gone from the tree by earlier calls.
    std::vector<Node*> nodes_in_group(const std::string& group) const;
    void call_group(const std::string& group, const std::function<void(Node*)>& fn);
    int node_count() const { return node_count_; }

    // Sends an input event down the tree to nodes with input processing on,
    // in reverse tree order (last drawn first) until one marks it handled.
    // Nodes that cannot process (paused, disabled) are skipped.
    void deliver_input(InputEvent& event);

    // Called by Node; not for game code.
    void on_node_entered(Node* n);
    void on_node_exited(Node* n);
    void mark_lists_dirty() { lists_dirty_ = true; }
    void queue_delete(Node* n);
    void register_tween(std::shared_ptr<Tween> t);
    void group_add(const std::string& group, Node* n);
    void group_remove(const std::string& group, Node* n);
    enum ListBit : int { LIST_PROCESS = 1, LIST_PHYSICS = 2, LIST_INPUT = 4 };
    // Takes a node off the processing lists now (its switch went off).
    void unlist(Node* n, int lists);

private:
    struct Entry {
        Node* node;        // null once the node left the tree or stopped processing
        ProcessMode mode;  // resolved when the list was built (never Inherit)
    };
    bool entry_runs(const Entry& e) const { return e.node && (!paused_ || e.mode == ProcessMode::Always); }
    void run_phase(FramePhase phase);
    void rebuild_lists();
    void run_physics_tick();
    void run_process(double dt);
    void run_timers(double dt);
    void run_tweens(double dt);
    bool tween_runs(const Tween& t) const;
    void prime_new_tweens();
    void flush_deferred();

    Clock* clock_;
    std::unique_ptr<Node> root_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::function<void()> phases_[static_cast<int>(FramePhase::Count)];
    std::vector<Entry> process_list_, physics_list_, input_list_;
    bool lists_dirty_ = true;
    int iterating_ = 0;  // passes over the lists in progress (nested ones too)
    bool in_step_ = false;
    bool paused_ = false;
    bool in_physics_ = false;
    double accum_ = 0.0;
    double frame_dt_ = 0.0;
    double time_ = 0.0;
    uint64_t frames_ = 0, ticks_ = 0;
    int ticks_last_frame_ = 0;
    int node_count_ = 0;
    struct Deferred {
        bool tracked = false;
        std::weak_ptr<const void> owner;
        std::function<void()> fn;
    };
    std::vector<Deferred> deferred_;
    std::vector<NodeRef<Node>> delete_queue_;
    std::vector<std::shared_ptr<SceneTreeTimer>> owned_timers_;
    std::unordered_map<std::string, std::vector<Node*>> groups_;
    std::vector<std::shared_ptr<Tween>> tweens_;
};

}  // namespace pz
