// Signals: order, one-shots, tracked receivers and the handlers that change
// the very signal they run from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/core/signal.hpp"

namespace pz {
namespace {

TEST(Signal, HandlersRunInConnectionOrderWithTheArguments) {
    Signal<int, const std::string&> s;
    std::vector<std::string> got;
    s.connect([&](int n, const std::string& t) { got.push_back("a" + std::to_string(n) + t); });
    s.connect([&](int n, const std::string& t) { got.push_back("b" + std::to_string(n) + t); });
    s.emit(1, "x");
    s(2, "y");
    EXPECT_EQ(got, (std::vector<std::string>{"a1x", "b1x", "a2y", "b2y"}));
    EXPECT_EQ(s.connection_count(), 2);
}

// Each case changes the connections from inside the first handler.
TEST(Signal, HandlersThatChangeTheConnectionsWhileRunning) {
    struct Case {
        const char* what;
        std::vector<std::string> first_emit, second_emit;
    };
    const Case cases[] = {
        {"disconnects itself and the next handler", {"A", "C"}, {"C"}},
        {"connects a new handler", {"A", "B", "C"}, {"A", "B", "C", "D"}},
        {"disconnects everything", {"A"}, {}},
    };
    for (const Case& c : cases) {
        Signal<> s;
        std::vector<std::string> ran;
        Connection a, b;
        std::string what = c.what;
        a = s.connect([&] {
            ran.push_back("A");
            if (what == "disconnects itself and the next handler") {
                a.disconnect();
                b.disconnect();
            } else if (what == "connects a new handler") {
                if (s.connection_count() == 3) s.connect([&] { ran.push_back("D"); });
            } else {
                s.disconnect_all();
            }
        });
        b = s.connect([&] { ran.push_back("B"); });
        s.connect([&] { ran.push_back("C"); });
        s.emit();
        EXPECT_EQ(ran, c.first_emit) << c.what;
        ran.clear();
        s.emit();
        EXPECT_EQ(ran, c.second_emit) << c.what;
    }
}

TEST(Signal, OneShotReEmittedFromItsOwnHandlerRunsOnce) {
    Signal<int> s;
    std::vector<int> once, always;
    s.connect_once([&](int n) {
        once.push_back(n);
        s.emit(n + 1);
    });
    s.connect([&](int n) { always.push_back(n); });
    s.emit(1);
    s.emit(10);
    EXPECT_EQ(once, std::vector<int>{1});
    // The re-emission runs the plain handler first (nested), then the outer one goes on.
    EXPECT_EQ(always, (std::vector<int>{2, 1, 10}));
    EXPECT_EQ(s.connection_count(), 1);
}

TEST(Signal, AHandlerFreesTheEmitter) {
    // The emitter is a node whose own signal frees it: the emission stops there
    // (later handlers may well point at the emitter) and nothing touches the
    // freed node (the sanitizers watch).
    SceneTree tree;
    Node* emitter = tree.root()->add<Node>("Emitter");
    NodeRef<Node> ref(emitter);
    std::vector<std::string> ran;
    emitter->visibility_changed.connect([&] {
        ran.push_back("first");
        emitter->free_now();
    });
    emitter->visibility_changed.connect([&] { ran.push_back("second"); });
    emitter->hide();
    EXPECT_FALSE(ref.alive());
    EXPECT_EQ(ran, std::vector<std::string>{"first"});

    // A plain signal owned by a heap object that a handler deletes, while emitting
    // again from inside.
    struct Owner {
        Signal<int> s;
    };
    auto* owner = new Owner;
    std::vector<int> seen;
    owner->s.connect([&](int n) {
        seen.push_back(n);
        if (n == 1) owner->s.emit(2);
        else delete owner;
    });
    owner->s.connect([&](int n) { seen.push_back(10 * n); });
    owner->s.emit(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Signal, TrackedConnectionsEndWithTheReceiver) {
    SceneTree tree;
    Signal<> s;
    Node* receiver = tree.root()->add<Node>("Receiver");
    int calls = 0;
    Connection c = s.connect(receiver, [&] { ++calls; });
    s.connect_once(receiver, [&] { ++calls; });
    s.emit();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(c.connected());
    receiver->free_now();
    EXPECT_FALSE(c.connected());
    EXPECT_FALSE(s.has_connections());
    s.emit();
    EXPECT_EQ(calls, 2);

    // A receiver freed by an earlier handler of the same emission is skipped.
    Node* r2 = tree.root()->add<Node>("R2");
    s.connect([&] { r2->free_now(); });
    s.connect(r2, [&] { ++calls; });
    s.emit();
    EXPECT_EQ(calls, 2);
}

TEST(Signal, ScopedConnectionAndSignalDeathAreSafe) {
    Signal<> s;
    int calls = 0;
    {
        ScopedConnection scoped = s.connect([&] { ++calls; });
        ScopedConnection moved = std::move(scoped);
        EXPECT_FALSE(scoped.connected());
        EXPECT_TRUE(moved.connected());
        s.emit();
    }
    s.emit();
    EXPECT_EQ(calls, 1);

    // A connection outliving its signal reports disconnected and disconnects harmlessly.
    Connection left;
    ScopedConnection scoped_left;
    {
        Signal<> gone;
        left = gone.connect([] {});
        scoped_left = gone.connect([] {});
    }
    EXPECT_FALSE(left.connected());
    left.disconnect();
    scoped_left.disconnect();
}

}  // namespace
}  // namespace pz
