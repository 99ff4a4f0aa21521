// The outfit slots of AnimalModel (hat, body, glasses, head, wings, backpack),
// the fixed marks of a few classic skins, the wings and the signature parts of
// the common hero skins.
#include <cmath>

#include "engine/core/math.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

// Maps a suit's name to its fill colour. The last line catches everything else, so a new or
// misspelt name still draws a green suit; that includes "none", which the caller has to filter out
// first.
const char* suit_colour(const std::string& item) {
    if (item == "cape") return "6e658f";
    if (item == "royal") return "b27372";
    if (item == "armor") return "617689";
    if (item == "space") return "cbd7d7";
    if (item == "ninja") return "33475b";
    return "648e75";  // "hoodie" and every unknown suit
}

}  // namespace

// ---- the outfit slots -----------------------------------------------------------------------

void AnimalModel::_apply_costume() {
    // Asked once, then used to move the hat, glasses and head items to places that suit the fitted
    // frog's head.
    const bool frog = fitted_frog();
    const float pi2 = float(PI / 2);
    // 1. Hat, on the head or on the fitted frog's raised hat place.
    const std::string hat = choice("hat", look.empty() ? baked_item(skin_id, "hat") : "none");
    // The skin's baked item is handed to choice() only while look is empty; otherwise "none" goes
    // in its place. The glasses, head, wings and backpack slots below follow the same pattern.
    if (hat != "none") {
        Pivot* on = head;
        if (frog) {
            // The pivot is made on first use and kept in frog_hat_fit, so a later call reuses it.
            // The pointer must therefore still belong to the current head. All hat parts below
            // hang from `on`, so their offsets stay the same for both head shapes.
            if (!frog_hat_fit) frog_hat_fit = head->add_pivot("FrogHatFit", {0, 0.244f, 0});
            on = frog_hat_fit;
        }
        // Equal radii of 0.71 turn the first cone into a flat brim disc; the second narrows to
        // 0.015 and leans a little to one side.
        if (hat == "wizard") {
            cone(on, {0, 0.53f, 0}, 0.71, 0.09, "555389", 0.71);
            cone(on, {0.08f, 0.94f, 0}, 0.44, 0.88, "7772af", 0.015)->set_rotation({0, 0, -0.15f});
            sphere(on, {0.1f, 0.91f, 0.28f}, glm::vec3(0.11f), "f6d37b");
        } else if (hat == "crown") {
            cone(on, {0, 0.61f, 0}, 0.37, 0.24, "dfad47", 0.4);
            // Five points stand 72 degrees apart on a circle of radius 0.35. For i = 0 the point
            // is at the front (x 0, z 0.35); for i = 1 it is at about x 0.33, z 0.11.
            for (int i = 0; i < 5; ++i) {
                const double a = i * 2 * PI / 5;
                cone(on, {float(0.35 * std::sin(a)), 0.83f, float(0.35 * std::cos(a))}, 0.1, 0.28, "ffd575");
            }
            sphere(on, {0, 0.62f, 0.405f}, {0.12f, 0.14f, 0.06f}, "61bcb5");
        } else if (hat == "pirate" || hat == "samurai" || hat == "cap") {
            // Three hats share one dome and brim. The cap differs in dome colour, the samurai in
            // brim colour, and the pirate adds a badge at the front.
            sphere(on, {0, 0.49f, 0}, {1.4f, 0.38f, 0.9f}, hat == "cap" ? "4f9391" : "354557");
            box(on, {0, 0.39f, 0.46f}, {1.3f, 0.12f, 0.3f}, hat == "samurai" ? "c19751" : "334653");
            if (hat == "pirate") sphere(on, {0, 0.55f, 0.45f}, {0.17f, 0.16f, 0.035f}, "f5ead0");
        } else if (hat == "dino") {
            // Each spike sits 0.12 lower and 0.14 further back than the one before, from y 0.62, z
            // -0.1 to y 0.26, z -0.52, so the row runs down the back of the head.
            for (int i = 0; i < 4; ++i) cone(on, {0, 0.62f - 0.12f * i, -0.1f - 0.14f * i}, 0.11, 0.25, "76a15f");
        } else if (hat == "helmet") {
            ring(on, {0, -0.43f, 0}, 0.58, 0.065, "d1dee1");
            for (int side : {-1, 1}) sphere(on, {side * 0.69f, 0, 0}, {0.13f, 0.37f, 0.36f}, "e4e7df");
            // A ring lies flat until turned, as the collar above does; the quarter turn about x
            // stands this one upright around the face. The z scale then lowers its half-height
            // from 0.73 to about 0.66 and leaves the width alone.
            MeshNode* visor = ring(on, {0, 0.03f, 0.16f}, 0.73, 0.055, "c6d9dd");
            visor->set_rotation({pi2, 0, 0});
            visor->set_scale({1.0f, 1.0f, 0.9f});  // its own z is the height once stood up
        }
    }
    // 2. Body: a suit over the body, then a cloak or sleeves, zip and button.
    const std::string body = _body_choice();
    // _build_signature() asks the same _body_choice(), so the scarf and the suit decide from one
    // answer.
    if (body != "none") {
        const char* suit = suit_colour(body);
        sphere(rig, {0, 0.79f, 0.025f}, {1.02f, 1.08f, 0.84f}, suit);
        if (body == "cape" || body == "royal") {
            box(rig, {0, 0.76f, -0.39f}, {0.92f, 0.85f, 0.12f}, suit)->set_rotation({-0.15f, 0, 0});
        } else {
            // Sleeves are children of the arm pivots, so they follow the arms; the zip and button
            // stay on the rig with the torso. The two cloaks get none of these.
            for (Pivot* arm : arms) sphere(arm, {0, -0.1f, 0.015f}, {0.31f, 0.32f, 0.35f}, suit);
            box(rig, {0, 0.78f, 0.455f}, {0.035f, 0.5f, 0.025f}, "dfcf9f");
            sphere(rig, {0.2f, 0.9f, 0.425f}, glm::vec3(0.09f), "f1c76f");
        }
    }
    // 3. The fixed marks of classic skins, whatever the outfit.
    if (skin_id == 3 && !legacy_face) sphere(head, {0, -0.25f, 0.43f}, {0.8f, 0.29f, 0.19f}, "344557");
    if (skin_id == 9)
        for (int side : {-1, 1}) cone(head, {side * 0.38f, 0.7f, 0.12f}, 0.12, 0.38, "915c79");
    // Left unrotated, the ring lies level above the head as a halo.
    if (skin_id == 10) ring(head, {0, 0.87f, 0}, 0.38, 0.04, "f9dc7e");
    // 4. Glasses; the eyepatch covers only the side -1 eye.
    const std::string glasses = choice("glasses", look.empty() ? baked_item(skin_id, "glasses") : "none");
    if (glasses != "none") {
        // This is the eye on the side +1; the loop mirrors only x to reach the other one.
        const glm::vec3 place = frog ? glm::vec3(0.363f, 0.356f, 0.491f) : glm::vec3(0.27f, 0.02f, 0.53f);
        for (int side : {-1, 1}) {
            if (glasses == "eyepatch" && side > 0) continue;
            const glm::vec3 p{side * place.x, place.y, place.z};
            if (glasses == "sunglasses" || glasses == "eyepatch") {
                sphere(head, p, {0.34f, 0.28f, 0.06f}, "293c4d");
            } else {
                // Rims are stood up by the same quarter turn, so that their openings face forward
                // along z. Every kind other than "round" that reaches this branch gets the pink
                // rim.
                MeshNode* rim = ring(head, p, frog ? 0.151 : 0.18, 0.023, glasses == "round" ? "c69363" : "c78293");
                rim->set_rotation({pi2, 0, 0});
            }
        }
        // The bar must span the gap between the rims. On the frog that gap is 2 * (0.363 - 0.151)
        // = 0.424 and the bar is 0.427; elsewhere it is 2 * (0.27 - 0.18) = 0.18 against 0.16,
        // with the rims' own thickness making up the rest. It is drawn for the eyepatch too.
        box(head, {0, place.y, place.z + 0.02f}, frog ? glm::vec3(0.427f, 0.03f, 0.025f) : glm::vec3(0.16f, 0.03f, 0.025f),
            "b48c64");
    }
    // 5. Head accessory.
    const std::string head_item = choice("head", look.empty() ? baked_item(skin_id, "head") : "none");
    if (head_item == "headphones") {
        ring(head, {0, 0.03f, 0}, 0.67, 0.055, "364e68")->set_rotation({pi2, 0, 0});
        for (int side : {-1, 1}) sphere(head, {side * 0.7f, 0, 0}, {0.17f, 0.34f, 0.29f}, "7dc8b1");
    } else if (head_item == "headband") {
        sphere(head, {0, frog ? 0.53f : 0.29f, 0.36f}, {1.25f, 0.13f, 0.23f}, "b36268");
    } else if (head_item == "ribbon" || head_item == "flower") {
        const float h = frog ? 0.574f : 0.36f;
        // Ribbon and flower share one shape: five petals on a circle of radius 0.13 facing
        // forward, with the centre set 0.07 further out so that it shows in front of them.
        for (int i = 0; i < 5; ++i) {
            const double a = i * 2 * PI / 5;
            sphere(head, {float(-0.5 + 0.13 * std::cos(a)), float(h + 0.13 * std::sin(a)), 0.31f}, glm::vec3(0.18f),
                   "de9e9b");
        }
        sphere(head, {-0.5f, h, 0.38f}, glm::vec3(0.12f), "f3d784");
    }
    // 6. Wings.
    const std::string wings = choice("wings", look.empty() ? baked_item(skin_id, "wings") : "none");
    if (wings != "none") _build_wings(wings);
    // 7. Backpack.
    const std::string pack = choice("backpack", look.empty() ? baked_item(skin_id, "backpack") : "none");
    if (pack != "none") {
        // Every pack except "adventure" is grey; "rocket" keeps that grey and adds a straight tube
        // on each side.
        sphere(rig, {0, 0.86f, -0.38f}, {0.62f, 0.65f, 0.3f}, pack == "adventure" ? "a87950" : "8ba1ab");
        if (pack == "rocket")
            for (int side : {-1, 1}) cone(rig, {side * 0.38f, 0.75f, -0.42f}, 0.14, 0.65, "bbcaca", 0.14);
    }
}

