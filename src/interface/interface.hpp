#pragma once
// The interface layer: one full-screen control on the hub's front layer. It
// builds the page the hub names (`game->page`), the in-level HUD and every
// dialog, from scratch on every rebuild, and calls the hub back for every
// action. The layer itself lets the pointer through; only its widgets take it.
// One class over several files:
//   interface.cpp          router, teardown, modal frame, safe area and the lookups tests use
//   interface_loop.cpp     the per-frame step: clock, loading host, scrolling flag, coin counter, HUD
//   interface_kit.cpp      the widget kit: labels, buttons, cards, plates, headers, the scroll grid
//   interface_previews.cpp live hero previews and the portrait queue
//   celebration.cpp        confetti, paw spinner and the celebration toast
//   interface_startup.cpp  studio intro, title and level loading screens
//   interface_hud.cpp      the in-level HUD and its touch pads
//   interface_dialogs.cpp  pause, out of lives, quit, tutorial, costume
//   interface_victory.cpp  the victory card, the older victory dialog, special victories
//   interface_lobby.cpp    both lobbies, the hero stage builders they share with other pages,
//                          the lobby's ambience, taps, greeting, settling and hero cycling
//   interface_lobby_dialogs.cpp the currency, activities and other-modes dialogs
//   interface_journey.cpp  the older world map and levels pages, the level preview
//   interface_coop.cpp     the co-op room and the emote bar
//   interface_online.cpp   the online race page, the map reel and the race results
//   interface_settings.cpp settings;  interface_daily.cpp daily gift and quests
//   interface_statistics.cpp achievements and the star chest;  interface_exchange.cpp token exchange
//   interface_profile.cpp  profile and leaderboard;  interface_shop.cpp emotes and sounds
//   interface_spin.cpp     the prize wheel dialog, its odds dialog and the demo advert
//   interface_showroom.cpp both collection pages and the skin preview dialog
//   interface_wardrobe.cpp the dressing room, its slot chooser and the pose buttons
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "interface/interface_look.hpp"
#include "screens/ui_v126_fx.hpp"
#include "screens/catalog.hpp"
#include "shell/progress_record.hpp"

namespace pz {

class AvatarFrame;
class Button;
class CosmeticPreview;
class Game;
struct SkinEntry;
class GridContainer;
class JourneyScreen;
class MarginContainer;
class PanelContainer;
class ScrollContainer;
class TouchScroll;
class UiIcon;
class Label;
class LineEdit;
class LobbyFx;
class LobbyHeroStage;
class StartupScreen;
class QvrIntro;
class BoxContainer;
class VBoxContainer;
class HBoxContainer;
class PremiumSpinWheel;
class SpinRewardCard;
class SpinRewards;
struct SpinOutcome;
class Tween;
class HSlider;

class Interface : public Control {
public:
    // Pads of the HUD: 140 × 140 for moving, 164 × 164 for jumping, times the
    // button size setting (never below 0.8).
    static constexpr double MOVE_PAD = 140.0, JUMP_PAD = 164.0, MIN_PAD_SCALE = 0.8;
    static constexpr double STAR_PULSE = 0.35;
    static constexpr double REVEAL_SECONDS = 0.30, REVEAL_SECONDS_STILL = 0.18;
    static constexpr double MAX_CONTENT = 1560.0, MIN_SIDE = 48.0, TOP_MARGIN = 36.0;
    static constexpr int MAX_PORTRAIT_JOBS = 2;

    Interface();
    ~Interface() override;
    Game* game = nullptr;  // set before it enters the tree

