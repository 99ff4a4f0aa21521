/*
 * Builds the sculpted cat and bunny face: vertex-coloured head, ears and tail, plus painted eyes,
 * mouths and markings on patches laid over the head's front. Everything one skin id needs is
 * gathered once in a Profile, which a mutex-guarded cache then hands to each figure with that id.
 * Shape functions turn two angles into a point, _sculpt samples them into meshes, and the art
 * functions return SVG text that _paint rasterizes into materials. front_depth has to stay the
 * inverse of head_point, or the patches sink into the head or float off it. build hangs the parts
 * on the figure; afterwards set_eyes swaps materials, while mouths are separate nodes of which one
 * starts visible.
 */
#include "heroes/legacy_face.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/math.hpp"
#include "engine/core/log.hpp"
#include "engine/io/image.hpp"
#include "engine/view3d/node3d.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

double sq(double v) { return v * v; }

// Clamping the factor keeps a paint weight outside 0 to 1 from pushing the colour past either end.
Color mixed(Color a, Color b, double f) { return a.lerp(b, float(std::clamp(f, 0.0, 1.0))); }

// The base head's fuller cheeks and muzzle bump (bunny constants first).
double cheek(double y, bool bunny) { return 1 + (bunny ? 0.085 : 0.11) * std::exp(-sq((y + 0.21) / 0.23)); }

// A Gaussian bump added to z. For a cat it peaks at 0.088 at x = 0, y = -0.232 and drops to about
// 0.032 at x = 0.36 on the same height.
double muzzle(double x, double y, bool bunny) {
    return (bunny ? 0.094 : 0.088) * std::exp(-sq(x / 0.36) - sq((y + 0.232) / 0.17));
}

// Hex colours without the leading '#'; the art functions add it when they write the SVG.
struct EyeColors {
    const char *lid, *ink, *amber, *markings;
};

// Ids 1 and 17 have their own palettes and any other id falls through to the last one, so a new
// skin works without an entry here.
EyeColors colors_of(int id) {
    if (id == 1) return {"8d7580", "352229", "a26658", "a4949b"};
    if (id == 17) return {"aa7582", "35201f", "b87453", "b58b94"};
    return {"a26042", "35201f", "bb7844", "ab6b44"};
}

std::string num(double v) { return strf("%.2f", v); }

}  // namespace

bool LegacyFace::supports(int id) { return std::find(SKINS.begin(), SKINS.end(), id) != SKINS.end(); }

// ---- building blocks -------------------------------------------------------------------

MeshNode* LegacyFace::_part(Node* parent, Mesh::Ptr mesh, Material::Ptr material, std::string name) {
    // Without a parent no node is made and the caller gets null, so optional parents need no
    // separate test.
    if (!parent) return nullptr;
    auto* n = parent->add<MeshNode>(std::move(name), std::move(mesh), std::move(material));
    // Its material or visibility changes later: the merge must leave it whole.
    n->set_marker(AnimalModel::PART_MARK);
    return n;
}

// Fills a grid of rows by columns cells whose vertices were pushed row by row, columns + 1 to a
// row. top_down tells whether row 0 is the upper edge, as in _front_patch, or the lower one, as in
// _sculpt.
void LegacyFace::_triangles(std::vector<uint32_t>& surface, int columns, int rows, bool top_down) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // p and q are neighbours in one row, r and t the same pair one row on. With 40
            // columns, cell j = 1, i = 0 gives p = 41, q = 42, r = 82, t = 83.
            const uint32_t p = uint32_t(j * (columns + 1) + i), q = p + 1, r = p + uint32_t(columns + 1), t = r + 1;
            // Flipping the row direction would flip the facing too, so the two orders differ to
            // keep both kinds of mesh clockwise seen from outside, as Mesh::create is told.
            if (top_down) surface.insert(surface.end(), {p, q, t, p, t, r});
            else surface.insert(surface.end(), {p, r, t, p, t, q});
        }
}

