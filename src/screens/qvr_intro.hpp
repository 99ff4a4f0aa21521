#pragma once
// The studio intro: 2.86 s on a dark backdrop, then `finished`. When
// skippable, a tap after 0.8 s ends it early.
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class QvrIntro : public CanvasItem {
public:
    static constexpr double DURATION = 2.86;
    static constexpr double SKIP_AFTER = 0.8;
    static constexpr const char* BACKDROP = "080d17";

    QvrIntro();
    bool skippable = false;
    // Handed over by the interface before the intro enters the tree.
    bool sound_on = true;
    bool motion_on = true;
    int quality = 1;
    double cue_gain = 0.7225;
    double elapsed() const { return t_; }
    bool is_finished() const { return done_; }
    // A tap anywhere; ends the intro when skippable and past SKIP_AFTER.
    void tap();
    void set_size(Vec2 s) { size_ = s; queue_redraw(); }

    Signal<> finished;

    void _process(double dt) override;
    void _draw() override;
    void _input(InputEvent& e) override;

private:
    void finish();
    double t_ = 0;
    bool done_ = false;
    Vec2 size_{1280, 720};
};

}  // namespace pz
