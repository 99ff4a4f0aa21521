#pragma once
// JourneyScreen: the current generation's world map and level list, mounted
// by the interface layer over the whole screen on the pages "worlds" and
// "levels". The layer hands it the hub, which of the two it is, the safe
// area and the level list's scroll memory (one map for the whole run, which
// the screen reads and writes), and tells it which world to focus; the
// screen reports every world the player focuses on the map.
#include <map>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Game;

class JourneyScreen : public Control {
public:
    JourneyScreen() : Control("Journey") {}
    Game* game = nullptr;
    bool levels_page = false;
    Rect2 safe_rect;
    std::map<int, double>* scroll_memory = nullptr;

    // The world shown focused when the screen opens.
    virtual void focus(int world) { focused = world; }
    // The graphics settings changed: follow them.
    virtual void configure() {}
    int focused = -1;

    Signal<int> world_focused;
};

}  // namespace pz

// ---- the current generation's journey screen --------------------------------------------------------------

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/color.hpp"
#include "screens/journey_progress.hpp"

namespace pz {

class AssetDepot;
class Button;
class Label;
class Tween;
class TouchScroll;
class UiIcon;
class VBoxContainer;

namespace journey {

inline const Color GOLD = Color::hex("ffd473");
inline const Color BUTTON_INK = Color::hex("322343");
inline const Color SECONDARY = Color::hex("cbd0ef");
inline const Color INACTIVE_STAR = Color::hex("777eaf");
inline const Color INK = Color::hex("fff6f8");
inline const Color EDGE = Color::hex("505994");
inline const Color GOLD_BORDER = Color::hex("ffe4a3");
inline const Color DISABLED_FILL = Color::hex("27294d");
inline const Color DISABLED_BORDER = Color::hex("4b4d78");
inline const Color FOCUS_RING = Color::hex("adcbff");

struct Palette {
    Color theme, deep, accent;
    double crop;  // vertical crop of the world's picture in a poster
};
const Palette& palette(int world);
std::string preview_path(int world);

// A rounded picture box: cover fit with a vertical crop and a parallax shift,
// fed lazily by the texture loader; the placeholder colour until it arrives.
class Poster : public Control {
public:
    Poster();
    AssetDepot* depot = nullptr;
    double radius = 19;
    Color placeholder = Color::hex("2a355e");

    void show_source(const std::string& path, double crop);
    const std::string& path() const { return path_; }
    const TexturePtr& picture() const { return picture_; }
    double crop() const { return crop_; }
    double parallax() const { return parallax_; }
    void set_parallax(double shift);
    bool polling() const { return polling_; }
    // The picture's part shown (texels), for a picture of `picture` size.
    Rect2 window(Vec2 picture) const;
    const std::vector<Vec2>& outline() const { return outline_; }

    void _process(double dt) override;
    void _draw() override;
    void _size_changed() override;

private:
    std::string path_;
    TexturePtr picture_;
    double crop_ = 0.5, parallax_ = 0;
    bool polling_ = false;
    static constexpr uint64_t NOT_IN_TREE = ~uint64_t{0};
    uint64_t asked_frame_ = NOT_IN_TREE;  // the frame the picture was asked for in
    std::vector<Vec2> outline_;
};

// The full-screen gradient behind both pages, with three paw prints when the
// ornaments are on.
class MapBackdrop : public Control {
public:
    MapBackdrop();
    Color accent = Color::hex("303667");
    bool ornaments = false;
    // The paw picture, rasterised once per run; null when it cannot be.
    static TexturePtr paw();
    void _draw() override;
    void _size_changed() override { queue_redraw(); }
};

// Sparkles over the feature poster while a selection settles.
class Atmosphere : public Control {
public:
    Atmosphere();
    Color tint = Color::hex("89edca");
    void set_count(int n);
    void set_progress(double p);
    int count() const { return count_; }
    double progress() const { return progress_; }
    void _draw() override;

private:
    int count_ = 0;
    double progress_ = 1;
};

// The star meter of the details column: 0..18.
class Meter : public Control {
public:
    Meter();
    double value = 0, max = 18;
    Color fill = Color::hex("89edca");
    void set_value(double v);
    void _draw() override;
};

}  // namespace journey

class JourneyUi : public JourneyScreen {
public:
    JourneyUi();
    ~JourneyUi() override;

    void focus(int world) override;
    void configure() override;

    // The progress rules, read afresh from the record.
    JourneyProgress progress() const;
    int current_world() const { return progress().current_world(); }
    bool world_open(int w) const { return progress().world_open(w); }
    int earned_stars(int i) const { return progress().earned_stars(i); }
    std::string level_state(int i) const { return std::string(level_state_name(progress().level_state(i))); }
    WorldProgress world_progress(int w) const { return progress().world_progress(w); }

    int focus_world() const { return focused; }
    int recommended() const { return recommended_; }
    // Card height of the level list for a safe area `safe_height` tall.
    static double card_height(double safe_height);
    // What a press reaches: the hub's action, when the screen is still shown.
    void activate(const std::function<void()>& action);
    // Opens a level of the focused world (cards and the summary button).
    void open_level(int index);
    // Ends a running selection transition at its end state.
    void finish_transition();
    bool transition_running() const;

    // Parts the tests and the layer read.
    journey::Poster* poster() const { return poster_; }
    journey::MapBackdrop* backdrop() const { return backdrop_; }
    journey::Atmosphere* atmosphere() const { return atmosphere_; }
    journey::Meter* meter() const { return meter_; }
    Button* action_button() const { return action_; }
    Label* status_label() const { return status_; }
    Label* description() const { return desc_; }
    Label* stats_line() const { return stats_; }
    Label* title() const { return title_; }
    TouchScroll* level_scroll() const { return scroll_; }
    const std::vector<Button*>& stops() const { return stops_; }
    const std::vector<Button*>& cards() const { return cards_; }
    Button* back_button() const { return back_; }
    int tier() const { return tier_; }
    int effects() const { return effects_; }
    bool motion() const { return motion_; }

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

private:
    void build();
    void build_header(VBoxContainer* col);
    void build_map(VBoxContainer* col);
    void build_levels(VBoxContainer* col);
    VBoxContainer* details(Control* parent, double min_width, bool with_status_and_name);
    void refresh();
    void refresh_stop(int w);
    void refresh_summary();
    void transition();
    void restore_scroll();
    Button* make_button(Node* parent, const std::string& text, std::function<void()> action);

    Font display_, body_;
    bool built_ = false;
    int tier_ = 0, effects_ = 0;
    bool motion_ = true;
    int recommended_ = 0;
    double meter_target_ = 0;
    uint64_t built_frame_ = 0;
    bool restore_pending_ = false, restored_ = false;
    std::shared_ptr<Tween> tween_;
    Button* rim_ = nullptr;  // the stop whose border the transition animates
    journey::MapBackdrop* backdrop_ = nullptr;
    journey::Poster* poster_ = nullptr;
    journey::Atmosphere* atmosphere_ = nullptr;
    journey::Meter* meter_ = nullptr;
    Label *badge_ = nullptr, *status_ = nullptr, *name_ = nullptr, *stats_ = nullptr, *desc_ = nullptr,
          *title_ = nullptr;
    Button *action_ = nullptr, *back_ = nullptr;
    TouchScroll* scroll_ = nullptr;
    std::vector<Button*> stops_, cards_;
    std::vector<journey::Poster*> minis_;
    std::vector<Label*> stop_states_;
    std::vector<int> styled_focus_;
};

}  // namespace pz
