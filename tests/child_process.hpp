#pragma once
// A program run by a test, with both output streams on a pipe and read line
// by line; killed if still running when the test lets go of it. Also the
// network namespaces the multiplayer tests make for the real programs.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pz::testing {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// A program with both output streams on a pipe; killed if still running at the end.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next whole line, or nothing when none comes in time.
    std::optional<std::string> line(int timeout_ms) {
        auto until = SteadyClock::now() + Ms(timeout_ms);
        for (;;) {
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                std::string l = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<Ms>(until - SteadyClock::now()).count();
            if (left <= 0 || out_ < 0 || eof_) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) {
                eof_ = true;
                if (!buf_.empty()) buf_ += '\n';
                continue;
            }
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }
    bool ended() const { return eof_ && buf_.empty(); }
    int wait(int timeout_ms) {
        auto until = SteadyClock::now() + Ms(timeout_ms);
        while (pid_ > 0 && !reaped_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            if (SteadyClock::now() >= until) return -1;
            std::this_thread::sleep_for(Ms(5));
        }
        return -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false, eof_ = false;
    std::string buf_;
};

int run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    Child c(argv);
    std::string all;
    while (auto l = c.line(10000)) all += *l + "\n";
    if (output) *output = all;
    return c.wait(10000);
}

std::string find_program(std::initializer_list<const char*> places) {
    for (const char* p : places)
        if (access(p, X_OK) == 0) return p;
    return {};
}

// A network namespace of this test's own, with its loopback up; deleted
// again at the end. Leftovers of a killed run with the same prefix are
// swept, but only when the process that made them is gone.
class TestNamespace {
public:
    explicit TestNamespace(std::string prefix) : prefix_(std::move(prefix)) {}
    ~TestNamespace() {
        if (made_) run({ip_, "netns", "del", name_});
    }
    TestNamespace(const TestNamespace&) = delete;
    TestNamespace& operator=(const TestNamespace&) = delete;

    // Empty when it is made, else why not (the caller skips the test).
    std::string make() {
        if (geteuid() != 0) return "making a network namespace needs root";
        ip_ = find_program({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"});
        if (ip_.empty()) return "no ip command (iproute2) on this machine";
        sweep();
        name_ = prefix_ + std::to_string(getpid());
        std::string out;
        if (run({ip_, "netns", "add", name_}, &out) != 0) return "cannot make a network namespace here: " + out;
        made_ = true;
        if (run({ip_, "-n", name_, "link", "set", "lo", "up"}, &out) != 0) return "cannot bring loopback up: " + out;
        return {};
    }
    const std::string& ip() const { return ip_; }
    const std::string& name() const { return name_; }
    // `argv` run inside the namespace.
    std::vector<std::string> inside(std::vector<std::string> argv) const {
        argv.insert(argv.begin(), {ip_, "netns", "exec", name_});
        return argv;
    }

private:
    void sweep() {
        std::string list;
        run({ip_, "netns", "list"}, &list);
        size_t at = 0;
        while ((at = list.find(prefix_, at)) != std::string::npos) {
            const size_t end = list.find_first_of(" \n", at);
            const std::string name = list.substr(at, end - at);
            at = end;
            const std::string pid = name.substr(prefix_.size());
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (kill(std::stoi(pid), 0) != 0 && errno == ESRCH) run({ip_, "netns", "del", name});
        }
    }
    std::string prefix_, ip_, name_;
    bool made_ = false;
};

}  // namespace pz::testing
