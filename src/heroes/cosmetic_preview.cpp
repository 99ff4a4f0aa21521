#include "heroes/cosmetic_preview.hpp"

#include <algorithm>
#include <cmath>

#include "engine/view3d/view_texture.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/dodi_tap_reactions.hpp"
#include "heroes/dudi_tap_reactions.hpp"
#include "heroes/ruv_tap_reactions.hpp"
#include "heroes/viva_tap_reactions.hpp"
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {

namespace {

// A clock a hair short of a whole period has used it up.
constexpr double CADENCE_SLACK = 0.0001;

// 0 Zuzu and the classic skins, then Dudi, Ruv, Dodi, Viva.
int family_of(int skin) { return skin < 30 ? 0 : std::min(4, 1 + (skin - 30) / 6); }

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

}  // namespace

CosmeticPreview::CosmeticPreview() : Control("CosmeticPreview") {
    set_mouse_filter(MouseFilter::Ignore);
    set_blend_mode(BlendMode::Premultiplied);
}

CosmeticPreview::~CosmeticPreview() = default;

void CosmeticPreview::_enter_tree() {
    Control::_enter_tree();
    if (!view_) {
        view_ = add<CatView>("PreviewView");
        view_->setup(skin_id, outfit, render_pixels);
        view_->texture_changed.connect(this, [this] { queue_redraw(); });
        ++renders;
    }
    set_process(true);
}

void CosmeticPreview::apply_render_profile(int pixels, int rate, bool shade, bool aa, bool effects) {
    const bool resized = pixels != render_pixels || aa != antialias;
    render_pixels = std::max(16, pixels);
    cadence = std::max(1, rate);
    shadows = shade;
    antialias = aa;
    show_effects = effects;
    if (view_ && resized) {
        view_->set_render_width(render_pixels);
        view_->set_msaa(antialias ? 2 : 0);
        render(0.0);
    }
}

void CosmeticPreview::set_cosmetic(int id, const Outfit& clothes) {
    skin_id = id;
    outfit = clothes;
    cancel_reaction();
    if (view_) {
        view_->replace_cat(id, clothes);
        render(0.0);
    }
}

void CosmeticPreview::cancel_reaction() {
    if (reactions_ && reactions_->active) {
        reactions_->cancel();
        restore_ = true;
    }
}

bool CosmeticPreview::supports_tap_reactions() const { return skin_id >= 24 && skin_id <= 53; }

bool CosmeticPreview::play_tap_reaction(int requested) {
    if (!supports_tap_reactions() || !view_ || !view_->cat) return false;
    // A new hero family starts its own cycle; skins of one hero carry it on.
    const int family = family_of(skin_id);
    if (!reactions_ || family != family_) {
        reactions_ = scheduler_for(family);
        family_ = family;
    }
    return reactions_->start(requested);
}

void CosmeticPreview::render(double step) {
    if (!view_) return;
    if (AnimalModel* cat = view_->cat) {
        if (reactions_ && reactions_->active) {
            reactions_->prepare_face(*cat, step);
            const std::string mood = cat->mood;
            cat->mood = "happy";
            cat->pose(t_, TAP_STATES[family_ < 0 ? 0 : family_], 0.0, 0.0, step);
            cat->mood = mood;
            reactions_->apply(*cat, !motion_enabled);
            if (!reactions_->active) restore_ = true;
        } else {
            cat->pose(t_, mode, 0.0, 1.0, step);
            restore_ = false;
        }
    }
    view_->request_frame();
    ++renders;
}

void CosmeticPreview::_process(double dt) {
    if (scrolling || covered || !is_visible_in_tree() || !view_ || !view_->cat) {
        cancel_reaction();
        return;
    }
    const bool reacting = reactions_ && reactions_->active;
    if (!motion_enabled && !reacting && !restore_) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    t_ += dt;
    since_ += dt;
    const double period = 1.0 / std::max(1, cadence);
    if (since_ >= period - CADENCE_SLACK) {
        // Each render advances by what it uses; the rest carries to the next.
        double rest = std::fmod(since_, period);
        if (rest >= period - CADENCE_SLACK) rest = 0.0;
        const double step = since_ - rest;
        since_ = rest;
        render(step);
    }
}

void CosmeticPreview::_draw() {
    if (!view_) return;
    TexturePtr tex = view_texture(*view_);
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
    const Vec2 box = size();
    const double k = std::min(box.x / tex->width(), box.y / tex->height());
    const Vec2 sz{tex->width() * k, tex->height() * k};
    draw_texture_rect(tex, Rect2{(box - sz) * 0.5, sz});
}

}  // namespace pz
