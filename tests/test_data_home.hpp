#pragma once
// The data folder a test may empty. The test runner gives every test program
// its own (tools/with_home, under the build's test-home/); a test that made
// its own under the temporary folder keeps it. Run any other way, the program
// takes a temporary folder first, so that a player's own data folder is
// never emptied by a test.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pz::testing {

inline void use_own_data_home() {
    const char* set = std::getenv("XDG_DATA_HOME");
    const std::string home = set ? set : "";
    const std::string tmp = std::filesystem::temp_directory_path().string();
    const bool owned = home.find("/test-home/") != std::string::npos ||
                       (!home.empty() && home.rfind(tmp + "/", 0) == 0);
    if (owned) return;
    const std::string own = tmp + "/pz-test-home-" + std::to_string(::getpid());
    setenv("XDG_DATA_HOME", own.c_str(), 1);
}

}  // namespace pz::testing