// Samples position over a full turn of a and from the lower to the upper pole in b. paint sees
// only the finished point, not the angles, so colours must be derived from location. position is
// called five times per vertex and has to accept angles slightly outside the range.
Mesh::Ptr LegacyFace::_sculpt(int columns, int rows, const Position& position, const Paint& paint) {
    MeshArrays a;
    const size_t n = size_t(rows + 1) * size_t(columns + 1);
    a.positions.reserve(n);
    a.normals.reserve(n);
    a.colors.reserve(n);
    for (int j = 0; j <= rows; ++j) {
        // Stops 0.0001 short of both poles. Exactly there a ring shrinks to a point, the step
        // along a vanishes and no normal could be computed.
        const double b = -PI / 2 + 0.0001 + (PI - 0.0002) * j / rows;
        for (int i = 0; i <= columns; ++i) {
            // The last column lands on the first again, closing the seam.
            const double a_ = TAU * (i == columns ? 0 : i) / columns;
            const glm::vec3 p = position(a_, b);
            // Central differences give the two surface tangents, so any shape gets normals without
            // its own derivative. The cross product da by db points outward only if a shape runs
            // counterclockwise in a around its rising b axis; a new shape must keep that sense.
            const glm::vec3 da = position(a_ + 0.001, b) - position(a_ - 0.001, b);
            const glm::vec3 db = position(a_, b + 0.001) - position(a_, b - 0.001);
            glm::vec3 nrm = glm::cross(da, db);
            const float len = glm::length(nrm);
            // Where the tangents are degenerate, a forward normal replaces a division by nearly
            // zero.
            nrm = len > 1e-12f ? nrm / len : glm::vec3(0, 0, 1);
            const Color c = paint(p);
            a.positions.push_back(p);
            a.normals.push_back(nrm);
            a.colors.push_back({c.r, c.g, c.b, 1.0f});
        }
    }
    _triangles(a.indices, columns, rows, false);
    return Mesh::create(std::move(a), Winding::Clockwise);
}

// Lays a flat rectangle over a surface: x and y stay on a regular grid and only z follows depth,
// raised by lift. Because of this projection along z, the art looks undistorted from the front and
// stretches towards the sides.
Mesh::Ptr LegacyFace::_front_patch(glm::vec2 centre, glm::vec2 size, double lift, int columns, int rows,
                                   const std::function<double(double, double)>& depth) {
    MeshArrays a;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const double u = double(i) / columns, v = double(j) / rows;
            // The image's top is the patch's top.
            const double x = centre.x + (u - 0.5) * size.x, y = centre.y - (v - 0.5) * size.y;
            a.positions.push_back({float(x), float(y), float(depth(x, y) + lift)});
            // A constant normal is enough because the materials from _paint are unshaded.
            a.normals.push_back({0, 0, 1});
            a.uvs.push_back({float(u), float(v)});
        }
    _triangles(a.indices, columns, rows, true);
    return Mesh::create(std::move(a), Winding::Clockwise);
}

Mesh::Ptr LegacyFace::_decal(glm::vec2 centre, glm::vec2 size, bool bunny, double lift, int columns, int rows) {
    return _front_patch(centre, size, lift, columns, rows, [bunny](double x, double y) { return front_depth(x, y, bunny); });
}

std::string LegacyFace::_svg_document(const std::string& art) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">" + art +
           "</svg>";
}

// Turns SVG elements into a cut-out material. The alpha scissor keeps or drops whole pixels at
// 0.38, so the stacked face layers need no blending order, only different lifts.
Material::Ptr LegacyFace::_paint(const std::string& art) {
    auto img = std::make_shared<Image>(io::rasterize_svg(_svg_document(art), 96, 96));
    auto m = Material::make(Color::white());
    m->albedo_texture = std::move(img);
    m->unshaded = true;
    m->alpha_scissor = true;
    m->alpha_scissor_threshold = 0.38f;
    m->cull = CullMode::None;
    m->filter = MaterialFilter::LinearMipmap;
    m->texture_repeat = false;
    return m;
}

// ---- the base head ---------------------------------------------------------------------

glm::vec3 LegacyFace::head_point(double a, double b, bool bunny) {
    // y comes first because the cheek width depends on it, and x precedes z because the muzzle
    // depends on both.
    const double y = 0.586 * std::sin(b);
    const double x = 0.737 * std::sin(a) * std::cos(b) * cheek(y, bunny);
    // The squared, clamped cosine fades the muzzle out towards the sides and leaves the back of
    // the head without a bump.
    const double z = 0.492 * std::cos(a) * std::cos(b) + muzzle(x, y, bunny) * sq(std::max(0.0, std::cos(a)));
    return {float(x), float(y), float(z)};
}

