// How every trap kind looks, drawn in the trap's own coordinates: (0, 0) is
// the top-left corner of its rectangle (the boss: its centre). Red ff718b is
// the colour of danger throughout.
#include <cmath>
#include <unordered_map>

#include "engine/canvas/font.hpp"
#include "engine/ui/style_box.hpp"
#include "play/trap.hpp"

namespace pz {

namespace {

const Color DANGER = Color::hex("ff718b");
const Color GOLD = Color::hex("ffd369");
// Width of one tooth in pixels. The falling ceiling also uses it as the length of its hanging
// teeth.
constexpr double SPIKE_BASE = 18.0;
constexpr double BOX_CORNER = 5.0;

// One rounded box per colour, made once and reused.
const StyleBoxFlat& box_style(Color c) {
    // Entries are keyed by the packed 32-bit colour. Adding to an unordered_map leaves references
    // to its elements valid, so the returned reference survives later insertions. The callers pass
    // fixed colours, so the map stops growing once each has been drawn.
    static std::unordered_map<uint32_t, StyleBoxFlat> styles;
    const uint32_t key = c.to_rgba32();
    auto it = styles.find(key);
    if (it == styles.end()) {
        StyleBoxFlat s(c);
        s.set_corner_radius_all(BOX_CORNER);
        it = styles.emplace(key, std::move(s)).first;
    }
    return it->second;
}

// The font is fetched on the first call, not during static initialisation, and kept from then on.
const Font& label_font() {
    static const Font font = Font::default_font();
    return font;
}

}  // namespace

// ---- shared shapes -------------------------------------------------------------------------------

void Trap::spike_row(Rect2 area, bool hanging) {
    // Only whole teeth are drawn, starting from the left: a width of 64 gives 3 teeth covering 54
    // px and leaves the last 10 px bare. The minimum of one means an area narrower than 18 px
    // still shows a tooth, which then sticks out on the right.
    const int n = std::max(1, static_cast<int>(area.size.x / SPIKE_BASE));
    for (int i = 0; i < n; ++i) {
        const double x = area.left() + i * SPIKE_BASE;
        if (hanging)
            draw_colored_polygon({{x, area.top()}, {x + SPIKE_BASE, area.top()}, {x + SPIKE_BASE / 2, area.bottom()}}, DANGER, true);
        else
            draw_colored_polygon({{x, area.bottom()}, {x + SPIKE_BASE / 2, area.top()}, {x + SPIKE_BASE, area.bottom()}}, DANGER, true);
    }
}

void Trap::alert_sign(Vec2 c) {
    static const Color mark = Color::hex("182035");
    draw_circle(c, 10, DANGER);
    draw_line(c + Vec2{0, -6}, c + Vec2{0, 2}, mark, 3, true);
    draw_circle(c + Vec2{0, 5.5}, 1.7, mark);
}

void Trap::box(Rect2 r, Color c) { box_style(c).draw(*this, r); }

// ---- per kind ------------------------------------------------------------------------------------

void Trap::_draw() {
    const double w = size.x, h = size.y;
    switch (rule) {
        case Rule::Reveal:
        case Rule::MovingBlock:
        case Rule::Collapsing: draw_platform(); break;
        case Rule::Zone: draw_zone(); break;
        // The ring's size across follows w, but its half-height is fixed at 17 around y = 5, so it
        // rises 12 px above the rectangle whatever h is.
        case Rule::Teleport: draw_ellipse({w / 2, 5}, {w / 2, 17}, Color::hex("a58aff"), false, 3); break;
        case Rule::Spring: {
            std::vector<Vec2> coil;
            // Five points zigzag between x = 8 and w - 8 at y = 7, 12, 17, 22 and 27, which keeps
            // the coil under the 5 px top bar and inside the default height of 32.
            for (int i = 0; i <= 4; ++i) coil.push_back({i % 2 == 0 ? 8.0 : w - 8, 7.0 + 5 * i});
            draw_polyline(coil, Color::hex("5cdbd1"), 3, true);
            draw_rect({{0, 0}, {w, 5}}, Color::hex("b8ff55"));
            break;
        }
        case Rule::Saw: {
            const Vec2 c{w / 2, h / 2};
            std::vector<Vec2> star;
            // 48 points, 7.5 degrees apart, alternate between an outer and an inner radius and so
            // form 24 teeth. For w = 64 the radii are 32 and about 21.8. The angle comes from `t`,
            // so the blade turns only as the trap's clock advances. Height moves the centre but
            // does not change the size.
            for (int i = 0; i < 48; ++i) {
                const double a = SAW_SPIN * t + i * PI / 24;
                star.push_back(c + Vec2{std::cos(a), std::sin(a)} * (i % 2 == 0 ? w / 2 : 0.34 * w));
            }
            draw_colored_polygon(star, Color::hex("b2c2d8"), true);
            draw_circle(c, 0.18 * w, DANGER);
            break;
        }
        case Rule::FallingCeiling:
            box({{0, 0}, size}, Color::hex("41445a"));
            // The teeth start at the slab's lower edge and reach down to h + 18, outside the
            // `size` rectangle.
            spike_row({0, h, w, SPIKE_BASE}, true);
            if (warning) alert_sign({w / 2, -14});
            break;
        case Rule::ChasingWall:
            draw_rect({{0, 0}, size}, Color::hex("3d2845"));
            draw_colored_polygon({{w - 16, h}, {w - 7, 0}, {w + 2, h}}, DANGER, true);
            if (warning) alert_sign({w / 2, -14});
            break;
        case Rule::TimedDoor: {
            // One reading of the door's state picks both colour and opacity. The fill drops to
            // 0.13 when open, while the bar across the top stays at full strength and 3 px wider
            // on each side, so an open door can still be found.
            const bool open = door_open();
            const Color c = open ? Color::hex("95ffb7") : DANGER;
            draw_rect({{0, 0}, size}, c.with_alpha(open ? 0.13f : 0.8f));
            draw_rect({{-3, 0}, {w + 6, 5}}, c);
            if (warning) alert_sign({w / 2, -14});
            break;
        }
        case Rule::PopUpSpike: draw_spikes_kind(); break;
        case Rule::Arrow: draw_arrow(); break;
        case Rule::Enemy: draw_enemy(); break;
        case Rule::Boss: draw_boss(); break;
    }
}

// Serves three rules; the first two return early, so what follows the MovingBlock branch is the
// collapsing platform alone. `armed` means different things here: for Reveal it switches from the
// faint ghost to the full platform, for Collapsing it adds the red crack.
void Trap::draw_platform() {
    const double w = size.x, h = size.y;
    if (rule == Rule::Reveal) {
        if (armed) {
            box({{0, 0}, size}, Color::hex("34405c"));
            draw_rect({{0, 0}, {w, 4}}, Color::hex("76e1d3"));
        } else {
            box({{0, 0}, size}, Color(0.3f, 0.8f, 0.8f, 0.13f));
            draw_rect({{0, 0}, {w, 2}}, Color(0.45f, 0.9f, 0.85f, 0.3f));
        }
        for (int i = -1; i <= 1; ++i) draw_circle({w / 2 + 12 * i, -12}, 2, Color::hex("76e1d3"));
        return;
    }
    if (rule == Rule::MovingBlock) {
        box({{0, 0}, size}, Color::hex("34405c"));
        draw_rect({{0, 0}, {w, 4}}, Color::hex("76e1d3"));
        // The stripe is inset 15 px on both sides (34 px long for w = 64); the check prevents a
        // zero or negative width.
        if (w > 30) draw_rect({{15, 8}, {w - 30, 2}}, GOLD);
        return;
    }
    if (spent) {  // collapsed: the pieces fall away
        // The pieces drop 65 px per second of `phase` and stop at 180 px, reached when `phase` is
        // about 2.8. For w = 64 they sit at x = 3, 19, 35 and 51, each 9 px wide.
        const double top = std::min(phase * 65, 180.0);
        for (int i = 0; i < 4; ++i) box({i * w / 4 + 3, top, w / 4 - 7, 12}, Color::hex("293148"));
        return;
    }
    box({{0, 0}, size}, Color::hex("252d43"));
    draw_rect({{0, 0}, {w, 6}}, Color::hex("d3ff53"));
    if (armed) draw_line({0.3 * w, 0}, {0.5 * w, h}, DANGER, 3, true);
}

void Trap::draw_zone() {
    const double w = size.x, h = size.y;
    const bool reverse = kind == "reverse_control";
    const Color c = Color::hex(reverse ? "a88bfa" : "5fe1de");
    draw_rect({{0, 0}, size}, c.with_alpha(0.07f));
    draw_line({0, 0}, {0, h}, c.with_alpha(0.5f), 2);
    draw_line({w, 0}, {w, h}, c.with_alpha(0.5f), 2);
    // Four marks at y = 24, 56, 88 and 120, whatever the zone's height. The small hook at the
    // right end points down for reverse_control and up otherwise.
    for (int i = 0; i < 4; ++i) {
        const double y = 24 + 32 * i, x0 = w / 2 - 9, x1 = w / 2 + 9;
        draw_line({x0, y}, {x1, y}, c.with_alpha(0.5f), 2);
        draw_line({x1, y}, {x1, y + (reverse ? 6 : -6)}, c.with_alpha(0.5f), 2);
    }
}

void Trap::draw_spikes_kind() {
    const double w = size.x, h = size.y;
    const bool hot = armed && !spent;
    // Capped at h so that the teeth of a low trap do not rise above its rectangle. At the default
    // height of 32 they span y = 2 to 32.
    const double strip = std::min(SPIKE_STRIP, h);
    // The two flag kinds return before the idle ground line is drawn, so until they spring they
    // show just a pole and a flag.
    if (kind == "fake_checkpoint" || kind == "fake_finish") {
        draw_line({8, 0}, {8, h}, Color::hex("8695b7"), 3);
        draw_colored_polygon({{10, 0}, {53, 10}, {10, 27}}, Color::hex("b58bfa"), true);
        if (hot) spike_row({0, h - strip, w, strip}, false);
        if (warning) alert_sign({30, -12});
        return;
    }
    // hidden_spike and unknown kinds match none of these names and get no extra shape. For
    // fake_safe_zone, y grows downwards, so the arc from PI to TAU is the upper half of the
    // circle: a dome over the ground line.
    if (kind == "bait_coin") draw_circle({w / 2, -26}, 10, GOLD);
    else if (kind == "trap_button") box({5, h - 8, w - 10, 8}, DANGER);
    else if (kind == "fake_safe_zone") draw_arc({w / 2, h}, w / 2, PI, TAU, 24, Color::hex("7ddbbb"), 2);
    if (hot) spike_row({0, h - strip, w, strip}, false);
    else draw_line({0, h - 2}, {w, h - 2}, Color::hex("8e647e"), 2);
    if (warning) alert_sign({w / 2, -12});
}

void Trap::draw_arrow() {
    const double w = size.x, h = size.y, y = h / 2;
    // Without a direction in the record the arrow points left; zero or more points right. For w =
    // 64, left puts the tip at x = 5 with its barbs ending at 20, right puts them at 59 and 44.
    const bool left = json_num(info, "direction", -1) < 0;
    const double tip = left ? 5 : w - 5, back = left ? 15 : -15;
    draw_line({5, y}, {w - 5, y}, GOLD, 5, true);
    draw_line({tip, y}, {tip + back, y - 12}, GOLD, 5, true);
    draw_line({tip, y}, {tip + back, y + 12}, GOLD, 5, true);
    draw_string(label_font(), {0, -4}, "FINISH?", 15, GOLD);
}

void Trap::draw_enemy() {
    if (spent) return;  // beaten: nothing shows, its shots are gone
    const double w = size.x, h = size.y;
    box({{0, 0}, size}, Color::hex(armed ? "ba85e8" : "414762"));
    for (double ex : {0.3, 0.7}) draw_circle({ex * w, 0.4 * h}, 4, Color::hex("ffdb8d"));
    if (armed) draw_line({0.25 * w, 0.75 * h}, {0.75 * w, 0.75 * h}, Color::hex("171c30"), 3, true);
    if (warning) alert_sign({w / 2, -12});
    // The sleep text takes the alert sign's place above the head. The two don't compete, because
    // tick_enemy raises `warning` only after the enemy is armed.
    if (!armed && mode() == Mode::Sleep) {
        const double tw = label_font().string_width("z Z", 17);
        draw_string(label_font(), {w / 2 - tw / 2, -12}, "z Z", 17, Color::hex("a6b9d5"));
    }
    for (const Bullet& b : bullets) {
        // Shots are kept in level coordinates while drawing is relative to the trap, so its
        // position is taken off. Without this, shots in flight would sway along with the enemy.
        const Vec2 at = b.p - position();
        draw_circle(at, 8, DANGER);
        draw_circle(at, 3, Color::hex("ffe9c7"));
    }
}

void Trap::draw_boss() {
    if (hp <= 0) return;
    // White marks the time in which tick_boss ignores both head hits and body contact.
    const Color col = invincible > 0 ? Color::white() : Color::hex("b791ff");
    draw_circle({0, 0}, 60, col.with_alpha(0.07f));
    box({-43, -35, 86, 75}, Color::hex("383052"));
    draw_colored_polygon({{-36, -32}, {-43, -63}, {-13, -40}, {0, -65}, {15, -40}, {42, -63}, {36, -32}}, GOLD, true);
    for (double ex : {-17.0, 17.0}) draw_circle({ex, -6}, 6, col);
    draw_arc({0, 9}, 15, 0.15 * PI, 0.85 * PI, 12, DANGER, 4);
    for (int i = 0; i < BOSS_HP; ++i)
        draw_circle({-20.0 + 20 * i, -83}, 5, Color::hex(i < hp ? "d7ff45" : "45415e"));
    // The strikes lie on the ground in level coordinates.
    const double c = std::fmod(t, strike_period());
    // Same clock and limits as tick_boss, so the spikes show exactly while the strikes kill. At 3
    // hit points the cycle is 2.7 s: warning until 0.7, live until 1.1, then quiet. At 1 hit point
    // it is 2.1 s with three zones.
    const bool live = c >= STRIKE_WARN && c < STRIKE_END;
    for (const Rect2& zone : strike_zones()) {
        // Cancels the boss's swing to keep the zones still on the ground. With origin.x = 1000 and
        // the boss at 1034, the first zone's left edge is 830 in the level and is drawn at -204.
        const Vec2 at = zone.position - position();
        if (warning) draw_rect({at.x, at.y + 18, STRIKE_W, 12}, DANGER);
        else if (live) spike_row({at, {STRIKE_W, STRIKE_H}}, false);
    }
}

}  // namespace pz
