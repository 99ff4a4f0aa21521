/*
 * Builds sculpted heads with painted eyes and mouths for skins 18 to 23 from formulas instead of
 * mesh files. The point functions turn two angles into a surface, the paint functions colour a
 * vertex from its position, and _front_depth finds the head's depth at a given x and y so that eye
 * and mouth patches can follow it. make_species_profile gathers meshes and materials,
 * species_profile caches them by id and colours, and build hangs them on a figure. A change to the
 * head's shape must be matched in _front_depth, or the patches leave the surface.
 */
#include "heroes/legacy_animal_face.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/view3d/node3d.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

double sq(double v) { return v * v; }

// The weight is clamped, so a mix never overshoots either colour.
Color mixed(Color a, Color b, double f) { return a.lerp(b, float(std::clamp(f, 0.0, 1.0))); }
Color mixed(Color a, const char* hex, double f) { return mixed(a, Color::hex(hex), f); }

// Id 18 maps to row 0 and id 20 to row 2 of the tables; clamping keeps other ids inside them.
size_t slot(int id) { return size_t(std::clamp(id, LegacySpeciesFace::FIRST, LegacySpeciesFace::LAST) - 18); }

std::string round_stroke(const std::string& d, const std::string& colour, double width) {
    // Colours are passed without the hash sign, which is added here.
    return "<path d=\"" + d + "\" fill=\"none\" stroke=\"#" + colour + "\" stroke-width=\"" + strf("%.1f", width) +
           "\" stroke-linecap=\"round\"/>";
}

std::string fill(const std::string& d, const std::string& colour) {
    return "<path d=\"" + d + "\" fill=\"#" + colour + "\"/>";
}

std::string ellipse(double cx, double cy, double rx, double ry, const std::string& colour) {
    return strf("<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"#%s\"/>", cx, cy, rx, ry,
                colour.c_str());
}

// The open eye's outline of each id: a closed curve about x 9-88, y 16-85.
const std::array<const char*, 6> OUTLINES = {
    "M9 51 C10 28 30 16 49 16 C70 16 88 30 88 51 C88 72 70 85 49 85 C28 85 9 73 9 51 Z",   // panda
    "M9 53 C11 30 30 17 50 16 C72 15 89 26 88 48 C87 72 70 85 49 85 C28 85 8 75 9 53 Z",   // fox
    "M10 51 C10 26 30 14 49 14 C69 14 88 27 87 51 C87 74 69 87 49 87 C29 87 10 75 10 51 Z",  // duck
    "M9 51 C10 29 29 17 49 17 C69 17 87 30 88 51 C88 72 70 84 49 84 C28 84 9 72 9 51 Z",   // penguin
    "M9 51 C9 29 29 16 49 16 C70 16 88 29 88 51 C88 73 70 85 49 85 C28 85 9 73 9 51 Z",    // frog
    "M10 52 C10 29 29 16 49 16 C69 16 88 29 87 51 C87 73 69 85 49 85 C29 85 10 74 10 52 Z",  // koala
};

}  // namespace

// Half width, half height and half depth of each head's ellipsoid, before widening, lift and snout
// are applied.
const std::array<LegacySpeciesFace::Head, 6> LegacySpeciesFace::HEADS = {{{0.747, 0.566, 0.490},
                                                                          {0.736, 0.582, 0.484},
                                                                          {0.680, 0.576, 0.498},
                                                                          {0.701, 0.569, 0.499},
                                                                          {0.766, 0.548, 0.488},
                                                                          {0.741, 0.564, 0.477}}};
// Eye centre and size on the head's front. x is the distance from the middle and is negated for
// the left eye.
const std::array<LegacySpeciesFace::Patch, 6> LegacySpeciesFace::EYES = {{{0.285, 0.079, 0.510, 0.512},
                                                                          {0.276, 0.078, 0.355, 0.401},
                                                                          {0.249, 0.081, 0.342, 0.418},
                                                                          {0.247, 0.097, 0.323, 0.381},
                                                                          {0.363, 0.356, 0.338, 0.357},
                                                                          {0.284, 0.097, 0.354, 0.395}}};
