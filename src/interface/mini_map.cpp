// The route strip: where the hero is between start and finish, and what the
// level holds on the way.
#include "interface/mini_map.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "interface/interface_look.hpp"
#include "shell/main.hpp"

namespace pz {

// Indexed by skin number. coat clamps to 0..23, so a longer table needs that bound raised as well.
const std::array<Color, 24> MiniMap::COATS = {
    Color::hex("ffb45c"), Color::hex("faf0e6"), Color::hex("484b65"), Color::hex("53576b"), Color::hex("a1d7a3"),
    Color::hex("ebb47e"), Color::hex("c0a6e0"), Color::hex("f0ede6"), Color::hex("ffe2a3"), Color::hex("d987a5"),
    Color::hex("f1f1ff"), Color::hex("bca7df"), Color::hex("e9c6ae"), Color::hex("ae9cc6"), Color::hex("ffd96e"),
    Color::hex("72eddf"), Color::hex("e3faff"), Color::hex("f7ecee"), Color::hex("f7f5ef"), Color::hex("f08a3c"),
    Color::hex("ffd84a"), Color::hex("2f3a4f"), Color::hex("7fd37a"), Color::hex("a9adbb")};

namespace {

constexpr Color FLAG_REACHED = Color(0x1f / 255.0f, 0xc9 / 255.0f, 0x9a / 255.0f);
constexpr Color FLAG_AHEAD = Color(0x69 / 255.0f, 0xd6 / 255.0f, 0xd2 / 255.0f);
constexpr Color STAR_TAKEN = Color(1.0f, 0xd2 / 255.0f, 0x3c / 255.0f);
constexpr Color STAR_OPEN = Color(0.34f, 0.45f, 0.49f, 0.55f);
constexpr Color GATE = Color(1.0f, 0x5c / 255.0f, 0x8a / 255.0f);
constexpr Color OUTLINE = Color(0.10f, 0.11f, 0.22f);
constexpr Color NOSE = Color(1.0f, 0.49f, 0.62f);

// The x of a record point that is two finite numbers.
bool point_x(const Json& v, double& x) {
    // On a false result x may already have been overwritten, since the finite test comes after the
    // assignment. Callers must use x only when this returns true.
    if (!v.is_array() || v.size() < 2 || !is_number(v[0]) || !is_number(v[1])) return false;
    x = as_num(v[0]);
    return std::isfinite(x) && std::isfinite(as_num(v[1]));
}

}  // namespace

// A part of the strip: draws through one of the strip's own functions, in its coordinates.
class MiniMap::Part final : public CanvasItem {
public:
    // Splitting the strip into parts lets each be redrawn alone: while the hero moves, fill and
    // head are repainted and the marks are left as they are. The part keeps a plain pointer to the
    // strip that adds it as a child.
    Part(const char* name, MiniMap* strip, void (MiniMap::*paint)(CanvasItem&))
        : CanvasItem(name), strip_(strip), paint_(paint) {}
    void _draw() override { (strip_->*paint_)(*this); }

private:
    MiniMap* strip_;
    void (MiniMap::*paint_)(CanvasItem&);
};

MiniMap::MiniMap(Game* owner) : Control("MiniMap"), game(owner) {
    set_mouse_filter(MouseFilter::Ignore);
    set_custom_minimum_size({0, HEIGHT});
    fill_ = add<Part>("Fill", this, &MiniMap::draw_fill);
    marks_ = add<Part>("Marks", this, &MiniMap::draw_marks);
    hero_ = add<Part>("Hero", this, &MiniMap::draw_hero);
    // Taken now so that the first step sees a change only if something really changed since
    // construction.
    marks_key_ = marks_key();
}

// Folds everything the marks and the hero's coat depend on into one number, so step can spot a
// change without keeping copies. Whatever new state the marks come to show must be mixed in here,
// or it will not trigger a redraw.
uint64_t MiniMap::marks_key() const {
    if (!game) return 0;
    uint64_t k = std::hash<const void*>{}(game->current.get());
    // Multiplying after each xor makes the order count, so the same values mixed in another
    // sequence give another key.
    auto mix = [&k](uint64_t v) { k = (k ^ v) * 0x100000001b3ull; };
    // Each checkpoint has its own bit: the first alone gives 1, the second alone 2, both 3. Stars
    // are packed the same way, so star 3 is 7 when taken and 6 when not.
    mix(uint64_t(game->checkpoint_used) | uint64_t(game->checkpoint2_used) << 1);
    for (const auto& [star, taken] : game->collected_stars) mix(uint64_t(uint32_t(star)) << 1 | uint64_t(taken));
    mix(uint64_t(uint32_t(game->store.data.skin)));
    return k;
}

Color MiniMap::coat(int skin) { return COATS[static_cast<size_t>(std::clamp(skin, 0, 23))]; }

void MiniMap::step(double dt) {
    // This check stands before the early return below, so a star taken while the hero is at rest
    // still gets its colour.
    if (const uint64_t k = marks_key(); k != marks_key_) {
        marks_key_ = k;
        marks_->queue_redraw();
        // The hero is redrawn too because the skin is part of the key.
        hero_->queue_redraw();
    }
    const double goal = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    // Close enough counts as arrived. Without this the easing would creep on forever and ask for a
    // redraw on every step.
    if (std::abs(shown_ - goal) <= SETTLED) return;
    // The exponential form makes the easing independent of the frame rate: two steps of half the
    // time land where one full step does. A negative dt counts as zero and cannot push the value
    // backwards.
    shown_ += (goal - shown_) * (1.0 - std::exp(-EASE_RATE * std::max(0.0, dt)));
    fill_->queue_redraw();
    hero_->queue_redraw();
}

// Uses the same start and span as map_x, so the head passes a mark exactly when the hero's share
// of the route equals the mark's.
double MiniMap::head_x() const { return LEFT + (size().x - SPAN_CUT) * std::clamp(shown_, 0.0, 1.0); }

double MiniMap::map_x(double level_x, double finish_x) const {
    // With the finish at 4000 a point at 1000 gives 0.25, a quarter of the span. Points past the
    // finish are pinned to the end, and the divisor is never below 1.
    double r = level_x / std::max(1.0, finish_x);
    if (!std::isfinite(r)) r = 0.0;
    return LEFT + (size().x - SPAN_CUT) * std::clamp(r, 0.0, 1.0);
}

const StyleBoxFlat& MiniMap::capsule(Color c, double radius) {
    // The radius is keyed in tenths of a pixel, so 5 becomes 50, and 5.04 would share that entry
    // and get whichever radius was stored first.
    const auto key = std::make_pair(c.to_rgba32(), static_cast<int>(std::lround(radius * 10)));
    auto it = capsules_.find(key);
    if (it == capsules_.end()) {
        StyleBoxFlat s(c);
        s.set_corner_radius_all(radius);
        s.set_anti_aliased(true);
        it = capsules_.emplace(key, std::move(s)).first;
    }
    return it->second;
}

void MiniMap::_draw() {
    // The parts follow whatever made the strip draw again (its size, a new record).
    fill_->queue_redraw();
    marks_->queue_redraw();
    hero_->queue_redraw();
    if (!game || !game->current || !game->current->is_object()) return;
    const double w = size().x, y = baseline();
    // Track and its white lane.
    capsule(Color(0.08f, 0.09f, 0.2f, 0.45f), 8).draw(*this, Rect2(4, y - 8, std::max(0.0, w - 8), 16));
    // The lane is 10 high inside a track of 16 and starts 6 further in, which leaves a dark rim
    // all round. The lower bound of zero keeps a very narrow strip from getting a negative width.
    capsule(Color(1, 1, 1, 0.75f), 5).draw(*this, Rect2(10, y - 5, std::max(0.0, w - 20), 10));
}

void MiniMap::draw_fill(CanvasItem& to) {
    if (!game || !game->current || !game->current->is_object()) return;
    const double y = baseline();
    // Lies exactly on the white lane and ends at the middle of the head. The minimum of 10 equals
    // the height, so at the start it is a round dot.
    capsule(look::SUN, 5).draw(to, Rect2(10, y - 5, std::max(10.0, head_x() - 10), 10));
}

void MiniMap::draw_marks(CanvasItem& to) {
    if (!game || !game->current || !game->current->is_object()) return;
    const Json& rec = *game->current;
    const double w = size().x, y = baseline();
    double finish = 0.0;
    if (!point_x(json_arr(rec, "finish"), finish)) finish = 0.0;  // a record without finish maps all to the start
    double x = 0.0;
    if (point_x(json_arr(rec, "checkpoint"), x)) draw_flag(to, map_x(x, finish), game->checkpoint_used);
    if (point_x(json_arr(rec, "checkpoint2"), x)) draw_flag(to, map_x(x, finish), game->checkpoint2_used);
    for (const Json& t : json_arr(rec, "tokens"))
        if (point_x(t, x)) to.draw_circle({map_x(x, finish), y}, 2.6, look::GOLD);
    const Json& stars = json_arr(rec, "stars");
    for (size_t i = 0; i < stars.size(); ++i) {
        // A malformed star is skipped but still uses up its index. The index is the key into
        // collected_stars, so the stars after it keep their own state.
        if (!point_x(stars[i], x)) continue;
        // Looked up with find because indexing would add entries to the hub's record while
        // drawing. A star without an entry counts as open.
        auto got = game->collected_stars.find(static_cast<int>(i));
        const bool taken = got != game->collected_stars.end() && got->second;
        draw_star(to, {map_x(x, finish), y - 16}, taken ? STAR_TAKEN : STAR_OPEN);
    }
    const auto boss = rec.find("boss");
    // Only a literal true makes a boss level; a number or a string under that key still gets the
    // gate. Either sign stands 22 px from the right edge, whatever the finish value.
    const bool is_boss = boss != rec.end() && boss->is_boolean() && boss->get<bool>();
    if (is_boss) draw_crown(to, {w - 22, y - 4});
    else draw_gate(to, {w - 22, y});
}

void MiniMap::draw_hero(CanvasItem& to) {
    if (!game || !game->current || !game->current->is_object()) return;
    draw_head(to, {head_x(), baseline() - 2}, coat(game->store.data.skin));
}

void MiniMap::draw_flag(CanvasItem& to, double x, bool reached) const {
    const double y = baseline();
    to.draw_rect(Rect2(x - 1, y - 18, 2, 24), Color(0.55f, 0.58f, 0.64f));
    to.draw_colored_polygon({{x + 1, y - 18}, {x + 12, y - 14}, {x + 1, y - 10}}, reached ? FLAG_REACHED : FLAG_AHEAD,
                         true);
}

void MiniMap::draw_star(CanvasItem& to, Vec2 c, Color col) const {
    std::vector<Vec2> pts;
    pts.reserve(10);
    for (int i = 0; i < 10; ++i) {
        // Ten points, 36 degrees apart, starting straight up because y grows downwards. Even ones
        // lie on radius 8 and odd ones on 3.6, which gives five tips.
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = i % 2 == 0 ? 8.0 : 3.6;
        pts.push_back(c + Vec2{std::cos(a) * r, std::sin(a) * r});
    }
    to.draw_colored_polygon(std::move(pts), col, true);
}

void MiniMap::draw_crown(CanvasItem& to, Vec2 c) const {
    to.draw_colored_polygon({{c.x - 11, c.y + 6}, {c.x - 12, c.y - 7}, {c.x - 5, c.y - 1}, {c.x, c.y - 10},
                          {c.x + 5, c.y - 1}, {c.x + 12, c.y - 7}, {c.x + 11, c.y + 6}},
                         look::SUN, true);
    to.draw_circle({c.x, c.y + 2}, 2.0, GATE);
}

void MiniMap::draw_gate(CanvasItem& to, Vec2 c) const {
    // A half circle of radius 11 over two 9 px legs.
    to.draw_arc({c.x, c.y - 9}, 11, std::numbers::pi, 2 * std::numbers::pi, 16, GATE, 3.5);
    to.draw_line({c.x - 11, c.y - 9}, {c.x - 11, c.y}, GATE, 3.5);
    to.draw_line({c.x + 11, c.y - 9}, {c.x + 11, c.y}, GATE, 3.5);
}

void MiniMap::draw_head(CanvasItem& to, Vec2 c, Color fur) const {
    // The ears come first so the head circles cover their inner corners, and the two sides mirror
    // each other by sign. Each fur triangle is a little smaller than the dark one beneath it.
    for (double side : {-1.0, 1.0}) {
        to.draw_colored_polygon({c + Vec2{side * 4, -9}, c + Vec2{side * 11, -15}, c + Vec2{side * 10.5, -4}}, OUTLINE, true);
        to.draw_colored_polygon({c + Vec2{side * 5.2, -8}, c + Vec2{side * 9.8, -12.5}, c + Vec2{side * 9.4, -5}}, fur, true);
    }
    to.draw_circle(c, 12, OUTLINE);
    // Smaller than the dark circle by 1.5, which leaves the outline as a ring. Eyes and nose must
    // follow it or the fur would hide them.
    to.draw_circle(c, 10.5, fur);
    to.draw_circle(c + Vec2{-4, -1.5}, 1.6, OUTLINE);
    to.draw_circle(c + Vec2{4, -1.5}, 1.6, OUTLINE);
    to.draw_circle(c + Vec2{0, 2.5}, 1.8, NOSE);
}

}  // namespace pz
