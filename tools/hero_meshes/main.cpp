// hero_meshes: sculpts the five heroes from shape functions and writes their
// mesh files (data/models/*.json) for the figures to load, or the classic
// tabby cats' face library and coat sheet (kitty.cpp).
//
//   hero_meshes <output data/models folder>
//   hero_meshes --kitty <output assets/legacy_kitty folder>
//
// Every part is one closed surface: either a star-shaped blob found by
// searching each direction from a centre for the edge of a smooth field, or
// a tube swept along a path whose ends close to points. Colours are painted
// by position and shaded with a baked occlusion term; the alpha of each
// colour is its fur share, "m" its cream share. Anchors are measured on the
// same fields the surfaces come from. Everything is deterministic, so two
// runs write the same bytes.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/io/file.hpp"
#include "kitty.hpp"
#include "sculpt.hpp"

namespace {

using namespace hero_meshes;

// Garments and props are white and take their colour as the part's tint.
const Painter CLOTH = solid(vec3(1.0f));
// How deep inside the part that covers it a triangle must lie to be left out:
// well below the chords of the covering surface and a few pixels at any size
// a figure is drawn.
constexpr float HIDDEN_DEPTH = 0.025f;

// ---- the heroes ---------------------------------------------------------------------------------

struct Hero {
    std::string file, species, fur, cream;
    std::string atlas;  // empty: primitive eyes
    bool right_open = false, seated = false, sig = false, reference = false;
    std::vector<std::string> signature;  // signature parts to carry
    bool ear_tips = false, eye_patches = false, belly = false;
};

// The head in head space (before the figure scales it): a wide round head,
// a muzzle and two cheeks.
Field head_field(const Hero& h) {
    const float muzzle = h.species == "fox" ? 0.2f : 0.16f;
    return [=](const vec3& p) {
        float d = ellipsoid(p, {0, 0, 0}, {0.74f, 0.585f, 0.5f});
        d = smin(d, ellipsoid(p, {0, -0.15f, 0.34f}, {0.27f, muzzle, 0.2f}), 0.08f);
        for (float s : {-1.0f, 1.0f}) d = smin(d, ellipsoid(p, {s * 0.38f, -0.17f, 0.22f}, {0.26f, 0.22f, 0.22f}), 0.1f);
        return d;
    };
}

Field body_field() {
    return [](const vec3& p) {
        float d = ellipsoid(p, {0, 0.76f, 0}, {0.46f, 0.52f, 0.37f});
        d = smin(d, ellipsoid(p, {0, 0.56f, 0.04f}, {0.44f, 0.3f, 0.34f}), 0.12f);  // a round tummy low down
        return d;
    };
}

struct Figure {
    OJson parts = OJson::object();
    OJson anchors = OJson::object();
    void add(const std::string& name, const Part& p) { parts[name] = part_json(welded(p)); }
};

void sculpt(const Hero& h, Figure& fig) {
    const vec3 fur = hex(h.fur), cream = hex(h.cream);
    const vec3 pink = hex("e88a94"), nose = hex(h.species == "bunny" ? "f29aa6" : "3a2a2a"), dark = hex("2b2d36");
    const bool panda = h.species == "panda";
    const Field body = body_field();
    const Field headf = head_field(h);

    // Body: fur with a cream belly; the neck under the head is shaded.
    Painter body_paint = [&](const vec3& p, const vec3& n) {
        const float belly = glm::smoothstep(0.12f, 0.24f, p.z - 0.12f) * glm::smoothstep(1.05f, 0.9f, p.y) *
                            (1.0f - glm::smoothstep(0.22f, 0.34f, std::fabs(p.x)));
        (void)n;
        if (panda && p.y > 0.95f) return Paint{dark, 0.0f, 0.0f};  // the panda's dark shoulders
        return Paint{glm::mix(fur, cream, belly), 1.0f - belly, belly};
    };
    auto neck = [](const vec3& p) { return glm::smoothstep(1.05f, 1.25f, p.y); };
    fig.add("body", blob(body, {0, 0.76f, 0}, 30, 20, body_paint, neck));
    if (h.belly)
        fig.add("belly", without_covered(blob([](const vec3& p) { return ellipsoid(p, {0, 0.66f, 0.3f}, {0.28f, 0.3f, 0.1f}); },
                                              {0, 0.66f, 0.3f}, 24, 14, solid(cream, 0.0f, 1.0f)),
                                         body, HIDDEN_DEPTH));

    // Head: cream muzzle, nose, blush and (cats) three forehead stripes.
    Painter head_paint = [&](const vec3& p, const vec3&) {
        Paint out{fur, 1.0f, 0.0f};
        const float muzzle = 1.0f - glm::smoothstep(0.16f, 0.26f, glm::length((p - vec3(0, -0.17f, 0.45f)) * vec3(0.8f, 1.3f, 1)));
        if (muzzle > 0.0f) out = Paint{glm::mix(fur, cream, muzzle), 1.0f - muzzle, muzzle};
        if (glm::length(p - vec3(0, -0.06f, 0.53f)) < 0.06f) out = Paint{nose, 0.0f, 0.0f};
        for (float s : {-1.0f, 1.0f})
            if (glm::length((p - vec3(s * 0.45f, -0.16f, 0.36f)) * vec3(1, 1.5f, 1)) < 0.09f)
                out = Paint{glm::mix(out.rgb, pink, 0.55f), out.fur * 0.45f, out.cream};
        if (h.species == "cat" && p.y > 0.38f && p.z > 0.1f)
            for (float x : {-0.12f, 0.0f, 0.12f})
                if (std::fabs(p.x - x) < 0.028f) out = Paint{fur * 0.62f, 1.0f, 0.0f};
        return out;
    };
    auto under_chin = [](const vec3& p) { return glm::smoothstep(-0.35f, -0.55f, p.y); };
    fig.add("head", blob(headf, {0, 0, 0}, 32, 22, head_paint, under_chin));
    if (h.eye_patches)
        for (float s : {-1.0f, 1.0f}) {
            const vec3 c{s * 0.28f, 0.0f, front_depth(headf, s * 0.28f, 0.0f) - 0.035f};
            Field patch = [=](const vec3& p) { return ellipsoid(p, c, {0.17f, 0.2f, 0.06f}); };
            // Sunk into the head, which hides their back halves.
            fig.add(s < 0 ? "hd_patchL" : "hd_patchR", without_covered(blob(patch, c, 20, 12, solid(dark)), headf, HIDDEN_DEPTH));
        }

    // Ears: cats on the figure's own ear pivots; the others on `ear_pivot`.
    const vec3 inner = hex("e6a299");
    Part ear;
    if (h.species == "cat" || h.species == "fox") {
        const float tall = h.species == "fox" ? 0.4f : 0.32f;
        ear = tube([=](float t) { return vec3(0, -0.05f + tall * t, -0.02f); },
                   [](float t) { return 0.2f * (1.0f - 0.85f * t); }, 16, 10,
                   [&](const vec3& p, const vec3& n) {
                       if (n.z > 0.5f && p.y > 0.02f) return Paint{inner, 0.0f, 0.0f};
                       if (h.species == "fox" && p.y > 0.24f) return Paint{dark, 0.0f, 0.0f};
                       return Paint{fur, 1.0f, 0.0f};
                   });
    } else if (h.species == "bunny") {
        const float len = h.ear_tips ? 0.42f : 0.62f;
        ear = tube([=](float t) { return vec3(0, len * t, 0); }, [](float t) { return 0.12f + 0.03f * std::sin(PI * t); },
                   16, 12, [&](const vec3& p, const vec3& n) {
                       if (n.z > 0.55f && p.y > 0.08f) return Paint{pink, 0.0f, 0.0f};
                       return Paint{fur, 1.0f, 0.0f};
                   });
    } else {  // panda and bear: round ears
        const vec3 ec = panda ? dark : fur;
        ear = blob([](const vec3& p) { return ellipsoid(p, {0, 0.05f, 0}, {0.17f, 0.16f, 0.09f}); }, {0, 0.05f, 0}, 18,
                   12, [&](const vec3&, const vec3& n) {
                       if (!panda && n.z > 0.6f) return Paint{cream, 0.0f, 1.0f};
                       return Paint{ec, panda ? 0.0f : 1.0f, 0.0f};
                   });
    }
    fig.add("earR", ear);
    fig.add("earL", mirrored(ear));
    if (h.species != "cat") {
        const std::map<std::string, std::array<float, 4>> pivots = {
            {"bunny", {0.26f, 0.42f, -0.06f, -0.12f}}, {"panda", {0.5f, 0.42f, -0.04f, -0.5f}},
            {"fox", {0.42f, 0.42f, -0.02f, -0.3f}},    {"bear", {0.52f, 0.38f, -0.04f, -0.55f}}};
        const auto& e = pivots.at(h.species);
        fig.anchors["ear_pivot"] = {e[0], e[1], e[2]};
        fig.anchors["ear_rot"] = e[3];
    }
    if (h.ear_tips) {
        const float tip_y = 0.4f;
        Part tip = tube([](float t) { return vec3(0, 0.34f * t, 0.02f * t); },
                        [](float t) { return 0.13f - 0.03f * t; }, 16, 10, [&](const vec3& p, const vec3& n) {
                            if (n.z > 0.55f && p.y < 0.26f) return Paint{pink, 0.0f, 0.0f};
                            return Paint{fur, 1.0f, 0.0f};
                        });
        fig.add("earTipR", tip);
        fig.add("earTipL", mirrored(tip));
        fig.anchors["ear_tip_y"] = tip_y;
    }

    // Limbs: arms hang from the shoulder pivots, legs and shoes stand on the feet.
    const vec3 limb = panda ? dark : fur;
    const float limb_fur = panda ? 0.0f : 1.0f;
    Painter limb_paint = [&](const vec3& p, const vec3&) {
        if (p.y < -0.3f && !panda) return Paint{glm::mix(fur, cream, 0.6f), 0.4f, 0.6f};
        return Paint{limb, limb_fur, 0.0f};
    };
    auto shoulder = [](const vec3& p) { return glm::smoothstep(-0.05f, 0.05f, p.y); };
    Part arm = tube([](float t) { return vec3(0.04f + 0.02f * t, -0.42f * t + 0.03f, 0.02f + 0.03f * t); },
                    [](float t) { return 0.14f + 0.02f * t; }, 12, 12, limb_paint, shoulder);
    fig.add("armR", arm);
    fig.add("armL", mirrored(arm));
    Part leg = tube([](float t) { return vec3(0, 0.2f - 0.26f * t, 0); }, [](float) { return 0.15f; }, 12, 8,
                    solid(limb, limb_fur));
    fig.add("legR", leg);
    fig.add("legL", mirrored(leg));
    Field shoe = [](const vec3& p) { return ellipsoid(p, {0, -0.07f, 0.15f}, {0.21f, 0.16f, 0.29f}); };
    Part shoe_p = blob(shoe, {0, -0.07f, 0.15f}, 24, 16, CLOTH);
    fig.add("shoeR", shoe_p);
    fig.add("shoeL", mirrored(shoe_p));
    Field sole = [](const vec3& p) { return ellipsoid(p, {0, -0.2f, 0.16f}, {0.23f, 0.05f, 0.31f}); };
    // The shoe is always worn on it: the sole's top inside the shoe is left out.
    Part sole_p = without_covered(blob(sole, {0, -0.2f, 0.16f}, 24, 10, solid(hex("fbfbf7"))), shoe, HIDDEN_DEPTH);
    fig.add("soleR", sole_p);
    fig.add("soleL", mirrored(sole_p));
    Part trim = tube([](float t) { return vec3(0.11f * std::cos(PI * (1 - t)), 0.0f, 0.24f + 0.08f * std::sin(PI * t)); },
                     [](float) { return 0.025f; }, 8, 12, CLOTH);
    fig.add("trimR", trim);
    fig.add("trimL", mirrored(trim));
    Field foot = [](const vec3& p) { return ellipsoid(p, {0, -0.08f, 0.13f}, {0.19f, 0.17f, 0.26f}); };
    Part foot_p = blob(foot, {0, -0.08f, 0.13f}, 24, 14, [&](const vec3& p, const vec3&) {
        if (p.z > 0.3f && p.y < -0.02f) return Paint{panda ? dark : cream, 0.0f, panda ? 0.0f : 1.0f};
        return Paint{limb, limb_fur, 0.0f};
    });
    fig.add("footR", foot_p);
    fig.add("footL", mirrored(foot_p));

    // Tail, by species, on the tail pivot (behind the figure's right hip).
    Part tail;
    if (h.species == "cat")
        tail = tube([](float t) { return vec3(-0.5f * std::sin(1.8f * t), 0.6f * t, -0.05f - 0.05f * t); },
                    [](float t) { return 0.1f - 0.02f * t; }, 14, 22, [&](const vec3& p, const vec3&) {
                        return p.y > 0.42f ? Paint{cream, 0.0f, 1.0f} : Paint{fur, 1.0f, 0.0f};
                    });
    else if (h.species == "fox")
        tail = tube([](float t) { return vec3(-0.1f - 0.25f * t, 0.55f * t, -0.12f - 0.1f * t); },
                    [](float t) { return 0.12f + 0.12f * std::sin(PI * t); }, 16, 18, [&](const vec3& p, const vec3&) {
                        return p.y > 0.4f ? Paint{cream, 0.0f, 1.0f} : Paint{fur, 1.0f, 0.0f};
                    });
    else {
        const float r = h.species == "bunny" ? 0.17f : 0.11f;
        const vec3 tc = panda ? dark : (h.species == "bunny" ? cream : fur);
        tail = blob([=](const vec3& p) { return ellipsoid(p, {0.38f, 0.03f, -0.12f}, vec3(r)); }, {0.38f, 0.03f, -0.12f},
                    14, 10, solid(tc, panda ? 0.0f : (h.species == "bunny" ? 0.0f : 1.0f), h.species == "bunny" ? 1.0f : 0.0f));
    }
    fig.add("tail", tail);

    // Garment shells: the body surface pushed out over the covered band and
    // drawn back inside it elsewhere. What lies inside stays hidden under the
    // body (or head) the shell is worn on and is left out.
    auto shell = [&](const Field& f, const vec3& c, float out, const std::function<float(const vec3&)>& cover, int seg,
                     int rings) {
        Field g = [=](const vec3& p) {
            const float k = cover(p);
            return f(p) - (k * out - (1.0f - k) * 0.05f);
        };
        return without_covered(blob(g, c, seg, rings, CLOTH), f, HIDDEN_DEPTH);
    };
    auto band = [](float y0, float y1) {
        return [=](const vec3& p) { return glm::smoothstep(y0 - 0.03f, y0 + 0.03f, p.y) * glm::smoothstep(y1 + 0.03f, y1 - 0.03f, p.y); };
    };
    fig.add("shirt", shell(body, {0, 0.76f, 0}, 0.025f, band(0.55f, 1.22f), 24, 16));
    fig.add("shorts", shell(body, {0, 0.76f, 0}, 0.03f, band(0.26f, 0.6f), 24, 16));
    fig.add("shortsStripe", shell(body, {0, 0.76f, 0}, 0.04f, [&](const vec3& p) {
        return band(0.3f, 0.58f)(p) * glm::smoothstep(0.36f, 0.42f, std::fabs(p.x));
    }, 24, 16));
    fig.add("vestPanels", shell(body, {0, 0.76f, 0}, 0.04f, [&](const vec3& p) {
        return band(0.6f, 1.15f)(p) * glm::smoothstep(0.0f, 0.12f, p.z) * glm::smoothstep(0.05f, 0.1f, std::fabs(p.x));
    }, 24, 16));
    fig.add("coatFront", shell(body, {0, 0.76f, 0}, 0.045f, [&](const vec3& p) {
        return band(0.35f, 1.15f)(p) * glm::smoothstep(0.05f, 0.15f, p.z);
    }, 24, 16));
    fig.add("coatTails", shell(body, {0, 0.76f, 0}, 0.05f, [&](const vec3& p) {
        return band(0.2f, 0.9f)(p) * glm::smoothstep(-0.05f, -0.15f, p.z);
    }, 24, 16));
    fig.add("cape", shell(body, {0, 0.76f, 0}, 0.08f, [&](const vec3& p) {
        return band(0.3f, 1.25f)(p) * glm::smoothstep(0.0f, -0.12f, p.z);
    }, 24, 16));
    const float chest = front_depth(body, 0, 0.88f);
    fig.add("pocket", without_covered(blob([=](const vec3& p) { return ellipsoid(p, {0, 0.7f, chest - 0.02f}, {0.2f, 0.1f, 0.05f}); },
                                           {0, 0.7f, chest - 0.02f}, 16, 10, CLOTH),
                                      body, HIDDEN_DEPTH));
    fig.add("crate", without_covered(blob([](const vec3& p) {
        const vec3 q = glm::abs(p - vec3(0, 0.85f, -0.52f)) - vec3(0.3f, 0.3f, 0.16f);
        return glm::length(glm::max(q, vec3(0.0f))) + std::min(std::max({q.x, q.y, q.z}), 0.0f) - 0.03f;
    }, {0, 0.85f, -0.52f}, 16, 10, CLOTH), body, HIDDEN_DEPTH));
    Field leg_f = [](const vec3& p) { return capsule(p, {0, 0.16f, 0}, {0, 0.0f, 0}, 0.17f); };
    Part pant = blob(leg_f, {0, 0.08f, 0}, 20, 12, CLOTH);
    fig.add("pantR", pant);
    fig.add("pantL", mirrored(pant));
    Part sleeve = tube([](float t) { return vec3(0.04f, 0.04f - 0.2f * t, 0.02f); }, [](float) { return 0.17f; }, 12, 8, CLOTH);
    fig.add("sleeveR", sleeve);
    fig.add("sleeveL", mirrored(sleeve));

    // Head wear: the parcel, a turned cap's bill, the visor and a cheek plaster.
    // Worn on the head, which hides what of them lies inside it.
    auto on_head = [&](const Part& p) { return without_covered(p, headf, HIDDEN_DEPTH); };
    fig.add("parcel", on_head(blob([](const vec3& p) {
        const vec3 q = glm::abs(p - vec3(0, 0.62f, 0)) - vec3(0.42f, 0.2f, 0.36f);
        return glm::length(glm::max(q, vec3(0.0f))) + std::min(std::max({q.x, q.y, q.z}), 0.0f) - 0.02f;
    }, {0, 0.62f, 0}, 16, 10, CLOTH)));
    for (const char* flaps : {"parcelFlaps"}) {
        Part f = tube([](float t) { return vec3(-0.46f + 0.92f * t, 0.84f, 0.0f); }, [](float) { return 0.05f; }, 10, 12, CLOTH);
        fig.add(flaps, f);
    }
    fig.add("parcelTape", tube([](float t) { return vec3(0.0f, 0.84f, -0.38f + 0.76f * t); }, [](float) { return 0.035f; },
                               8, 12, CLOTH));
    fig.add("capBill", on_head(blob([](const vec3& p) { return ellipsoid(p, {0, 0.42f, -0.62f}, {0.3f, 0.04f, 0.2f}); },
                                    {0, 0.42f, -0.62f}, 20, 10, CLOTH)));
    const float visor_z = front_depth(headf, 0.27f, 0.05f);
    fig.add("visor", on_head(tube([=](float t) { return vec3(0.06f + 0.4f * t, 0.05f, visor_z + 0.03f - 0.12f * (t - 0.5f) * (t - 0.5f)); },
                                  [](float) { return 0.07f; }, 12, 12, CLOTH)));
    const float cheek_z = front_depth(headf, 0.45f, -0.13f);
    fig.add("face_bandage", on_head(blob([=](const vec3& p) {
        return ellipsoid(p, {0.45f, -0.13f, cheek_z - 0.005f}, {0.11f, 0.05f, 0.03f});
    }, {0.45f, -0.13f, cheek_z - 0.005f}, 14, 8, solid(hex("f7e1c0")))));

    // Signature parts of the common skins.
    for (const std::string& s : h.signature) {
        if (s == "sig_scarf")
            fig.add(s, tube([](float t) {
                const float a = 2.0f * PI * t;
                return vec3(0.4f * std::sin(a), 1.2f, 0.32f * std::cos(a));
            }, [](float) { return 0.075f; }, 12, 32, solid(hex("e84a4a"))));
        // The signature hats are mounted untinted, so they carry their own colours:
        // the common skin's red bandana and the brown leather aviator cap.
        if (s == "sig_headband") {
            Part band_p = shell(headf, {0, 0, 0}, 0.02f, band(0.22f, 0.34f), 28, 18);
            for (size_t k = 0; k < band_p.v.size(); ++k)
                band_p.c[k] = glm::vec4(hex("e8433f") * occlusion(band_p.n[k], band_p.v[k], {}), 0.0f);
            fig.add(s, band_p);
        }
        if (s == "sig_cap") {
            Part cap = shell(headf, {0, 0, 0}, 0.03f, [](const vec3& p) { return glm::smoothstep(0.3f, 0.36f, p.y); }, 28, 18);
            for (size_t k = 0; k < cap.v.size(); ++k)
                cap.c[k] = glm::vec4(hex("4a3426") * occlusion(cap.n[k], cap.v[k], {}), 0.0f);
            fig.add(s, cap);
        }
        if (s == "sig_pads") {
            Part pad = blob([](const vec3& p) { return ellipsoid(p, {0.06f, -0.44f, 0.13f}, {0.07f, 0.06f, 0.03f}); },
                            {0.06f, -0.44f, 0.13f}, 12, 8, solid(pink));
            fig.add("sig_padsR", pad);
            fig.add("sig_padsL", mirrored(pad));
        }
    }

    // Mouths seated on the muzzle, dark lines and open mouths.
    if (h.seated) {
        const float mz = front_depth(headf, 0, -0.2f);
        const vec3 line = hex("3a2420");
        auto arc = [&](float w, float depth) {
            return tube([=](float t) {
                const float x = w * (t * 2 - 1);
                return vec3(x, -0.2f - depth * (1 - x * x / (w * w)), mz - 0.01f - 0.3f * x * x);
            }, [](float) { return 0.016f; }, 8, 14, solid(line));
        };
        auto hole = [&](const vec3& r) {
            return without_covered(blob([=](const vec3& p) { return ellipsoid(p, {0, -0.24f, mz - 0.02f}, r); }, {0, -0.24f, mz - 0.02f}, 16,
                        10, [&](const vec3& p, const vec3&) {
                            return Paint{p.y < -0.24f - r.y * 0.4f ? pink : line, 0.0f, 0.0f};
                        }),
                                   headf, HIDDEN_DEPTH);
        };
        fig.add("face_smile", arc(0.07f, 0.03f));
        fig.add("face_grin", arc(0.1f, 0.05f));
        fig.add("face_open", hole({0.07f, 0.06f, 0.03f}));
        fig.add("face_wide", hole({0.1f, 0.07f, 0.03f}));
        fig.add("face_o", hole({0.04f, 0.045f, 0.03f}));
        fig.add("face_card_soft", arc(0.06f, 0.02f));
        fig.add("face_happy_soft", arc(0.08f, 0.04f));
    }

    // Atlas eye lenses: shallow caps on the face, mapped front-on to a frame.
    if (!h.atlas.empty()) {
        for (float s : {-1.0f, 1.0f}) {
            const vec3 c{s * 0.27f, 0.04f, front_depth(headf, s * 0.27f, 0.04f) - 0.012f};
            const vec3 r{0.15f, 0.17f, 0.035f};
            Part lens = blob([=](const vec3& p) { return ellipsoid(p, c, r); }, c, 20, 12, solid(vec3(1.0f)));
            for (const vec3& p : lens.v) lens.u.emplace_back(0.5f + (p.x - c.x) / (2 * r.x), 0.5f - (p.y - c.y) / (2 * r.y));
            fig.add(s < 0 ? "eyeLensL" : "eyeLensR", lens);
        }
        fig.anchors["cp21c_atlas"] = h.atlas;
        if (h.right_open) fig.anchors["cp21c_right_open"] = true;
    } else {
        fig.anchors["eye_z"] = round4(front_depth(headf, 0.27f, 0.03f) - 0.03f);
        fig.anchors["iris"] = h.reference ? "b97938" : "a5662a";
    }
    fig.anchors["brow_z"] = round4(front_depth(headf, 0.27f, 0.31f) + 0.01f);
    fig.anchors["mouth_z"] = round4(front_depth(headf, 0, -0.2f) + 0.01f);
    if (h.sig) {
        const vec3 bc = fur * 0.5f;
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%02x%02x%02x", int(bc.r * 255), int(bc.g * 255), int(bc.b * 255));
        fig.anchors["cp21c_r1_brow"] = {0.27f, 0.3f, round4(front_depth(headf, 0.27f, 0.3f) + 0.005f), 0.16f, 0.035f, rgb};
    }
    OJson fy = OJson::array(), fz = OJson::array();
    for (float y = 0.3f; y <= 1.3001f; y += 0.1f) {
        fy.push_back(round4(y));
        fz.push_back(round4(front_depth(body, 0, y)));
    }
    fig.anchors["front_y"] = fy;
    fig.anchors["front_z"] = fz;
    fig.anchors["head_rx_042"] = round4(ray_edge(headf, {0, 0.08f, 0}, {1, 0, 0}));
    fig.anchors["head_rx_m036"] = round4(ray_edge(headf, {0, -0.36f, 0}, {1, 0, 0}));
    fig.anchors["goggle_z"] = round4(front_depth(headf, 0.27f, 0.04f));
    fig.anchors["chest_z"] = round4(chest);
    fig.anchors["bandage_z"] = round4(cheek_z);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--kitty") return hero_meshes::kitty::write(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: hero_meshes <output folder> | hero_meshes --kitty <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::vector<Hero> heroes = {
        {"zuzu_v126", "cat", "eda34f", "fff0cd"},
        {"dudi_v126", "bunny", "fff6f6", "fff6f6"},
        {"ruv_v126", "panda", "fbfaf6", "fbfaf6"},
        {"dodi_v126", "fox", "f08a3c", "fff3e3"},
        {"viva_v126", "bear", "8a5a3c", "e8c49a"},
        {"zuzu_reference_m1", "cat", "eda34f", "fff0d8", "zuzu_m1", true, true, true, true, {"sig_scarf", "sig_pads"}, false, false, true},
        {"dudi_cp8", "bunny", "fff6f6", "fff6f6", "dudi_cp8", false, true, true, false, {"sig_pads", "sig_headband"}, true},
        {"ruv_cp9", "panda", "fbfaf6", "fbfaf6", "", false, true, true, false, {"sig_pads"}},
        {"dodi_cp10", "fox", "f08a3c", "fff3e3", "dodi_cp10", true, true, true, false, {"sig_scarf"}},
        {"viva_cp11", "bear", "8a5a3c", "e8c49a", "viva_cp11", true, true, true, false, {"sig_cap"}},
    };
    for (Hero h : heroes) {
        h.eye_patches = h.species == "panda";
        Figure fig;
        sculpt(h, fig);
        OJson doc;
        doc["format"] = "pipolozan-mesh-1";
        doc["winding"] = "cw";
        doc["base_fur"] = h.fur;
        doc["base_cream"] = h.cream;
        doc["anchors"] = fig.anchors;
        doc["parts"] = fig.parts;
        const auto path = out / (h.file + ".json");
        if (!pz::io::write_file_synced(path, doc.dump())) {
            std::fprintf(stderr, "hero_meshes: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
