// The stateless graphics options: validation, presets, tiers and render sizes.
#include "shell/graphics_options.hpp"

#include <gtest/gtest.h>

namespace pz {
namespace {

// An empty detail is a valid state: it means that the preset of the tier decides. The defaults
// therefore describe settings without overrides.
GraphicsSettings make(std::string performance, std::string quality, std::string fps, std::string effects = "",
                      std::string shadows = "", std::string outline = "", std::string background = "") {
    GraphicsSettings g;
    g.performance = std::move(performance);
    g.quality = std::move(quality);
    g.fps = std::move(fps);
    g.effects = std::move(effects);
    g.shadows = std::move(shadows);
    g.outline = std::move(outline);
    g.background = std::move(background);
    return g;
}

// A key that was saved with an invalid value falls back to "auto", while a key that was absent
// takes the value belonging to the selector. Invalid details become empty. Words must match
// exactly, case included.
TEST(GraphicsOptions, NormalizeReplacesInvalidValuesByTheirFallback) {
    struct Case {
        const char* what;
        GraphicsSettings in;
        // Tells which of the two keys, quality and frame rate, were found in the saved data.
        // Without it an absent key and an empty one would look the same, although battery gives
        // "low" and "30" for the first and "auto" for the second.
        GraphicsOptions::Present present;
        GraphicsSettings out;
    };
    // In the row where the saved quality wins, "high" stays because it is valid, and "x" becomes
    // "30" because the frame rate counts as absent and the selector is battery.
    const Case cases[] = {
        {"valid values stay", make("balanced", "medium", "60", "rich", "off", "off", "low"), {},
         make("balanced", "medium", "60", "rich", "off", "off", "low")},
        {"unknown words", make("balanced", "ultra", "144", "max", "yes", "thick", "4k"), {},
         make("balanced", "auto", "auto")},
        {"saved but empty", make("battery", "", ""), {}, make("battery", "auto", "auto")},
        {"battery, no graphics keys", make("battery", "", ""), {false, false}, make("battery", "low", "30")},
        {"quality selector, no keys", make("quality", "", ""), {false, false}, make("quality", "high", "60")},
        {"unknown selector counts as balanced", make("turbo", "", ""), {false, false},
         make("balanced", "auto", "auto")},
        {"a saved quality wins over the selector", make("battery", "high", "x"), {true, false},
         make("battery", "high", "30")},
        {"case matters", make("balanced", "LOW", "30", "Rich"), {}, make("balanced", "auto", "30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicsSettings g = c.in;
        GraphicsOptions::normalize(g, c.present);
        // Compares the whole struct, so a field changed by mistake fails the case too.
        EXPECT_EQ(g, c.out);
    }
}

// Choosing a quality also moves the selector, low to battery, high to quality and auto to
// balanced, and clears the four details, but keeps the frame rate. Details and the frame rate
// leave the selector alone.
TEST(GraphicsOptions, SelectValidatesAndKeepsTheSelectorInStep) {
    struct Case {
        const char* what;
        GraphicsSettings before;
        const char* key;
        const char* value;
        // The result says whether anything changed. A refused value, an unknown key and a value
        // already set give false and must leave the settings as they were.
        bool changed;
        GraphicsSettings after;
    };
    const GraphicsSettings detailed = make("balanced", "medium", "auto", "rich", "off", "off", "low");
    // Choosing the quality already set is not a reset: with "medium" chosen again, the overrides
    // "rich", "off", "off" and "low" stay.
    const Case cases[] = {
        {"quality clears the details", detailed, "graphics_quality", "high", true, make("quality", "high", "auto")},
        {"low quality", detailed, "graphics_quality", "low", true, make("battery", "low", "auto")},
        {"auto quality", make("quality", "high", "60"), "graphics_quality", "auto", true,
         make("balanced", "auto", "60")},
        {"a detail leaves the quality", make("battery", "low", "30"), "graphics_shadows", "on", true,
         make("battery", "low", "30", "", "on")},
        {"frame rate", make("balanced", "auto", "auto"), "graphics_fps", "30", true, make("balanced", "auto", "30")},
        {"the value already set", detailed, "graphics_quality", "medium", false, detailed},
        {"a detail already set", detailed, "graphics_effects", "rich", false, detailed},
        {"not a choice", detailed, "graphics_quality", "ultra", false, detailed},
        {"empty is not a choice", detailed, "graphics_effects", "", false, detailed},
        {"unknown key", detailed, "graphics_bloom", "on", false, detailed},
        {"the selector is not selected directly", detailed, "performance", "battery", false, detailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicsSettings g = c.before;
        EXPECT_EQ(GraphicsOptions::select(g, c.key, c.value), c.changed);
        EXPECT_EQ(g, c.after);
    }
}

// An override wins at any tier tested, and an empty detail takes the tier's preset. Quality and
// frame rate come back as stored, whatever the tier.
TEST(GraphicsOptions, OptionFollowsThePresetUnlessOverridden) {
    const GraphicsSettings plain = make("balanced", "auto", "auto");
    const GraphicsSettings overridden = make("balanced", "low", "30", "rich", "on", "off", "high");
    struct Case {
        const GraphicsSettings* settings;
        const char* key;
        int tier;
        const char* value;
    };
    // Tiers outside 0 to 2 are clamped, so 7 reads as 2 and -1 as 0. A key that is no graphics
    // option gives an empty string.
    const Case cases[] = {
        {&plain, "graphics_effects", 0, "off"},     {&plain, "graphics_shadows", 0, "off"},
        {&plain, "graphics_outline", 0, "on"},      {&plain, "graphics_background", 0, "low"},
        {&plain, "graphics_effects", 1, "normal"},  {&plain, "graphics_shadows", 1, "on"},
        {&plain, "graphics_background", 1, "high"}, {&plain, "graphics_effects", 2, "rich"},
        {&plain, "graphics_effects", 7, "rich"},    {&plain, "graphics_effects", -1, "off"},
        {&overridden, "graphics_effects", 0, "rich"}, {&overridden, "graphics_shadows", 0, "on"},
        {&overridden, "graphics_outline", 2, "off"},  {&overridden, "graphics_background", 0, "high"},
        {&overridden, "graphics_quality", 1, "low"},  {&plain, "graphics_fps", 1, "auto"},
        {&plain, "volume", 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GraphicsOptions::option(*c.settings, c.key, c.tier), c.value) << c.key << " " << c.tier;
}

TEST(GraphicsOptions, TierOfAQuality) {
    struct Case {
        const char* quality;
        bool adaptive_low;
        int tier;
    };
    // The adaptive step down counts just where the player made no valid choice: "auto" falls from
    // 1 to 0, and so does an unknown word, while "medium" and "high" keep their tiers.
    const Case cases[] = {{"low", false, 0}, {"medium", true, 1},  {"high", true, 2},  {"auto", false, 1},
                          {"auto", true, 0}, {"", false, 1},       {"bogus", true, 0}, {"high", false, 2}};
    for (const Case& c : cases) EXPECT_EQ(GraphicsOptions::tier(c.quality, c.adaptive_low), c.tier) << c.quality;
}

TEST(GraphicsOptions, PlayerRenderSizeRoundsUpToSixteenWithinTheTierBounds) {
    struct Case {
        int tier;
        double height;
        int size;
    };
    // The size is a share of the height, rounded up to a multiple of 16 and then held within the
    // bounds of the tier. Tier 1 takes a fifth: 1080 gives 216, then 224, then its maximum of 192.
    const Case cases[] = {
        {1, 1080, 192},  // 216 -> 224 -> clamped to 192
        {1, 720, 144},   // already a multiple of 16
        {0, 720, 112}, {2, 720, 192}, {0, 800, 128},  // 124.4 -> 128
        {1, 360, 128},   // 72 -> 80 -> raised to the minimum
        {2, 1440, 256},  // 384 -> clamped
        {2, 1e12, 256}, {1, 0, 144}, {1, -5, 144}, {9, 720, 192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsOptions::player_render_size(c.tier, c.height), c.size) << c.tier << " " << c.height;
}

}  // namespace
}  // namespace pz
