// The online race around the race client: the page where the player types
// the server's address and searches for opponents, the map reel that spins
// to the drawn map and counts down to the start, and the race results.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/ui.hpp"
#include "heroes/avatar_frame.hpp"
#include "interface/celebration.hpp"
#include "interface/gacha_reel.hpp"
#include "interface/interface.hpp"
#include "multiplayer/net_online.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

constexpr double LEFT_PANEL = 470.0;
constexpr double GACHA_WIDTH = 980.0, RESULTS_WIDTH = 760.0;
constexpr double REEL_HEIGHT = 170.0, SPINNER_HEIGHT = 60.0;
constexpr double GACHA_AVATAR = 76.0, RESULT_AVATAR = 56.0;
// After the reel has landed: three steps of the countdown, then the start.
constexpr double COUNT_STEP = 0.6, COUNT_LAST = 0.5;

std::string level_name(const Game& g, int index) {
    if (index < 0 || index >= static_cast<int>(g.levels.size())) return "";
    return to_title_case(g.levels[static_cast<size_t>(index)].name);
}

}  // namespace

// ---- the page -----------------------------------------------------------------------------------------------------

void Interface::_online_refresh() {
    if (online_rebuild_queued_) return;
    online_rebuild_queued_ = true;
    call_deferred([this] {
        online_rebuild_queued_ = false;
        _online_rebuild();
    });
}

void Interface::_online_rebuild() {
    if (!game || game->page != "online" || built_page != "online" || !modal_kind.empty()) return;
    _rebuild_keeping_focus("online_address");
}

void Interface::_build_online() {
    Game* g = game;
    NetOnline* net = g->online;
    if (net && !online_subscribed_) {
        // For the rest of the run: the page follows the client while it shows.
        online_subscribed_ = true;
        net->changed.connect(this, [this] { _online_refresh(); });
    }
    // Going back keeps the connection and the queue: a match found meanwhile
    // opens the reel over whatever page shows.
    header("Balap Online", [g] { g->show_menu(); });

    auto [left, right] = _room_panels(LEFT_PANEL, "SearchPanel", "StatsPanel");

    label("Ketemu pemain acak, map dipilih lewat GACHA, lalu balapan ke pintu finis! "
          "Juara 1 dapat 120 coin + 3 diamond.",
          left, 17, WHITE, true)
        ->set_name("Intro");
    label("ALAMAT SERVER", left, 14, LIME)->set_name("AddressHeading");
    // Documentation-only examples: nobody's real server.
    LineEdit* field = _address_field(left, g->store.data.server_addr, "mis. 203.0.113.7 atau balap.example.net");
    // Kept in the record at once; written with the next save.
    field->text_changed.connect(this, [g](const std::string& t) { g->store.data.server_addr = t; });
    hud_refs["online_address"] = NodeRef<Control>(field);

    const bool busy = net && (net->in_queue || net->connected);
    if (busy) {
        button("BATAL", left, [this, g] {
            if (g->online) g->online->cancel();
            rebuild();
        });
    } else {
        button("CARI LAWAN", left, [this, g] {
            g->store.save_progress();  // so that the address is stored
            if (g->online) g->online->find_match(g->store.data.server_addr);
            rebuild();
        }, true);
    }
    Label* status = label(net ? net->status : std::string(), left, 18, LIME, true);
    status->set_font(display_font());
    status->set_name("Status");
    hud_refs["online_status"] = NodeRef<Control>(status);
    if (net && net->in_queue) {
        auto* paws = left->add<PawSpinner>();
        paws->set_name("Searching");
        paws->set_custom_minimum_size({0, SPINNER_HEIGHT});
    }

    label("STATISTIK BALAP", right, 18, LIME)->set_name("StatsHeading");
    const std::pair<const char*, int64_t> stats[] = {
        {"Balapan", g->store.data.races},
        {"Juara 1", g->store.data.race_wins},
        {"Level pemain", g->store.player_level()},
    };
    for (const auto& [caption, value] : stats) {
        HBoxContainer* line = row(right, 14);
        Label* name = label(caption, line, 19, SOFT);
        name->set_h_size_flags(SIZE_EXPAND_FILL);
        Label* figure = title_label(strf("%lld", static_cast<long long>(value)), line, 26);
        figure->set_outline_size(5);
    }
    label("Belum punya server? Pakai paket pipolo-zan-server.zip di VPS-mu (panduan ada di dalamnya). "
          "Tanpa server, gunakan MAIN BARENG lewat WiFi.",
          right, 15, SOFT, true)
        ->set_name("ServerNote");
}

// ---- the map reel -------------------------------------------------------------------------------------------------

