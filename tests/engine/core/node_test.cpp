// The node tree: names, places, lookups, groups, the life of a node in the
// tree and the processing switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/timer.hpp"

namespace pz {
namespace {

using Log = std::vector<std::string>;

// Writes every hook it gets into a shared log as "<name>:<hook>".
struct Probe : Node {
    // The log is borrowed, so it must outlive the probe: the exit and predelete hooks still write
    // to it while the probe is being torn down.
    Log* log;
    explicit Probe(std::string name, Log* l) : Node(std::move(name)), log(l) {}
    // The name is read when the hook runs, not when the probe is built, so the predelete entry
    // needs a name that can still be read that late.
    void note(const char* what) { log->push_back(name() + ":" + what); }
    void _enter_tree() override { note("enter"); }
    void _ready() override { note("ready"); }
    void _exit_tree() override { note("exit"); }
    // Other kinds are dropped, so the exact log comparisons in the tests do not depend on whatever
    // else a node is notified of.
    void _notification(int what) override {
        if (what == NOTIFY_VISIBILITY_CHANGED) note("visibility");
        if (what == NOTIFY_PAUSED) note("paused");
        if (what == NOTIFY_UNPAUSED) note("unpaused");
        if (what == NOTIFY_PREDELETE) note("predelete");
    }
};

// Counts the hooks of each processing kind.
struct Counter : Node {
    int frames = 0, ticks = 0, inputs = 0;
    // All three switches go on before the node has a parent, so a counter takes part from the
    // first step after it is added. Tests that want fewer hooks turn them off again.
    explicit Counter(std::string name = "Counter") : Node(std::move(name)) {
        set_process(true);
        set_physics_process(true);
        set_process_input(true);
    }
    void _process(double) override { ++frames; }
    void _physics_process(double) override { ++ticks; }
    void _input(InputEvent&) override { ++inputs; }
};

// The result owns the probe and can go straight into add_child. The log is taken by reference but
// kept by address, so pass one that lives long enough.
std::unique_ptr<Probe> probe(const std::string& name, Log& log) { return std::make_unique<Probe>(name, &log); }

// ---- names -------------------------------------------------------------------------------

TEST(NodeNames, ClashesGetANumberAndOddNamesAreMadeSafe) {
    SceneTree tree;
    struct Case {
        const char* asked;
        const char* given;
    };
    // The rows share one root and build on each other, so their order matters. A clash counts up
    // the number the name already ends in: Coin7 gives Coin8, not Coin72. A name of digits alone
    // has no stem to count from, so the second "12" becomes "122". Slashes and dots have a meaning
    // in paths and turn into "_", which is why "." finds "_" taken by ".." and ends as "_2".
    const Case cases[] = {
        {"Coin", "Coin"},   {"Coin", "Coin2"},   {"Coin", "Coin3"}, {"Coin7", "Coin7"}, {"Coin7", "Coin8"},
        {"", "Node"},       {"", "Node2"},       {"a/b", "a_b"},    {"..", "_"},        {".", "_2"},
        {"12", "12"},       {"12", "122"},
    };
    for (const Case& c : cases) {
        Node* n = tree.root()->add<Node>(c.asked);
        EXPECT_EQ(n->name(), c.given) << "asked for '" << c.asked << "'";
        // Looking up the given name must reach this very node, not an earlier sibling that asked
        // for the same name.
        EXPECT_EQ(tree.root()->get_node(c.given), n);
    }
}

TEST(NodeNames, RenamingMovesTheLookupAndKeepsSiblingsUnique) {
    Node top("Top");
    Node* a = top.add<Node>("A");
    Node* b = top.add<Node>("B");
    // A rename goes through the same clash rule as an add: "A" is taken by the sibling, so b
    // becomes "A2".
    b->set_name("A");
    EXPECT_EQ(b->name(), "A2");
    a->set_name("C");
    // The old name must stop resolving at once, because b takes it over two steps later.
    EXPECT_EQ(top.get_node("A"), nullptr);
    EXPECT_EQ(top.get_node("C"), a);
    b->set_name("A");  // free again
    EXPECT_EQ(b->name(), "A");
    EXPECT_EQ(top.get_node("A"), b);
    // A removed child's name is free for the next one.
    auto gone = top.remove_child(a);
    // The removed node is still alive in gone and still called "C", yet the new child gets the
    // plain name because only current siblings count.
    EXPECT_EQ(top.add<Node>("C")->name(), "C");
}

// ---- places and lookups ------------------------------------------------------------------------

TEST(NodeLookup, PathsRelativeAbsoluteAndMissing) {
    SceneTree tree;
    Node* game = tree.root()->add<Node>("Game");
    Node* world = game->add<Node>("World");
    Node* player = world->add<Node>("Player");
    Node* hud = game->add<Node>("Hud");
    struct Case {
        Node* from;
        const char* path;
        Node* expected;
    };
    // Absolute paths must start with the name of the top node, so "/Game/World" finds nothing
    // while "/root/Game/World" does. Climbing above the root gives null, empty segments as in
    // "World//Player/" are skipped, and an empty path is the node itself.
    const Case cases[] = {
        {game, "World/Player", player}, {player, "../../Hud", hud},      {player, ".", player},
        {player, "..", world},          {hud, "/root/Game/World", world}, {hud, "/root", tree.root()},
        {hud, "/Game/World", nullptr},  {game, "World/Nobody", nullptr}, {tree.root(), "../x", nullptr},
        {game, "World//Player/", player}, {game, "", game},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->get_node(c.path), c.expected) << c.from->name() << " -> '" << c.path << "'";
    EXPECT_EQ(player->path(), "/root/Game/World/Player");
    EXPECT_EQ(tree.root()->path(), "/root");
    // The node exists but is not a Timer, so the typed lookup gives null instead of a pointer of
    // the wrong type.
    EXPECT_EQ(game->get_node_as<Timer>("World"), nullptr);

    // Out of the tree the path starts at the top ancestor, absolute lookups too.
    auto loose = game->remove_child(world);
    EXPECT_EQ(player->path(), "World/Player");
    EXPECT_EQ(player->get_node("/World/Player"), player);
}

TEST(NodeLookup, FindChildSearchesDepthFirst) {
    Node top("Top");
    Node* a = top.add<Node>("A");
    Node* deep = a->add<Node>("Target");
    Node* b = top.add<Node>("B");
    b->add<Node>("Target");
    // Both branches hold a "Target". A comes before B among the children, so its match wins.
    EXPECT_EQ(top.find_child("Target"), deep);
    // With false the search stops at the direct children, and "Target" sits one level further
    // down.
    EXPECT_EQ(top.find_child("Target", false), nullptr);
    EXPECT_EQ(top.find_child("B", false), b);
    EXPECT_TRUE(top.is_ancestor_of(deep));
    EXPECT_FALSE(deep->is_ancestor_of(&top));
    // A node does not count as its own ancestor, so callers that want to include the node itself
    // must compare it separately.
    EXPECT_FALSE(top.is_ancestor_of(&top));
}

TEST(NodeChildren, IndexMoveAndNegativeIndices) {
    Node top("Top");
    for (const char* n : {"A", "B", "C", "D"}) top.add<Node>(n);
    // One-letter names let the whole child order be compared as a single string.
    auto order = [&] {
        std::string s;
        for (auto& c : top.children()) s += c->name();
        return s;
    };
    struct Case {
        const char* child;
        int to;
        const char* result;
    };
    // Each row starts from the order the last one left. The index is the place after the child has
    // been taken out: from ABCD, A to 2 leaves BCD and gives BCAD. Negative indices count from the
    // end, so -1 is last, and values out of range are clamped: 99 puts C last and -99 puts it
    // first. The final row moves D to where it already is and changes nothing.
    const Case cases[] = {
        {"A", 2, "BCAD"}, {"D", 0, "DBCA"}, {"B", -1, "DCAB"}, {"C", 99, "DABC"}, {"C", -99, "CDAB"}, {"D", 1, "CDAB"},
    };
    for (const Case& c : cases) {
        top.move_child(top.get_node(c.child), c.to);
        EXPECT_EQ(order(), c.result) << c.child << " to " << c.to;
    }
    EXPECT_EQ(top.child(-1)->name(), "B");
    EXPECT_EQ(top.child(0)->name(), "C");
    // Reading does not clamp as moving does: with four children the valid indices run from -4 to
    // 3, and 4 or -5 gives null.
    EXPECT_EQ(top.child(4), nullptr);
    EXPECT_EQ(top.child(-5), nullptr);
    EXPECT_EQ(top.get_node("A")->index(), 2);
    // A node without a parent has no place among siblings and reports -1.
    EXPECT_EQ(top.index(), -1);
}

TEST(NodeChildren, RemoveGivesOwnershipBackAndFreeChildrenFreesAll) {
    SceneTree tree;
    Node* a = tree.root()->add<Node>("A");
    Node* b = a->add<Node>("B");
    // The reference watches B, not the A that is removed, so the checks also show what happens to
    // a descendant.
    NodeRef<Node> bref(b);
    // The caller now owns the whole branch. Dropping the returned pointer here would destroy A and
    // B and leave the raw pointers used below dangling.
    std::unique_ptr<Node> held = tree.root()->remove_child(a);
    ASSERT_EQ(held.get(), a);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_FALSE(b->is_inside_tree());
    EXPECT_TRUE(bref.alive());
    EXPECT_FALSE(bref.in_tree());
    // The root itself is counted, so an empty tree reports 1.
    EXPECT_EQ(tree.node_count(), 1);
    EXPECT_EQ(tree.root()->remove_child(a), nullptr);  // not a child any more

    // Putting A back brings its subtree with it, so the count is root, A and B.
    tree.root()->add_child(std::move(held));
    EXPECT_TRUE(bref.in_tree());
    EXPECT_EQ(tree.node_count(), 3);
    // Freeing A takes B along, which is why the reference to the grandchild goes dead too.
    tree.root()->free_children();
    EXPECT_FALSE(bref.alive());
    EXPECT_EQ(bref.get(), nullptr);
    EXPECT_EQ(tree.root()->child_count(), 0);
    EXPECT_EQ(tree.node_count(), 1);
}

// ---- life in the tree ------------------------------------------------------------------------------

TEST(NodeLife, EnterParentsFirstReadyChildrenFirstExitChildrenFirst) {
    Log log;  // outlives the tree: its end runs exit hooks
    SceneTree tree;
    auto p = probe("P", log);
    Probe* a = static_cast<Probe*>(p->add_child(probe("A", log)));
    a->add_child(probe("A1", log));
    a->add_child(probe("A2", log));
    p->add_child(probe("B", log));
    EXPECT_TRUE(log.empty());  // nothing happens out of the tree
    Node* raw = tree.root()->add_child(std::move(p));
    // The whole branch enters first, each parent before its children, and only then does the ready
    // pass start. There a parent comes after all its children, so P, which entered first, is ready
    // last.
    EXPECT_EQ(log, (Log{"P:enter", "A:enter", "A1:enter", "A2:enter", "B:enter", "A1:ready", "A2:ready", "A:ready",
                        "B:ready", "P:ready"}));
    log.clear();
    raw->free_now();
    // The exit order is the exact reverse of the enter order. Predelete comes in a second pass
    // after the whole branch has left the tree, and runs from the parent down.
    EXPECT_EQ(log, (Log{"B:exit", "A2:exit", "A1:exit", "A:exit", "P:exit", "P:predelete", "A:predelete",
                        "A1:predelete", "A2:predelete", "B:predelete"}));
}

TEST(NodeLife, ReadyRunsOnceAndReparentKeepsState) {
    Log log;  // outlives the tree: its end runs exit hooks
    SceneTree tree;
    Node* left = tree.root()->add<Node>("Left");
    Node* right = tree.root()->add<Node>("Right");
    Probe* p = static_cast<Probe*>(left->add_child(probe("P", log)));
    Node* kid = p->add<Node>("Kid");
    p->set_meta("hp", 3);
    p->add_to_group("enemies");
    p->set_process_mode(ProcessMode::Always);
    p->hide();
    // Drops the entries for entering, getting ready and hiding, so that the log below holds
    // nothing but what reparent causes.
    log.clear();

    NodeRef<Node> ref(p);
    p->reparent(right);
    EXPECT_EQ(log, (Log{"P:exit", "P:enter"}));  // no second ready
    EXPECT_TRUE(ref.in_tree());
    EXPECT_EQ(p->parent(), right);
    EXPECT_EQ(p->get_node("Kid"), kid);
    EXPECT_EQ(p->get_meta<int>("hp"), 3);
    EXPECT_EQ(tree.nodes_in_group("enemies"), std::vector<Node*>{p});
    EXPECT_EQ(p->process_mode(), ProcessMode::Always);
    EXPECT_FALSE(p->is_visible());
    EXPECT_EQ(right->get_node("P"), p);
    EXPECT_EQ(left->child_count(), 0);

    // Never under its own subtree.
    kid->reparent(kid);
    // Moving P below its own child would cut both off from the tree in a loop, so the call must
    // change nothing and P stays under Right.
    p->reparent(kid);
    EXPECT_EQ(p->parent(), right);
}

TEST(NodeLife, ChildrenAddedByHooksGetReadyToo) {
    struct Spawner : Node {
        Log* log;
        explicit Spawner(Log* l) : Node("Spawner"), log(l) {}
        void _enter_tree() override {
            // Entering can happen more than once in a node's life, and without this check each
            // return to the tree would add another child.
            if (!get_node("Early")) add_child(std::make_unique<Probe>("Early", log));
        }
        void _ready() override {
            log->push_back("Spawner:ready");
            add_child(std::make_unique<Probe>("Late", log));
        }
    };
    Log log;  // outlives the tree: its end runs exit hooks
    SceneTree tree;
    tree.root()->add<Spawner>(&log);
    // Early joins before the ready pass, so it is ready ahead of its parent like any other child.
    // Late is added from inside the parent's own _ready, so it enters and gets ready at once,
    // within that add_child call.
    EXPECT_EQ(log, (Log{"Early:enter", "Early:ready", "Spawner:ready", "Late:enter", "Late:ready"}));

    // A sibling added by a child's _ready, while the parent is still getting ready.
    struct Adder : Node {
        void _ready() override { parent()->add<Counter>("Sibling"); }
    };
    auto holder = std::make_unique<Node>("Holder");
    holder->add<Adder>();
    // The branch is built outside the tree so that Adder's _ready runs while Holder's children are
    // being walked. The add grows the list under that walk, and the new sibling must still get its
    // ready.
    Node* h = tree.root()->add_child(std::move(holder));
    ASSERT_NE(h->get_node("Sibling"), nullptr);
    EXPECT_TRUE(h->get_node("Sibling")->is_ready_done());
}

TEST(NodeLife, QueueFreeWaitsForTheDeferredPhase) {
    SceneTree tree;
    Node* n = tree.root()->add<Counter>();
    NodeRef<Node> ref(n);
    // Each flag starts at the opposite of what is expected, so a callback that did not run would
    // fail the checks too.
    bool alive_at_process_frame = false, alive_at_draw = true;
    tree.process_frame.connect([&] { alive_at_process_frame = ref.alive(); });
    tree.set_phase(FramePhase::Layout, [&] { alive_at_draw = ref.alive(); });
    n->queue_free();
    // Queuing twice must still free the node once, in the same deferred phase.
    n->queue_free();
    EXPECT_TRUE(n->is_queued_for_deletion());
    EXPECT_TRUE(ref.alive());
    // Within this one step process_frame still sees the node, the deferred phase frees it, and the
    // Layout phase after that finds it gone.
    tree.step(1.0 / 60);
    EXPECT_TRUE(alive_at_process_frame);
    EXPECT_FALSE(alive_at_draw);
    EXPECT_FALSE(ref.alive());
    EXPECT_EQ(tree.node_count(), 1);

    // Queued while out of the tree: freed at the end of the frame it enters in.
    auto loose = std::make_unique<Node>("Loose");
    Node* l = loose.get();
    NodeRef<Node> lref(l);
    loose->queue_free();
    // A step cannot free a node that is not in the tree, however long ago it was queued; its
    // request waits with it.
    tree.step(1.0 / 60);
    EXPECT_TRUE(lref.alive());
    tree.root()->add_child(std::move(loose));
    tree.step(1.0 / 60);
    EXPECT_FALSE(lref.alive());
}

TEST(NodeLife, DeferredCallsOfAFreedNodeAreDropped) {
    SceneTree tree;
    Node* a = tree.root()->add<Node>("A");
    Node* b = tree.root()->add<Node>("B");
    std::vector<std::string> ran;
    a->call_deferred([&] { ran.push_back("a"); });
    b->call_deferred([&] { ran.push_back("b"); });
    // The inner call is queued while the deferred calls are already running, and it is still
    // expected to run in the same step.
    tree.call_deferred([&] { ran.push_back("tree"); tree.call_deferred([&] { ran.push_back("again"); }); });
    // The call is tied to the node it was made on, so freeing b takes its pending call along while
    // those of a and the tree stay.
    b->free_now();
    tree.step(1.0 / 60);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "tree", "again"}));
}

