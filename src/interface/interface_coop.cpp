// The co-op room page (create, find and join a room; the room's players; the
// host's start) and the emote bar that the HUD's smile button opens.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/ui/ui.hpp"
#include "heroes/avatar_frame.hpp"
#include "interface/emote_icon.hpp"
#include "interface/interface.hpp"
#include "multiplayer/emotes.hpp"
#include "multiplayer/net_coop.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

constexpr double LEFT_PANEL = 430.0;
constexpr double BAR_TOP = 120.0;
constexpr double EMOTE_BUTTON = 68.0;

// The bar places itself once its size is known, one frame after it opens.
class EmoteBar : public PanelContainer {
public:
    // Set by _toggle_emotes() right after the bar is added. While it is null, _process() returns
    // early and the bar stays transparent.
    Interface* layer = nullptr;
    bool placed = false;

    // Starts at alpha 0 because the container has no laid-out size yet; drawn at once, the bar
    // would show in the wrong place for a frame.
    EmoteBar() {
        set_name("EmoteBar");
        set_modulate(Color(1, 1, 1, 0));
        set_process(true);
    }
    // Runs its placement once, then switches itself off. The x is the safe area's left edge plus
    // half the spare width: a 400 px bar in a safe area that starts at 40 and is 1200 wide lands
    // at 40 + 400 = 440. Rounding keeps it on a whole pixel.
    void _process(double) override {
        if (placed || !layer) return;
        placed = true;
        const Rect2 safe = layer->safe_rect();
        const Vec2 s = size();
        set_position({std::round(safe.position.x + (safe.size.x - s.x) * 0.5), safe.position.y + BAR_TOP});
        set_modulate(Color(1, 1, 1, 1));
        set_process(false);
    }
};

}  // namespace

// Folds a burst of network signals into one rebuild: the first sets the flag and defers the work,
// and later ones return until that work has run.
void Interface::_coop_changed() {
    if (!game || game->page != "coop" || coop_rebuild_queued_) return;
    coop_rebuild_queued_ = true;
    call_deferred([this] {
        // Cleared before the checks below, so an early return cannot block later requests. The
        // page is tested again because the player may have left it between the signal and this
        // call.
        coop_rebuild_queued_ = false;
        if (!game || game->page != "coop" || built_page != "coop") return;
        // A rebuild replaces the address field, so focus is carried to the new one by its name in
        // hud_refs; otherwise a change in the room would interrupt typing.
        _rebuild_keeping_focus("coop_address");
    });
}