    // ---- the layer (interface.cpp) -------------------------------------------------------
    bool ui_v126 = true;          // the current generation; false after --legacy-ui
    std::string built_page;       // the page of the last build
    bool rebuilding = false;      // a coalesced rebuild waits for the end of the frame
    bool invalidating = false;    // ... after a size change: the settings cache is neither kept nor reused
    // Safe-area insets (left, top, right, bottom) that replace the device's; all 0: the device's.
    std::array<double, 4> safe_override{0, 0, 0, 0};
    NodeRef<class MarginContainer> safe;  // the page's safe margin
    VBoxContainer* stack = nullptr;       // the page stack: builders add their widgets here
    double content_width = 0;
    std::map<std::string, NodeRef<Control>, std::less<>> hud_refs;
    // The HUD's touch pads by action, in the order the hub tests them.
    std::vector<std::pair<std::string, NodeRef<Control>>> control_rects;
    std::vector<NodeRef<TouchScroll>> scrollers;
    std::map<std::string, double, std::less<>> scroll_positions;
    std::vector<NodeRef<CosmeticPreview>> previews;
    std::string modal_kind;
    std::vector<NodeRef<Node>> modal_roots;
    Control* page_cache = nullptr;  // holds a stashed settings page; never processes
    struct SettingsCache {
        std::string key;
        NodeRef<MarginContainer> safe;
        NodeRef<VBoxContainer> stack;
        std::vector<NodeRef<TouchScroll>> scrollers;
        bool stored = false;
        bool empty() const { return !stored; }
    } settings_cache;
    bool settings_building = false;
    int _settings_generation = 0;
    NodeRef<JourneyScreen> journey;
    int _journey_focus = -1;
    std::map<int, double> _journey_scroll;
    NodeRef<StartupScreen> _loading_screen;
    int _tint = 0;
    double shown_coins = -1;
    double clock = 0;
    int _portrait_jobs = 0;
    std::string message;  // shown by the shop pages
    // How the journey screen is made; the stand-in's pages serve "worlds" and
    // "levels" while none is set.
    std::function<std::unique_ptr<JourneyScreen>()> journey_factory;

    // Frees the current page (and any dialog) and builds the one named by game->page.
    void rebuild();
    // Page teardown without a build.
    void clear();
    void _request_rebuild();
    // A rebuild that gives the text field registered as `field` its focus and caret back.
    void _rebuild_keeping_focus(std::string_view field);
    // The safe area in the layer's coordinates.
    Rect2 safe_rect() const;
    std::string _settings_key() const;
    void _restore_scroll();
    void _fix_disabled(Node* root);
    int rebuild_count() const { return rebuilds_; }
    // The settings page calls this when its last stage is built.
    void settings_finished() { settings_building = false; }

    // ---- start-up hosts (interface_startup.cpp; intro() in interface.cpp) ------------------------
    // The mounted loading host re-reads the hub's loading fields; its dots walk by `dt`.
    void update_loading(double dt = 0);
    void reveal_startup_loading();
    QvrIntro* intro() const;

    // ---- previews and portraits (interface_previews.cpp) -----------------------------------------
    // `before` sets up a large preview's fields before it is attached.
    Control* preview(Node* parent, int id, bool large = false, const std::function<void(CosmeticPreview*)>& before = {});
    void _configure_preview_graphics(CosmeticPreview* stage);
    void apply_preview_graphics();
    void _bind_portrait(AvatarFrame* frame, int id);
    // The portrait queue: at most two renders at a time; a request whose
    // target is gone ends without one. `done` gets the portrait or null.
    void _request_portrait(int id, NodeRef<Node> target, std::function<void(TexturePtr)> done = {});
    TexturePtr _portrait_texture(int id) const;
    void _on_portrait_rendered(int id);

    // ---- celebration (celebration.cpp) ---------------------------------------------------------
    void _celebrate(const std::string& title, const std::string& text);

    // ---- dialogs (interface.cpp: the frame; interface_dialogs.cpp, interface_hud.cpp,
    //      interface_coop.cpp: the dialogs) ------------------------------------------------------------
    // Closes a closable dialog: the quit dialog is cancelled; a tutorial keeps
    // its dialog but takes the request. False when no such dialog is open
    // (also for the pause, out-of-lives and victory dialogs, which the hub
    // answers itself).
    bool close_dialog();
    void _dismiss_modal();
    // The showroom variant of the frame: its shade and card face; at the lowest
    // quality tier the collection's card grid hides behind it (layout and scroll kept).
    static Color _showroom_shade();
    StyleBoxFlat _showroom_card_face() const;
    void _hide_showroom_grid(bool hidden);
    // Opens the modal frame (the caller sets modal_kind first): a shade that takes the pointer and a centred
    // card; returns the card's column for the content.
    VBoxContainer* _modal(const std::string& title, const std::string& subtitle, double width = 560,
                          bool spin_panel = false, bool showroom_panel = false);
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
    // Opens the emote bar (the owned emotes and sounds) over the page, or closes it.
    void _toggle_emotes();
    // The address last typed on the co-op room page; kept for the whole run.
    std::string coop_ip;
    NodeRef<Control> emote_bar;  // the open emote bar, or none

