#pragma once
// The command line, read once into a launch description. Parsing is pure, so
// every switch and every mended fault has a table test.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace pz {

// Which road the program takes; the first rule that matches wins, in this order.
enum class LaunchMode {
    Server,       // --server: the headless race server, nothing else
    TestHost,     // --test-host: straight to the lobby, tutorials off
    Qa,           // --qa
    Qa126,        // --qa126
    ProfileFx,    // --profile_fx
    QaPlay,       // --qa_play
    Bot,          // --bot, --bot=3,7
    Shots,        // --shots=a,b,c
    CaptureGame,  // --capture-game
    CaptureMenu,  // --capture-menu
    Game,         // the ordinary game
};

const char* launch_mode_name(LaunchMode m);

// A "--wear=" pair or a "--stars=" count, kept in argument order because they
// apply in that order.
struct CaptureStep {
    enum Kind { Wear, Stars } kind = Wear;
    std::string slot, item;  // Wear
    int stars = 0;           // Stars: levels 1 to N / 3 get 3 stars
};

struct LaunchOptions {
    LaunchMode mode = LaunchMode::Game;
    std::vector<std::string> args;  // the user arguments as given

    bool server = false, test_host = false, qa = false, qa126 = false, qa_play = false, profile_fx = false;
    bool bot = false, botsky = false, capture_game = false, capture_menu = false, nobg = false;
    bool legacy_world = false, legacy_ui = false, legacy_models = false;
    bool cp4_zuzu = false, cp7_dudi = false, cp8_ruv = false, cp9_dodi = false, cp10_viva = false;

    // Bot: the 0-based level indices to play; empty with bot_all for every level.
    std::vector<int> bot_levels;
    bool bot_all = false;
    std::string bot_list;  // the text after "--bot=" as given
    // Profiling (--profile_fx): seconds measured per level, after its warm-up.
    double profile_seconds = 20;

    // Capture tour (--shots=): the last one counts; names are [a-z0-9_]+.
    bool has_shots = false;
    std::vector<std::string> shots;
    std::optional<std::array<double, 4>> inset;  // left, top, right, bottom
    std::vector<CaptureStep> capture_steps;

    // The progress file read at start and the one written. Test modes use their
    // own; capture runs read the player's file but write a capture file, so a
    // tour never changes the player's progress.
    std::string load_file = "progress.json";
    std::string save_file = "progress.json";

    bool is_capture() const { return mode == LaunchMode::Shots || mode == LaunchMode::CaptureGame || mode == LaunchMode::CaptureMenu; }
};

constexpr const char* PROGRESS_FILE = "progress.json";
constexpr const char* QA_PROGRESS_FILE = "qa_progress.json";
constexpr const char* BOT_PROGRESS_FILE = "bot_progress.json";
constexpr const char* CAPTURE_PROGRESS_FILE = "capture_progress.json";

// Reads the user arguments (without the program name). `level_count` bounds
// the bot's level list. Unknown arguments are ignored; dropped values are logged.
LaunchOptions parse_launch(const std::vector<std::string>& args, int level_count = 30);

}  // namespace pz
