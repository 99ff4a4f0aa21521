#pragma once
// What the interface's render tests read their pictures with: whether a
// pixel is a colour, and the pixel for a failure's message.
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/canvas/render_fixture.hpp"
#include "engine/core/color.hpp"

namespace pz::testing {

// Whether a pixel is within `tol` of a colour on each of r, g and b.
inline bool near(test::Rgba p, Color c, int tol) {
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(p.r - ch(c.r)) <= tol && std::abs(p.g - ch(c.g)) <= tol && std::abs(p.b - ch(c.b)) <= tol;
}
// "r,g,b".
inline std::string show(test::Rgba p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

}  // namespace pz::testing