    // ---- lobby dialogs and hooks of the capture tour (interface_lobby_dialogs.cpp; the
    //      prize wheel, open_spin and _spin_ctl, is in interface_spin.cpp) -------------------------
    bool gift_prompted = false;  // the lobby's daily gift prompt counts as done
    int showroom_id = -1;        // the skin the showroom opens on; -1 until chosen
    std::string showroom_hero;   // the hero whose skins the showroom lists; "" for all

    // ---- lookups and the frame (interface.cpp; exclamation() in interface_hud.cpp, _process in
    //      interface_loop.cpp) ------------------------------------------------------------------------
    // A pad's rectangle on screen (viewport units); none when there is no such pad.
    std::optional<Rect2> control_rect(std::string_view action) const;
    // The action of the first pad whose rectangle holds the point; "" on none.
    std::string pad_at(Vec2 point) const;

    Control* ref(std::string_view name) const;
    // The first visible, enabled button under the layer whose text is `text`.
    Button* find_button(std::string_view text) const;
    // Every text the layer shows now (labels and buttons), in tree order.
    std::vector<std::string> shown_texts() const;
    // The exclamation of the last game_over while it shows; "" otherwise.
    std::string exclamation() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

    // ---- the spin dialog (interface_spin.cpp) ---------------------------------------------------
    // The centring box of the spin dialogs: its first child at its own minimum
    // size, centred; unlike a plain centring box it never takes that size as
    // its own, so a wrapped line that changes for a moment moves nothing.
    class SpinModalCenter : public Container {
    public:
        SpinModalCenter();
        Vec2 _content_minimum_size() const override { return {}; }

    protected:
        void _sort() override;
    };
    struct SpinControls {
        NodeRef<PremiumSpinWheel> wheel;
        NodeRef<PanelContainer> stage;
        NodeRef<Button> go, close;
        NodeRef<SpinRewardCard> card;
        NodeRef<Label> result;
        std::array<NodeRef<Button>, 2> ads;  // the advert spin, then the coin bonus
        NodeRef<Label> note;
        bool empty() const { return !go.alive() && !wheel.alive() && !card.alive(); }
    };
    bool spin_busy = false;
    std::shared_ptr<SpinRewards> _spin_rewards;  // lives with the layer: it holds the advert credit
    std::shared_ptr<Tween> _spin_tween;
    int _spin_generation = 0;
    SpinControls _spin_ctl;
    // The one way in: the activities dialog (and the capture tour) open the wheel here.
    void open_spin();
    void _open_spin_odds();
    void _close_spin();
    void _cancel_spin_visuals();
    void _configure_spin_graphics(PremiumSpinWheel* wheel, SpinRewardCard* card);
    void _resize_spin_modal();
    void _refresh_spin();
    void _sync_spin_faces();
    void _do_spin(SpinControls controls, bool from_ad);
    void _present_spin_reward(const SpinOutcome& outcome);
    void _unlock_spin(int generation);
    void _spin_ad(bool spin);
    void _spin_sound(PremiumSpinWheel* wheel, const std::string& cue);
    // The four faces (normal, hover, pressed, disabled) of a spin dialog button.
    void _spin_button_style(Button* b, bool main);
    static StyleBoxFlat _spin_panel_style(Color fill, Color rim, double radius, double margin);
    // A demo advert: a shade over everything with a countdown; it grants nothing.
    Task play_demo_ad(double duration);
    bool demo_ad_showing() const { return demo_ad_.alive(); }

    // ---- settings (interface_settings.cpp) -------------------------------------------------------------
    struct SliderRow {
        const char* key;
        const char* caption;
        double Settings::*field;
        double min, max, step;
        bool pixels;  // shown as "%d px", else as a percentage
    };
    struct ToggleRow {
        const char* key;
        const char* caption;
        bool Settings::*field;
    };
    static const std::array<SliderRow, 7> SETTINGS_SLIDERS;
    static const std::array<ToggleRow, 5> SETTINGS_TOGGLES;
    static std::string slider_text(const SliderRow& row, double value);
    // Setting key -> (choice -> its chip), and the status line, of the built graphics section.
    std::map<std::string, std::map<std::string, NodeRef<Button>>> _graphics_chips;
    NodeRef<Label> _graphics_status;
    void _graphics_settings(VBoxContainer* parent);
    void _graphics_group(Node* parent, const std::string& key, const std::string& heading,
                         const std::vector<std::pair<std::string, std::string>>& names);
    void _refresh_graphics_chips();
    HSlider* _settings_slider(VBoxContainer* parent, const SliderRow& row);
    Button* _settings_toggle(VBoxContainer* parent, const ToggleRow& row);

