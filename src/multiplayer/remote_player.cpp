#include "multiplayer/remote_player.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/font.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/view3d/view_texture.hpp"
#include "heroes/cat_view.hpp"

namespace pz {

namespace {
constexpr double TAG_WIDTH = 120.0, TAG_HEIGHT = 20.0, TAG_TOP = 98.0, TAG_SIZE = 14.0, TAG_OUTLINE = 6.0;
// A render clock a hair short of a period has used it up (summed frame times).
constexpr double CADENCE_SLACK = 1e-6;

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// The name over the figure, drawn after the sprite.
class RemotePlayer::Tag : public CanvasItem {
public:
    Tag() : CanvasItem("Tag") {}
    std::string text;
    void set_text(std::string t) {
        if (t == text) return;
        text = std::move(t);
        queue_redraw();
    }
    void _draw() override {
        if (text.empty()) return;
        static const Font font = Font::default_font();
        const TextMetrics m = font.measure(text, TAG_SIZE, TAG_OUTLINE);
        // Centred in a 120 × 20 box whose left edge is 60 px left of the feet and top 98 px above them.
        const double baseline = -TAG_TOP + (TAG_HEIGHT + m.ascent - m.descent) * 0.5;
        draw_string(font, {-m.width * 0.5, baseline}, text, TAG_SIZE, Color::hex("ffffff"), TAG_OUTLINE,
                    Color::hex("2b2f58"));
    }
};

RemotePlayer::RemotePlayer() : CanvasItem("RemotePlayer") {
    set_z_index(Z);
    set_process(true);
    set_physics_process(true);
}

RemotePlayer::~RemotePlayer() = default;

void RemotePlayer::push_state(Vec2 pos, Vec2 vel, double face, const std::string& st) {
    if (!finite(pos)) return;
    target = clamp_report(pos);
    has_target = true;
    velocity_hint = finite(vel) ? vel : Vec2{};
    facing = std::isfinite(face) && face < 0 ? -1.0 : 1.0;
    state = st;
}

std::string RemotePlayer::tag_text() const { return display_name + (holding_key ? "  [KUNCI]" : ""); }

Vec2 RemotePlayer::step_toward(Vec2 from, Vec2 predicted, double dt) {
    if (from.distance_to(predicted) > SNAP) return predicted;
    return from + (predicted - from) * (1.0 - std::exp(-EASE_RATE * dt));
}

Vec2 RemotePlayer::clamp_report(Vec2 p) const {
    return {std::clamp(p.x, -X_MARGIN, level_width + X_MARGIN), std::clamp(p.y, -Y_LIMIT, Y_LIMIT)};
}

void RemotePlayer::_enter_tree() {
    if (!has_target) target = position();
    if (physics && !solid_) {
        const Vec2 p = position();
        solid_ = SolidHandle(physics, physics->add_animatable({{p.x - WIDTH / 2, p.y - HEIGHT}, {WIDTH, HEIGHT}}, 1, 0));
        // Every racer starts on one spot: a body gliding onto the hero there
        // would shove it off the level's start. It only blocks and carries;
        // a hero inside it walks out freely.
        physics->set_pushes_out(solid_.id(), false);
    }
    if (!view_) {
        view_ = add<CatView>("RemoteView");
        view_->setup(skin_id, outfit, VIEW_WIDTH);
        view_->set_msaa(0);
        sprite_ = add_view_sprite(*this, *view_, "RemoteSprite");
        sprite_->set_scale(SPRITE_SCALE);
        // The view's extra height lies above the figure: raise the sprite by half of it.
        const double extra = (CatView::height_for(VIEW_WIDTH) - VIEW_WIDTH) * 0.5 * SPRITE_SCALE;
        sprite_->set_position({0.0, -SPRITE_LIFT - extra});
        tag_ = add<Tag>();
        tag_->set_text(tag_text());
    }
}

void RemotePlayer::_exit_tree() { solid_.reset(); }

void RemotePlayer::_physics_process(double dt) {
    const Vec2 predicted = clamp_report(target + velocity_hint * LEAD);
    const Vec2 from = position();
    const bool snap = from.distance_to(predicted) > SNAP;
    const Vec2 at = step_toward(from, predicted, dt);
    set_position(at);
    PhysicsWorld* w = solid_.world();
    if (!w) return;
    const Vec2 corner{at.x - WIDTH / 2, at.y - HEIGHT};
    // A jump carries nobody along; a glide carries its rider by the same travel.
    if (snap) w->place(solid_.id(), corner);
    else w->move_to(solid_.id(), corner);
}

void RemotePlayer::_process(double dt) {
    dt = std::isfinite(dt) ? std::max(dt, 0.0) : 0.0;
    total_ += dt;
    since_render_ += dt;
    if (since_render_ >= RENDER_EVERY - CADENCE_SLACK && view_ && view_->cat) {
        view_->cat->pose(total_, state, 0.0, facing, since_render_);
        view_->request_frame();
        ++renders;
        since_render_ = 0.0;
    }
    if (tag_) tag_->set_text(tag_text());
}

}  // namespace pz
