#pragma once
// Tap reactions of a hero in a menu preview: one short gesture per tap,
// computed afresh on every rendered frame from its elapsed time and laid on
// top of the pose just set, so nothing builds up between frames. The base
// class keeps the clock and the shared finishing smile and carries Zuzu's
// three gestures (also used by the classic skins); each other hero's class
// only replaces the gestures.
#include <array>

#include "heroes/cat_model.hpp"

namespace pz {

class ZuzuReactions {
public:
    static constexpr std::array<double, 3> DURATIONS = {0.64, 0.72, 0.70};
    static constexpr std::array<const char*, 3> NAMES = {"happy_blink", "playful_bounce", "shy_cute"};

    virtual ~ZuzuReactions() = default;

    bool active = false;
    int index = -1;
    double elapsed = 0.0;
    int next_index = 0;

    // Begins a reaction (the next of the cycle when `requested` is negative);
    // false while one plays: taps during a reaction are dropped.
    bool start(int requested = -1);
    void cancel();
    // Advances the clock and readies the face, before the figure is posed.
    virtual void prepare_face(AnimalModel& figure, double delta);
    // Lays the gesture and the smile onto the posed figure; ends the reaction when its time is up.
    void apply(AnimalModel& figure, bool reduced_motion = false);

protected:
    struct Sample {
        double u, e, s;
    };
    // The hero's gesture offsets.
    virtual void gesture(AnimalModel& figure, const Sample& k);
    void advance(double delta);

    static void roll(Pivot* p, double a);
    static void pitch(Pivot* p, double a);
    static void yaw(Pivot* p, double a);
    static void lift(Pivot* p, double dy);
    static void squash(Pivot* p, double x, double y, double z);
    // Both arms pitched by `pitch_by`, rolled outward by `roll_out` (arm 0 +, arm 1 -).
    static void arms_up(AnimalModel& f, double pitch_by, double roll_out);
    // A blink with the head tilted and the ears twitching a beat behind.
    static void tilted_blink(AnimalModel& f, const Sample& k, double head_roll, double head_pitch, double ear_pitch);
    // The whole figure rocking side to side, the head leaning against it, squashed softly.
    static void wobble(AnimalModel& f, const Sample& k, double rig_roll, double head_roll, double squash_by);
    static double smooth(double a, double b, double x);
    static constexpr double kPi = 3.14159265358979323846;
    static double hop(double u);
    static double crouch(double u);
    static double landing(double u);
};

}  // namespace pz
