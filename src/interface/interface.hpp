#pragma once
// The interface layer: one full-screen control on the hub's front layer. It
// builds the page the hub names (`game->page`), the in-level HUD and every
// dialog, from scratch on every rebuild, and calls the hub back for every
// action. The layer itself lets the pointer through; only its widgets take it.
// One class over several files:
//   interface.cpp          router, teardown, modal frame, per-frame step
//   interface_kit.cpp      the look: labels, buttons, cards, plates, headers
//   interface_startup.cpp  studio intro, title and level loading screens
//   interface_hud.cpp      the in-level HUD and its touch pads
//   interface_dialogs.cpp  pause, out of lives, victory, quit, tutorial, costume
//   interface_menus.cpp    lobby, world map, level list, level preview
//   interface_pages.cpp    collection, wardrobe, shops, settings and the rest
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Button;
class Game;
class HudIcon;
class Label;
class LoadingCard;
class PanelContainer;
class QvrIntro;
class BoxContainer;
class VBoxContainer;
class HBoxContainer;

class Interface : public Control {
public:
    // Pads of the HUD: 140 × 140 for moving, 164 × 164 for jumping, times the
    // button size setting (never below 0.8).
    static constexpr double MOVE_PAD = 140.0, JUMP_PAD = 164.0, MIN_PAD_SCALE = 0.8;
    static constexpr double STAR_PULSE = 0.35;
    static constexpr double REVEAL_SECONDS = 0.30, REVEAL_SECONDS_STILL = 0.18;

    Interface();
    ~Interface() override;
    Game* game = nullptr;  // set before it enters the tree

    // Frees the current page (and any dialog) and builds the one named by game->page.
    void rebuild();
    // Removes every control and dialog and forgets the page's widgets.
    void clear();
    // The title or loading screen shows the hub's loading fields now.
    void update_loading();
    // A veil in the studio intro's colour over the title screen, fading out.
    void reveal_startup_loading();
    // Previews follow the graphics settings; this build has no hero previews
    // yet, so only the settings page's choices are refreshed (by a rebuild).
    void apply_preview_graphics();

    // Dialogs. `modal_kind` names the open one ("" when none).
    std::string modal_kind;
    // Closes a closable dialog: the quit dialog is cancelled; a tutorial keeps
    // its dialog but takes the request. False when no such dialog is open
    // (also for the pause, out-of-lives and victory dialogs, which the hub
    // answers itself).
    bool close_dialog();
    void _dismiss_modal();
    // `lesson` is its title and text; the diagram shows when `diagram` is set
    // or the lesson is shorter than two items.
    void open_tutorial(const std::string& key, const std::vector<std::string>& lesson, bool diagram = true);
    void unlock_effect();
    void open_quit_dialog();
    // A big exclamation in the middle of the screen, gone after about half a second.
    void game_over(const std::string& reason);
    // The out-of-lives dialog's advert button and note; nothing when it is not open.
    void refresh_ad_state(const std::string& note = "");
    void pulse_gameplay_star(int index);

    std::string message;  // shown by the shop pages
    // Safe-area insets (left, top, right, bottom) that replace the device's.
    std::optional<std::array<double, 4>> safe_override;
    // The safe area in viewport units.
    Rect2 safe_rect() const;

    // The HUD's touch pads by action, in the order the hub tests them
    // ("left", "right", "jump"); empty outside the HUD.
    std::vector<std::pair<std::string, NodeRef<Control>>> control_rects;
    // A pad's rectangle on screen (viewport units); none when there is no such pad.
    std::optional<Rect2> control_rect(std::string_view action) const;
    // The action of the first pad whose rectangle holds the point; "" on none.
    std::string pad_at(Vec2 point) const;

    // Named live widgets of the current page ("play_now", "hint_panel", "heart0" ...).
    std::map<std::string, NodeRef<Control>, std::less<>> hud_refs;
    Control* ref(std::string_view name) const;
    // The first visible, enabled button under the layer whose text is `text`.
    Button* find_button(std::string_view text) const;
    // Every text the layer shows now (labels and buttons), in tree order.
    std::vector<std::string> shown_texts() const;

