#pragma once
// CoopObjects: the objects of a co-op stage, read from the record's
// `coop_data`: the golden key's home, the two-player button and the gate
// wall it opens. This first form stands the gate as a closed solid and draws
// the three; carrying the key and the room's arrivals come with the co-op
// network.
#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class Game;
class NetCoop;

class CoopObjects : public CanvasItem {
public:
    static constexpr int Z = 7;

    CoopObjects() : CanvasItem("CoopObjects") { set_z_index(Z); }

    Game* game = nullptr;
    NetCoop* net = nullptr;
    PhysicsWorld* physics = nullptr;  // where the gate's solid goes
    Json data = Json::object();       // the record's `coop_data`
    Vec2 key_home;
    Rect2 button;                     // x, top y, width; 14 px high
    Rect2 gate;
    bool gate_open = false;
    bool key_delivered = false;

    void configure(Game* owner, NetCoop* coop, const Json& coop_data);
    // This player stands at the finish.
    void on_finish();
    void on_player_died() {}

    void _enter_tree() override;
    void _exit_tree() override;
    void _draw() override;

private:
    SolidHandle gate_solid_;
};

}  // namespace pz
