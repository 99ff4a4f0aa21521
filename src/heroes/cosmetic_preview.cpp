#include "heroes/cosmetic_preview.hpp"

#include <algorithm>

#include "engine/view3d/view_texture.hpp"
#include "heroes/cat_view.hpp"

namespace pz {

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
        render();
    }
}

void CosmeticPreview::set_cosmetic(int id, const Outfit& clothes) {
    skin_id = id;
    outfit = clothes;
    if (view_) {
        view_->replace_cat(id, clothes);
        render();
    }
}

bool CosmeticPreview::supports_tap_reactions() const { return skin_id >= 24 && skin_id <= 53; }

bool CosmeticPreview::play_tap_reaction(int) { return false; }

void CosmeticPreview::render() {
    if (!view_) return;
    if (view_->cat) view_->cat->pose(t_, mode, 0.0, 1.0, 1.0 / std::max(1, cadence));
    view_->request_frame();
    ++renders;
}

void CosmeticPreview::_process(double dt) {
    if (scrolling || covered || !motion_enabled || !is_visible_in_tree()) return;
    t_ += dt;
    since_ += dt;
    if (since_ + 1e-9 >= 1.0 / cadence) {
        since_ = 0;
        render();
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
