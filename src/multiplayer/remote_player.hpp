#pragma once
// RemotePlayer: another player's hero in a co-op stage or a race. A solid
// figure on the platforms' collision layer that glides toward the positions
// its phone reports, so the local hero can stand on it (and be carried) to
// climb the tall walls; its name floats above it.
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/physics/physics_world.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class CatView;
class Sprite2D;

class RemotePlayer : public CanvasItem {
public:
    static constexpr int Z = 9;
    static constexpr double WIDTH = 28.0, HEIGHT = 42.0;
    static constexpr double LEAD = 0.05;        // one sending interval ahead
    static constexpr double SNAP = 260.0;       // farther than this it jumps there
    static constexpr double EASE_RATE = 16.0;   // 1 - e^(-16 dt) of the way a tick
    static constexpr int VIEW_WIDTH = 160;
    static constexpr double SPRITE_SCALE = 0.55, SPRITE_LIFT = 33.0;
    static constexpr double RENDER_EVERY = 1.0 / 24.0;
    // How far outside the level a reported position may lie.
    static constexpr double X_MARGIN = 512.0, Y_LIMIT = 2048.0;

    RemotePlayer();
    ~RemotePlayer() override;

    // Set by the maker before it enters the world.
    int peer_id = 0;
    int skin_id = 0;
    Outfit outfit;
    std::string display_name;
    PhysicsWorld* physics = nullptr;  // where its solid goes; none: it only draws
    double level_width = 1e5;         // reported x is kept within -512 .. width + 512

    // Run time.
    Vec2 target;
    bool has_target = false;
    Vec2 velocity_hint;
    double facing = 1.0;
    std::string state = "idle";
    bool holding_key = false;
    int renders = 0;  // frames asked of the view

    void push_state(Vec2 pos, Vec2 vel, double face, const std::string& st);
    // "Name" or "Name  [KUNCI]".
    std::string tag_text() const;
    // Where one physics tick of `dt` takes a body at `from` toward `predicted`.
    static Vec2 step_toward(Vec2 from, Vec2 predicted, double dt);
    // A reported position kept within the level's reach.
    Vec2 clamp_report(Vec2 p) const;

    CatView* view() const { return view_; }
    Sprite2D* sprite() const { return sprite_; }
    SolidId solid() const { return solid_.id(); }
    double total_time() const { return total_; }

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;
    void _physics_process(double dt) override;

private:
    class Tag;
    SolidHandle solid_;
    CatView* view_ = nullptr;
    Sprite2D* sprite_ = nullptr;
    Tag* tag_ = nullptr;
    double total_ = 0.0, since_render_ = 0.0;
};

}  // namespace pz
