/*
 * Derives calendar figures from a Clock's Unix time and zone offset, and implements the
 * system-backed clock. Date queries go through the virtual unix_time and utc_offset_seconds, so
 * every Clock shares the same arithmetic in date_of.
 */
#include "engine/core/clock.hpp"

#include <chrono>
#include <cmath>
#include <ctime>

namespace pz {

int64_t Clock::unix_seconds() const { return static_cast<int64_t>(std::floor(unix_time())); }

LocalDate Clock::local_date() const { return date_of(unix_time(), utc_offset_seconds()); }

// With an offset of 3600, 23:30 UTC already counts as the next day.
int64_t Clock::local_day_number() const {
    return static_cast<int64_t>(std::floor((unix_time() + utc_offset_seconds()) / 86400.0));
}

int64_t SystemClock::monotonic_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::unix_time() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
}

int SystemClock::utc_offset_seconds() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's buffer, so no static tm is shared between threads. tm_gmtoff
    // includes daylight saving.
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff);
}

Clock& system_clock() {
    static SystemClock c;
    return c;
}

LocalDate date_of(double unix_time, int utc_offset_seconds) {
    // Civil date from a day count (Howard Hinnant's algorithm), so no libc zone is consulted.
    int64_t t = static_cast<int64_t>(std::floor(unix_time)) + utc_offset_seconds;
    // Division truncates toward zero, so negative times need this form to round down: t = -1 gives
    // day -1 and secs 86399, which is 23:59:59.
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    // Counts from 1 March of year 0, which puts the leap day last in each computed year. January
    // and February therefore get y + 1 below.
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    LocalDate out;
    out.year = static_cast<int>(y + (m <= 2 ? 1 : 0));
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
    int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
    out.weekday = static_cast<int>(wd < 0 ? wd + 7 : wd);
    out.hour = static_cast<int>(secs / 3600);
    out.minute = static_cast<int>((secs / 60) % 60);
    out.second = static_cast<int>(secs % 60);
    out.utc_offset_seconds = utc_offset_seconds;
    return out;
}

}  // namespace pz
