#pragma once
// The small animated demonstration inside a single lesson's tutorial dialog:
// a simple cat on a ground line acts out the lesson (`mechanic`, a lesson
// key) in a loop of about three seconds, with a few words and arrows. It
// takes no pointer input and redraws at most 30 times a second.
#include <string>

#include "engine/core/color.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class TutorialDiagram : public Control {
public:
    static constexpr double MIN_HEIGHT = 150.0;
    static constexpr double REDRAW_STEP = 1.0 / 30.0;
    static constexpr double LOOP_RATE = 0.33;  // loops per second
    static constexpr double WALK = 125.0;      // the walk spans c - WALK .. c + WALK
    static constexpr double HOP = 49.0;
    static constexpr double CAT_SCALE = 0.78;
    static constexpr double TEXT_SIZE = 14.0;
    static constexpr Color INK = Color::rgba8(0x21, 0x3e, 0x4b);
    static constexpr Color MINT = Color::rgba8(0x9f, 0xde, 0xc9);
    static constexpr Color GOLD = Color::rgba8(0xf5, 0xce, 0x86);
    static constexpr Color DANGER = Color::rgba8(0xe8, 0x9a, 0x86);
    static constexpr Color GROUND = Color::rgba8(0x6e, 0x93, 0x9a);
    static constexpr Color CAPTION = Color::rgba8(0xb6, 0xd2, 0xd3);
    static constexpr Color BODY = Color::rgba8(0xea, 0xb4, 0x67);
    static constexpr Color HEAD = Color::rgba8(0xf3, 0xc4, 0x7e);

    TutorialDiagram();

    std::string mechanic;  // the lesson key to act out
    double clock = 0.0;    // seconds since the diagram was made

    // Where in the loop the diagram is, 0 .. 1.
    double phase() const;
    // Redraws so far (tests pace the diagram by it).
    int redraws() const { return redraws_; }

    void _process(double dt) override;
    void _draw() override;

private:
    void arrow(Vec2 from, Vec2 to, Color colour);
    void note(Vec2 at, const char* text, Color colour);
    void rings(double cat_x, double y, double c, int count, bool keys);
    void plate(double y, double c, double& cat_y);
    void cat(Vec2 at);

    double render_clock_ = 0.0;
    int redraws_ = 0;
};

}  // namespace pz
