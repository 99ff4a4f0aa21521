/*
 * Turns a level record into a small schematic picture. On entering the tree the teaser asks the
 * depot for the world's picture and, if it is not ready, polls each frame until it is, then
 * redraws. Drawing goes back to front: sky, picture, platforms, pickups, traps, the start face,
 * and last the veil, which must cover what lies under it. cutoff decides how much of the level is
 * shown, and mapping turns level units into box pixels for every shape. Malformed entries are
 * skipped one by one, so a bad one does not stop the rest.
 */
#include "screens/level_teaser.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// A finite number at `i` of an array entry, or nothing.
bool number_at(const Json& a, size_t i, double& out) {
    // `out` is written before the finiteness test, so callers may use it only when this returns
    // true.
    if (!a.is_array() || a.size() <= i || !is_number(a[i])) return false;
    out = as_num(a[i]);
    return std::isfinite(out);
}

// A point [x, y]: short arrays and non-numbers are skipped.
bool point_of(const Json& p, double& x, double& y) { return number_at(p, 0, x) && number_at(p, 1, y); }

}  // namespace

LevelTeaser::LevelTeaser() : Control("LevelTeaser"), font_(Font::load(io::packaged("assets/fonts/lilitaone.ttf"))) {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(false);
}

double LevelTeaser::cutoff(double level_width) {
    const double w = std::isfinite(level_width) ? std::max(1.0, level_width) : 1.0;
    // A width of 1000 is shown whole, 2000 is cut at 1250 (its share is only 860), and 4000 at
    // 1720. A width that is not finite counts as 1, which keeps the divisor in mapping at 1 or
    // more.
    return std::min(w, std::max(MIN_SHOWN, SHOWN_SHARE * w));
}

bool LevelTeaser::empty() const { return !level || !level->is_object() || level->empty(); }

int LevelTeaser::world() const {
    if (empty()) return 0;
    // The clamp matters because this number indexes the palette in _draw and names the picture
    // file.
    return static_cast<int>(std::clamp<int64_t>(json_int(*level, "world", 0), 0, 4));
}

std::string LevelTeaser::picture_path() const { return strf("assets/world_previews/world_%d.webp", world()); }

LevelTeaser::Mapping LevelTeaser::mapping(Vec2 box) const {
    const double cut = cutoff(empty() ? 1.0 : json_num(*level, "width", 1.0));
    Mapping m;
    // The smaller of the two fits wins, so the whole stretch stays inside the margins without
    // distortion. For a 554 by 398 box and a cut of 1250, the fits are 500/1250 = 0.4 and 360/720
    // = 0.5, so s is 0.4. The playfield is then 288 tall, and half of the spare 72 pixels puts the
    // origin at y = 8 + 36 = 44.
    m.s = std::min((box.x - 54) / cut, (box.y - 38) / PLAYFIELD);
    m.origin = {24, 8 + std::max(0.0, (box.y - 38) - PLAYFIELD * m.s) / 2};
    return m;
}

void LevelTeaser::_enter_tree() {
    // Without a level or depot at this moment polling never starts, so both must be set before the
    // node enters the tree.
    if (empty() || !depot) return;
    picture_ = depot->texture_ready(picture_path());
    set_process(picture_ == nullptr);
}

void LevelTeaser::_process(double) {
    if (picture_ || !depot) return set_process(false);
    if ((picture_ = depot->texture_ready(picture_path()))) {
        set_process(false);
        queue_redraw();
    }
}

