#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pz {

// RGBA colour with float channels, nominally 0..1 (values above 1 are kept
// for glows and additive tints).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // "rrggbb" or "rrggbbaa", with or without a leading '#'. Malformed text
    // gives `fallback`.
    static Color hex(std::string_view text, Color fallback = Color(1, 1, 1, 1));
    static std::optional<Color> parse_hex(std::string_view text);
    static constexpr Color rgba8(int r, int g, int b, int a = 255) {
        return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }
    // "rrggbb", or "rrggbbaa" when alpha is not 1.
    std::string to_hex(bool with_alpha = false) const;
    uint32_t to_rgba32() const;  // 0xRRGGBBAA, channels clamped

    // Darkening by f multiplies r, g, b by 1 - f; lightening moves each toward
    // 1 by the fraction f. Both leave alpha unchanged.
    constexpr Color darkened(float f) const { return Color(r * (1 - f), g * (1 - f), b * (1 - f), a); }
    constexpr Color lightened(float f) const { return Color(r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a); }
    constexpr Color lerp(Color o, float t) const {
        return Color(r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t);
    }
    constexpr Color with_alpha(float na) const { return Color(r, g, b, na); }
    constexpr Color operator*(Color o) const { return Color(r * o.r, g * o.g, b * o.b, a * o.a); }
    constexpr Color operator*(float s) const { return Color(r * s, g * s, b * s, a * s); }
    constexpr Color operator+(Color o) const { return Color(r + o.r, g + o.g, b + o.b, a + o.a); }
    constexpr bool operator==(const Color&) const = default;
    Color srgb_to_linear() const;
    Color linear_to_srgb() const;
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

    static constexpr Color white() { return Color(1, 1, 1, 1); }
    static constexpr Color black() { return Color(0, 0, 0, 1); }
    static constexpr Color transparent() { return Color(0, 0, 0, 0); }
};

} // namespace pz