    // ---- daily gift and daily quests (interface_daily.cpp) ------------------------------------------------
    // The two dialogs the lobby's activities open; each closes any open dialog first.
    void open_daily_gift();
    void _claim_gift();
    void open_quests();
    void _claim_quest(const std::string& id);
    // Scales `c` to `to` and back, `half` seconds each way, without end; nothing with motion off.
    void _pulse_forever(Control* c, Vec2 pivot, double to, double half);

    // ---- statistics, achievements and the star chest (interface_statistics.cpp) -----------------------
    struct AchievementStatus {
        std::string id, title, task;
        int64_t value = 0;
        std::array<int64_t, 3> tiers{};
        std::array<int64_t, 3> rewards{};
        int reached = 0;  // goals at or below value
        int claimed = 0;  // tiers paid
    };
    std::vector<AchievementStatus> _achievements() const;
    int _count_perfect() const;
    int _count_fast() const;
    void _achievement_card(Node* parent, const AchievementStatus& status);
    void _claim_achievement(const std::string& id, int tier, int64_t reward);
    // The star chest card in `parent`; nothing once every chest is open.
    void _goal_card(Node* parent);
    // Opens the next chest; a press from a card built for `milestone` opens only that one.
    void _claim_chest(int milestone = 0);
    // A currency icon in the blank that a price text's eight leading spaces leave.
    void _price_icon(Button* b, const std::string& kind);

    // ---- token exchange (interface_exchange.cpp) ------------------------------------------------------------
    VBoxContainer* _shop_card(Node* parent, const std::string& kind, const std::string& amount, Color glow);
    void _buy_tokens(int tokens, int cost);
    void _shop_ad(bool coins);
    static constexpr const char* NOT_SAVED = "Gagal menyimpan. Coba lagi sebentar.";
    // A purchase or claim kept in memory whose save failed: say so (no
    // celebration), rebuild to show the balances, and try the save again.
    void _not_saved();
    // After a claim the store saved: true when the save worked, else the note as above.
    bool _saved_or_noted();

    // ---- profile, leaderboard and emote shop (interface_profile.cpp, interface_shop.cpp) ----------------
    std::string board_tab = "stars";
    std::string shop_tab = "emote";
    // A typed name as it is stored: cleaned, trimmed, at most 14 code points; "" when under 2.
    static std::string profile_name_from(std::string_view typed);
    void _save_profile_name(const std::string& typed);

