#pragma once
// Platform: one solid, motionless rectangle of a level (ground blocks and
// the thin slabs of the sky routes). Its position is its top-left corner and
// its solid area the rectangle of `size` from there, a static solid on
// collision layer 1 that watches nothing. Its look is recorded once from its
// size and its world: a ground block (bevelled body, the world's face
// pattern, a grassy or dripping cap), or a floating stone slab with a keel
// and a hanging crystal. Only the contact shadow's switch redraws it.
#include <algorithm>
#include <array>

#include "engine/canvas/canvas_item.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

class Platform : public CanvasItem {
public:
    static constexpr uint32_t LAYER = 1;
    static constexpr double SLAB_BELOW = 40.0;   // thinner than this: a floating slab
    static constexpr double DRIPS_ABOVE = 45.0;  // taller blocks have drips (and facets with the older art)
    static constexpr double LAMP_WIDER = 240.0, LAMP_TALLER = 80.0;
    static constexpr const char* CATACOMB_ACCENT = "8fe3ff";  // ghost cyan, with the newer art

    // Per world 0..4: ground base with the newer art and with the older one,
    // slab stone likewise, and the slab's crystal.
    static constexpr std::array<const char*, 5> BASE_ART = {"dcb98a", "d6a25c", "a497cf", "6e3c42", "f0b4d0"};
    static constexpr std::array<const char*, 5> BASE_PLAIN = {"e9cfa3", "ecc08f", "cbb8f0", "f2ad8e", "f7c6dc"};
    static constexpr std::array<const char*, 5> STONE_ART = {"b9c6de", "d9b077", "7a6cb8", "5e3338", "e8aed0"};
    static constexpr std::array<const char*, 5> STONE_PLAIN = {"c9d3e6", "e6c79c", "b6a8e6", "d8a08e", "e9c3dc"};
    static constexpr std::array<const char*, 5> CRYSTAL = {"7ff0dd", "ffd26b", "c79bff", "ff9a5c", "ff9ccf"};

    Platform() : CanvasItem("Platform") {}

    // Set before the platform enters the world.
    Vec2 size{200, 80};
    Color accent = Color::hex("a3c8a1");
    int biome = 0;                    // world 0..4
    PhysicsWorld* physics = nullptr;  // where its solid goes

    Rect2 rect() const { return {position(), size}; }
    bool is_slab() const { return size.y < SLAB_BELOW; }
    // The part of its own drawing (local coordinates) that is opaque in every
    // pixel, so that nothing behind it shows there: a ground block's body
    // above its bevels; empty for a slab.
    Rect2 opaque_rect() const;
    bool visual_shadow() const { return visual_shadow_; }
    // Redraws only when the value changes.
    void set_visual_shadow(bool on);
    SolidId solid() const { return solid_.id(); }

    void _enter_tree() override;
    void _exit_tree() override;
    void _draw() override;

private:
    int world() const;
    double bevel_height() const { return std::min(14.0, size.y * 0.25); }
    void draw_block();
    void draw_slab();
    void draw_material(Color base);
    void draw_facets(Color base);
    void draw_cap();

    SolidHandle solid_;
    bool visual_shadow_ = true;
};

}  // namespace pz