// Mouth centre and size. Only ids without a bill are looked up here; ids 20 and 21 have zero rows.
const std::array<LegacySpeciesFace::Patch, 6> LegacySpeciesFace::MOUTHS = {{{0, -0.217, 0.438, 0.361},
                                                                            {0, -0.211, 0.448, 0.371},
                                                                            {0, 0, 0, 0},
                                                                            {0, 0, 0, 0},
                                                                            {0, -0.196, 0.950, 0.372},
                                                                            {0, -0.164, 0.463, 0.506}}};
const std::array<const char*, 6> LegacySpeciesFace::IRIS = {"895343", "b77541", "a86942",
                                                            "94604c", "a68746", "996753"};

// ---- the head --------------------------------------------------------------------------

double LegacySpeciesFace::_head_width(double y, int id) {
    // Two bulges, 14.4 percent at y -0.247 and 11.7 percent at y -0.084, form the cheeks.
    if (id == 19) return 1 + 0.144 * std::exp(-sq((y + 0.247) / 0.106)) + 0.117 * std::exp(-sq((y + 0.084) / 0.103));
    // A single bulge centred at y -0.195, where id 23 is 10 percent wider and the others 6.7
    // percent.
    return 1 + (id == 23 ? 0.10 : 0.067) * std::exp(-sq((y + 0.195) / 0.194));
}

double LegacySpeciesFace::_head_lift(double x, double y, int id) {
    // For the other ids the height passes through unchanged, which is why _front_depth only has to
    // search for id 22. At x 0.39 either side, a point at y 0.414 or above rises by the full
    // 0.163.
    if (id != 22) return y;
    // The frog's two eye bumps rise on the upper sides.
    return y + 0.163 * std::exp(-sq((std::abs(x) - 0.39) / 0.176)) * smoothstep(0.045, 0.414, y);
}

double LegacySpeciesFace::_snout(double x, double y, int id) {
    // A broad muzzle plus a narrower bump higher up, where the nose sits.
    if (id == 23)
        return 0.044 * std::exp(-sq(x / 0.37) - sq((y + 0.215) / 0.174)) +
               0.046 * std::exp(-sq(x / 0.12) - sq((y + 0.083) / 0.125));
    // Ids 20 to 22 get an almost flat 0.014; id 19 sticks out furthest at 0.112.
    const double h = id == 19 ? 0.112 : id == 18 ? 0.066 : 0.014;
    return h * std::exp(-sq(x / 0.365) - sq((y + 0.206) / 0.175));
}

// a turns around the vertical axis with 0 facing front, and b runs from the bottom pole to the top
// one. Width and snout are computed from the unlifted height y0, and the lift is applied last;
// _front_depth relies on that order. For id 18, a and b of 0 give z 0.490 plus a snout of about
// 0.017.
glm::vec3 LegacySpeciesFace::_head_point_for(double a, double b, int id) {
    const Head& s = HEADS[slot(id)];
    const double y0 = s.sy * std::sin(b), section = std::cos(b);
    const double x = s.sx * section * std::sin(a) * _head_width(y0, id);
    const double front = std::cos(a);
    // The clamp keeps the snout off the back of the head, and squaring fades it out towards the
    // sides.
    const double z = s.sz * section * front + _snout(x, y0, id) * sq(std::max(0.0, front));
    return {float(x), float(_head_lift(x, y0, id)), float(z)};
}

double LegacySpeciesFace::_front_depth(double x, double y, int id) {
    const Head& s = HEADS[slot(id)];
    double y0 = y;
    if (id == 22) {
        // Undo the lift: the height on the unlifted head that rises to y.
        double lo = -s.sy, hi = s.sy;
        // The lift only grows with height, so halving the range homes in on one answer. Eleven
        // halvings narrow a range of 1.096 to about 0.0005.
        for (int k = 0; k < 11; ++k) {
            const double mid = 0.5 * (lo + hi);
            if (_head_lift(x, mid, id) > y) hi = mid;
            else lo = mid;
        }
        y0 = 0.5 * (lo + hi);
    }
    // The floor keeps section at 0.01 or more, so the division in the next step stays finite even
    // above or below the head.
    const double section = std::sqrt(std::max(0.0001, 1 - sq(y0 / s.sy)));
    // Recovers the cosine of the angle a from x. Points beyond the head's side get the floor value
    // instead of the root of a negative number.
    const double c = std::sqrt(std::max(0.0001, 1 - sq(x / (s.sx * section * _head_width(y0, id)))));
    // c * c stands for the squared front weight in _head_point_for.
    return s.sz * section * c + _snout(x, y0, id) * c * c;
}

