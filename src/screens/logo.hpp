#pragma once
// Logo: the game's title drawn as text fitted to its box (one line, or its
// two words on two lines), or the app icon or mascot picture, with an
// optional pop-in and a gentle float. It never takes pointer input.
//
// A host that wants it still sets `animated` off and switches its per-frame
// work off (set_process(false)); it is then drawn once per resize.
#include <string>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Logo : public Control {
public:
    static constexpr const char* TITLE = "PIPOLO ZAN";
    static constexpr double MIN_SIZE = 18, MAX_SIZE = 140;

    Logo();

    // "horizontal", "vertical", "icon" or "mascot"; anything else draws nothing.
    void set_layout(std::string layout);
    const std::string& layout() const { return layout_; }
    void set_animated(bool on);
    bool animated() const { return animated_; }
    double time() const { return time_; }

    // What a title layout draws at the current time in a box of this size.
    struct TitleLook {
        double size = 0, opacity = 1, float_y = 0, first_baseline = 0;
    };
    TitleLook title_look(Vec2 box) const;
    // The float of a picture layout at the current time, in pixels down.
    double picture_float(double box_height) const;

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;

private:
    double intro() const;
    void load_picture();
    void draw_title();
    void draw_picture();

    std::string layout_ = "horizontal";
    bool animated_ = true;
    double time_ = 0;
    Font font_;
    TexturePtr icon_, mascot_;
};

}  // namespace pz
