/*
 * Builds the wheel from atlas pieces under one scaled node and turns them as its driver dictates.
 * A spin runs begin, then repeated advance calls with the unwrapped angle, then lock_result, which
 * snaps to the segment's middle and turns the captions upright. Between those calls _process runs
 * the side effects: needle return, tick cooldown and the circling sweep. It switches itself off
 * when nothing moves, so a method that starts a motion must call set_updating(true).
 */
#include "screens/premium_spin_wheel.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/input/input.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "screens/spin_prize_art.hpp"
#include "screens/spin_rewards.hpp"

namespace pz {

namespace {

// fmod keeps the sign of its argument, so a negative remainder is moved up one turn. A tiny
// negative angle can round to TAU itself.
double wrap(double a) {
    double r = std::fmod(a, TAU);
    if (r < 0) r += TAU;
    return r;
}

// Each path is read once and kept for the whole run. A failed load is stored too, so it is not
// tried again.
std::shared_ptr<AudioStream> cue_stream(std::string_view path) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<AudioStream>, std::less<>> streams;
    std::lock_guard guard(lock);
    if (auto it = streams.find(path); it != streams.end()) return it->second;
    auto s = AudioStream::from_file(io::packaged(std::string(path)));
    streams.emplace(std::string(path), s);
    return s;
}

}  // namespace

// One piece of the atlas, drawn centred on its own origin. It draws once; a
// spin only moves and turns it.
class PremiumSpinWheel::Piece_ : public CanvasItem {
public:
    explicit Piece_(Rect2 r) : CanvasItem("Piece"), region(r) {}
    Rect2 region;
    int draws = 0;
    void _draw() override {
        ++draws;
        TexturePtr tex = PremiumSpinWheel::atlas();
        if (!tex) return;
        // The piece rectangles are in atlas units while the texture is twice as large: ROTOR at
        // (404, 0), 376 wide, is read from (808, 0), 752 wide, and drawn from -188 to 188.
        const double k = ATLAS_SCALE;
        draw_texture_region(tex, Rect2{region.size * -0.5, region.size},
                            Rect2{region.position * k, region.size * k});
    }
};

// A segment's glyph and caption; turned upright at each lock.
class PremiumSpinWheel::Anchor : public CanvasItem {
public:
    Anchor() : CanvasItem("Anchor") {
        glyph = add<SpinPrizeArt>();
        glyph->set_position({-25, -43});
        glyph->set_size({50, 50});
    }
    SpinPrizeArt* glyph = nullptr;
    std::string caption;
    int draws = 0;
    void set_caption(std::string text) {
        if (text == caption) return;
        caption = std::move(text);
        queue_redraw();
    }
    void _draw() override {
        ++draws;
        if (caption.empty()) return;
        // The length is in bytes: "Kostum" has six and gets 21, "Skin" has four and gets 25.
        const double size = caption.size() > 4 ? 21 : 25;
        draw_multiline_string(PremiumSpinWheel::caption_font(), {-53, 24}, caption, size, CAPTION, HAlign::Center,
                              106);
    }
};

// The rotor's face: the selection arc, with the eight anchors on top.
class PremiumSpinWheel::Face : public CanvasItem {
public:
    Face() : CanvasItem("Face") {}
    int selected = -1;
    int draws = 0;
    void select(int s) {
        if (s == selected) return;
        selected = s;
        queue_redraw();
    }
    void _draw() override {
        ++draws;
        if (selected < 0) return;
        // The arc stops 0.07 rad short of each edge of the wedge. Segment 0 begins at the top and
        // the numbers run clockwise.
        const double from = START + selected * STEP + 0.07, to = START + (selected + 1) * STEP - 0.07;
        draw_arc({0, 0}, ARC_RADIUS, from, to, 20, ARC, 4.2, true);
    }
};

const PremiumSpinWheel::Cue* PremiumSpinWheel::cue(std::string_view name) {
    for (const Cue& c : SOUNDS)
        if (c.name == name) return &c;
    return nullptr;
}

TexturePtr PremiumSpinWheel::atlas() {
    static std::once_flag flag;
    static TexturePtr tex;
    // There is one attempt for the whole run: after a failed load the atlas stays null and the
    // pieces draw nothing.
    std::call_once(flag, [] {
        Image img = io::load_svg(io::packaged(ATLAS_PATH), ATLAS_WIDTH * ATLAS_SCALE, ATLAS_HEIGHT * ATLAS_SCALE);
        if (!img.empty()) tex = Texture::from_image(std::move(img));
    });
    return tex;
}

const Font& PremiumSpinWheel::caption_font() {
    static const Font font = Font::load(io::packaged("assets/fonts/lilitaone.ttf"));
    return font;
}