    // ---- the kit (interface_kit.cpp) ------------------------------------------------------------------
    using Action = std::function<void()>;
    const Font& body_font() const { return body_; }
    const Font& display_font() const { return display_; }
    TexturePtr slider_knob() const { return knob_; }
    StyleBoxFlat _style(Color color = look::INK, Color border = look::PURE, double radius = 20) const;
    Label* label(const std::string& text, Node* parent, double font = 21, Color color = look::WHITE,
                 bool wrap = false);
    Label* title_label(const std::string& text, Node* parent, double size = 44);
    // A display label of the current generation: deep violet, white outline.
    Label* _v6_label(const std::string& text, Node* parent, double size, Color colour = ui_v126_fx::DEEP,
                     bool display = true);
    // The reward count-up: "+0" rising to "+amount", owned by the label (interface_victory.cpp).
    void _count_up(Label* l, int64_t amount, double delay, double dur);
    void _set_count(double x, Label* l);
    VBoxContainer* panel(Node* parent, double gap = 12);
    HBoxContainer* row(Node* parent, double gap = 14);
    // The rooms' two cards side by side on the page stack: a fixed left one and one that takes the rest.
    std::pair<VBoxContainer*, VBoxContainer*> _room_panels(double left_width, const std::string& left_name,
                                                           const std::string& right_name);
    // A one-line field for a typed address.
    LineEdit* _address_field(Node* parent, const std::string& text, const std::string& placeholder);
    Control* spacer(Node* parent, bool expand_h = true, bool expand_v = true);
    void _style_scroll(ScrollContainer* scroll);
    Button* button(const std::string& text, Node* parent, Action callback, bool primary = false);
    void _paint(Button* b, Color tint, bool primary = false, double radius = 14);
    void _compact(Button* b, double height = 64);
    void _selected_button(Button* b, bool selected);
    Button* icon_button(const std::string& kind, Node* parent, Action callback, const std::string& hint);
    Button* _side_button(Node* parent, const std::string& icon_kind, const std::string& text, Action callback,
                         Color tint);
    Button* _round_icon(Node* parent, const std::string& kind, Action callback, const std::string& hint, Color tint,
                        double side = 64);
    Button* _mode_card(Node* parent, const std::string& icon_kind, const std::string& title, const std::string& sub,
                       Color tint, Action callback);
    void _press(Button* b, bool down);
    // A kit button's press: the "ui" sound, then `callback`, with the press feedback.
    void _wire(Button* b, Action callback);
    UiIcon* put_icon(Node* parent, const std::string& kind, Vec2 at, Vec2 dimensions, Color color = look::LIME);
    HBoxContainer* _icon_value(Node* parent, const std::string& kind, const std::string& value, double font = 26);
    PanelContainer* _star_capsule(Node* parent, const std::string& value);
    PanelContainer* _currency_plate(Node* parent, const std::string& kind, const std::string& value,
                                    const std::string& ref = "", Action plus = {}, bool compact = false);
    void header(const std::string& title, Action back = {}, bool showroom = false);
    // A vertical list filling the rest of the page, its position remembered with the page.
    TouchScroll* page_scroll(const std::string& name);
    GridContainer* scroll_grid(double min_width = 260);
    // Columns of a scroll grid for a content width.
    static int grid_columns(double content_width, double min_width);
    void _rarity(Control* v, int64_t price, const std::string& tier = "");
    static Color rarity_frame_color(int64_t price, const std::string& tier);
    Control* _corner_dot(Button* b);
    std::string _skin_name(int id) const;
    void message_line(Node* parent);

    // ---- collection showroom and skin preview (interface_showroom.cpp) -----------------------------
    struct ShowroomTab {
        const char* caption;
        const char* group;  // "" for all
        Color tint;
    };
    static const std::array<ShowroomTab, 7> SHOWROOM_TABS;
    static const std::array<const char*, 5> SHOWROOM_SPECIES;
    // The active filter ("" = all); the skin on the stage is `showroom_id`.
    std::string showroom_species;
    int _showroom_greeting = 0;  // a newer greeting drops the older one's return to idle
    // The live parts of the page on screen (the frame's showroom variant reads the grid).
    struct ShowroomRefs {
        NodeRef<CosmeticPreview> stage;
        NodeRef<Control> paws;
        NodeRef<Label> name, meta, note;
        NodeRef<Button> main, detail;
        std::map<int, NodeRef<Button>> cards;
        NodeRef<Control> grid;
    } showroom_refs;
    struct ShowroomCurrency {
        std::string kind;   // "coin", "token" or "diamond"
        std::string label;  // "Coin", "Token" or "Diamond"
        int64_t balance = 0;
    };
    // A skin's filter group: its species when it is one of SHOWROOM_SPECIES, else "other".
    static std::string showroom_group(int id);
    // Card columns for the right column's width: room for 174 px a card, 2 to 6.
    static int showroom_columns(double right_width);
    std::vector<const SkinEntry*> _showroom_skins() const;
    void _store_v126();
    void _select_showroom_species(const std::string& group);
    void _v6_showroom_select(int id, bool animate);
    Button* _v6_skin_card(Node* parent, const SkinEntry& entry);
    void _v6_card_style(Button* card, Color tint, bool selected);
    std::string _showroom_state(int id) const;
    ShowroomCurrency _showroom_currency(const SkinEntry& entry) const;
    HBoxContainer* _showroom_price(Node* parent, const SkinEntry& entry, Color colour, double size);
    Button* _showroom_button(const std::string& text, Node* parent, Action action, double height, double size);
    void _showroom_backdrop();
    void open_skin_preview(int id);
    // (The skin preview sends players to the shop's "diamond" tab: `shop_tab`, above.)

    // The older collection page (under --legacy-ui).
    void _store();

