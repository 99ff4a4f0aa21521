/*
 * Treats platforms as nodes of a graph whose edges are single jumps. The arc computed in `reach`
 * decides every edge: `reachable` floods over edges with no slack to spare, while `path` wants
 * slack and weighs it, and `sky_leg` chains two `path` searches. Nothing is stored between calls.
 * Indices passed in and out refer to the vector of that call, so they go stale when platforms are
 * added, removed or reordered.
 */
#include "play/jump_model.hpp"

#include <algorithm>
#include <cmath>

namespace pz::jump_model {

bool sky_step(const Rect2& p) { return p.size.y == 16.0 && (p.size.x == 112.0 || p.size.x == 84.0); }

// Solves for the moment the falling body passes b's top and compares the run covered by then with
// the horizontal gap. On level ground `under` is 650², so the flight lasts 1300 / 1700 = 0.765 s
// and covers 244.7 px, 264.7 with the allowance of 20. A gap of 200 leaves a margin of 64.7; a gap
// of 300 gives -35.3.
double reach(const Rect2& a, const Rect2& b) {
    const double rise = a.top() - b.top();
    const double under = JUMP * JUMP - 2 * GRAVITY * rise;
    // The rise is capped at about 116.3 px, 8 below a full jump, and the test must stay ahead of
    // the square root, which has no real value for a negative `under`.
    if (rise > RISE - 8 || under < 0) return TOO_HIGH;
    const double ahead = RUN * (JUMP + std::sqrt(under)) / GRAVITY + 20;
    const double gap = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    return ahead - gap;
}

int on(const std::vector<Rect2>& platforms, Vec2 point) {
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < platforms.size(); ++i) {
        const Rect2& p = platforms[i];
        const double dy = point.y - p.top();
        if (point.x < p.left() - 6 || point.x > p.right() + 6 || dy <= -6 || dy >= 40) continue;
        if (best < 0 || std::abs(dy) < best_d) best_d = std::abs(dy), best = static_cast<int>(i);
    }
    return best;
}

std::vector<bool> reachable(const std::vector<Rect2>& platforms, int start) {
    std::vector<bool> seen(platforms.size(), false);
    if (start < 0 || static_cast<size_t>(start) >= platforms.size()) return seen;
    std::vector<size_t> stack = {static_cast<size_t>(start)};
    seen[static_cast<size_t>(start)] = true;
    while (!stack.empty()) {
        const Rect2& a = platforms[stack.back()];
        stack.pop_back();
        for (size_t j = 0; j < platforms.size(); ++j) {
            // Only the jump from a to the new platform is tested. A drop may be far easier than
            // the climb back, so a platform marked here need not lead back to the start.
            if (seen[j] || reach(a, platforms[j]) < 0) continue;
            seen[j] = true;
            stack.push_back(j);
        }
    }
    return seen;
}

std::vector<int> path(const std::vector<Rect2>& platforms, int from, int to, bool sky) {
    const int n = static_cast<int>(platforms.size());
    if (from < 0 || to < 0 || from >= n || to >= n) return {};
    auto at = [](int i) { return static_cast<size_t>(i); };
    // -1 means not reached yet; known costs are 0 or more.
    std::vector<double> dist(at(n), -1.0);
    std::vector<int> prev(at(n), -1);
    std::vector<bool> done(at(n), false);
    std::vector<int> open = {from};
    dist[at(from)] = 0;
    while (!open.empty()) {
        // An index can sit in `open` several times after its cost was lowered; `done` drops the
        // repeats. Stopping once `to` comes first is sound because every jump costs more than 1.
        std::stable_sort(open.begin(), open.end(), [&](int a, int b) { return dist[at(a)] < dist[at(b)]; });
        const int cur = open.front();
        open.erase(open.begin());
        if (cur == to) break;
        if (done[at(cur)]) continue;
        done[at(cur)] = true;
        const Rect2& a = platforms[at(cur)];
        for (int j = 0; j < n; ++j) {
            if (j == cur) continue;
            const Rect2& b = platforms[at(j)];
            const double margin = reach(a, b);
            // This also drops TOO_HIGH and keeps the division by `margin` below away from zero.
            if (margin < 12 || b.right() < a.left() - 10) continue;
            const double extra = sky ? (sky_step(b) ? 0.0 : 4.0) : (b.size.y <= 100 ? 0.6 : 0.0);
            // A margin of 40 onto a tall ground costs 1 + 1 = 2, onto a platform up to 100 high
            // 2.6. In sky mode a sky step costs 2 and anything else 6.
            const double cost = dist[at(cur)] + 1 + 40 / margin + extra;
            double& known = dist[at(j)];
            if (known < 0 || cost < known) {
                known = cost;
                prev[at(j)] = cur;
                done[at(j)] = false;
                open.push_back(j);
            }
        }
    }
    if (dist[at(to)] < 0) return {};
    std::vector<int> out;
    // With `from` equal to `to` the result is that single index, not an empty route.
    for (int k = to; k != -1; k = prev[at(k)]) {
        out.push_back(k);
        if (k == from) break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<int> sky_leg(const std::vector<Rect2>& platforms, int from, int to, const std::vector<bool>& stood) {
    std::vector<int> steps;
    // An index past the end of `stood` counts as not yet stood on.
    for (size_t i = 0; i < platforms.size(); ++i)
        if (sky_step(platforms[i]) && static_cast<int>(i) != from && static_cast<int>(i) != to &&
            !(i < stood.size() && stood[i]))
            steps.push_back(static_cast<int>(i));
    std::stable_sort(steps.begin(), steps.end(), [&](int a, int b) {
        return platforms[static_cast<size_t>(a)].left() < platforms[static_cast<size_t>(b)].left();
    });
    for (int s : steps) {
        // Both halves must exist, but only the first is returned.
        std::vector<int> leg = path(platforms, from, s, true);
        if (!leg.empty() && !path(platforms, s, to, true).empty()) return leg;
    }
    return path(platforms, from, to, true);
}

}  // namespace pz::jump_model