Color LegacySpeciesFace::_head_paint(const glm::vec3& p, int id, Color fur, Color cream) {
    // Nothing is painted behind z 0.13 and the weight is full from 0.375, so markings stay on the
    // face.
    const double front = smoothstep(0.13, 0.375, p.z);
    const double lower = (1 - smoothstep(0.73, 1.14, std::hypot(p.x / 0.59, (p.y + 0.254) / 0.244))) * front;
    // The absolute x gives both cheeks the same blush, centred 0.454 from the middle.
    const double blush =
        (1 - smoothstep(0.35, 1.15, std::hypot((std::abs(p.x) - 0.454) / 0.149, (p.y + 0.158) / 0.095))) * front;
    switch (id) {
    case 18: return mixed(mixed(fur, "e8d9d6", 0.38 * lower), "dc91a7", 0.38 * blush);
    case 19: {
        // The edge between cream and fur climbs from -0.155 at the middle to -0.039 at x 0.72;
        // cream lies below it.
        const double line = -0.155 + 0.116 * std::pow(std::abs(p.x) / 0.72, 1.45);
        const double cheek = (1 - smoothstep(line - 0.041, line + 0.037, p.y)) * smoothstep(0.03, 0.31, p.z);
        return mixed(mixed(fur, cream, cheek), "f49884", 0.19 * blush);
    }
    case 20: return mixed(mixed(fur, cream, 0.28 * lower), "f6a466", 0.30 * blush);
    case 21: {
        // The pale face mask narrows from a half width of 0.552 to 0.459 towards the top.
        const double rx = 0.552 - 0.093 * smoothstep(0.12, 0.49, p.y);
        const double mask =
            (1 - smoothstep(0.72, 1.19, std::hypot(p.x / rx, (p.y + 0.055) / 0.445))) * smoothstep(0.15, 0.405, p.z);
        return mixed(mixed(fur, cream, mask), "df9ba7", 0.20 * blush);
    }
    case 22: return mixed(mixed(fur, "bfdc8a", 0.58 * lower), "d8a57b", 0.22 * blush);
    default: return mixed(mixed(fur, cream, 0.67 * lower), "df9aa6", 0.29 * blush);
    }
}

glm::vec3 LegacySpeciesFace::_ear_point_for(double a, double b, int id) {
    const double t = std::sin(b), r = std::cos(b);
    // The width factor falls from 1.52 at the foot to 0.48 at the tip, which makes a pointed ear.
    // The foot lies at y -0.377 and the tip at 0.397.
    if (id == 19)
        return {float(0.265 * r * std::sin(a) * (1 - 0.52 * t)), float(0.01 + 0.387 * t), float(0.157 * r * std::cos(a))};
    if (id == 18) return {float(0.206 * r * std::sin(a)), float(0.191 * t), float(0.147 * r * std::cos(a))};
    return {float(0.293 * r * std::sin(a)), float(0.270 * t), float(0.160 * r * std::cos(a))};
}

Color LegacySpeciesFace::_ear_paint(const glm::vec3& p, int id, Color fur) {
    if (id == 19) {
        const double inner =
            (1 - smoothstep(0.65, 1.09, std::hypot(p.x / 0.148, (p.y - 0.017) / 0.270))) * smoothstep(0.02, 0.08, p.z);
        // The dark tip fades in from y 0.245 and goes over the inner-ear colour, since it is mixed
        // last.
        return mixed(mixed(fur, "f3b09d", inner), "744737", 0.85 * smoothstep(0.245, 0.377, p.y));
    }
    // The panda's ears are dark whatever its fur.
    if (id == 18) return mixed(Color::hex("332a38"), "65515d", 0.53 * smoothstep(0.07, 0.15, p.z));
    // The z term limits the tint to the front of the ear.
    const double inset = (1 - smoothstep(0.63, 1.06, std::hypot(p.x / 0.216, p.y / 0.195))) * smoothstep(0.06, 0.12, p.z);
    return mixed(fur, "e8c3c7", 0.75 * inset);
}

