#pragma once
// ZuzuM1Review: a development screen that shows Zuzu's two model generations
// side by side, the plain figure on the left and the approved reference
// figure on the right, with buttons that turn both, make both react and
// switch both to another Zuzu skin. Nothing in the game opens it; it works as
// a program's only screen (tools/hero_review) and touches no saved data.
#include <array>

#include "engine/ui/control.hpp"

namespace pz {

class Button;
class CosmeticPreview;
class Label;

class ZuzuM1Review : public Control {
public:
    static constexpr int SKIN = 24;
    static constexpr double FRONT_YAW = 0.18;  // cancels the figure's rest yaw of -0.18
    static constexpr const char* TITLE = "Zuzu \u00b7 CP4 rollback / approved CP6";
    static constexpr const char* FOOTER =
        "Tap either character to react \u00b7 Drag to rotate \u00b7 CP6 is active in normal gameplay";
    struct Angle {
        const char* text;
        double yaw;
    };
    static const std::array<Angle, 4> ANGLES;
    static constexpr std::array<const char*, 3> REACTIONS = {"Happy blink", "Playful bounce", "Shy & cute"};

    ZuzuM1Review();

    // The left and right previews, made on entering the screen.
    CosmeticPreview* before = nullptr;
    CosmeticPreview* after = nullptr;

    // Both previews turned to `yaw`, playing reaction `index`, or showing skin `id` bare.
    void turn(double yaw);
    void react(int index);
    void show_skin(int id);

    void _enter_tree() override;

private:
    void build();
    Label* label(Control* parent, const std::string& text, double size);
    Button* button(Control* parent, const std::string& text);
    CosmeticPreview* panel(Control* row, const std::string& caption, bool reference);
};

}  // namespace pz
