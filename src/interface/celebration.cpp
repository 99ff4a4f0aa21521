// Confetti, the paw spinner and the celebration toast.
#include "interface/celebration.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"

namespace pz {

namespace {

// One generator with a fixed seed serves the showers that are given none. Its sequence runs on
// from one shower to the next, so they differ from each other.
Rng& shared_rng() {
    static Rng rng(0x5eed);
    return rng;
}

}  // namespace

Confetti::Confetti(Rng* rng) : Control("Confetti") {
    set_mouse_filter(MouseFilter::Ignore);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    set_process(true);
    static const char* colours[6] = {"ff6fae", "ffc93c", "2fb8ff", "1fc99a", "8a6cff", "ff9a3c"};
    Rng& r = rng ? *rng : shared_rng();
    for (int i = 0; i < BITS; ++i) {
        Bit& b = bits_[static_cast<size_t>(i)];
        b.x0 = r.randf();
        // Bits start up to 0.6 of the height above the top edge and fall 0.18 to 0.43 heights per
        // second, so they arrive spread out. The slowest, highest one has only reached 0.21 of the
        // height after 4.5 s.
        b.y0 = -0.6 * r.randf();
        b.s = 0.18 + 0.25 * r.randf();
        b.r = r.randf() * TAU;
        b.w = 4 + 6 * r.randf();
        b.color = Color::hex(colours[i % 6]);
        b.sway = r.randf() * TAU;
    }
}

// Stays at 1 until the last second, then falls evenly: at t = 4.0 it is 0.5. This hides bits still
// in the air when the shower ends.
double Confetti::fade() const { return std::clamp(LIFE - t, 0.0, 1.0); }

void Confetti::_process(double dt) {
    t += dt;
    if (t > LIFE) {
        set_process(false);
        queue_free();
        return;
    }
    queue_redraw();
}

void Confetti::_draw() {
    const double w = size().x, h = size().y;
    const float a = static_cast<float>(fade());
    if (a <= 0 || w <= 0 || h <= 0) return;
    for (const Bit& b : bits_) {
        const double y = (b.y0 + b.s * t) * h;
        // The 20 px allowance covers a whole bit: the largest reaches about 11 px from its centre,
        // so none pops in at the top.
        if (y < -20 || y > h) continue;
        const double x = b.x0 * w + 26 * std::sin(2.2 * t + b.sway);
        const double ang = b.r + 3 * t;
        // Imitates tumbling paper; the floor of 0.2 keeps a bit from thinning to nothing.
        const double squeeze = 0.2 + 0.8 * std::abs(std::sin(5 * t + b.sway));
        // A rectangle 2w by w, squeezed vertically, turned about its centre.
        const Vec2 u{std::cos(ang), std::sin(ang)}, v{-std::sin(ang), std::cos(ang)};
        const Vec2 hx = u * b.w, hy = v * (0.5 * b.w * squeeze);
        const Vec2 c{x, y};
        draw_colored_polygon({c - hx - hy, c + hx - hy, c + hx + hy, c - hx + hy}, b.color.with_alpha(a), true);
    }
}

PawSpinner::PawSpinner() : Control("PawSpinner") {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(true);
}

double PawSpinner::hop(double t, int i) {
    // A cycle is 3 units long at 2.4 units per second, so each paw hops every 1.25 s, for the
    // first third of it. Each paw trails its left neighbour by 0.35 units, about 0.15 s.
    double phase = std::fmod(2.4 * t - 0.35 * i, 3.0);
    // fmod keeps the sign of its input: at t = 0 paw 1 gets -0.35, which becomes 2.65 and means
    // resting. Without this a negative phase would pass the test below and push the paw downward.
    if (phase < 0) phase += 3.0;
    return phase < 1 ? std::sin(PI * phase) : 0.0;
}

void PawSpinner::_process(double dt) {
    t += dt;
    queue_redraw();
}

void PawSpinner::_draw() {
    const Vec2 c = size() * 0.5;
    const Color pink = Color::hex("ff8fb1"), gold = Color::hex("f4cb79");
    for (int i = 0; i < 5; ++i) {
        const double k = hop(t, i);
        const Vec2 pad = c + Vec2{(i - 2) * SPACING, 6 - 12 * k};
        const Color col = pink.lerp(gold, i / 4.0f).with_alpha(static_cast<float>(0.45 + 0.55 * k));
        draw_circle(pad, 9 + 3 * k, col, true);
        for (double dx : {-7.0, 0.0, 7.0}) draw_circle(pad + Vec2{dx, -11 - 2 * k}, 3.6, col, true);
    }
}

void Interface::_celebrate(const std::string& title, const std::string& text) {
    add<Confetti>();
    auto* card = add<PanelContainer>();
    card->set_name("Toast");
    StyleBoxFlat face = _style(Color(1, 1, 1, 0.97f), look::SUN, 18);
    face.set_corner_radius_all(24);
    card->set_panel_style(face);
    card->set_mouse_filter(MouseFilter::Ignore);
    auto* col = card->add<VBoxContainer>(6);
    col->set_mouse_filter(MouseFilter::Ignore);
    Label* t = label(title, col, 30, look::LIME);
    t->set_font(display_font());
    t->set_h_align(HAlign::Center);
    Label* s = label(text, col, 20);
    s->set_h_align(HAlign::Center);
    // One frame later the card has its size; a rebuild may have freed it by then.
    NodeRef<PanelContainer> ref(card);
    call_deferred([this, ref] {
        PanelContainer* c = ref.get();
        if (!c) return;
        const Rect2 area = safe_rect();
        const Vec2 sz = c->minimum_size();
        // Centred across the safe area, 110 px below its top edge.
        c->set_position({area.left() + (area.size.x - sz.x) / 2, area.top() + 110});
        c->set_size(sz);
        auto tw = c->create_tween();
        // The card waits 2.2 s, fades for 0.4 s and is then freed. The steps reach it through
        // `ref`, because it may be gone before any of them runs.
        tw->tween_interval(2.2);
        tw->tween_property<double>([ref](double a) { if (PanelContainer* x = ref.get()) x->set_alpha(a); }, 1.0,
                                   0.0, 0.4);
        tw->tween_callback([ref] { if (PanelContainer* x = ref.get()) x->queue_free(); });
    });
}

}  // namespace pz
