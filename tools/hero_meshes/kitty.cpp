// The classic tabby cats' face library. One head fitted to the classic
// figure's head ball with its cheeks (so that hats and glasses sit where they
// always did) and its masked twin, one ear, one tail, and image patches for
// the eyes, the mouth and the tabby stripes that hug the head's front.
//
// The closed surfaces carry texture coordinates into three regions of a coat
// tile, and every coat tile is painted back through the same coordinates: a
// pixel takes the colour of the surface point it lands on, so a coat needs
// no hand-fitting to its mesh.
#include "kitty.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "heroes/cat_model_colours.hpp"
#include "sculpt.hpp"

namespace hero_meshes::kitty {
namespace {

using glm::vec2;

float sq(float v) { return v * v; }
float smooth(float e0, float e1, float x) { return glm::smoothstep(e0, e1, x); }

// ---- where the surfaces land on a coat tile -------------------------------------------------

struct Region {
    float u0, v0, u1, v1;
};
// Inside the tile's border; the gaps keep filtering from reaching a neighbour region.
constexpr Region HEAD_UV{0.0625f, 0.0625f, 0.6875f, 0.9375f};
constexpr Region EAR_UV{0.71875f, 0.0625f, 0.9375f, 0.46875f};
constexpr Region TAIL_UV{0.71875f, 0.53125f, 0.9375f, 0.9375f};

// A surface parameter (fa, fb), both 0..1: fa runs round the surface (0 and 1
// meet at the back), fb from the bottom or root (0) to the top or tip (1).
vec2 to_uv(const Region& r, float fa, float fb) { return {r.u0 + (r.u1 - r.u0) * fa, r.v0 + (r.v1 - r.v0) * (1 - fb)}; }
vec2 from_uv(const Region& r, vec2 uv) {
    return {std::clamp((uv.x - r.u0) / (r.u1 - r.u0), 0.0f, 1.0f),
            std::clamp(1 - (uv.y - r.v0) / (r.v1 - r.v0), 0.0f, 1.0f)};
}

// Longitude (0 faces the camera, +pi/2 is +x) and latitude of the head: the
// face gets about twice the texels and vertices of the back of the head.
float head_lon(float fa) {
    const float x = 2 * fa - 1;
    return PI * (0.4f * x + 0.6f * x * x * x);
}
float head_lat(float fb) {
    const float y = 2 * fb - 1;
    return PI / 2 * (0.55f * y + 0.45f * y * y * y);
}
// Evenly round and along, for the ear and the tail. The poles are exact, so
// that each closes to one point.
float lon(float fa) { return PI * (2 * fa - 1); }
float lat(float fb) { return PI * (fb - 0.5f); }

// ---- shapes ---------------------------------------------------------------------------------

// The classic head ball (1.48 x 1.17 x 1.0) and its cheek balls, smoothed
// into one surface, with two muzzle puffs.
float head_field(const vec3& p) {
    float d = ellipsoid(p, {0, 0, 0}, {0.74f, 0.585f, 0.5f});
    for (float s : {-1.0f, 1.0f}) {
        d = smin(d, ellipsoid(p, {s * 0.5f, -0.2f, 0.04f}, {0.26f, 0.22f, 0.26f}), 0.08f);
        d = smin(d, ellipsoid(p, {s * 0.13f, -0.235f, 0.35f}, {0.2f, 0.15f, 0.15f}), 0.06f);
    }
    return d;
}

// The ninja's mask: the whole lower face, from just under the eyes to the chin.
float mask_share(const vec3& p) { return (1 - smooth(-0.095f, -0.06f, p.y)) * smooth(-0.02f, 0.12f, p.z); }
float masked_field(const vec3& p) { return head_field(p) - 0.022f * mask_share(p); }

vec3 head_dir(float fa, float fb) {
    const float a = head_lon(fa), b = head_lat(fb);
    return {std::sin(a) * std::cos(b), std::sin(b), std::cos(a) * std::cos(b)};
}

vec3 on_head(const Field& f, float fa, float fb) {
    const vec3 d = head_dir(fa, fb);
    return d * ray_edge(f, {0, 0, 0}, d);
}

// An ear in its pivot's space: flat, wide at the root, narrowing to a point.
vec3 ear_point(float fa, float fb) {
    const float a = lon(fa), b = lat(fb), t = std::sin(b);
    const float c = std::pow(std::max(0.0f, std::cos(b)), 0.8f);
    const float span = 0.25f * c * (1 - 0.3f * t), depth = 0.15f * c * (1 - 0.4f * t);
    return {span * std::sin(a), -0.03f + 0.34f * t, depth * std::cos(a) - 0.02f};
}

// The tail in its pivot's space, curling up and sideways like the classic
// tail of balls; its out direction goes to `out`.
vec3 tail_point(float fa, float fb, vec3& out) {
    const float u = fb, a = lon(fa);
    const vec3 centre{-0.56f * std::sin(2 * u), 0.62f * u, -0.05f - 0.04f * u};
    const vec2 along = glm::normalize(vec2(-1.12f * std::cos(2 * u), 0.62f));
    const float close = std::sqrt(std::max(0.0f, 1 - sq(smooth(0.84f, 1.0f, u)))) *
                        std::sqrt(std::max(0.0f, 1 - sq(1 - smooth(0.0f, 0.14f, u))));
    const float r = (0.118f - 0.04f * u) * close;
    out = vec3(-along.y, along.x, 0) * std::cos(a) + vec3(0, 0, 1) * std::sin(a);
    return centre + out * r;
}

// ---- surfaces -------------------------------------------------------------------------------

void push(Part& part, const vec3& p, const vec3& n, vec2 uv, float fur) {
    part.v.push_back(p);
    part.n.push_back(n);
    part.c.emplace_back(1.0f, 1.0f, 1.0f, fur);
    part.m.push_back(0.0f);
    part.u.push_back(uv);
}

// Triangles of a grid of (rows + 1) x (columns + 1) vertices.
void grid(Part& part, int cols, int rows, int32_t base, bool top_down) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const int32_t p = base + j * (cols + 1) + i, q = p + 1, r = p + cols + 1, t = r + 1;
            if (top_down) part.i.insert(part.i.end(), {p, q, t, p, t, r});
            else part.i.insert(part.i.end(), {p, r, t, p, t, q});
        }
}

