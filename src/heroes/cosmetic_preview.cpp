/*
 * Shows one hero figure through an off-screen view and turns pointer input into yaw and taps.
 * Entering the tree builds picture, effects and view once. From then on the frame step takes up
 * changed fields, gathers time until a render is due, then poses the figure and asks the view for
 * a frame. Input handlers mostly just raise _restore_pose, which lets one frame through even when
 * nothing moves. Within a render the order counts: pose first, then turn and hop on the rig, then
 * the reaction's offsets over both.
 */
#include "heroes/cosmetic_preview.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/view3d/view_texture.hpp"
#include "heroes/cosmetic_fx.hpp"
#include "heroes/dodi_tap_reactions.hpp"
#include "heroes/dudi_tap_reactions.hpp"
#include "heroes/ruv_tap_reactions.hpp"
#include "heroes/viva_tap_reactions.hpp"
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {

namespace {

// A render clock a hair short of a whole period has used it up.
constexpr double CADENCE_SLACK = 0.0001;
// The default replaces a non-finite fps; the bounds keep the period 1 / fps finite and above zero.
constexpr double DEFAULT_FPS = 60, MIN_FPS = 1, MAX_FPS = 240;
// A press that moves this far is a drag; one held this long is no tap.
constexpr double TAP_SLOP = 12;
constexpr int64_t TAP_MS = 500;
// A drag of 100 pixels turns the figure 1.2 radians, about 69 degrees.
constexpr double YAW_PER_PIXEL = 0.012;
constexpr double TURN_SPEED = 0.65;  // radians a second while turning by itself
constexpr double HOP_HEIGHT = 0.25, HOP_SECONDS = 1.4;

// 0 Zuzu and the classic skins, then Dudi, Ruv, Dodi, Viva.
int family_of(int skin) {
    if (skin >= 48 && skin <= 53) return 4;
    if (skin >= 42 && skin <= 47) return 3;
    if (skin >= 36 && skin <= 41) return 2;
    if (skin >= 30 && skin <= 35) return 1;
    return 0;
}

// Indexed by family_of, so the order has to match its numbers and the cases of scheduler_for;
// another family needs an entry in all three.
const char* const TAP_STATES[] = {"zuzu_tap", "dudi_tap", "ruv_tap", "dodi_tap", "viva_tap"};

std::unique_ptr<ZuzuReactions> scheduler_for(int family) {
    switch (family) {
    case 1: return std::make_unique<DudiReactions>();
    case 2: return std::make_unique<RuvReactions>();
    case 3: return std::make_unique<DodiReactions>();
    case 4: return std::make_unique<VivaReactions>();
    default: return std::make_unique<ZuzuReactions>();
    }
}

// remainder rounds to the nearest whole turn, so the result lies within -pi..pi: 4 becomes about
// -2.28.
double wrap_angle(double a) { return std::remainder(a, TAU); }

}  // namespace

CosmeticPreview::CosmeticPreview() : Control("CosmeticPreview") { set_mouse_filter(MouseFilter::Ignore); }

CosmeticPreview::~CosmeticPreview() = default;

// For a 400 x 400 control and hr 1.25, overflow 0 limits the side to 380 / 1.25 = 304, and the
// bottom is pushed from 342.4 to 380 so the top sits at 0. With overflow 1 the side is 352, the
// bottom 371.2 and the top -68.8, within the 88 pixels of headroom allowed outside.
Rect2 CosmeticPreview::picture_frame(Vec2 size, double hr, double top_overflow) {
    const double w = size.x, h = size.y;
    // Written as a negation so that NaN is caught too.
    if (!(hr >= 1)) hr = 1;
    double side = std::min(0.95 * h, 0.88 * w);
    // Measured in picture widths. It never exceeds hr - 1, so the divisor hr - outside below stays
    // at least 1.
    const double outside = (hr - 1) * std::clamp(std::isfinite(top_overflow) ? top_overflow : 0.0, 0.0, 1.0);
    side = std::min(side, 0.95 * h / (hr - outside));
    // The feet stay where a square frame would put them, unless the frame would then leave the top.
    double bottom = std::min((h - side) * 0.4 + side, h);
    bottom = std::max(bottom, side * (hr - outside));
    return Rect2{{(w - side) / 2, bottom - side * hr}, {side, side * hr}};
}

bool CosmeticPreview::on_lobby_podium() const { return get_meta<bool>("lobby_podium", false); }

// ---- entering the screen ---------------------------------------------------------------------------

void CosmeticPreview::_enter_tree() {
    Control::_enter_tree();
    set_process(true);
    set_process_input(true);
    if (view_) return;  // moved to another parent: everything stands
    // With no view yet this only brings values into range and records them as taken, so the first
    // frame step doesn't mistake them for changes.
    _take_settings();
    _choose_reactions();
    set_mouse_filter(drag_rotate ? MouseFilter::Stop : MouseFilter::Ignore);
    set_clip_contents(true);
    texture_ = add<TextureRect>();
    texture_->set_name("Picture");
    texture_->set_anchors_preset(LayoutPreset::TopLeft);
    texture_->set_stretch_mode(TextureRect::Stretch::KeepAspectCentered);
    texture_->set_ignore_texture_size(true);
    texture_->set_mouse_filter(MouseFilter::Ignore);
    // The view's colour is premultiplied by its alpha.
    texture_->set_blend_mode(BlendMode::Premultiplied);
    effects_ = add<Fx>();
    effects_->set_name("Effects");
    view_ = add<CatView>("PreviewView");
    // setup picks the figure's class by this flag, so it has to be set first.
    view_->reference_preview = reference_preview;
    view_->setup(skin_id, outfit, std::max(16, resolution));
    // setup switches 2x smoothing on by itself; the preview's own choice must follow it.
    view_->set_msaa(render_msaa ? 2 : 0);
    ++renders;  // setup leaves its first frame pending
    _apply_initial_pose();
    texture_->set_texture(view_texture(*view_));
    view_->texture_changed.connect(texture_, [t = texture_] { t->queue_redraw(); });
    effects_->outfit = outfit;
    effects_->set_visible(render_effects);
    resized.connect(this, [this] { _layout(); });
    _layout();
}

void CosmeticPreview::_choose_reactions() {
    // One scheduler per hero family, so the cycle carries on across its skins.
    const int family = family_of(skin_id);
    // Going from skin 30 to 33 keeps the scheduler, from 30 to 36 replaces it.
    if (zuzu_reactions && family == reaction_family_) return;
    zuzu_reactions = scheduler_for(family);
    reaction_family_ = family;
}

// The card look changes only the idle pose; other modes play as they are.
std::string CosmeticPreview::_idle_mode() const {
    if (card_expression && mode == "idle") return motion_enabled ? "card" : "card_still";
    return mode;
}

// The smile flag is written even when false, so it is cleared as well as set. Only the card look
// is posed at once, at the same time 0.5 that _render uses when motion is off.
void CosmeticPreview::_apply_initial_pose() {
    if (!view_ || !view_->cat) return;
    AnimalModel& cat = *view_->cat;
    cat.soft_preview_smile = card_expression;
    if (!card_expression) return;
    cat.pose(0.5, _idle_mode(), 0.0, 0.0, 1.0 / 60.0);
    _ask_view();
}

void CosmeticPreview::_layout() {
    const Vec2 s = size();
    // The view's real size is used because its height is rounded to whole pixels; the nominal
    // ratio serves until there is a view.
    const double hr = view_ ? double(view_->height()) / std::max(1, view_->width()) : CatView::HEADROOM;
    const Rect2 pic = picture_frame(s, hr, top_overflow);
    if (texture_) texture_->set_offsets(pic.left(), pic.top(), pic.end().x, pic.end().y);
    // With headroom allowed above, the picture rises over the control unclipped.
    set_clip_contents(top_overflow <= 0);
    const double side = pic.size.x;
    if (effects_) {
        // The effects' origin, the hero's feet, goes 18% of the picture's width above its bottom
        // edge. At a side of 230 the particles are drawn at twice their size.
        effects_->set_position({s.x / 2, pic.end().y - 0.18 * side});
        effects_->set_scale(side / 115);
    }
    queue_redraw();
}

// What the holder changed since the last frame step: out-of-range values
// are brought back, a new pose or turn asks for a frame.
void CosmeticPreview::_take_settings() {
    fps = std::isfinite(fps) ? std::clamp(fps, MIN_FPS, MAX_FPS) : DEFAULT_FPS;
    // Values are brought into range before they are compared, so a holder that keeps writing 3 is
    // seen as 1 each time and causes one new layout, not one per frame.
    top_overflow = std::isfinite(top_overflow) ? std::clamp(top_overflow, 0.0, 1.0) : 0.0;
    yaw = std::isfinite(yaw) ? wrap_angle(yaw) : 0.0;
    if (!view_) {
        taken_ = {mode, yaw, top_overflow, card_expression, drag_rotate};
        return;
    }
    // A drag writes taken_.yaw along with yaw, so only a turn made by the holder shows up here.
    if (mode != taken_.mode || yaw != taken_.yaw) _restore_pose = true;
    taken_.mode = mode;
    taken_.yaw = yaw;
    if (drag_rotate != taken_.drag_rotate) {
        taken_.drag_rotate = drag_rotate;
        set_mouse_filter(drag_rotate ? MouseFilter::Stop : MouseFilter::Ignore);
        if (!drag_rotate && _dragging) {
            _end_drag();
            _restore_pose = true;
        }
    }
    if (card_expression != taken_.card_expression) {
        taken_.card_expression = card_expression;
        _apply_initial_pose();
    }
    if (top_overflow != taken_.top_overflow) {
        taken_.top_overflow = top_overflow;
        _layout();
    }
}

// ---- operations -----------------------------------------------------------------------------------

void CosmeticPreview::apply_render_profile(int pixels, int cadence, bool shadows, bool antialias,
                                           bool show_effects) {
    pixels = std::max(16, pixels);
    // Compared before the fields are overwritten. A new cadence, shadow or effects setting alone
    // leaves the view's size and smoothing untouched.
    const bool reshaped = pixels != resolution || antialias != render_msaa;
    resolution = pixels;
    fps = std::clamp(double(cadence), MIN_FPS, MAX_FPS);
    render_shadow = shadows;
    render_msaa = antialias;
    render_effects = show_effects;
    if (view_) {
        if (effects_) effects_->set_visible(render_effects);
        if (reshaped) {
            view_->set_render_width(resolution);
            view_->set_msaa(render_msaa ? 2 : 0);
            if (is_visible_in_tree() && !scrolling && !covered) _ask_view();
        }
    }
    queue_redraw();
}

void CosmeticPreview::set_cosmetic(int id, const Outfit& clothes) {
    // Cancelled directly, not through _cancel_reaction: the old figure leaves with its offsets, so
    // no restoring frame is needed. The replacement gets its own frame below.
    if (zuzu_reactions) zuzu_reactions->cancel();
    _end_drag();
    _restore_pose = false;
    skin_id = id;
    outfit = clothes;
    _choose_reactions();
    if (!view_) return;  // used when the preview enters the screen
    view_->replace_cat(id, outfit);
    _apply_initial_pose();
    if (effects_) effects_->outfit = outfit;
    _ask_view();
}

bool CosmeticPreview::supports_tap_reactions() const {
    if (!view_ || !view_->cat) return false;
    // Ids 24 to 53 react by number; any other skin needs a legacy face on its built figure.
    return (skin_id >= 24 && skin_id <= 53) || view_->cat->legacy_face != nullptr;
}

bool CosmeticPreview::play_tap_reaction(int requested) {
    if (!supports_tap_reactions()) return false;
    if (!zuzu_reactions) _choose_reactions();
    return zuzu_reactions->start(requested);
}

void CosmeticPreview::_cancel_reaction() {
    // Paused frames call this every time; returning early keeps them from raising _restore_pose
    // when no reaction was running.
    if (!zuzu_reactions || !zuzu_reactions->active) return;
    zuzu_reactions->cancel();
    // The reaction's offsets stay on the figure until an ordinary frame replaces them.
    _restore_pose = true;
}

// Forgets the pointer but keeps the yaw reached so far.
void CosmeticPreview::_end_drag() {
    _dragging = false;
    _pointer_id = -2;
    _moved = false;
}

void CosmeticPreview::_leave() {
    _cancel_reaction();
    _end_drag();
    // Raised even when no reaction ran, so the first step after coming back draws a fresh frame.
    _restore_pose = true;
}

void CosmeticPreview::_ask_view() {
    if (!view_) return;
    view_->request_frame();
    ++renders;
}

// ---- the frame step --------------------------------------------------------------------------------

void CosmeticPreview::_process(double dt) {
    _take_settings();
    // Returning before the clock is fed means paused time is not counted, and the motion resumes
    // where it stopped.
    if (scrolling || covered || !is_visible_in_tree() || !view_ || !view_->cat) {
        _cancel_reaction();
        return;
    }
    const bool reacting = zuzu_reactions && zuzu_reactions->active;
    // A still preview draws nothing.
    if (!motion_enabled && !rotation_enabled && !_dragging && !reacting && !_restore_pose) return;
    // A negative or non-finite dt counts as no time, which keeps NaN out of the clocks.
    _render_clock += std::isfinite(dt) && dt > 0 ? dt : 0.0;
    const double period = 1.0 / fps;
    // At 30 fps with steps of 1/60 second, the first step waits and the second renders.
    if (_render_clock < period - CADENCE_SLACK) return;
    // Each render advances by what it uses; the rest carries to the next one.
    double rest = std::fmod(_render_clock, period);
    // Rounding can leave almost a whole period as the remainder; kept, it would trigger an extra
    // render on the next step. A real rest stays: at 30 fps a dt of 0.05 renders 0.0333 and
    // carries 0.0167.
    if (rest >= period - CADENCE_SLACK) rest = 0.0;
    const double step = _render_clock - rest;
    _render_clock = rest;
    _render(step);
}

void CosmeticPreview::_render(double step) {
    AnimalModel& cat = *view_->cat;
    if (motion_enabled) clock += step;
    if (rotation_enabled) rotation_clock += TURN_SPEED * step;
    const double t = motion_enabled ? clock : 0.5;
    ZuzuReactions* r = zuzu_reactions.get();
    const bool reacting = r && r->active;
    // Cleared before the reaction runs, because its end raises the flag again below.
    _restore_pose = false;
    // The happy mood is borrowed for this one pose and handed back right after it.
    const std::string mood = cat.mood;
    if (reacting) {
        r->prepare_face(cat, step);
        cat.mood = "happy";
    }
    cat.pose(t, reacting ? TAP_STATES[family_of(skin_id)] : _idle_mode(), 0.0, 0.0, step);
    cat.mood = mood;
    if (cat.rig) {
        glm::vec3 rot = cat.rig->rotation();
        // Turning by itself replaces the pose's turn, while the drag's yaw is added to whichever
        // turn stands.
        if (rotation_enabled) rot.y = float(rotation_clock);
        // Added to the pose's own rest turn of -0.18: a yaw of 0.18 faces the camera.
        if (drag_rotate) rot.y += float(yaw);
        cat.rig->set_rotation(rot);
        if (mode == "jump" && !reacting) {
            glm::vec3 pos = cat.rig->position();
            // The hop is 0 at t = 0, peaks at 0.25 at 0.7 and lands at 1.4. With motion off t
            // stays 0.5, so the figure hangs about 0.225 up.
            pos.y += float(HOP_HEIGHT * std::abs(std::sin(t * PI / HOP_SECONDS)));
            cat.rig->set_position(pos);
        }
    }
    if (reacting) {
        r->apply(cat, !motion_enabled);
        if (!r->active) _restore_pose = true;  // one ordinary frame follows
    }
    if (effects_ && effects_->is_visible()) effects_->animate(t, mode == "run", mode == "jump");
    _ask_view();
}

// ---- leaving the screen ------------------------------------------------------------------------------

void CosmeticPreview::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFY_VISIBILITY_CHANGED && is_inside_tree() && !is_visible_in_tree()) _leave();
}