    // ---- dressing room (interface_wardrobe.cpp) ----------------------------------------------------
    // Pose buttons and the turn button under a live stage; the stage keeps its five pose buttons.
    void _preview_controls(Node* parent, CosmeticPreview* stage, bool showroom = false);
    void _wardrobe();
    void _choose_category();
    void _fill_wardrobe();
    void _try_item(const CatalogItem& row);
    void _purchase_trial();
    std::string wardrobe_slot = "hat";
    Outfit trial_outfit;
    std::optional<CatalogItem> trial_entry;
    NodeRef<CosmeticPreview> wardrobe_preview;
    NodeRef<Label> trial_name, trial_note;
    NodeRef<Button> trial_buy, category_button;
    NodeRef<VBoxContainer> item_list;
    std::map<std::string, NodeRef<Button>, std::less<>> wardrobe_buttons;

    // ---- the lobby (interface_lobby.cpp) ------------------------------------------------------------
    // The lobby's figures for one build: the current level count and world,
    // whether the safe area is compact, and the play button's size.
    struct LobbyLayout {
        int unlocked = 1;     // 1 .. level count
        int world = 1;        // 1 .. 5
        bool compact = false;
        double play_width = 440, play_height = 100, play_title = 42;
    };
    static LobbyLayout lobby_layout(int64_t unlocked, int level_count, double safe_height, double content_width);
    // What `_v6_stage` made: the area, the live preview and, outside the lobby, the paw backdrop.
    struct V6Stage {
        Control* area = nullptr;
        CosmeticPreview* preview = nullptr;
        Control* paws = nullptr;
    };
    V6Stage _v6_stage(Node* parent, int id, bool drag);
    Button* _v6_nav(Node* parent, const std::string& icon_kind, const std::string& title, const std::string& sub,
                    Color tint, Action callback);
    Button* _v6_tile(Node* parent, const std::string& icon_kind, const std::string& text, Color tint, Action callback);
    void _v6_ribbon(Node* parent, int id);
    // The profile card of either lobby (portrait in its border, name, level
    // and the bar towards the next), without its faces or its press.
    struct ProfileCardLook {
        const char* name;
        Vec2 size;
        std::array<double, 4> inset;  // the content's offsets: left, top, right, bottom
        double avatar;
        Color name_ink, level_ink, track, fill;
        bool centre_level;
    };
    Button* _lobby_profile_card(Node* parent, const ProfileCardLook& look);
    // After a spacer, the coin, token and diamond plates and the "?" that
    // explains them, `help_side` square; returns the "?" for its face.
    Button* _lobby_wallet(HBoxContainer* top, double help_side);
    // The activities, shop, leaderboard and world map tiles, each built by
    // `make` in its tint; the activities tile is named and dotted when something waits there.
    struct LobbyTile {
        const char* icon;
        const char* caption;
        Action act;
    };
    void _lobby_tiles(const std::array<Color, 4>& tints, const std::function<Button*(const LobbyTile&, Color)>& make);
    Label* _showroom_label(const std::string& value, Node* parent, double size, Color color = Showroom::TEXT,
                           bool display = true);
    Label* _showroom_name_plate(Node* parent, int id, const std::string& value, double size);
    void _showroom_set_name(Label* label, int id, const std::string& value);
    // The shown species of a skin ("Kucing" for anything unknown).
    static std::string species_name(int id);
    // Whether a tap on the older lobby's stage went to a hero's tap reaction.
    bool _zuzu_tap(CosmeticPreview* stage);
    // 1.5 s later, puts a still living stage back into `base`.
    void _greet_back(CosmeticPreview* stage, const std::string& base);
    void _add_lobby_environment();
    void _refresh_lobby_effects();
    void _lobby_tap(CosmeticPreview* stage, const std::string& base);
    bool _lobby_greet(CosmeticPreview* stage, const std::string& base);
    void _settle_lobby_mascot(CosmeticPreview* stage, int direction);
    void _cycle_skin(int step);
    NodeRef<LobbyFx> _lobby_fx;
    NodeRef<LobbyHeroStage> _lobby_hero;
    bool greet_next = false;
    int _lobby_direction = 0;
    // The older lobby's random poses.
    Rng lobby_rng;

    // ---- lobby dialogs (interface_lobby_dialogs.cpp) ------------------------------------------------
    void open_currency_info();
    void open_activities();
    void open_modes();

