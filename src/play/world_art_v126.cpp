/*
 * Builds and draws a level's scenery as separate layers: a screen-high colour gradient, a
 * repeating skyline tile and an animated band along the bottom. The WorldArt factories set up each
 * node and hand its ownership to the caller; the skyline and band take their world from the level
 * record, the gradient gets it directly. The world number indexes the colour and shape tables, and
 * since it is a public field the drawing code clamps it again. The gradient redraws when its size,
 * world, visibility or folding changes, while the band redraws on a clock of its own or when the
 * camera has moved far enough.
 */
#include "play/world_art_v126.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// Returns a closed outline: 33 ridge samples 50 apart from x = 0 to 1600, between two corners at
// FAR_BOTTOM. The sine product stays within -1..1, so the ridge rises 0.10 to 1.00 of `amp` above
// `base`; base 560 with amp 70 gives y between 490 and 553.
std::vector<Vec2> hill_points(double base, double amp, double p) {
    std::vector<Vec2> pts;
    pts.reserve(36);
    pts.push_back({0, WorldArt::FAR_BOTTOM});
    for (int i = 0; i <= 32; ++i) {
        const double x = 50.0 * i;
        pts.push_back({x, base - amp * (0.55 + 0.45 * std::sin(0.006 * x + p) * std::sin(0.0023 * x + 2 * p))});
    }
    pts.push_back({WorldArt::FAR_REPEAT, WorldArt::FAR_BOTTOM});
    return pts;
}

void rect(CanvasItem& c, double x, double y, double w, double h, Color col) {
    c.draw_rect(Rect2(x, y, w, h), col);
}

// A half ring (the upper half) between radii r - thick and r.
void half_ring(CanvasItem& c, Vec2 centre, double r, double thick, Color col, double from = PI, double to = TAU) {
    // The stroke is centred on its radius, so half the thickness is taken off to put the outer
    // edge at r. With r = 57 and thick = 26 the arc runs at 44 and covers 31 to 57. Y points down,
    // so PI to TAU is the upper half.
    c.draw_arc(centre, r - thick / 2, from, to, 20, col, thick, true);
}

void far_moon_ruins(CanvasItem& c) {
    const Color stone(0.40f, 0.48f, 0.66f, 0.42f);
    c.draw_circle({1180, 120}, 92, Color(0.85f, 0.92f, 1.0f, 0.08f));
    c.draw_circle({1180, 120}, 62, Color(0.92f, 0.95f, 1.0f, 0.55f));
    c.draw_circle({1160, 104}, 12, Color(0.70f, 0.78f, 0.90f, 0.35f));
    c.draw_circle({1202, 138}, 8, Color(0.70f, 0.78f, 0.90f, 0.35f));
    const double xs[4] = {180, 640, 1040, 1420}, ss[4] = {1.0, 1.25, 0.85, 1.1};
    for (int i = 0; i < 4; ++i) {
        const double s = ss[i], x = xs[i], base = 640;
        // `post_w` equals `thick` and the posts' outer edges lie at x - r and x + r, so the ring's
        // ends sit exactly on the post tops. Change these sizes together.
        const double post_w = 26 * s, post_h = 220 * s, r = 57 * s, thick = 26 * s;
        const double top = base - post_h;
        rect(c, x - r, top, post_w, post_h, stone);
        rect(c, x + r - post_w, top, post_w, post_h, stone);
        // The arch has lost a piece of its right shoulder.
        half_ring(c, {x, top}, r, thick, stone, PI, PI * 1.78);
        // The slab's lower edge lies 10 * s above the top of the arch.
        rect(c, x - r - 10 * s, top - r - 24 * s, 60 * s, 14 * s, stone);
    }
}