// A closed surface turns clockwise seen from outside, as the file says:
// then its signed volume by the stored order is negative.
void orient_clockwise(Part& part) {
    double volume = 0;
    for (size_t k = 0; k + 2 < part.i.size(); k += 3)
        volume += glm::dot(part.v[size_t(part.i[k])], glm::cross(part.v[size_t(part.i[k + 1])], part.v[size_t(part.i[k + 2])]));
    if (volume > 0)
        for (size_t k = 0; k + 2 < part.i.size(); k += 3) std::swap(part.i[k + 1], part.i[k + 2]);
}

Part head_part(const Field& f) {
    constexpr int cols = 48, rows = 32;
    Part part;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            const float fa = float(i) / cols, fb = float(j) / rows;
            // The last column lands where the first did, closing the seam.
            const vec3 p = on_head(f, i == cols ? 0.0f : fa, fb);
            push(part, p, field_normal(f, p), to_uv(HEAD_UV, fa, fb), 1.0f);
        }
    grid(part, cols, rows, 0, false);
    orient_clockwise(part);
    return part;
}

Part ear_part() {
    constexpr int cols = 24, rows = 16;
    Part part;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            const float fa = float(i) / cols, fb = float(j) / rows, fp = i == cols ? 0.0f : fa;
            const vec3 p = ear_point(fp, fb);
            const float e = 1e-3f;
            vec3 n = glm::cross(ear_point(fp + e, fb) - ear_point(fp - e, fb),
                                ear_point(fp, std::min(1.0f, fb + e)) - ear_point(fp, std::max(0.0f, fb - e)));
            const float len = glm::length(n);
            n = len > 1e-9f ? n / len : vec3(0, fb < 0.5f ? -1.0f : 1.0f, 0);
            // Outward: away from the ear's middle line.
            if (glm::dot(n, p - vec3(0, p.y, -0.02f)) < 0) n = -n;
            push(part, p, n, to_uv(EAR_UV, fa, fb), 1.0f);
        }
    grid(part, cols, rows, 0, false);
    orient_clockwise(part);
    return part;
}

