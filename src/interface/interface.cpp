#include "interface/interface.hpp"

#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "screens/qvr_intro.hpp"
#include "shell/main.hpp"

namespace pz {

Interface::Interface() : CanvasItem("Interface") {}

void Interface::clear() {
    if (intro_) {
        intro_->free_now();
        intro_ = nullptr;
    }
    modal_kind.clear();
    control_rects.clear();
    if (game) {
        game->hud_stats = nullptr;
        game->hint_text = nullptr;
    }
    queue_redraw();
}

void Interface::rebuild() {
    clear();
    ++rebuilds_;
    if (!game) return;
    if (game->page == "intro") {
        intro_ = add<QvrIntro>();
        intro_->skippable = game->store.data.intro_seen;
        if (Viewport* vp = game->host.viewport()) intro_->set_size(vp->visible_size());
        Game* g = game;
        intro_->finished.connect(this, [g] { g->_intro_done(); });
    }
    queue_redraw();
}

void Interface::update_loading() { queue_redraw(); }
void Interface::reveal_startup_loading() { queue_redraw(); }

bool Interface::close_dialog() {
    if (modal_kind == "quit") {
        if (game) game->cancel_quit();
        return true;
    }
    if (modal_kind == "tutorial") return true;
    return false;
}

void Interface::_dismiss_modal() {
    modal_kind.clear();
    queue_redraw();
}

void Interface::open_tutorial(const std::string& key, const std::vector<std::string>& lesson, bool) {
    modal_kind = "tutorial";
    queue_redraw();
}

void Interface::unlock_effect() {
    modal_kind = "unlock";
    queue_redraw();
}

void Interface::open_quit_dialog() {
    modal_kind = "quit";
    queue_redraw();
}

void Interface::game_over(const std::string& reason) {
    exclaim_ = "ADUH!";
    exclaim_until_ = game && game->tree() ? game->tree()->time() + 0.55 : 0;
    queue_redraw();
}

void Interface::refresh_ad_state(const std::string&) { queue_redraw(); }
void Interface::pulse_gameplay_star(int) { queue_redraw(); }

void Interface::_draw() {
    if (!game) return;
    Font font = Font::default_font();
    Vec2 size{1280, 720};
    if (Viewport* vp = game->host.viewport()) size = vp->visible_size();
    const std::string& page = game->page;
    if (page == "intro") return;
    Color ink = Color::hex("fff3d6");
    Color outline = Color::hex("1b2140");
    if (page == "splash" || page == "loading") {
        draw_string(font, {size.x / 2 - 200, size.y / 2 - 40}, "PIPOLO ZAN", 64, ink, 4, outline);
        Rect2 bar{{size.x / 2 - 240, size.y / 2 + 20}, {480, 22}};
        draw_rect(bar, Color::hex("1b2140"));
        draw_rect({bar.position, {bar.size.x * std::clamp(game->loading_progress, 0.0, 1.0), bar.size.y}},
                  Color::hex("ffc93c"));
        std::string pct = game->loading_indeterminate ? "..." : strf("%d%%", static_cast<int>(game->loading_progress * 100));
        draw_string(font, {bar.position.x, bar.end().y + 34}, pct + "  " + game->loading_note, 22, ink);
    } else if (page == "menu") {
        draw_string(font, {60, 90}, "PIPOLO ZAN", 56, ink, 4, outline);
        draw_string(font, {60, 140}, game->store.profile_name(), 24, ink);
        draw_string(font, {60, 176}, strf("Coin %lld   Token %lld   Diamond %lld", static_cast<long long>(game->store.data.coins),
                                          static_cast<long long>(game->store.data.tokens),
                                          static_cast<long long>(game->store.data.diamonds)), 22, ink);
        Rect2 play{{size.x / 2 - 150, size.y - 170}, {300, 90}};
        draw_rect(play, Color::hex("ff8b5c"));
        draw_string(font, {play.position.x + 92, play.position.y + 60}, "MAIN", 40, ink, 3, outline);
    } else {
        draw_string(font, {60, 90}, page, 40, ink, 3, outline);
    }
    if (modal_kind == "quit") {
        draw_rect({{0, 0}, size}, Color(0, 0, 0, 0.55f));
        draw_string(font, {size.x / 2 - 180, size.y / 2}, "Keluar dari game?", 40, ink, 3, outline);
    }
}

}  // namespace pz
