#pragma once
// The menus' small feedback pieces, drawn from shapes: a confetti shower
// that falls for 4.5 s and removes itself, and a row of five hopping paw
// prints that stands for loading. Neither takes the pointer.
#include <array>

#include "engine/ui/control.hpp"

namespace pz {

class Rng;

class Confetti : public Control {
public:
    static constexpr int BITS = 90;
    static constexpr double LIFE = 4.5;
    // Draws its 90 bits from `rng` (the game's generator when none is given).
    explicit Confetti(Rng* rng = nullptr);
    struct Bit {
        double x0, y0, s, r, w, sway;
        Color color;
    };
    const std::array<Bit, BITS>& bits() const { return bits_; }
    double t = 0;
    double fade() const;
    void _process(double dt) override;
    void _draw() override;

private:
    std::array<Bit, BITS> bits_{};
};

class PawSpinner : public Control {
public:
    static constexpr double SPACING = 34.0;
    PawSpinner();
    double t = 0;
    // How high paw i (0 to 4) stands in its hop now, 0 to 1.
    static double hop(double t, int i);
    void _process(double dt) override;
    void _draw() override;
};

}  // namespace pz
