#include "engine/canvas/triangulate.hpp"

#include <cmath>
#include <cstdint>
#include <unordered_map>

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

namespace {

// Mirrored points of a ring differ in their last bits.
bool same(double a, double b) { return std::abs(a - b) < 1e-9; }

struct ConvexCut {
    const std::vector<Vec2>& p;
    std::vector<int>& out;
    int n;
    int at(int i) const { return ((i % n) + n) % n; }
    void tri(int a, int b, int c) {
        // Repeated points make triangles of no area: they draw nothing.
        if ((p[b] - p[a]).cross(p[c] - p[a]) == 0) return;
        out.insert(out.end(), {a, b, c});
    }
    // The convex part of the ring from `from` on to `to`, closed by the
    // chord between them, cut from the chord inward: both ends step toward
    // each other, the one whose next point is nearer the chord first, and
    // together (one quad) when they are as near.
    void cap(int from, int to) {
        const Vec2 a = p[size_t(from)], d = p[size_t(to)] - a;
        const double len = d.length();
        if (len <= 0) return;
        auto depth = [&](int i) { return std::abs(d.cross(p[size_t(i)] - a)) / len; };
        int l = from, r = to;
        for (;;) {
            const int ln = at(l + 1), rn = at(r - 1);
            if (ln == r) return;
            if (ln == rn) {
                tri(l, ln, r);
                return;
            }
            const double dl = depth(ln), dr = depth(rn);
            if (same(dl, dr)) {
                tri(l, ln, rn);
                tri(l, rn, r);
                l = ln;
                r = rn;
            } else if (dl < dr) {
                tri(l, ln, r);
                l = ln;
            } else {
                tri(l, rn, r);
                r = rn;
            }
        }
    }
    // Steps from index a forward to b.
    int ahead(int a, int b) const { return at(b - a); }
};

}  // namespace

std::vector<int> triangulate_convex(const std::vector<Vec2>& ring) {
    std::vector<int> out;
    const int n = int(ring.size());
    if (n < 3) return out;
    ConvexCut cut{ring, out, n};
    // The largest upright rectangle with corners i, j, k, l on the ring, in its order.
    double best = 0;
    int bi = -1, bj = -1, bk = -1, bl = -1;
    for (int i = 0; i < n; ++i)
        for (int s = 1; s < n; ++s) {
            const int j = cut.at(i + s);
            if (!same(ring[size_t(i)].y, ring[size_t(j)].y) || same(ring[size_t(i)].x, ring[size_t(j)].x)) continue;
            const double w = std::abs(ring[size_t(j)].x - ring[size_t(i)].x);
            int k = -1;
            for (int t = s + 1; t < n && k < 0; ++t) {
                const int c = cut.at(i + t);
                if (same(ring[size_t(c)].x, ring[size_t(j)].x) && !same(ring[size_t(c)].y, ring[size_t(j)].y)) k = c;
            }
            if (k < 0) continue;
            const double h = std::abs(ring[size_t(k)].y - ring[size_t(j)].y);
            if (w * h <= best) continue;
            for (int t = cut.ahead(i, k) + 1; t < n; ++t) {
                const int c = cut.at(i + t);
                if (same(ring[size_t(c)].x, ring[size_t(i)].x) && same(ring[size_t(c)].y, ring[size_t(k)].y)) {
                    best = w * h;
                    bi = i, bj = j, bk = k, bl = c;
                    break;
                }
            }
        }
    if (bi >= 0) {
        cut.tri(bi, bj, bk);
        cut.tri(bi, bk, bl);
        cut.cap(bi, bj);
        cut.cap(bj, bk);
        cut.cap(bk, bl);
        cut.cap(bl, bi);
        return out;
    }
    // Bands from the top point (or the top edge) down both sides.
    int top = 0;
    for (int i = 1; i < n; ++i)
        if (ring[size_t(i)].y < ring[size_t(top)].y) top = i;
    int l = top, r = top;
    if (same(ring[size_t(cut.at(top + 1))].y, ring[size_t(top)].y)) r = cut.at(top + 1);
    else if (same(ring[size_t(cut.at(top - 1))].y, ring[size_t(top)].y)) l = cut.at(top - 1);
    int left = n - (l == r ? 1 : 2);  // points not reached yet
    while (left > 0) {
        const int ln = cut.at(l - 1), rn = cut.at(r + 1);
        const double yl = ring[size_t(ln)].y, yr = ring[size_t(rn)].y;
        if (left >= 2 && same(yl, yr)) {
            cut.tri(l, r, rn);
            cut.tri(l, rn, ln);
            l = ln;
            r = rn;
            left -= 2;
        } else if (left == 1 || yl < yr) {
            cut.tri(l, r, ln);
            l = ln;
            --left;
        } else {
            cut.tri(l, r, rn);
            r = rn;
            --left;
        }
    }
    return out;
}

