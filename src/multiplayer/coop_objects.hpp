#pragma once
// CoopObjects: the four shared objects of a co-op stage, read from the
// record's `coop_data`: the golden key, the two-player button, the gate wall
// it opens and the door at the finish. They decide nothing shared: every
// decision comes from the host through the room, and this shows it and tells
// the host what the own hero does.
#include <functional>
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class Game;
class NetCoop;

// What the objects need of the room and the hub; configure() fills it from
// them, tests fake it.
struct CoopStageHooks {
    std::function<int()> my_id;
    std::function<void()> request_key, drop_key, deliver_key, report_reached;
    std::function<void(bool pressed)> report_button;
    // Where another player's body stands; false when it has none in the stage.
    std::function<bool(int peer, Vec2& feet)> body_position;
    // The own hero while the level is playing; false otherwise.
    std::function<bool(Vec2& feet, bool& on_floor)> hero;
    std::function<void(const std::string& text, double seconds)> toast;
    std::function<double()> toast_left;
    std::function<void(const std::string& name)> sound;
};

class CoopObjects : public CanvasItem {
public:
    static constexpr int Z = 7;
    static constexpr double KEY_REACH = 44.0;   // feet to the point 20 px below the key
    static constexpr double KEY_RAISE = 78.0;   // a carried key floats this far above the feet
    static constexpr double AWAY = 90.0;        // farther from the door takes an arrival back
    // An unanswered request goes again after this long, not every frame:
    // a request a frame would run out the sender's allowance on a slow link.
    static constexpr double RESEND = 0.25;
    // Button reports this far apart at least; the latest standing goes next.
    static constexpr double BUTTON_GAP = 0.125;

    CoopObjects() : CanvasItem("CoopObjects") {
        set_z_index(Z);
        set_process(true);
    }

    CoopStageHooks hooks;
    PhysicsWorld* physics = nullptr;  // where the gate's solid goes

    Vec2 key_home, key_pos;
    int holder = 0;
    Rect2 button_rect;  // x, top - 14, width, 14
    Rect2 gate_rect;
    bool gate_open = false;
    bool my_button = false;
    bool reached_local = false;
    std::string count_text;
    Vec2 finish;
    double t = 0.0;
    bool has_key = false, has_button = false, has_gate = false;

    // Reads the layout; a malformed part is left out (with a log line).
    void configure(const Json& coop_data, Vec2 finish_point);
    // The hub's form: the hooks from the hub and the room, and the room's
    // current shared state (a restarted stage takes it up at once).
    void configure(Game* owner, NetCoop* coop, const Json& coop_data);

    // From the host.
    void key_changed(int h);
    void gate_changed(bool open);
    void reached_changed(int count, int total);
    // The hub: every physics tick the hero stands at the finish, and its death.
    void on_finish();
    void on_player_died();
    // The frame's work without drawing: the key, the button and the arrival.
    void step(double dt);

    SolidId gate_solid() const { return gate_solid_.id(); }
    // The key's drawn place: bobbing around key_pos.
    Vec2 key_drawn() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;
    void _draw() override;

private:
    int my_id() const { return hooks.my_id ? hooks.my_id() : 1; }
    void apply_gate();
    SolidHandle gate_solid_;
    double key_asked_ = -1e9, deliver_asked_ = -1e9, button_sent_ = -1e9;
};

}  // namespace pz
