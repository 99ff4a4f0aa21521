#pragma once
// Node: the unit of the scene tree. A node owns its children; freeing a node
// frees its subtree. Virtual hooks (_enter_tree, _ready, _process, ...) are
// what subclasses override; the tree calls them in tree order.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/signal.hpp"

namespace pz {

class SceneTree;
class Tween;
class Task;
class TaskHandle;
struct InputEvent;  // defined by engine/input

enum class ProcessMode : uint8_t {
    Inherit,   // as the parent (the root counts as Pausable)
    Pausable,  // stops while the tree is paused
    Always,    // runs while the tree is paused
    Disabled,  // the whole subtree runs no frame step, tick, input, timer, tween or task
};

enum Notification : int {
    NOTIFY_ENTER_TREE = 10,
    NOTIFY_EXIT_TREE = 11,
    NOTIFY_READY = 13,
    NOTIFY_VISIBILITY_CHANGED = 30,
    NOTIFY_PAUSED = 14,
    NOTIFY_UNPAUSED = 15,
    NOTIFY_PREDELETE = 1,
};

class Node {
public:
    Node();
    explicit Node(std::string name);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- name and place -------------------------------------------------
    const std::string& name() const { return name_; }
    // Sibling names are unique: a clash gets a number appended ("Coin2").
    void set_name(std::string name);
    Node* parent() const { return parent_; }
    SceneTree* tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }
    // "/root/Game/World" inside the tree, else the path from the top ancestor.
    std::string path() const;

