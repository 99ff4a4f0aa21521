/*
 * Formats text and sends log lines to a replaceable sink or to standard error. All levels end in
 * write, and the once-only variants first check a shared set of seen texts. Two mutexes guard this
 * state: calls() is taken before mtx() wherever both are held, and mtx() is never held while a
 * sink runs.
 */
#include "engine/core/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace pz {

std::string vstrf(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up its argument list, hence the copy; the second pass
    // uses the original. An error or empty result returns an empty string.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string strf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vstrf(fmt, args);
    va_end(args);
    return s;
}

namespace log {
namespace {
std::mutex& mtx() { static std::mutex m; return m; }
// Held while a sink runs, so that set_sink returns only once no thread still
// calls the sink it replaced (whose owner may be about to go away). Recursive:
// a sink may log or swap sinks itself.
std::recursive_mutex& calls() { static std::recursive_mutex m; return m; }
Sink& sink() { static Sink s; return s; }
std::unordered_set<std::string>& seen() { static std::unordered_set<std::string> s; return s; }

void write(Level level, std::string_view message) {
    std::lock_guard<std::recursive_mutex> calling(calls());
    Sink s;
    {
        std::lock_guard<std::mutex> lock(mtx());
        // Copied out so that the sink runs without mtx(), which is not recursive; a sink that logs
        // would otherwise deadlock.
        s = sink();
    }
    if (s) { s(level, message); return; }
    const char* tag = level == Level::Info ? "info" : level == Level::Warn ? "warn" : "error";
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(message.size()), message.data());
}
void write_once(Level level, std::string_view message) {
    {
        std::lock_guard<std::mutex> lock(mtx());
        // The level is not part of the key: after warn_once("x"), error_once("x") writes nothing.
        if (!seen().insert(std::string(message)).second) return;
    }
    write(level, message);
}
}  // namespace

void info(std::string_view m) { write(Level::Info, m); }
void warn(std::string_view m) { write(Level::Warn, m); }
void error(std::string_view m) { write(Level::Error, m); }
bool first_time(std::string_view m) {
    std::lock_guard<std::mutex> lock(mtx());
    return seen().insert(std::string(m)).second;
}

void info_once(std::string_view m) { write_once(Level::Info, m); }
void warn_once(std::string_view m) { write_once(Level::Warn, m); }
void error_once(std::string_view m) { write_once(Level::Error, m); }

Sink set_sink(Sink s) {
    // Waits for a line being written on another thread.
    std::lock_guard<std::recursive_mutex> calling(calls());
    std::lock_guard<std::mutex> lock(mtx());
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void reset_once() {
    std::lock_guard<std::mutex> lock(mtx());
    seen().clear();
}

}  // namespace log
}  // namespace pz
