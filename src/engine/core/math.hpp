/*
 * Scalar helpers, then the vector, rectangle and affine transform types built on them. All are
 * plain values: operations return new results, apart from the compound assignments on Vec2. The y
 * axis points down, as Rect2's top and bottom show, and angles are in radians.
 */
#pragma once
// Plain 2D maths in doubles: positions in level pixels stay exact well past
// the widest level, and tick-by-tick figures match on every machine.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pz {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

inline double deg_to_rad(double d) { return d * PI / 180.0; }
inline double rad_to_deg(double r) { return r * 180.0 / PI; }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
// t is not clamped, so values outside 0..1 extrapolate.
inline double lerpd(double a, double b, double t) { return a + (b - a) * t; }
// Gives the fraction of the way from a to b: (10, 20, 15) gives 0.5. Equal ends give 0 instead of
// dividing by zero.
inline double inverse_lerp(double a, double b, double v) { return a == b ? 0.0 : (v - a) / (b - a); }
inline double smoothstep(double e0, double e1, double x) {
    // Equal edges become a hard step, which also avoids a division by zero.
    if (e0 == e1) return x < e0 ? 0.0 : 1.0;
    double t = clampd((x - e0) / (e1 - e0), 0.0, 1.0);
    // Flat at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0 - 2.0 * t);
}
inline double move_toward(double from, double to, double delta) {
    // Snaps to the target when within reach, so a non-negative delta never overshoots: from 9
    // toward 10 by 3 gives 10.
    if (std::abs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}
// Wraps v into [lo, hi); an empty range gives lo.
inline double wrapd(double v, double lo, double hi) {
    double range = hi - lo;
    if (range == 0.0) return lo;
    // fmod keeps the sign of its first argument, so negative remainders are shifted up: wrapping
    // -1 into [0, 10) gives -1, then 9.
    double r = std::fmod(v - lo, range);
    if (r < 0) r += range;
    return lo + r;
}
// Wraps v into [lo, hi) for integers; an empty range gives lo.
inline int64_t wrapi(int64_t v, int64_t lo, int64_t hi) {
    int64_t range = hi - lo;
    if (range == 0) return lo;
    // Integer % also keeps the sign of the left side: -1 in [0, 4) becomes 3.
    int64_t r = (v - lo) % range;
    if (r < 0) r += range;
    return lo + r;
}
// Non-negative remainder, as day arithmetic needs.
inline int64_t posmod(int64_t a, int64_t b) { int64_t r = a % b; return r < 0 ? r + b : r; }
// Expects a positive b; -90 modulo 360 gives 270.
inline double fposmod(double a, double b) { double r = std::fmod(a, b); return r < 0 ? r + b : r; }
inline double signd(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }
// The tolerance is absolute, so pass a larger eps when comparing large magnitudes.
inline bool is_equal_approx(double a, double b, double eps = 1e-6) { return std::abs(a - b) <= eps; }

struct Vec2 {
    double x = 0.0, y = 0.0;
    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    // Component by component; use dot or cross for the vector products.
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2 operator/(Vec2 o) const { return {x / o.x, y / o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(double s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(double s) { x /= s; y /= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;

    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double length_squared() const { return x * x + y * y; }
    // A zero vector stays zero, so callers need no check before normalising.
    Vec2 normalized() const { double l = length(); return l > 0 ? Vec2{x / l, y / l} : Vec2{}; }
    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when the turn from this vector to o runs from +x toward +y: (1, 0) cross (0, 1) is
    // 1.
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    double distance_to(Vec2 o) const { return (o - *this).length(); }
    // Avoids the square root; compare it with a squared radius.
    constexpr double distance_squared_to(Vec2 o) const { return (o - *this).length_squared(); }
    double angle() const { return std::atan2(y, x); }
    // A quarter turn takes (1, 0) to about (0, 1), which is clockwise on screen because y points
    // down.
    Vec2 rotated(double a) const { double c = std::cos(a), s = std::sin(a); return {x * c - y * s, x * s + y * c}; }
    constexpr Vec2 lerp(Vec2 o, double t) const { return {x + (o.x - x) * t, y + (o.y - y) * t}; }
    Vec2 move_toward(Vec2 to, double delta) const {
        Vec2 d = to - *this; double l = d.length();
        // The l == 0 test guards the division by l when delta is negative.
        return (l <= delta || l == 0.0) ? to : *this + d / l * delta;
    }
    Vec2 abs() const { return {std::abs(x), std::abs(y)}; }
    Vec2 floor() const { return {std::floor(x), std::floor(y)}; }
    Vec2 round() const { return {std::round(x), std::round(y)}; }
    static Vec2 from_angle(double a) { return {std::cos(a), std::sin(a)}; }
};
constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }

// Axis-aligned rectangle, top-left corner and size. Overlap means a shared
// area of positive size: rectangles that only touch along an edge do not overlap.
struct Rect2 {
    Vec2 position, size;
    constexpr Rect2() = default;
    constexpr Rect2(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect2(double x, double y, double w, double h) : position(x, y), size(w, h) {}

    constexpr double left() const { return position.x; }
    constexpr double top() const { return position.y; }
    constexpr double right() const { return position.x + size.x; }
    constexpr double bottom() const { return position.y + size.y; }
    constexpr Vec2 end() const { return position + size; }
    constexpr Vec2 center() const { return position + size * 0.5; }
    constexpr double area() const { return size.x * size.y; }
    constexpr bool has_area() const { return size.x > 0 && size.y > 0; }
    constexpr bool operator==(const Rect2&) const = default;

    // Inclusive of the top-left edges, exclusive of the bottom-right ones.
    constexpr bool has_point(Vec2 p) const {
        // The half-open edges mean a point on the border between two adjoining tiles belongs to
        // just one of them.
        return p.x >= position.x && p.y >= position.y && p.x < right() && p.y < bottom();
    }
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.right() && o.position.x < right() &&
               position.y < o.bottom() && o.position.y < bottom();
    }
    // Shared edges are allowed, so a rectangle encloses itself.
    constexpr bool encloses(const Rect2& o) const {
        return o.position.x >= position.x && o.position.y >= position.y &&
               o.right() <= right() && o.bottom() <= bottom();
    }
    Rect2 intersection(const Rect2& o) const {
        double l = std::max(left(), o.left()), t = std::max(top(), o.top());
        double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        // No overlap gives the default rectangle at (0, 0) with zero size; test the result with
        // has_area.
        if (r <= l || b <= t) return Rect2{};
        return Rect2{l, t, r - l, b - t};
    }
    // The smallest box around both. An empty rectangle still counts by its position, so starting
    // from a default Rect2 pulls in the point (0, 0).
    Rect2 merge(const Rect2& o) const {
        double l = std::min(left(), o.left()), t = std::min(top(), o.top());
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return Rect2{l, t, r - l, b - t};
    }
    // Grows just enough to reach p: (0, 0, 10, 10) expanded to (15, 5) becomes (0, 0, 15, 10).
    Rect2 expand_to(Vec2 p) const {
        double l = std::min(left(), p.x), t = std::min(top(), p.y);
        double r = std::max(right(), p.x), b = std::max(bottom(), p.y);
        return Rect2{l, t, r - l, b - t};
    }
    // Moves each side out by `by`, hence twice that in size: (10, 10, 20, 20) grown by 2 is (8, 8,
    // 24, 24). A negative value shrinks, and the size is not clamped at zero.
    constexpr Rect2 grow(double by) const { return {position.x - by, position.y - by, size.x + 2 * by, size.y + 2 * by}; }
    constexpr Rect2 grow_sides(double l, double t, double r, double b) const {
        return {position.x - l, position.y - t, size.x + l + r, size.y + t + b};
    }
    // A rectangle with negative size made positive.
    Rect2 abs() const {
        // (10, 0, -4, 2) covers x from 6 to 10 and becomes (6, 0, 4, 2).
        return {std::min(position.x, position.x + size.x), std::min(position.y, position.y + size.y),
                std::abs(size.x), std::abs(size.y)};
    }
};

// 2D affine transform: columns x, y (the basis) and origin.
//   | x.x  y.x  o.x |
//   | x.y  y.y  o.y |
struct Transform2D {
    Vec2 x{1, 0}, y{0, 1}, origin{0, 0};

    constexpr Transform2D() = default;
    constexpr Transform2D(Vec2 x_, Vec2 y_, Vec2 o) : x(x_), y(y_), origin(o) {}
    // Scale first, then skew (the y axis leans by `skew` radians), then rotation, then translation.
    static Transform2D make(Vec2 pos, double rotation = 0.0, Vec2 scale = {1, 1}, double skew = 0.0) {
        // Most things are neither turned nor skewed: no trigonometry for them.
        if (rotation == 0.0 && skew == 0.0) return Transform2D{{scale.x, 0}, {0, scale.y}, pos};
        double c = std::cos(rotation), s = std::sin(rotation);
        Transform2D t;
        t.x = Vec2{c, s} * scale.x;
        // The y axis sits a quarter turn past the x axis, plus the skew. Scale multiplies the
        // finished directions, so it acts along the local axes.
        double ys = rotation + PI * 0.5 + skew;
        t.y = Vec2{std::cos(ys), std::sin(ys)} * scale.y;
        t.origin = pos;
        return t;
    }
    static Transform2D translation(Vec2 p) { return Transform2D{{1, 0}, {0, 1}, p}; }
    static Transform2D scaling(Vec2 s) { return Transform2D{{s.x, 0}, {0, s.y}, {}}; }
    static Transform2D rotation(double a) { return make({}, a); }

    constexpr Vec2 xform(Vec2 v) const { return {x.x * v.x + y.x * v.y + origin.x, x.y * v.x + y.y * v.y + origin.y}; }
    // Leaves out the origin: for directions and sizes, which translation must not move.
    constexpr Vec2 basis_xform(Vec2 v) const { return {x.x * v.x + y.x * v.y, x.y * v.x + y.y * v.y}; }
    // The right-hand transform applies first: (a * b).xform(v) equals a.xform(b.xform(v)) up to
    // rounding. A parent's transform therefore goes on the left of its child's.
    constexpr Transform2D operator*(const Transform2D& o) const {
        return Transform2D{basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr double determinant() const { return x.x * y.y - x.y * y.x; }
    Transform2D affine_inverse() const {
        double det = determinant();
        // A transform flattened to a line or a point has no inverse; the all-zero result sends
        // every point to (0, 0).
        if (det == 0.0) return Transform2D{{0, 0}, {0, 0}, {0, 0}};
        double id = 1.0 / det;
        Transform2D r{{y.y * id, -x.y * id}, {-y.x * id, x.x * id}, {}};
        // Needs the inverted basis set above. Scale (2, 4) with origin (10, 20) inverts to scale
        // (0.5, 0.25) with origin (-5, -5).
        r.origin = -r.basis_xform(origin);
        return r;
    }
    // A mirror is reported on the y axis, whichever axis was flipped: scaling(-1, 1) reads as
    // scale (1, -1), and get_rotation then gives PI, which together describe the same basis.
    Vec2 get_scale() const { return {x.length(), signd(determinant()) * y.length()}; }
    double get_rotation() const { return std::atan2(x.y, x.x); }
    // Bounding box of a transformed rectangle.
    Rect2 xform_rect(const Rect2& r) const {
        // Under rotation or skew any corner can become the extreme one, so all four are
        // transformed.
        Vec2 a = xform(r.position), b = xform({r.right(), r.top()});
        Vec2 c = xform({r.left(), r.bottom()}), d = xform(r.end());
        Rect2 out{a, {}};
        out = out.expand_to(b); out = out.expand_to(c); out = out.expand_to(d);
        return out;
    }
    // Exact comparison; transforms reached by different calculations may differ in the last bits.
    constexpr bool operator==(const Transform2D&) const = default;
};

} // namespace pz
