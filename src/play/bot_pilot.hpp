#pragma once
// BotPilot: the bot's steering through one level. Built from the level record
// (its platforms of 40 px or more and its finish), it is told every physics
// tick what a person at the controls sees of the player body and answers that
// tick's controls: an axis, the jump held and a fresh jump press. It runs the
// route of the jump model from platform to platform, plans anew whenever the
// body stands on a platform off its route (a fall, a landing short, a respawn
// at a checkpoint), and gives up where the bot gives up: no route from the
// platform it stands on, or 20 s without getting further right. Whoever owns
// the body feeds the controls in: the bot straight into the body's input, the
// frame profiler as key presses.
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/io/json.hpp"

namespace pz {

// What the pilot may see of the body in one tick.
struct BotSight {
    Vec2 feet;
    Vec2 velocity;
    bool on_floor = false;
    bool held = false;  // frozen, dying or celebrating: no control this tick
};

// One tick's controls.
struct BotControls {
    double axis = 0.0;  // -1, 0 or 1
    bool jump_held = false;
    bool jump_request = false;  // a new press of jump in this tick
};

class BotPilot {
public:
    static constexpr double TICK = 1.0 / 60.0;
    static constexpr double STALL_SECONDS = 20.0;
    static constexpr double MIN_WIDTH = 40.0;

    enum class State { Steering, NoPath, Stuck };

    // `start_x`: where the body's feet are at the start (its progress counts from there).
    BotPilot(const Json& level, bool sky, double start_x);

    // One tick: the controls for what the body shows now. Once it has given
    // up (state() is no longer Steering) it lets go of everything.
    BotControls tick(const BotSight& s);

    State state() const { return state_; }
    // The bot's reason for giving up ("tak ada jalur dari platform [x, y, w, h]",
    // "macet di x=%d"); empty while steering.
    const std::string& why() const { return why_; }

    const std::vector<Rect2>& platforms() const { return plats_; }
    int finish_platform() const { return finish_plat_; }
    const std::vector<int>& path() const { return path_; }
    int step() const { return step_; }
    // The platform the body stood on in the last tick, -1 in the air.
    int under() const { return under_; }
    // The sky steps stood on so far.
    const std::vector<bool>& stood() const { return stood_; }

    // A platform as the bot prints it: [x, y, w, h] in whole px.
    static std::string text(const Rect2& p);

private:
    void give_up(State state, std::string why);

    std::vector<Rect2> plats_;
    Vec2 goal_;
    bool sky_ = false;
    int finish_plat_ = -1;
    std::vector<bool> stood_;
    std::vector<int> path_;
    int step_ = 0, current_plat_ = -1, under_ = -1;
    double best_x_ = 0, stall_ = 0;
    State state_ = State::Steering;
    std::string why_;
    BotControls out_;
};

}  // namespace pz
