#pragma once
// CosmeticPreview: one hero shown live in 3D inside the menus through an
// off-screen view. It animates the figure at its own cadence, turns it by
// drag and makes it react to taps, draws a floor under it and shows the
// outfit's particles. Its holder sets the fields before it enters the
// screen; fields changed later are taken up on the next frame (a new mode,
// yaw or card look asks for one fresh frame, a new overflow lays it out
// again). The interface hands it a render profile that follows the graphics
// settings, and pauses it while a list scrolls or a dialog covers it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "heroes/cat_view.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class Button;
class Fx;
class TextureRect;
class ZuzuReactions;

class CosmeticPreview : public Control {
public:
    CosmeticPreview();
    ~CosmeticPreview() override;

    // ---- what the holder sets ----------------------------------------------------------------
    int skin_id = 0;  // later changes go through set_cosmetic
    Outfit outfit;
    std::string mode = "idle";  // "idle", "run", "jump", "hello" or "win"
    bool card_expression = false;
    bool rotation_enabled = false;
    bool motion_enabled = true;
    // Set by the interface while a list under the preview scrolls: the preview pauses.
    bool scrolling = false;
    double fps = 60;       // renders a second, 1 to 240
    int resolution = 320;  // the view's width in pixels
    bool render_shadow = true, render_msaa = true, render_effects = true;
    bool drag_rotate = false;  // turning by drag and reacting to taps
    double yaw = 0;            // radians added by dragging, within -pi..pi
    double top_overflow = 0;   // share of the frame's headroom allowed above the control, 0..1
    // Allows Zuzu's approved figure; read when the view is made.
    bool reference_preview = CatView::approved_zuzu_enabled();
    // Set while a dialog covers the page: no per-frame work and no new frame.
    bool covered = false;
    // The pose buttons a page put under this stage, in pose order, so code
    // that changes `mode` can restyle them.
    std::vector<NodeRef<Button>> pose_buttons;

    // ---- what it owns -------------------------------------------------------------------------
    CatView* view() const { return view_; }
    TextureRect* texture() const { return texture_; }
    Fx* effects() const { return effects_; }
    // The skin's hero family's scheduler, chosen when the preview enters the screen.
    std::unique_ptr<ZuzuReactions> zuzu_reactions;
    ZuzuReactions* reactions() const { return zuzu_reactions.get(); }

    void apply_render_profile(int pixels, int cadence, bool shadows, bool antialias, bool show_effects);
    void set_cosmetic(int id, const Outfit& clothes);
    bool supports_tap_reactions() const;
    bool play_tap_reaction(int requested = -1);
    // One fresh frame is due: the next frame step poses the figure and renders.
    void request_frame() { _restore_pose = true; }
    // Emitted instead of a reaction on a preview marked `lobby_podium`.
    Signal<> model_tapped;

    // ---- clocks and the pointer (read by tests) ------------------------------------------------
    double clock = 0, rotation_clock = 0, _render_clock = 0;
    bool _dragging = false;
    int _pointer_id = -2;  // -2 none, -1 the mouse, else the touch index
    Vec2 _press_position;
    int64_t _press_time = 0;  // milliseconds
    bool _moved = false;
    bool _restore_pose = false;
    // Frames asked of the view so far.
    int renders = 0;

    // Where the 1.25 frame goes in a control of `size` (hr: the view's height
    // over its width), its headroom rising above the top by at most
    // `top_overflow` of it.
    static Rect2 picture_frame(Vec2 size, double hr, double top_overflow);
    // Whether the lobby marked this preview as its podium's.
    bool on_lobby_podium() const;

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;
    void _notification(int what) override;
    void _gui_input(InputEvent& event) override;
    void _pre_input(InputEvent& event) override;
    void _pointer_cancelled(int pointer) override;
    bool _keeps_drag() const override { return drag_rotate; }

private:
    void _choose_reactions();
    void _apply_initial_pose();
    std::string _idle_mode() const;
    void _layout();
    void _take_settings();
    void _render(double step);
    void _cancel_reaction();
    void _end_drag();
    void _leave();
    void _ask_view();

    CatView* view_ = nullptr;
    TextureRect* texture_ = nullptr;
    Fx* effects_ = nullptr;
    int reaction_family_ = -1;
    Vec2 last_pointer_;
    // What the last frame step took up, to notice a holder's changes.
    struct Taken {
        std::string mode;
        double yaw = 0, top_overflow = 0;
        bool card_expression = false, drag_rotate = false;
    } taken_;
};

}  // namespace pz
