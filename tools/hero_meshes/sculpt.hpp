#pragma once
// The sculpting toolkit of the hero mesh files: closed surfaces found from
// smooth fields or swept along paths, painted per vertex, and the writer of
// one part of a "pipolozan-mesh-1" file. Shared by the heroes and the
// classic cats' face library.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/io/digest.hpp"
#include "engine/io/json.hpp"

namespace hero_meshes {

using glm::vec3;
using OJson = nlohmann::ordered_json;
constexpr float PI = 3.14159265358979f;

// ---- colours ----------------------------------------------------------------------------------

inline vec3 hex(const std::string& h) {
    auto ch = [&](int i) { return float(std::stoi(h.substr(size_t(i), 2), nullptr, 16)) / 255.0f; };
    return {ch(0), ch(2), ch(4)};
}

// What a point of a surface is painted: colour, fur share, cream share.
struct Paint {
    vec3 rgb{1.0f};
    float fur = 0.0f, cream = 0.0f;
};
using Painter = std::function<Paint(const vec3& p, const vec3& n)>;

// ---- surfaces ---------------------------------------------------------------------------------

struct Part {
    std::vector<vec3> v, n;
    std::vector<glm::vec4> c;
    std::vector<float> m;
    std::vector<glm::vec2> u;
    std::vector<int32_t> i;  // clockwise from outside, as written
    bool cream = false;
};

// A field: negative inside. Shapes are unions of ellipsoids and capsules.
using Field = std::function<float(const vec3&)>;

inline float ellipsoid(const vec3& p, const vec3& c, const vec3& r) {
    const vec3 q = (p - c) / r;
    return (glm::length(q) - 1.0f) * std::min({r.x, r.y, r.z});
}

inline float capsule(const vec3& p, const vec3& a, const vec3& b, float r) {
    const vec3 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

inline float smin(float a, float b, float k) {
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return glm::mix(b, a, h) - k * h * (1.0f - h);
}

// The distance along `d` from `c` to the field's edge (the field must be star-shaped about c).
inline float ray_edge(const Field& f, const vec3& c, const vec3& d, float far = 3.0f) {
    float lo = 0.0f, hi = far;
    // Step out to the first point outside, then bisect.
    for (float t = 0.01f; t < far; t += 0.01f)
        if (f(c + d * t) > 0.0f) {
            hi = t;
            lo = t - 0.01f;
            break;
        }
    for (int k = 0; k < 30; ++k) {
        const float mid = 0.5f * (lo + hi);
        (f(c + d * mid) > 0.0f ? hi : lo) = mid;
    }
    return 0.5f * (lo + hi);
}

inline vec3 field_normal(const Field& f, const vec3& p) {
    const float e = 0.002f;
    const vec3 g{f(p + vec3(e, 0, 0)) - f(p - vec3(e, 0, 0)), f(p + vec3(0, e, 0)) - f(p - vec3(0, e, 0)),
                 f(p + vec3(0, 0, e)) - f(p - vec3(0, 0, e))};
    const float l = glm::length(g);
    return l > 1e-8f ? g / l : vec3(0, 1, 0);
}

// Rings from the top pole to the bottom; the poles and the seam repeat their
// vertex, so the surface is closed once coincident vertices are welded.
inline void grid_indices(Part& p, int seg, int rings, int base) {
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < seg; ++s) {
            const int a = base + r * (seg + 1) + s, b = a + seg + 1;
            if (r != 0) p.i.insert(p.i.end(), {a, a + 1, b});
            if (r != rings - 1) p.i.insert(p.i.end(), {a + 1, b + 1, b});
        }
}

inline void add_vertex(Part& part, const vec3& p, const vec3& n, const Painter& paint, float ao) {
    const Paint c = paint(p, n);
    part.v.push_back(p);
    part.n.push_back(n);
    part.c.emplace_back(glm::clamp(c.rgb * ao, 0.0f, 1.0f), c.fur);
    part.m.push_back(c.cream);
    if (c.cream > 0.0f) part.cream = true;
}

// Baked occlusion: skylight from above, darker toward the ground and where
// `crease` says another part lies close.
using Crease = std::function<float(const vec3&)>;
inline float occlusion(const vec3& n, const vec3& p, const Crease& crease) {
    float ao = 0.94f + 0.06f * (0.5f + 0.5f * n.y);
    if (crease) ao *= 1.0f - 0.04f * std::clamp(crease(p), 0.0f, 1.0f);
    return ao;
}

inline Part blob(const Field& f, const vec3& centre, int seg, int rings, const Painter& paint, const Crease& crease = {}) {
    Part part;
    for (int r = 0; r <= rings; ++r) {
        const float th = PI * float(r) / float(rings);
        for (int s = 0; s <= seg; ++s) {
            const float ph = 2.0f * PI * float(s % seg) / float(seg);
            const vec3 d{std::sin(th) * std::sin(ph), std::cos(th), std::sin(th) * std::cos(ph)};
            const vec3 p = centre + d * ray_edge(f, centre, d);
            const vec3 n = field_normal(f, p);
            add_vertex(part, p, n, paint, occlusion(n, p, crease));
        }
    }
    grid_indices(part, seg, rings, 0);
    return part;
}

// A tube along path(t), t 0..1, of radius radius(t); the ends close to points.
inline Part tube(const std::function<vec3(float)>& path, const std::function<float(float)>& radius, int seg, int rings,
          const Painter& paint, const Crease& crease = {}) {
    Part part;
    for (int r = 0; r <= rings; ++r) {
        const float t = float(r) / float(rings);
        const vec3 a = path(std::max(0.0f, t - 0.01f)), b = path(std::min(1.0f, t + 0.01f));
        const vec3 tan = glm::normalize(b - a);
        const vec3 ref = std::fabs(tan.z) < 0.9f ? vec3(0, 0, 1) : vec3(1, 0, 0);
        const vec3 u = glm::normalize(glm::cross(ref, tan)), w = glm::cross(tan, u);
        // Rounded caps: the radius closes like a sphere's over the end tenths.
        const float edge = std::min(t, 1.0f - t) / 0.12f;
        const float cap = edge >= 1.0f ? 1.0f : std::sqrt(std::max(0.0f, 1.0f - (1.0f - edge) * (1.0f - edge)));
        const float rad = radius(t) * cap;
        const vec3 c = path(t);
        for (int s = 0; s <= seg; ++s) {
            const float ph = 2.0f * PI * float(s % seg) / float(seg);
            const vec3 d = u * std::cos(ph) + w * std::sin(ph);
            vec3 n = d;
            if (r == 0) n = -tan;
            if (r == rings) n = tan;
            add_vertex(part, c + d * rad, n, paint, occlusion(n, c + d * rad, crease));
        }
    }
    // The tube's rings run along +t; its sides face out when the grid turns this way.
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < seg; ++s) {
            const int a = r * (seg + 1) + s, b = a + seg + 1;
            if (r != 0) part.i.insert(part.i.end(), {a, b, a + 1});
            if (r != rings - 1) part.i.insert(part.i.end(), {a + 1, b, b + 1});
        }
    return part;
}

