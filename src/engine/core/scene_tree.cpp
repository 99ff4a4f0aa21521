/*
 * Drives one frame of the node tree: input, physics ticks, node processing, timers, tweens, tasks,
 * deferred calls, and then the layout, view and draw phases. Nodes report entering and leaving,
 * which only marks the flat process, physics and input lists dirty; the next pass rebuilds them in
 * tree order. Hooks may change the tree while a pass runs, so iterating_ holds back rebuilds and
 * departing nodes are blanked in place. Timers and tweens carry the number of the frame they were
 * made in, which decides when their time starts to count.
 */
#include "engine/core/scene_tree.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/core/timer.hpp"
#include "engine/core/tween.hpp"
#include "engine/input/input_event.hpp"

namespace pz {

namespace {
// Float sums of frame times fall a hair short of whole ticks (two 1/30 s frames
// are not exactly four 1/60 s ticks); this much slack counts as a whole tick.
constexpr double TICK_EPSILON = 1e-9;
// Deferred calls may queue more; after this many rounds the rest waits a frame.
constexpr int MAX_DEFERRED_ROUNDS = 64;
}  // namespace

SceneTree::SceneTree(Clock& clock) : clock_(&clock) {
    tasks_ = std::make_unique<TaskScheduler>(*this);
    frame_drawn.connect([this] { tasks_->on_frame_drawn(); });
    // The root has no parent to bring it in, so its enter and ready passes are run here by hand,
    // once the scheduler exists.
    root_ = std::make_unique<Node>("root");
    root_->propagate_enter(this);
    root_->propagate_ready();
}

SceneTree::~SceneTree() {
    // Everything leaves the tree with its hooks while the tree still works,
    // then the flows die before the nodes they point at.
    if (root_) root_->propagate_exit();
    tasks_.reset();
    tweens_.clear();
    owned_timers_.clear();
    deferred_.clear();
    delete_queue_.clear();
    root_.reset();
}

// ---- the frame -------------------------------------------------------------------

void SceneTree::run_phase(FramePhase phase) {
    auto& slot = phases_[static_cast<int>(phase)];
    if (!slot) return;
    std::function<void()> fn = slot;  // the hook may replace itself
    fn();
}

void SceneTree::step(double dt) {
    if (in_step_) {
        log::error_once("SceneTree::step called from inside a step; ignored");
        return;
    }
    // NaN, infinite and negative times become an empty frame: every phase still runs, but no time
    // passes.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    in_step_ = true;
    // Clears the flag on every way out, an exception from a hook included; otherwise all later
    // steps would be refused.
    struct StepEnd {
        bool& flag;
        ~StepEnd() { flag = false; }
    } step_end{in_step_};
    // Counted before any hook runs, so what is made during this step is born in this frame, while
    // what was made between steps is already older and gets the full dt.
    ++frames_;
    frame_dt_ = dt;
    run_phase(FramePhase::Input);
    ticks_last_frame_ = run_ticks(dt);
    // Moves after the ticks, so physics hooks still see the time of the previous frame and
    // _process sees the new one.
    time_ += dt;
    run_process(dt);
    run_timers(dt);
    run_tweens(dt);
    tasks_->advance(dt, paused_);
    process_frame.emit();
    flush_deferred();
    prime_new_tweens();
    run_phase(FramePhase::Layout);
    run_phase(FramePhase::Views3D);
    run_phase(FramePhase::Draw);
    frame_drawn.emit();
}

int SceneTree::run_ticks(double dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    accum_ += dt;
    // Limited while still a double, since casting a huge quotient to int would be undefined.
    int owed = static_cast<int>(std::min(std::floor((accum_ + TICK_EPSILON) / TICK_SECONDS),
                                         static_cast<double>(MAX_TICKS_PER_FRAME + 1)));
    int n = std::min(owed, MAX_TICKS_PER_FRAME);
    accum_ -= n * TICK_SECONDS;
    // Past the cap the time is dropped, keeping only the part of a tick.
    if (accum_ >= TICK_SECONDS) accum_ = std::fmod(accum_, TICK_SECONDS);
    // The epsilon can grant a tick slightly early, which leaves a tiny negative remainder.
    if (accum_ < 0) accum_ = 0;
    for (int i = 0; i < n; ++i) run_physics_tick();
    return n;
}

double SceneTree::interpolation_fraction() const {
    double f = accum_ / TICK_SECONDS;
    if (f < 0) return 0;
    // Keeps the result strictly below 1, even when accum_ sits within the epsilon of a whole tick.
    return f >= 1 ? std::nextafter(1.0, 0.0) : f;
}

void SceneTree::run_physics_tick() {
    // A rebuild inside a running pass would shift entries under its index, so a nested pass uses
    // the lists as they are.
    if (lists_dirty_ && iterating_ == 0) rebuild_lists();
    in_physics_ = true;
    ++iterating_;
    for (size_t i = 0; i < physics_list_.size(); ++i) {
        const Entry e = physics_list_[i];
        if (entry_runs(e)) e.node->_physics_process(TICK_SECONDS);
    }
    --iterating_;
    ++ticks_;
    // Handlers see this tick already counted and in_physics_ still set.
    physics_frame.emit();
    in_physics_ = false;
}

void SceneTree::run_process(double dt) {
    if (lists_dirty_ && iterating_ == 0) rebuild_lists();
    ++iterating_;
    for (size_t i = 0; i < process_list_.size(); ++i) {
        const Entry e = process_list_[i];
        if (entry_runs(e)) e.node->_process(dt);
    }
    --iterating_;
}

void SceneTree::run_timers(double dt) {
    if (owned_timers_.empty()) return;
    // A timeout handler may create timers: they start with the next frame.
    size_t n = owned_timers_.size();
    for (size_t i = 0; i < n; ++i) {
        // Holds its own reference, because a handler that creates a timer can reallocate the
        // vector. Finished timers are erased only after the loop, so indexes hold.
        std::shared_ptr<SceneTreeTimer> t = owned_timers_[i];
        if (t->done()) continue;
        // A timer made in _process of frame 10 is skipped in frame 10 and first advances in frame
        // 11.
        if (t->born_frame_ >= frames_) continue;
        if (paused_ && !t->process_always()) continue;
        t->advance(dt);
    }
    std::erase_if(owned_timers_, [](const std::shared_ptr<SceneTreeTimer>& t) { return t->done(); });
}

// A bound tween follows its node: Always runs through a pause, Disabled never runs, and Pausable
// stops with the pause unless the tween itself asks to go on. Without a node only the pause and
// that request count.
bool SceneTree::tween_runs(const Tween& t) const {
    if (!t.is_valid() || !t.bound_owner_alive()) return false;
    const Node* node = t.bound_node();
    if (!node) return !paused_ || t.process_always();
    if (!node->is_inside_tree()) return false;
    ProcessMode m = node->effective_process_mode();
    return m == ProcessMode::Always || (m == ProcessMode::Pausable && (!paused_ || t.process_always()));
}

void SceneTree::run_tweens(double dt) {
    if (tweens_.empty()) return;
    // Tweens added by callbacks in this pass lie beyond n and are left for prime_new_tweens.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<Tween> t = tweens_[i];
        if (!t->bound_owner_alive()) t->kill();
        if (!tween_runs(*t)) continue;
        // Made during this frame: set its first values now, count time from the next.
        t->primed_ = true;
        t->advance(t->born_frame_ >= frames_ ? 0.0 : dt);
    }
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->is_valid() || !t->bound_owner_alive(); });
}

