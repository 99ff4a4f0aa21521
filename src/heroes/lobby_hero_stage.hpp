#pragma once
// LobbyHeroStage: what stands behind and under the chosen hero in the lobby.
// A stone podium whose top meets the hero's feet, with soft shadows, and a
// warm aura behind the hero that breathes slowly and swells for a moment
// when the hero reacts. The lobby fills the hero area with it, lays the hero
// preview over it and calls `follow`; it takes no pointer input.
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class LobbyHeroStage : public Control {
public:
    static inline const Color STONE = Color::hex("b6bdb2");

    LobbyHeroStage();

    bool shadows = true;
    int tier = 0;  // effective quality: 0 low, 1 medium, 2 high
    bool aura_visible = false;
    double elapsed = 0;   // seconds of aura animation
    double response = 0;  // strength of the last reaction, fading
    Vec2 contact;         // where the hero's feet meet the podium's top
    double radius = 120;  // the podium's radius
    Vec2 centre;          // the aura's resting centre

    // Follows a hero preview: lays out again whenever its size changes, and
    // once more after this frame's layout pass.
    void follow(Control* hero);
    // The graphics quality tier, the effects level (both clamped to 0..2),
    // the shadow setting, the motion setting and whether a dialog covers the lobby.
    void configure(int quality, int effects, bool show_shadows, bool motion, bool covered);
    // A short swell of the aura, only while the animation runs.
    void react();

    Control* hero() const { return hero_.get(); }
    CanvasItem* aura() const;
    // The podium's layer: drawn over the aura, so the glow stays behind the stone.
    CanvasItem* podium() const;
    double update_rate() const { return tier == 2 ? 24.0 : 16.0; }
    double update_clock() const { return clock_; }
    bool animating() const { return is_processing(); }

    // The picture rectangle a hero preview of `size` lays out for a view of
    // height / width `hr` with `top_overflow`: the frame is scaled to fit the
    // control, its headroom allowed above the top by the overflow's share.
    static Rect2 preview_picture(Vec2 size, double hr, double top_overflow);

    void layout();
    void _process(double dt) override;
    void _size_changed() override { layout(); }
    void _exit_tree() override;

private:
    class Aura;
    class Podium;
    void draw_podium(CanvasItem& c) const;
    void rest_aura();
    void update_running();
    NodeRef<Control> hero_;
    ScopedConnection hero_resized_, after_layout_;
    Aura* aura_ = nullptr;
    Podium* podium_ = nullptr;
    double clock_ = 0;
    bool motion_ = false, covered_ = false;
};

}  // namespace pz
