/*
 * Runs the node tree: ownership, names and paths, groups, processing flags, and entering and
 * leaving a SceneTree. Parents own their children through unique_ptr, while loops and hooks hold
 * raw pointers paired with weak copies of alive_, since a hook may free or move a node. Entering
 * runs parent first, ready runs children first, and exit runs children first from last to first.
 * Work created outside a tree waits in Pending and is handed over after the ready step.
 */
#include "engine/core/node.hpp"
#include "engine/core/node_count.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/task.hpp"
#include "engine/core/tween.hpp"

namespace pz {

// What a node made before it had a tree to hand it to.
struct Node::Pending {
    // Shared with the TaskHandle that start_task returned, so a state can outlive this list.
    std::vector<std::shared_ptr<TaskState>> tasks;
    std::vector<std::shared_ptr<Tween>> tweens;
    std::vector<std::function<void()>> deferred;
    ~Pending() {
        // Never launched: the frames are ours to destroy.
        for (auto& s : tasks) {
            if (s->handle) {
                // The handle is cleared and the task marked done before the frame goes, so code
                // run by the frame's destructors, or anyone still holding the state, finds no
                // stale handle.
                auto h = std::exchange(s->handle, {});
                s->done = true;
                h.destroy();
            }
        }
    }
};

namespace {

using Token = std::weak_ptr<const void>;

// Results are never empty, which get_node relies on when it compares the first part of a path.
std::string clean_name(std::string name) {
    // A slash would make the node unreachable by path; "." and ".." mean places.
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.empty()) name = "Node";
    if (name == "." || name == "..") name = "_";
    return name;
}

}  // namespace

Node::Node() : Node(std::string("Node")) {}

namespace {
// Only a count, ordering no other data, so relaxed atomics are enough.
std::atomic<int> g_live_nodes{0};
}  // namespace

int live_node_count() { return g_live_nodes.load(std::memory_order_relaxed); }

// alive_ carries no data; its lifetime is what matters. Weak copies expire when the node dies,
// even if its address is reused.
Node::Node(std::string name) : name_(clean_name(std::move(name))), alive_(std::make_shared<char>(0)) {
    g_live_nodes.fetch_add(1, std::memory_order_relaxed);
}

Node::~Node() {
    g_live_nodes.fetch_sub(1, std::memory_order_relaxed);
    alive_.reset();  // NodeRefs, tracked connections, tasks and tweens see it gone
    // Deleted while still listed (not through our free paths): keep the tree's books right.
    if (tree_) tree_->on_node_exited(this);
    tree_ = nullptr;
    // Each child is unlisted and loses its parent pointer before it is deleted, so its destructor
    // cannot reach back into this half-destroyed node.
    while (!children_.empty()) {
        std::unique_ptr<Node> c = std::move(children_.back());
        children_.pop_back();
        c->parent_ = nullptr;
        c.reset();
    }
}

// ---- name and place ---------------------------------------------------------

void Node::set_name(std::string name) {
    name = clean_name(std::move(name));
    if (name == name_) return;
    if (parent_) {
        // Must come before name_ changes, because the entry is looked up by the old name. The name
        // that results may differ from the one asked for: "Coin" beside another "Coin" becomes
        // "Coin2".
        parent_->forget_child_name(this);
        name_ = std::move(name);
        parent_->unique_child_name(this);
    } else {
        name_ = std::move(name);
    }
}

void Node::forget_child_name(Node* child) {
    auto it = child_names_.find(child->name_);
    // Erases only this child's own entry, never that of a sibling holding the name.
    if (it != child_names_.end() && it->second == child) child_names_.erase(it);
}

