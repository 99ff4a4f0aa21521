/*
 * Ties a canvas texture to a view's GL texture without copying pixels. view_texture() makes the
 * texture once, keeps it in the view's metadata and lets texture_changed run sync();
 * add_view_sprite() puts a sprite on top and listens to the same signal for size changes.
 */
#include "engine/view3d/view_texture.hpp"

#include <algorithm>

#include "engine/view3d/view3d.hpp"

namespace pz {

namespace {
constexpr const char* META_KEY = "pz_view_texture";

// Calls set_native() only when the id, the size or the picture's place in the target differs, so a
// new frame drawn into the same texture changes nothing here.
void sync(const View3D& view, Texture& tex) {
    const Texture::NativeRect a =
        Texture::native_rect_for(std::max(0, view.texture_width()), std::max(0, view.texture_height()),
                                 view.texture_x(), view.texture_y(), view.texture_full_width(),
                                 view.texture_full_height());
    const Texture::NativeRect& b = tex.native_rect();
    if (tex.native() != view.texture_id() || tex.width() != view.texture_width() ||
        tex.height() != view.texture_height() || a.u0 != b.u0 || a.v0 != b.v0 || a.su != b.su || a.sv != b.sv) {
        tex.set_native(view.texture_id(), view.texture_width(), view.texture_height(), view.texture_x(),
                       view.texture_y(), view.texture_full_width(), view.texture_full_height());
    }
}
}  // namespace

TexturePtr view_texture(View3D& view) {
    if (auto t = view.get_meta<TexturePtr>(META_KEY)) return t;
    auto tex = Texture::from_image(Image{}, TextureFilter::Linear);
    View3D* v = &view;
    std::weak_ptr<Texture> weak = tex;
    // The raw pointer is good because the signal belongs to the view itself. The weak handle keeps
    // the connection from owning the texture.
    view.texture_changed.connect([v, weak] {
        if (auto t = weak.lock()) sync(*v, *t);
    });
    // The view may have drawn before this call, and no signal would come for that frame.
    sync(view, *tex);
    view.set_meta(META_KEY, tex);
    return tex;
}

Sprite2D* add_view_sprite(Node& parent, View3D& view, std::string name) {
    TexturePtr tex = view_texture(view);
    auto* sprite = parent.add<Sprite2D>(std::move(name), tex);
    sprite->set_blend_mode(BlendMode::Premultiplied);
    NodeRef<Sprite2D> ref(sprite);
    View3D* v = &view;
    // The sprite's rectangle comes from the texture's size, so a new size redraws it.
    auto last = std::make_shared<std::pair<int, int>>(tex->width(), tex->height());
    // The connection can outlast the sprite, hence the NodeRef. Going from 256 x 256 to 512 x 256
    // queues a redraw; another frame at 256 x 256 does not.
    view.texture_changed.connect([ref, v, last] {
        Sprite2D* s = ref.get();
        if (!s) return;
        const std::pair<int, int> now{v->texture_width(), v->texture_height()};
        if (now != *last) {
            *last = now;
            s->queue_redraw();
        }
    });
    return sprite;
}

}  // namespace pz
