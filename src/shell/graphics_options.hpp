#pragma once
// The graphics vocabulary: the saved keys and their choices, the presets of
// the three quality tiers, the older selector and the render sizes per tier.
// Everything here is stateless; the hub decides what is in force.
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace pz {

// The graphics part of the player's settings, as saved (flat keys in
// `settings`). A detail left "" follows the preset of the quality tier.
struct GraphicsSettings {
    std::string performance = "balanced";  // older selector, kept in step with the quality
    std::string quality = "auto";
    std::string fps = "auto";
    std::string effects;
    std::string shadows;
    std::string outline;
    std::string background;

    // The stored value of one of the six graphics keys ("graphics_quality", ...);
    // null for any other key.
    std::string* field(std::string_view key);
    const std::string* field(std::string_view key) const;

    bool operator==(const GraphicsSettings&) const = default;
};

// Which of the quality and frame-rate keys the saved settings had at all: a
// missing one falls back to the older selector's pair, an invalid one to the
// saved default.
struct GraphicsKeysPresent {
    bool quality = true;
    bool fps = true;
};

class GraphicsOptions {
public:
    static constexpr std::string_view QUALITY_KEY = "graphics_quality";
    static constexpr std::string_view FPS_KEY = "graphics_fps";
    static constexpr std::string_view EFFECTS_KEY = "graphics_effects";
    static constexpr std::string_view SHADOWS_KEY = "graphics_shadows";
    static constexpr std::string_view OUTLINE_KEY = "graphics_outline";
    static constexpr std::string_view BACKGROUND_KEY = "graphics_background";
    static constexpr std::string_view PERFORMANCE_KEY = "performance";

    static constexpr std::array<std::string_view, 4> QUALITY = {"auto", "low", "medium", "high"};
    static constexpr std::array<std::string_view, 3> FPS = {"auto", "30", "60"};
    static constexpr std::array<std::string_view, 3> EFFECTS = {"off", "normal", "rich"};
    static constexpr std::array<std::string_view, 2> SHADOWS = {"on", "off"};
    static constexpr std::array<std::string_view, 2> OUTLINE = {"on", "off"};
    static constexpr std::array<std::string_view, 2> BACKGROUND = {"low", "high"};

    // One saved key: its choices and the value it falls back to.
    struct Key {
        std::string_view key;
        std::span<const std::string_view> choices;
        std::string_view saved_default;
    };
    static const std::array<Key, 6> KEYS;
    static const Key* key_info(std::string_view key);
    static bool is_choice(std::string_view key, std::string_view value);
    static bool is_detail(std::string_view key);

    // Values that a detail left "" takes at each tier.
    struct Preset {
        std::string_view effects, shadows, outline, background;
    };
    static constexpr std::array<Preset, 3> PRESETS = {{
        {"off", "off", "on", "low"},
        {"normal", "on", "on", "high"},
        {"rich", "on", "on", "high"},
    }};

    // The older selector `performance` as (quality, frame rate).
    struct Legacy {
        std::string_view performance, quality, fps;
    };
    static constexpr std::array<Legacy, 3> LEGACY = {{
        {"battery", "low", "30"},
        {"balanced", "auto", "auto"},
        {"quality", "high", "60"},
    }};
    // Any unknown value counts as "balanced".
    static const Legacy& legacy(std::string_view performance);

    static constexpr std::array<int, 3> PREVIEW_SIZE = {160, 224, 320};
    static constexpr std::array<int, 3> PREVIEW_FPS = {20, 30, 45};
    static constexpr std::array<int, 3> PLAYER_SIZE = {112, 144, 192};
    static constexpr std::array<int, 3> PLAYER_MIN = {96, 128, 160};
    static constexpr std::array<int, 3> PLAYER_MAX = {144, 192, 256};
    static constexpr std::array<int, 3> PLAYER_FPS = {30, 45, 60};

    using Present = GraphicsKeysPresent;
    // Makes every graphics key one of its choices.
    static void normalize(GraphicsSettings& settings, Present present = {});

    // "low" 0, "medium" 1, "high" 2; anything else (auto) 0 when adaptive_low, else 1.
    static int tier(std::string_view quality, bool adaptive_low);
    // A detail's saved value, or the preset of the tier when it is "". For the
    // quality and the frame rate, the saved value ("auto" when empty).
    static std::string option(const GraphicsSettings& settings, std::string_view key, int quality_tier);
    // A validated change: false (nothing changed) for an unknown key, a value
    // that is not one of its choices, or the value already saved. Choosing a
    // quality hands the four details back to its preset.
    static bool select(GraphicsSettings& settings, std::string_view key, std::string_view value);
    // Index of an effects value in EFFECTS; 0 for anything else.
    static int effects_index(std::string_view value);
    // The player's render at a window `window_height` px tall: PLAYER_SIZE
    // scaled from 720 px, raised to a multiple of 16, kept within the tier's bounds.
    static int player_render_size(int quality_tier, double window_height);
};

}  // namespace pz
