#pragma once
// Input: the one place where events from the backend (or from tests and bots)
// queue up, where the action map lives and where nodes ask what is held.
//
// The frame: backends push events at any time on the main thread; the queue is
// drained in the tree's Input phase (installed by attach), where each event
// first updates the state below and then goes down the tree through
// SceneTree::deliver_input. Events pushed while delivering wait for the next
// frame.
//
// Actions and fixed ticks: an action is held while any of its keys is down.
// "Just pressed" and "just released" are latched for the fixed ticks: every
// press is seen by exactly one tick, the first one that runs after it, whether
// the frame runs two ticks or none (a tap that goes down and up between two
// ticks still counts as pressed, and as held, for that one tick). Inside a tick
// (SceneTree::in_physics(), or between begin_tick and end_tick) the queries
// answer for the tick; elsewhere (frame step, input handlers) they answer for
// the current frame's events. attach() ends each tick's view on the tree's
// physics_frame signal; a loop of its own calls begin_tick()/end_tick().
//
// Notifications (close request, focus, back) are events like the others and
// also signals here. None of them ends the program: that is the game's call.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/input/input_event.hpp"

namespace pz {

class SceneTree;

class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The instance the backends feed and the game reads.
    static Input& main();

    // ---- the tree ---------------------------------------------------------------
    // Takes the tree's Input phase and follows its fixed ticks. One tree at a time.
    void attach(SceneTree& tree);
    void detach();
    SceneTree* tree() const { return live_tree(); }

    // Drains the queue now: state, then delivery to the attached tree (if any).
    // The Input phase calls this; tests without a tree may call it directly.
    void dispatch();
    int queued() const { return static_cast<int>(queue_.size()); }
    // Events delivered by the last dispatch, in order (handled flags as left by the tree).
    const std::vector<InputEvent>& last_frame_events() const { return delivered_; }

    // ---- feeding (main thread) ------------------------------------------------------
    // Touch indices above this are ignored (a broken driver must not grow the tables).
    static constexpr int MAX_TOUCH_INDEX = 31;
    void push(const InputEvent& event);
    // A press of a key already down (as queued) is flagged echo in any case.
    void push_key(Key key, bool down, bool echo = false, Modifiers mods = {});
    void push_text(char32_t code_point);
    // `steps_down` in notches, positive toward the user; fractions (smooth wheels
    // and touch pads) add up until they make whole notches, one event each.
    void push_wheel(double steps_down, Vec2 at, bool horizontal = false);
    void push_mouse_button(MouseButton button, bool down, Vec2 at);
    void push_mouse_move(Vec2 at);
    // kind is PointerPress, PointerRelease, PointerMove or PointerCancel; index >= 0.
    void push_touch(InputEventKind kind, int index, Vec2 at);
    // A touch as a phone reports it: the touch event, then, when `emulate_mouse`
    // and the finger is the first one (index 0), the left-button mouse event the
    // platform would make of it, flagged `from_touch`. Desktops get touches only this way.
    void inject_touch(InputEventKind kind, int index, Vec2 at, bool emulate_mouse = true);
    void push_close_request();
    void push_focus(bool focused);
    void push_back_request();

    // ---- the action map (editable at any time) -----------------------------------------
    void add_action(std::string_view action);  // nothing when it exists
    bool has_action(std::string_view action) const;
    void erase_action(std::string_view action);
    // Creates the action when absent; a key already bound to it is not added twice.
    void action_add_key(std::string_view action, Key key);
    void action_erase_key(std::string_view action, Key key);
    void action_clear_keys(std::string_view action);
    std::vector<Key> action_keys(std::string_view action) const;
    std::vector<std::string> actions() const;  // in the order they were added

    // Presses from code (a bot, an on-screen pad that feeds an action); they count
    // like a key of the action and are latched the same way.
    void press_action(std::string_view action);
    void release_action(std::string_view action);

