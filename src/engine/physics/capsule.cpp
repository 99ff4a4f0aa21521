#include "engine/physics/capsule.hpp"

#include <cmath>

namespace pz {

namespace {

// The rectangle grown vertically by the half segment: the capsule's centre
// against it is a point against this box rounded by the radius.
struct Core {
    double l, t, r, b;
};

Core core_of(const Capsule& c, const Rect2& rect) {
    double h = c.half_segment();
    return {rect.left(), rect.top() - h, rect.right(), rect.bottom() + h};
}

// Offset from the box to the point (zero on an axis where the point lies within the box).
Vec2 outside_offset(const Core& k, Vec2 p) {
    double dx = p.x < k.l ? p.x - k.l : (p.x > k.r ? p.x - k.r : 0.0);
    double dy = p.y < k.t ? p.y - k.t : (p.y > k.b ? p.y - k.b : 0.0);
    return {dx, dy};
}

// Shortest exit of a point inside the box through a face: the signed shift
// and its axis. Ties go up, then left, right, down.
Vec2 face_exit(const Core& k, Vec2 p, double radius) {
    Vec2 best{0.0, (k.t - radius) - p.y};
    double best_len = std::abs(best.y);
    auto consider = [&](Vec2 v) {
        double len = std::abs(v.x) + std::abs(v.y);
        if (len < best_len) { best = v; best_len = len; }
    };
    consider({(k.l - radius) - p.x, 0.0});
    consider({(k.r + radius) - p.x, 0.0});
    consider({0.0, (k.b + radius) - p.y});
    return best;
}

bool sweep_point(const Core& k, double radius, Vec2 p, Vec2 m, CapsuleHit* out) {
    double best = 2.0;
    Vec2 best_n;
    bool best_flat = false;
    auto take = [&](double s, Vec2 n, bool flat) {
        if (s >= 0.0 && s <= 1.0 && s < best && m.dot(n) < 0.0) {
            best = s; best_n = n; best_flat = flat;
        }
    };
    // Flat faces: the sides span the box's height, top and bottom its width.
    if (m.x > 0.0 && p.x <= k.l - radius) {
        double s = (k.l - radius - p.x) / m.x, y = p.y + s * m.y;
        if (y >= k.t && y <= k.b) take(s, {-1.0, 0.0}, true);
    }
    if (m.x < 0.0 && p.x >= k.r + radius) {
        double s = (k.r + radius - p.x) / m.x, y = p.y + s * m.y;
        if (y >= k.t && y <= k.b) take(s, {1.0, 0.0}, true);
    }
    if (m.y > 0.0 && p.y <= k.t - radius) {
        double s = (k.t - radius - p.y) / m.y, x = p.x + s * m.x;
        if (x >= k.l && x <= k.r) take(s, {0.0, -1.0}, true);
    }
    if (m.y < 0.0 && p.y >= k.b + radius) {
        double s = (k.b + radius - p.y) / m.y, x = p.x + s * m.x;
        if (x >= k.l && x <= k.r) take(s, {0.0, 1.0}, true);
    }
    // Rounded corners.
    double a = m.dot(m);
    if (a > 0.0) {
        const Vec2 corners[4] = {{k.l, k.t}, {k.r, k.t}, {k.l, k.b}, {k.r, k.b}};
        for (Vec2 c : corners) {
            Vec2 f = p - c;
            double bh = f.dot(m);
            if (bh >= 0.0) continue;  // moving away from this corner
            double cc = f.dot(f) - radius * radius;
            if (cc < 0.0) continue;   // already within: not a first contact
            double disc = bh * bh - a * cc;
            if (disc <= 0.0) continue;  // misses or only grazes
            double s = (-bh - std::sqrt(disc)) / a;
            Vec2 n = (f + m * s) / radius;
            take(s, n.normalized(), false);
        }
    }
    if (best > 1.0) return false;
    if (out) {
        out->t = best;
        out->normal = best_n;
        out->flat = best_flat;
    }
    return true;
}

}  // namespace

double capsule_rect_gap(const Capsule& c, Vec2 feet, const Rect2& r) {
    Core k = core_of(c, r);
    return outside_offset(k, c.centre(feet)).length() - c.radius;
}

double capsule_rect_depth(const Capsule& c, Vec2 feet, const Rect2& r) {
    Core k = core_of(c, r);
    Vec2 p = c.centre(feet);
    Vec2 off = outside_offset(k, p);
    if (off.x != 0.0 || off.y != 0.0) return std::max(0.0, c.radius - off.length());
    Vec2 e = face_exit(k, p, c.radius);
    return std::abs(e.x) + std::abs(e.y);
}

Vec2 capsule_rect_normal(const Capsule& c, Vec2 feet, const Rect2& r) {
    Core k = core_of(c, r);
    Vec2 p = c.centre(feet);
    Vec2 off = outside_offset(k, p);
    if (off.x == 0.0 && off.y == 0.0) {
        Vec2 e = face_exit(k, p, c.radius);
        return {signd(e.x), signd(e.y)};
    }
    if (off.x == 0.0) return {0.0, signd(off.y)};
    if (off.y == 0.0) return {signd(off.x), 0.0};
    return off.normalized();
}

bool capsule_rect_sweep(const Capsule& c, Vec2 feet, Vec2 motion, const Rect2& r, CapsuleHit* hit) {
    if (!(motion.x != 0.0 || motion.y != 0.0)) return false;
    return sweep_point(core_of(c, r), c.radius, c.centre(feet), motion, hit);
}

Vec2 capsule_rect_exit(const Capsule& c, Vec2 feet, const Rect2& r, Vec2 dir) {
    Core k = core_of(c, r);
    Vec2 p = c.centre(feet);
    Vec2 off = outside_offset(k, p);
    double dist = off.length();
    if (dist >= c.radius) return {};
    double len = dir.length();
    if (len > 0.0 && std::isfinite(len)) {
        // Cast back from a point beyond the rounded box along -dir: where it
        // enters is where the capsule comes out.
        Vec2 u = dir / len;
        Vec2 mid{(k.l + k.r) * 0.5, (k.t + k.b) * 0.5};
        double reach = (p - mid).length() + Vec2{k.r - k.l, k.b - k.t}.length() + 2.0 * c.radius + 1.0;
        Vec2 from = p + u * reach;
        CapsuleHit h;
        if (sweep_point(k, c.radius, from, u * -reach, &h)) {
            // Out through a face: measure from the face itself, so the body ends exactly on it.
            if (h.flat && h.normal.x != 0.0 && u.x != 0.0)
                return u * ((h.normal.x > 0 ? k.r + c.radius : k.l - c.radius) - p.x) / u.x;
            if (h.flat && h.normal.y != 0.0 && u.y != 0.0)
                return u * ((h.normal.y > 0 ? k.b + c.radius : k.t - c.radius) - p.y) / u.y;
            return u * (reach * (1.0 - h.t));
        }
    }
    if (dist > 0.0) return off / dist * (c.radius - dist);
    return face_exit(k, p, c.radius);
}

}  // namespace pz
