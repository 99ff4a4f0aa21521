/*
 * Paints the loading backdrop and mirrors the hub's loading state into a note, a percentage and a
 * bar that are built elsewhere. bind takes references to those parts and hooks the bar's draw
 * signal. After that, update_progress compares the hub's fields with the values last shown and
 * touches a label or asks for a redraw only on a difference. draw_bar and _draw then paint from
 * the stored values alone, so a change becomes visible only once update_progress has run.
 */
#include "interface/loading_card.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface_look.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {
// Indexed by the tick 0 to 2. The full set also stands in for the percentage when the work turns
// unmeasurable, and stays put if motion is off.
const char* const DOTS[3] = {"\xE2\x80\xA2", "\xE2\x80\xA2\xE2\x80\xA2", "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"};
}  // namespace

const char* LoadingCard::tip_for(int level) {
    // The title screen passes -1, and a negative remainder would index before the table. Levels
    // wrap around the four tips, so level 5 gives TIPS[1].
    if (level < 0) return TIPS[0];
    return TIPS[level % 4];
}

std::string LoadingCard::percent_text(double progress) {
    if (!std::isfinite(progress)) progress = 0;
    // Rounds down, so 0.999 still reads 99%. The tiny addition makes up for binary fractions: 0.29
    // times 100 comes out just under 29 and would otherwise show as 28%.
    int pct = static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * 100.0 + 1e-9));
    return strf("%d%%", pct);
}