void far_clockwork(CanvasItem& c) {
    const Color big(0.55f, 0.36f, 0.16f, 0.36f), small(0.50f, 0.32f, 0.14f, 0.40f);
    for (int i = 0; i < 10; ++i) {
        const double x = 160.0 * i;
        c.draw_line({x, 0}, {x + 40, 330}, Color(0.40f, 0.26f, 0.14f, 0.22f), 2.0, true);
    }
    draw_far_gear(c, {260, 260}, 150, 14, 0.0, big);
    draw_far_gear(c, {520, 430}, 90, 10, 0.2, small);
    draw_far_gear(c, {1300, 220}, 120, 12, 0.1, big);
    draw_far_gear(c, {1480, 420}, 70, 9, 0.3, small);
    const Color tower(0.46f, 0.30f, 0.16f, 0.42f);
    const double tx = 820, tw = 150;
    // The height is measured down to FAR_BOTTOM, so the tower's foot ends exactly at the tile's
    // lower limit.
    rect(c, tx - tw / 2, 120, tw, WorldArt::FAR_BOTTOM - 120, tower);
    c.draw_colored_polygon({{tx - tw / 2 - 8, 120}, {tx, 20}, {tx + tw / 2 + 8, 120}}, tower, true);
    const Vec2 face{tx, 210};
    c.draw_circle(face, 56, Color(1.0f, 0.86f, 0.55f, 0.40f));
    c.draw_circle_outline(face, 56, tower, 5, true);
    c.draw_line(face, face + Vec2{0, -40}, tower, 5, true);
    c.draw_line(face, face + Vec2{26, 14}, tower, 5, true);
}

void far_crypts(CanvasItem& c) {
    const Color violet(0.26f, 0.18f, 0.45f, 0.42f);
    c.draw_circle({300, 150}, 58, Color(0.80f, 0.90f, 1.0f, 0.07f));
    c.draw_circle({300, 150}, 40, Color(0.86f, 0.92f, 1.0f, 0.50f));
    const double xs[5] = {120, 420, 760, 1080, 1380}, tops[5] = {300, 250, 320, 230, 290};
    for (int i = 0; i < 5; ++i) {
        const double x = xs[i], top = tops[i];
        rect(c, x - 40, top, 80, WorldArt::FAR_BOTTOM - top, violet);
        c.draw_colored_polygon({{x - 48, top}, {x, top - 120}, {x + 48, top}}, violet, true);
        rect(c, x - 9, top + 40, 18, 28, Color(0.55f, 0.95f, 1.0f, 0.50f));
        c.draw_circle({x, top + 40}, 9, Color(0.55f, 0.95f, 1.0f, 0.50f));
    }
    for (int i = 0; i < 14; ++i) {
        // The remainder scatters the heights without a random source, so each redraw gives the
        // same picture: i = 0, 1, 2, 3 add 0, 37, 34, 31. The lowest stone still ends above
        // FAR_BOTTOM.
        const double x = 30 + 115.0 * i, y = 560 + (37 * i % 40);
        rect(c, x, y + 18, 36, 42, violet);
        // A thickness equal to the radius closes the ring's hole, which makes a solid half disc on
        // top of the stone.
        half_ring(c, {x + 18, y + 18}, 18, 18, violet);
    }
    // The bands span the full repeat width, so they run on unbroken from one tile to the next.
    for (double y : {470.0, 530.0, 590.0}) rect(c, 0, y, WorldArt::FAR_REPEAT, 34, Color(0.70f, 0.62f, 0.95f, 0.05f));
}