    QvrIntro* intro() const;
    const std::string& built_page() const { return built_page_; }
    int rebuild_count() const { return rebuilds_; }
    // The exclamation of the last game_over while it shows; "" otherwise.
    std::string exclamation() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

    // ---- the look ---------------------------------------------------------------------
    const Font& body_font() const { return body_; }
    const Font& display_font() const { return display_; }

private:
    using Action = std::function<void()>;

    // ---- router and frame (interface.cpp) ----------------------------------------------
    void _request_rebuild();
    void _route();
    Control* _page_frame(bool veil);
    void _stash(std::unique_ptr<Node> node);
    bool _motion() const;
    // Opens the modal frame: a shade that takes the pointer and a centred
    // card; returns the card's column for the content.
    VBoxContainer* _modal(const std::string& title, const std::string& subtitle, double width = 560);

    // ---- kit (interface_kit.cpp) ---------------------------------------------------------
    Label* label(const std::string& text, Node* parent, double size = 21, bool wrap = false);
    Label* title_label(const std::string& text, Node* parent, double size = 44);
    Button* button(const std::string& text, Node* parent, Action on_press, bool primary = false);
    void _paint(Button* b, Color tint, bool primary = false, double radius = 14);
    void _compact(Button* b, double height = 64);
    void _fix_disabled(Node* root);
    VBoxContainer* card(Node* parent, double gap = 12);
    HBoxContainer* row(Node* parent, double gap = 14);
    Control* spacer(Node* parent, bool expand_h = true, bool expand_v = true);
    void header(const std::string& title, Action back = {});
    Control* currency_plate(Node* parent, const std::string& kind, const std::string& value,
                            const std::string& ref_name = "", bool compact = false);
    void message_line(Node* parent);

    // ---- start-up pages (interface_startup.cpp) ------------------------------------------------
    void _build_intro();
    void _build_loading_screen(bool level_mode);

    // ---- HUD (interface_hud.cpp) ------------------------------------------------------------
    void _build_hud();
    void _build_pads(Control* page);
    void _hud_step(double dt);

    // ---- dialogs (interface_dialogs.cpp) ---------------------------------------------------
    void _pause_dialog();
    void _out_of_lives();
    void _victory();
    void _victory_special();

    // ---- menu pages (interface_menus.cpp, interface_pages.cpp) --------------------------------
    void _build_menu();
    void _build_worlds();
    void _build_levels();
    void _build_level_preview();
    void _build_store();
    void _build_wardrobe();
    void _build_coin_shop();
    void _build_shop();
    void _build_settings();
    void _build_statistics();
    void _build_profile();
    void _build_leaderboard();
    void _build_coop();
    void _build_online();

    Font body_, display_;
    std::shared_ptr<class Theme> theme_;
    VBoxContainer* stack_ = nullptr;   // the page's column inside the safe margin
    double content_width_ = 0;
    std::vector<NodeRef<Node>> modal_roots_;
    std::vector<std::unique_ptr<Node>> doomed_;  // removed this frame, destroyed after it
    bool doom_scheduled_ = false;
    int tint_ = 0;
    std::string built_page_;
    int rebuilds_ = 0;
    bool rebuild_scheduled_ = false;
    ScopedConnection viewport_conn_;

    NodeRef<Control> intro_host_;
    NodeRef<LoadingCard> loading_;
    NodeRef<Button> ad_button_;
    NodeRef<Label> ad_note_;
    NodeRef<Control> exclaim_;
    std::string exclaim_text_;
    int star_pulse_index_ = -1;
    double star_pulse_left_ = 0;
    double clock_ = 0;
    // Choices a page keeps across its own rebuilds.
    int store_tab_ = 0, store_page_ = 0, wardrobe_slot_ = 0, shop_tab_ = 0;
};

}  // namespace pz