TEST(NodeLife, NodesFreedDuringAPassAreNeverTouched) {
    // Under the sanitizers a touch of a freed node is a failure by itself.
    struct Killer : Node {
        std::vector<NodeRef<Node>> victims;
        bool self = false;
        Killer() : Node("Killer") { set_process(true); set_physics_process(true); }
        // Victims are held as references and tested first, since an earlier one may have taken a
        // later one with it. Freeing itself has to come last: after that the members read here no
        // longer exist.
        void hit() {
            for (auto& v : victims)
                if (v) v->free_now();
            if (self) free_now();
        }
        void _process(double) override { hit(); }
        void _physics_process(double) override { hit(); }
    };
    SceneTree tree;
    Counter* before = tree.root()->add<Counter>("Before");
    Killer* k = tree.root()->add<Killer>();
    Counter* after = tree.root()->add<Counter>("After");
    Node* branch = tree.root()->add<Node>("Branch");
    Counter* nested = branch->add<Counter>("Nested");
    // The victims cover a sibling already visited, one still ahead in the pass, and a branch whose
    // child is itself due for processing.
    k->victims = {NodeRef<Node>(after), NodeRef<Node>(branch), NodeRef<Node>(before)};
    k->self = true;
    NodeRef<Node> nref(nested);
    tree.step(1.0 / 60);
    EXPECT_FALSE(nref.alive());
    EXPECT_EQ(tree.root()->child_count(), 0);
    EXPECT_EQ(tree.node_count(), 1);
    // A second step on the emptied tree would run into any entry the first pass had left behind in
    // the processing lists.
    tree.step(1.0 / 60);
}

