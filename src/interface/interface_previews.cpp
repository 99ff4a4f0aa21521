// Live hero previews, which follow the graphics settings, and portraits,
// which the interface asks for through a queue of at most two renders.
#include <algorithm>
#include <cmath>

#include "engine/ui/texture_rect.hpp"
#include "heroes/avatar_frame.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "interface/celebration.hpp"
#include "interface/interface.hpp"
#include "screens/journey_ui.hpp"
#include "shell/graphics_options.hpp"
#include "shell/main.hpp"
#include "shell/render_cache.hpp"

namespace pz {

// Gives a live stage when `large` is set, otherwise a still picture that the portrait queue fills
// in later. The parent owns the widget either way; `previews` keeps only a reference to the live
// ones, so that a settings change can reach them.
Control* Interface::preview(Node* parent, int id, bool large, const std::function<void(CosmeticPreview*)>& before) {
    if (!game || !parent) return nullptr;
    if (large) {
        auto* p = new CosmeticPreview();
        p->skin_id = id;
        // A copy: the preview never writes the record's outfit.
        p->outfit = id == game->store.data.skin ? game->store.data.outfit : ProgressStore::OUTFIT();
        p->mode = "idle";
        p->motion_enabled = game->store.data.settings.motion;
        p->set_custom_minimum_size({0, 260});
        p->set_h_size_flags(SIZE_EXPAND_FILL);
        _configure_preview_graphics(p);
        // The hook runs after the defaults and before the node joins its parent, so it can
        // override anything set above.
        if (before) before(p);
        parent->add_child(std::unique_ptr<Node>(p));
        previews.push_back(NodeRef<CosmeticPreview>(p));
        return p;
    }
    auto* pic = parent->add<TextureRect>();
    pic->set_name("Portrait");
    pic->set_custom_minimum_size({0, 150});
    pic->set_h_size_flags(SIZE_EXPAND_FILL);
    pic->set_stretch_mode(TextureRect::Stretch::KeepAspectCentered);
    pic->set_ignore_texture_size(true);
    pic->set_mouse_filter(MouseFilter::Ignore);
    if (TexturePtr t = _portrait_texture(id)) {
        pic->set_texture(t);
        return pic;
    }
    auto* spin = pic->add<PawSpinner>();
    spin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The page may be rebuilt while the render runs, so the callback holds references it can test
    // instead of raw pointers. A null texture still removes the spinner and leaves the picture
    // empty.
    NodeRef<TextureRect> pref(pic);
    NodeRef<PawSpinner> sref(spin);
    _request_portrait(id, NodeRef<Node>(pic), [pref, sref](TexturePtr t) {
        if (TextureRect* p = pref.get(); p && t) p->set_texture(t);
        if (PawSpinner* s = sref.get()) s->queue_free();
    });
    return pic;
}

void Interface::_configure_preview_graphics(CosmeticPreview* stage) {
    if (!stage || !game) return;
    // The tier indexes the preview tables, so it is clamped first: a tier of 3 reads entry 2. The
    // frame rate is the lower of the game's cap and the table's entry.
    const int tier = std::clamp(game->quality_tier(), 0, 2);
    const size_t i = static_cast<size_t>(tier);
    stage->apply_render_profile(GraphicsOptions::PREVIEW_SIZE[i],
                                std::min(game->frame_cap(), GraphicsOptions::PREVIEW_FPS[i]),
                                game->graphics_value("graphics_shadows") == "on", tier == 2,
                                game->effects_level > 0);
}

void Interface::apply_preview_graphics() {
    for (const auto& p : previews)
        if (CosmeticPreview* c = p.get()) _configure_preview_graphics(c);
    _configure_spin_graphics(_spin_ctl.wheel.get(), _spin_ctl.card.get());
    if (built_page == "settings") _refresh_graphics_chips();
    _refresh_lobby_effects();
    if (JourneyScreen* j = journey.get()) j->configure();
}

TexturePtr Interface::_portrait_texture(int id) const {
    return game && game->render_cache ? game->render_cache->texture(id) : nullptr;
}

void Interface::_bind_portrait(AvatarFrame* frame, int id) {
    if (!frame) return;
    frame->set_meta("skin", id);
    frame->set_texture(_portrait_texture(id));
    // Only ever switches animation off; with motion enabled the frame keeps its own setting.
    if (game && !game->store.data.settings.motion) frame->animate = false;
    if (frame->texture) return;
    portrait_frames_.push_back(NodeRef<AvatarFrame>(frame));
    // Connects once per render cache. Without this test each bound frame would add another
    // connection, and one finished render would run the handler many times.
    if (game && game->render_cache && portrait_source_ != game->render_cache) {
        portrait_source_ = game->render_cache;
        portrait_conn_ = game->render_cache->rendered.connect(this, [this](int rid) { _on_portrait_rendered(rid); });
    }
    // No callback is passed: the frame waits in `portrait_frames_` and gets its texture from the
    // rendered signal.
    _request_portrait(id, NodeRef<Node>(frame));
}

void Interface::_on_portrait_rendered(int id) {
    TexturePtr t = _portrait_texture(id);
    if (!t) return;
    std::erase_if(portrait_frames_, [&](const NodeRef<AvatarFrame>& r) {
        AvatarFrame* f = r.get();
        if (!f) return true;
        // The id is read from the frame's meta, not from the time of the request, so a frame bound
        // again to another skin keeps waiting for that one. Dead and served frames leave the list.
        if (f->get_meta<int>("skin", -1) != id) return false;
        f->set_texture(t);
        return true;
    });
}

void Interface::_request_portrait(int id, NodeRef<Node> target, std::function<void(TexturePtr)> done) {
    // An id from a record or a peer that names no skin renders nothing.
    const bool known = game && game->skin_entry(id) != nullptr;
    if (!known || !game->render_cache) {
        if (done) done(nullptr);
        return;
    }
    PortraitRequest req{id, std::move(target), std::move(done)};
    // A free slot alone is not enough: while others wait, a new request joins the back, which
    // keeps the order first come, first served.
    if (_portrait_jobs < MAX_PORTRAIT_JOBS && portrait_wait_.empty()) _start_portrait(std::move(req));
    else portrait_wait_.push_back(std::move(req));
}

void Interface::_start_portrait(PortraitRequest req) {
    if (!req.target.alive()) {
        if (req.done) req.done(nullptr);
        return;
    }
    // The same skin may have been rendered while this request waited; it is then answered without
    // taking a slot.
    if (TexturePtr t = _portrait_texture(req.id)) {
        if (req.done) req.done(t);
        return;
    }
    // Counted before the render starts, so the count is right even if the callback were to run at
    // once.
    ++_portrait_jobs;
    NodeRef<Interface> self(this);
    game->render_cache->render(req.id, [self, done = std::move(req.done)](TexturePtr t) {
        // Every exit of a render gives its slot back, portrait or none.
        if (Interface* ui = self.get()) ui->_portrait_jobs = std::max(0, ui->_portrait_jobs - 1);
        if (done) done(t);
    });
}

void Interface::_pump_portraits() {
    // Requests whose widget is gone end without a render.
    std::erase_if(portrait_wait_, [](PortraitRequest& r) {
        if (r.target.alive()) return false;
        if (r.done) r.done(nullptr);
        return true;
    });
    // A request answered from the cache or dropped takes no slot, so the loop goes on. With one of
    // two slots busy and three waiting, the first of them cached, the second starts and the third
    // stays.
    while (_portrait_jobs < MAX_PORTRAIT_JOBS && !portrait_wait_.empty()) {
        PortraitRequest req = std::move(portrait_wait_.front());
        portrait_wait_.erase(portrait_wait_.begin());
        _start_portrait(std::move(req));
    }
}

}  // namespace pz