    // ---- queries (see the header comment for which moment they answer) -------------------
    bool is_action_pressed(std::string_view action) const;
    bool is_action_just_pressed(std::string_view action) const;
    bool is_action_just_released(std::string_view action) const;
    // positive held minus negative held: -1, 0 or 1 (both held give 0).
    double axis(std::string_view negative, std::string_view positive) const;
    bool is_key_pressed(Key key) const;

    // Whether a Key event belongs to an action. `pressed` ignores key repeats
    // unless allow_echo.
    bool event_is_action(const InputEvent& event, std::string_view action) const;
    bool event_is_action_pressed(const InputEvent& event, std::string_view action,
                                 bool allow_echo = false) const;
    bool event_is_action_released(const InputEvent& event, std::string_view action) const;

    bool is_mouse_button_pressed(MouseButton button) const;
    bool is_pointer_down(int pointer) const;     // -1 the mouse's left button, 0.. touches
    Vec2 pointer_position(int pointer) const;    // last known; (0, 0) for a pointer never seen
    std::vector<int> touches_down() const;       // ascending
    bool has_focus() const { return focused_; }

    // ---- motion accumulation ------------------------------------------------------------
    // While on, the pointer moves of one pointer that follow each other in a
    // frame's queue arrive as one move (the last position, the summed
    // relative motion). Off by default; a scroll list turns it on while a
    // finger is down, so a frame sees one step of the drag.
    bool use_accumulated_input() const { return accumulate_; }
    void set_use_accumulated_input(bool on) { accumulate_ = on; }

    // ---- fixed ticks --------------------------------------------------------------------
    void begin_tick();
    void end_tick();
    bool in_tick() const;

    // Releases every key, button, touch and code press without events (used on
    // focus loss, so that nothing stays stuck down while the window is away).
    void release_all();

    Signal<> close_requested;   // a CloseRequest no node handled
    Signal<> back_requested;    // a back request no node handled
    Signal<bool> focus_changed; // every focus change, handled or not

private:
    struct Action {
        std::string name;
        std::vector<Key> keys;
        int code_presses = 0;       // press_action minus release_action, >= 0
        bool held = false;
        // latched for the next fixed tick
        bool tick_pressed = false, tick_released = false;
        // changes made while a tick runs, for the tick after it
        bool next_tick_pressed = false, next_tick_released = false;
        // this frame's events
        bool frame_pressed = false, frame_released = false;
    };
    Action* find(std::string_view name);
    const Action* find(std::string_view name) const;
    void refresh(Action& a, bool announce);
    void apply(const InputEvent& e);
    void deliver(InputEvent& e);
    void set_pointer(int pointer, bool down, Vec2 at);
    void release_state();  // release_all without forgetting what is queued
    SceneTree* live_tree() const;  // null once the attached tree is gone
    bool tick_open() const;        // inside a tick whose view has not ended yet

    SceneTree* tree_ = nullptr;
    std::weak_ptr<const void> tree_alive_;
    ScopedConnection tick_connection_;
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> delivered_;
    std::vector<Action> actions_;
    std::array<bool, static_cast<size_t>(Key::Count)> keys_down_{};
    std::array<bool, static_cast<size_t>(Key::Count)> pushed_down_{};  // as queued, ahead of keys_down_
    std::array<bool, 6> mouse_down_{};
    struct PointerState {
        bool down = false;
        Vec2 position;
    };
    std::unordered_map<int, PointerState> pointers_;
    double wheel_rest_[2] = {0.0, 0.0};
    Vec2 last_pushed_mouse_;
    std::unordered_map<int, Vec2> last_pushed_touch_;
    bool in_tick_ = false;
    uint64_t ended_at_tick_ = UINT64_MAX;  // the tree's tick count when end_tick last ran
    bool focused_ = true;
    bool dispatching_ = false;
    bool accumulate_ = false;
};

}  // namespace pz