PremiumSpinWheel::PremiumSpinWheel() : Control("PremiumSpinWheel") {
    set_mouse_filter(MouseFilter::Ignore);
    art_ = add<CanvasItem>("Art");
    base_ = art_->add<Piece_>(BASE);
    rotor_ = art_->add<Piece_>(ROTOR);
    // The face is a child of the rotor, so the captions and the arc turn with it.
    face_ = rotor_->add<Face>();
    for (int i = 0; i < 8; ++i) {
        Anchor* a = face_->add<Anchor>();
        // Anchors sit in the middle of their segments: segment 0 points 67.5 degrees above the
        // horizontal to the right, which puts its anchor at about (39.8, -96.1).
        const double dir = START + (i + 0.5) * STEP;
        a->set_position({FACE_RADIUS * std::cos(dir), FACE_RADIUS * std::sin(dir)});
        anchors_[static_cast<size_t>(i)] = a;
    }
    sweep_layer_ = art_->add<CanvasItem>("SweepLayer");
    sweep_ = sweep_layer_->add<Piece_>(SWEEP);
    // The piece is set off from its layer's origin, so turning the layer carries it round a
    // circle.
    sweep_->set_position({0, -SWEEP_RADIUS});
    sweep_layer_->hide();
    hub_ = art_->add<Piece_>(HUB);
    needle_pivot_ = art_->add<CanvasItem>("Needle");
    needle_pivot_->set_position({0, -NEEDLE_PIVOT});
    needle_ = needle_pivot_->add<Piece_>(NEEDLE);
    player_ = add<SoundPlayer>("SpinSound");
    // Fills in the captions and glyphs, so the anchors must exist by now.
    set_fallbacks(false, false);
    set_process(false);
}

PremiumSpinWheel::~PremiumSpinWheel() = default;

void PremiumSpinWheel::_enter_tree() {
    Control::_enter_tree();
    layout_art();
    // The spin's sounds stop with the application's focus; the spin goes on.
    focus_conn_ = Input::main().focus_changed.connect(this, [this](bool focused) {
        if (!focused && player_) player_->stop();
    });
}

void PremiumSpinWheel::_exit_tree() {
    focus_conn_.disconnect();
    Control::_exit_tree();
}

void PremiumSpinWheel::_size_changed() { layout_art(); }

void PremiumSpinWheel::layout_art() {
    const Vec2 sz = size();
    scale_ = std::max(0.01, std::min(sz.x, sz.y) / DESIGN_SIZE);
    art_->set_position(sz * 0.5);
    art_->set_scale(scale_);
}

void PremiumSpinWheel::set_tier(int t) {
    tier_ = std::clamp(t, 0, 2);
    update_sweep();
}

void PremiumSpinWheel::set_decorative_effects(bool on) {
    effects_ = on;
    update_sweep();
}

// Turns the middle of the segment to the top: index 2 gives -2.5 steps, or -112.5 degrees.
double PremiumSpinWheel::landing_angle(int index) { return -(index + 0.5) * STEP; }

double PremiumSpinWheel::spin_target(double start, int index) {
    // From 0 to index 2 the way is wrap(-112.5) = 247.5 degrees, so the spin ends at 1327.5.
    // Wrapping keeps the extra way forward whatever the start angle is.
    return start + 3 * TAU + wrap(landing_angle(index) - start);
}

int PremiumSpinWheel::index_at_pointer() const {
    // The inverse of landing_angle: 1327.5 degrees, negated and wrapped, is 112.5, or 2.5 steps,
    // so index 2. The cap at 7 catches a wrap that rounds up to a full turn.
    return std::min(7, static_cast<int>(std::floor(wrap(-angle) / STEP)));
}

void PremiumSpinWheel::set_fallbacks(bool costume_exhausted, bool skins_exhausted) {
    costume_fallback_ = costume_exhausted;
    skin_fallback_ = skins_exhausted;
    for (int i = 0; i < 8; ++i) {
        Anchor* a = anchors_[static_cast<size_t>(i)];
        if (i == SpinRewards::COSTUME_SEGMENT && !costume_exhausted) {
            a->glyph->show_art("costume");
            a->set_caption("Kostum");
        } else if (i == SpinRewards::SKIN_SEGMENT && !skins_exhausted) {
            a->glyph->show_art("skin_sample");
            a->set_caption("Skin");
        } else {
            const int amount = i == SpinRewards::COSTUME_SEGMENT ? SpinRewards::COSTUME_FALLBACK
                               : i == SpinRewards::SKIN_SEGMENT  ? SpinRewards::SKIN_FALLBACK
                                                                 : SpinRewards::COINS[static_cast<size_t>(i)];
            if (a->glyph->kind != "coins" || a->glyph->amount != amount) a->glyph->show_art("coins", amount);
            a->set_caption(std::to_string(amount));
        }
    }
}

void PremiumSpinWheel::begin() {
    rolling_ = true;
    sweep_clock_ = 0.0;
    selected = -1;
    face_->select(-1);
    // Holds back the first tick for a quarter of a second.
    cooldown_ = FIRST_TICK;
    update_sweep();
    set_updating(true);
}