// Solves head_point for z on the front half: across recovers cos(b) from y, and c recovers cos(a)
// from x at that height. For a cat at x = 0, y = 0 both are 1 and the result is 0.492 + 0.014,
// about 0.506. Any change to the constants in head_point belongs here as well.
double LegacyFace::front_depth(double x, double y, bool bunny) {
    // The floor keeps the root real and the next divisor above zero for points outside the head's
    // outline. The corners of the 1.40 wide markings patch are such points and end up at a depth
    // close to 0.
    const double across = std::sqrt(std::max(0.0001, 1 - sq(y / 0.586)));
    const double c = std::sqrt(std::max(0.0001, 1 - sq(x / (0.737 * across * cheek(y, bunny)))));
    return 0.492 * across * c + muzzle(x, y, bunny) * c * c;
}

Color LegacyFace::head_paint(const glm::vec3& p, Color fur, Color cream) {
    const double m = std::hypot(p.x / 0.50, (p.y + 0.268) / 0.245);
    // Full cream inside 0.73 of the ellipse, none beyond 1.07; the z factor keeps it off the sides
    // and back.
    const double mask = (1 - smoothstep(0.73, 1.07, m)) * smoothstep(0.10, 0.43, p.z);
    // The absolute x gives both cheeks the same blush from one formula, centred at 0.494 either
    // side.
    const double k = std::hypot((std::abs(p.x) - 0.494) / 0.162, (p.y + 0.151) / 0.101);
    const double blush = (1 - smoothstep(0.15, 1.20, k)) * smoothstep(0.17, 0.40, p.z);
    return mixed(mixed(fur, cream, mask), Color::hex("e98f9a"), 0.36 * blush);
}

glm::vec3 LegacyFace::ear_point(double a, double b, bool bunny) {
    const double t = std::sin(b);
    // Cat ears taper: the factor falls from 1.31 at the base to 0.69 at the tip, while cos(b)
    // closes both ends. Bunny ears keep a symmetric long oval.
    const double span = (bunny ? 0.139 : 0.257) * std::cos(b) * (bunny ? 1.0 : 1 - 0.31 * t);
    const double y = bunny ? 0.36 + 0.449 * t : -0.023 + 0.333 * t;
    return {float(span * std::sin(a)), float(y), float((bunny ? 0.101 : 0.174) * std::cos(a) * std::cos(b))};
}

// Sweeps a ring along a curved centre line, with b remapped to u from 0 at the root to 1 at the
// tip.
glm::vec3 LegacyFace::tail_point(double a, double b) {
    const double u = b / PI + 0.5;
    const glm::dvec2 centre{-0.56 * std::sin(2 * u), 0.615 * u};
    // The derivative of centre by u; it must be changed together with the curve, or the rings tilt
    // against it.
    const glm::dvec2 tangent = glm::normalize(glm::dvec2{-1.12 * std::cos(2 * u), 0.615});
    // Thins from 0.121 to 0.074, then rounds off over the last 17 percent. The floor of 0.001
    // leaves a tiny ring at the tip, so normals remain defined there.
    const double radius = (0.121 + (0.074 - 0.121) * u) * std::sqrt(std::max(0.001, 1 - sq(smoothstep(0.83, 1.0, u))));
    return {float(centre.x + radius * -tangent.y * std::cos(a)), float(centre.y + radius * tangent.x * std::cos(a)),
            float(-0.05 + radius * std::sin(a))};
}

// ---- painted art -----------------------------------------------------------------------

