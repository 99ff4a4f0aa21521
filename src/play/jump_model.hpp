#pragma once
// The jump model of the player body (run 320 px/s, jump 650 px/s, gravity
// 1700 px/s²): which platform a jump from another reaches, the platform under
// a pair of feet, the platforms a start joins by jumps and the route the bot
// runs. The bot, the gameplay check and the level lint share it, so that what
// one of them passes the others pass too. Platforms are [x, y, w, h] with y
// the top surface.
#include <vector>

#include "engine/core/math.hpp"

namespace pz::jump_model {

inline constexpr double RUN = 320.0, JUMP = 650.0, GRAVITY = 1700.0;
// The height of a full jump, about 124.3 px.
inline constexpr double RISE = JUMP * JUMP / (2.0 * GRAVITY);
inline constexpr double TOO_HIGH = -999.0;

// A sky step of the generator's routes: exactly 16 high and 112 or 84 wide.
bool sky_step(const Rect2& p);
// The margin in px by which a jump from a reaches b; TOO_HIGH when b is too high.
double reach(const Rect2& a, const Rect2& b);
// The platform that the feet at `point` stand on (from less than 6 px above
// its top to less than 40 px below, 6 px past either end), the nearest top,
// the first of equals; -1 for none.
int on(const std::vector<Rect2>& platforms, Vec2 point);
// The platforms joined to `start` by jumps with a margin of 0 or more
// (false for all when start is no platform).
std::vector<bool> reachable(const std::vector<Rect2>& platforms, int start);
// The cheapest route of platform indices from `from` to `to`: jumps with a
// margin of 12 px or more, never a platform wholly behind the current one;
// tall grounds preferred, or in sky mode the sky steps. Empty when there is none.
std::vector<int> path(const std::vector<Rect2>& platforms, int from, int to, bool sky = false);
// The bot's next leg in sky mode. A sky route that floats over one long
// ground ends with a drop back onto that ground, which a cheapest route never
// visits twice, so each sky step is a goal of its own: the sky-mode route to
// the leftmost sky step not yet `stood` on that can be reached from `from` and
// from which `to` can still be reached; without one, the sky-mode route to `to`.
std::vector<int> sky_leg(const std::vector<Rect2>& platforms, int from, int to, const std::vector<bool>& stood);

}  // namespace pz::jump_model
