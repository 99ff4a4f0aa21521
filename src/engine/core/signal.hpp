#pragma once
// Signal<Args...>: handlers run synchronously, in the order they were
// connected. Emitting is safe when a handler disconnects itself or others,
// connects new handlers (they run from the next emission), frees the object
// that owns the signal (the emission stops there: later handlers may point at
// it), or emits the same signal again.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pz {

namespace detail {
struct SlotBase {
    bool connected = true;
    bool one_shot = false;
    bool tracked = false;
    std::weak_ptr<const void> tracker;  // the receiver's life token
    virtual ~SlotBase() = default;
    bool receiver_alive() const { return !tracked || !tracker.expired(); }
};
}  // namespace detail

// A handle to one connection; copying it refers to the same connection.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SlotBase> s) : slot_(std::move(s)) {}
    void disconnect() {
        if (auto s = slot_.lock()) s->connected = false;
    }
    bool connected() const {
        auto s = slot_.lock();
        return s && s->connected && s->receiver_alive();
    }

private:
    std::weak_ptr<detail::SlotBase> slot_;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(c) {}
    ScopedConnection(ScopedConnection&& o) noexcept : c_(o.c_) { o.c_ = Connection(); }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) { c_.disconnect(); c_ = o.c_; o.c_ = Connection(); }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.disconnect(); }
    void disconnect() { c_.disconnect(); }
    bool connected() const { return c_.connected(); }

private:
    Connection c_;
};

// Anything with `alive_token()` (every Node) can be a tracked receiver: its
// connections end when it is freed.
template <class T>
concept Tracked = requires(const T& t) {
    { t.alive_token() } -> std::convertible_to<std::weak_ptr<const void>>;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : slots_(std::make_shared<std::vector<std::shared_ptr<Slot>>>()) {}
    Signal(const Signal&) = delete;             // connections belong to one object
    Signal& operator=(const Signal&) = delete;
    ~Signal() { for (auto& s : *slots_) s->connected = false; }

    Connection connect(Handler h) { return add(std::move(h), false, {}, false); }
    Connection connect_once(Handler h) { return add(std::move(h), true, {}, false); }
    // Connection that ends by itself when `receiver` is freed.
    template <Tracked R>
    Connection connect(const R* receiver, Handler h) { return add(std::move(h), false, receiver->alive_token(), true); }
    template <Tracked R>
    Connection connect_once(const R* receiver, Handler h) { return add(std::move(h), true, receiver->alive_token(), true); }

    void disconnect_all() { for (auto& s : *slots_) s->connected = false; slots_->clear(); }
    bool has_connections() const {
        for (auto& s : *slots_) if (s->connected && s->receiver_alive()) return true;
        return false;
    }
    int connection_count() const {
        int n = 0;
        for (auto& s : *slots_) if (s->connected && s->receiver_alive()) ++n;
        return n;
    }

    void emit(Args... args) {
        // Hold the list and a snapshot: a handler may free this signal's owner.
        auto list = slots_;
        if (list->empty()) return;
        std::vector<std::shared_ptr<Slot>> snapshot = *list;
        bool stale = false;
        for (auto& s : snapshot) {
            if (!s->connected) { stale = true; continue; }
            if (!s->receiver_alive()) { s->connected = false; stale = true; continue; }
            if (s->one_shot) { s->connected = false; stale = true; }
            s->fn(args...);
        }
        if (stale) prune(*list);
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Slot : detail::SlotBase {
        Handler fn;
    };
    Connection add(Handler h, bool once, std::weak_ptr<const void> tracker, bool tracked) {
        prune(*slots_);
        auto s = std::make_shared<Slot>();
        s->fn = std::move(h);
        s->one_shot = once;
        s->tracker = std::move(tracker);
        s->tracked = tracked;
        slots_->push_back(s);
        return Connection(std::weak_ptr<detail::SlotBase>(std::static_pointer_cast<detail::SlotBase>(s)));
    }
    static void prune(std::vector<std::shared_ptr<Slot>>& v) {
        std::erase_if(v, [](const std::shared_ptr<Slot>& s) { return !s->connected || !s->receiver_alive(); });
    }
    std::shared_ptr<std::vector<std::shared_ptr<Slot>>> slots_;
};

}  // namespace pz