void shorten_inner_edges(const std::vector<Vec2>& p, std::vector<int>& idx) {
    const size_t nt = idx.size() / 3;
    if (nt < 2 || idx.size() % 3 != 0) return;
    for (int i : idx)
        if (i < 0 || size_t(i) >= p.size()) return;
    auto twice = [&](int a, int b, int c) { return (p[size_t(b)] - p[size_t(a)]).cross(p[size_t(c)] - p[size_t(a)]); };
    // Only a cut of triangles turning one way that add up to the polygon's area covers it once.
    const double whole = std::abs(polygon_signed_area2(p));
    double sum = 0, sign = 0;
    for (size_t t = 0; t < nt; ++t) {
        const double a = twice(idx[t * 3], idx[t * 3 + 1], idx[t * 3 + 2]);
        if (a == 0) continue;
        if (sign == 0) sign = a > 0 ? 1 : -1;
        if (a * sign < 0) return;
        sum += std::abs(a);
    }
    if (sign == 0 || std::abs(sum - whole) > 1e-9 * std::max(1.0, whole)) return;

    auto key = [](int a, int b) { return a < b ? (uint64_t(uint32_t(a)) << 32) | uint32_t(b) : (uint64_t(uint32_t(b)) << 32) | uint32_t(a); };
    // Each edge's triangles (two for an inner edge); more than two means the input repeats a
    // corner so that edges coincide: then nothing is swapped.
    std::unordered_map<uint64_t, std::pair<int, int>> sides;
    auto attach = [&](size_t t) {
        for (int k = 0; k < 3; ++k) {
            auto [it, fresh] = sides.try_emplace(key(idx[t * 3 + k], idx[t * 3 + (k + 1) % 3]), int(t), -1);
            if (fresh) continue;
            if (it->second.second >= 0) return false;
            it->second.second = int(t);
        }
        return true;
    };
    for (size_t t = 0; t < nt; ++t)
        if (!attach(t)) return;
    auto retag = [&](int a, int b, int from, int to) {
        auto it = sides.find(key(a, b));
        if (it == sides.end()) return;
        if (it->second.first == from) it->second.first = to;
        else if (it->second.second == from) it->second.second = to;
    };
    std::vector<std::pair<int, int>> todo;
    for (size_t t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) todo.push_back({idx[t * 3 + k], idx[t * 3 + (k + 1) % 3]});
    // Every swap shortens the cut, so this ends; the guard only bounds rounding's worst case.
    size_t guard = 64 * todo.size() + 64;
    while (!todo.empty() && guard-- > 0) {
        const auto [a, b] = todo.back();
        todo.pop_back();
        auto it = sides.find(key(a, b));
        if (it == sides.end() || it->second.second < 0) continue;
        const int t0 = it->second.first, t1 = it->second.second;
        auto other = [&](int t) {
            for (int k = 0; k < 3; ++k) {
                const int v = idx[size_t(t) * 3 + k];
                if (v != a && v != b) return v;
            }
            return -1;
        };
        const int c = other(t0), d = other(t1);
        if (c < 0 || d < 0 || c == d) continue;
        const Vec2 pa = p[size_t(a)], pb = p[size_t(b)], pc = p[size_t(c)], pd = p[size_t(d)];
        if (pc.distance_squared_to(pd) >= pa.distance_squared_to(pb) * (1 - 1e-9)) continue;
        // The quad a c b d is convex when c d crosses a b strictly: the new triangles keep the turn.
        const double ca = twice(c, d, a), cb = twice(c, d, b);
        if (!((ca > 0 && cb < 0) || (ca < 0 && cb > 0))) continue;
        if (twice(a, b, c) * twice(a, b, d) >= 0) continue;
        if (sides.count(key(c, d))) continue;  // c d is an edge already (a repeated corner)
        int n0[3] = {c, d, a}, n1[3] = {d, c, b};
        if (twice(n0[0], n0[1], n0[2]) * sign < 0) std::swap(n0[0], n0[1]);
        if (twice(n1[0], n1[1], n1[2]) * sign < 0) std::swap(n1[0], n1[1]);
        sides.erase(it);
        // a c stays with the triangle that takes a, b d with the one that takes b.
        retag(b, c, t0, t1);
        retag(a, d, t1, t0);
        for (int k = 0; k < 3; ++k) {
            idx[size_t(t0) * 3 + k] = n0[k];
            idx[size_t(t1) * 3 + k] = n1[k];
        }
        sides.emplace(key(c, d), std::make_pair(t0, t1));
        todo.insert(todo.end(), {{a, c}, {c, b}, {b, d}, {d, a}});
    }
}

}  // namespace pz
