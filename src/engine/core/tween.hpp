#pragma once
// Tweens animate any value through a setter. Steps run in sequence unless
// made parallel; loops repeat the whole list. A tween made by a node dies with
// it and pauses with its processing.
//
//   auto t = node->create_tween();
//   t->tween_property<double>([n](double a) { n->set_alpha(a); }, 0.0, 1.0, 0.3)
//       .set_trans(Trans::Sine).set_ease(Ease::Out);
//   t->tween_interval(0.2);
//   t->tween_callback([n] { n->queue_free(); });
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"

namespace pz {

enum class Trans { Linear, Sine, Quad, Cubic, Quart, Quint, Expo, Circ, Back, Elastic, Bounce };
enum class Ease { In, Out, InOut, OutIn };

// The closed form of a curve: t in [0, 1] to progress (0 at 0, 1 at 1); t
// outside is clamped. Out is the mirror of In (1 - in(1 - t)); InOut runs In on
// the first half and Out on the second, OutIn the other way round. Back and
// Elastic use their own wider in-out shapes (overshoot 1.70158 * 1.525, period 4.5).
double ease_value(Trans trans, Ease ease, double t);

inline double lerp_value(double a, double b, double t) { return a + (b - a) * t; }
inline Vec2 lerp_value(Vec2 a, Vec2 b, double t) { return a.lerp(b, t); }
inline Color lerp_value(Color a, Color b, double t) { return a.lerp(b, static_cast<float>(t)); }

class Tween;

// Sums of frame times fall a hair short of round figures (three 1/30 s frames
// against 0.1 s); a step this close to its end has ended.
inline constexpr double TWEEN_EPSILON = 1e-9;

// One step of a tween.
class Tweener {
public:
    virtual ~Tweener() = default;
    // Starts the step (reads a start value, resets time).
    virtual void start() { elapsed_ = 0.0; }
    // Advances by dt; returns the time left over once finished, or a negative number while running.
    virtual double step(double dt) = 0;
    double elapsed_ = 0.0;
};

template <class T>
class PropertyTweener final : public Tweener {
public:
    PropertyTweener(std::function<void(T)> setter, std::function<T()> getter, T from, bool has_from, T to, double duration)
        : setter_(std::move(setter)), getter_(std::move(getter)), from_(from), to_(to), duration_(duration), has_from_(has_from) {}
    PropertyTweener& set_trans(Trans t) { trans_ = t; return *this; }
    PropertyTweener& set_ease(Ease e) { ease_ = e; return *this; }
    PropertyTweener& set_delay(double d) { delay_ = d; return *this; }
    PropertyTweener& from(T v) { from_ = v; has_from_ = true; return *this; }
    PropertyTweener& as_relative() { relative_ = true; return *this; }

    void start() override {
        Tweener::start();
        if (!has_from_ && getter_) start_ = getter_();
        else start_ = from_;
        end_ = relative_ ? start_ + to_ : to_;
    }
    double step(double dt) override {
        elapsed_ += dt;
        double t = elapsed_ - delay_;
        if (t < -TWEEN_EPSILON) return -1.0;
        if (duration_ <= 0 || t >= duration_ - TWEEN_EPSILON) {
            setter_(end_);
            return std::max(0.0, duration_ <= 0 ? t : t - duration_);
        }
        setter_(lerp_value(start_, end_, ease_value(trans_, ease_, t / duration_)));
        return -1.0;
    }

private:
    std::function<void(T)> setter_;
    std::function<T()> getter_;
    T from_{}, to_{}, start_{}, end_{};
    double duration_ = 0, delay_ = 0;
    bool has_from_ = false, relative_ = false;
    Trans trans_ = Trans::Linear;
    Ease ease_ = Ease::InOut;
};

class CallbackTweener final : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
    CallbackTweener& set_delay(double d) { delay_ = d; return *this; }
    double step(double dt) override {
        elapsed_ += dt;
        if (elapsed_ < delay_ - TWEEN_EPSILON) return -1.0;
        fn_();
        return std::max(0.0, elapsed_ - delay_);
    }

private:
    std::function<void()> fn_;
    double delay_ = 0;
};

class IntervalTweener final : public Tweener {
public:
    explicit IntervalTweener(double seconds) : seconds_(seconds) {}
    double step(double dt) override {
        elapsed_ += dt;
        return elapsed_ >= seconds_ - TWEEN_EPSILON ? std::max(0.0, elapsed_ - seconds_) : -1.0;
    }

private:
    double seconds_;
};

