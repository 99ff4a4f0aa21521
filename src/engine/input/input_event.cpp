/*
 * Maps Key values to names and back through one table indexed by the enum value, so every name
 * key_name gives for a listed key is found again by key_from_name.
 */
#include "engine/input/input_event.hpp"

#include <array>
#include <cctype>

namespace pz {

namespace {

// The order must follow the Key enum exactly, because a name's position is its key: index 1 is
// "A", so Key::A is 1.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> KEY_NAMES = {
    "Unknown",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Escape", "Enter", "Backspace", "Tab", "Space",
    "Left", "Right", "Up", "Down",
    "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "Pause", "Menu",
    "LShift", "RShift", "LControl", "RControl", "LAlt", "RAlt", "LSystem", "RSystem",
    "LBracket", "RBracket", "Semicolon", "Comma", "Period", "Quote", "Slash", "Backslash",
    "Tilde", "Equal", "Hyphen",
    "Add", "Subtract", "Multiply", "Divide",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
    "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, hence the casts to unsigned char.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string_view key_name(Key key) {
    auto i = static_cast<size_t>(key);
    // Key::Count and anything beyond it falls back to entry 0, "Unknown".
    return i < KEY_NAMES.size() ? KEY_NAMES[i] : KEY_NAMES[0];
}

Key key_from_name(std::string_view name) {
    // The longest table names have 9 characters, so the limit rejects no real key.
    if (name.empty() || name.size() > 16) return Key::Unknown;
    for (size_t i = 1; i < KEY_NAMES.size(); ++i) {
        if (same_ignoring_case(KEY_NAMES[i], name)) return static_cast<Key>(i);
    }
    return Key::Unknown;
}

}  // namespace pz
