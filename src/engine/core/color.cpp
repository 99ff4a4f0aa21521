/*
 * Converts colours between float channels, hex text, packed 32-bit values and linear light. Text
 * and packed output both go through to_byte, so they clamp and round alike.
 */
#include "engine/core/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pz {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// A straight segment near black, then a power curve; lin_to_srgb is the inverse. Neither clamps,
// so channels above 1 survive.
float srgb_to_lin(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float lin_to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }
int to_byte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::optional<Color> Color::parse_hex(std::string_view text) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    // Checked after the '#' is dropped; three-digit shorthand is rejected. "#ff8000" gives 255,
    // 128, 0 and keeps the default alpha of 255.
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i] = hi * 16 + lo;
    }
    return Color::rgba8(v[0], v[1], v[2], v[3]);
}

Color Color::hex(std::string_view text, Color fallback) {
    auto c = parse_hex(text);
    return c ? *c : fallback;
}

std::string Color::to_hex(bool with_alpha) const {
    char buf[16];
    // Tests the rounded byte, so an alpha of 0.999 counts as opaque and is left out.
    if (with_alpha || to_byte(a) != 255)
        std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", to_byte(r), to_byte(g), to_byte(b), to_byte(a));
    else
        std::snprintf(buf, sizeof buf, "%02x%02x%02x", to_byte(r), to_byte(g), to_byte(b));
    return buf;
}

uint32_t Color::to_rgba32() const {
    // Widened to unsigned before shifting, since 255 << 24 does not fit a signed int.
    return (uint32_t(to_byte(r)) << 24) | (uint32_t(to_byte(g)) << 16) | (uint32_t(to_byte(b)) << 8) | uint32_t(to_byte(a));
}

Color Color::srgb_to_linear() const { return Color(srgb_to_lin(r), srgb_to_lin(g), srgb_to_lin(b), a); }
Color Color::linear_to_srgb() const { return Color(lin_to_srgb(r), lin_to_srgb(g), lin_to_srgb(b), a); }

}  // namespace pz
