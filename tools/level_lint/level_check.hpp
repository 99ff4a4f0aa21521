#pragma once
// Checks of the packaged story levels: the rules a level file must keep so
// that the game builds it, the automated checks pass it and the bot can run
// it, before and after the generator's extension.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.hpp"

namespace pz::lint {

struct Finding {
    bool error = true;  // false: a warning, which does not fail the lint
    std::string rule;
    std::string message;
};

// Rule names, as printed in brackets.
inline constexpr const char* RULE_FORM = "form";
inline constexpr const char* RULE_ID = "id";
inline constexpr const char* RULE_WORLD = "world";
inline constexpr const char* RULE_KIND = "kind";
inline constexpr const char* RULE_TRAPS = "traps";
inline constexpr const char* RULE_CHECKPOINT2 = "checkpoint2";
inline constexpr const char* RULE_SPAWN = "spawn";
inline constexpr const char* RULE_CHECKPOINT = "checkpoint";
inline constexpr const char* RULE_GROUND = "ground";
inline constexpr const char* RULE_SKY_TRAP_SIZE = "sky-trap-size";
inline constexpr const char* RULE_SKY_STEP = "sky-step";
inline constexpr const char* RULE_STARS = "stars";
inline constexpr const char* RULE_REACH = "reach";
inline constexpr const char* RULE_REACH_EXTENDED = "reach-extended";
inline constexpr const char* RULE_PICKUP = "pickup";
inline constexpr const char* RULE_COORD_RANGE = "coordinate-range";
inline constexpr const char* RULE_SIZE_RANGE = "size-range";
inline constexpr const char* RULE_WIDTH = "width";

// Jump model of the player body (run 320 px/s, jump 650 px/s, gravity 1700).
struct Plat {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
};
// Margin by which a jump from a reaches b; -999 when b is too high.
double jump_reach(const Plat& a, const Plat& b);
// The platform under a point (feet), -1 for none.
int platform_under(const std::vector<Plat>& plats, double px, double py);
// Platforms connected to `start` by jumps with a margin of 0 or more.
std::vector<bool> reachable_set(const std::vector<Plat>& plats, int start);
// Whether a point is within the jump envelope (or, as a pad, on the top) of a reachable platform.
bool point_reachable(const std::vector<Plat>& plats, const std::vector<bool>& reach, double px, double py,
                     double radius, bool pad);

// One story record checked as level `index`; `entry` is its line of the
// level index when there is one.
std::vector<Finding> check_level(const Json& record, int64_t index, const Json* entry);

// The index and every level file of a data folder. `label` of each finding
// names the file it is about.
struct FileFinding {
    std::string file;
    Finding finding;
};
std::vector<FileFinding> check_data_dir(const std::filesystem::path& data_dir, size_t* levels_checked = nullptr);

}  // namespace pz::lint