// Registers the child in child_names_, rewriting its name if a sibling has it already. get_node
// depends on names being unique among siblings.
void Node::unique_child_name(Node* child) {
    std::string& nm = child->name_;
    auto it = child_names_.find(nm);
    if (it == child_names_.end() || it->second == child) {
        child_names_[nm] = child;
        return;
    }
    // "Coin" clashes: "Coin2", "Coin3", ...; "Coin7" clashes: "Coin8", ...
    size_t cut = nm.size();
    while (cut > 0 && std::isdigit(static_cast<unsigned char>(nm[cut - 1]))) --cut;
    std::string base = nm;
    long n = 1;
    // At most nine digits are parsed, so stol cannot overflow. A name made only of digits is kept
    // whole as the base: "123" clashes and becomes "1232".
    if (cut > 0 && cut < nm.size() && nm.size() - cut <= 9) {
        base = nm.substr(0, cut);
        n = std::stol(nm.substr(cut));
    }
    // Continues from the last number given for this base, so adding many equal names does not
    // rescan from 2. After "Coin3" the next clash tries "Coin4", even if "Coin2" is free again.
    auto h = name_hints_.find(base);
    if (h != name_hints_.end() && h->second > n) n = h->second;
    std::string candidate;
    do {
        ++n;
        candidate = base + std::to_string(n);
    } while (child_names_.count(candidate) != 0);
    // The hint is stored as an int, hence the cap.
    name_hints_[base] = static_cast<int>(std::min<long>(n, 2000000000));
    nm = std::move(candidate);
    child_names_[nm] = child;
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The leading slash appears only inside a tree: "/Root/Level/Coin" there, "Level/Coin" for
        // a detached branch. get_node accepts the first form as it stands.
        if (!out.empty() || tree_) out += '/';
        out += (*it)->name_;
    }
    return out;
}

// ---- children -----------------------------------------------------------------

// The children with their life tokens, for loops whose hooks may change the list.
std::vector<std::pair<Node*, std::weak_ptr<const void>>> Node::child_snapshot() const {
    std::vector<std::pair<Node*, std::weak_ptr<const void>>> kids;
    kids.reserve(children_.size());
    for (auto& c : children_) kids.emplace_back(c.get(), c->alive_);
    return kids;
}

int Node::find_child_index(const Node* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

// Takes ownership and returns the child, or null when a hook freed it while it was entering.
Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    Node* c = child.get();
    if (c->parent_) {
        // Only reachable through a release() of a node still listed by its parent.
        log::error("add_child: '" + c->name_ + "' already has a parent");
        // The real parent still owns this node, so letting the unique_ptr delete it would leave
        // that parent with a dangling entry.
        child.release();
        return c;
    }
    // Parent, name and list entry are set before entering, so the hooks already see the final path
    // and siblings.
    c->parent_ = this;
    unique_child_name(c);
    children_.push_back(std::move(child));
    if (tree_ && !exiting_) {
        Token tok = c->alive_;
        c->propagate_enter(tree_);
        // If this node is not ready yet, its own propagate_ready will reach the child later.
        if (!tok.expired() && ready_notified_ && c->tree_ == tree_) c->propagate_ready();
        if (tok.expired()) return nullptr;
    }
    return c;
}

// Hands ownership to the caller; dropping the result deletes the child. Null means it was not a
// child here, or an exit hook freed or moved it.
std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->parent_ != this) return nullptr;
    Token tok = child->alive_;
    if (child->tree_) {
        // Runs while the child is still listed and parented, so exit hooks can use its path and
        // its parent.
        child->propagate_exit();
        if (tok.expired()) return nullptr;  // a hook freed it
    }
    // Looked up only now, as the hooks may have reordered the list.
    int idx = find_child_index(child);
    if (idx < 0) return nullptr;  // a hook moved it elsewhere
    std::unique_ptr<Node> out = std::move(children_[static_cast<size_t>(idx)]);
    children_.erase(children_.begin() + idx);
    forget_child_name(child);
    child->parent_ = nullptr;
    return out;
}

void Node::reparent(Node* new_parent) {
    if (!new_parent || new_parent == parent_) return;
    // Going under itself would create a cycle with no owner outside it.
    if (new_parent == this || is_ancestor_of(new_parent)) {
        log::error("reparent: '" + name_ + "' cannot go under its own subtree");
        return;
    }
    if (!parent_) {
        log::error("reparent: '" + name_ + "' has no parent to take it from");
        return;
    }
    Token target = new_parent->alive_;
    // Inside a tree this runs the full exit, and add_child below enters again, so hooks must cope
    // with repeated entry.
    std::unique_ptr<Node> me = parent_->remove_child(this);
    if (!me) return;
    if (target.expired()) {
        // The exit hooks freed the new parent; nobody is left to own this node.
        destroy(std::move(me));
        return;
    }
    new_parent->add_child(std::move(me));
}

