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

}  // namespace pz