TEST(NodeLife, TreeDestructionRunsExitHooks) {
    Log log;
    {
        SceneTree tree;
        tree.root()->add_child(probe("P", log))->add_child(probe("C", log));
        log.clear();
    }
    // Unlike free_now, the end of the tree logs no predelete here, only the exits with the child
    // before its parent.
    EXPECT_EQ(log, (Log{"C:exit", "P:exit"}));
}

// ---- groups and metadata -----------------------------------------------------------------------------

TEST(NodeGroups, MembershipFollowsTheTree) {
    SceneTree tree;
    Node* a = tree.root()->add<Node>("A");
    Node* b = tree.root()->add<Node>("B");
    auto loose = std::make_unique<Node>("C");
    loose->add_to_group("coins");
    b->add_to_group("coins");
    a->add_to_group("coins");
    a->add_to_group("coins");
    // Members are listed in the order they joined within the tree, so b comes before a although a
    // is the earlier sibling. Adding a twice gives one entry, and the loose node is not listed
    // yet.
    EXPECT_EQ(tree.nodes_in_group("coins"), (std::vector<Node*>{b, a}));
    Node* c = tree.root()->add_child(std::move(loose));
    // C asked for the group first of all but joins when it enters the tree, so it comes last.
    EXPECT_EQ(tree.nodes_in_group("coins"), (std::vector<Node*>{b, a, c}));
    EXPECT_TRUE(c->is_in_group("coins"));
    a->remove_from_group("coins");
    auto held = tree.root()->remove_child(b);
    EXPECT_EQ(tree.nodes_in_group("coins"), std::vector<Node*>{c});
    EXPECT_TRUE(held->is_in_group("coins"));  // kept for when it comes back
    EXPECT_TRUE(tree.nodes_in_group("nobody").empty());
}

