#pragma once
// For tests that drive the real program, or a window of their own, on an X
// server of the test's own: child processes that end with the test, xdotool
// as a player's mouse and keyboard, and the server itself.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pz::testing {

// Starts `argv` in a process group of its own, its stderr into `err` when given.
inline pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& err = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Nothing outlives the test.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!err.empty())
            if (FILE* f = std::fopen(err.c_str(), "w")) dup2(fileno(f), 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

inline bool x_tools_present() {
    return std::system("command -v xdotool >/dev/null 2>&1") == 0 && std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// A 1280 × 720 server of the test's own, its log in `log`; DISPLAY names it
// once a client gets in. Its pid, or -1 when it did not come up. Its number
// is drawn from a range no other server starts in: servers that pick the
// lowest free number race one going away for its number, and lose their
// clients to its clean-up. A number in use, or a server nobody can reach,
// and another number is tried.
inline pid_t start_x_server(const std::filesystem::path& log) {
    using namespace std::chrono_literals;
    std::random_device seed;
    std::uniform_int_distribution<int> pick(2000, 21999);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string number = std::to_string(pick(seed));
        int fds[2];
        if (pipe(fds) != 0) return -1;
        pid_t xvfb = spawn({"Xvfb", ":" + number, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x720x24",
                            "-nolisten", "tcp", "-noreset"},
                           log);
        close(fds[1]);
        // The server writes its number once it listens.
        pollfd pfd{fds[0], POLLIN, 0};
        std::string ready;
        while (poll(&pfd, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            ready += c;
        }
        close(fds[0]);
        if (ready == number) {
            setenv("DISPLAY", (":" + number).c_str(), 1);
            // The number can come a moment before the first client gets in.
            for (int i = 0; i < 100; ++i) {
                if (xdo("getmouselocation") == 0) return xvfb;
                std::this_thread::sleep_for(50ms);
            }
        }
        if (xvfb > 0) {
            kill(xvfb, SIGKILL);
            waitpid(xvfb, nullptr, 0);
        }
    }
    return -1;
}

}  // namespace pz::testing