// ---- wings ----------------------------------------------------------------------------------

glm::vec3 AnimalModel::_feather(Pivot* parent, const glm::vec3& base, double length, double width, double k, int side,
                                std::string_view colour, double energy) {
    // The angle k is measured from straight up and opens towards `side`: 0 points up, PI / 2
    // straight outward, and values near PI hang down. With side 1 and k = PI - 0.18, d is about
    // (0.18, -0.98).
    const glm::vec3 d{float(side * std::sin(k)), float(std::cos(k)), 0.0f};
    MeshNode* f = sphere(parent, base + d * float(length / 2), {float(width), float(length), 0.075f}, colour);
    // Turning by -side * k brings the sphere's long y axis onto d, so shape and direction agree on
    // both wings.
    f->set_rotation({0, 0, float(-side * k)});
    if (energy > 0) _lit(f, colour, energy);
    // The far tip is returned so that a caller can place something there, as the angel wings do
    // with their glowing ends.
    return base + d * float(length);
}

// Stretches a box between two points by centring it on their midpoint and turning it about z.
// Length and angle use x and y only, so both ends should share one z. From (0, 0) to (0.74, 0.5)
// the box is about 0.89 long and turned 0.59 radians.
MeshNode* AnimalModel::bone(Pivot* parent, const glm::vec3& a, const glm::vec3& b, double thick, std::string_view colour) {
    const glm::vec2 d{b.x - a.x, b.y - a.y};
    MeshNode* n = box(parent, (a + b) * 0.5f, {glm::length(d), float(thick), float(thick)}, colour);
    n->set_rotation({0, 0, std::atan2(d.y, d.x)});
    return n;
}