TEST(NodeGroups, CallGroupSkipsMembersFreedByEarlierCalls) {
    SceneTree tree;
    std::vector<Node*> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(tree.root()->add<Node>("M"));
        members.back()->add_to_group("g");
    }
    std::vector<std::string> called;
    tree.call_group("g", [&](Node* n) {
        called.push_back(n->name());
        // The first callback frees the third member and takes the fourth out of the group while
        // the group is being walked. Neither may be called, and the freed one must not even be
        // read.
        if (n == members[0]) {
            members[2]->free_now();
            members[3]->remove_from_group("g");
        }
    });
    EXPECT_EQ(called, (std::vector<std::string>{"M", "M2"}));
}

TEST(NodeMeta, WrongTypeOrMissingGivesTheFallback) {
    Node n;
    n.set_meta("coins", 12);
    n.set_meta("name", std::string("zuzu"));
    EXPECT_TRUE(n.has_meta("coins"));
    EXPECT_EQ(n.get_meta<int>("coins"), 12);
    // The stored type has to match exactly: an int is not converted to double, so the fallback
    // comes back.
    EXPECT_EQ(n.get_meta<double>("coins", -1.0), -1.0);
    EXPECT_EQ(n.get_meta<std::string>("name"), "zuzu");
    EXPECT_EQ(n.get_meta<int>("missing", 7), 7);
    n.remove_meta("coins");
    EXPECT_FALSE(n.has_meta("coins"));
}