void Interface::_build_coop() {
    Game* g = game;
    NetCoop* net = g->net;
    // This function runs on each rebuild, and connecting each time would stack up handlers. The
    // flag also stays false while there is no net, so a later build can still subscribe.
    if (net && !coop_subscribed_) {
        // For the rest of the run: the page follows the room while it shows.
        coop_subscribed_ = true;
        net->peers_changed.connect(this, [this] { _coop_changed(); });
        net->rooms_changed.connect(this, [this] { _coop_changed(); });
        net->status_changed.connect(this, [this](const std::string&) { _coop_changed(); });
    }
    // Going back keeps the room: a hosted room stays announced, a guest stays in it.
    header("Main Bareng (Co-op)", [g] { g->show_menu(); });

    auto [left, right] = _room_panels(LEFT_PANEL, "RoomPanel", "PlayersPanel");

    label("1. Semua HP sambung ke WiFi/hotspot yang sama.\n2. Satu orang BUAT ROOM.\n"
          "3. Teman tekan CARI ROOM atau ketik IP host.\n"
          "4. Host tekan MULAI. Bawa kunci, naik ke kepala teman, injak tombol bareng!",
          left, 16, WHITE, true)
        ->set_name("Steps");

    // False without a net object too, so the else branches below may use net without a null test.
    const bool in_room = net && net->active;
    if (!in_room) {
        // The handlers read g->net again when pressed instead of keeping the pointer seen at build
        // time. The rebuild() after the call switches the page between its two layouts if the room
        // state changed.
        Button* make = button("BUAT ROOM", left, [this, g] {
            if (g->net) g->net->host();
            rebuild();
        }, true);
        _compact(make, 62);
        Button* find = button("CARI ROOM", left, [this, g] {
            if (g->net) g->net->search();
            rebuild();
        });
        _compact(find, 62);
        HBoxContainer* join_row = row(left, 10);
        LineEdit* field = _address_field(join_row, coop_ip, "IP host, mis. 192.168.43.1");
        field->set_h_size_flags(SIZE_EXPAND_FILL);
        // coop_ip mirrors each edit and fills the field on the next build, so a half-typed address
        // survives a rebuild.
        field->text_changed.connect(this, [this](const std::string& t) { coop_ip = t; });
        hud_refs["coop_address"] = NodeRef<Control>(field);
        Button* join = button("GABUNG", join_row, [this, g] {
            if (g->net) g->net->join(coop_ip);
            rebuild();
        });
        _compact(join, 52);
        join->set_h_size_flags(SIZE_FILL);
        join->set_custom_minimum_size({130, 52});
    } else {
        if (net->is_host) {
            // The count is fixed when the button is built; peers_changed leads to a rebuild, which
            // brings it up to date.
            Button* start = button(strf("MULAI (%d pemain)", static_cast<int>(net->players.size())), left,
                                   [g] {
                                       if (g->net) g->net->start_game();
                                   },
                                   true);
            _compact(start, 64);
            start->set_name("Start");
        }
        Button* out = button("KELUAR ROOM", left, [this, g] {
            if (g->net) g->net->leave();
            rebuild();
        });
        _compact(out, 54);
    }
    Label* status = label(net ? net->status : std::string(), left, 16, LIME, true);
    status->set_name("Status");
    hud_refs["coop_status"] = NodeRef<Control>(status);

    if (in_room) {
        label("PEMAIN DI ROOM", right, 18, LIME)->set_name("PlayersHeading");
        // ids() sets the order of the rows, while the details come from the players map; an id
        // without an entry there is skipped.
        for (int id : net->ids()) {
            auto it = net->players.find(id);
            if (it == net->players.end()) continue;
            HBoxContainer* line = row(right, 14);
            line->set_name(strf("Player%d", id));
            auto* frame = line->add<AvatarFrame>();
            frame->set_custom_minimum_size({64, 64});
            // Keeps the frame index within 0 to 8 whatever the player record holds: 12 becomes 8
            // and -1 becomes 0.
            frame->border = std::clamp(it->second.border, 0, 8);
            _bind_portrait(frame, it->second.skin);
            Label* name = title_label(it->second.name + (id == 1 ? "  (HOST)" : ""), line, 22);
            name->set_outline_size(5);
            name->set_v_size_flags(SIZE_SHRINK_CENTER);
        }
    } else {
        label("ROOM DITEMUKAN", right, 18, LIME)->set_name("RoomsHeading");
        if (!net || net->rooms.empty()) {
            label("Belum ada. Tekan CARI ROOM, atau ketik IP host di kiri.", right, 16, SOFT, true)
                ->set_name("NoRooms");
        } else {
            for (const std::string& address : net->room_order()) {
                auto it = net->rooms.find(address);
                if (it == net->rooms.end()) continue;
                // The address is captured by value, since the loop's reference does not last until
                // the press.
                Button* b = button(strf("%s  \u2022  %d pemain", it->second.name.c_str(), it->second.count), right,
                                   [this, g, address] {
                                       if (g->net) g->net->join(address);
                                       rebuild();
                                   });
                _compact(b, 58);
            }
        }
    }
}

// Opens the bar, or closes it if it is already open. Closing works without a game; opening needs
// one for the owned emotes.
void Interface::_toggle_emotes() {
    if (Control* open = emote_bar.get()) {
        // Reset before the removal, so the bar already counts as closed. The node goes to _stash()
        // because this can run from the press of a button inside that same bar.
        emote_bar.reset();
        if (Node* p = open->parent()) _stash(p->remove_child(open));
        return;
    }
    if (!game) return;
    auto* bar = add<EmoteBar>();
    bar->layer = this;
    StyleBoxFlat face = _style(Color(0.13f, 0.11f, 0.27f, 0.9f), Color::hex("ffc93c"), 18);
    face.set_shadow_size(0);
    bar->set_panel_style(face);
    auto* icons = row(bar, 8);
    icons->set_name("EmoteRow");
    StyleBoxFlat flat(Color(1, 1, 1, 0));
    flat.set_draw_center(false);
    StyleBoxFlat lit(Color(1, 1, 1, 0.12f));
    lit.set_corner_radius_all(14);
    Game* g = game;
    for (const std::string& id : game->store.data.emotes_owned) {
        // Owned ids that Emotes does not know get no button, so a save with such an id still opens
        // a usable bar.
        if (!Emotes::is_known_id(id)) continue;
        auto* b = icons->add<Button>("");
        b->set_name("Emote_" + id);
        b->set_custom_minimum_size({EMOTE_BUTTON, EMOTE_BUTTON});
        // Without focus, tapping an emote does not take keyboard focus away from play.
        b->set_focus_mode(FocusMode::None);
        b->set_style_all(flat);
        b->set_style(ButtonState::Hover, lit);
        b->set_style(ButtonState::Pressed, lit);
        auto* icon = b->add<EmoteIcon>(id);
        icon->set_anchors_preset(LayoutPreset::FullRect);
        // An inset of 6 on each side leaves a 56 px icon in the 68 px button.
        icon->set_offsets(6, 6, -6, -6);
        _wire(b, [this, g, id] {
            g->send_emote(id);
            // The test matters because _toggle_emotes() would open a new bar if this one were
            // already gone after send_emote().
            if (emote_bar.alive()) _toggle_emotes();
        });
    }
    emote_bar = NodeRef<Control>(bar);
}

}  // namespace pz