// The part without the triangles that lie wholly deeper than `depth` inside
// the surface of `cover` (the field of a closed part always mounted with it,
// whose surface hides them from every side), and without the corners only
// those used: nothing a view draws changes, but it sets up fewer triangles.
inline Part without_covered(Part p, const Field& cover, float depth) {
    auto deep = [&](const vec3& x) { return cover(x) < -depth; };
    std::vector<int32_t> kept;
    for (size_t k = 0; k + 2 < p.i.size(); k += 3) {
        const vec3 a = p.v[size_t(p.i[k])], b = p.v[size_t(p.i[k + 1])], c = p.v[size_t(p.i[k + 2])];
        const bool hidden = deep(a) && deep(b) && deep(c) && deep(0.5f * (a + b)) && deep(0.5f * (b + c)) &&
                            deep(0.5f * (c + a)) && deep((a + b + c) / 3.0f);
        if (!hidden) kept.insert(kept.end(), {p.i[k], p.i[k + 1], p.i[k + 2]});
    }
    std::vector<int32_t> remap(p.v.size(), -1);
    Part out;
    out.cream = p.cream;
    for (int32_t& idx : kept) {
        int32_t& r = remap[size_t(idx)];
        if (r < 0) {
            r = int32_t(out.v.size());
            const size_t k = size_t(idx);
            out.v.push_back(p.v[k]);
            out.n.push_back(p.n[k]);
            out.c.push_back(p.c[k]);
            out.m.push_back(p.m[k]);
            if (!p.u.empty()) out.u.push_back(p.u[k]);
        }
        idx = r;
    }
    out.i = std::move(kept);
    return out;
}