std::string LegacyFace::eye_art(int id, const std::string& state) {
    const EyeColors c = colors_of(id);
    const std::string ink = std::string("#") + c.ink;
    std::string s = strf(
        "<path d=\"M32 11 Q46 4 58 9\" fill=\"none\" stroke=\"#%s\" stroke-width=\"5.1\" stroke-linecap=\"round\"/>",
        c.lid);
    // Blink, happy and squint replace the whole eye under the shared lid stroke. Any other state
    // name is drawn as the open eye.
    if (state == "blink") {
        s += "<path d=\"M13 52 Q46 69 83 49\" fill=\"none\" stroke=\"" + ink +
             "\" stroke-width=\"7\" stroke-linecap=\"round\"/>";
    } else if (state == "happy") {
        s += "<path d=\"M13 62 Q44 28 83 59\" fill=\"none\" stroke=\"" + ink +
             "\" stroke-width=\"8\" stroke-linecap=\"round\"/>";
    } else if (state == "squint") {
        s += "<path d=\"M11 54 Q47 18 83 54 Q47 90 11 54 Z\" fill=\"" + ink + "\"/>";
        s += "<ellipse cx=\"47\" cy=\"54\" rx=\"25\" ry=\"10\" fill=\"#895239\"/>";
        s += "<ellipse cx=\"45\" cy=\"49\" rx=\"6\" ry=\"4\" fill=\"#ffe9da\"/>";
    } else {
        // "open": the almond, its lower-right skin crescent, the iris, pupil and highlights.
        double x0 = 10, x1 = 87, y0 = 18, y1 = 84;
        if (id == 17) x0 = 13, x1 = 85, y0 = 16, y1 = 86;
        if (id == 1) y0 = 21, y1 = 80;
        // The almond is derived from its box, so a skin only adjusts the four edges. The default
        // box centres at 48.5, 51, and its first control point is 10 + 38.5 * 0.2 = 17.70, 18 + 33
        // * 0.15 = 22.95. Iris, pupil and highlights below have fixed places and do not follow the
        // box.
        const double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
        s += "<path d=\"M" + num(x0) + " " + num(ym) + " C" + num(x0 + (xm - x0) * 0.2) + " " +
             num(y0 + (ym - y0) * 0.15) + " " + num(xm - (xm - x0) * 0.45) + " " + num(y0) + " " + num(xm) + " " +
             num(y0) + " C" + num(xm + (x1 - xm) * 0.55) + " " + num(y0) + " " + num(x1) + " " +
             num(y0 + (ym - y0) * 0.4) + " " + num(x1) + " " + num(ym) + " C" + num(x1) + " " +
             num(y1 - (y1 - ym) * 0.35) + " " + num(xm + (x1 - xm) * 0.5) + " " + num(y1) + " " + num(xm) + " " +
             num(y1) + " C" + num(xm - (xm - x0) * 0.5) + " " + num(y1) + " " + num(x0 + (xm - x0) * 0.15) + " " +
             num(y1 - (y1 - ym) * 0.2) + " " + num(x0) + " " + num(ym) + " Z\" fill=\"" + ink + "\"/>";
        s += "<path d=\"M" + num(xm + 6) + " " + num(y1 - 1) + " C" + num(x1 - 6) + " " + num(y1 - 5) + " " +
             num(x1 - 1) + " " + num(ym + 12) + " " + num(x1 - 1) + " " + num(ym + 2) + " C" + num(x1 - 5) + " " +
             num(ym + 15) + " " + num(x1 - 14) + " " + num(y1 - 6) + " " + num(xm + 6) + " " + num(y1 - 3) +
             " Z\" fill=\"#e8bd9f\"/>";
        s += strf("<defs><linearGradient id=\"iris\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                  "<stop offset=\"0\" stop-color=\"#4a292a\"/><stop offset=\"0.6\" stop-color=\"#754536\"/>"
                  "<stop offset=\"1\" stop-color=\"#%s\"/></linearGradient></defs>",
                  c.amber);
        s += "<ellipse cx=\"48\" cy=\"52\" rx=\"31\" ry=\"24\" fill=\"url(#iris)\"/>";
        s += "<ellipse cx=\"47\" cy=\"48\" rx=\"19\" ry=\"22\" fill=\"#291a24\"/>";
        s += "<ellipse cx=\"39\" cy=\"36\" rx=\"7.1\" ry=\"6\" fill=\"#fff4e7\"/>";
        s += "<circle cx=\"59\" cy=\"52\" r=\"2.8\" fill=\"#e7b8a9\"/>";
    }
    return s;
}

std::string LegacyFace::mouth_art(int id, const std::string& state) {
    // The nose, with a light patch on its upper part.
    std::string s = "<path d=\"M36 31 C36 25 61 25 61 31 C61 37 52 44 48.5 44 C45 44 36 37 36 31 Z\" fill=\"#aa636c\"/>"
                    "<ellipse cx=\"47\" cy=\"30.5\" rx=\"6.5\" ry=\"2.6\" fill=\"#eca6aa\"/>";
    // Used only for id 17, in the two wide mouths; the round "o" mouth has no teeth.
    const std::string teeth = "<path d=\"M43 54 L53 54 L53 58 Q48 62 43 58 Z\" fill=\"#fff0eb\"/>";
    if (state == "o") {
        s += "<ellipse cx=\"48\" cy=\"61\" rx=\"11\" ry=\"12\" fill=\"#512835\"/>";
        s += "<ellipse cx=\"48\" cy=\"66\" rx=\"5\" ry=\"3\" fill=\"#ec8b9b\"/>";
    } else if (state == "happy_soft") {
        s += "<path d=\"M19 49 L77 49 C75 68 62 80 48 80 C34 80 21 68 19 49 Z\" fill=\"#512835\"/>";
        s += "<ellipse cx=\"49\" cy=\"70\" rx=\"12\" ry=\"5.5\" fill=\"#ee8fa1\"/>";
        if (id == 17) s += teeth;
    } else {
        s += "<path d=\"M22 51 L74 51 C72 66 60 76 48 76 C36 76 24 66 22 51 Z\" fill=\"#512835\"/>";
        s += "<path d=\"M18.5 47.5 L22.5 51.5 M77.5 47.5 L73.5 51.5\" fill=\"none\" stroke=\"#512835\" "
             "stroke-width=\"3.3\" stroke-linecap=\"round\"/>";
        s += "<ellipse cx=\"49\" cy=\"67\" rx=\"10\" ry=\"4.2\" fill=\"#ea8b9d\"/>";
        if (id == 17) s += teeth;
    }
    return s;
}

