#pragma once
// The windowed backend: an SFML window with an OpenGL context; the canvas is
// rasterised by the GL canvas renderer. No SFML type leaves this module.
#include <memory>

#include "engine/backend/backend.hpp"

namespace pz {

struct FillStats;

class SfmlBackend final : public Backend {
public:
    // Opens the window; check is_open() (a failure leaves it closed).
    explicit SfmlBackend(const WindowOptions& options = {});
    ~SfmlBackend() override;

    bool is_open() const;
    bool is_headless() const override { return false; }
    bool poll_events() override;
    void set_fullscreen(bool on) override;
    void set_title(const std::string& title) override;
    void set_window_size(int width, int height) override;
    Image screenshot() override;
    int draw_calls() const override;
    void request_frame() override;
    // Frames drawn and presented, and frames left out because nothing on
    // them changed (the last picture stays on screen).
    uint64_t frames_presented() const;
    uint64_t frames_unchanged() const;
    // Window pixels the last frame drew again: all of them for a frame drawn
    // whole, its changed rectangles for one drawn in part, 0 when left out.
    int64_t pixels_redrawn() const;
    // Window pixels the last frame sent to the window system: its changed
    // rectangles when the frame was drawn in part and the window system can
    // show part of a window, else all of them; 0 when left out.
    int64_t pixels_shown() const;
    // Whether frames drawn in part are shown in part (see pixels_shown);
    // off, they are shown whole as before (for measuring the difference).
    bool shows_in_part() const;
    void set_show_in_part(bool on);
    // What the window shows, read back from the window system (rows top
    // to bottom, opaque); empty without a window.
    Image window_contents();
    // The window's id in the window system (an X window), 0 without one.
    unsigned long native_window() const;
    // The kept picture that frames drawn in part are drawn into: the back
    // buffer itself where frames are shown by rectangles, else a picture of
    // its own copied to the window; empty while it does not hold the frame
    // on screen (after a frame drawn whole straight to a window that swaps,
    // or a screenshot drawn over the back buffer).
    Image kept_picture();
    double last_draw_seconds() const override;
    double last_build_seconds() const override;
    void set_finish_timing(bool on) override;
    std::function<bool()> gl_context() override;
    // The fill meter (engine/canvas/fill_stats.hpp): while on, the fill of
    // every drawn frame is added up; with `log_every` > 0 the table is
    // logged every so many drawn frames and starts over. PZ_FILL_STATS=N in
    // the environment turns it on at start, logging every N frames. Timed,
    // each run's CPU and the showing of the frame are measured too (see
    // GlCanvas::set_run_timing).
    void set_fill_stats(bool on, int log_every = 0, bool timed = false);
    const FillStats& fill_stats() const;
    void reset_fill_stats();
    // Leaves out geometry that cannot touch the window (on by default; off for comparing).
    void set_culling(bool on);

protected:
    void draw_frame() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pz
