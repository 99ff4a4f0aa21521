// The saved record survives the game being killed at any moment: after each
// kill the record loads with the last acknowledged count or the one after it,
// and both the saved file and its backup are whole JSON.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/core/rng.hpp"
#include "engine/io/file.hpp"
#include "store_fixture.hpp"

namespace pz {
namespace {

using testing::StoreTest;
using testing::NOON;
namespace fs = std::filesystem;

struct ChildRun {
    bool started = false;
    int64_t start = -1;
    int64_t last_ack = -1;
};

// Starts the child, lets it save for `micros`, kills it and reads what it acknowledged.
ChildRun run_and_kill(const fs::path& save, const fs::path& skins, int micros, const char* mode) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(PZ_CRASH_CHILD, PZ_CRASH_CHILD, save.c_str(), skins.c_str(), mode, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The delay counts from the child's first line, so a slow start (a
    // sanitizer build, a busy machine) does not turn every kill into one
    // before the first save.
    std::string out;
    char buf[4096];
    while (out.find('\n') == std::string::npos) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ChildRun run;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("start ", 0) == 0) {
            run.started = true;
            run.start = std::stoll(line.substr(6));
        } else if (!line.empty()) {
            run.last_ack = std::stoll(line);
        }
    }
    return run;
}

bool parses(const fs::path& p) {
    auto text = io::read_file(p);
    auto j = text ? io::parse_json(*text) : std::nullopt;
    return j && j->is_object();
}

// Saves written on the calling thread, and saves handed to the store's worker.
struct KillCase {
    const char* mode;
    int kills;
};

class CrashTest : public StoreTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(CrashTest, KilledWhileSavingLosesAtMostTheUnacknowledgedSave) {
    const int KILLS = GetParam().kills;
    Rng rng(20260101);
    int64_t expected = 0;  // what the record held before this run
    int acknowledged_runs = 0;
    // A busy machine gets less done per life: it gets more lives (up to four
    // times as many) until the kills have interrupted as much real work.
    auto enough = [&] { return acknowledged_runs > KILLS / 10 && expected > KILLS / 4; };
    for (int k = 0; k < 4 * KILLS && (k < KILLS || !enough()); ++k) {
        SCOPED_TRACE(k);
        // Mostly short lives, so kills land in every step of a save, some long enough for many saves.
        int micros = rng.randf() < 0.8 ? static_cast<int>(rng.randi_range(0, 4000))
                                      : static_cast<int>(rng.randi_range(4000, 30000));
        ChildRun run = run_and_kill(save_path(), skins_path(), micros, GetParam().mode);
        // The child loaded what the last check loaded.
        ASSERT_TRUE(run.started);
        ASSERT_EQ(run.start, expected);
        int64_t last = run.last_ack >= 0 ? run.last_ack : expected;
        if (run.last_ack >= 0) ++acknowledged_runs;

        ProgressStore store = make();
        store.load_progress();
        int64_t loaded = store.data.spin_count;
        ASSERT_TRUE(loaded == last || loaded == last + 1) << "loaded " << loaded << ", acknowledged " << last;
        if (io::file_exists(save_path())) {
            EXPECT_TRUE(parses(save_path()));
        }
        if (loaded >= 2) {
            EXPECT_TRUE(io::file_exists(beside(".bak")));
        }
        if (io::file_exists(beside(".bak"))) {
            EXPECT_TRUE(parses(beside(".bak")));
        }
        expected = loaded;
    }
    // The kills did interrupt real work.
    EXPECT_GT(acknowledged_runs, KILLS / 10);
    EXPECT_GT(expected, KILLS / 8);  // fewer saves finish between kills on a loaded machine
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashTest, ::testing::Values(KillCase{"direct", 240}, KillCase{"queued", 120}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
}  // namespace pz