void SceneTree::prime_new_tweens() {
    // Tweens made after the tween pass (deferred calls, timeouts) set their first
    // values before this frame is drawn, so nothing shows a frame of its old look.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<Tween> t = tweens_[i];
        // Tweens from earlier frames are left out: the regular pass moves them with real time, so
        // only those born in this frame and not yet given their first values remain.
        if (t->primed_ || t->born_frame_ < frames_ || !tween_runs(*t)) continue;
        t->primed_ = true;
        t->advance(0.0);
    }
}

// Each round runs the calls first and the frees second, so a call queued before the flush can
// still reach a node that is about to be freed.
void SceneTree::flush_deferred() {
    for (int round = 0; round < MAX_DEFERRED_ROUNDS; ++round) {
        if (deferred_.empty() && delete_queue_.empty()) return;
        std::vector<Deferred> calls;
        // Swapped out so that calls queued by these calls land in a fresh list and wait for the
        // next round, instead of growing the vector being walked.
        calls.swap(deferred_);
        for (auto& d : calls)
            if (!d.tracked || !d.owner.expired()) d.fn();
        // Freeing a node takes its subtree along; if a parent and its child are both queued, the
        // child's reference reads null by its turn.
        std::vector<NodeRef<Node>> frees;
        frees.swap(delete_queue_);
        for (auto& ref : frees) {
            Node* n = ref.get();
            if (!n) continue;
            if (n == root_.get()) {
                log::warn_once("queue_free on the root node is ignored");
                // The root lives on, so it must not keep reporting that it is queued for deletion.
                n->queued_free_ = false;
                continue;
            }
            // Taken out of the tree by its owner since: the owner decides.
            if (!n->parent_) continue;
            n->free_now();
        }
    }
    if (!deferred_.empty() || !delete_queue_.empty())
        log::warn_once("deferred calls keep queueing more; the rest run next frame");
}