// The same surface mirrored in x (the left part of a right one), still facing out.
inline Part mirrored(Part p) {
    for (auto& v : p.v) v.x = -v.x;
    for (auto& n : p.n) n.x = -n.x;
    for (size_t k = 0; k < p.i.size(); k += 3) std::swap(p.i[k + 1], p.i[k + 2]);
    return p;
}

inline Painter solid(const vec3& rgb, float fur = 0.0f, float cream = 0.0f) {
    return [=](const vec3&, const vec3&) { return Paint{rgb, fur, cream}; };
}

// Garments and props are white and take their colour as the part's tint.
// ---- file writing -----------------------------------------------------------------------------

template <class T>
inline std::string b64(const T* data, size_t count) {
    return pz::io::base64_encode(std::string_view(reinterpret_cast<const char*>(data), count * sizeof(*data)));
}

// The part with every set of corners that hold the same place, normal,
// colour, shares and UV (a grid's seam column, its poles) made one corner, and
// without the triangles that welding leaves with no area: the same surface,
// with fewer corners for a view to light.
inline Part welded(const Part& p) {
    struct Key {
        float f[15];
        bool operator<(const Key& o) const { return std::memcmp(f, o.f, sizeof f) < 0; }
    };
    std::map<Key, int32_t> seen;
    std::vector<int32_t> remap(p.v.size());
    Part out;
    out.cream = p.cream;
    for (size_t k = 0; k < p.v.size(); ++k) {
        Key key{};
        const glm::vec2 uv = p.u.empty() ? glm::vec2(0.0f) : p.u[k];
        const float fields[15] = {p.v[k].x, p.v[k].y, p.v[k].z, p.n[k].x, p.n[k].y, p.n[k].z, p.c[k].r, p.c[k].g,
                                  p.c[k].b, p.c[k].a, p.m[k], uv.x, uv.y, 0.0f, 0.0f};
        std::memcpy(key.f, fields, sizeof key.f);
        auto [it, fresh] = seen.emplace(key, int32_t(out.v.size()));
        if (fresh) {
            out.v.push_back(p.v[k]);
            out.n.push_back(p.n[k]);
            out.c.push_back(p.c[k]);
            out.m.push_back(p.m[k]);
            if (!p.u.empty()) out.u.push_back(p.u[k]);
        }
        remap[k] = it->second;
    }
    for (size_t t = 0; t + 2 < p.i.size(); t += 3) {
        const int32_t a = remap[size_t(p.i[t])], b = remap[size_t(p.i[t + 1])], c = remap[size_t(p.i[t + 2])];
        if (a != b && b != c && a != c) out.i.insert(out.i.end(), {a, b, c});
    }
    return out;
}

inline OJson part_json(const Part& p) {
    std::vector<float> v, n, c;
    for (size_t k = 0; k < p.v.size(); ++k) {
        v.insert(v.end(), {p.v[k].x, p.v[k].y, p.v[k].z});
        n.insert(n.end(), {p.n[k].x, p.n[k].y, p.n[k].z});
        c.insert(c.end(), {p.c[k].r, p.c[k].g, p.c[k].b, p.c[k].a});
    }
    // The grids above already turn clockwise as seen from outside, as the file says.
    const std::vector<int32_t>& idx = p.i;
    OJson j;
    j["v"] = b64(v.data(), v.size());
    j["n"] = b64(n.data(), n.size());
    j["c"] = b64(c.data(), c.size());
    j["i"] = b64(idx.data(), idx.size());
    j["count"] = idx.size();
    if (p.cream) j["m"] = b64(p.m.data(), p.m.size());
    if (!p.u.empty()) {
        std::vector<float> u;
        for (const auto& t : p.u) u.insert(u.end(), {t.x, t.y});
        j["u"] = b64(u.data(), u.size());
    }
    return j;
}

inline float round4(double x) { return float(std::round(x * 10000.0) / 10000.0); }

// The front depth of a field at (x, y), looking from +z.
inline float front_depth(const Field& f, float x, float y) {
    const vec3 c{x, y, 0};
    return c.z + ray_edge(f, c, {0, 0, 1});
}

}  // namespace hero_meshes
