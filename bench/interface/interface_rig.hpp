#pragma once
// The hub the interface benchmarks drive: the headless hub of the tests (a
// fake host and clock) on the build's packaged data, in a data folder of its
// own and without log output.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "interface/interface.hpp"
#include "shell/game_fixture.hpp"

namespace pz::bench {

// A data folder of its own, set before the hub exists: the rig empties it,
// and a benchmark never touches the player's progress.
struct OwnHome {
    std::filesystem::path home;
    explicit OwnHome(std::string_view tag)
        : home(std::filesystem::temp_directory_path() /
               ("pz-" + std::string(tag) + "-bench-" + std::to_string(::getpid()))) {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        if (!std::getenv("PZ_DATA_ROOT")) io::set_data_root(PZ_BUILD_DIR);
        log::set_sink([](log::Level, std::string_view) {});
    }
    ~OwnHome() {
        log::set_sink({});
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

// The hub on its lobby, before its first frame.
struct InterfaceRig : OwnHome, testing::GameRig {
    explicit InterfaceRig(std::string_view tag) : OwnHome(tag), GameRig({"--test-host"}) {}
    Interface& ui() { return *game->ui; }
};

}  // namespace pz::bench
