/*
 * Plays a short studio scene once over the whole screen and then emits finished. The first entry
 * into the tree builds the layers, back to front, and starts the cue. From then on one clock, t_,
 * rules the picture: _process advances it, look_at turns it into a pose and opacities, and present
 * applies them. The 3D view renders only when asked, after a change of pose or a layout. Quality,
 * paths and sound settings must be set before that first entry, because build runs only once.
 */
#include "screens/qvr_intro.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/input/input_event.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/view3d/animation.hpp"
#include "engine/view3d/scene_file.hpp"
#include "engine/view3d/view3d.hpp"
#include "engine/view3d/view_texture.hpp"

namespace pz {

namespace {

// A soft round light: white at the centre, 40 % at 0.57 of the radius, clear at the edge.
TexturePtr radial_light() {
    static const TexturePtr tex = [] {
        constexpr int N = 128;
        Image img = Image::blank(N, N, 0u);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const double dx = (x + 0.5) / N * 2 - 1, dy = (y + 0.5) / N * 2 - 1;
                const double r = std::sqrt(dx * dx + dy * dy);
                // Both slopes meet at 0.4, so no ring shows; the corners, beyond radius 1, stay
                // clear.
                const double a = r < 0.57 ? 1 - 0.6 * r / 0.57 : r < 1 ? 0.4 * (1 - (r - 0.57) / 0.43) : 0;
                img.set_pixel(x, y, Color(1, 1, 1, static_cast<float>(a)).to_rgba32());
            }
        return Texture::from_image(std::move(img));
    }();
    return tex;
}

// A full-size layer that fills itself with one colour or the radial light.
class Layer : public Control {
public:
    Layer(std::string name, Color colour, bool light) : Control(std::move(name)), colour_(colour), light_(light) {
        set_mouse_filter(MouseFilter::Ignore);
    }
    void _draw() override {
        if (light_) draw_texture_rect(radial_light(), {{0, 0}, size()}, colour_);
        else draw_rect({{0, 0}, size()}, colour_);
    }
    void _size_changed() override { queue_redraw(); }

private:
    Color colour_;
    bool light_;
};

}  // namespace

QvrIntro::QvrIntro() : Control("QvrIntro") {
    // It covers the screen and takes every press, so nothing behind it reacts.
    set_mouse_filter(MouseFilter::Stop);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    set_process(true);
    set_process_input(true);
}

QvrIntro::~QvrIntro() = default;

Control* QvrIntro::film() const { return film_; }

QvrIntro::Look QvrIntro::look_at(double t) const {
    Look l{};
    // Without motion the pose is the held one from the start and the reveal counts as done, but
    // the closing fade and the cue's fade still follow the clock.
    l.pose = motion_on ? std::min(t, HOLD_POSE) : HOLD_POSE;
    const double reveal = motion_on ? smoothstep(0.0, 0.89, t) : 1.0;
    // Halfway through the reveal, at 0.445 s, the film stands at 0.6, the floor at 0.34 and the
    // wash at 0.1.
    l.film = 0.20 + 0.80 * reveal;
    l.floor = 0.68 * reveal;
    l.wash = 0.20 * reveal;
    l.fade = smoothstep(FADE_START, 2.84, t);
    const double cue_fade = 1 - smoothstep(2.32, 2.80, t);
    // The lower limit keeps the logarithm finite once the cue has faded out: the level ends at -84
    // dB.
    l.cue_db = -4 + 20 * std::log10(std::max(0.0001, cue_gain * cue_fade));
    return l;
}

std::array<int, 2> QvrIntro::view_size(double window_width, Vec2 screen, int quality) {
    const double aspect = screen.x / std::max(screen.y, 1.0);
    const int target = TARGET_WIDTHS[static_cast<size_t>(std::clamp(quality, 0, 2))];
    // A non-finite width counts as 0 and is raised to 320. The targets must not lie below 320,
    // since std::clamp needs ordered limits.
    const int w = static_cast<int>(std::clamp(std::isfinite(window_width) ? window_width : 0.0, 320.0, double(target)));
    // A width of 320 on a 2:1 screen gives 160, raised to 180.
    const int h = static_cast<int>(std::clamp(std::round(w / std::max(aspect, 0.5)), 180.0, 720.0));
    return {w, h};
}

void QvrIntro::_enter_tree() {
    if (!built_) build();
}