Node* Node::child(int index) const {
    int n = child_count();
    // Negative indices count from the end: -1 is the last child.
    if (index < 0) index += n;
    if (index < 0 || index >= n) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int Node::index() const { return parent_ ? parent_->find_child_index(this) : -1; }

void Node::move_child(Node* child, int to_index) {
    int from = find_child_index(child);
    if (from < 0) return;
    int n = child_count();
    if (to_index < 0) to_index += n;
    to_index = std::clamp(to_index, 0, n - 1);
    if (from == to_index) return;
    auto first = children_.begin();
    // Rotating shifts the nodes in between by one place and keeps their order. In [a, b, c, d],
    // moving 0 to 2 gives [b, c, a, d], and moving 3 to 1 gives [a, d, b, c].
    if (from < to_index) std::rotate(first + from, first + from + 1, first + to_index + 1);
    else std::rotate(first + to_index, first + from, first + from + 1);
    // The processing lists follow tree order, so a reorder makes them stale.
    if (tree_) tree_->mark_lists_dirty();
}

// Depth first: a match deep inside the first child wins over a later direct child.
Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (recursive)
            if (Node* hit = c->find_child(name, true)) return hit;
    }
    return nullptr;
}

// An empty path gives this node. A leading slash starts at the topmost ancestor, whose name must
// be the first part; this also works outside a tree.
Node* Node::get_node(std::string_view p) const {
    const Node* cur = this;
    if (!p.empty() && p.front() == '/') {
        while (cur->parent_) cur = cur->parent_;
        p.remove_prefix(1);
        size_t slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        if (first != cur->name_) return nullptr;
        p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    }
    while (!p.empty()) {
        size_t slash = p.find('/');
        std::string_view part = p.substr(0, slash);
        p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        // Empty parts are skipped, so "a//b" and "a/b/" work like "a/b".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Stepping above the root gives null, which ends the lookup below.
            cur = cur->parent_;
        } else {
            auto it = cur->child_names_.find(std::string(part));
            cur = it == cur->child_names_.end() ? nullptr : it->second;
        }
        if (!cur) return nullptr;
    }
    return const_cast<Node*>(cur);
}

// Strict: a node is not its own ancestor.
bool Node::is_ancestor_of(const Node* other) const {
    if (!other) return false;
    for (const Node* n = other->parent_; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

void Node::free_children() {
    std::vector<std::pair<Node*, Token>> kids = child_snapshot();
    Token me = alive_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (me.expired()) return;
        // An earlier child's hooks may have freed or moved this one, so both its token and its
        // parent are checked.
        if (!it->second.expired() && it->first->parent_ == this) it->first->free_now();
    }
}

// ---- groups ---------------------------------------------------------------------

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    // The node keeps its own list, so membership can change outside a tree; the tree's index is
    // touched only while inside.
    groups_.push_back(group);
    if (tree_) tree_->group_add(group, this);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end()) return;
    groups_.erase(it);
    if (tree_) tree_->group_remove(group, this);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

// ---- life -------------------------------------------------------------------------

Node::Pending& Node::pending() {
    if (!pending_) pending_ = std::make_unique<Pending>();
    return *pending_;
}

void Node::queue_free() {
    if (queued_free_) return;
    // Outside a tree the flag alone is set; hand_pending_to_tree queues the deletion once the node
    // is in one.
    queued_free_ = true;
    if (tree_) tree_->queue_delete(this);
}

// On success this object is gone when the call returns, so the caller must not touch it again.
void Node::free_now() {
    if (!parent_) {
        log::warn("free_now: '" + name_ + "' has no parent; its owner must delete it");
        return;
    }
    std::unique_ptr<Node> me = parent_->remove_child(this);
    // Null means an exit hook already freed the node or moved it to another parent.
    if (me) destroy(std::move(me));
}

void Node::propagate_predelete() {
    Token me = alive_;
    _notification(NOTIFY_PREDELETE);
    if (me.expired()) return;
    // Indexed rather than iterated, because a hook may change children_ during the loop.
    for (size_t i = 0; i < children_.size(); ++i) {
        children_[i]->propagate_predelete();
        if (me.expired()) return;
    }
}

