/*
 * Works out the folder for packaged files and the one for per-user files, and joins relative names
 * onto them. Both joins first pass the name through is_safe_relative() and give an empty path on
 * refusal, so callers must test for that. The root override is shared between threads under one
 * mutex.
 */
#include "engine/io/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/core/log.hpp"

namespace pz::io {
namespace {

std::mutex& root_mutex() { static std::mutex m; return m; }
fs::path& root_override() { static fs::path p; return p; }

fs::path executable_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec);
    return exe.parent_path();
}

// The home folder from $HOME, else from the password database.
fs::path home_dir() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "/tmp";
}

}  // namespace

fs::path data_root() {
    {
        std::lock_guard<std::mutex> lock(root_mutex());
        // Copied out while the lock is held, so a set_data_root() on another thread cannot change
        // the path in the middle of the copy.
        if (!root_override().empty()) return root_override();
    }
    if (const char* env = std::getenv("PZ_DATA_ROOT"); env && env[0]) return fs::path(env);
    static const fs::path exe_dir = executable_dir();
    return exe_dir;
}

void set_data_root(const fs::path& root) {
    std::lock_guard<std::mutex> lock(root_mutex());
    root_override() = root;
}

fs::path packaged(std::string_view relative) {
    if (!is_safe_relative(relative)) {
        log::warn(strf("packaged file name refused: \"%.*s\"", static_cast<int>(relative.size()), relative.data()));
        return {};
    }
    return data_root() / fs::path(std::string(relative));
}

fs::path user_dir() {
    fs::path dir;
    // A relative $XDG_DATA_HOME is ignored, as the base directory rules ask.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        dir = fs::path(xdg) / "pipolozan";
    } else {
        dir = home_dir() / ".local" / "share" / "pipolozan";
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) log::warn_once("cannot create the data folder " + dir.string() + ": " + ec.message());
    }
    // The path is returned even when the folder could not be created; callers get no other sign
    // than the log line.
    return dir;
}

fs::path user_file(std::string_view relative) {
    if (!is_safe_relative(relative)) {
        log::warn(strf("user file name refused: \"%.*s\"", static_cast<int>(relative.size()), relative.data()));
        return {};
    }
    return user_dir() / fs::path(std::string(relative));
}

bool is_safe_relative(std::string_view name) {
    // An absolute name has to go, since the / operator of fs::path would drop the folder on its
    // left.
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    // The <= lets a trailing slash be seen: for "a/" start becomes 2, equal to the size, and the
    // empty last part is refused. For "a/b" start ends at 4, past the size 3, and the loop stops.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Empty parts ("a//b", a trailing "/"), "." and ".." are all refused.
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (c == '\0') return false;
        start = end + 1;
    }
    return true;
}

}  // namespace pz::io