LoadingCard::LoadingCard() : Control("LoadingCard") {
    // Only the back button takes the pointer.
    set_mouse_filter(MouseFilter::Ignore);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

void LoadingCard::bind(Label* note, Label* percent, Control* bar) {
    note_ = NodeRef<Label>(note);
    percent_ = NodeRef<Label>(percent);
    bar_ = NodeRef<Control>(bar);
    if (bar) bar->draw.connect(this, [this] { draw_bar(); });
    // No clamped progress equals -1, so the update at the end of bind is sure to fill the new
    // percentage label and redraw the bar.
    shown_ = -1;
    shown_note_.clear();
    dot_tick_ = -1;
    update_progress();
}

void LoadingCard::update_progress(double dt) {
    if (!game) return;
    // The picture is asked for on each update until it arrives, then never again; its arrival
    // redraws the card so the painted hills give way to it.
    if (level_mode && !picture && game->assets) {
        picture = game->assets->texture_ready(Game::world_picture(world));
        if (picture) queue_redraw();
    }
    // Replacing a non-finite value also matters for the comparison below: NaN differs from
    // everything, itself included, and would cause a redraw on every call.
    const double value = std::clamp(std::isfinite(game->loading_progress) ? game->loading_progress : 0.0, 0.0, 1.0);
    const bool active = game->loading_indeterminate;
    if (value != shown_ || active != shown_active_) {
        shown_ = value;
        shown_active_ = active;
        dot_tick_ = -1;
        if (percent_) percent_->set_text(active ? DOTS[2] : percent_text(value));
        if (bar_) bar_->queue_redraw();
    }
    if (game->loading_note != shown_note_) {
        shown_note_ = game->loading_note;
        if (note_) note_->set_text(shown_note_);
    }
    // Dots that walk three steps a second while the work cannot be measured.
    if (active && motion && dt > 0) {
        dot_clock_ += dt;
        // Half a second on the clock gives 1.5, hence tick 1; after a full second the count is
        // back at 0. Label and bar are touched only when the tick changes.
        int tick = static_cast<int>(std::floor(dot_clock_ * 3)) % 3;
        if (tick != dot_tick_) {
            dot_tick_ = tick;
            if (percent_) percent_->set_text(DOTS[tick]);
            if (bar_) bar_->queue_redraw();
        }
    }
}

void LoadingCard::draw_bar() {
    Control* bar = bar_.get();
    if (!bar) return;
    const Vec2 sz = bar->size();
    StyleBoxFlat track(Color::hex("0c1630"));
    track.set_border_width_all(1);
    track.set_border_color(Color::hex("34496e"));
    track.set_corner_radius_all(10);
    track.draw(*bar, {{0, 0}, sz});
    if (shown_active_) {
        // A bright slug sliding along the track.
        double w = sz.x * 0.22;
        // One pass takes 1 / 0.6, about 1.7 seconds. On a bar 200 wide the slug is 44, and x runs
        // from -44 to 200.
        double phase = std::fmod(dot_clock_ * 0.6, 1.0);
        double x = (sz.x + w) * phase - w;
        // Near the right end the slug is cut to stay 2 px inside the track: on a 200 px bar, x =
        // 190 leaves a width of 8. The test below drops slivers and negative widths.
        Rect2 slug{{std::max(2.0, x), 2}, {std::min(w, sz.x - 2 - std::max(2.0, x)), sz.y - 4}};
        if (slug.size.x > 4) {
            StyleBoxFlat s(Color::hex("ffd078"));
            s.set_corner_radius_all(9);
            s.draw(*bar, slug);
        }
        return;
    }
    double fill = std::max(0.0, shown_) * (sz.x - 4);
    // A fill narrower than its rounded ends is left out. On a 200 px bar 3% gives 5.88 and draws
    // nothing, while 4% gives 7.84 and shows.
    if (fill >= 6) {
        StyleBoxFlat f(Color::hex("ffd078"));
        f.set_border_width_all(1);
        f.set_border_color(Color::hex("ffe7ad"));
        f.set_corner_radius_all(9);
        f.draw(*bar, {{2, 2}, {fill, sz.y - 4}});
    }
}

void LoadingCard::_draw() {
    const Vec2 sz = size();
    // Midnight blue at the top left into dusky violet at the bottom.
    const Color a = Color::hex("101c3e"), b = Color::hex("21254f"), c = Color::hex("403064");
    // The two quads meet at 52% of the height and carry the same two colours along that edge, so
    // no seam shows. Change one and the other has to follow.
    draw_polygon({{0, 0}, {sz.x, 0}, {sz.x, sz.y * 0.52}, {0, sz.y * 0.52}}, {a, a.lerp(b, 0.6f), b, b.lerp(a, 0.3f)});
    draw_polygon({{0, sz.y * 0.52}, {sz.x, sz.y * 0.52}, {sz.x, sz.y}, {0, sz.y}}, {b.lerp(a, 0.3f), b, c, c.lerp(b, 0.3f)});
    // A quiet pattern of paw prints.
    const Color paw = Color(1, 1, 1, 0.035f);
    for (int iy = 0; iy * 150 < sz.y + 150; ++iy) {
        for (int ix = 0; ix * 170 < sz.x + 170; ++ix) {
            // Odd rows move by 85, half a column, which staggers the prints.
            Vec2 p{ix * 170.0 + (iy % 2) * 85.0 + 40, iy * 150.0 + 50};
            draw_circle(p, 16, paw);
            for (int k = 0; k < 4; ++k) draw_circle(p + Vec2{-18.0 + k * 12.0, -20.0 - (k == 1 || k == 2 ? 6 : 0)}, 6, paw);
        }
    }
    if (level_mode && (!picture || picture->empty())) {
        // Until the picture is in: the world's hills under a big moon.
        const Color accent = Color::hex(Game::PALETTE[static_cast<size_t>(std::clamp(world, 0, Game::WORLD_COUNT - 1))]);
        const double w = sz.x;
        draw_circle({w * 0.31, sz.y * 0.3}, sz.y * 0.11, Color(1, 0.96f, 0.82f, 0.85f));
        draw_circle({w * 0.31, sz.y * 0.3}, sz.y * 0.16, Color(1, 0.96f, 0.82f, 0.08f));
        // Painted from back to front: the bases sink from 62% to 82% of the height while the
        // colour gets lighter, so each nearer ridge covers the one behind.
        for (int layer = 0; layer < 3; ++layer) {
            std::vector<Vec2> hill;
            const double base = sz.y * (0.62 + 0.1 * layer);
            hill.push_back({0, sz.y});
            for (int i = 0; i <= 48; ++i) {
                double x = w * i / 48.0;
                hill.push_back({x, base - std::sin(i * 0.28 + layer * 1.7) * sz.y * 0.05 - std::sin(i * 0.11 + layer) * sz.y * 0.04});
            }
            hill.push_back({w, sz.y});
            draw_colored_polygon(hill, accent.darkened(0.72f - 0.18f * layer).with_alpha(0.9f), true);
        }
    }
    if (level_mode && picture && !picture->empty()) {
        // The world picture covers the left half, aspect kept, behind the hero's side.
        Rect2 box{{0, 0}, {sz.x * 0.5, sz.y}};
        Vec2 ts = picture->size();
        // The larger ratio makes the picture cover the box, and the surplus is cut evenly on both
        // sides. For a 640 by 720 box and a 1280 by 720 picture the scale is 1 and the region
        // starts at x = 320.
        double scale = std::max(box.size.x / ts.x, box.size.y / ts.y);
        Vec2 shown = box.size / scale;
        Rect2 region{(ts - shown) * 0.5, shown};
        draw_texture_region(picture, box, region, Color(0.65f, 0.72f, 0.91f, 0.32f));
    }
}

}  // namespace pz