    // ---- children --------------------------------------------------------
    // Takes ownership; returns the raw pointer for convenience (null if the
    // child's own enter or ready hooks freed it).
    Node* add_child(std::unique_ptr<Node> child);
    template <class T, class... A>
    T* add(A&&... args) {
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Gives ownership back to the caller (the child leaves the tree).
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves this node under `new_parent` keeping all its state (it leaves and
    // re-enters the tree, so enter/exit notifications run).
    void reparent(Node* new_parent);
    int child_count() const { return static_cast<int>(children_.size()); }
    Node* child(int index) const;  // negative counts from the end; null when out of range
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int index() const;  // position among the siblings, -1 without a parent
    void move_child(Node* child, int to_index);
    // Lookup by name among the children (recursive searches depth first).
    Node* find_child(std::string_view name, bool recursive = true) const;
    // "A/B/C", "../Sibling", ".", or an absolute "/root/..." path.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view p) const { return dynamic_cast<T*>(get_node(p)); }
    bool is_ancestor_of(const Node* other) const;
    void free_children();  // frees every child now

    // ---- groups and metadata ------------------------------------------
    // A node keeps its groups while out of the tree; the tree lists a group's
    // members in the order they joined it.
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& groups() const { return groups_; }
    void set_meta(const std::string& key, std::any value) { meta_[key] = std::move(value); }
    bool has_meta(const std::string& key) const { return meta_.count(key) != 0; }
    void remove_meta(const std::string& key) { meta_.erase(key); }
    template <class T>
    T get_meta(const std::string& key, T fallback = T{}) const {
        auto it = meta_.find(key);
        if (it == meta_.end()) return fallback;
        if (auto* v = std::any_cast<T>(&it->second)) return *v;
        return fallback;
    }

    // ---- life -------------------------------------------------------------
    // Frees this node at the end of the frame (deferred calls phase). A node
    // queued while out of the tree is freed at the end of the frame it enters.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }
    // Frees this node (and its subtree) now: the parent releases and deletes it.
    // A node without a parent can only be freed by whoever owns it.
    void free_now();
    // Expires when the node is destroyed; NodeRef and tracked signal
    // connections watch it.
    std::weak_ptr<const void> alive_token() const { return alive_; }
    // Runs `fn` in the deferred phase of this frame, unless this node is freed
    // first (out of the tree: the deferred phase after it enters).
    void call_deferred(std::function<void()> fn);

    // ---- processing --------------------------------------------------------
    void set_process(bool on);
    void set_physics_process(bool on);
    void set_process_input(bool on);
    bool is_processing() const { return process_; }
    bool is_physics_processing() const { return physics_process_; }
    bool is_processing_input() const { return process_input_; }
    void set_process_mode(ProcessMode m);
    ProcessMode process_mode() const { return process_mode_; }
    // Resolves Inherit up the chain (the root counts as Pausable); under a
    // Disabled ancestor every node is Disabled, whatever its own mode.
    ProcessMode effective_process_mode() const;
    // Whether hooks run now, given the mode and the tree's pause (false out of the tree).
    bool can_process() const;

    // ---- visibility --------------------------------------------------------
    // Every node carries the flag; only drawn nodes give it a look.
    void set_visible(bool v);
    bool is_visible() const { return visible_; }
    bool is_visible_in_tree() const;
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    // ---- tweens and tasks owned by this node --------------------------------
    // A tween bound to this node: it stops with the node's processing and dies with it.
    // Made out of the tree, it starts when the node enters.
    std::shared_ptr<Tween> create_tween();
    // Starts a coroutine owned by this node; it never resumes after the node is freed.
    // Started out of the tree, it first runs when the node enters and is ready.
    TaskHandle start_task(Task task);

    // ---- hooks ----------------------------------------------------------------
    virtual void _enter_tree() {}
    virtual void _exit_tree() {}
    virtual void _ready() {}
    virtual void _process(double dt) {}
    virtual void _physics_process(double dt) {}
    virtual void _input(InputEvent& event) {}
    virtual void _notification(int what) {}

    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> ready;
    Signal<> visibility_changed;

    // ---- for the tree's own bookkeeping ----------------------------------------
    struct TreeSlots {
        int32_t process = -1, physics = -1, input = -1;
    };
    TreeSlots& tree_slots() { return slots_; }
    bool is_ready_done() const { return ready_done_; }

    // ---- kinds -------------------------------------------------------------------
    // Bits a subclass sets about itself, defined by the module that owns the
    // subclass, so that loops over many nodes tell kinds apart without a
    // dynamic_cast each (bits 0-7: the canvas module).
    uint32_t kind_bits() const { return kind_bits_; }

protected:
    void add_kind_bits(uint32_t bits) { kind_bits_ |= bits; }

private:
    friend class SceneTree;
    struct Pending;  // tasks, tweens and deferred calls made out of the tree
    void propagate_enter(SceneTree* t);
    void propagate_exit();
    void propagate_ready();
    void propagate_visibility();
    void propagate_predelete();
    void unique_child_name(Node* child);
    void forget_child_name(Node* child);
    void hand_pending_to_tree();
    int find_child_index(const Node* child) const;
    std::vector<std::pair<Node*, std::weak_ptr<const void>>> child_snapshot() const;
    void switch_processing(bool& flag, bool on, int list);
    Pending& pending();
    static void destroy(std::unique_ptr<Node> node);

    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::string> groups_;
    std::unordered_map<std::string, std::any> meta_;
    std::unordered_map<std::string, Node*> child_names_;
    std::unordered_map<std::string, int> name_hints_;  // last number given per base name
    std::unique_ptr<Pending> pending_;
    std::shared_ptr<const void> alive_;
    TreeSlots slots_;
    uint32_t kind_bits_ = 0;
    ProcessMode process_mode_ = ProcessMode::Inherit;
    bool process_ = false, physics_process_ = false, process_input_ = false;
    bool visible_ = true;
    bool queued_free_ = false;
    bool ready_done_ = false;     // _ready has run (it runs once in a node's life)
    bool ready_notified_ = false; // readiness reached in the current stay in the tree
    bool exiting_ = false;
};

// A weak handle to a node: answers whether the node still lives and is in the tree.
template <class T>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(T* node) : ptr_(node) {
        if (node) token_ = node->alive_token();
    }
    bool alive() const { return ptr_ != nullptr && !token_.expired(); }
    bool in_tree() const { return alive() && ptr_->is_inside_tree(); }
    T* get() const { return alive() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return alive(); }
    void reset() { ptr_ = nullptr; token_.reset(); }
    bool operator==(const NodeRef& o) const { return get() == o.get(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> token_;
};

}  // namespace pz
