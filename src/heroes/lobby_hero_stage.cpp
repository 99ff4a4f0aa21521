/*
 * Places and draws a glow and a stone podium to suit the feet of a followed hero control. `layout`
 * turns the hero's picture rectangle into `contact`, `radius` and `centre`, which the drawing and
 * the animation read. `configure` sets the tier and decides whether the aura shows and whether
 * `_process` runs. Each animation step changes only the aura's position, scale and modulate, and
 * requests no redraw of either layer.
 */
#include "heroes/lobby_hero_stage.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "screens/lobby_fx.hpp"

namespace pz {

namespace {

const Color TOP = Color::hex("e3e1cd");
const Color TOP_LIGHT = Color::hex("f4efdc");
const Color GLOW{1.0f, 0.98f, 0.84f, 1.0f};

}  // namespace

// The glow behind the hero, drawn around its own origin; the stage moves,
// scales and fades it.
class LobbyHeroStage::Aura : public CanvasItem {
public:
    explicit Aura(LobbyHeroStage* stage) : CanvasItem("Aura"), stage_(stage) {}
    void _draw() override {
        const LobbyHeroStage& s = *stage_;
        if (!s.aura_visible || s.radius <= 0) return;
        const double R = 1.18 * s.radius;
        const int layers = s.tier == 2 ? 6 : 3;
        const float alpha = s.tier == 2 ? 0.057f : 0.058f;
        // Faint ellipses shrink towards the middle, where their overlap makes the glow strongest.
        // With 6 layers the smallest is 0.48 of full size, with 3 it is 0.59.
        for (int i = 0; i < layers; ++i)
            LobbyFx::ellipse(*this, {}, Vec2{R, 1.1 * R} * (1 - 0.62 * i / layers), GLOW.with_alpha(alpha));
    }

private:
    LobbyHeroStage* stage_;
};

// Stays at the stage's origin, unlike the aura, so `draw_podium` can use `contact` unchanged.
class LobbyHeroStage::Podium : public CanvasItem {
public:
    explicit Podium(LobbyHeroStage* stage) : CanvasItem("Podium"), stage_(stage) {}
    void _draw() override { stage_->draw_podium(*this); }

private:
    LobbyHeroStage* stage_;
};

LobbyHeroStage::LobbyHeroStage() : Control("LobbyHeroStage") {
    set_mouse_filter(MouseFilter::Ignore);
    // The aura is added first so that the podium draws over it. It stays hidden and unprocessed
    // until `configure` is called, in line with the initial tier of 0.
    aura_ = add<Aura>(this);
    podium_ = add<Podium>(this);
    aura_->set_visible(false);
    set_process(false);
}

CanvasItem* LobbyHeroStage::aura() const { return aura_; }

CanvasItem* LobbyHeroStage::podium() const { return podium_; }

Rect2 LobbyHeroStage::preview_picture(Vec2 size, double hr, double top_overflow) {
    return CosmeticPreview::picture_frame(size, hr, top_overflow);
}

void LobbyHeroStage::follow(Control* hero) {
    hero_ = NodeRef<Control>(hero);
    // Dropped explicitly because a null hero makes no new connection to replace it; the old hero's
    // resizes would otherwise go on triggering layouts.
    hero_resized_.disconnect();
    if (hero) hero_resized_ = ScopedConnection(hero->resized.connect(this, [this] { layout(); }));
    layout();
    after_layout_.disconnect();
    if (SceneTree* t = tree())
        after_layout_ = ScopedConnection(t->frame_drawn.connect_once(this, [this] { layout(); }));
}

void LobbyHeroStage::layout() {
    Control* hero = hero_.get();
    if (!hero) return;
    // The preview's picture is made when it enters the tree; until then it has no frame.
    double hr = 1.0, overflow = 0.0;
    if (auto* preview = dynamic_cast<CosmeticPreview*>(hero)) {
        const CatView* view = preview->view();
        if (!view) return;
        // The width is held to at least 1 so that a view not yet sized cannot divide by zero. A
        // hero that is no `CosmeticPreview` keeps the square ratio 1 and no overflow.
        hr = double(view->height()) / std::max(1, view->width());
        overflow = preview->top_overflow;
    }
    const Vec2 W = size();
    const Rect2 pic = preview_picture(hero->size(), hr, overflow);
    const double side = pic.size.x;
    // The feet stand a tenth of the frame's side above its bottom edge.
    const Vec2 feet = to_local(hero->to_viewport({pic.position.x + side / 2, pic.end().y - 0.1 * side}));
    // Only the height follows the feet; x is always the stage's middle. In a stage 400 high the
    // contact stays between 200 and 388. The inner max keeps the upper bound from falling below
    // the lower one, which `std::clamp` requires.
    contact = {0.5 * W.x, std::clamp(feet.y, 0.5 * W.y, std::max(0.5 * W.y, 0.97 * W.y))};
    radius = std::min(0.33 * W.x, 0.42 * W.y);
    centre = contact - Vec2{0, 0.47 * side};
    aura_->set_position(centre);
    podium_->queue_redraw();
    aura_->queue_redraw();
}

void LobbyHeroStage::configure(int quality, int effects, bool show_shadows, bool motion, bool covered) {
    // The weaker setting wins: quality 2 with effects 1 gives tier 1.
    tier = std::min(std::clamp(quality, 0, 2), std::clamp(effects, 0, 2));
    shadows = show_shadows;
    aura_visible = tier > 0;
    aura_->set_visible(aura_visible);
    motion_ = motion;
    covered_ = covered;
    // Stopping the animation could freeze the aura in mid-swing, so it is put back to rest. Being
    // covered by a dialog is left out here: the aura then just pauses in its current pose.
    if (!motion || !aura_visible) {
        response = 0;
        rest_aura();
    }
    podium_->queue_redraw();
    aura_->queue_redraw();
    update_running();
}

void LobbyHeroStage::react() {
    // While the animation is stopped nothing fades `response`, so a reaction stored then would
    // appear as a late swell.
    if (animating()) response = 1;
}

void LobbyHeroStage::rest_aura() {
    aura_->set_scale(1.0);
    aura_->set_position(centre);
    aura_->set_modulate(Color::white());
}

void LobbyHeroStage::update_running() {
    // Visibility is read at the moment of the call, so a stage configured while hidden needs
    // `configure` again once it is shown.
    set_process(motion_ && aura_visible && !covered_ && is_visible_in_tree());
}

void LobbyHeroStage::_exit_tree() {
    // Cancels the pending one-time layout, which would otherwise run for a stage that has left its
    // tree.
    after_layout_.disconnect();
    Control::_exit_tree();
}

void LobbyHeroStage::_process(double dt) {
    if (!is_visible_in_tree()) return;
    // A NaN added to `elapsed` would stay there and spoil every later pose.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    elapsed += dt;
    clock_ += dt;
    // Frames are gathered until a step is due. At 60 frames a second, tier 2 moves on every third
    // frame (0.05 s against 0.042 s).
    if (clock_ < 1.0 / update_rate()) return;
    const double step = clock_;
    clock_ = 0;
    // Decay uses the gathered time, so it is the same at either update rate: about 3 percent is
    // left after one second.
    response *= std::exp(-3.5 * step);
    const double e = elapsed;
    // Periods of about 8.2 and 16.1 seconds keep the breathing from looking like a plain loop. The
    // drift stays within 0.045 either way.
    const double drift = 0.026 * std::sin(0.77 * e) + 0.019 * std::sin(0.39 * e + 0.4);
    aura_->set_scale(1 + drift + 0.035 * response);
    aura_->set_position(centre + Vec2{4 * std::sin(0.47 * e), 3 * std::sin(0.65 * e)});
    // The three parts add up to at most 1.0, so the alpha needs no clamp.
    aura_->set_modulate(Color::white().with_alpha(float(0.89 + 0.075 * std::sin(0.62 * e) + 0.035 * response)));
}

void LobbyHeroStage::draw_podium(CanvasItem& c) const {
    const double r = radius;
    // `radius` starts at 120 before any layout, so the height test is what stops a stage without a
    // size from drawing.
    if (r <= 0 || size().y < 1) return;
    const double height = 0.24 * r, depth = 0.13 * r;
    if (shadows) LobbyFx::ellipse(c, contact + Vec2{0, depth + 5}, {1.09 * r, 0.94 * height}, Color(0.20f, 0.21f, 0.31f, 0.15f));
    // Drawn from the bottom up: the two darker ellipses show below the top as the stone's side.
    // With a radius of 100 they sit 13 and 6.24 units lower.
    LobbyFx::ellipse(c, contact + Vec2{0, depth}, {r, height}, STONE.darkened(0.30f));
    LobbyFx::ellipse(c, contact + Vec2{0, 0.48 * depth}, {r, height}, STONE.darkened(0.13f));
    LobbyFx::ellipse(c, contact, {r, height}, TOP);
    LobbyFx::ellipse(c, contact - Vec2{0, 1}, {0.87 * r, 0.80 * height}, TOP_LIGHT);
    if (shadows) {
        LobbyFx::ellipse(c, contact, {0.47 * r, 0.56 * height}, Color(0.27f, 0.25f, 0.33f, 0.10f));
        LobbyFx::ellipse(c, contact, {0.32 * r, 0.38 * height}, Color(0.24f, 0.22f, 0.28f, 0.15f));
    }
}

}  // namespace pz