void Node::destroy(std::unique_ptr<Node> node) {
    if (!node) return;
    // Sent before any destructor runs, while the subtree is whole; by the time ~Node runs, the
    // derived parts are already destroyed.
    node->propagate_predelete();
    node.reset();
}

void Node::call_deferred(std::function<void()> fn) {
    if (!fn) return;
    // The life token goes along with the function, tying the call to this node.
    if (tree_) tree_->call_deferred(alive_, std::move(fn));
    else pending().deferred.push_back(std::move(fn));
}

// ---- processing -------------------------------------------------------------------

void Node::switch_processing(bool& flag, bool on, int list) {
    if (flag == on) return;
    flag = on;
    if (!tree_) return;
    // On: the lists are rebuilt in tree order. Off: out of the list at once, even mid-pass.
    if (on) tree_->mark_lists_dirty();
    else tree_->unlist(this, list);
}

void Node::set_process(bool on) { switch_processing(process_, on, SceneTree::LIST_PROCESS); }
void Node::set_physics_process(bool on) { switch_processing(physics_process_, on, SceneTree::LIST_PHYSICS); }
void Node::set_process_input(bool on) { switch_processing(process_input_, on, SceneTree::LIST_INPUT); }

void Node::set_process_mode(ProcessMode m) {
    if (process_mode_ == m) return;
    process_mode_ = m;
    // The mode also affects descendants that inherit it, so the lists are rebuilt as a whole.
    if (tree_) tree_->mark_lists_dirty();
}

// The nearest mode other than Inherit wins, but Disabled on any ancestor overrides it, so the walk
// goes on to the root. An Always node under a Disabled one is Disabled. If everything inherits,
// the result is Pausable.
ProcessMode Node::effective_process_mode() const {
    ProcessMode found = ProcessMode::Inherit;
    for (const Node* n = this; n; n = n->parent_) {
        if (n->process_mode_ == ProcessMode::Disabled) return ProcessMode::Disabled;
        if (found == ProcessMode::Inherit) found = n->process_mode_;
    }
    return found == ProcessMode::Inherit ? ProcessMode::Pausable : found;
}

bool Node::can_process() const {
    if (!tree_) return false;
    ProcessMode m = effective_process_mode();
    if (m == ProcessMode::Disabled) return false;
    return m == ProcessMode::Always || !tree_->is_paused();
}

// ---- visibility ----------------------------------------------------------------------

void Node::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    propagate_visibility();
}

bool Node::is_visible_in_tree() const {
    // Outside a tree nothing counts as visible, whatever its own flag says.
    if (!tree_) return false;
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

void Node::propagate_visibility() {
    Token me = alive_;
    _notification(NOTIFY_VISIBILITY_CHANGED);
    if (me.expired()) return;
    visibility_changed.emit();
    if (me.expired()) return;
    std::vector<std::pair<Node*, Token>> kids;
    // Collected first, since handlers may add or remove children; the conditions are checked again
    // before each call.
    for (auto& c : children_)
        if (c->visible_) kids.emplace_back(c.get(), c->alive_);
    for (auto& [c, tok] : kids) {
        // A hidden child's own look does not change with its parent's.
        if (!tok.expired() && c->parent_ == this && c->visible_) c->propagate_visibility();
        if (me.expired()) return;
    }
}

// ---- tweens and tasks ----------------------------------------------------------------

std::shared_ptr<Tween> Node::create_tween() {
    auto t = std::make_shared<Tween>();
    // Bound to the life token, so the tween can tell when this node is gone.
    t->bind(alive_, this);
    if (tree_) tree_->register_tween(t);
    else pending().tweens.push_back(t);
    return t;
}

TaskHandle Node::start_task(Task task) {
    if (tree_) return tree_->tasks().start(std::move(task), this);
    // Without a tree the task is prepared but not launched; hand_pending_to_tree launches it
    // later. An empty handle means nothing could be prepared.
    auto s = TaskScheduler::prepare(std::move(task), this);
    if (!s) return {};
    pending().tasks.push_back(s);
    return TaskHandle(s);
}

void Node::hand_pending_to_tree() {
    if (queued_free_) tree_->queue_delete(this);
    if (!pending_) return;
    // Moved out first, so work added during the handover, after the node has left the tree, goes
    // into a fresh Pending.
    std::unique_ptr<Pending> p = std::move(pending_);
    SceneTree* t = tree_;
    for (auto& fn : p->deferred) t->call_deferred(alive_, std::move(fn));
    p->deferred.clear();
    for (auto& tw : p->tweens) t->register_tween(std::move(tw));
    p->tweens.clear();
    Token me = alive_;
    // Tasks come last because launching one runs code that may free this node or take it out of
    // the tree. Deferred calls and tweens are already handed over by then.
    std::vector<std::shared_ptr<TaskState>> tasks = std::move(p->tasks);
    p->tasks.clear();
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (me.expired() || tree_ != t) {
            // An earlier task freed this node or took it out: the rest wait again.
            if (!me.expired())
                for (size_t j = i; j < tasks.size(); ++j) pending().tasks.push_back(tasks[j]);
            else
                for (size_t j = i; j < tasks.size(); ++j) p->tasks.push_back(tasks[j]);  // destroyed with p
            return;
        }
        t->tasks().launch(tasks[i]);
    }
}

