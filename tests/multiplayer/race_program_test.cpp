// The real program as the race server, in a network namespace this test
// makes itself (so its port 47120 is the namespace's own): the ready line,
// a second server on a taken port, a data root without a map, and the stop
// on SIGTERM and SIGINT. Without the rights to make a namespace it skips,
// saying so.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;
using testing::Child;

class RaceProgram : public ::testing::Test {
protected:
    testing::TestNamespace ns{"pzrace-"};
    fs::path dir;

    void SetUp() override {
        if (std::string why = ns.make(); !why.empty()) GTEST_SKIP() << why;
        dir = fs::path(::testing::TempDir()) / ("race_program_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // The program with --server inside the namespace, no display, its own data folder.
    std::unique_ptr<Child> server(const std::string& data_root) {
        const char* root = std::getenv("PZ_DATA_ROOT");
        return std::make_unique<Child>(ns.inside({"/usr/bin/env", "-u", "DISPLAY", "XDG_DATA_HOME=" + (dir / "home").string(),
                                                  "PZ_DATA_ROOT=" + (data_root.empty() ? std::string(root ? root : "") : data_root),
                                                  PZ_PROGRAM, "--server"}));
    }
    // The first line that starts with "[server]", or nothing within the time.
    static std::string server_line(Child& c, int timeout_ms) {
        while (auto l = c.line(timeout_ms))
            if (l->rfind("[server]", 0) == 0) return *l;
        return {};
    }
};

TEST_F(RaceProgram, ServesUntilStoppedAndRefusesATakenPort) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        auto first = server("");
        ASSERT_EQ(server_line(*first, 10000), "[server] Pipolo Zan server siap di port 47120, 29 map");
        auto second = server("");
        EXPECT_EQ(server_line(*second, 10000), "[server] gagal membuka port 47120 (kode 98)");
        EXPECT_EQ(second->wait(10000), 1);
        // Still up a while later, then the stop ends it cleanly.
        EXPECT_EQ(first->wait(1000), -1);
        kill(first->pid(), sig);
        EXPECT_EQ(first->wait(10000), 0);
        for (const auto& e : fs::recursive_directory_iterator(dir / "home"))
            EXPECT_TRUE(e.is_directory()) << "the server wrote " << e.path();
    }
}

TEST_F(RaceProgram, ADataRootWithoutAMapEndsAtOnce) {
    struct Case {
        const char* what;
        const char* levels;  // nullptr: no file at all
    };
    const Case cases[] = {{"no level list", nullptr}, {"not a list", "{}"}, {"only the boss", "[{\"boss\": true}, 5]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir / "root";
        fs::remove_all(root);
        fs::create_directories(root / "data");
        if (c.levels) std::ofstream(root / "data" / "levels.json") << c.levels;
        auto s = server(root.string());
        const std::string line = server_line(*s, 10000);
        EXPECT_TRUE(line.rfind("[server] daftar level ", 0) == 0) << line;
        EXPECT_NE(line.find("levels.json"), std::string::npos) << line;
        EXPECT_EQ(s->wait(10000), 1);
    }
}

}  // namespace
}  // namespace pz