void LevelTeaser::_draw() {
    const Vec2 box = size();
    if (empty() || box.x < 5 || box.y < 5) return;
    const double W = box.x, H = box.y;
    draw_rect({{0, 0}, box}, SKY);
    if (picture_) {
        // Cover the box: a centred band of the box's shape from the picture.
        const Vec2 p = picture_->size();
        Rect2 region{{0, 0}, p};
        if (p.x > 0 && p.y > 0) {
            // A picture wider in shape than the box loses its sides, otherwise its top and bottom.
            // A 1600 by 900 picture in a 400 by 300 box keeps a 1200 wide band starting at x =
            // 200.
            if (p.x / p.y > W / H) {
                region.size.x = p.y * W / H;
                region.position.x = (p.x - region.size.x) / 2;
            } else {
                region.size.y = p.x * H / W;
                region.position.y = (p.y - region.size.y) / 2;
            }
            draw_texture_region(picture_, {{0, 0}, box}, region, Color(1, 1, 1, 0.92f));
        }
    }
    draw_rect({{0, 0}, box}, Color(1, 1, 1, 0.12f));

    const Json& rec = *level;
    const double cut = cutoff(json_num(rec, "width", 1.0));
    const Mapping m = mapping(box);
    const Color ground = Color::hex(Game::PALETTE[static_cast<size_t>(world())]);

    const Json& platforms = json_arr(rec, "platforms");
    for (const Json& p : platforms) {
        double x, y, w, h;
        if (!number_at(p, 0, x) || !number_at(p, 1, y) || !number_at(p, 2, w) || !number_at(p, 3, h)) continue;
        if (x > cut) continue;
        // A platform crossing the cut is trimmed to it: x 1200 and width 300 with a cut of 1250
        // leave 50 units. The minimum sizes below keep thin blocks visible at small scales.
        const double right = std::min(x + w, cut);
        const Vec2 a = m.at(x, y);
        const Rect2 block{a, {std::max(2.0, (right - x) * m.s), std::max(3.0, h * m.s)}};
        draw_rect(block, SAND);
        draw_rect({block.position, {block.size.x, std::min(7.0, block.size.y)}}, ground);
        const Color stroke = ground.with_alpha(0.36f);
        for (double sx = block.position.x; sx < block.end().x; sx += 32)
            draw_line({sx, block.position.y + 8}, {sx + 7, block.position.y + 16}, stroke, 1);
    }
    for (const Json& c : json_arr(rec, "coins")) {
        double x, y;
        if (point_of(c, x, y) && x < cut) draw_circle(m.at(x, y), 3.8, LIGHT);
    }
    for (const Json& s : json_arr(rec, "stars")) {
        double x, y;
        if (!point_of(s, x, y) || x >= cut) continue;
        const Vec2 c = m.at(x, y);
        draw_colored_polygon({c + Vec2{0, -8}, c + Vec2{7, 0}, c + Vec2{0, 8}, c + Vec2{-7, 0}}, Color::hex("fff0af"), true);
    }
    for (const Json& t : json_arr(rec, "traps")) {
        // Traps are objects rather than arrays: one without a numeric x is skipped, while a
        // missing y falls back to 0.
        if (!t.is_object() || !t.contains("x") || !is_number(t["x"])) continue;
        const double x = as_num(t["x"]), y = json_num(t, "y", 0);
        if (!std::isfinite(x) || !std::isfinite(y) || x >= cut) continue;
        const Vec2 c = m.at(x, y);
        draw_colored_polygon({c + Vec2{0, -12}, c + Vec2{8, 5}, c + Vec2{-8, 5}}, Color::hex("ff947e"), true);
    }
    double sx, sy;
    if (point_of(json_arr(rec, "spawn"), sx, sy)) {
        // The face has a fixed pixel size whatever the scale; lifted 14 with a radius of 13, it
        // rests just above the spawn point.
        const Vec2 face = m.at(sx, sy) - Vec2{0, 14};
        const Color fur = Color::hex("f5d8a2");
        draw_colored_polygon({face + Vec2{-12, -4}, face + Vec2{-9, -19}, face + Vec2{-2, -11}}, fur, true);
        draw_colored_polygon({face + Vec2{12, -4}, face + Vec2{9, -19}, face + Vec2{2, -11}}, fur, true);
        draw_circle(face, 13, fur);
        draw_circle(face + Vec2{-5, -1}, 2, Color::hex("233943"));
        draw_circle(face + Vec2{5, -1}, 2, Color::hex("233943"));
    }

    // The rest of the level stays a mystery.
    draw_rect({{VEIL_FROM * W, 0}, {W - VEIL_FROM * W, H}}, VEIL);
    // The rings and the text keep fixed distances from the right edge, while the veil's edge
    // scales with the width. In a box 600 wide the veil starts at 474 and the largest ring reaches
    // left to 518 - 43 = 475, so a narrower box lets the ring spill past the veil.
    const Vec2 ring{W - 82, 0.45 * H};
    const double radii[3] = {17, 30, 43};
    const float alphas[3] = {0.15f, 0.25f, 0.35f};
    for (int i = 0; i < 3; ++i) draw_circle_outline(ring, radii[i], LIGHT.with_alpha(alphas[i]), 2);
    draw_multiline_string(font_, {W - 112, 0.45 * H + 12}, "???", 39, LIGHT, HAlign::Center, 85);
    draw_rect({{1, 1}, box - Vec2{2, 2}}, Color::hex("d7c399").with_alpha(0.45f), false, 2);
}

}  // namespace pz
