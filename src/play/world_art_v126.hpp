#pragma once
// The newer world art: each world's atmosphere in levels. A colour grade on
// the back layer tints the backdrop picture, a far skyline of the world's
// landmarks scrolls slowly behind the level, and an animated pit band (water,
// gears, fog, lava, pink water) runs along the bottom wherever no ground
// stands in front of it. Presentation only: nothing here touches play.
#include <array>
#include <memory>

#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/parallax_layer.hpp"
#include "engine/io/json.hpp"

namespace pz {

class Game;

// The full-screen vertical gradient between the backdrop and the level.
class WorldGrade : public CanvasItem {
public:
    WorldGrade() : CanvasItem("WorldGrade") { set_process(true); }
    int world = 0;  // 0..4
    void set_world(int w);
    // The size it last drew at (the viewport's visible size).
    Vec2 drawn_size() const { return drawn_; }
    // The layer right under it (the backdrop), told whenever the grade's world
    // or visibility changes: it may draw the grade into its own colours.
    CanvasItem* under = nullptr;
    // Set by that layer while its drawing already holds the grade; the grade
    // then draws nothing, sparing a second blend over the whole screen.
    void set_folded(bool on);
    bool folded() const { return folded_; }
    void _draw() override;
    void _process(double dt) override;
    void _notification(int what) override;

private:
    Vec2 drawn_{-1, -1};
    bool folded_ = false;
};

// The far skyline tile of one world, 1600 × 700, drawn once.
class WorldFar : public CanvasItem {
public:
    WorldFar() : CanvasItem("WorldFar") {}
    int world = 0;
    void _draw() override;
};

// The animated band along the bottom of the level, drawn in a window around the camera.
class WorldPit : public CanvasItem {
public:
    WorldPit() : CanvasItem("WorldPit") { set_process(true); }
    int world = 0;
    bool animated = true;
    double width = 4000.0;
    Game* game = nullptr;
    double t = 0.0;
    double clock = 0.0;
    double last_camera_x = -99999.0;

    // The x range drawn for a camera at `camera_x`; empty when x1 <= x0.
    std::pair<double, double> window(double camera_x) const;
    void _process(double dt) override;
    void _draw() override;

private:
    double camera_x() const;
    void draw_liquid(double x0, double x1);
    void draw_gears(double x0, double x1);
};

class WorldArt {
public:
    using Grade = WorldGrade;
    using Far = WorldFar;
    using Pit = WorldPit;

    // Off under --legacy-world: the older look (haze, plain platforms) instead.
    static inline bool enabled = true;
    // Per-layer switches, flipped only by outside effect profiling.
    static inline bool grade_on = true;
    static inline bool far_on = true;
    static inline bool pit_on = true;
    static inline bool shadow_on = true;

    static constexpr double BAND_Y = 650.0;      // every interactive element lies above it
    static constexpr double PIT_DEPTH = 80.0;
    static constexpr double FAR_BOTTOM = 700.0;  // no far shape reaches below
    static constexpr double FAR_REPEAT = 1600.0;
    static constexpr int FAR_Z = -8, PIT_Z = -1;
    static constexpr double PIT_FPS = 12.0, PIT_FOLLOW = 150.0, PIT_REACH = 600.0, PIT_MARGIN = 200.0;
    // Top, middle and bottom colour of each world's grade.
    static constexpr std::array<std::array<Color, 3>, 5> GRADES = {{
        {Color(0.14f, 0.26f, 0.52f, 0.40f), Color(0.20f, 0.32f, 0.55f, 0.14f), Color(0.26f, 0.58f, 0.66f, 0.26f)},
        {Color(0.42f, 0.24f, 0.08f, 0.36f), Color(0.50f, 0.30f, 0.10f, 0.16f), Color(0.60f, 0.34f, 0.10f, 0.30f)},
        {Color(0.14f, 0.07f, 0.34f, 0.62f), Color(0.20f, 0.12f, 0.42f, 0.42f), Color(0.22f, 0.48f, 0.62f, 0.42f)},
        {Color(0.30f, 0.04f, 0.08f, 0.55f), Color(0.40f, 0.08f, 0.08f, 0.28f), Color(0.95f, 0.30f, 0.06f, 0.34f)},
        {Color(0.40f, 0.16f, 0.46f, 0.34f), Color(0.50f, 0.24f, 0.50f, 0.12f), Color(1.0f, 0.66f, 0.38f, 0.22f)},
    }};
    static constexpr double GRADE_SPLIT = 0.55;  // of the screen's height
    // Six frames of 1/60 s sum to just under 0.1 s: the layers' redraw clocks
    // compare with this much slack.
    static constexpr double CADENCE_SLACK = 0.0001;

    static std::unique_ptr<WorldGrade> make_grade(int world);
    // The grade of `world` at `fraction` of the screen's height (clamped to
    // 0..1) as the renderer blends it: premultiplied, from the corner colours
    // in 8 bits, blended linearly within each band.
    static Color grade_at(int world, double fraction);
    // A parallax layer (0.3 across, 0.9 down, repeating every 1600) holding the world's Far.
    static std::unique_ptr<ParallaxLayer> make_far(const Json& level);
    static std::unique_ptr<WorldPit> make_pit(const Json& level, Game* game);

    // A level record's world clamped to 0..4 (absent: 0), and its width:
    // missing, non-finite or not positive 4000, above 100 000 clamped (logged).
    static int level_world(const Json& level);
    static double level_width(const Json& level);
    static constexpr double DEFAULT_WIDTH = 4000.0, MAX_WIDTH = 100000.0;
};

// Far gear of radius r and n teeth centred at c, for the skyline and the weather.
void draw_far_gear(CanvasItem& item, Vec2 c, double r, int teeth, double angle, Color color);

}  // namespace pz
