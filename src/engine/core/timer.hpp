#pragma once
// Timers count frame time in the frame step. A Timer node is owned by its
// parent and stops with it; a SceneTreeTimer (SceneTree::create_timer) is free.
// A repeating timer fires at most once a frame and keeps the overshoot, so
// it does not drift.
#include <cstdint>
#include <memory>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class Timer : public Node {
public:
    Timer();
    explicit Timer(double wait_seconds, bool one_shot = true, bool autostart = false);

    void start(double wait_seconds = -1.0);  // negative keeps wait_time
    void stop();
    bool is_stopped() const { return stopped_; }
    void set_paused(bool p) { paused_ = p; }
    bool is_paused() const { return paused_; }
    double time_left() const { return stopped_ ? 0.0 : left_; }

    double wait_time = 1.0;
    bool one_shot = true;
    bool autostart = false;

    Signal<> timeout;

    void _ready() override;
    void _process(double dt) override;

private:
    double left_ = 0.0;
    uint64_t started_frame_ = 0;
    bool stopped_ = true;
    bool paused_ = false;
};

class SceneTreeTimer {
public:
    SceneTreeTimer(double seconds, bool process_always) : left_(seconds), always_(process_always) {}
    double time_left() const { return left_; }
    void set_time_left(double t) { left_ = t; }
    bool process_always() const { return always_; }
    bool done() const { return done_; }
    // Stops it without firing.
    void cancel() { done_ = true; }

    Signal<> timeout;

    // Called by the tree; returns true once it has fired (or was cancelled).
    bool advance(double dt);

private:
    friend class SceneTree;
    uint64_t born_frame_ = 0;
    double left_;
    bool always_;
    bool done_ = false;
};

}  // namespace pz
