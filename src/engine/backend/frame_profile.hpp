#pragma once
// FrameProfile: the figures of a run of frames, for the profiling mode and
// the benchmarks alike: frame wall time (p50, p95, p99, worst), CPU time of
// the calling thread and of the whole process (software GL's rasterisers
// included) per frame, draw calls per frame, and the peak resident memory.
#include <cstdint>
#include <string>
#include <vector>

namespace pz {

struct FrameFigures {
    int frames = 0;
    double wall_p50_ms = 0, wall_p95_ms = 0, wall_p99_ms = 0, wall_max_ms = 0;
    double main_cpu_ms = 0;  // per frame, the thread that marked the frames
    double all_cpu_ms = 0;   // per frame, every thread of the process
    double draw_calls = 0;   // per frame, on average
    int64_t vm_hwm_bytes = 0;
    // "wall p50/p95/p99 13.0/21.7/27.4 ms, worst 30.1 ms, main cpu 6.4 ms, all cpu 31.0 ms, 412 draws, VmHWM 197 MB"
    std::string line() const;
};

class FrameProfile {
public:
    // Starts a measured run now (forgets the frames before).
    void start();
    // Marks the end of a frame: its wall time is the time since the last
    // mark (or start). `draw_calls`: what the frame sent to the GPU.
    void mark(int draw_calls = 0);
    // Marks the end of a frame whose wall time the caller measured.
    void add(double wall_seconds, int draw_calls = 0);
    int frames() const { return int(walls_.size()); }
    FrameFigures figures() const;

    // CPU seconds of the calling thread / of the process so far.
    static double thread_cpu_seconds();
    static double process_cpu_seconds();
    // The process's peak resident memory (VmHWM) in bytes; 0 when unknown.
    static int64_t peak_resident_bytes();

private:
    std::vector<double> walls_;
    double last_ = 0, thread0_ = 0, process0_ = 0;
    int64_t draws_ = 0;
};

}  // namespace pz