// ---- visibility -----------------------------------------------------------------------------------------

TEST(NodeVisibility, ChangesReachVisibleDescendants) {
    Log log;  // outlives the tree: its end runs exit hooks
    SceneTree tree;
    Probe* top = static_cast<Probe*>(tree.root()->add_child(probe("Top", log)));
    Probe* shown = static_cast<Probe*>(top->add_child(probe("Shown", log)));
    Probe* hidden = static_cast<Probe*>(top->add_child(probe("Hidden", log)));
    Probe* deep = static_cast<Probe*>(shown->add_child(probe("Deep", log)));
    hidden->hide();
    log.clear();
    int signals = 0;
    deep->visibility_changed.connect([&] { ++signals; });

    top->hide();
    // Hidden was hidden by itself already, so what it shows does not change and it gets no
    // notification. The others are told from the top down.
    EXPECT_EQ(log, (Log{"Top:visibility", "Shown:visibility", "Deep:visibility"}));
    EXPECT_EQ(signals, 1);
    EXPECT_FALSE(deep->is_visible_in_tree());
    // is_visible reports the node's own flag, while is_visible_in_tree also needs every ancestor
    // to be visible.
    EXPECT_TRUE(deep->is_visible());
    log.clear();
    top->hide();  // no change, no notification
    EXPECT_TRUE(log.empty());
    top->show();
    EXPECT_TRUE(deep->is_visible_in_tree());
    // Showing the parent does not override a child that was hidden by itself.
    EXPECT_FALSE(hidden->is_visible_in_tree());

    auto held = top->remove_child(shown);
    EXPECT_FALSE(deep->is_visible_in_tree());  // out of the tree nothing is shown
}