void far_volcanoes(CanvasItem& c) {
    const Color maroon(0.30f, 0.08f, 0.10f, 0.48f), lava(1.0f, 0.42f, 0.08f, 0.42f);
    struct V { double x, top, s; };
    for (V v : {V{300, 190, 1.2}, V{980, 240, 0.9}, V{1440, 170, 1.3}}) {
        for (int k = 0; k < 4; ++k)
            c.draw_circle({v.x + 10.0 * k, v.top - 30 - 46.0 * k}, 30 + 14.0 * k, Color(0.25f, 0.12f, 0.14f, 0.16f));
        // Drawn before the cone, which then paints over the lower half of the glow.
        c.draw_circle({v.x, v.top}, 70 * v.s, Color(1.0f, 0.45f, 0.10f, 0.14f));
        c.draw_colored_polygon({{v.x - 330 * v.s, WorldArt::FAR_BOTTOM}, {v.x - 46 * v.s, v.top},
                                {v.x + 46 * v.s, v.top}, {v.x + 330 * v.s, WorldArt::FAR_BOTTOM}},
                               maroon, true);
        c.draw_polyline({{v.x - 10 * v.s, v.top + 2}, {v.x - 30 * v.s, v.top + 90 * v.s}, {v.x - 12 * v.s, v.top + 190 * v.s},
                         {v.x - 48 * v.s, v.top + 320 * v.s}},
                        lava, 9 * v.s, true);
        rect(c, v.x - 40 * v.s, v.top - 4, 80 * v.s, 8, lava);
    }
}

void far_castle(CanvasItem& c) {
    const Color plum(0.55f, 0.30f, 0.55f, 0.38f);
    const Color cloud(1.0f, 0.90f, 0.96f, 0.10f);
    for (Vec2 base : {Vec2{220, 170}, Vec2{1330, 120}})
        for (int k = 0; k < 4; ++k) c.draw_circle(base + Vec2{50.0 * k - 75, (k % 2) * 12.0}, 34 + 8.0 * (k % 2), cloud);
    rect(c, 500, 360, 620, WorldArt::FAR_BOTTOM - 360, plum);
    // Twelve blocks 52 apart end at x = 1098, inside the wall's right edge at 1120, and their feet
    // at y = 360 meet its top.
    for (int i = 0; i < 12; ++i) rect(c, 500 + 52.0 * i, 336, 26, 24, plum);
    struct T { double x, top, w; };
    for (T t : {T{460, 200, 70}, T{700, 140, 80}, T{920, 170, 76}, T{1160, 220, 66}}) {
        rect(c, t.x - t.w / 2, t.top, t.w, WorldArt::FAR_BOTTOM - t.top, plum);
        c.draw_colored_polygon({{t.x - t.w / 2 - 8, t.top}, {t.x, t.top - 110}, {t.x + t.w / 2 + 8, t.top}},
                               Color(0.95f, 0.55f, 0.75f, 0.45f), true);
        c.draw_line({t.x, t.top - 110}, {t.x, t.top - 150}, plum, 3, true);
        c.draw_colored_polygon({{t.x, t.top - 150}, {t.x + 30, t.top - 142}, {t.x, t.top - 134}},
                               Color(1.0f, 0.82f, 0.35f, 0.55f), true);
        rect(c, t.x - 8, t.top + 40, 16, 24, Color(1.0f, 0.85f, 0.55f, 0.50f));
    }
}

}  // namespace