void CosmeticPreview::_pre_input(InputEvent& e) {
    // The release may not arrive once focus is gone, and a drag left open would block every later
    // press.
    if (e.kind == InputEventKind::FocusLost) _leave();
}

// ---- the pointer -------------------------------------------------------------------------------------

void CosmeticPreview::_gui_input(InputEvent& e) {
    if (!drag_rotate || !e.is_pointer()) return;
    // Touches arrive as touches; their mouse doubles are swallowed.
    if (e.is_mouse() && e.from_touch) {
        e.handled = true;
        return;
    }
    const bool button_event = e.kind == InputEventKind::PointerPress || e.kind == InputEventKind::PointerRelease;
    if (e.is_mouse() && button_event && e.button != MouseButton::Left) return;
    const bool held = _dragging && e.pointer == _pointer_id;
    switch (e.kind) {
    case InputEventKind::PointerPress:
        if (_dragging) return;  // a second finger does nothing
        _dragging = true;
        _pointer_id = e.pointer;
        _press_position = last_pointer_ = e.position;
        _press_time = tree() ? tree()->clock().monotonic_ms() : 0;
        _moved = false;
        e.handled = true;
        return;
    case InputEventKind::PointerMove:
        if (!held) return;
        // Stays set until the drag ends, so wandering back to the start does not make it a tap.
        if (e.position.distance_to(_press_position) >= TAP_SLOP) _moved = true;
        if (_moved) {
            yaw = wrap_angle(yaw + YAW_PER_PIXEL * (e.position.x - last_pointer_.x));
            taken_.yaw = yaw;
        }
        // Advances even below the slop, so the turn begins with the latest movement alone and
        // doesn't jump by the whole distance from the press.
        last_pointer_ = e.position;
        e.handled = true;
        return;
    case InputEventKind::PointerRelease: {
        if (!held) return;
        const int64_t now = tree() ? tree()->clock().monotonic_ms() : _press_time;
        // Released 11 pixels away after 499 ms it is a tap; 12 pixels or 500 ms make it none.
        const bool tap = !_moved && e.position.distance_to(_press_position) < TAP_SLOP && now - _press_time < TAP_MS;
        _end_drag();
        // With the drag over, a still preview would stop rendering; this draws the last yaw.
        _restore_pose = true;
        e.handled = true;
        if (!tap) return;
        if (on_lobby_podium()) model_tapped.emit();
        else play_tap_reaction();
        return;
    }
    case InputEventKind::PointerCancel:
        if (!held) return;
        _pointer_cancelled(e.pointer);
        e.handled = true;
        return;
    default:
        return;
    }
}

