#pragma once
// Platform: one solid, motionless rectangle of a level (ground blocks and
// the thin slabs of the sky routes). Its position is its top-left corner and
// its solid area the rectangle of `size` from there, a static solid on
// collision layer 1 that watches nothing. This first look is a plain block
// in the world's accent; the per-world art replaces `_draw`.
#include "engine/canvas/canvas_item.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class Platform : public CanvasItem {
public:
    static constexpr uint32_t LAYER = 1;

    Platform() : CanvasItem("Platform") {}

    // Set before the platform enters the world.
    Vec2 size{200, 80};
    Color accent = Color::hex("a3c8a1");
    int biome = 0;                    // world 0..4
    PhysicsWorld* physics = nullptr;  // where its solid goes

    Rect2 rect() const { return {position(), size}; }
    // Below this height a platform is a floating slab rather than a ground block.
    bool is_slab() const { return size.y < 40; }
    bool visual_shadow() const { return visual_shadow_; }
    // Redraws only when the value changes.
    void set_visual_shadow(bool on);
    SolidId solid() const { return solid_.id(); }

    void _enter_tree() override;
    void _exit_tree() override;
    void _draw() override;

private:
    SolidHandle solid_;
    bool visual_shadow_ = true;
};

}  // namespace pz