void PremiumSpinWheel::advance(double value, bool mechanical) {
    const double before = std::floor(angle / STEP);
    angle = value;
    rotor_->set_rotation(wrap(angle));
    // Step numbers of the unwrapped angle are compared, so a move over several edges in one call
    // still gives one kick. The needle jumps on each such call, but ticks come at least TICK_GAP
    // apart.
    if (mechanical && std::floor(angle / STEP) != before) {
        kick_ = tier_ == 0 ? KICK_LOW : KICK;
        needle_pivot_->set_rotation(kick_);
        set_updating(true);
        if (cooldown_ <= 0.0) {
            cooldown_ = TICK_GAP;
            tick.emit();
        }
    }
}

void PremiumSpinWheel::lock_result(int index, bool motion) {
    // Drops the full turns collected by the spin. It must come before counter_, which is read from
    // the rotor's new rotation.
    advance(landing_angle(index), false);
    selected = index;
    face_->select(index);
    counter_ = -rotor_rotation();
    apply_counter_rotation();
    // Cleared before update_sweep, which would otherwise keep the sweep visible.
    rolling_ = false;
    kick_ = motion && tier_ > 0 && effects_ ? LOCK_KICK : 0.0;
    needle_pivot_->set_rotation(kick_);
    update_sweep();
    set_updating(kick_ != 0.0);
}

void PremiumSpinWheel::apply_counter_rotation() {
    for (Anchor* a : anchors_) a->set_rotation(counter_);
}

// The angle and the selection stay as they are.
void PremiumSpinWheel::stop_visuals() {
    if (player_) player_->stop();
    rolling_ = false;
    kick_ = 0.0;
    needle_pivot_->set_rotation(0.0);
    sweep_layer_->hide();
    set_updating(false);
}

void PremiumSpinWheel::play_sound(const std::string& cue_name, double volume) {
    const Cue* c = cue(cue_name);
    // An unknown name leaves the current sound playing.
    if (!c || !player_) return;
    // Ticks never cut the start sound.
    if (cue_name == "tick" && cue_ == "start" && player_->playing()) return;
    player_->stop();
    player_->set_stream(cue_stream(c->path));
    // The lower limit keeps the logarithm finite: silence becomes -80 dB, and full volume with a
    // gain of 0.59 about -4.6 dB.
    player_->set_volume_db(20.0 * std::log10(std::max(0.0001, volume * c->gain)));
    player_->set_pitch(c->pitch);
    cue_ = cue_name;
    player_->play();
}

bool PremiumSpinWheel::sweep_visible() const { return rolling_ && tier_ >= 1 && effects_; }

void PremiumSpinWheel::update_sweep() {
    const bool on = sweep_visible();
    sweep_layer_->set_visible(on);
    if (on) {
        sweep_layer_->set_rotation(sweep_rotation());
        sweep_layer_->set_modulate(Color(1, 1, 1, static_cast<float>(sweep_alpha())));
    }
}

double PremiumSpinWheel::sweep_rotation() const { return wrap(sweep_clock_ * 1.9 - 1.55); }
// Fades in from nothing over the first 0.33 s, as begin sets the clock to 0.
double PremiumSpinWheel::sweep_alpha() const { return 0.68 * smoothstep(0.0, 0.33, sweep_clock_); }
double PremiumSpinWheel::rotor_rotation() const { return rotor_->rotation(); }

std::string PremiumSpinWheel::caption(int segment) const {
    if (segment < 0 || segment >= 8) return "";
    return anchors_[static_cast<size_t>(segment)]->caption;
}

const SpinPrizeArt* PremiumSpinWheel::glyph(int segment) const {
    if (segment < 0 || segment >= 8) return nullptr;
    return anchors_[static_cast<size_t>(segment)]->glyph;
}

int PremiumSpinWheel::piece_draws() const {
    return base_->draws + rotor_->draws + sweep_->draws + hub_->draws + needle_->draws;
}

int PremiumSpinWheel::face_draws() const {
    int n = face_->draws;
    for (const Anchor* a : anchors_) n += a->draws;
    return n;
}

void PremiumSpinWheel::set_updating(bool on) {
    updating_ = on;
    set_process(on);
}

void PremiumSpinWheel::_process(double dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    cooldown_ = std::max(0.0, cooldown_ - dt);
    // The needle returns at a constant rate and stops at zero instead of swinging past: a KICK of
    // -0.14 is gone in 0.0875 s.
    if (kick_ < 0) kick_ = std::min(0.0, kick_ + KICK_RETURN * dt);
    else if (kick_ > 0) kick_ = std::max(0.0, kick_ - KICK_RETURN * dt);
    needle_pivot_->set_rotation(kick_);
    // The sweep's clock stands while it is hidden, so it resumes where it stopped. Without a
    // sweep, updates still go on while the wheel rolls, because the tick cooldown needs them.
    if (sweep_visible()) {
        sweep_clock_ += dt;
        update_sweep();
    } else if (!rolling_ && kick_ == 0.0) {
        set_updating(false);
    }
}

}  // namespace pz
