#include "engine/canvas/triangulate.hpp"

#include <cmath>

namespace pz {

double polygon_signed_area2(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) a += p[i].cross(p[(i + 1) % n]);
    return a;
}

bool polygon_is_convex(const std::vector<Vec2>& p) {
    size_t n = p.size();
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        double c = (p[(i + 1) % n] - p[i]).cross(p[(i + 2) % n] - p[(i + 1) % n]);
        if (std::abs(c) < 1e-12) continue;
        int s = c > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return sign != 0;
}

namespace {
bool point_in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Inclusive of the edges: a reflex vertex touching the ear blocks it.
    double d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}
}  // namespace

std::vector<int> triangulate_polygon(const std::vector<Vec2>& pts) {
    std::vector<int> out;
    // Drop consecutive duplicates: they make zero-length edges that block every ear.
    std::vector<int> v;
    for (int i = 0; i < int(pts.size()); ++i) {
        if (!v.empty() && pts[v.back()] == pts[i]) continue;
        v.push_back(i);
    }
    while (v.size() > 1 && pts[v.front()] == pts[v.back()]) v.pop_back();
    if (v.size() < 3) return out;
    std::vector<Vec2> loop;
    for (int i : v) loop.push_back(pts[i]);
    double area = polygon_signed_area2(loop);
    if (std::abs(area) < 1e-12) return out;
    double orient = area > 0 ? 1.0 : -1.0;
    out.reserve((v.size() - 2) * 3);
    size_t guard = v.size() * v.size() + 8;
    size_t i = 0;
    while (v.size() > 3 && guard-- > 0) {
        size_t n = v.size();
        size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        Vec2 a = pts[v[ip]], b = pts[v[i]], c = pts[v[in]];
        double turn = (b - a).cross(c - b) * orient;
        bool ear = turn > 1e-12;
        if (ear) {
            for (size_t k = 0; k < n && ear; ++k) {
                if (k == ip || k == i || k == in) continue;
                Vec2 q = pts[v[k]];
                if (q == a || q == b || q == c) continue;
                if (point_in_triangle(q, a, b, c)) ear = false;
            }
        }
        if (ear) {
            out.insert(out.end(), {v[ip], v[i], v[in]});
            v.erase(v.begin() + long(i));
            if (i >= v.size()) i = 0;
            guard = v.size() * v.size() + 8;
        } else {
            i = (i + 1) % n;
            if (guard == 0) break;
        }
    }
    if (v.size() > 3) {
        // Self-intersecting input leaves no ear: fan the rest so something is drawn.
        for (size_t k = 1; k + 1 < v.size(); ++k) out.insert(out.end(), {v[0], v[k], v[k + 1]});
    } else if (v.size() == 3) {
        out.insert(out.end(), {v[0], v[1], v[2]});
    }
    return out;
}

}  // namespace pz