glm::vec3 LegacySpeciesFace::_bill_point(double a, double b, int id, const std::string& state) {
    const bool duck = id == 20;
    const double t = std::sin(b), r = std::cos(b);
    const double span = duck ? 0.217 : 0.143, centre = duck ? -0.226 : -0.188;
    // happy_soft adds 0.017 to the half height, so the bill grows both up and down: id 20 goes
    // from 0.073 to 0.090. Other states keep the same shape and differ only in the painted seam.
    const double half = (duck ? 0.073 : 0.072) + (state == "happy_soft" ? 0.017 : 0.0);
    return {float(span * r * std::sin(a)), float(centre + half * t),
            float((duck ? 0.506 : 0.493) + (duck ? 0.151 : 0.119) * r * std::cos(a))};
}

Color LegacySpeciesFace::_bill_paint(const glm::vec3& p, int id, const std::string& state) {
    const bool duck = id == 20;
    // Divides by the span used in _bill_point, so u runs from -1 to 1 across the bill.
    const double u = p.x / (duck ? 0.217 : 0.143);
    // The mouth line curves upwards: for id 20 it lies at -0.242 in the middle and -0.216 at the
    // corners.
    const double lip = (duck ? -0.242 : -0.202) + 0.026 * u * u;
    const double w = state == "happy_soft" ? 0.018 : state == "o" ? 0.012 : 0.0055;
    // w is half the seam's thickness, and the z term keeps the seam on the part that juts forward.
    const double seam = (1 - smoothstep(w, w + 0.009, std::abs(p.y - lip))) * smoothstep(0.530, 0.584, p.z);
    const Color base = mixed(Color::hex("e77f31"), "ffb550", smoothstep(lip - 0.053, lip + 0.044, p.y));
    return mixed(base, "9b522d", 0.88 * seam);
}

Mesh::Ptr LegacySpeciesFace::_surface_patch(glm::vec2 centre, glm::vec2 size, int id, double lift, int columns,
                                            int rows) {
    // Binding the id lets the general patch code ask for the depth of this head at each point.
    return _front_patch(centre, size, lift, columns, rows, [id](double x, double y) { return _front_depth(x, y, id); });
}

// ---- painted art -----------------------------------------------------------------------

std::string LegacySpeciesFace::_species_eye_art(int id, const std::string& state) {
    std::string s;
    // Drawn before the eye because later SVG elements cover earlier ones. Id 22 gets neither this
    // patch nor a stroke above the eye.
    if (id == 18)
        s += fill("M10 40 C6 16 26 4 50 4 C76 4 92 20 91 46 C90 74 74 91 49 91 C22 91 6 76 6 56 C6 50 8 45 10 40 Z",
                  "473849");
    if (id == 19 || id == 20) s += round_stroke("M31 11 Q44 5 59 9", "81594f", 5.0);
    if (id == 21 || id == 23) s += round_stroke("M31 11 Q44 5 59 9", "846c78", 5.0);
    std::string shape;
    if (state == "blink") {
        shape = round_stroke("M13 50 Q48 66 83 49", INK, 7.2);
    } else if (state == "happy") {
        shape = round_stroke("M14 61 Q48 27 82 60", INK, 8.1);
    } else if (state == "squint") {
        shape = fill("M12 54 Q48 16 84 54 Q48 90 12 54 Z", INK) + ellipse(47, 54, 24, 9.5, "865238") +
                ellipse(43, 50, 5.6, 4.0, "ffe6d5");
    } else {
        // Open and any state not named above end up here. The layers go from outline and lower rim
        // through iris and pupil to the highlights, and their order matters.
        shape = fill(OUTLINES[slot(id)], INK);
        shape += fill("M56 83 C72 81 84 70 86 56 C84 70 76 79 56 80 Z", "e9bb9d");
        shape += strf("<defs><linearGradient id=\"iris\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                      "<stop offset=\"0\" stop-color=\"#4d2d2d\"/><stop offset=\"1\" stop-color=\"#%s\"/>"
                      "</linearGradient></defs>",
                      IRIS[slot(id)]);
        shape += "<ellipse cx=\"48\" cy=\"52\" rx=\"30\" ry=\"23\" fill=\"url(#iris)\"/>";
        shape += ellipse(47, 48, 18.8, 21, "291822") + ellipse(39, 37, 7, 5.9, "fff3e2");
        shape += "<circle cx=\"58\" cy=\"54\" r=\"2.9\" fill=\"#f1c9b5\"/>";
    }
    // Shrinks the eye to fit inside the dark patch: its span of x 9 to 88 becomes about 23 to 74.
    if (id == 18) s += "<g transform=\"translate(17 16) scale(0.65)\">" + shape + "</g>";
    else if (id == 22) s += "<g transform=\"translate(4 2) scale(0.94)\">" + shape + "</g>";
    else s += shape;
    return s;
}

