/*
 * Polls the depot every frame for a packaged picture while the box is near view, then turns its
 * own processing off once the picture has arrived.
 */
#include "screens/lazy_texture.hpp"

#include "engine/ui/scroll_container.hpp"
#include "shell/asset_depot.hpp"

namespace pz {

LazyTexture::LazyTexture() {
    set_name("LazyTexture");
    set_mouse_filter(MouseFilter::Ignore);
}

LazyTexture::LazyTexture(AssetDepot* d, std::string s) : LazyTexture() {
    depot = d;
    source = std::move(s);
}

void LazyTexture::_ready() { set_process(texture() == nullptr); }

bool LazyTexture::near_view() const {
    const Rect2 mine = global_rect();
    // The walk checks every ancestor, so inside nested lists the box must be within MARGIN of each
    // one's view; with no list around it, it counts as near.
    for (const Node* n = parent(); n; n = n->parent())
        if (auto* list = dynamic_cast<const ScrollContainer*>(n); list && !list->global_rect().grow(MARGIN).intersects(mine))
            return false;
    return true;
}

void LazyTexture::_process(double) {
    if (!depot || source.empty() || !near_view()) return;
    if (TexturePtr t = depot->texture_ready(source)) {
        set_texture(std::move(t));
        set_process(false);
    }
}

}  // namespace pz
