#pragma once
// Log lines go to standard error as "[info] ...", "[warn] ..." and "[error] ...".
// A sink can be set (tests capture lines with it).
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace pz {

// printf-style formatting into a std::string.
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vstrf(const char* fmt, va_list args);

namespace log {

enum class Level { Info, Warn, Error };

void info(std::string_view message);
void warn(std::string_view message);
void error(std::string_view message);
// The first line with this exact text is written; later ones are dropped.
void warn_once(std::string_view message);
void info_once(std::string_view message);
void error_once(std::string_view message);

using Sink = std::function<void(Level, std::string_view)>;
// Replaces where lines go; an empty sink restores standard error. Returns the
// old sink, once no other thread is still writing a line to it.
Sink set_sink(Sink sink);
// True the first time a once-only text is met (it then counts as written),
// for a line that goes to more than one level.
bool first_time(std::string_view message);
// Forgets which once-only lines were written (for tests).
void reset_once();

} // namespace log
} // namespace pz
