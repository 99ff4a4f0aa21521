#pragma once
// The screen-space backdrop behind a level and the menus, alive for the whole
// run: the world's painted picture under a soft wash, and on top either the
// world's weather (in levels) or quiet dust motes (in menus). It works in a
// 1280 × 720 design space that the hub scales to the viewport.
#include <vector>

#include "engine/canvas/canvas_item.hpp"

namespace pz {

class AssetDepot;
class ScreenRect;
class WorldGrade;

class Backdrop : public CanvasItem {
public:
    static constexpr double DESIGN_W = 1280.0, DESIGN_H = 720.0;
    static constexpr double PICTURE_W = 1440.0, PICTURE_H = 810.0;
    static constexpr double MAX_DRIFT = 120.0, DRIFT_RATE = 0.035;
    static constexpr int Z = -100;

    Backdrop();

    // All written by others.
    AssetDepot* depot = nullptr;
    int world_index = 0;        // any integer: shown as world_index mod 5
    double camera_x = 0.0;      // left edge of the view in level pixels
    bool in_menu = true;
    bool static_menu = false;   // stops the clock (paused, menus)
    bool reduced_motion = false;
    int weather_level = 2;      // 0..2
    bool lobby_overlay = false; // the lobby's own effects hide the motes
    double pixel_scale = 1.0;   // window pixels per design unit (set by the hub)

    // The picture's left edge in design units: -30 less the drift, on a
    // whole window pixel.
    double picture_x() const;
    // The world whose picture and weather show: world_index mod 5, never negative.
    int shown_world() const;
    static std::string picture_path(int world);
    // The colour multiplier of the menu layer.
    void set_color_mult(Color c);

    // The world grade lying right over the backdrop (set by the hub). While it
    // shows, the backdrop draws a copy of its picture with the grade already
    // laid over it and its weather in graded colours, and the grade draws
    // nothing: what is seen stays, one full-screen blend goes.
    WorldGrade* grade = nullptr;
    bool grade_folded() const { return folded_world_ >= 0; }
    // The haze lying right over the backdrop in the older look (set by the
    // hub). While it shows in a level, the backdrop draws a copy of its
    // picture with its tint, the white wash and the haze laid over it and
    // its weather in hazed colours, and neither the wash nor the haze is
    // drawn: two full-screen blends go.
    ScreenRect* haze = nullptr;
    bool haze_folded() const { return hazed_; }
    // Rectangles of the screen, in design units, that opaque level drawing
    // covers whole this frame (the bodies of ground blocks): the picture is
    // left out there. Written by the hub every frame.
    void set_covered(std::vector<Rect2> rects);
    const std::vector<Rect2>& covered() const { return covered_; }
    // `area` less the union of `holes`, as rectangles that do not overlap.
    static std::vector<Rect2> uncovered(Rect2 area, const std::vector<Rect2>& holes);
    // `picture` with the grade of `world` laid over it as the renderer would
    // blend it over the picture drawn at its place in levels; null when the
    // picture is not opaque (the grade then draws itself).
    static TexturePtr graded_picture(const Texture& picture, int world);
    // `picture` with the level tint, the white wash and then `haze` (a
    // plain colour, not premultiplied) laid over it as the renderer would
    // blend them over the picture at its place in levels; null when the
    // picture is not opaque.
    static TexturePtr hazed_picture(const Texture& picture, Color haze);

    double animation_time() const { return time_; }
    bool has_picture() const { return picture_ != nullptr; }
    // Weather particles or motes drawn by the last redraw, and redraws so far.
    int drawn_particles() const { return drawn_particles_; }
    int redraws() const { return redraws_; }

    void _process(double dt) override;
    void _draw() override;

private:
    void draw_weather(int world, int step);
    void draw_motes(int step);
    // The world whose grade this drawing takes in, or -1.
    int fold_world() const;
    // Whether this drawing takes in the haze, and its colour.
    bool fold_haze(Color& colour) const;
    // Tinted the same way the layers over it would leave it.
    bool foldable() const;
    // A colour drawn at design height `y` under the folded grade or haze, as
    // they would leave it.
    Color graded(Color c, double y) const;

    double time_ = 0.0, clock_ = 0.0;
    TexturePtr picture_;
    int picture_world_ = -1;
    double last_camera_x_ = 0.0;
    bool last_in_menu_ = true;
    int last_weather_ = 2;
    bool last_overlay_ = false;
    int drawn_particles_ = 0, redraws_ = 0;
    TexturePtr graded_;
    const Texture* graded_from_ = nullptr;
    int graded_world_ = -1;
    Color graded_haze_ = Color::transparent();  // the haze the copy holds; none: the grade
    int folded_world_ = -1;
    bool hazed_ = false;
    Color haze_colour_ = Color::transparent();
    std::vector<Rect2> covered_;
};

}  // namespace pz
