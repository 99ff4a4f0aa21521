#pragma once
// CosmeticPreview: one hero shown live in 3D through an off-screen view, the
// picture scaled to fit and centred. Its host sets the fields before it is
// attached; the interface hands it a render profile that follows the
// graphics settings, and pauses it while a list scrolls.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class Button;
class CatView;
class ZuzuReactions;

class CosmeticPreview : public Control {
public:
    CosmeticPreview();
    ~CosmeticPreview() override;

    int skin_id = 0;
    Outfit outfit;
    std::string mode = "idle";
    bool motion_enabled = true;
    bool card_expression = false;
    double top_overflow = 0;
    bool drag_rotate = false;
    bool rotation_enabled = false;
    // The pose buttons a page put under this stage, in pose order, so code
    // that changes `mode` can restyle them.
    std::vector<NodeRef<Button>> pose_buttons;
    // Set by the interface every frame: no per-frame work and no new frame while on.
    bool scrolling = false;
    // Set while a dialog covers the page: no per-frame work and no new frame.
    bool covered = false;
    // Asks the view for one frame now.
    void render_now() { render(0.0); }

    // The profile in force.
    int render_pixels = 224;
    int cadence = 30;
    bool shadows = true;
    bool antialias = false;
    bool show_effects = true;
    void apply_render_profile(int pixels, int cadence, bool shadows, bool antialias, bool show_effects);

    void set_cosmetic(int id, const Outfit& outfit);
    bool supports_tap_reactions() const;
    bool play_tap_reaction(int requested = -1);
    Signal<> model_tapped;

    CatView* view() const { return view_; }
    // Frames asked of the view so far.
    int renders = 0;

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;

    // The tap reaction scheduler of the skin's hero family (null before the first tap).
    ZuzuReactions* reactions() const { return reactions_.get(); }

private:
    void render(double step);
    void cancel_reaction();
    CatView* view_ = nullptr;
    double t_ = 0, since_ = 0;
    std::unique_ptr<ZuzuReactions> reactions_;
    int family_ = -1;
    bool restore_ = false;  // the frame after a reaction poses the ordinary state
};

}  // namespace pz