// ---- propagation -------------------------------------------------------------------------

void Node::propagate_enter(SceneTree* t) {
    Token me = alive_;
    // The tree is set and told of the node before any hook runs, so hooks can already use it.
    tree_ = t;
    t->on_node_entered(this);
    _enter_tree();
    // Every hook may free this node or take it out of the tree; going on would touch freed memory
    // or announce a tree it has left.
    if (me.expired() || tree_ != t) return;
    _notification(NOTIFY_ENTER_TREE);
    if (me.expired() || tree_ != t) return;
    tree_entered.emit();
    if (me.expired() || tree_ != t) return;
    std::vector<std::pair<Node*, Token>> kids = child_snapshot();
    for (auto& [c, tok] : kids) {
        // Children added by a hook above have already entered.
        if (!tok.expired() && c->parent_ == this && c->tree_ != t) c->propagate_enter(t);
        if (me.expired() || tree_ != t) return;
    }
}

void Node::propagate_ready() {
    Token me = alive_;
    SceneTree* t = tree_;
    // Live scan: a child's _ready may add siblings, which must get ready too.
    size_t i = 0;
    while (i < children_.size()) {
        Node* c = children_[i].get();
        if (c->tree_ == t && !c->ready_notified_ && !c->exiting_) {
            c->propagate_ready();
            if (me.expired() || tree_ != t) return;
            // Advances only if the slot still holds the same child. If a hook removed it, the next
            // sibling has moved into this index and must not be skipped.
            if (i < children_.size() && children_[i].get() == c) ++i;
            continue;
        }
        ++i;
    }
    // Set before _ready runs, so a child added inside _ready is made ready by add_child at once.
    ready_notified_ = true;
    // _ready, its notification and the signal run once in a node's life; entering a tree again
    // skips them.
    if (!ready_done_) {
        ready_done_ = true;
        _ready();
        if (me.expired() || tree_ != t) return;
        _notification(NOTIFY_READY);
        if (me.expired() || tree_ != t) return;
        ready.emit();
        if (me.expired() || tree_ != t) return;
    }
    // Runs on each entry, since a node can gather new pending work while detached.
    hand_pending_to_tree();
}

void Node::propagate_exit() {
    if (exiting_ || !tree_) return;
    // Stops a hook from starting the exit a second time, and keeps add_child from entering new
    // children into a tree that is being left.
    exiting_ = true;
    Token me = alive_;
    SceneTree* t = tree_;
    std::vector<std::pair<Node*, Token>> kids = child_snapshot();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (!it->second.expired() && it->first->parent_ == this && it->first->tree_) it->first->propagate_exit();
        if (me.expired()) return;
    }
    tree_exiting.emit();
    if (me.expired()) return;
    _exit_tree();
    if (me.expired()) return;
    _notification(NOTIFY_EXIT_TREE);
    if (me.expired()) return;
    // Still inside the tree during all the hooks above; only now is the node taken off its books.
    if (tree_ == t) t->on_node_exited(this);
    tree_ = nullptr;
    // Cleared so that the next entry runs the ready pass again; ready_done_ stays set.
    ready_notified_ = false;
    exiting_ = false;
}

}  // namespace pz