// ---- lists ---------------------------------------------------------------------------

void SceneTree::rebuild_lists() {
    process_list_.clear();
    physics_list_.clear();
    input_list_.clear();
    struct Item {
        Node* node;
        ProcessMode parent_mode;
    };
    std::vector<Item> stack;
    stack.push_back({root_.get(), ProcessMode::Pausable});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        Node* n = it.node;
        ProcessMode m = it.parent_mode;
        // Disabled sticks for the whole subtree, whatever a descendant sets. Otherwise a node's
        // own mode replaces the inherited one, so an Always child under a Pausable parent is
        // listed as Always.
        if (m != ProcessMode::Disabled && n->process_mode_ != ProcessMode::Inherit) m = n->process_mode_;
        Node::TreeSlots& s = n->slots_;
        // Reset for disabled nodes too, so no slot from the previous lists survives.
        s.process = s.physics = s.input = -1;
        if (m != ProcessMode::Disabled) {
            if (n->process_) {
                s.process = static_cast<int32_t>(process_list_.size());
                process_list_.push_back({n, m});
            }
            if (n->physics_process_) {
                s.physics = static_cast<int32_t>(physics_list_.size());
                physics_list_.push_back({n, m});
            }
            if (n->process_input_) {
                s.input = static_cast<int32_t>(input_list_.size());
                input_list_.push_back({n, m});
            }
        }
        // Pushed in reverse because the stack pops the last one first. A root with children A
        // (holding A1) and B is visited as root, A, A1, B.
        for (auto c = n->children_.rbegin(); c != n->children_.rend(); ++c) stack.push_back({c->get(), m});
    }
    lists_dirty_ = false;
}

// Blanks the entry instead of erasing it, since a pass may be walking the list and the slots of
// other nodes must stay right. The check on the node guards against a slot that no longer matches
// the list.
void SceneTree::unlist(Node* n, int lists) {
    auto drop = [n](std::vector<Entry>& v, int32_t& slot) {
        if (slot >= 0 && static_cast<size_t>(slot) < v.size() && v[static_cast<size_t>(slot)].node == n)
            v[static_cast<size_t>(slot)].node = nullptr;
        slot = -1;
    };
    Node::TreeSlots& s = n->slots_;
    if (lists & LIST_PROCESS) drop(process_list_, s.process);
    if (lists & LIST_PHYSICS) drop(physics_list_, s.physics);
    if (lists & LIST_INPUT) drop(input_list_, s.input);
}

void SceneTree::on_node_entered(Node* n) {
    ++node_count_;
    // Groups are joined before node_added is emitted, so its handlers already find the node there.
    for (const auto& g : n->groups_) group_add(g, n);
    lists_dirty_ = true;
    node_added.emit(n);
}

void SceneTree::on_node_exited(Node* n) {
    --node_count_;
    for (const auto& g : n->groups_) group_remove(g, n);
    // The rebuild comes only with a later pass, and until then the lists would keep a pointer to a
    // node that may soon be destroyed.
    unlist(n, LIST_PROCESS | LIST_PHYSICS | LIST_INPUT);
    lists_dirty_ = true;
    node_removed.emit(n);
}

// ---- pause -------------------------------------------------------------------------------