std::string LegacyFace::markings_art(int id) {
    // The square canvas is stretched over a 1.40 by 0.78 patch, so strokes widen sideways. The
    // point 8, 77 lands at x = (8/96 - 0.5) * 1.40 = -0.583 and y = 0.075 - (77/96 - 0.5) * 0.78 =
    // -0.161, on the cheek.
    std::string s = strf("<path d=\"M8 77 L23 80 M9 86 L23 83 M88 77 L73 80 M87 86 L73 83\" fill=\"none\" "
                         "stroke=\"#%s\" stroke-width=\"2\" stroke-linecap=\"round\"/>",
                         colors_of(id).markings);
    if (id == 0)
        s += "<path d=\"M44 5 Q48 4 52 5 L48.8 34 L47.2 34 Z M33 9 Q36 7 39 8 L42.5 27 L41.5 27.5 Z "
             "M57 8 Q60 7 64 9 L58.5 27.5 L57.5 27 Z\" fill=\"#ba743e\"/>";
    return s;
}

// ---- profiles and building -------------------------------------------------------------

std::shared_ptr<LegacyFace::Profile> LegacyFace::make_profile(int id, Color fur, Color cream) {
    auto p = std::make_shared<Profile>();
    const bool bunny = id == 17;
    p->bunny = bunny;
    auto f = Material::make(id == 1 || id == 17 ? Color(0.955f, 0.955f, 0.965f) : Color::white());
    f->vertex_color_as_albedo = true;
    f->roughness = 0.82f;
    f->specular = 0.19f;
    f->rim = 0.20f;
    f->rim_tint = 0.34f;
    p->fur = f;
    p->head = _sculpt(40, 24, [bunny](double a, double b) { return head_point(a, b, bunny); },
                      [fur, cream](const glm::vec3& q) { return head_paint(q, fur, cream); });
    const Color pink = Color::hex(bunny ? "eca4b3" : "e6a299");
    p->ear = _sculpt(22, 14, [bunny](double a, double b) { return ear_point(a, b, bunny); },
                     [bunny, fur, pink](const glm::vec3& q) {
                         // Elliptic distance from the middle of the inner ear; the z test below
                         // keeps the pink on the front face.
                         const double d = std::hypot(q.x / (bunny ? 0.093 : 0.139),
                                                     (q.y - (bunny ? 0.405 : 0.019)) / (bunny ? 0.327 : 0.220));
                         const double inner = 1 - smoothstep(0.71, 1.12, d);
                         return mixed(fur, pink, inner * smoothstep(0.012, 0.050, q.z));
                     });
    // The bunny profile leaves tail null, which build checks before adding one.
    if (!bunny)
        p->tail = _sculpt(14, 24, [](double a, double b) { return tail_point(a, b); },
                          [fur, cream](const glm::vec3& q) { return mixed(fur, cream, smoothstep(0.41, 0.48, q.y)); });
    const float eye_w = id == 1 ? 0.337f : 0.350f;
    // Index 0 is the eye at negative x, matching side -1 in build. The lifts are layered: markings
    // 0.005, eyes 0.008, mouth 0.011, so overlapping patches do not fight for the same depth.
    for (int k = 0; k < 2; ++k)
        p->eye_meshes[size_t(k)] = _decal({k == 0 ? -0.27f : 0.27f, 0.064f}, {eye_w, 0.427f}, bunny, 0.008, 10, 9);
    for (const char* st : EYE_STATES) p->eyes[st] = _paint(eye_art(id, st));
    for (const char* st : MOUTH_STATES) p->mouths[st] = _paint(mouth_art(id, st));
    p->mouth_mesh = _decal({0.0f, -0.217f}, {0.435f, 0.38f}, bunny, 0.011, 12, 10);
    // All states share one mesh here; the map exists because add_mouths looks up a mesh per state.
    for (const char* st : MOUTH_STATES) p->mouth_meshes[st] = p->mouth_mesh;
    p->markings = _paint(markings_art(id));
    p->markings_mesh = _decal({0.0f, 0.075f}, {1.40f, 0.78f}, bunny, 0.005, 28, 16);
    return p;
}

