/*
 * Sums up a run of frames from a steady clock, the system's CPU clocks and /proc. start() stores
 * the baselines, mark() or add() then appends one wall time per frame, and figures() sorts a copy
 * of them and averages the CPU time used since start(). Call start() and figures() on the same
 * thread, since the thread clock belongs to whichever thread reads it.
 */
#include "engine/backend/frame_profile.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pz {

namespace {

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpu_seconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The value at share `q` of the sorted values (nearest rank).
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    // With 10 values, q = 0.95 gives ceil(9.5) = 10, so index 9, the largest; q = 0.50 gives index
    // 4.
    const double rank = std::ceil(q * double(sorted.size()));
    const size_t i = rank < 1 ? 0 : size_t(rank) - 1;
    return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

double FrameProfile::thread_cpu_seconds() { return cpu_seconds(CLOCK_THREAD_CPUTIME_ID); }
double FrameProfile::process_cpu_seconds() { return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID); }

int64_t FrameProfile::peak_resident_bytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    int64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            // The kernel reports this in kB; atoll skips the leading blanks and stops at the unit.
            kb = std::atoll(line + 6);
            break;
        }
    std::fclose(f);
    return kb * 1024;
}

void FrameProfile::start() {
    walls_.clear();
    draws_ = 0;
    last_ = now_seconds();
    thread0_ = thread_cpu_seconds();
    process0_ = process_cpu_seconds();
}

void FrameProfile::mark(int draw_calls) {
    // One reading ends this frame and starts the next, so no time is lost between them.
    const double t = now_seconds();
    add(t - last_, draw_calls);
    last_ = t;
}

// Leaves last_ alone, so a mark() afterwards also counts the time this frame took.
void FrameProfile::add(double wall_seconds, int draw_calls) {
    walls_.push_back(wall_seconds);
    draws_ += draw_calls;
}

FrameFigures FrameProfile::figures() const {
    FrameFigures f;
    f.frames = frames();
    f.vm_hwm_bytes = peak_resident_bytes();
    if (walls_.empty()) return f;
    std::vector<double> sorted = walls_;
    std::sort(sorted.begin(), sorted.end());
    f.wall_p50_ms = quantile(sorted, 0.50) * 1000;
    f.wall_p95_ms = quantile(sorted, 0.95) * 1000;
    f.wall_p99_ms = quantile(sorted, 0.99) * 1000;
    f.wall_max_ms = sorted.back() * 1000;
    const double n = double(walls_.size());
    // CPU time runs up to this call, not to the last mark, so later work is averaged in too.
    f.main_cpu_ms = (thread_cpu_seconds() - thread0_) / n * 1000;
    f.all_cpu_ms = (process_cpu_seconds() - process0_) / n * 1000;
    f.draw_calls = double(draws_) / n;
    return f;
}

std::string FrameFigures::line() const {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%d frames, wall p50/p95/p99 %.1f/%.1f/%.1f ms, worst %.1f ms, main cpu %.2f ms, all cpu %.2f ms, "
                  "%.0f draws, VmHWM %lld MB",
                  frames, wall_p50_ms, wall_p95_ms, wall_p99_ms, wall_max_ms, main_cpu_ms, all_cpu_ms, draw_calls,
                  (long long)(vm_hwm_bytes / (1024 * 1024)));
    return buf;
}

}  // namespace pz
