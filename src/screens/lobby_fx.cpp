/*
 * Draws slow wisps of mist and rising dust motes behind one stage node, which is scaled so that
 * all layers work in design units. configure picks the layers, the mote count and the update rate,
 * and nothing shows before its first call. _process then moves the wisp layers by position alone
 * and redraws only the dust, both following elapsed_. react sets bias_, a sideways push that
 * _process fades out.
 */
#include "screens/lobby_fx.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/rng.hpp"

namespace pz {

namespace {

// A canvas item whose drawing is a callback: the wisp layers record once,
// the dust layer whenever the ambience asks.
class CallbackLayer : public CanvasItem {
public:
    CallbackLayer(std::string name, std::function<void(CanvasItem&)> paint)
        : CanvasItem(std::move(name)), paint_(std::move(paint)) {}
    void _draw() override { paint_(*this); }

private:
    std::function<void(CanvasItem&)> paint_;
};

template <size_t N>
void paint_wisps(CanvasItem& c, const std::array<LobbyFx::Wisp, N>& wisps) {
    for (const LobbyFx::Wisp& w : wisps) LobbyFx::ellipse(c, w.centre, w.radii, w.colour);
}

constexpr double DUST_BAND = 345, DUST_TOP = 204;

}  // namespace


const std::array<LobbyFx::DustSeed, LobbyFx::SEED_COUNT>& LobbyFx::dust_seeds() {
    static const std::array<DustSeed, SEED_COUNT> seeds = [] {
        std::array<DustSeed, SEED_COUNT> out{};
        // The fixed seed gives the same motes on every run. The order of the draws below is part
        // of that: swapping or adding one changes all the motes after it.
        Rng rng(SEED);
        for (DustSeed& s : out) {
            s.x = rng.randf_range(140, 1140);
            s.phase = rng.randf_range(0, DUST_BAND);
            s.speed = rng.randf_range(7, 16);
            s.angle = rng.randf_range(0, TAU);
        }
        return out;
    }();
    return seeds;
}

const std::array<LobbyFx::Wisp, 4>& LobbyFx::far_wisps() {
    static const std::array<Wisp, 4> w{{
        {{194, 183}, {174, 11}, Color(0.93f, 0.98f, 1.0f, 0.20f)},
        {{305, 191}, {160, 7}, Color(0.93f, 0.98f, 1.0f, 0.13f)},
        {{1042, 222}, {203, 12}, Color(0.92f, 1.0f, 0.98f, 0.20f)},
        {{923, 232}, {124, 6}, Color(0.92f, 1.0f, 0.98f, 0.10f)},
    }};
    return w;
}

const std::array<LobbyFx::Wisp, 3>& LobbyFx::near_wisps() {
    static const std::array<Wisp, 3> w{{
        {{38, 575}, {166, 23}, Color(0.73f, 0.92f, 0.85f, 0.17f)},
        {{1197, 579}, {163, 21}, Color(0.74f, 0.92f, 0.88f, 0.16f)},
        {{1092, 570}, {79, 8}, Color(0.89f, 1.0f, 0.92f, 0.13f)},
    }};
    return w;
}

void LobbyFx::ellipse(CanvasItem& layer, Vec2 at, Vec2 radii, Color color) {
    // The ellipse is a circle of radius rx squashed vertically by radii.y / rx; the tiny floor
    // avoids dividing by zero. The transform is reset afterwards so that later drawing on the
    // layer is not squashed too.
    const double rx = std::max(radii.x, 1e-6);
    layer.draw_set_transform(at, 0.0, {1.0, radii.y / rx});
    layer.draw_circle({0, 0}, rx, color, true);
    layer.draw_set_transform(Transform2D());
}

LobbyFx::LobbyFx() : Control("LobbyFx") {
    set_mouse_filter(MouseFilter::Ignore);
    set_anchors_preset(LayoutPreset::FullRect);
    stage_ = add<CanvasItem>("Stage");
    far_ = stage_->add<CallbackLayer>("FarWisps", [](CanvasItem& c) { paint_wisps(c, far_wisps()); });
    near_ = stage_->add<CallbackLayer>("NearWisps", [](CanvasItem& c) { paint_wisps(c, near_wisps()); });
    dust_ = stage_->add<CallbackLayer>("Dust", [this](CanvasItem& c) { draw_dust(c); });
    // Still and empty until the first configure.
    far_->hide();
    near_->hide();
    dust_->hide();
    set_process(false);
    place_layers();
}

void LobbyFx::_size_changed() { place_layers(); }

void LobbyFx::place_layers() {
    const Vec2 s = size();
    // Each axis scales on its own, so the layers fill the box at any shape, and circles stretch
    // when its proportions differ from the design's.
    stage_->set_scale(Vec2{s.x / DESIGN_SIZE.x, s.y / DESIGN_SIZE.y});
}

void LobbyFx::configure(int quality, int effects, bool detailed, bool motion, bool covered) {
    tier_ = std::clamp(quality, 0, 2);
    motion_ = motion;
    covered_ = covered;
    depth_ = detailed && tier_ > 0;
    // The lower of the two settings wins: quality 2 with effects 1 gives 1. The clamp also keeps a
    // negative effects value from indexing the tables below.
    const int amount = detailed && motion ? std::clamp(std::min(tier_, effects), 0, 2) : 0;
    dust_count_ = DUST_COUNTS[amount];
    rate_ = RATES[amount];
    far_->set_visible(depth_);
    near_->set_visible(depth_ && tier_ == 2);
    dust_->set_visible(dust_count_ > 0);
    // The far wisps depend on detail and tier, not on motion, so they can stay visible while
    // still; clearing the push and offsets puts them back at their resting place.
    if (!motion || amount == 0) {
        bias_ = {};
        far_->set_position({});
        near_->set_position({});
    }
    dust_->queue_redraw();
    set_process(running());
}

void LobbyFx::react(double direction) {
    if (!running() || !is_visible_in_tree()) return;
    // A new push replaces the old one instead of adding to it, so repeated calls cannot build up
    // beyond 18 units.
    bias_ = {18 * std::clamp(direction, -1.0, 1.0), -4};
}

void LobbyFx::_process(double dt) {
    if (!running() || !is_visible_in_tree()) return;
    elapsed_ += dt;
    clock_ += dt;
    // Frames are gathered until one update interval has passed. The decay below uses the whole
    // gathered time, so the push fades at the same speed at any rate, to about 14% after a second.
    if (clock_ < 1.0 / rate_) return;
    const double step = clock_;
    clock_ = 0;
    bias_ = bias_ * std::exp(-2 * step);
    const double e = elapsed_;
    // The far layer goes with the push and the near one against it, which gives depth: a push of
    // 18 shifts them by about +5 and -11.
    far_->set_position(Vec2{9 * std::sin(0.22 * e), 2.4 * std::sin(0.31 * e)} + bias_ * 0.28);
    near_->set_position(Vec2{-14 * std::sin(0.16 * e + 1.7), 2 * std::sin(0.27 * e)} - bias_ * 0.62);
    dust_->queue_redraw();
}

void LobbyFx::draw_dust(CanvasItem& c) {
    ++dust_draws_;
    const auto& seeds = dust_seeds();
    const double e = elapsed_;
    for (int i = 0; i < std::min(dust_count_, SEED_COUNT); ++i) {
        const DustSeed& s = seeds[i];
        // Motes rise as h shrinks. fmod keeps the sign, so negative results are wrapped back:
        // phase 10 at speed 10 after 3 seconds gives -20, then 325. The fade is zero at both ends
        // of the band, which hides the jump.
        double h = std::fmod(s.phase - e * s.speed, DUST_BAND);
        if (h < 0) h += DUST_BAND;
        const double fade = std::sin(PI * h / DUST_BAND);
        const double drift = std::sin(0.53 * e + s.angle) * (11 + i % 4) + 0.5 * bias_.x;
        const Vec2 at{s.x + drift, DUST_TOP + h};
        const double light = (0.47 + 0.16 * std::sin(1.1 * e + s.angle)) * fade;
        // On the top tier every third mote gets a faint halo, drawn first so that its core lies on
        // top.
        if (tier_ == 2 && i % 3 == 0)
            c.draw_circle(at, 5.4, Color(1.0f, 0.95f, 0.72f, static_cast<float>(0.18 * light)), true);
        c.draw_circle(at, 1.4 + 0.42 * (i % 3), Color(1.0f, 0.96f, 0.75f, static_cast<float>(light)), true);
    }
}

}  // namespace pz