void QvrIntro::build() {
    built_ = true;
    const int q = std::clamp(quality, 0, 2);
    backdrop_ = add<Layer>("Backdrop", Color::hex(BACKDROP), false);
    wash_ = add<Layer>("Wash", Color(0.15f, 0.27f, 0.48f, 1), true);
    wash_->set_visible(q >= 1);
    floor_ = add<Layer>("FloorShadow", Color(0.006f, 0.01f, 0.026f, 1), true);

    view_ = add<View3D>("IntroView", 640, 360);
    view_->set_transparent_background(true);
    view_->set_msaa(q == 2 ? 2 : 0);
    view_->set_update_mode(UpdateMode::Never);
    std::optional<SceneFile> scene = SceneFile::load(io::packaged(scene_path));
    // A missing scene does not stop the intro: the clock still runs and finished is still emitted.
    if (!scene) {
        log::error(strf("intro: the studio scene %s could not be read", scene_path.c_str()));
    } else {
        SceneInstance inst = instance_scene(*scene, *view_, view_);
        player_ = inst.player;
        rim_ = inst.root ? inst.root->find_child("VioletRim", true) : nullptr;
        if (rim_) rim_->set_visible(q >= 1);
        if (!player_ || !player_->has_animation("reveal")) {
            log::error("intro: the studio scene has no reveal animation");
            player_ = nullptr;
        } else {
            player_->play("reveal");
            player_->stop();  // posed by the intro's own clock from here on
        }
    }
    film_ = add<TextureRect>();
    film_->set_name("Film");
    film_->set_mouse_filter(MouseFilter::Ignore);
    film_->set_texture(view_texture(*view_));
    film_->set_stretch_mode(TextureRect::Stretch::Scale);
    film_->set_ignore_texture_size(true);
    // Over a clear background the rendered colours are already weighted by alpha; straight
    // blending would weight them twice and darken the edges.
    film_->set_blend_mode(BlendMode::Premultiplied);
    // Added last so that it covers the film, in the backdrop's own colour, which makes the picture
    // sink into it.
    fade_ = add<Layer>("Fade", Color::hex(BACKDROP), false);
    fade_->set_alpha(0);
    layout();
    present();
    if (sound_on && cue_gain > 0) {
        std::shared_ptr<AudioStream> stream = AudioStream::from_file(io::packaged(cue_path));
        if (!stream) {
            log::error(strf("intro: the studio cue %s could not be read", cue_path.c_str()));
        } else {
            cue_ = add<AudioPlayer>("Cue", AudioBus::SFX);
            cue_->set_stream(std::move(stream));
            // The check on cue_gain keeps the logarithm finite. The level is set here because
            // present ran before the cue existed.
            cue_->set_volume_db(-4 + 20 * std::log10(cue_gain));
            cue_->play();
        }
    }
}

void QvrIntro::_size_changed() {
    if (built_) layout();
}

void QvrIntro::layout() {
    const Vec2 s = size();
    for (Control* c : {backdrop_, static_cast<Control*>(film_), fade_}) {
        if (!c) continue;
        c->set_position({});
        c->set_size(s);
    }
    if (wash_) {
        wash_->set_size({0.99 * s.x, 0.96 * s.y});
        wash_->set_position({0.005 * s.x, 0.02 * s.y});
    }
    if (floor_) {
        // Centred across, as 0.165 + 0.67 + 0.165 = 1, and reaching from 73 to 89 % of the height.
        floor_->set_size({0.67 * s.x, 0.16 * s.y});
        floor_->set_position({0.165 * s.x, 0.73 * s.y});
    }
    const Viewport* vp = viewport();
    const double pixels = vp && vp->window_size().x > 0 ? vp->window_size().x : s.x;
    const auto [w, h] = view_size(pixels, s, quality);
    if (view_) view_->set_size(w, h);
    if (!done_) render_frame();
}

void QvrIntro::render_frame() {
    if (!view_) return;
    view_->request_frame();
    ++renders_;
}

void QvrIntro::present() {
    const Look l = look_at(t_);
    // While the pose is held only the opacities change, and the scene is not rendered again.
    if (l.pose != last_pose_) {
        last_pose_ = l.pose;
        if (player_) player_->seek(l.pose);
        render_frame();
    }
    if (film_) film_->set_alpha(l.film);
    if (floor_) floor_->set_alpha(l.floor);
    if (wash_) wash_->set_alpha(l.wash);
    if (fade_) fade_->set_alpha(l.fade);
    if (cue_) cue_->set_volume_db(l.cue_db);
}

void QvrIntro::_process(double dt) {
    if (done_) return;
    // shown_ counts the time really spent, whereas t_ jumps at a skip. With 0.0 as the first
    // argument, std::max turns a negative or NaN step into 0.
    shown_ += std::max(0.0, dt);
    t_ = std::min(t_ + std::max(0.0, dt), LENGTH);
    present();
    if (t_ >= LENGTH) {
        done_ = true;
        log::info(strf("intro: over after %.2f s", shown_));
        set_process(false);
        if (view_) view_->set_update_mode(UpdateMode::Never);
        stop_cue();
        // Sent last, once the clock, the view and the cue are at rest.
        finished.emit();
    }
}

bool QvrIntro::tap() {
    if (!skippable || done_ || t_ <= SKIP_AFTER) return false;
    log::info(strf("intro: skipped at %.2f s", t_));
    // A skip only moves the clock forward: the rest of the timeline still plays, and a late tap
    // never rewinds it.
    t_ = std::max(t_, SKIP_TO);
    return true;
}

void QvrIntro::_gui_input(InputEvent& e) {
    if (e.kind != InputEventKind::PointerPress) return;
    const bool left = e.is_touch() || e.button == MouseButton::Left;
    if (left && !e.from_touch && tap()) e.handled = true;
    // Every press stops here: nothing behind the intro reacts.
    e.handled = true;
}

void QvrIntro::_pre_input(InputEvent& e) {
    // Losing focus stops the cue for good; the picture runs on.
    if (e.kind == InputEventKind::FocusLost) stop_cue();
}

// The end, a loss of focus and leaving the tree all come here. Clearing the pointer makes repeated
// calls do nothing and lets present skip the cue.
void QvrIntro::stop_cue() {
    if (!cue_) return;
    cue_->stop();
    cue_->queue_free();
    cue_ = nullptr;
}

// A later entry does not bring the cue back, since built_ stays set.
void QvrIntro::_exit_tree() { stop_cue(); }

}  // namespace pz