void CosmeticPreview::_pointer_cancelled(int pointer) {
    // A cancelled press never counts as a tap; the yaw stays.
    if (!_dragging || pointer != _pointer_id) return;
    _end_drag();
    _restore_pose = true;
}

// ---- the floor ---------------------------------------------------------------------------------------

void CosmeticPreview::_draw() {
    if (on_lobby_podium()) return;  // the podium has art of its own
    const Vec2 s = size();
    // Sizes follow the shorter side. In a 400 x 300 control the shadow is centred at (200, 246)
    // with radii 87 and 17.4, and the ring around it has radii 99 and 19.8.
    const double m = std::min(s.x, s.y);
    const Vec2 centre{s.x / 2, 0.82 * s.y};
    constexpr double SQUASH = 0.2;
    if (render_shadow)
        draw_ellipse(centre, {0.29 * m, 0.29 * m * SQUASH}, Color(0.02f, 0.07f, 0.1f, 0.35f));
    constexpr int SEGMENTS = 64;
    const double r = 0.33 * m;
    std::vector<Vec2> ring;
    ring.reserve(SEGMENTS);
    for (int i = 0; i < SEGMENTS; ++i) {
        const double a = 2 * PI * i / SEGMENTS;
        ring.push_back(centre + Vec2{r * std::cos(a), r * SQUASH * std::sin(a)});
    }
    draw_polyline(std::move(ring), Color(0.87f, 0.75f, 0.49f, 0.24f), 2.0, true, LineJoint::Miter, true);
}

}  // namespace pz
