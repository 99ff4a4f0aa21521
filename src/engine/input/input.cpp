/*
 * Queues key, pointer, wheel, text and window events and turns them into state and named actions
 * that game code can ask about. The push functions fill the queue; the tree's input phase runs
 * dispatch, which takes the queue, applies an event to the state and then delivers it to the nodes
 * and signals. refresh folds an action's keys and code presses into one held flag and records
 * changes twice: in flags that last until the next dispatch, and in flags that last until the end
 * of a fixed tick. Queries pick the set by whether a tick is running.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"

namespace pz {

namespace {

// A queue nobody drains (no tree attached) must not grow without end; past
// this, only motion, wheel and text are dropped, never presses or releases.
constexpr size_t QUEUE_SOFT_LIMIT = 8192;
// One wheel report never makes more notch events than this.
constexpr int MAX_NOTCHES_PER_PUSH = 64;

size_t button_slot(MouseButton b) { return std::min<size_t>(static_cast<size_t>(b), 5); }

}  // namespace

Input::Input() = default;

// The tree holds callbacks that capture this object, so they must go before it does.
Input::~Input() { detach(); }

Input& Input::main() {
    static Input instance;
    return instance;
}

// ---- the tree ------------------------------------------------------------------------

void Input::attach(SceneTree& tree) {
    detach();
    tree_ = &tree;
    // tree_ is a plain pointer and says nothing about the tree's life; this token, taken from its
    // root, is checked before the pointer is used.
    tree_alive_ = tree.root()->alive_token();
    tree.set_phase(FramePhase::Input, [this] { dispatch(); });
    // Stores the count of the tick that ends here, which tick_open compares against, and then
    // moves the flags on to the next tick.
    tick_connection_ = tree.physics_frame.connect([this] {
        if (SceneTree* t = live_tree()) ended_at_tick_ = t->tick_count();
        end_tick();
    });
}

void Input::detach() {
    tick_connection_.disconnect();
    // tree_ may dangle by now, so the token is asked before the pointer is followed.
    if (tree_ && !tree_alive_.expired()) tree_->set_phase(FramePhase::Input, nullptr);
    tree_ = nullptr;
    tree_alive_.reset();
}

SceneTree* Input::live_tree() const {
    return tree_ && !tree_alive_.expired() ? tree_ : nullptr;
}

void Input::dispatch() {
    if (dispatching_) return;  // a handler that dispatches again waits for the next frame
    dispatching_ = true;
    // Frame flags live from one dispatch to the next, so a press made by code in between is kept
    // until this point.
    for (auto& a : actions_) a.frame_pressed = a.frame_released = false;
    delivered_.clear();
    std::vector<InputEvent> batch;
    // Handlers may push while the batch runs; those events land in the emptied queue and wait for
    // the next dispatch.
    batch.swap(queue_);
    for (size_t i = 0; i < batch.size(); ++i) {
        InputEvent& e = batch[i];
        // Folds a move into the one right after it: relative (2, 0) and (3, 1) become one event
        // with (5, 1) at the later position. Looking no further than the neighbour keeps presses
        // and releases in their place between moves.
        if (accumulate_ && e.kind == InputEventKind::PointerMove && i + 1 < batch.size()) {
            InputEvent& next = batch[i + 1];
            if (next.kind == InputEventKind::PointerMove && next.pointer == e.pointer &&
                next.from_touch == e.from_touch) {
                next.relative = next.relative + e.relative;
                continue;
            }
        }
        // State first, so a handler that queries during delivery finds this event already counted
        // in.
        apply(e);
        deliver(e);
        // Backspace and the mouse's back button stand for the system back action,
        // unless a node used them first (a text field deleting a character).
        bool back_key = e.kind == InputEventKind::Key && e.key == Key::Backspace && e.pressed && !e.echo;
        bool back_button = e.kind == InputEventKind::PointerPress && e.pointer == MOUSE_POINTER &&
                           e.button == MouseButton::Back;
        if (!e.handled && (back_key || back_button)) {
            InputEvent back = InputEvent::notification(InputEventKind::BackRequest);
            deliver(back);
        }
    }
    dispatching_ = false;
}

void Input::deliver(InputEvent& e) {
    if (SceneTree* t = live_tree()) t->deliver_input(e);
    delivered_.push_back(e);
    switch (e.kind) {
        case InputEventKind::FocusLost: focus_changed.emit(false); break;
        case InputEventKind::FocusGained: focus_changed.emit(true); break;
        case InputEventKind::CloseRequest:
            if (!e.handled) close_requested.emit();
            break;
        case InputEventKind::BackRequest:
            if (!e.handled) back_requested.emit();
            break;
        default: break;
    }
}

// ---- feeding ---------------------------------------------------------------------------

void Input::push(const InputEvent& event) {
    if (queue_.size() >= QUEUE_SOFT_LIMIT &&
        (event.kind == InputEventKind::PointerMove || event.kind == InputEventKind::Wheel ||
         event.kind == InputEventKind::Text))
        return;
    queue_.push_back(event);
    queue_.back().handled = false;
}

void Input::push_key(Key key, bool down, bool echo, Modifiers mods) {
    if (key == Key::Unknown || key >= Key::Count) return;
    // A press of a key that is down already is a repeat, whatever the backend
    // says: its state here may lag behind the events queued this frame.
    bool& was_down = pushed_down_[static_cast<size_t>(key)];
    // Two down reports before one dispatch thus give a press and then an echo, although keys_down_
    // has not changed yet.
    echo = down && (echo || was_down);
    was_down = down;
    push(InputEvent::key_event(key, down, echo, mods));
}

void Input::push_text(char32_t code_point) {
    // Control characters arrive as keys; surrogates and out-of-range values are not characters.
    if (code_point < 0x20 || code_point == 0x7F || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return;
    push(InputEvent::text_event(code_point));
}

void Input::push_wheel(double steps_down, Vec2 at, bool horizontal) {
    if (!std::isfinite(steps_down)) return;
    // Fractions add up separately for each direction: three reports of 0.4 give one notch and
    // leave 0.2, while 0.5 and then -0.5 cancel out.
    double& rest = wheel_rest_[horizontal ? 1 : 0];
    rest += steps_down;
    int made = 0;
    while (rest >= 1.0 && made < MAX_NOTCHES_PER_PUSH) {
        push(InputEvent::wheel_event(1, at, horizontal));
        rest -= 1.0;
        ++made;
    }
    while (rest <= -1.0 && made < MAX_NOTCHES_PER_PUSH) {
        push(InputEvent::wheel_event(-1, at, horizontal));
        rest += 1.0;
        ++made;
    }
    if (std::fabs(rest) >= 1.0) rest = 0.0;  // an absurd report: forget the rest
}

void Input::push_mouse_button(MouseButton button, bool down, Vec2 at) {
    if (button == MouseButton::None) return;
    push(InputEvent::pointer_event(down ? InputEventKind::PointerPress : InputEventKind::PointerRelease,
                                   MOUSE_POINTER, at, button));
}

void Input::push_mouse_move(Vec2 at) {
    InputEvent e = InputEvent::pointer_event(InputEventKind::PointerMove, MOUSE_POINTER, at);
    // Measured from the last pushed position, as pointers_ does not change until dispatch.
    e.relative = at - last_pushed_mouse_;
    last_pushed_mouse_ = at;
    push(e);
}

void Input::push_touch(InputEventKind kind, int index, Vec2 at) {
    if (index < 0 || index > MAX_TOUCH_INDEX) return;
    if (kind != InputEventKind::PointerPress && kind != InputEventKind::PointerRelease &&
        kind != InputEventKind::PointerMove && kind != InputEventKind::PointerCancel)
        return;
    InputEvent e = InputEvent::pointer_event(kind, index, at);
    auto& last = last_pushed_touch_[index];
    // A press sets the reference point but carries no relative from here, so a finger landing
    // elsewhere does not look like a long drag.
    if (kind == InputEventKind::PointerMove) e.relative = at - last;
    last = at;
    push(e);
}

// Finger 0 can also drive the mouse. Its mouse event is queued right after the touch, so handlers
// meet the touch first.
void Input::inject_touch(InputEventKind kind, int index, Vec2 at, bool emulate_mouse) {
    push_touch(kind, index, at);
    if (!emulate_mouse || index != 0) return;
    InputEvent m;
    switch (kind) {
        case InputEventKind::PointerPress:
            m = InputEvent::pointer_event(kind, MOUSE_POINTER, at, MouseButton::Left);
            break;
        case InputEventKind::PointerRelease:
        case InputEventKind::PointerCancel:  // phones end the made-up click with a release
            m = InputEvent::pointer_event(InputEventKind::PointerRelease, MOUSE_POINTER, at, MouseButton::Left);
            break;
        case InputEventKind::PointerMove:
            m = InputEvent::pointer_event(kind, MOUSE_POINTER, at);
            m.relative = at - last_pushed_mouse_;
            break;
        default: return;
    }
    last_pushed_mouse_ = at;
    // Keeps dispatch from merging this move with moves of the real mouse.
    m.from_touch = true;
    push(m);
}

void Input::push_close_request() { push(InputEvent::notification(InputEventKind::CloseRequest)); }

void Input::push_focus(bool focused) {
    // Without this, the first press of such a key after coming back would be marked an echo, and
    // apply skips echoes.
    if (!focused) pushed_down_.fill(false);  // keys are let go while the window is away
    push(InputEvent::notification(focused ? InputEventKind::FocusGained : InputEventKind::FocusLost));
}

void Input::push_back_request() { push(InputEvent::notification(InputEventKind::BackRequest)); }

// ---- state -----------------------------------------------------------------------------

void Input::apply(const InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::Key: {
            if (e.echo || e.key == Key::Unknown || e.key >= Key::Count) return;
            bool& down = keys_down_[static_cast<size_t>(e.key)];
            if (down == e.pressed) return;  // a repeated report changes nothing
            down = e.pressed;
            for (auto& a : actions_) {
                if (std::find(a.keys.begin(), a.keys.end(), e.key) != a.keys.end()) refresh(a, true);
            }
            return;
        }
        case InputEventKind::PointerPress:
        case InputEventKind::PointerRelease:
            if (e.pointer == MOUSE_POINTER) {
                bool down = e.kind == InputEventKind::PointerPress;
                if (e.button != MouseButton::None) mouse_down_[button_slot(e.button)] = down;
                // The mouse pointer counts as down for the left button alone; the others just
                // update its position.
                if (e.button == MouseButton::Left) set_pointer(MOUSE_POINTER, down, e.position);
                else pointers_[MOUSE_POINTER].position = e.position;
            } else {
                set_pointer(e.pointer, e.kind == InputEventKind::PointerPress, e.position);
            }
            return;
        case InputEventKind::PointerMove:
            pointers_[e.pointer].position = e.position;
            return;
        case InputEventKind::PointerCancel:
            set_pointer(e.pointer, false, e.position);
            return;
        case InputEventKind::FocusLost:
            focused_ = false;
            // Leaves pushed_down_ alone: push_focus cleared it when the event was queued, and keys
            // pushed since then may be down again.
            release_state();
            return;
        case InputEventKind::FocusGained:
            focused_ = true;
            return;
        default: return;
    }
}

void Input::set_pointer(int pointer, bool down, Vec2 at) {
    auto& p = pointers_[pointer];
    p.down = down;
    p.position = at;
    // A lifted touch is forgotten before its release reaches the handlers, so they must take the
    // position from the event, not from pointer_position.
    if (!down && pointer >= 0) pointers_.erase(pointer);  // touches come and go
}

// Lets go of the feeding side's record too. Events still in the queue stay there and are applied
// at the next dispatch.
void Input::release_all() {
    pushed_down_.fill(false);
    release_state();
}

void Input::release_state() {
    keys_down_.fill(false);
    mouse_down_.fill(false);
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (it->first >= 0) it = pointers_.erase(it);
        else { it->second.down = false; ++it; }
    }
    for (auto& a : actions_) {
        // Code presses are dropped as well, or refresh would still find the action held. The
        // change is announced, so it reads as just released.
        a.code_presses = 0;
        refresh(a, true);
    }
}

// An action is held while code presses it or one of its keys is down, and just a change of that
// sum is flagged: letting go of one of two held keys does nothing. With announce false, held is
// updated without flags.
void Input::refresh(Action& a, bool announce) {
    bool held = a.code_presses > 0;
    for (Key k : a.keys) held = held || keys_down_[static_cast<size_t>(k)];
    if (held == a.held) return;
    a.held = held;
    if (!announce) return;
    // A change during a tick belongs to the next one: this tick may have read already.
    bool during_tick = tick_open();
    // The opposite flag is not cleared, so a press and release in one frame leave both set.
    if (held) {
        a.frame_pressed = true;
        (during_tick ? a.next_tick_pressed : a.tick_pressed) = true;
    } else {
        a.frame_released = true;
        (during_tick ? a.next_tick_released : a.tick_released) = true;
    }
}

// ---- the action map ----------------------------------------------------------------------

Input::Action* Input::find(std::string_view name) {
    for (auto& a : actions_) if (a.name == name) return &a;
    return nullptr;
}

const Input::Action* Input::find(std::string_view name) const {
    for (auto& a : actions_) if (a.name == name) return &a;
    return nullptr;
}

void Input::add_action(std::string_view action) {
    if (action.empty() || find(action)) return;
    Action a;
    a.name = std::string(action);
    actions_.push_back(std::move(a));
}

bool Input::has_action(std::string_view action) const { return find(action) != nullptr; }

void Input::erase_action(std::string_view action) {
    std::erase_if(actions_, [&](const Action& a) { return a.name == action; });
}

void Input::action_add_key(std::string_view action, Key key) {
    if (key == Key::Unknown || key >= Key::Count) return;
    add_action(action);
    Action* a = find(action);
    if (!a || std::find(a->keys.begin(), a->keys.end(), key) != a->keys.end()) return;
    a->keys.push_back(key);
    refresh(*a, false);  // rebinding is not a press
}

void Input::action_erase_key(std::string_view action, Key key) {
    if (Action* a = find(action)) {
        std::erase(a->keys, key);
        // If this key was what held the action, it lets go without a just-released flag.
        refresh(*a, false);
    }
}

void Input::action_clear_keys(std::string_view action) {
    if (Action* a = find(action)) {
        a->keys.clear();
        refresh(*a, false);
    }
}

std::vector<Key> Input::action_keys(std::string_view action) const {
    const Action* a = find(action);
    return a ? a->keys : std::vector<Key>{};
}

std::vector<std::string> Input::actions() const {
    std::vector<std::string> out;
    out.reserve(actions_.size());
    for (auto& a : actions_) out.push_back(a.name);
    return out;
}

// Presses are counted, so two callers can hold one action: after two presses, the first release
// leaves it held.
void Input::press_action(std::string_view action) {
    add_action(action);
    if (Action* a = find(action)) {
        ++a->code_presses;
        refresh(*a, true);
    }
}

void Input::release_action(std::string_view action) {
    Action* a = find(action);
    // Extra releases are ignored, for instance when release_state has already set the count to
    // zero.
    if (!a || a->code_presses == 0) return;
    --a->code_presses;
    refresh(*a, true);
}

// ---- queries -------------------------------------------------------------------------------

bool Input::is_action_pressed(std::string_view action) const {
    const Action* a = find(action);
    if (!a) return false;
    // The flag catches a quick tap: with press and release in one batch, held is false again, yet
    // the action reads as pressed for that frame.
    return a->held || (in_tick() ? a->tick_pressed : a->frame_pressed);
}

bool Input::is_action_just_pressed(std::string_view action) const {
    const Action* a = find(action);
    return a && (in_tick() ? a->tick_pressed : a->frame_pressed);
}

bool Input::is_action_just_released(std::string_view action) const {
    const Action* a = find(action);
    return a && (in_tick() ? a->tick_released : a->frame_released);
}

double Input::axis(std::string_view negative, std::string_view positive) const {
    return (is_action_pressed(positive) ? 1.0 : 0.0) - (is_action_pressed(negative) ? 1.0 : 0.0);
}

bool Input::is_key_pressed(Key key) const {
    return key != Key::Unknown && key < Key::Count && keys_down_[static_cast<size_t>(key)];
}

bool Input::event_is_action(const InputEvent& event, std::string_view action) const {
    // Goes by the key bindings alone; press_action queues no event, so it cannot match here.
    if (event.kind != InputEventKind::Key) return false;
    const Action* a = find(action);
    return a && std::find(a->keys.begin(), a->keys.end(), event.key) != a->keys.end();
}

bool Input::event_is_action_pressed(const InputEvent& event, std::string_view action, bool allow_echo) const {
    return event_is_action(event, action) && event.pressed && (allow_echo || !event.echo);
}

bool Input::event_is_action_released(const InputEvent& event, std::string_view action) const {
    return event_is_action(event, action) && !event.pressed;
}

bool Input::is_mouse_button_pressed(MouseButton button) const {
    return button != MouseButton::None && mouse_down_[button_slot(button)];
}

bool Input::is_pointer_down(int pointer) const {
    auto it = pointers_.find(pointer);
    return it != pointers_.end() && it->second.down;
}

// An unknown pointer, a lifted touch included, gives Vec2{}.
Vec2 Input::pointer_position(int pointer) const {
    auto it = pointers_.find(pointer);
    return it != pointers_.end() ? it->second.position : Vec2{};
}

std::vector<int> Input::touches_down() const {
    std::vector<int> out;
    for (auto& [index, p] : pointers_) if (index >= 0 && p.down) out.push_back(index);
    std::sort(out.begin(), out.end());
    return out;
}

// ---- fixed ticks ---------------------------------------------------------------------------------

void Input::begin_tick() { in_tick_ = true; }

// Changes held back during the tick become the next tick's flags: a press made in tick 7 is just
// pressed in tick 8 and gone after it. The frame flags are not touched.
void Input::end_tick() {
    in_tick_ = false;
    for (auto& a : actions_) {
        a.tick_pressed = a.next_tick_pressed;
        a.tick_released = a.next_tick_released;
        a.next_tick_pressed = a.next_tick_released = false;
    }
}

// Whether a change made now comes too late for the running tick, in which case refresh keeps it
// for the next one. Once the physics_frame handler has stored the count, changes go straight into
// the current flags.
bool Input::tick_open() const {
    if (in_tick_) return true;
    SceneTree* t = live_tree();
    // After end_tick, the rest of the tree's physics_frame belongs to the next tick.
    return t && t->in_physics() && t->tick_count() != ended_at_tick_;
}

// The reading side. Unlike tick_open it stays true after end_tick while the tree is in its physics
// step, so queries there read the flags that have already moved on.
bool Input::in_tick() const {
    if (in_tick_) return true;
    SceneTree* t = live_tree();
    return t && t->in_physics();
}

}  // namespace pz