// ---- processing switches and modes -------------------------------------------------------------------------

TEST(NodeProcessing, SwitchesChooseTheHooks) {
    SceneTree tree;
    Counter* c = tree.root()->add<Counter>();
    // A step of 1/60 is one frame and exactly one physics tick, so both counts can be compared as
    // plain numbers.
    tree.step(1.0 / 60);
    EXPECT_EQ(c->frames, 1);
    EXPECT_EQ(c->ticks, 1);
    c->set_process(false);
    tree.step(1.0 / 60);
    EXPECT_EQ(c->frames, 1);
    EXPECT_EQ(c->ticks, 2);
    c->set_physics_process(false);
    c->set_process(true);
    tree.step(1.0 / 60);
    EXPECT_EQ(c->frames, 2);
    EXPECT_EQ(c->ticks, 2);
    EXPECT_FALSE(c->is_physics_processing());
}

TEST(NodeProcessing, ModesUnderPause) {
    // parent mode, child mode, paused -> whether the child's hooks run
    struct Case {
        ProcessMode parent, child;
        bool paused, runs;
        ProcessMode effective;
    };
    using M = ProcessMode;
    // Inherit takes the parent's mode and ends up as Pausable if nobody above says otherwise. A
    // child's own mode wins over its parent's, so Always runs below a Pausable parent in a pause.
    // Disabled is the exception: it switches off the whole subtree, even a child set to Always.
    const Case cases[] = {
        {M::Inherit, M::Inherit, false, true, M::Pausable},   {M::Inherit, M::Inherit, true, false, M::Pausable},
        {M::Always, M::Inherit, true, true, M::Always},       {M::Inherit, M::Always, true, true, M::Always},
        {M::Always, M::Pausable, true, false, M::Pausable},   {M::Pausable, M::Always, true, true, M::Always},
        {M::Disabled, M::Inherit, false, false, M::Disabled}, {M::Disabled, M::Always, true, false, M::Disabled},
        {M::Inherit, M::Disabled, false, false, M::Disabled},
    };
    for (const Case& c : cases) {
        // A new tree for each row keeps the counts at 0 or 1 and lets no pause carry over.
        SceneTree tree;
        Node* parent = tree.root()->add<Node>("Parent");
        parent->set_process_mode(c.parent);
        Counter* child = parent->add<Counter>();
        child->set_process_mode(c.child);
        tree.set_paused(c.paused);
        tree.step(1.0 / 60);
        SCOPED_TRACE(testing::Message() << "parent " << int(c.parent) << " child " << int(c.child) << " paused "
                                        << c.paused);
        EXPECT_EQ(child->frames, c.runs ? 1 : 0);
        EXPECT_EQ(child->ticks, c.runs ? 1 : 0);
        EXPECT_EQ(child->can_process(), c.runs);
        EXPECT_EQ(child->effective_process_mode(), c.effective);
    }
}