std::string LegacySpeciesFace::_species_mouth_art(int id, const std::string& state) {
    // This id has no painted nose and only two mouths: card_soft is a closed line, and the other
    // states share the open shape.
    if (id == 22) {
        if (state == "card_soft") return round_stroke("M11 48 Q48 104 85 48", "497449", 5.0);
        return fill("M10 48 Q48 56 86 48 C82 66 66 76 48 76 C30 76 14 66 10 48 Z", "4a5841") +
               ellipse(48, 67, 10, 4.1, "e29885");
    }
    std::string s;
    // Id 23 gets a large nose, 36 wide and 38 high; the other ids that reach this point get one 26
    // by 17 at most.
    if (id == 23) {
        s += fill("M30 20 C30 8 66 8 66 20 C66 34 56 46 48 46 C40 46 30 34 30 20 Z", "46404c");
        s += round_stroke("M38 15 Q48 11 58 15", "83717f", 4.0);
    } else {
        s += fill("M35 32 C35 27 61 27 61 32 C61 38 53 44 48 44 C43 44 35 38 35 32 Z", "4e3038");
        s += round_stroke("M41 31 Q48 29 55 31", "9d7478", 2.5);
    }
    if (state == "o") {
        s += ellipse(48, 62, 11, 10, "53303b");
    } else if (state == "happy_soft") {
        s += fill("M18 51 L78 51 C76 70 63 81 48 81 C33 81 20 70 18 51 Z", "55303a");
        s += ellipse(48, 71, 12, 6, "e58e9d");
    } else {
        // The fallback smile is narrower than happy_soft, x 23 to 73 against 18 to 78.
        s += fill("M23 53 L73 53 C71 66 60 75 48 75 C36 75 25 66 23 53 Z", "55303a");
        s += ellipse(48, 67, 9, 3.7, "e58e9d");
    }
    return s;
}

// ---- profiles and building -------------------------------------------------------------