// Builds one flat panel as a triangle fan around points[0]. The first point must see the whole
// outline, and the points should lie in a plane of constant z, because every normal is set to +z.
// Fewer than three points give nullptr and add nothing.
MeshNode* AnimalModel::membrane(Pivot* parent, const std::vector<glm::vec3>& points, std::string_view colour,
                                double energy) {
    if (points.size() < 3) return nullptr;
    MeshArrays a;
    a.positions = points;
    a.normals.assign(points.size(), glm::vec3(0, 0, 1));
    // n points make n - 2 triangles: five points give (0,1,2), (0,2,3) and (0,3,4).
    for (uint32_t i = 1; i + 1 < uint32_t(points.size()); ++i) a.indices.insert(a.indices.end(), {0u, i, i + 1});
    // Each panel is its own two-sided surface; its corners may turn either way.
    auto* n = parent->add<MeshNode>("Membrane", Mesh::create(std::move(a)), glow(colour, energy, true));
    n->set_marker(MEMBRANE_MARK);  // stays its own surface through merging
    return n;
}

void AnimalModel::_build_wings(const std::string& kind) {
    // The list is refilled with the side -1 wing at index 0 and the side +1 wing at index 1. Every
    // part below is a child of its wing's pivot, and multiplying x by s mirrors the shape.
    wing_pivots.clear();
    for (int side : {-1, 1}) {
        const float s = float(side);
        Pivot* w = rig->add_pivot(side < 0 ? "WingL" : "WingR", {s * 0.34f, 0.96f, -0.32f});
        wing_pivots.push_back(w);
        if (kind == "bat") {
            const float z = 0.02f;
            const glm::vec3 root{0, 0, z}, elbow{s * 0.74f, 0.5f, z}, top{s * 1.08f, 0.74f, z}, tip1{s * 1.12f, 0.08f, z},
                tip2{s * 0.86f, -0.24f, z}, tip3{s * 0.42f, -0.3f, z}, low{s * 0.06f, -0.14f, z};
            const char* BONE = "3d1e4d";
            bone(w, root, elbow, 0.09, BONE);
            bone(w, elbow, top, 0.08, BONE);
            for (const glm::vec3& tip : {tip1, tip2, tip3}) bone(w, elbow, tip, 0.045, BONE);
            cone(w, top + glm::vec3(s * 0.04f, 0.09f, 0.02f), 0.06, 0.2, "ff7eb6")->set_rotation({0, 0, -s * 0.5f});
            sphere(w, elbow, glm::vec3(0.13f), BONE);
            // Pulls the middle of an edge 22% of the way to the elbow, which hollows the wing's
            // lower edge between two tips. On side 1, tip1 and tip2 have their middle at (0.99,
            // -0.08), which moves to about (0.935, 0.048).
            auto scallop = [&](const glm::vec3& a, const glm::vec3& b) {
                const glm::vec3 mid = (a + b) * 0.5f;
                return mid + (elbow - mid) * 0.22f;
            };
            // The elbow comes first in each panel because membrane() fans out from the first
            // point; the hollowed outlines would not fill correctly from just any corner.
            // Neighbouring panels share an edge, so no gap opens.
            const std::vector<std::vector<glm::vec3>> panels = {
                {elbow, top, tip1},
                {elbow, tip1, scallop(tip1, tip2), tip2},
                {elbow, tip2, scallop(tip2, tip3), tip3},
                {elbow, tip3, scallop(tip3, low), low, root},
            };
            for (const auto& panel : panels) {
                membrane(w, panel, "8c3b7a", 0.15);
                glm::vec3 centroid(0.0f);
                for (const glm::vec3& p : panel) centroid += p;
                centroid /= float(panel.size());
                std::vector<glm::vec3> inner;
                // The brighter inner panel is the same outline shrunk to 62% about its average
                // point, which leaves a darker border. The 0.012 step in z keeps the two surfaces
                // from flickering through each other.
                for (const glm::vec3& p : panel) inner.push_back(centroid + (p - centroid) * 0.62f + glm::vec3(0, 0, 0.012f));
                membrane(w, inner, "d96299", 0.25);
            }
        } else if (kind == "fairy") {
            // Each layer must reach further forward than the one beneath. With half the thickness
            // added, the upper wing's fronts lie at z 0.0175, 0.034 and 0.045, so the violet edge,
            // cyan fill and white highlight all show.
            _lit(sphere(w, {s * 0.62f, 0.46f, 0}, {0.68f, 1.02f, 0.035f}, "c98bff"), "c98bff", 0.35)
                ->set_rotation({0, 0, -s * 0.7f});
            _lit(sphere(w, {s * 0.62f, 0.46f, 0.014f}, {0.56f, 0.86f, 0.04f}, "7df9ff"), "7df9ff", 0.6)
                ->set_rotation({0, 0, -s * 0.7f});
            _lit(sphere(w, {s * 0.7f, 0.56f, 0.03f}, {0.2f, 0.26f, 0.03f}, "ffffff"), "ffffff", 0.5);
            _lit(sphere(w, {s * 0.44f, -0.12f, 0.008f}, {0.5f, 0.56f, 0.035f}, "c98bff"), "c98bff", 0.35)
                ->set_rotation({0, 0, s * 0.5f});
            _lit(sphere(w, {s * 0.44f, -0.12f, 0.022f}, {0.4f, 0.45f, 0.04f}, "ff9ee2"), "ff9ee2", 0.5)
                ->set_rotation({0, 0, s * 0.5f});
            for (const glm::vec3& p : {glm::vec3(s * 0.66f, 0.74f, 0.05f), glm::vec3(s * 0.86f, 0.36f, 0.05f),
                                       glm::vec3(s * 0.46f, -0.14f, 0.05f)})
                _lit(sphere(w, p, glm::vec3(0.08f), "fff3a1"), "fff3a1", 1.2);
        } else if (kind == "phoenix") {
            // Fields come in pairs of a start and a span, blended by u from the innermost feather
            // to the outermost. For the first layer the outermost starts at x 0.44, y 0.5, is 0.82
            // long and leans 0.74 radians.
            struct Layer {
                int n;
                float x0, xs, y0, ys, z, l0, ls, width, k0, ks;
                const char* colour;
                double energy;
            };
            const Layer layers[] = {
                {6, 0.06f, 0.38f, 0.15f, 0.35f, 0.0f, 0.62f, 0.2f, 0.25f, 0.12f, 0.62f, "ff5e36", 0.7},
                {5, 0.06f, 0.32f, 0.12f, 0.3f, 0.035f, 0.48f, 0.16f, 0.22f, 0.16f, 0.6f, "ff9e2c", 0.8},
                {4, 0.06f, 0.26f, 0.1f, 0.24f, 0.07f, 0.34f, 0.12f, 0.19f, 0.2f, 0.58f, "fff07c", 0.9},
            };
            for (const Layer& l : layers)
                for (int i = 0; i < l.n; ++i) {
                    // Dividing by n - 1 makes the last feather land exactly on u = 1, so a layer
                    // needs at least two feathers.
                    const float u = float(i) / float(l.n - 1);
                    _feather(w, {s * (l.x0 + l.xs * u), l.y0 + l.ys * u, l.z}, l.l0 + l.ls * u, l.width, l.k0 + l.ks * u,
                             side, l.colour, l.energy);
                }
            for (const glm::vec3& p : {glm::vec3(s * 1.05f, 1.15f, 0.04f), glm::vec3(s * 0.6f, 1.25f, 0.04f)})
                _lit(sphere(w, p, glm::vec3(0.07f), "ffcf4a"), "ffcf4a", 1.3);
        } else {
            // Angel wings, also for every kind this figure does not know.
            sphere(w, {s * 0.4f, 0.78f, -0.02f}, {0.95f, 0.24f, 0.12f}, "fffaf0")->set_rotation({0, 0, s * 0.55f});
            // Three rows of hanging feathers, hence the angles subtracted from PI. Each later row
            // is shorter and 0.04 further forward, so the longer ones behind stay visible below
            // it.
            for (int i = 0; i < 5; ++i) {
                const float u = i / 4.0f;
                const glm::vec3 tip = _feather(w, {s * (0.08f + 0.62f * u), 0.46f + 0.6f * u, 0}, 0.68 + 0.24 * u, 0.27,
                                               PI - (0.18 + 0.6 * u), side, "fffaf0");
                _lit(sphere(w, tip, {0.13f, 0.15f, 0.08f}, "ffe599"), "ffe599", 0.35);
            }
            for (int i = 0; i < 4; ++i) {
                const float u = i / 3.0f;
                _feather(w, {s * (0.06f + 0.58f * u), 0.28f + 0.44f * u, 0.04f}, 0.54 + 0.18 * u, 0.25,
                         PI - (0.15 + 0.55 * u), side, "f2f6ff");
            }
            for (int i = 0; i < 3; ++i) {
                const float u = i / 2.0f;
                _feather(w, {s * (0.05f + 0.4f * u), 0.1f + 0.3f * u, 0.08f}, 0.42 + 0.12 * u, 0.22,
                         PI - (0.12 + 0.5 * u), side, "dce6f7");
            }
        }
    }
}