Part tail_part() {
    constexpr int cols = 14, rows = 28;
    Part part;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            const float fa = float(i) / cols, fb = float(j) / rows;
            vec3 out;
            const vec3 p = tail_point(i == cols ? 0.0f : fa, fb, out);
            push(part, p, out, to_uv(TAIL_UV, fa, fb), 1.0f);
        }
    grid(part, cols, rows, 0, false);
    orient_clockwise(part);
    return part;
}

// An image patch over the head's front, `lift` above it; the image's top is the patch's top.
void add_patch(Part& part, vec2 centre, vec2 size, float lift, int cols, int rows) {
    static const Field head = head_field;
    const int32_t base = int32_t(part.v.size());
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            const float u = float(i) / cols, v = float(j) / rows;
            const float x = centre.x + (u - 0.5f) * size.x, y = centre.y - (v - 0.5f) * size.y;
            push(part, {x, y, front_depth(head, x, y) + lift}, {0, 0, 1}, {u, v}, 0.0f);
        }
    grid(part, cols, rows, base, true);
}

Part patches(const std::vector<vec2>& centres, vec2 size, float lift, int cols, int rows) {
    Part part;
    for (const vec2& c : centres) add_patch(part, c, size, lift, cols, rows);
    return part;
}

// ---- coats ----------------------------------------------------------------------------------

struct Coat {
    vec3 fur, cream;
    bool masked = false;
};

float segment_distance(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    const float h = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - a - ab * h);
}

vec3 head_colour(const vec3& p, const Coat& c) {
    vec3 col = c.fur;
    // The cream muzzle and chin.
    const float m = glm::length(vec2(p.x / 0.36f, (p.y + 0.25f) / 0.2f));
    col = glm::mix(col, c.cream, (1 - smooth(0.8f, 1.0f, m)) * smooth(0.12f, 0.3f, p.z));
    // A blush on each cheek.
    const float k = glm::length(vec2((std::fabs(p.x) - 0.46f) / 0.11f, (p.y + 0.12f) / 0.07f));
    col = glm::mix(col, hex("f3a0a6"), 0.5f * (1 - smooth(0.5f, 1.0f, k)) * smooth(0.1f, 0.3f, p.z));
    // Two whiskers on each cheek, dark on a light coat and light on a dark one.
    const float luma = glm::dot(c.fur, vec3(0.299f, 0.587f, 0.114f));
    const vec3 whisker = luma > 0.4f ? c.fur * 0.5f : glm::mix(c.fur, vec3(1.0f), 0.55f);
    const vec2 q{std::fabs(p.x), p.y};
    for (int i = 0; i < 2; ++i) {
        const float d = segment_distance(q, {0.45f, -0.215f - 0.06f * i}, {0.66f, -0.18f - 0.12f * i});
        col = glm::mix(col, whisker, (1 - smooth(0.007f, 0.012f, d)) * smooth(0.05f, 0.15f, p.z));
    }
    if (c.masked) col = glm::mix(col, hex("344557"), smooth(0.4f, 0.6f, mask_share(p)));
    return col;
}

vec3 ear_colour(const vec3& p, const Coat& c) {
    const float q = glm::length(vec2(p.x / 0.145f, p.y / 0.23f));
    const float inner = (1 - smooth(0.7f, 1.1f, q)) * smooth(0.02f, 0.07f, p.z);
    return glm::mix(c.fur, hex("eaa49c"), inner);
}