// Calls `fn(value)` with a value going from `from` to `to`: a property step
// whose setter is any function.
template <class T>
using MethodTweener = PropertyTweener<T>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    Tween() = default;

    template <class T>
    PropertyTweener<T>& tween_property(std::function<void(T)> setter, T from, T to, double duration) {
        return add_step(std::make_unique<PropertyTweener<T>>(std::move(setter), nullptr, from, true, to, duration));
    }
    // Starts from what `getter` reads when the step begins.
    template <class T>
    PropertyTweener<T>& tween_property(std::function<void(T)> setter, std::function<T()> getter, T to, double duration) {
        return add_step(std::make_unique<PropertyTweener<T>>(std::move(setter), std::move(getter), T{}, false, to, duration));
    }
    template <class T>
    MethodTweener<T>& tween_method(std::function<void(T)> fn, T from, T to, double duration) {
        return tween_property<T>(std::move(fn), from, to, duration);
    }
    CallbackTweener& tween_callback(std::function<void()> fn) {
        return add_step(std::make_unique<CallbackTweener>(std::move(fn)));
    }
    IntervalTweener& tween_interval(double seconds) {
        return add_step(std::make_unique<IntervalTweener>(seconds));
    }

    // Steps added after this run together with the previous one.
    Tween& set_parallel(bool parallel = true) { default_parallel_ = parallel; return *this; }
    // The next step runs together with the previous one.
    Tween& parallel() { next_parallel_ = 1; return *this; }
    // The next step waits for the previous group.
    Tween& chain() { next_parallel_ = 0; return *this; }
    // 0 loops forever; 1 (the default) runs once.
    Tween& set_loops(int loops = 0) { loops_ = loops; return *this; }
    Tween& set_trans(Trans t) { default_trans_ = t; return *this; }
    Tween& set_ease(Ease e) { default_ease_ = e; return *this; }
    // Whether it keeps running while the tree is paused.
    Tween& set_process_always(bool always = true) { always_ = always; return *this; }
    Tween& set_speed_scale(double s) { speed_ = s; return *this; }

    void kill() { killed_ = true; running_ = false; }
    void pause() { running_ = false; }
    void play() { if (!killed_ && !finished_) running_ = true; }
    bool is_running() const { return running_ && !killed_ && !finished_; }
    bool is_valid() const { return !killed_ && !finished_; }
    int loops_done() const { return loops_done_; }
    bool process_always() const { return always_; }

    Signal<> finished;
    Signal<int> loop_finished;
    Signal<int> step_finished;

    // Called by the tree; returns false once the tween is over (finished, killed,
    // or its node freed). A tween with no steps is over at once.
    bool advance(double dt);
    // Owner token of a node-bound tween (empty for a tree tween).
    void bind(std::weak_ptr<const void> owner, const class Node* node) { owner_ = std::move(owner); bound_ = true; node_ = node; }
    bool bound_owner_alive() const { return !bound_ || !owner_.expired(); }
    const class Node* bound_node() const { return bound_owner_alive() ? node_ : nullptr; }

private:
    friend class SceneTree;
    template <class S>
    S& add_step(std::unique_ptr<S> s) {
        S& ref = *s;
        if constexpr (requires { s->set_trans(Trans::Linear); }) {
            s->set_trans(default_trans_);
            s->set_ease(default_ease_);
        }
        bool par = next_parallel_ == 1 || (next_parallel_ == -1 && default_parallel_);
        if (groups_.empty() || !par) groups_.emplace_back();
        groups_.back().push_back(std::move(s));
        next_parallel_ = -1;
        return ref;
    }
    void start_group(size_t g);

    std::vector<std::vector<std::unique_ptr<Tweener>>> groups_;
    std::vector<bool> group_done_;
    size_t current_ = 0;
    bool started_group_ = false;
    int next_parallel_ = -1;
    bool default_parallel_ = false;
    Trans default_trans_ = Trans::Linear;
    Ease default_ease_ = Ease::InOut;
    int loops_ = 1;
    int loops_done_ = 0;
    double speed_ = 1.0;
    bool running_ = true, killed_ = false, finished_ = false, always_ = false;
    bool bound_ = false;
    std::weak_ptr<const void> owner_;
    const class Node* node_ = nullptr;
    uint64_t born_frame_ = 0;
    bool primed_ = false;  // has had its first advance
};

}  // namespace pz