void Interface::open_gacha(int map_index) {
    if (!game) return;
    _dismiss_modal();
    modal_kind = "gacha";
    NetOnline* net = game->online;
    const int players = net ? static_cast<int>(net->roster.size()) : 0;
    VBoxContainer* col = _modal("GACHA MAP!", strf("%d pemain siap balapan", players), GACHA_WIDTH);
    auto* reel = col->add<GachaReel>();
    reel->set_custom_minimum_size({0, REEL_HEIGHT});
    reel->set_h_size_flags(SIZE_EXPAND_FILL);
    for (const LevelIndexEntry& e : game->levels) reel->names.push_back(to_title_case(e.name));
    reel->target = map_index;
    Label* line = title_label("Memutar...", col, 26);
    line->set_name("GachaLine");
    line->set_font_color(LIME);
    line->set_outline_size(5);
    line->set_h_align(HAlign::Center);
    HBoxContainer* faces = row(col, 14);
    faces->set_name("Racers");
    faces->set_h_size_flags(SIZE_SHRINK_CENTER);
    if (net) {
        for (int id : net->roster_order) {
            auto it = net->roster.find(id);
            if (it == net->roster.end()) continue;
            const PlayerInfo& info = it->second;
            auto* frame = faces->add<AvatarFrame>();
            frame->set_name(strf("Racer%d", id));
            frame->set_custom_minimum_size({GACHA_AVATAR, GACHA_AVATAR});
            frame->border = std::clamp(info.border, 0, AvatarFrame::BORDER_COUNT - 1);
            _bind_portrait(frame, info.skin);
        }
    }
    // The layer owns the countdown, not the reel: a reel freed early (a
    // resize, the back request) still starts the race on time.
    start_task(_gacha_countdown(++_gacha_generation, map_index, NodeRef<Label>(line)));
}

Task Interface::_gacha_countdown(int generation, int map_index, NodeRef<Label> line) {
    co_await seconds(GachaReel::DUR);
    if (generation != _gacha_generation) co_return;
    if (Label* l = line.get()) {
        if (game) game->sound("win");
        l->set_text(strf("MAP: %s!", level_name(*game, map_index).c_str()));
    }
    for (int n = 3; n >= 1; --n) {
        co_await seconds(COUNT_STEP);
        if (generation != _gacha_generation) co_return;
        if (Label* l = line.get()) l->set_text(strf("MULAI DALAM %d...", n));
    }
    co_await seconds(COUNT_LAST);
    if (generation != _gacha_generation || !game) co_return;
    if (modal_kind == "gacha") _dismiss_modal();
    // A match the server ended meanwhile (connection lost) has no race to start.
    if (!game->online || !game->online->in_match) co_return;
    game->start_race(map_index);
}

// ---- the results --------------------------------------------------------------------------------------------------

void Interface::_race_results() {
    modal_kind = "victory";
    Game* g = game;
    NetOnline* net = g->online;
    const bool arrived = net && !net->results.empty();
    const int place = net ? net->my_place : 0;
    std::string title;
    if (arrived) title = place > 0 ? strf("JUARA %d!", place) : "BELUM FINIS...";
    else title = place > 0 ? strf("FINIS #%d!", place) : "FINIS!";
    VBoxContainer* col = _modal(title, arrived ? "Hasil balapan" : "Menunggu pemain lain...", RESULTS_WIDTH);
    // A win always rains confetti, whatever the motion setting.
    if (place == 1) add<Confetti>();

    if (net) {
        VBoxContainer* rows = col->add<VBoxContainer>(8);
        rows->set_name("Results");
        int n = 0;
        for (const RaceResult& r : net->results) {
            ++n;
            const bool finished = r.time > 0;
            HBoxContainer* line = row(rows, 14);
            line->set_name(strf("Row%d", n));
            Label* mark = title_label(finished ? strf("#%d", n) : std::string("-"), line, 28);
            mark->set_font_color(n == 1 ? SUN : WHITE);
            mark->set_outline_size(5);
            mark->set_custom_minimum_size({56, 0});
            mark->set_v_size_flags(SIZE_SHRINK_CENTER);
            auto* frame = line->add<AvatarFrame>();
            frame->set_custom_minimum_size({RESULT_AVATAR, RESULT_AVATAR});
            frame->border = std::clamp(r.border, 0, AvatarFrame::BORDER_COUNT - 1);
            _bind_portrait(frame, r.skin);
            Label* name = title_label(r.name, line, 22);
            name->set_outline_size(5);
            name->set_h_size_flags(SIZE_EXPAND_FILL);
            name->set_v_size_flags(SIZE_SHRINK_CENTER);
            Label* time = label(finished ? Game::_time(r.time) : std::string("tidak finis"), line, 20, LIME);
            time->set_v_size_flags(SIZE_SHRINK_CENTER);
        }
    }
    // While the others still race there is nothing to press: the back request leads to the lobby.
    if (!arrived) return;
    HBoxContainer* reward = _icon_value(col, "coin", strf("+%lld", static_cast<long long>(g->last_reward)), 30);
    reward->set_name("RaceReward");
    reward->set_h_size_flags(SIZE_SHRINK_CENTER);
    HBoxContainer* choices = row(col, 14);
    button("MAIN LAGI", choices, [g] {
        g->show_online();
        if (g->online) g->online->find_match(g->store.data.server_addr);
    }, true);
    button("KE LOBI", choices, [g] {
        if (g->online) g->online->cancel();
        g->show_menu();
    });
}

}  // namespace pz