TEST(NodeProcessing, PauseNotifiesThePausableOnly) {
    Log log;  // outlives the tree: its end runs exit hooks
    SceneTree tree;
    Probe* pausable = static_cast<Probe*>(tree.root()->add_child(probe("Pausable", log)));
    Probe* always = static_cast<Probe*>(tree.root()->add_child(probe("Always", log)));
    always->set_process_mode(ProcessMode::Always);
    Probe* off = static_cast<Probe*>(tree.root()->add_child(probe("Off", log)));
    off->set_process_mode(ProcessMode::Disabled);
    (void)pausable;
    log.clear();
    tree.set_paused(true);
    // The second call changes nothing and must not send a second notification.
    tree.set_paused(true);
    tree.set_paused(false);
    EXPECT_EQ(log, (Log{"Pausable:paused", "Pausable:unpaused"}));
}

TEST(NodeProcessing, NodeRefComparesByLiveNode) {
    SceneTree tree;
    Node* a = tree.root()->add<Node>("A");
    NodeRef<Node> r1(a), r2(a), none;
    EXPECT_TRUE(r1 == r2);
    EXPECT_FALSE(r1 == none);
    a->free_now();
    EXPECT_TRUE(r1 == none);  // both point at nothing now
    EXPECT_FALSE(static_cast<bool>(r1));
    // Resetting a reference whose node is already gone is allowed and leaves it empty.
    r2.reset();
    EXPECT_FALSE(r2.alive());
}

}  // namespace
}  // namespace pz