// All sizes are fractions of r and fit together: the ring covers 0.34 r to 0.90 r, the teeth start
// at its rim and reach 1.18 r, and the spokes run to 0.36 r, just into the ring. For r = 150 that
// is a ring from 51 to 135, teeth to 177 and spokes to 54.
void draw_far_gear(CanvasItem& c, Vec2 centre, double r, int teeth, double angle, Color color) {
    std::vector<Vec2> pts;
    std::vector<int> idx;
    for (int i = 0; i < teeth; ++i) {
        const double a = angle + TAU * i / teeth;
        // d points outward along the tooth and n across it, so each tooth is a quad that narrows
        // towards its tip.
        const Vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        const int b = static_cast<int>(pts.size());
        pts.push_back(centre + d * (0.9 * r) + n * (0.16 * r));
        pts.push_back(centre + d * (1.18 * r) + n * (0.112 * r));
        pts.push_back(centre + d * (1.18 * r) - n * (0.112 * r));
        pts.push_back(centre + d * (0.9 * r) - n * (0.16 * r));
        // Two triangles share the diagonal from b to b + 2; b is the index of this tooth's first
        // corner.
        idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    c.draw_triangles(std::move(pts), std::move(idx), {color});
    c.draw_arc(centre, 0.62 * r, 0, TAU, 40, color, 0.56 * r, true);
    for (int k = 0; k < 4; ++k) {
        const double a = angle + 0.4 + k * PI / 2;
        c.draw_line(centre, centre + Vec2{std::cos(a), std::sin(a)} * (0.36 * r), color, 0.12 * r, true);
    }
}

// ---- level record ---------------------------------------------------------------------------------

int WorldArt::level_world(const Json& level) {
    if (!level.is_object()) return 0;
    // Clamped in 64 bits before the narrowing, so a huge number ends at 4 instead of wrapping
    // round to some other world.
    return static_cast<int>(std::clamp<int64_t>(json_int(level, "world", 0), 0, 4));
}

double WorldArt::level_width(const Json& level) {
    double w = level.is_object() ? json_num(level, "width", DEFAULT_WIDTH) : DEFAULT_WIDTH;
    // The finite test is needed because NaN fails both comparisons and would be returned as it is.
    // It also sends infinity to the default width rather than to the maximum.
    if (!std::isfinite(w) || w <= 0) return DEFAULT_WIDTH;
    if (w > MAX_WIDTH) {
        log::warn_once(strf("level width %.0f clamped to %.0f for its scenery", w, MAX_WIDTH));
        return MAX_WIDTH;
    }
    return w;
}

// ---- grade ----------------------------------------------------------------------------------------

void WorldGrade::set_world(int w) {
    // Clamped before the comparison, so asking for world 9 while at 4 does not count as a change
    // for the layer under it.
    w = std::clamp(w, 0, 4);
    if (w != world) {
        world = w;
        if (under) under->queue_redraw();
    }
    queue_redraw();
}

void WorldGrade::set_folded(bool on) {
    // Leaving early on an unchanged value lets the other layer call this repeatedly without
    // causing redraws.
    if (on == folded_) return;
    folded_ = on;
    queue_redraw();
}

void WorldGrade::_process(double) {
    if (!is_visible_in_tree()) return;
    // Catches a resized view by comparing with the size of the last draw. `drawn_` starts at -1,
    // -1, so the first visible frame with a viewport differs too.
    if (Viewport* vp = viewport(); vp && !(vp->visible_size() == drawn_)) queue_redraw();
}

void WorldGrade::_notification(int what) {
    CanvasItem::_notification(what);
    if (what == NOTIFY_VISIBILITY_CHANGED) {
        queue_redraw();
        if (under) under->queue_redraw();
    }
}

void WorldGrade::_draw() {
    Vec2 size{Viewport::DESIGN_WIDTH, Viewport::DESIGN_HEIGHT};
    if (Viewport* vp = viewport()) size = vp->visible_size();
    // Stored before the folded return; otherwise `_process()` would see a size mismatch and queue
    // a redraw on every frame while folded.
    drawn_ = size;
    if (folded_) return;
    const auto& g = WorldArt::GRADES[static_cast<size_t>(std::clamp(world, 0, 4))];
    const double split = WorldArt::GRADE_SPLIT * size.y;
    // Two quads that share the middle colour along the split, so no edge shows there. On a view
    // 1000 high the split lies at 550. The colours follow the corners: top left, top right, bottom
    // right, bottom left.
    draw_polygon({{0, 0}, {size.x, 0}, {size.x, split}, {0, split}}, {g[0], g[0], g[1], g[1]});
    draw_polygon({{0, split}, {size.x, split}, {size.x, size.y}, {0, size.y}}, {g[1], g[1], g[2], g[2]});
}

Color WorldArt::grade_at(int world, double fraction) {
    const auto& g = GRADES[static_cast<size_t>(std::clamp(world, 0, 4))];
    // As the vertices carry it: 8-bit channels, premultiplied with rounding.
    auto vertex = [](Color c) {
        auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        auto mul = [](unsigned x, unsigned a) {
            // Integer form of x * a / 255 with rounding. For x = 66 and a = 102, t is 6860, t >> 8
            // is 26, and 6886 >> 8 gives 26, where the exact value is 26.4.
            const unsigned t = x * a + 128u;
            return static_cast<float>((t + (t >> 8)) >> 8);
        };
        const unsigned a = byte(c.a);
        // The channels stay on a 0..255 scale here and are divided by 255 only after the blend.
        return Color(mul(byte(c.r), a), mul(byte(c.g), a), mul(byte(c.b), a), static_cast<float>(a));
    };
    // A fraction that is not finite counts as 0, the top of the screen; a clamp alone would let
    // NaN through.
    const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    const bool upper = f < GRADE_SPLIT;
    const Color from = vertex(upper ? g[0] : g[1]), to = vertex(upper ? g[1] : g[2]);
    // Position within the chosen band: 0.775 lies in the lower one and gives (0.775 - 0.55) / 0.45
    // = 0.5, halfway from the middle to the bottom colour. At exactly 0.55 the lower band starts
    // with the middle colour, where the upper one ends.
    const float t = static_cast<float>(upper ? f / GRADE_SPLIT : (f - GRADE_SPLIT) / (1.0 - GRADE_SPLIT));
    const Color c = from.lerp(to, t);
    return Color(c.r / 255, c.g / 255, c.b / 255, c.a / 255);
}

std::unique_ptr<WorldGrade> WorldArt::make_grade(int world) {
    auto g = std::make_unique<WorldGrade>();
    g->world = std::clamp(world, 0, 4);
    return g;
}

// ---- far skyline ----------------------------------------------------------------------------------

void WorldFar::_draw() {
    struct Hill { double base, amp, p; Color col; bool on; };
    // Indexed by world, so world 2 keeps a place although it has no hills.
    static const Hill HILLS[5] = {
        {560, 70, 1.7, Color(0.36f, 0.52f, 0.58f, 0.45f), true},
        {600, 40, 0.9, Color(0.48f, 0.30f, 0.14f, 0.40f), true},
        {0, 0, 0, Color(), false},
        {640, 50, 2.4, Color(0.36f, 0.08f, 0.08f, 0.45f), true},
        {620, 40, 1.1, Color(0.58f, 0.32f, 0.55f, 0.36f), true},
    };
    const int w = std::clamp(world, 0, 4);
    switch (w) {
        case 0: far_moon_ruins(*this); break;
        case 1: far_clockwork(*this); break;
        case 2: far_crypts(*this); break;
        case 3: far_volcanoes(*this); break;
        default: far_castle(*this); break;
    }
    // The hills come after the landmarks and so stand in front of their feet.
    const Hill& h = HILLS[w];
    if (h.on) draw_colored_polygon(hill_points(h.base, h.amp, h.p), h.col);
}

std::unique_ptr<ParallaxLayer> WorldArt::make_far(const Json& level) {
    auto layer = std::make_unique<ParallaxLayer>("FarDetail", Vec2{0.3, 0.9}, FAR_REPEAT);
    layer->set_z_index(FAR_Z);
    auto far = std::make_unique<WorldFar>();
    // The world must be set before the move below, which leaves `far` null. The layer then owns
    // the skyline and the caller owns the layer.
    far->world = level_world(level);
    layer->add_child(std::move(far));
    return layer;
}

// ---- pit ----------------------------------------------------------------------------------------

std::unique_ptr<WorldPit> WorldArt::make_pit(const Json& level, Game* game) {
    auto pit = std::make_unique<WorldPit>();
    pit->set_z_index(PIT_Z);
    pit->world = level_world(level);
    pit->width = level_width(level);
    // A borrowed pointer that may be null: the camera then counts as x = 0 and the band does not
    // stop for a pause.
    pit->game = game;
    return pit;
}

double WorldPit::camera_x() const {
    if (!game || !game->world_camera) return 0.0;
    const double x = game->world_camera->position().x;
    return std::isfinite(x) ? x : 0.0;
}

// Reaches 600 to each side of the camera but at most 200 past the level's ends. In a level 4000
// wide, a camera at 500 gives -100 to 1100 and one at 3900 gives 3300 to 4200. A camera far
// outside gives x1 below x0, which `_draw()` takes as nothing to draw.
std::pair<double, double> WorldPit::window(double cx) const {
    return {std::max(-WorldArt::PIT_MARGIN, cx - WorldArt::PIT_REACH),
            std::min(width + WorldArt::PIT_MARGIN, cx + WorldArt::PIT_REACH)};
}

void WorldPit::_process(double dt) {
    if (!is_visible_in_tree() || (game && game->paused)) return;
    // `t` drives the motion and keeps growing, while `clock` only spaces the redraws. With
    // `animated` off both stand still, and only camera movement brings a redraw.
    if (animated && std::isfinite(dt) && dt > 0) {
        t += dt;
        clock += dt;
    }
    const double cx = camera_x();
    // At 60 frames a second five frames make about 1/12 s; the slack keeps a rounding shortfall
    // from delaying the redraw to the sixth. The camera test redraws early after 150 units, well
    // before the 600 drawn on each side run out.
    if (clock >= 1.0 / WorldArt::PIT_FPS - WorldArt::CADENCE_SLACK || std::abs(cx - last_camera_x) > WorldArt::PIT_FOLLOW) {
        clock = 0.0;
        last_camera_x = cx;
        queue_redraw();
    }
}

void WorldPit::_draw() {
    // The start value -99999 means that no frame step has set a position yet. Using it as it
    // stands would give an empty window, so the live camera is read instead.
    const double cx = last_camera_x < -99998.0 ? camera_x() : last_camera_x;
    const auto [x0, x1] = window(cx);
    if (x1 <= x0) return;
    if (std::clamp(world, 0, 4) == 1) draw_gears(x0, x1);
    else draw_liquid(x0, x1);
}

void WorldPit::draw_liquid(double x0, double x1) {
    struct Liquid { Color light, deep, crest; double a, v; };
    // World 1 has an empty entry because `_draw()` sends it to `draw_gears()`. `a` is the wave
    // height and `v` the speed.
    static const Liquid LIQUIDS[5] = {
        {Color(0.42f, 0.72f, 0.86f, 0.85f), Color(0.24f, 0.45f, 0.66f, 0.95f), Color(0.90f, 1.0f, 1.0f, 0.75f), 5, 0.9},
        {},
        {Color(0.50f, 0.38f, 0.78f, 0.80f), Color(0.22f, 0.14f, 0.40f, 0.95f), Color(0.70f, 0.95f, 1.0f, 0.55f), 7, 0.6},
        {Color(1.0f, 0.52f, 0.12f, 0.98f), Color(0.70f, 0.12f, 0.06f, 1.0f), Color(1.0f, 0.92f, 0.45f, 0.95f), 6, 1.3},
        {Color(0.92f, 0.48f, 0.74f, 0.88f), Color(0.52f, 0.24f, 0.52f, 0.96f), Color(1.0f, 0.92f, 0.98f, 0.80f), 5, 0.8},
    };
    const Liquid& L = LIQUIDS[std::clamp(world, 0, 4)];
    const double bottom = WorldArt::BAND_Y + WorldArt::PIT_DEPTH;
    std::vector<Vec2> surface;
    // The waves depend on the level's x, not on the window, so they do not slide along with the
    // camera. The two sines together stay within 1.6 * a of BAND_Y, 11.2 for the largest `a` of 7.
    for (double x = x0; x <= x1; x += 24)
        surface.push_back({x, WorldArt::BAND_Y + L.a * std::sin(0.03 * x + 2 * L.v * t) +
                                  0.6 * L.a * std::sin(0.011 * x - L.v * t)});
    if (surface.size() >= 2) {
        std::vector<Vec2> pts;
        std::vector<Color> cols;
        std::vector<int> idx;
        // Each sample adds a surface point at an even index and a bottom point at the next odd
        // one. Light above and deep below give the vertical gradient. The second sample adds
        // triangles 0, 2, 1 and 1, 2, 3, which join it to the first.
        for (size_t i = 0; i < surface.size(); ++i) {
            pts.push_back(surface[i]);
            pts.push_back({surface[i].x, bottom});
            cols.push_back(L.light);
            cols.push_back(L.deep);
            if (i > 0) {
                const int b = static_cast<int>(2 * i);
                idx.insert(idx.end(), {b - 2, b, b - 1, b - 1, b, b + 1});
            }
        }
        draw_triangles(std::move(pts), std::move(idx), std::move(cols));
        draw_polyline(surface, L.crest, 3.0, true);
    }
    draw_rect(Rect2(x0, WorldArt::BAND_Y - 26, x1 - x0, 26), L.light.with_alpha(0.12f));
    const double span = x1 - x0;
    // One bubble per 140 units, so a window of 1200 has 8 and one narrower than 140 has none.
    // `_draw()` has ruled out a span of zero, which the remainder below could not divide by.
    const int bubbles = static_cast<int>(std::floor(span / 140));
    for (int i = 0; i < bubbles; ++i) {
        const double x = x0 + std::fmod(139.0 * i + 20 * L.v * t, span);
        // f runs from 0 to 1 through a bubble's life: it rises 40 units, grows from radius 3 to 6
        // and fades out completely. The 0.37 * i offset keeps the bubbles out of step.
        const double f = std::fmod(L.v * t + 0.37 * i, 1.0);
        draw_circle({x, WorldArt::BAND_Y + 18 + 40 * (1 - f)}, 3 + 3 * f,
                    L.crest.with_alpha(static_cast<float>(0.5 * (1 - f))));
    }
}

void WorldPit::draw_gears(double x0, double x1) {
    const double top = WorldArt::BAND_Y;
    draw_rect(Rect2(x0, top, x1 - x0, WorldArt::PIT_DEPTH), Color(0.24f, 0.16f, 0.12f, 0.96f));
    const Color tooth(0.62f, 0.42f, 0.20f, 1.0f), body(0.50f, 0.34f, 0.18f, 1.0f), hub(0.20f, 0.13f, 0.10f, 1.0f);
    // Cells start at multiples of 120 in level space, so the gears stay put when the window moves.
    // Rounding down also works left of zero: x0 = -200 starts at -240.
    for (double cell = std::floor(x0 / 120) * 120; cell < x1; cell += 120) {
        const int64_t k = static_cast<int64_t>(std::llround(cell / 120));
        // Neighbouring cells turn in opposite directions. Testing for 0 works for negative cells
        // too, where an odd k leaves -1.
        const double turn = (k % 2 == 0 ? 1.2 : -1.2) * t;
        const Vec2 c{cell + 60, 696};
        for (int i = 0; i < 10; ++i) {
            const double a = turn + TAU * i / 10;
            const Vec2 d{std::cos(a), std::sin(a)};
            // The teeth reach 46 from a centre at y = 696, which is just up to the band's top at
            // 650. Their inner ends at 30 vanish under the body of radius 32 drawn next.
            draw_line(c + d * 30, c + d * 46, tooth, 10);
        }
        draw_circle(c, 32, body);
        draw_circle(c, 10, hub);
    }
    const Color amber(1.0f, 0.78f, 0.25f, 0.95f);
    std::vector<Vec2> pts;
    std::vector<int> idx;
    // The slanted stripes are also tied to multiples of 40 in level space, so they do not creep as
    // the camera moves.
    for (double x = std::floor(x0 / 40) * 40; x < x1; x += 40) {
        const int b = static_cast<int>(pts.size());
        pts.insert(pts.end(), {{x, top - 2}, {x + 20, top - 2}, {x + 32, top + 10}, {x + 12, top + 10}});
        idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    if (!pts.empty()) draw_triangles(std::move(pts), std::move(idx), {amber});
    // A translucent dark strip of the stripes' own height, laid over them and the gaps between.
    draw_rect(Rect2(x0, top - 2, x1 - x0, 12), Color(0.15f, 0.10f, 0.08f, 0.35f));
}

}  // namespace pz