    // ---- the online race (interface_online.cpp) -----------------------------------------------------
    // The race client formed a match: the reel spins to `map_index`, counts
    // down and starts the race 5.5 s later, whatever the page shows meanwhile.
    void open_gacha(int map_index);
    // The client changed: one rebuild after this frame, while its page shows without a dialog.
    void _online_refresh();
    void _online_rebuild();

private:
    // ---- router and frame (interface.cpp, interface_loop.cpp) ---------------------------
    void _route();
    bool _restore_settings();
    void _stash_settings();
    void _drop_settings_cache();
    void _page_frame(bool veil);
    void _entrance();
    // Ends a running entrance fade at full opacity.
    void _finish_entrance();
    void _stash(std::unique_ptr<Node> node);
    bool _motion() const;
    void _end_of_frame_fixups();
    void _step_coins(double dt);
    void _step_scrolling();

    // ---- start-up pages (interface_startup.cpp) ------------------------------------------------
    void _build_intro();
    void _build_splash() { _mount_loading(false); }
    void _build_loading() { _mount_loading(true); }
    void _mount_loading(bool level_mode);
    bool _mount_journey();

    // ---- HUD (interface_hud.cpp) ------------------------------------------------------------
    void _build_hud();
    // The level page: the HUD, then the out-of-lives or the pause dialog.
    void _build_game();
    void _build_pads(Control* page);
    void _hud_step(double dt);

    // ---- dialogs (interface_dialogs.cpp) ---------------------------------------------------
    void _pause_dialog();
    void _out_of_lives();
    // ---- victory pages (interface_victory.cpp) ----------------------------------------------
    // The page after a clear: the victory of the level's kind and generation.
    void _build_complete();
    void _victory_card();
    void _victory_legacy();
    void _victory_special();
    int _victory_world() const;
    void _frame_victory_camera(const Rect2& safe, double card_width, bool motion);
    // Coins, tokens and time in a centred row; returns the two amount labels.
    std::array<Label*, 2> _reward_row(Node* parent, double gap, double size, bool dark_ink);

    // ---- menu pages (interface_lobby.cpp, interface_journey.cpp and the page files) -----------
    void _build_menu();
    void _menu_v126();
    void _menu();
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
    // The room changed: one rebuild after this frame while the room page shows.
    void _coop_changed();
    void _build_online();
    void _race_results();
    Task _gacha_countdown(int generation, int map_index, NodeRef<Label> line);

    Font body_, display_;
    TexturePtr knob_;
    std::shared_ptr<class Theme> theme_;
    std::vector<std::unique_ptr<Node>> doomed_;  // removed this frame, destroyed after it
    bool doom_scheduled_ = false;
    std::vector<std::shared_ptr<class Tween>> entrance_;  // the running entrance fade
    int rebuilds_ = 0;
    bool fixups_scheduled_ = false;
    const void* portrait_source_ = nullptr;  // the portrait cache `portrait_conn_` listens to
    ScopedConnection viewport_conn_, portrait_conn_;
    // Waiting portrait requests, in the order they began to wait.
    struct PortraitRequest {
        int id;
        NodeRef<Node> target;
        std::function<void(TexturePtr)> done;
    };
    std::vector<PortraitRequest> portrait_wait_;
    void _pump_portraits();
    void _start_portrait(PortraitRequest req);
    std::vector<NodeRef<AvatarFrame>> portrait_frames_;  // the waiting group
    std::shared_ptr<std::function<void(size_t)>> settings_stage_;  // the staged settings build

    NodeRef<Control> demo_ad_;
    NodeRef<QvrIntro> intro_node_;
    NodeRef<Button> ad_button_;
    NodeRef<Label> ad_note_;
    NodeRef<Control> exclaim_;
    std::string exclaim_text_;
    NodeRef<Button> quit_cancel_;  // "BATAL" of the open quit dialog
    int star_pulse_index_ = -1;
    double star_pulse_left_ = 0;
    // Choices a page keeps across its own rebuilds.
    bool coop_subscribed_ = false, coop_rebuild_queued_ = false;
    bool online_subscribed_ = false, online_rebuild_queued_ = false;
    int _gacha_generation = 0;  // a newer reel drops the older one's countdown
};

}  // namespace pz
