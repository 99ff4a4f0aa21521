#pragma once
// The one source of time. The tree and the game read only a Clock, so tests
// step time and days with FakeClock.
#include <cstdint>

namespace pz {

struct LocalDate {
    int year = 1970, month = 1, day = 1;   // month 1..12, day 1..31
    int weekday = 4;                        // 0 = Sunday
    int hour = 0, minute = 0, second = 0;
    int utc_offset_seconds = 0;             // local = UTC + offset
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start, never going back.
    virtual int64_t monotonic_ms() const = 0;
    // Seconds since 1970-01-01 UTC (with fraction).
    virtual double unix_time() const = 0;
    // The local zone's offset from UTC at the current time, in seconds.
    virtual int utc_offset_seconds() const = 0;

    int64_t unix_seconds() const;
    LocalDate local_date() const;
    // Whole local days since the epoch: shift by the local offset, then floor.
    int64_t local_day_number() const;
};

class SystemClock final : public Clock {
public:
    int64_t monotonic_ms() const override;
    double unix_time() const override;
    int utc_offset_seconds() const override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(double unix_time = 1767225600.0 /* 2026-01-01 00:00 UTC */, int utc_offset = 0)
        : unix_(unix_time), offset_(utc_offset) {}
    int64_t monotonic_ms() const override { return mono_ms_; }
    double unix_time() const override { return unix_; }
    int utc_offset_seconds() const override { return offset_; }

    void advance(double seconds) { unix_ += seconds; mono_ms_ += static_cast<int64_t>(seconds * 1000.0); }
    void set_unix_time(double t) { unix_ = t; }
    void set_utc_offset(int seconds) { offset_ = seconds; }

private:
    double unix_;
    int offset_;
    int64_t mono_ms_ = 0;
};

// The process-wide system clock.
Clock& system_clock();

// Broken-down date of a Unix time under a fixed offset (pure; for tests and the store).
LocalDate date_of(double unix_time, int utc_offset_seconds);

} // namespace pz
