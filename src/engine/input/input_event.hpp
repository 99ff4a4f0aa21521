#pragma once
// InputEvent: one thing that happened at the keyboard, the mouse, a finger or
// the window, as the tree's nodes receive it in `_input`. One plain struct with
// a kind tag: a handler switches on `kind` and reads the fields of that kind;
// the others keep their defaults. A handler that uses the event sets `handled`
// and delivery stops there.
#include <cstdint>
#include <string_view>

#include "engine/core/math.hpp"

namespace pz {

// Physical keys. The backends map their own key codes onto these.
enum class Key : uint16_t {
    Unknown = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Escape, Enter, Backspace, Tab, Space,
    Left, Right, Up, Down,
    Insert, Delete, Home, End, PageUp, PageDown, Pause, Menu,
    LShift, RShift, LControl, RControl, LAlt, RAlt, LSystem, RSystem,
    LBracket, RBracket, Semicolon, Comma, Period, Quote, Slash, Backslash,
    Tilde, Equal, Hyphen,
    Add, Subtract, Multiply, Divide,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    Count
};

// "A", "Left", "Space", "F12", ...; "Unknown" for anything out of range.
std::string_view key_name(Key key);
// The key of a name from key_name (case-insensitive); Key::Unknown otherwise.
Key key_from_name(std::string_view name);

enum class MouseButton : uint8_t { None, Left, Right, Middle, Back, Forward };

// Pointer index of the desktop mouse; touches are numbered 0, 1, 2, ...
constexpr int MOUSE_POINTER = -1;

enum class InputEventKind : uint8_t {
    Key,             // key, pressed, echo, modifiers
    Text,            // code_point: one typed character (after the keyboard layout)
    Wheel,           // notches, horizontal, position: one event per whole notch
    PointerPress,    // pointer, button (mouse), position
    PointerRelease,  // pointer, button (mouse), position
    PointerMove,     // pointer, position, relative
    PointerCancel,   // pointer: the system took the touch away; no release follows
    CloseRequest,    // the window's close button: a request, the program keeps running
    FocusLost,       // the application lost focus (or was put in the background)
    FocusGained,     // ... and got it back
    BackRequest,     // the system back action (Backspace or the mouse's back button on desktop)
};

struct Modifiers {
    bool shift = false, control = false, alt = false, system = false;
};

struct InputEvent {
    InputEventKind kind = InputEventKind::Key;
    bool handled = false;

    // Key
    Key key = Key::Unknown;
    bool pressed = false;   // Key: down (true) or up; PointerPress also sets it
    bool echo = false;      // Key: an automatic repeat of a key held down
    Modifiers modifiers;

    // Text
    char32_t code_point = 0;

    // Wheel: +1 a notch toward the user (scrolls content down), -1 away (up)
    int notches = 0;
    bool horizontal = false;  // a sideways wheel: +1 right, -1 left

    // Pointers (and Wheel: where the pointer is)
    int pointer = MOUSE_POINTER;          // -1 the mouse, 0.. a touch
    MouseButton button = MouseButton::None;
    Vec2 position;                        // viewport units (the canvas's space)
    Vec2 relative;                        // PointerMove: change since the last position
    // A mouse event the platform made up from a touch (phones send one for the
    // first finger). Handlers that take touches themselves skip these.
    bool from_touch = false;

    bool is_key() const { return kind == InputEventKind::Key; }
    bool is_key_press(Key k) const { return kind == InputEventKind::Key && pressed && key == k; }
    bool is_pointer() const {
        return kind == InputEventKind::PointerPress || kind == InputEventKind::PointerRelease ||
               kind == InputEventKind::PointerMove || kind == InputEventKind::PointerCancel;
    }
    bool is_mouse() const { return is_pointer() && pointer == MOUSE_POINTER; }
    bool is_touch() const { return is_pointer() && pointer >= 0; }
    bool is_notification() const {
        return kind == InputEventKind::CloseRequest || kind == InputEventKind::FocusLost ||
               kind == InputEventKind::FocusGained || kind == InputEventKind::BackRequest;
    }

    // ---- builders (backends and tests) ---------------------------------------
    static InputEvent key_event(Key k, bool down, bool echo = false, Modifiers mods = {}) {
        InputEvent e;
        e.kind = InputEventKind::Key;
        e.key = k;
        e.pressed = down;
        e.echo = echo;
        e.modifiers = mods;
        return e;
    }
    static InputEvent text_event(char32_t cp) {
        InputEvent e;
        e.kind = InputEventKind::Text;
        e.code_point = cp;
        return e;
    }
    static InputEvent wheel_event(int notches, Vec2 at, bool horizontal = false) {
        InputEvent e;
        e.kind = InputEventKind::Wheel;
        e.notches = notches;
        e.position = at;
        e.horizontal = horizontal;
        return e;
    }
    static InputEvent pointer_event(InputEventKind kind, int pointer, Vec2 at,
                                    MouseButton button = MouseButton::None) {
        InputEvent e;
        e.kind = kind;
        e.pointer = pointer;
        e.position = at;
        e.button = button;
        e.pressed = kind == InputEventKind::PointerPress;
        return e;
    }
    static InputEvent notification(InputEventKind kind) {
        InputEvent e;
        e.kind = kind;
        return e;
    }
};

}  // namespace pz