// ---- signature parts ------------------------------------------------------------------------

bool AnimalModel::_has_signature() const {
    // These are the first ids of the five six-skin hero groups in the fur table; the other skins
    // of a group get no signature parts. Even these need sculpted_brow_anchor() to hold.
    if (skin_id != 24 && skin_id != 30 && skin_id != 36 && skin_id != 42 && skin_id != 48) return false;
    return sculpted_brow_anchor();
}

bool AnimalModel::_has_signature_hat() const { return _has_signature() && (skin_id == 30 || skin_id == 48); }

void AnimalModel::_build_signature() {
    if (!_has_signature()) return;
    // Accepts a null node, so a part that could not be supplied is skipped without a name.
    auto named = [](MeshNode* n, const char* name) {
        if (n) n->set_name(name);
    };
    // 1. The scarf, while no suit covers it.
    if ((skin_id == 24 || skin_id == 42) && _body_choice() == "none") named(_v126_part(rig, "sig_scarf"), "SignatureScarf");
    // 2. Paw pads.
    if (skin_id == 24 || skin_id == 30 || skin_id == 36)
        for (size_t i = 0; i < arms.size() && i < 2; ++i)
            named(_v126_part(arms[i], i == 0 ? "sig_padsL" : "sig_padsR"), "SignaturePawPads");
    // 3. Dudi's crossed bandage.
    if (skin_id == 30) {
        // The pivot turns the bandage 0.43 radians about y to follow the side of the face. Both
        // strips share its centre and roll 0.75 radians in opposite directions, crossing at about
        // 86 degrees.
        Pivot* b = head->add_pivot("SignatureBandage", {0.455f, -0.137f, 0.444f});
        b->set_rotation({0, 0.43f, 0});
        for (float roll : {-0.75f, 0.75f})
            sphere(b, {0, 0, 0}, {0.158f, 0.053f, 0.029f}, "f6d49c")->set_rotation({0, 0, roll});
    }
    // 4. The signature hat, only with no hat or head item worn.
    if (_has_signature_hat() && choice("hat") == "none" && choice("head") == "none") {
        // Only skins 30 and 48 get this far. The cap also gives way to worn glasses, while the
        // headband does not.
        if (skin_id == 30) named(_v126_part(head, "sig_headband"), "SignatureHeadband");
        if (skin_id == 48 && choice("glasses") == "none") named(_v126_part(head, "sig_cap"), "SignatureAviator");
    }
}

}  // namespace pz
