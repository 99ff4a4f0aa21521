/*
 * Keeps the saved graphics settings within their vocabulary and works out what they mean at a
 * quality tier. `normalize` repairs a loaded record, after which `select` is the checked way to
 * change one value. Both go through the KEYS table and `field`, so a key must be known to both.
 * `tier` turns the quality into a number, which `option` uses to fill in details left empty.
 */
#include "shell/graphics_options.hpp"

#include <algorithm>
#include <cmath>

namespace pz {

std::string* GraphicsSettings::field(std::string_view key) {
    // The cast is sound because this overload is only called on a record that is not const; the
    // key mapping thus exists once.
    return const_cast<std::string*>(static_cast<const GraphicsSettings*>(this)->field(key));
}

const std::string* GraphicsSettings::field(std::string_view key) const {
    if (key == GraphicsOptions::QUALITY_KEY) return &quality;
    if (key == GraphicsOptions::FPS_KEY) return &fps;
    if (key == GraphicsOptions::EFFECTS_KEY) return &effects;
    if (key == GraphicsOptions::SHADOWS_KEY) return &shadows;
    if (key == GraphicsOptions::OUTLINE_KEY) return &outline;
    if (key == GraphicsOptions::BACKGROUND_KEY) return &background;
    return nullptr;
}

// The details fall back to "", which is not among their choices but means "follow the preset".
const std::array<GraphicsOptions::Key, 6> GraphicsOptions::KEYS = {{
    {QUALITY_KEY, QUALITY, "auto"},
    {FPS_KEY, FPS, "auto"},
    {EFFECTS_KEY, EFFECTS, ""},
    {SHADOWS_KEY, SHADOWS, ""},
    {OUTLINE_KEY, OUTLINE, ""},
    {BACKGROUND_KEY, BACKGROUND, ""},
}};

const GraphicsOptions::Key* GraphicsOptions::key_info(std::string_view key) {
    for (const Key& k : KEYS)
        if (k.key == key) return &k;
    return nullptr;
}

// False for an unknown key and for "", so `select` cannot empty a detail directly.
bool GraphicsOptions::is_choice(std::string_view key, std::string_view value) {
    const Key* k = key_info(key);
    return k && std::find(k->choices.begin(), k->choices.end(), value) != k->choices.end();
}

bool GraphicsOptions::is_detail(std::string_view key) {
    return key == EFFECTS_KEY || key == SHADOWS_KEY || key == OUTLINE_KEY || key == BACKGROUND_KEY;
}

const GraphicsOptions::Legacy& GraphicsOptions::legacy(std::string_view performance) {
    for (const Legacy& l : LEGACY)
        if (l.performance == performance) return l;
    return LEGACY[1];
}

void GraphicsOptions::normalize(GraphicsSettings& settings, Present present) {
    // The reference points into the static table, so it stays valid when `performance` is
    // rewritten below.
    const Legacy& pair = legacy(settings.performance);
    for (const Key& k : KEYS) {
        std::string& value = *settings.field(k.key);
        std::string_view fallback = k.saved_default;
        // With "battery" saved, a missing quality becomes "low", while a present but unknown one
        // becomes "auto".
        if (k.key == QUALITY_KEY && !present.quality) fallback = pair.quality;
        if (k.key == FPS_KEY && !present.fps) fallback = pair.fps;
        bool missing = (k.key == QUALITY_KEY && !present.quality) || (k.key == FPS_KEY && !present.fps);
        if (missing || !is_choice(k.key, value)) value = std::string(fallback);
    }
    // Any unknown selector already counts as "balanced"; say so in the record.
    if (&legacy(settings.performance) == &LEGACY[1]) settings.performance = "balanced";
}

int GraphicsOptions::tier(std::string_view quality, bool adaptive_low) {
    if (quality == "low") return 0;
    if (quality == "medium") return 1;
    if (quality == "high") return 2;
    return adaptive_low ? 0 : 1;
}

std::string GraphicsOptions::option(const GraphicsSettings& settings, std::string_view key, int quality_tier) {
    const std::string* saved = settings.field(key);
    if (!saved) return {};
    if (!is_detail(key)) return saved->empty() ? std::string("auto") : *saved;
    if (!saved->empty()) return *saved;
    // An empty effects detail gives "rich" at tier 2; tiers outside 0 to 2 are clamped before
    // indexing.
    const Preset& p = PRESETS[std::clamp(quality_tier, 0, 2)];
    if (key == EFFECTS_KEY) return std::string(p.effects);
    if (key == SHADOWS_KEY) return std::string(p.shadows);
    if (key == OUTLINE_KEY) return std::string(p.outline);
    return std::string(p.background);
}

bool GraphicsOptions::select(GraphicsSettings& settings, std::string_view key, std::string_view value) {
    // This check also rejects unknown keys, so the pointer from `field` below is never null.
    if (!is_choice(key, value)) return false;
    std::string& saved = *settings.field(key);
    // Choosing the quality already saved stops here, so details the player set by hand stay as
    // they are.
    if (saved == value) return false;
    saved = std::string(value);
    if (key == QUALITY_KEY) {
        settings.effects.clear();
        settings.shadows.clear();
        settings.outline.clear();
        settings.background.clear();
    }
    // Derived from the quality whichever key changed; "auto" and "medium" both give "balanced".
    if (settings.quality == "low")
        settings.performance = "battery";
    else if (settings.quality == "high")
        settings.performance = "quality";
    else
        settings.performance = "balanced";
    return true;
}

int GraphicsOptions::effects_index(std::string_view value) {
    for (size_t i = 0; i < EFFECTS.size(); ++i)
        if (EFFECTS[i] == value) return static_cast<int>(i);
    return 0;
}

int GraphicsOptions::player_render_size(int quality_tier, double window_height) {
    int t = std::clamp(quality_tier, 0, 2);
    double scaled = PLAYER_SIZE[t] * (std::isfinite(window_height) && window_height > 0 ? window_height : 720.0) / 720.0;
    // Clamp before the cast so a huge window cannot overflow the integer.
    scaled = std::min(scaled, static_cast<double>(PLAYER_MAX[t]) * 16.0);
    // The small subtraction keeps rounding error from pushing an exact multiple up a step. Tier 1
    // at 800 px gives 160, which stays 160; tier 2 gives about 213.3, which becomes 224.
    int size = static_cast<int>(std::ceil(scaled / 16.0 - 1e-9)) * 16;
    // All the bounds are multiples of 16, so clamping keeps the size one. Tier 1 at 1080 px goes
    // from 216 to 224 and ends at 192.
    return std::clamp(size, PLAYER_MIN[t], PLAYER_MAX[t]);
}

}  // namespace pz