std::shared_ptr<LegacyFace::Profile> LegacySpeciesFace::make_species_profile(int id, Color fur, Color cream) {
    auto p = std::make_shared<Profile>();
    // White, because the colour comes from the vertices. Head, ears and bills share this one
    // material.
    auto f = Material::make(Color::white());
    f->vertex_color_as_albedo = true;
    f->roughness = 0.84f;
    f->specular = 0.17f;
    f->rim = 0.16f;
    f->rim_tint = 0.32f;
    p->fur = f;
    p->head = _sculpt(42, 26, [id](double a, double b) { return _head_point_for(a, b, id); },
                      [id, fur, cream](const glm::vec3& q) { return _head_paint(q, id, fur, cream); });
    // Without ears p->ear stays null, which build tests. The anchors are for the right ear, and
    // build mirrors x for the left.
    if (has_ears(id)) {
        p->ear = _sculpt(22, 14, [id](double a, double b) { return _ear_point_for(a, b, id); },
                         [id, fur](const glm::vec3& q) { return _ear_paint(q, id, fur); });
        p->ear_anchor = id == 18 ? glm::vec3(0.480f, 0.437f, -0.017f)
                        : id == 19 ? glm::vec3(0.438f, 0.467f, 0.0f)
                                   : glm::vec3(0.681f, 0.264f, -0.027f);
    }
    const Patch& e = EYES[slot(id)];
    // Entry 0 is the eye at negative x, and build picks its meshes by the same rule.
    for (int k = 0; k < 2; ++k)
        p->eye_meshes[size_t(k)] = _surface_patch({float(k == 0 ? -e.x : e.x), float(e.y)}, {float(e.w), float(e.h)},
                                                  id, 0.010, 12, 11);
    // The art is painted once per profile, so figures sharing a profile share it too.
    for (const char* st : EYE_STATES) p->eyes[st] = _paint(_species_eye_art(id, st));
    if (has_bill(id)) {
        // A bill changes its vertices and colours with the state, so each state needs its own
        // mesh.
        for (const char* st : MOUTH_STATES) {
            const std::string state = st;
            p->mouth_meshes[st] = _sculpt(26, 19, [id, state](double a, double b) { return _bill_point(a, b, id, state); },
                                          [id, state](const glm::vec3& q) { return _bill_paint(q, id, state); });
            // The bills' colours are in their vertices: the lit fur material.
            p->mouths[st] = f;
        }
    } else {
        const Patch& m = MOUTHS[slot(id)];
        // The mouth of id 22 is 0.950 wide, about twice the others, and gets 22 columns instead of
        // 14.
        p->mouth_mesh = _surface_patch({float(m.x), float(m.y)}, {float(m.w), float(m.h)}, id, 0.010,
                                       id == 22 ? 22 : 14, 13);
        for (const char* st : MOUTH_STATES) {
            // Storing the one mesh under each state gives painted mouths the same layout as bills,
            // so build treats both alike.
            p->mouth_meshes[st] = p->mouth_mesh;
            p->mouths[st] = _paint(_species_mouth_art(id, st));
        }
    }
    return p;
}

std::shared_ptr<const LegacyFace::Profile> LegacySpeciesFace::species_profile(int id, const std::string& fur,
                                                                              const std::string& cream) {
    // Made on first use and shared by all callers, so a profile may belong to several figures and
    // is handed out as const.
    static ProfileCache cache;
    return cache.get(id, fur, cream, make_species_profile);
}

void LegacySpeciesFace::build(AnimalModel& figure, const std::string& fur, const std::string& cream) {
    const int id = figure.skin_id;
    // The member keeps the shared profile alive; p below is only a reference into it. The figure's
    // skin_id and head must be set before this call.
    _profile = species_profile(id, fur, cream);
    const Profile& p = *_profile;
    Pivot* head = figure.head;
    _part(head, p.head, p.fur, HEAD_NAME);
    for (int side : {-1, 1}) {
        const float s = float(side);
        if (p.ear) {
            Pivot* e = head->add_pivot(side < 0 ? "EarL" : "EarR", {p.ear_anchor.x * s, p.ear_anchor.y, p.ear_anchor.z});
            // The sign follows the side, so both ears tilt outwards by the same angle.
            e->set_rotation({0, 0, -s * (id == 19 ? 0.16f : 0.13f)});
            figure.ears.push_back(e);
            _part(e, p.ear, p.fur, "SpeciesEar");
        }
        // The left eye is added first, so _eyes holds left and then right.
        _eyes.push_back(_part(head, p.eye_meshes[side < 0 ? 0 : 1], p.eyes.at("open"), "SpeciesEye"));
    }
    // Three tufts fan out on the crown: the middle one is 0.24 tall at y 0.566, the outer two
    // 0.205 at 0.536. They use the plain fur colour, not the profile's material.
    if (id == 20)
        for (int i = 0; i < 3; ++i) {
            const int k = i - 1;
            MeshNode* tuft = figure.sphere(head, {0.077f * k, 0.566f - 0.03f * std::abs(k), 0.04f},
                                           {0.115f, 0.24f - 0.035f * std::abs(k), 0.13f}, fur);
            tuft->set_rotation({0, 0, -0.26f * k});
        }
    add_mouths(figure, head, "SpeciesMouth_", p.mouth_meshes, p.mouths);
    // Matches the open material the eyes were just given.
    eye_state = "open";
}

}  // namespace pz