// What a coat tile shows at one texture coordinate of the tile.
vec3 coat_at(vec2 uv, const Coat& c) {
    static const Field head = head_field;
    if (uv.x < 0.703f) {
        const vec2 f = from_uv(HEAD_UV, uv);
        return head_colour(on_head(head, f.x, f.y), c);
    }
    if (uv.y < 0.5f) {
        const vec2 f = from_uv(EAR_UV, uv);
        return ear_colour(ear_point(f.x, f.y), c);
    }
    const vec2 f = from_uv(TAIL_UV, uv);
    return glm::mix(c.fur, c.cream, smooth(0.8f, 0.86f, f.y));
}

uint32_t rgba(const vec3& c) {
    auto ch = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return ch(c.r) << 24 | ch(c.g) << 16 | ch(c.b) << 8 | 0xffu;
}

// Tiles 0 to 14 are ids 2 to 16, row-major; each tile's border repeats its
// own edge pixels, so filtering never reaches the next tile.
pz::Image coat_sheet() {
    pz::Image sheet = pz::Image::blank(4 * TILE, 4 * TILE, 0xd8d8d8ffu);
    for (int t = 0; t < 15; ++t) {
        const int id = t + 2;
        const Coat coat{hex(pz::skin_colours::FURS[size_t(id)]), hex(pz::skin_colours::cat_cream(id)), id == 3};
        const int ox = (t % 4) * TILE, oy = (t / 4) * TILE;
        for (int y = BORDER; y < TILE - BORDER; ++y)
            for (int x = BORDER; x < TILE - BORDER; ++x)
                sheet.set_pixel(ox + x, oy + y, rgba(coat_at({(x + 0.5f) / TILE, (y + 0.5f) / TILE}, coat)));
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x) {
                const int cx = std::clamp(x, BORDER, TILE - 1 - BORDER), cy = std::clamp(y, BORDER, TILE - 1 - BORDER);
                if (cx != x || cy != y) sheet.set_pixel(ox + x, oy + y, sheet.pixel(ox + cx, oy + cy));
            }
    }
    return sheet;
}

}  // namespace

bool write(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const vec2 eye{0.34f, 0.42f}, high_eye{0.32f, 0.39f};
    // In item order: HEAD 0, EAR 1, TAIL 2, EYES 3, HIGH_EYES 4, SINGLE_EYE 5,
    // MOUTH 6, MARKINGS 7, MASKED_HEAD 8. Side -1 comes first; the single eye
    // is the side +1 eye, since an eye patch covers side -1.
    OJson parts = OJson::object();
    parts["HEAD"] = part_json(head_part(head_field));
    parts["EAR"] = part_json(ear_part());
    parts["TAIL"] = part_json(tail_part());
    parts["EYES"] = part_json(patches({{-0.27f, 0.045f}, {0.27f, 0.045f}}, eye, 0.008f, 10, 9));
    parts["HIGH_EYES"] = part_json(patches({{-0.27f, 0.095f}, {0.27f, 0.095f}}, high_eye, 0.008f, 10, 9));
    parts["SINGLE_EYE"] = part_json(patches({{0.27f, 0.045f}}, eye, 0.008f, 10, 9));
    parts["MOUTH"] = part_json(patches({{0.0f, -0.215f}}, {0.42f, 0.37f}, 0.011f, 12, 10));
    parts["MARKINGS"] = part_json(patches({{0.0f, 0.33f}}, {0.5f, 0.4f}, 0.006f, 16, 12));
    parts["MASKED_HEAD"] = part_json(head_part(masked_field));
    OJson doc;
    doc["format"] = "pipolozan-mesh-1";
    doc["winding"] = "cw";
    doc["parts"] = parts;
    bool ok = true;
    for (const auto& [name, bytes] : {std::pair{std::string("geometry.res"), doc.dump()},
                                      std::pair{std::string("coats.png"), pz::io::encode_png(coat_sheet())}}) {
        if (bytes.empty() || !pz::io::write_file_synced(dir / name, bytes)) {
            std::fprintf(stderr, "hero_meshes: cannot write %s\n", (dir / name).c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace hero_meshes::kitty
