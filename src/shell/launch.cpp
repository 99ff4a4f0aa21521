/*
 * Turns the command line into one LaunchOptions record. `parse_launch` walks the arguments once,
 * setting flags and checking values with the small helpers above it; a bad value is logged and
 * dropped, and parsing goes on. Only after the loop does it pick a single mode by fixed priority
 * and then the progress files, since both depend on the whole set of flags. Wear and star requests
 * share one list of capture steps, which keeps their order on the command line.
 */
#include "shell/launch.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.hpp"
#include "screens/catalog.hpp"

namespace pz {

const char* launch_mode_name(LaunchMode m) {
    switch (m) {
        case LaunchMode::Server: return "server";
        case LaunchMode::TestHost: return "test-host";
        case LaunchMode::Qa: return "qa";
        case LaunchMode::Qa126: return "qa126";
        case LaunchMode::ProfileFx: return "profile_fx";
        case LaunchMode::QaPlay: return "qa_play";
        case LaunchMode::Bot: return "bot";
        case LaunchMode::Shots: return "shots";
        case LaunchMode::CaptureGame: return "capture-game";
        case LaunchMode::CaptureMenu: return "capture-menu";
        case LaunchMode::Game: return "game";
    }
    // Reached only by a value outside the enumerators.
    return "game";
}

namespace {

// `substr` stops at the end of a shorter string, which then simply compares unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A refused value as the warning echoes it: at most 64 characters, so that a
// huge argument cannot flood the log.
std::string shown(std::string_view s) {
    constexpr size_t MAX_SHOWN = 64;
    size_t chars = 0, i = 0;
    // Each pass takes one byte and the continuation bytes after it, so the cut does not split a
    // valid character. The result is at most 256 bytes plus the dots.
    while (i < s.size() && chars < MAX_SHOWN) {
        ++i;
        // The rest of a UTF-8 sequence (at most three bytes, whatever the text says).
        for (int k = 0; k < 3 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k) ++i;
        ++chars;
    }
    return i < s.size() ? std::string(s.substr(0, i)) + "..." : std::string(s);
}

// Empty fields are kept: "1,,2" gives three parts and an empty text gives one empty part. List
// callers skip them, while `--inset` relies on the exact count.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

// A whole decimal number with nothing around it.
std::optional<long> whole_number(const std::string& s) {
    // Nine digits at most keep the value below 1,000,000,000, so neither `strtol` nor a later cast
    // to int can overflow. Signs and spaces fail the digit check.
    if (s.empty() || s.size() > 9) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    return std::strtol(s.c_str(), nullptr, 10);
}

std::optional<double> finite_number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    // `strtod` sets errno on a range error but does not clear it on success, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The end must be the end of the whole text, which refuses "12px". "inf" and "nan" parse
    // without an error and need the last test.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool valid_shot_name(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

void parse_bot_list(LaunchOptions& o, const std::string& list, int level_count) {
    o.bot_list = list;
    // A later `--bot` replaces the levels of an earlier one instead of adding to them.
    o.bot_levels.clear();
    for (const std::string& part : split(list, ',')) {
        if (part.empty()) continue;
        auto n = whole_number(part);
        if (!n || *n < 1 || *n > level_count) {
            log::warn(strf("--bot: dropped \"%s\" (not a level number from 1 to %d)", shown(part).c_str(), level_count));
            continue;
        }
        // Levels are counted from 1 on the command line and from 0 in the record: "3" is stored as
        // 2. Order and repeats are kept.
        o.bot_levels.push_back(static_cast<int>(*n - 1));
    }
    // All levels are meant only when no list was given. With 20 levels, "--bot=99" drops its one
    // entry and leaves both an empty list and this flag false.
    o.bot_all = o.bot_levels.empty() && list.empty();
}

void parse_wear(LaunchOptions& o, const std::string& value) {
    for (const std::string& pair : split(value, ';')) {
        if (pair.empty()) continue;
        // The first colon divides the pair, so "a:b:c" is slot "a" with item "b:c". Without a
        // colon the item is empty, and the catalog decides whether that is accepted.
        size_t colon = pair.find(':');
        std::string slot = colon == std::string::npos ? pair : pair.substr(0, colon);
        std::string item = colon == std::string::npos ? "" : pair.substr(colon + 1);
        if (!Catalog::has_item(slot, item)) {
            log::warn(strf("--wear: dropped \"%s\" (no such slot and item)", shown(pair).c_str()));
            continue;
        }
        CaptureStep step;
        step.kind = CaptureStep::Wear;
        step.slot = slot;
        step.item = item;
        // Appended without clearing, so repeated `--wear` arguments add up, unlike `--bot` and
        // `--shots`.
        o.capture_steps.push_back(step);
    }
}

}  // namespace

LaunchOptions parse_launch(const std::vector<std::string>& args, int level_count) {
    LaunchOptions o;
    o.args = args;
    for (const std::string& a : args) {
        if (a == "--server") o.server = true;
        else if (a == "--qa") o.qa = true;
        else if (a == "--qa126") o.qa126 = true;
        else if (a == "--qa_play") o.qa_play = true;
        else if (a == "--profile_fx") o.profile_fx = true;
        else if (a == "--test-host") o.test_host = true;
        else if (a == "--bot") { o.bot = true; parse_bot_list(o, "", level_count); }
        else if (starts_with(a, "--bot=")) { o.bot = true; parse_bot_list(o, a.substr(6), level_count); }
        else if (a == "--botsky") o.botsky = true;
        else if (starts_with(a, "--shots=")) {
            // Set before the names are checked, so the argument still selects the shots mode when
            // every name is dropped.
            o.has_shots = true;
            o.shots.clear();
            for (const std::string& name : split(std::string_view(a).substr(8), ',')) {
                if (name.empty()) continue;
                if (!valid_shot_name(name)) {
                    log::warn(strf("--shots: dropped \"%s\" (names are a-z, 0-9 and _)", shown(name).c_str()));
                    continue;
                }
                o.shots.push_back(name);
            }
        } else if (starts_with(a, "--inset=")) {
            auto parts = split(std::string_view(a).substr(8), ',');
            // Filled aside and copied only when all four numbers pass; "0,44,0" leaves an earlier
            // inset untouched.
            std::array<double, 4> v{};
            bool ok = parts.size() == 4;
            for (size_t i = 0; ok && i < 4; ++i) {
                auto n = finite_number(parts[i]);
                if (!n || *n < 0 || *n > 10000) ok = false;
                else v[i] = *n;
            }
            if (ok) o.inset = v;
            else log::warn(strf("--inset: dropped \"%s\" (four numbers: left, top, right, bottom)", shown(a.substr(8)).c_str()));
        } else if (starts_with(a, "--wear=")) {
            parse_wear(o, a.substr(7));
        } else if (starts_with(a, "--stars=")) {
            auto n = whole_number(a.substr(8));
            if (!n) {
                log::warn(strf("--stars: dropped \"%s\" (a whole number)", shown(a.substr(8)).c_str()));
                continue;
            }
            CaptureStep step;
            step.kind = CaptureStep::Stars;
            // Capped at three stars a level: with 20 levels, 999 becomes 60. The minimum is taken
            // as long, before the cast.
            step.stars = static_cast<int>(std::min<long>(*n, 3L * level_count));
            o.capture_steps.push_back(step);
        } else if (starts_with(a, "--seconds=")) {
            auto n = finite_number(a.substr(10));
            if (n && *n > 0 && *n <= 24 * 3600) o.profile_seconds = *n;
            else log::warn(strf("--seconds: dropped \"%s\" (seconds above 0, at most a day)", shown(a.substr(10)).c_str()));
        } else if (a == "nobg") o.nobg = true;
        else if (a == "--capture-game") o.capture_game = true;
        else if (a == "--capture-menu") o.capture_menu = true;
        else if (a == "--legacy-world") o.legacy_world = true;
        else if (a == "--legacy-ui") o.legacy_ui = true;
        else if (a == "--legacy-models") o.legacy_models = true;
        else if (a == "--cp4-zuzu") o.cp4_zuzu = true;
        else if (a == "--cp7-dudi") o.cp7_dudi = true;
        else if (a == "--cp8-ruv") o.cp8_ruv = true;
        else if (a == "--cp9-dodi") o.cp9_dodi = true;
        else if (a == "--cp10-viva") o.cp10_viva = true;
        // Anything else belongs to nobody and is ignored.
    }

    // The first match wins, so "--qa --shots=a" runs as Qa, though the flags of the losing modes
    // stay set in the record.
    if (o.server) o.mode = LaunchMode::Server;
    else if (o.test_host) o.mode = LaunchMode::TestHost;
    else if (o.qa) o.mode = LaunchMode::Qa;
    else if (o.qa126) o.mode = LaunchMode::Qa126;
    else if (o.profile_fx) o.mode = LaunchMode::ProfileFx;
    else if (o.qa_play) o.mode = LaunchMode::QaPlay;
    else if (o.bot) o.mode = LaunchMode::Bot;
    else if (o.has_shots) o.mode = LaunchMode::Shots;
    else if (o.capture_game) o.mode = LaunchMode::CaptureGame;
    else if (o.capture_menu) o.mode = LaunchMode::CaptureMenu;
    else o.mode = LaunchMode::Game;

    // The test modes never touch the player's own progress, whatever mode won.
    if (o.qa || o.qa126 || o.qa_play || o.profile_fx) {
        // Tested by flag and not by mode: "--server --qa" runs as Server and still uses the QA
        // file, for both loading and saving.
        o.load_file = QA_PROGRESS_FILE;
        o.save_file = QA_PROGRESS_FILE;
    } else if (o.mode == LaunchMode::Bot) {
        // Only saving is redirected here and for captures; `load_file` keeps its default, so the
        // progress read and the progress written are set apart.
        o.save_file = BOT_PROGRESS_FILE;
    } else if (o.is_capture()) {
        o.save_file = CAPTURE_PROGRESS_FILE;
    }
    return o;
}

}  // namespace pz