std::shared_ptr<const LegacyFace::Profile> LegacyFace::ProfileCache::get(int id, const std::string& fur,
                                                                          const std::string& cream, Maker make) {
    // Held while the profile is made, so two threads asking for the same id cannot build it twice;
    // requests for other ids wait as well.
    std::lock_guard<std::mutex> hold(lock_);
    // The id alone is the key. fur and cream are read only when the slot is empty, and later calls
    // get the stored profile whatever colours they pass.
    auto& slot = profiles_[id];
    if (!slot) slot = make(id, Color::hex(fur), Color::hex(cream));
    return slot;
}

std::shared_ptr<const LegacyFace::Profile> LegacyFace::profile_for(int id, const std::string& fur,
                                                                    const std::string& cream) {
    static ProfileCache cache;
    return cache.get(id, fur, cream, make_profile);
}

// Creates one node per mouth state and registers it in figure.mouths, so changing the mouth means
// changing visibility. prefix keeps node names distinct between face kinds.
void LegacyFace::add_mouths(AnimalModel& figure, Node* head, const std::string& prefix,
                            const std::map<std::string, Mesh::Ptr, std::less<>>& meshes,
                            const std::map<std::string, Material::Ptr, std::less<>>& materials) {
    for (const char* st : MOUTH_STATES) {
        auto mesh = meshes.find(st);
        auto mat = materials.find(st);
        // A state lacking either a mesh or a material gets no node and no entry in figure.mouths.
        if (mesh == meshes.end() || mat == materials.end()) continue;
        MeshNode* m = _part(head, mesh->second, mat->second, prefix + st);
        // st is a plain char pointer, so the string_view is what makes this compare text instead
        // of addresses.
        m->set_visible(std::string_view(st) == "card_soft");
        figure.mouths[st] = m;
    }
    figure.base_mouth = "card_soft";
    figure._mouth_now = "card_soft";
}

void LegacyFace::build(AnimalModel& figure, const std::string& fur, const std::string& cream) {
    const int id = figure.skin_id;
    // Keeping the shared pointer in the member lets set_eyes find the other eye materials later.
    _profile = profile_for(id, fur, cream);
    const Profile& p = *_profile;
    Pivot* head = figure.head;
    _part(head, p.head, p.fur, HEAD_NAME);
    if (p.tail && figure.tail) _part(figure.tail, p.tail, p.fur, "LegacyTail");
    for (int side : {-1, 1}) {
        const float s = float(side);
        Pivot* e = p.bunny ? head->add_pivot(side < 0 ? "EarL" : "EarR", {0.26f * s, 0.50f, -0.04f})
                           : head->add_pivot(side < 0 ? "EarL" : "EarR", {0.45f * s, 0.43f, 0.0f});
        // Multiplying by s mirrors the tilt, as it does the x offset, so both ears lean by the
        // same amount.
        e->set_rotation({0, 0, (p.bunny ? -0.16f : -0.18f) * s});
        figure.ears.push_back(e);
        _part(e, p.ear, p.fur, "LegacyEar");
        // at throws if "open" is absent, so EYE_STATES has to contain it.
        _eyes.push_back(_part(head, p.eye_meshes[side < 0 ? 0 : 1], p.eyes.at("open"), "LegacyEye"));
    }
    _part(head, p.markings_mesh, p.markings, "LegacyMarkings");
    add_mouths(figure, head, "LegacyMouth_", p.mouth_meshes, p.mouths);
    eye_state = "open";
}

void LegacyFace::set_eyes(const std::string& state) {
    if (eye_state == state) return;
    // Recorded before the checks below: a call made before build only stores the name, which build
    // then resets to "open", and a name without a material leaves the current eyes showing.
    eye_state = state;
    if (!_profile) return;
    auto it = _profile->eyes.find(state);
    if (it == _profile->eyes.end()) return;
    for (MeshNode* e : _eyes) e->set_material_override(it->second);
}

}  // namespace pz