void SceneTree::set_paused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // Tell the nodes that stop (or start again) with the pause.
    std::vector<NodeRef<Node>> told;
    struct Item {
        Node* node;
        ProcessMode parent_mode;
    };
    std::vector<Item> stack{{root_.get(), ProcessMode::Pausable}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        ProcessMode m = it.parent_mode;
        if (m != ProcessMode::Disabled && it.node->process_mode_ != ProcessMode::Inherit) m = it.node->process_mode_;
        if (m == ProcessMode::Pausable) told.emplace_back(it.node);
        for (auto c = it.node->children_.rbegin(); c != it.node->children_.rend(); ++c) stack.push_back({c->get(), m});
    }
    for (auto& ref : told)
        if (Node* n = ref.get()) n->_notification(paused ? NOTIFY_PAUSED : NOTIFY_UNPAUSED);
}

// ---- phases, timers, tweens, deferred calls -----------------------------------------------

void SceneTree::set_phase(FramePhase phase, std::function<void()> fn) {
    if (phase == FramePhase::Count) return;
    phases_[static_cast<int>(phase)] = std::move(fn);
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always) {
    // NaN is tested by name because it compares false with everything and would pass the range
    // check.
    if (std::isnan(seconds) || seconds < 0) seconds = 0;  // +inf: never fires
    auto t = std::make_shared<SceneTreeTimer>(seconds, process_always);
    t->born_frame_ = frames_;
    // The tree shares ownership until the timer is done, so the caller may drop the returned
    // pointer.
    owned_timers_.push_back(t);
    return t;
}

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto t = std::make_shared<Tween>();
    register_tween(t);
    return t;
}

void SceneTree::register_tween(std::shared_ptr<Tween> t) {
    if (!t) return;
    t->born_frame_ = frames_;
    tweens_.push_back(std::move(t));
}

void SceneTree::call_deferred(std::function<void()> fn) {
    if (fn) deferred_.push_back({false, {}, std::move(fn)});
}

// The tracked flag is stored apart from the token because an empty weak_ptr also reads as expired,
// which would drop the calls made without an owner.
void SceneTree::call_deferred(std::weak_ptr<const void> owner, std::function<void()> fn) {
    if (fn) deferred_.push_back({true, std::move(owner), std::move(fn)});
}

void SceneTree::queue_delete(Node* n) {
    if (n) delete_queue_.emplace_back(n);
}

// ---- groups ----------------------------------------------------------------------------------

void SceneTree::group_add(const std::string& group, Node* n) { groups_[group].push_back(n); }

void SceneTree::group_remove(const std::string& group, Node* n) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    auto& v = it->second;
    auto pos = std::find(v.begin(), v.end(), n);
    // Erasing in place keeps the other members in joining order.
    if (pos != v.end()) v.erase(pos);
    if (v.empty()) groups_.erase(it);
}

std::vector<Node*> SceneTree::nodes_in_group(const std::string& group) const {
    auto it = groups_.find(group);
    if (it == groups_.end()) return {};
    // A copy, so the caller can change the group while looping; the raw pointers last only as long
    // as their nodes.
    return it->second;
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node*)>& fn) {
    auto it = groups_.find(group);
    if (it == groups_.end() || !fn) return;
    // Works on a snapshot, so fn may free nodes or change the group. A member that was freed, left
    // the tree or left the group before its turn is skipped, and one that joins meanwhile is not
    // called.
    std::vector<NodeRef<Node>> members(it->second.begin(), it->second.end());
    for (auto& ref : members) {
        Node* n = ref.get();
        if (n && n->tree_ == this && n->is_in_group(group)) fn(n);
    }
}

// ---- input -------------------------------------------------------------------------------------

void SceneTree::deliver_input(InputEvent& event) {
    if (lists_dirty_ && iterating_ == 0) rebuild_lists();
    ++iterating_;
    // Runs backwards through tree order: with root, A, A1, B listed, B is asked first and root
    // last. Children thus come before their parents, and the first node to mark the event handled
    // ends the delivery.
    for (size_t i = input_list_.size(); i-- > 0;) {
        if (i >= input_list_.size()) continue;
        const Entry e = input_list_[i];
        if (!entry_runs(e)) continue;
        e.node->_input(event);
        if (event.handled) break;
    }
    --iterating_;
}

}  // namespace pz
