// The fixed costume of each hero skin, from its look record: top, legs, hat
// and props, made of primitives or, on sculpted figures, of the file's
// garment parts. Pieces keep to the figure's scale: a body about one unit
// wide, the neck near y 1.2 and the belly front near z 0.4 on the rig; the
// head's own space is the head sphere of 1.48 x 1.17 x 1.0.
#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

// An entry that is present but an empty string counts as missing. A look record can therefore
// leave a slot blank and still fill a later one.
const std::string& at(const std::vector<std::string>& v, size_t i, const std::string& fallback) {
    return i < v.size() && !v[i].empty() ? v[i] : fallback;
}

const std::string WHITE = "ffffff";
// A quarter turn, PI / 2, not twice PI. It stands flat rings upright and lays upright cones on
// their side.
constexpr float PI2 = float(PI / 2);

// Depth of the front of the clothed body at (x, y) on the rig: the outer of
// the body and shirt ellipsoids, plus a hair.
float body_front(float x, float y) {
    // Solves one ellipsoid with centre c and half sizes r for z. u is what x and y leave of the
    // unit sum; at zero or below the point lies outside the outline and the depth falls back to 0,
    // which also keeps the square root real.
    auto front = [](float x, float y, glm::vec3 c, glm::vec3 r) {
        const float u = 1.0f - (x - c.x) * (x - c.x) / (r.x * r.x) - (y - c.y) * (y - c.y) / (r.y * r.y);
        return u > 0 ? c.z + r.z * std::sqrt(u) : 0.0f;
    };
    // The half sizes of the second ellipsoid are half of the sphere drawn in _shirt (0.98 x 0.86 x
    // 0.8), with the same centre, so change both together. It counts whether or not a shirt is
    // worn. At (0, 0.6) the body is the outer one: 0.337 against 0.332, giving 0.347. At (0, 0.88)
    // the shirt wins with 0.398.
    return std::max(front(x, y, {0, 0.78f, 0}, {0.46f, 0.515f, 0.36f}), front(x, y, {0, 0.84f, 0}, {0.49f, 0.43f, 0.4f})) +
           0.01f;
}

// Depth of the head sphere's front at (x, y) in the head's space.
float head_front(float x, float y) {
    // Half sizes of the head sphere: 0.74, 0.585 and 0.5. At (0, 0.34) u is 0.662 and the depth
    // 0.417. Unlike in body_front, the 0.01 margin is added only inside the outline, so a point
    // beside the head gives exactly 0.
    const float u = 1.0f - x * x / (0.74f * 0.74f) - y * y / (0.585f * 0.585f);
    return u > 0 ? 0.5f * std::sqrt(u) + 0.01f : 0.0f;
}

}  // namespace

// ---- piece makers ---------------------------------------------------------------------------

void AnimalModel::_shirt(const std::string& c, bool sleeves) {
    // A sculpted figure takes garment parts by name. _v126_part adds nothing when the figure has
    // no mesh of that name, and this branch returns without trying the primitives.
    if (is_mesh_figure()) {
        // The part names matter beyond the lookup: _v126_leave_out_covered finds garments by node
        // name, and only those with no transform of their own, when it cuts away the covered
        // surface. Moving or renaming a part here takes it out of that step.
        _v126_part(rig, "shirt", c);
        // Arm 0 is the left one, on side -1, and arm 1 the right one, on side +1. The props rely
        // on the same order.
        if (sleeves)
            for (size_t i = 0; i < arms.size() && i < 2; ++i) _v126_part(arms[i], i == 0 ? "sleeveL" : "sleeveR", c);
        return;
    }
    sphere(rig, {0, 0.84f, 0}, {0.98f, 0.86f, 0.8f}, c);
    if (sleeves)
        for (Pivot* arm : arms) sphere(arm, {0, -0.08f, 0.02f}, {0.32f, 0.33f, 0.35f}, c);
}

void AnimalModel::_paw(Node* parent, const glm::vec3& p, const std::string& c) {
    sphere(parent, p, {0.14f, 0.11f, 0.03f}, c);
    // Three toes at x offsets -0.07, 0 and 0.07. The middle one sits 0.03 higher, at 0.12 above
    // the pad's centre against 0.09, which gives the arc of a paw print.
    for (int k = -1; k <= 1; ++k)
        sphere(parent, p + glm::vec3(0.07f * k, 0.09f + (k == 0 ? 0.03f : 0.0f), 0.002f), {0.05f, 0.05f, 0.02f}, c);
}

void AnimalModel::_goggles(const std::string& lens) {
    const char* LEATHER = "4a3426";  // dark leather
    const float y = 0.3f;
    MeshNode* strap = ring(head, {0, y, -0.02f}, _az("head_rx_042", 0.69, 0.025), 0.04, LEATHER);
    strap->set_scale({1.0f, 1.0f, 0.76f});  // the head is shallower than it is wide
    // On a sculpted figure _az reads the named anchor and adds the last argument; without the
    // anchor, or on primitives, it returns the middle argument as it is. The default must
    // therefore already be the finished position.
    const float z = float(_az("goggle_z", 0.47, 0.0));
    for (int side : {-1, 1}) {
        const glm::vec3 p{side * 0.25f, y + 0.02f, z};
        MeshNode* rim = ring(head, p, 0.15, 0.04, LEATHER);
        // A ring lies flat until turned, so a quarter turn makes it face forward, and taking 0.35
        // off tips it upward. The lens is thin along z to begin with and needs only the -0.35.
        // Change both angles together or the glass leaves its rim.
        rim->set_rotation({PI2 - 0.35f, 0, 0});
        _lit(sphere(head, p + glm::vec3(0, 0, 0.01f), {0.25f, 0.25f, 0.06f}, lens), lens, 0.35)
            ->set_rotation({-0.35f, 0, 0});
    }
}

void AnimalModel::_crown(const glm::vec3& p, const std::string& c) {
    // The band widens from 0.24 to 0.26 and, as cones are placed by their centre, spans 0.07 above
    // and below p. The points are 0.16 tall and centred 0.14 up, so their feet start at 0.06, just
    // inside the band.
    _lit(cone(head, p, 0.24, 0.14, c, 0.26), c, 0.25);
    for (int i = 0; i < 5; ++i) {
        // Angle 0 lies at the front (+z), so one point stands right above the red jewel.
        const double a = i * 2 * PI / 5;
        _lit(cone(head, p + glm::vec3(float(0.22 * std::sin(a)), 0.14f, float(0.22 * std::cos(a))), 0.06, 0.16, c), c, 0.25);
    }
    sphere(head, p + glm::vec3(0, 0, 0.26f), {0.08f, 0.08f, 0.04f}, "e8433f");
}

void AnimalModel::_flower(const glm::vec3& p, const std::string& c) {
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * PI / 5;
        sphere(head, p + glm::vec3(float(0.07 * std::cos(a)), float(0.07 * std::sin(a)), 0), {0.09f, 0.09f, 0.03f}, c);
    }
    sphere(head, p + glm::vec3(0, 0, 0.015f), {0.06f, 0.06f, 0.03f}, "ffd84a");
}

// Equal radii at both ends turn the cone into a flat disc 0.05 thick; y is the middle of that
// thickness.
MeshNode* AnimalModel::_brim(double y, double r, const std::string& c) { return cone(head, {0, float(y), 0}, r, 0.05, c, r); }

// ---- the costume ----------------------------------------------------------------------------

void AnimalModel::_chaos_outfit() {
    // A figure without a look record gets nothing from this method, neither garments nor hat nor
    // props.
    if (look.empty()) return;
    // 1. The top and its colours.
    const std::string kind = look.top.empty() || look.top[0].empty() ? "none" : look.top[0];
    // Missing colours fall back along a chain: the first to white, the second to the first, the
    // third to the second. A top given as a kind and one colour comes out in that colour
    // throughout, apart from details with a fixed colour.
    const std::string c1 = at(look.top, 1, WHITE);
    const std::string c2 = at(look.top, 2, c1);
    const std::string c3 = at(look.top, 3, c2);
    const bool mesh = is_mesh_figure();
    // 2. Drawn only while no suit covers the body.
    if (_body_choice() == "none") {
        // The kinds form one chain with no final else, so "none" or an unknown kind draws no top.
        // Each branch calls _shirt first, and its details are placed over that layer.
        if (kind == "jersey") {
            _shirt(c1, true);
            ring(rig, {0, 1.2f, 0}, 0.31, 0.05, c2);
            for (Pivot* arm : arms) ring(arm, {0, -0.2f, 0.02f}, 0.155, 0.03, c2);
            _paw(rig, {0, 0.88f, float(_az("chest_z", 0.42, 0.01))}, c2);
        } else if (kind == "hoodie") {
            _shirt(c1, true);
            // The primitive pocket is a flattened sphere with a half depth of 0.04, pressed 0.02
            // in. As body_front already adds 0.01, it swells 0.03 out of the surface at its
            // centre, and the rest stays buried.
            if (mesh) _v126_part(rig, "pocket", c2);
            else sphere(rig, {0, 0.6f, body_front(0, 0.6f) - 0.02f}, {0.56f, 0.24f, 0.08f}, c2);
            // With "hood" as the hat, the same hood is up on the head, so it is not also shown
            // folded on the back. The test reads the look record.
            if (at(look.hat, 0, "none") != "hood") {
                // The hood lies folded on the back, its rim toward the neck.
                sphere(rig, {0, 1.14f, -0.3f}, {0.74f, 0.36f, 0.4f}, c3);
                MeshNode* rim = ring(rig, {0, 1.2f, -0.26f}, 0.3, 0.05, c3);
                rim->set_rotation({-0.6f, 0, 0});
            }
            for (int side : {-1, 1}) {
                const float x = side * 0.1f, y = 0.98f;
                // _front_z interpolates the sculpted front at this height and adds the last
                // argument. It knows nothing of x. Without usable anchors it returns body_front
                // unchanged, which carries its own margin.
                box(rig, {x, y, float(_front_z(y, body_front(x, y), 0.015))}, {0.025f, 0.24f, 0.02f}, WHITE);
            }
        } else if (kind == "jacket") {
            _shirt(c1, true);
            for (int side : {-1, 1}) {
                const float x = side * 0.15f, y = 1.0f;
                box(rig, {x, y, float(_front_z(y, body_front(x, y), 0.01))}, {0.14f, 0.34f, 0.03f}, c2)
                    ->set_rotation({0, 0, -side * 0.35f});  // rolled outward
            }
            box(rig, {0, 0.78f, float(_front_z(0.78, body_front(0, 0.78f), 0.012))}, {0.03f, 0.62f, 0.02f}, "9aa3ad");
        } else if (kind == "vest") {
            _shirt(c1, false);
            if (mesh) {
                _v126_part(rig, "vestPanels", c2);
            } else {
                for (int side : {-1, 1}) {
                    const float x = side * 0.2f, y = 0.66f;
                    box(rig, {x, y, body_front(x, y)}, {0.2f, 0.14f, 0.03f}, c2);
                }
            }
        } else if (kind == "coat") {
            _shirt(c1, true);
            if (mesh) {
                _v126_part(rig, "coatTails", c1);
                _v126_part(rig, "coatFront", c1);
            } else {
                box(rig, {0, 0.42f, -0.32f}, {0.72f, 0.5f, 0.08f}, c1)->set_rotation({0.22f, 0, 0});
                for (int side : {-1, 1}) {
                    const float x = side * 0.2f, y = 0.6f;
                    box(rig, {x, y, body_front(x, y)}, {0.26f, 0.5f, 0.05f}, c1);
                }
            }
            for (int side : {-1, 1}) {
                const float x = side * 0.07f, y = 0.8f;
                // The primitive coat fronts are 0.05 thick, so the trim's fallback depth gets 0.02
                // more. Measured from body_front at their own points, the trim's face stands 0.035
                // out and the panel's 0.025, which keeps the trim on top.
                box(rig, {x, y, float(_front_z(y, body_front(x, y) + 0.02f, 0.015))}, {0.045f, 0.72f, 0.03f}, c2);
            }
        } else if (kind == "robe") {
            _shirt(c1, true);
            cone(rig, {0, 0.32f, 0}, 0.64, 0.56, c1, 0.44);  // the flared skirt, down to the feet
            // The skirt spans y 0.04 to 0.6. One ring trims its hem; the next, at 0.66, hides the
            // edge where the skirt ends on the shirt.
            ring(rig, {0, 0.07f, 0}, 0.63, 0.045, c2);
            ring(rig, {0, 0.66f, 0}, 0.5, 0.055, c2);
            // The negative turn about x carries the top of the sash back and its foot forward, so
            // that it follows the flare of the skirt.
            box(rig, {0, 0.46f, 0.5f}, {0.14f, 0.72f, 0.03f}, c2)->set_rotation({-0.28f, 0, 0});
        } else if (kind == "overalls") {
            // The colours swap roles here and in the apron: c1 is the garment named by the kind,
            // and c2 the shirt beneath it.
            _shirt(c2, true);
            box(rig, {0, 0.7f, body_front(0, 0.7f)}, {0.5f, 0.42f, 0.05f}, c1);
            for (int side : {-1, 1}) {
                const float x = side * 0.2f;
                box(rig, {x, 1.02f, body_front(x, 1.02f) - 0.02f}, {0.08f, 0.38f, 0.04f}, c1)->set_rotation({-0.45f, 0, 0});
                sphere(rig, {x, 0.86f, body_front(x, 0.86f) + 0.03f}, {0.07f, 0.07f, 0.04f}, "ffc93c");
            }
        } else if (kind == "apron") {
            _shirt(c2, true);
            box(rig, {0, 0.62f, body_front(0, 0.62f)}, {0.56f, 0.56f, 0.03f}, c1)->set_rotation({-0.15f, 0, 0});
            MeshNode* tie = ring(rig, {0, 0.78f, 0}, 0.47, 0.03, c1);
            tie->set_scale({1.0f, 1.0f, 0.86f});
        } else if (kind == "armor") {
            _shirt(c1, true);
            // The breastplate is centred forward, at z 0.22, with a half depth of 0.21. Its front
            // reaches 0.43, past the shirt's 0.4, while its back stays buried in the body.
            sphere(rig, {0, 0.9f, 0.22f}, {0.8f, 0.64f, 0.42f}, c2);
            for (int side : {-1, 1}) sphere(rig, {side * 0.44f, 1.02f, 0}, {0.36f, 0.2f, 0.4f}, c2);
            MeshNode* belt = ring(rig, {0, 0.58f, 0}, 0.48, 0.05, c2);
            belt->set_scale({1.0f, 1.0f, 0.84f});
        }
    }
    // 3. Legs; none under a robe. Jersey stripes stay even under a suit.
    const std::string legs = at(look.legs, 0, "none");
    // This block stands outside the suit test, so shorts and pants are drawn under a suit too. The
    // stripes still take their kind and colour from the top, even when that top was not drawn.
    if ((legs == "shorts" || legs == "pants") && kind != "robe") {
        const std::string lc = at(look.legs, 1, WHITE);
        if (mesh) _v126_part(rig, "shorts", lc);
        else sphere(rig, {0, 0.46f, 0}, {0.97f, 0.48f, 0.77f}, lc);
        if (legs == "pants") {
            for (size_t i = 0; i < feet.size() && i < 2; ++i) {
                if (mesh) _v126_part(feet[i], i == 0 ? "pantL" : "pantR", lc);
                else sphere(feet[i], {0, 0.12f, 0}, {0.36f, 0.26f, 0.4f}, lc);
            }
        }
        if (kind == "jersey") {
            if (mesh) {
                _v126_part(rig, "shortsStripe", c2);
            } else {
                for (int side : {-1, 1}) box(rig, {side * 0.47f, 0.46f, 0}, {0.03f, 0.3f, 0.2f}, c2);
            }
        }
    }
    // 4. The look's hat, unless a hat item or a signature hat takes its place.
    if (choice("hat") == "none" && !_has_signature_hat())
        _chaos_hat(at(look.hat, 0, "none"), at(look.hat, 1, WHITE), at(look.hat, 2, WHITE));
    // 5. Props, but not those a signature part replaces.
    const bool sig = _has_signature();
    // Entries are drawn in the order of the record, and several may be worn at once. The
    // exceptions below apply only when the skin has its signature part; otherwise every entry goes
    // through.
    for (const auto& e : look.extra) {
        const std::string& k = at(e, 0, "none");
        // The scarf is always left out here. The cape is left out only when a body, wings or
        // backpack item is chosen: with all three at "none" it is drawn, and a backpack alone is
        // enough to drop it.
        if (sig && skin_id == 42) {
            if (k == "scarf") continue;
            if (k == "cape" && (choice("body") != "none" || choice("wings") != "none" || choice("backpack") != "none"))
                continue;
        }
        if (sig && skin_id == 30) {
            if (k == "bandage") continue;
            if (k == "pack" && choice("backpack") != "none") continue;
        }
        _chaos_extra(e);
    }
}

// ---- hats -----------------------------------------------------------------------------------

void AnimalModel::_chaos_hat(const std::string& kind, const std::string& c1, const std::string& c2) {
    // The caller passes white for either missing colour, so unlike a top, a beanie with one colour
    // gets a white cuff and bobble. A kind that matches no branch, such as "none", draws nothing.
    if (!head) return;
    const bool mesh = is_mesh_figure();
    if (kind == "cap_back" || kind == "crown_cap") {
        sphere(head, {0, 0.4f, -0.02f}, {1.3f, 0.56f, 1.06f}, c1);
        if (mesh) {
            _v126_part(head, "capBill", c2);
        } else {
            box(head, {0, 0.38f, -0.58f}, {0.72f, 0.06f, 0.36f}, c2)->set_rotation({0.18f, 0, 0});  // worn back to front
        }
        sphere(head, {0, 0.68f, -0.02f}, glm::vec3(0.1f), c2);
        if (kind == "crown_cap") _crown({0, 0.7f, 0}, "ffc93c");
    } else if (kind == "aviator") {
        sphere(head, {0, 0.24f, -0.03f}, {1.56f, 1.0f, 1.1f}, c1);
        for (int side : {-1, 1}) sphere(head, {side * 0.68f, -0.12f, 0.02f}, {0.2f, 0.46f, 0.34f}, c1);
        _goggles(c2);
    } else if (kind == "goggles") {
        _goggles(c2);
    } else if (kind == "box") {
        // A parcel worn on the head.
        if (mesh) {
            _v126_part(head, "parcel", c1);
            _v126_part(head, "parcelFlaps", c1);
            _v126_part(head, "parcelTape", c2);
        } else {
            box(head, {0, 0.62f, 0}, {1.0f, 0.56f, 0.86f}, c1);
            for (int side : {-1, 1})
                box(head, {side * 0.36f, 0.94f, 0}, {0.42f, 0.04f, 0.84f}, c1)->set_rotation({0, 0, -side * 0.45f});
            // The parcel spans y 0.34 to 0.9 and its front face lies at z 0.43. Both strips of
            // tape are centred 0.005 outside their face and are 0.02 thick, so half of that offset
            // layer shows and no two faces share a plane.
            box(head, {0, 0.905f, 0}, {0.16f, 0.02f, 0.88f}, c2);
            box(head, {0, 0.62f, 0.435f}, {0.16f, 0.56f, 0.02f}, c2);
        }
        // On the primitive parcel the paw lies on the front tape, which ends at z 0.445. It can
        // therefore use the parcel's own colour and still stand out.
        _paw(head, {0, 0.6f, 0.45f}, c1);
    } else if (kind == "hood") {
        // A big hood around the face, open at the front, with pointed ears.
        sphere(head, {0, 0.1f, -0.17f}, {1.7f, 1.44f, 1.12f}, c1);
        for (int side : {-1, 1})
            cone(head, {side * 0.46f, 0.78f, -0.12f}, 0.2, 0.42, c1)->set_rotation({0, 0, -side * 0.38f});
        // The hood sphere ends at z -0.17 + 0.56 = 0.39 while the face reaches 0.5, so the face
        // comes out through it with no real opening. The glowing rim at 0.36 marks that edge.
        MeshNode* rim = _lit(ring(head, {0, 0.02f, 0.36f}, 0.64, 0.06, c2), c2, 1.2);
        rim->set_rotation({PI2, 0, 0});
        rim->set_scale({1.0f, 1.0f, 0.86f});
        // Only ears already in the list are hidden, so they must be built before the hat.
        if (mesh)
            for (Pivot* e : ears) e->hide();
    } else if (kind == "bandana") {
        MeshNode* band = ring(head, {0, 0.3f, -0.02f}, 0.68, 0.09, c1);
        band->set_scale({1.0f, 1.0f, 0.72f});
        for (int i = -1; i <= 1; ++i) {
            const float x = i * 0.22f, y = 0.33f + (i == 0 ? 0.02f : 0.0f);
            sphere(head, {x, y, head_front(x, y) + 0.02f}, {0.07f, 0.07f, 0.03f}, c2);
        }
        sphere(head, {0.6f, 0.3f, -0.24f}, glm::vec3(0.14f), c1);
        box(head, {0.7f, 0.14f, -0.28f}, {0.08f, 0.28f, 0.05f}, c1)->set_rotation({0, 0, 0.35f});
        box(head, {0.62f, 0.12f, -0.36f}, {0.08f, 0.26f, 0.05f}, c1)->set_rotation({0, 0, -0.2f});
    } else if (kind == "straw" || kind == "explorer") {
        const bool straw = kind == "straw";
        _brim(0.4, straw ? 1.02 : 0.9, c1);
        sphere(head, {0, 0.55f, 0}, {0.98f, 0.52f, 0.98f}, c1);
        // The straw hat uses c2 for its flower, so its band has a fixed colour. The explorer hat
        // has a fixed feather and uses c2 for the band.
        cone(head, {0, 0.48f, 0}, 0.48, 0.08, straw ? "c8924a" : c2, 0.47);
        if (straw) {
            _flower({0.3f, 0.5f, 0.38f}, c2);
        } else {
            sphere(head, {0.4f, 0.6f, 0.3f}, {0.09f, 0.26f, 0.03f}, "5a9a3a")->set_rotation({0, 0, -0.5f});
        }
    } else if (kind == "tophat") {
        _brim(0.44, 0.72, c1);
        cone(head, {0, 0.82f, 0}, 0.42, 0.74, c1, 0.45);
        // The band has to stay wider than the hat it wraps: the crown's radius is about 0.425 at
        // this height, the band's 0.43 to 0.44.
        cone(head, {0, 0.56f, 0}, 0.43, 0.12, c2, 0.44);
        sphere(head, {0.36f, 0.86f, 0.14f}, {0.08f, 0.44f, 0.05f}, c2)->set_rotation({0, 0, -0.35f});
    } else if (kind == "moon") {
        sphere(head, {0, 0.3f, -0.02f}, {1.52f, 0.96f, 1.08f}, c1);
        // A standing crescent: beads along a half circle, thick in the middle.
        for (int i = 0; i <= 8; ++i) {
            // Nine beads run from -90 to +90 degrees. At the ends the cosine is 0, giving radius
            // 0.05 at x 0.06; in the middle it is 1, giving radius 0.1 at x 0.26. The crescent
            // thus bulges toward +x.
            const double a = -PI / 2 + PI * i / 8.0;
            const float r = float(0.05 + 0.05 * std::cos(a));
            _lit(sphere(head, {float(0.06 + 0.2 * std::cos(a)), float(0.98 + 0.2 * std::sin(a)), 0.05f},
                        {r * 2, r * 2, 0.08f}, c2),
                 c2, 1.0);
        }
    } else if (kind == "beanie") {
        sphere(head, {0, 0.36f, -0.02f}, {1.5f, 0.9f, 1.08f}, c1);
        MeshNode* cuff = ring(head, {0, 0.26f, -0.02f}, 0.7, 0.09, c2);
        cuff->set_scale({1.0f, 1.0f, 0.74f});
        sphere(head, {0, 0.82f, -0.02f}, glm::vec3(0.28f), c2);
    } else if (kind == "horns" || kind == "general") {
        sphere(head, {0, 0.34f, -0.02f}, {1.54f, 0.92f, 1.1f}, c1);
        MeshNode* band = ring(head, {0, 0.28f, -0.02f}, 0.72, 0.06, c2);
        band->set_scale({1.0f, 1.0f, 0.74f});
        if (kind == "horns") {
            for (int side : {-1, 1}) {
                // A turn of -side * angle about z leans a tip outward on either side: for side 1
                // and 0.45, straight up becomes (0.43, 0.90). The lower pair leans further.
                cone(head, {side * 0.5f, 0.74f, 0}, 0.1, 0.38, c2)->set_rotation({0, 0, -side * 0.45f});
                cone(head, {side * 0.7f, 0.52f, 0}, 0.08, 0.3, c2)->set_rotation({0, 0, -side * 0.95f});
            }
            _lit(sphere(head, {0, 0.34f, head_front(0, 0.34f) + 0.06f}, {0.14f, 0.14f, 0.06f}, c2), c2, 0.6);
        } else {
            // The general's crest.
            box(head, {0, 0.78f, -0.02f}, {0.08f, 0.2f, 0.7f}, c2);
        }
    } else if (kind == "emperor") {
        cone(head, {0, 0.62f, 0}, 0.42, 0.3, c1, 0.42);
        box(head, {0, 0.8f, 0.05f}, {1.0f, 0.05f, 0.76f}, c1);
        for (int i = 0; i < 5; ++i) {
            // Five strings at x -0.3 to 0.3, each with beads at y 0.74, 0.66 and 0.58. Their z of
            // 0.45 lies just in front of the board's edge at 0.43.
            const float x = -0.3f + 0.15f * i;
            for (int j = 0; j < 3; ++j) sphere(head, {x, 0.74f - 0.08f * j, 0.45f}, glm::vec3(0.05f), c1);
        }
        _lit(sphere(head, {0, 0.62f, 0.43f}, {0.1f, 0.1f, 0.05f}, c2), c2, 0.3);
    } else if (kind == "leaf") {
        for (int i = 0; i < 7; ++i) {
            const double a = i * 2 * PI / 7;
            MeshNode* l = sphere(head, {float(0.6 * std::sin(a)), 0.42f, float(0.44 * std::cos(a))}, {0.18f, 0.38f, 0.06f},
                                 i % 2 == 0 ? c1 : c2);
            // Each leaf is thin along z. Turning it about y by the same angle that placed it on
            // the oval points its broad face away from the head.
            l->set_rotation({-0.35f, float(a), 0});
        }
    } else if (kind == "monogoggle") {
        MeshNode* strap = ring(head, {0, 0.08f, -0.02f}, _az("head_rx_042", 0.7, 0.025), 0.035, "2b2d36");
        strap->set_scale({1.0f, 1.0f, 0.72f});
        const glm::vec3 p{0.27f, 0.04f, float(_az("goggle_z", 0.5, 0.0))};
        ring(head, p, 0.17, 0.045, c1)->set_rotation({PI2, 0, 0});
        _lit(sphere(head, p, {0.3f, 0.3f, 0.05f}, c2), c2, 0.5);
    } else if (kind == "kitsune") {
        // A fox mask pushed to the side of the head.
        Pivot* m = head->add_pivot("KitsuneMask", {0.52f, 0.26f, 0.26f});
        // The pieces below are laid out as if the mask faced straight ahead; turning the pivot
        // swings them all to the side together.
        m->set_rotation({-0.1f, 0.95f, 0.25f});
        sphere(m, {0, 0, 0}, {0.46f, 0.42f, 0.16f}, c1);
        sphere(m, {0, -0.08f, 0.06f}, {0.2f, 0.16f, 0.1f}, c1);
        for (int side : {-1, 1}) {
            box(m, {side * 0.1f, 0.04f, 0.075f}, {0.04f, 0.17f, 0.02f}, c2)->set_rotation({0, 0, side * 0.35f});
            prism(m, {side * 0.14f, 0.24f, -0.01f}, {0.13f, 0.17f, 0.06f}, c1);
        }
    } else if (kind == "witch") {
        _brim(0.42, 1.0, c1);
        // Both cones lean back, and their positions are chosen to meet. The lower one's top centre
        // comes to about y 1.01, z -0.10 and the upper one's base to y 0.98, z -0.07, with radii
        // 0.24 and 0.25. Change one cone and the joint opens.
        cone(head, {0, 0.72f, -0.04f}, 0.5, 0.6, c1, 0.24)->set_rotation({-0.2f, 0, 0});
        cone(head, {0, 1.16f, -0.24f}, 0.25, 0.5, c1)->set_rotation({-0.75f, 0, 0});  // bent back
        _lit(cone(head, {0, 0.5f, 0}, 0.5, 0.1, c2, 0.49), c2, 1.2);
        _lit(box(head, {0, 0.5f, 0.5f}, {0.16f, 0.14f, 0.03f}, c2), c2, 1.4);
    } else if (kind == "stargoggles") {
        // The colours are used the other way round from most hats here: c2 is the strap and rims,
        // c1 the glowing lenses.
        MeshNode* strap = ring(head, {0, 0.1f, -0.02f}, _az("head_rx_042", 0.7, 0.025), 0.035, c2);
        strap->set_scale({1.0f, 1.0f, 0.72f});
        const float z = float(_az("goggle_z", 0.49, 0.0));
        for (int side : {-1, 1}) {
            const glm::vec3 p{side * 0.27f, 0.06f, z};
            ring(head, p, 0.16, 0.04, c2)->set_rotation({PI2, 0, 0});
            _lit(sphere(head, p, {0.28f, 0.28f, 0.05f}, c1), c1, 0.8);
        }
    }
}

// ---- props ----------------------------------------------------------------------------------

void AnimalModel::_chaos_extra(const std::vector<std::string>& e) {
    const std::string kind = at(e, 0, "none");
    const std::string c1 = at(e, 1, WHITE);
    const std::string c2 = at(e, 2, c1);
    // The branches below index arms[0] and arms[1] without a further check and rely on this one. A
    // figure with fewer than two arms gets no props at all, not even those for the head.
    if (!rig || arms.size() < 2) return;
    Pivot* hand = arms[1];
    Pivot* other = arms[0];
    const glm::vec3 grip{0.06f, -0.46f, 0.12f};  // below the side +1 paw
    const glm::vec3 other_grip{-0.06f, -0.46f, 0.12f};
    const bool mesh = is_mesh_figure();
    if (kind == "bandage") {
        if (mesh && v126.has("face_bandage")) {
            if (MeshNode* b = _v126_part(head, "face_bandage")) {
                // The new name is the one listed among the head's covers in
                // _v126_leave_out_covered, so the sculpted bandage counts there. Under its mesh
                // name it would not.
                b->set_name("CheekBandage");
                b->set_material_override(_seated_face_material());
            }
            return;
        }
        // Primitive figures come here, and so do sculpted ones without a bandage part; for those
        // _az supplies the measured depth. Two strips crossed at 0.75 either way make the plaster.
        Pivot* b = head->add_pivot("Bandage", {0.45f, -0.13f, float(_az("bandage_z", 0.4, 0.01))});
        b->set_rotation({0, 0.6f, 0});
        for (float roll : {-0.75f, 0.75f}) box(b, {0, 0, 0}, {0.2f, 0.06f, 0.02f}, "f7e1c0")->set_rotation({0, 0, roll});
    } else if (kind == "scarf") {
        MeshNode* neck = ring(rig, {0, 1.2f, 0}, 0.36, 0.08, c1);
        neck->set_scale({1.0f, 1.0f, 0.9f});
        box(rig, {0.18f, 0.98f, body_front(0.18f, 0.98f) + 0.04f}, {0.14f, 0.36f, 0.06f}, c1)->set_rotation({0, 0, 0.15f});
    } else if (kind == "cape") {
        if (mesh) _v126_part(rig, "cape", c1);
        else box(rig, {0, 0.72f, -0.4f}, {0.96f, 0.96f, 0.06f}, c1)->set_rotation({-0.12f, 0, 0});
    } else if (kind == "furcollar") {
        ring(rig, {0, 1.1f, 0}, 0.37, 0.14, c1);  // low enough to puff out under the chin
    } else if (kind == "chain") {
        _lit(ring(rig, {0, 1.1f, 0.06f}, 0.34, 0.015, c1), c1, 0.3)->set_rotation({-0.35f, 0, 0});
        _lit(sphere(rig, {0, 0.93f, body_front(0, 0.93f) + 0.02f}, {0.12f, 0.14f, 0.04f}, c1), c1, 0.4);
    } else if (kind == "crate") {
        if (mesh) _v126_part(rig, "crate", c1);
        else box(rig, {0, 0.86f, -0.56f}, {0.72f, 0.62f, 0.42f}, c1);
        // The crate's top is at y 1.17 and the ice blocks start at 1.09, so they stand sunk in it
        // and show 0.22 of their length.
        for (int i = -1; i <= 1; ++i) cone(rig, {i * 0.2f, 1.24f, -0.56f}, 0.07, 0.3, "bfe3f2", 0.07);
    } else if (kind == "pack") {
        sphere(rig, {0, 0.82f, -0.42f}, {0.66f, 0.7f, 0.36f}, c1);
        cone(rig, {0, 1.2f, -0.42f}, 0.1, 0.72, "5a9a3a", 0.1)->set_rotation({0, 0, PI2});
    } else if (kind == "satchel") {
        box(rig, {0.5f, 0.5f, 0.12f}, {0.18f, 0.3f, 0.34f}, c1);
        box(rig, {0.02f, 0.86f, body_front(0.02f, 0.86f) + 0.01f}, {0.06f, 0.96f, 0.03f}, "4a3426")
            ->set_rotation({0, 0, -0.72f});
    } else if (kind == "rocket") {
        for (int side : {-1, 1}) {
            const float x = side * 0.2f;
            cone(rig, {x, 0.85f, -0.46f}, 0.12, 0.6, c1, 0.12);
            cone(rig, {x, 1.25f, -0.46f}, 0.12, 0.2, "e8433f");
            // Half a turn points the flame down. The tube spans y 0.55 to 1.15: the nose begins at
            // 1.15, and the flame's broad end meets the tube at 0.55.
            _lit(cone(rig, {x, 0.43f, -0.46f}, 0.09, 0.24, "ffb347"), "ffb347", 1.1)->set_rotation({0, 0, float(PI)});
        }
    } else if (kind == "basket") {
        cone(other, other_grip + glm::vec3(0, -0.06f, 0), 0.18, 0.2, c1, 0.23);
        for (int i = -1; i <= 1; ++i) {
            const glm::vec3 p = other_grip + glm::vec3(i * 0.08f, 0.08f, 0);
            // The half turn puts the carrot's tip down in the basket and its broad end up, where
            // the green goes. The extra 0.25 per step fans the three out.
            cone(other, p, 0.045, 0.22, "ff8c2e")->set_rotation({0, 0, float(PI) + i * 0.25f});
            sphere(other, p + glm::vec3(0, 0.13f, 0), {0.08f, 0.1f, 0.06f}, "5a9a3a");
        }
    } else if (kind == "cards") {
        for (int i = -1; i <= 1; ++i) {
            const float roll = -0.35f * i;
            // Each card lies 0.01 in front of the last, exactly its thickness, so overlapping
            // cards do not cut through one another. The outer two also drop by 0.02 to shape the
            // fan.
            const glm::vec3 p = grip + glm::vec3(0.07f * i, -0.02f * std::abs(i), 0.06f + 0.01f * (i + 1));
            box(hand, p, {0.15f, 0.21f, 0.01f}, c1)->set_rotation({0, 0, roll});
            sphere(hand, p + glm::vec3(0, 0.0f, 0.008f), {0.05f, 0.06f, 0.01f}, i == 0 ? "2b2d36" : "e8433f");
        }
    } else if (kind == "bowtie") {
        // Just under the chin: higher up the big head would hide it.
        const float y = 1.0f, z = body_front(0, 1.0f) + 0.05f;
        for (int side : {-1, 1})
            cone(rig, {side * 0.09f, y, z}, 0.07, 0.16, c1)->set_rotation({0, 0, side * PI2});  // points meet at the knot
        sphere(rig, {0, y, z + 0.01f}, glm::vec3(0.07f), c1);
    } else if (kind == "staff") {
        // Leaning outward, so that the orb clears the big head.
        Pivot* staff = other->add_pivot("Staff", other_grip);
        // The parts below run along the pivot's own y axis, so this one turn tilts shaft, ring and
        // orb together. A positive turn leans toward -x, which is outward for arm 0.
        staff->set_rotation({0, 0, 0.45f});
        cone(staff, {0, 0.1f, 0}, 0.035, 1.4, c1, 0.035);
        const glm::vec3 top{0, 0.88f, 0};
        _lit(ring(staff, top, 0.14, 0.025, c1), c1, 0.5)->set_rotation({PI2, 0, 0});
        _lit(sphere(staff, top, glm::vec3(0.16f), "fff3a1"), "fff3a1", 1.2);
    } else if (kind == "beads") {
        // The front of the string hangs below the chin onto the chest, where it shows.
        for (int i = 0; i < 12; ++i) {
            const double a = i * 2 * PI / 12;
            // front is 1 at the chest and 0 at the nape, and squaring it keeps the droop to the
            // front: y is 0.94 at the chest, 1.12 at the sides and 1.18 behind.
            const float front = float(0.5 + 0.5 * std::cos(a));
            const float x = float(0.36 * std::sin(a)), y = 1.18f - 0.24f * front * front;
            float z = float(0.32 * std::cos(a));
            // The front beads are pushed out to the clothed surface. The lowest one would sit at z
            // 0.32, inside the shirt, and moves to about 0.42.
            if (z > 0) z = std::max(z, body_front(x, y) + 0.02f);
            sphere(rig, {x, y, z}, glm::vec3(0.09f), c1);
        }
    } else if (kind == "bun") {
        sphere(hand, grip, {0.24f, 0.18f, 0.24f}, c1);
        sphere(hand, grip + glm::vec3(0, 0.09f, 0), {0.06f, 0.03f, 0.06f}, "f0d6b0");
    } else if (kind == "bowl") {
        cone(hand, grip, 0.12, 0.14, c1, 0.21);
        sphere(hand, grip + glm::vec3(0, 0.07f, 0), {0.36f, 0.07f, 0.36f}, "ffd84a");
    } else if (kind == "drum") {
        const float z = body_front(0, 0.6f) + 0.16f;
        // Laid on its side, the drum has its two skins at x -0.12 and 0.12, where the rims go. Its
        // radius of 0.25 exceeds the 0.16 it stands off, so it sinks slightly into the belly.
        cone(rig, {0, 0.6f, z}, 0.25, 0.24, c1, 0.25)->set_rotation({0, 0, PI2});
        for (int side : {-1, 1}) ring(rig, {side * 0.12f, 0.6f, z}, 0.25, 0.025, "3a2a22")->set_rotation({0, 0, PI2});
    } else if (kind == "lantern") {
        ring(hand, grip + glm::vec3(0, 0.06f, 0), 0.05, 0.012, "3a3a44")->set_rotation({PI2, 0, 0});
        cone(hand, grip + glm::vec3(0, -0.03f, 0), 0.11, 0.08, "3a3a44", 0.04);
        _lit(sphere(hand, grip + glm::vec3(0, -0.16f, 0), {0.18f, 0.22f, 0.18f}, c1), c1, 1.2);
    } else if (kind == "mug") {
        cone(hand, grip, 0.1, 0.18, c1, 0.1);
        sphere(hand, grip + glm::vec3(0, 0.09f, 0), {0.17f, 0.02f, 0.17f}, "5a3a2a");
        ring(hand, grip + glm::vec3(0.11f, 0, 0), 0.05, 0.016, c1)->set_rotation({PI2, PI2, 0});
    } else if (kind == "tools") {
        MeshNode* belt = ring(rig, {0, 0.56f, 0}, 0.48, 0.04, c1);
        belt->set_scale({1.0f, 1.0f, 0.82f});
        for (int side : {-1, 1})
            box(rig, {side * 0.33f, 0.48f, 0.3f}, {0.16f, 0.18f, 0.08f}, c1)->set_rotation({0, -side * 0.6f, 0});
        box(hand, grip + glm::vec3(0, -0.04f, 0), {0.05f, 0.3f, 0.03f}, "9aa3ad");
        ring(hand, grip + glm::vec3(0, 0.13f, 0), 0.05, 0.02, "9aa3ad")->set_rotation({PI2, 0, 0});
    } else if (kind == "barrel") {
        cone(rig, {0, 0.85f, -0.5f}, 0.3, 0.6, c1, 0.3);
        for (float y : {0.65f, 1.05f}) ring(rig, {0, y, -0.5f}, 0.3, 0.025, "3a2a22");
        _lit(sphere(rig, {0, 1.15f, -0.5f}, {0.52f, 0.06f, 0.52f}, "ffc93c"), "ffc93c", 0.5);
    } else if (kind == "belt") {
        MeshNode* belt = ring(rig, {0, 0.58f, 0}, 0.48, 0.05, c1);
        belt->set_scale({1.0f, 1.0f, 0.82f});
        _lit(box(rig, {0, 0.58f, float(_front_z(0.58, body_front(0, 0.58f), 0.02))}, {0.16f, 0.12f, 0.03f}, c2), c2, 0.3);
    } else if (kind == "pads") {
        // Safe indexing depends on the arm count tested at the top. s is the side of each arm, so
        // the pads shift outward on both.
        for (size_t i = 0; i < 2; ++i) {
            const float s = i == 0 ? -1.0f : 1.0f;
            sphere(arms[i], {s * 0.03f, 0.02f, 0}, {0.36f, 0.2f, 0.38f}, c1);
            sphere(arms[i], {s * 0.06f, 0.12f, 0}, glm::vec3(0.06f), "9aa3ad");
        }
    } else if (kind == "visor") {
        if (mesh) {
            // The energy goes into the part's material, where any value above 0 turns emission on;
            // the primitive visor glows equally through _lit.
            _v126_part(head, "visor", c1, 1.4);
        } else {
            _lit(box(head, {0.27f, 0.05f, 0.56f}, {0.36f, 0.16f, 0.03f}, c1), c1, 1.4);
        }
        for (const glm::vec3& p : {glm::vec3(0.52f, 0.16f, 0.44f), glm::vec3(0.58f, 0.02f, 0.42f), glm::vec3(0.52f, -0.12f, 0.44f)})
            _lit(box(head, p, glm::vec3(0.05f), c1), c1, 1.4);
    } else if (kind == "cubes" || kind == "flames") {
        // The effect node is made once and then shared, so a second entry of cubes or flames adds
        // to it instead of replacing it.
        if (!fx_node) fx_node = rig->add_pivot("FxNode");
        for (int i = 0; i < 10; ++i) {
            const double a = i * 2 * PI / 10;
            // The pieces circle the figure on an oval, and fmod scatters their heights: 0.45,
            // 0.82, 1.19 and 1.56 for the first four, then 1.85 wraps round to 0.53.
            const glm::vec3 p{float(1.05 * std::sin(a)), float(0.45 + std::fmod(0.37 * i, 1.4)), float(0.55 * std::cos(a))};
            const std::string& c = i % 2 == 0 ? c1 : c2;
            if (kind == "cubes") _lit(box(fx_node, p, glm::vec3(float(0.08 + 0.03 * (i % 3))), c), c, 1.5);
            else _lit(cone(fx_node, p, 0.06 + 0.02 * (i % 3), 0.2, c), c, 1.5);
        }
    } else if (kind == "lotus") {
        for (int i = 0; i < 8; ++i) {
            const double a = i * 2 * PI / 8;
            // A petal is long along y, hence the quarter turn taken off: at angle 0 it sits at +x
            // and must turn by -90 degrees to point there.
            _lit(sphere(head, {float(0.62 * std::cos(a)), float(0.05 + 0.62 * std::sin(a)), -0.45f}, {0.16f, 0.36f, 0.04f}, c1),
                 c1, 0.8)
                ->set_rotation({0, 0, float(a - PI / 2)});  // each petal points outward
        }
    } else if (kind == "ink") {
        const glm::vec2 splash[7] = {{-0.2f, 0.9f}, {0.16f, 0.98f}, {0.05f, 0.72f}, {-0.28f, 0.6f},
                                     {0.26f, 0.62f}, {-0.06f, 0.5f}, {0.12f, 1.1f}};
        for (int i = 0; i < 7; ++i) {
            const glm::vec2 p = splash[i];
            // The table gives only x and y; the depth is looked up so that each blot lies on the
            // belly's curve. Widths cycle through 0.1, 0.12 and 0.14, and each blot is turned 0.6
            // further, so they do not look alike.
            sphere(rig, {p.x, p.y, body_front(p.x, p.y)}, {0.1f + 0.02f * (i % 3), 0.08f, 0.03f}, c1)
                ->set_rotation({0, 0, 0.6f * i});
        }
        for (int side : {-1, 1}) {
            const float x = side * 0.44f, y = -0.14f;
            sphere(head, {x, y, head_front(x, y) + 0.02f}, {0.16f, 0.1f, 0.04f}, c1);
        }
    } else if (kind == "lava") {
        // The third number of each crack is its roll in radians, not a depth. The depth comes from
        // body_front, and from head_front for the head's table below.
        const glm::vec3 body_cracks[5] = {{-0.2f, 0.9f, 0.5f}, {0.18f, 0.8f, -0.6f}, {0.0f, 0.62f, 0.2f},
                                          {-0.26f, 0.52f, -0.9f}, {0.24f, 1.04f, 1.0f}};
        for (const glm::vec3& c : body_cracks)
            _lit(box(rig, {c.x, c.y, body_front(c.x, c.y)}, {0.03f, 0.2f, 0.02f}, c1), c1, 1.8)->set_rotation({0, 0, c.z});
        const glm::vec3 head_cracks[3] = {{-0.34f, 0.28f, 0.6f}, {0.3f, 0.34f, -0.5f}, {0.0f, 0.42f, 0.1f}};
        for (const glm::vec3& c : head_cracks)
            _lit(box(head, {c.x, c.y, head_front(c.x, c.y)}, {0.03f, 0.18f, 0.02f}, c1), c1, 1.8)->set_rotation({0, 0, c.z});
        for (size_t i = 0; i < 2; ++i)
            _lit(box(arms[i], {(i == 0 ? -1.0f : 1.0f) * 0.04f, -0.16f, 0.17f}, {0.03f, 0.16f, 0.02f}, c1), c1, 1.8)
                ->set_rotation({0, 0, i == 0 ? 0.4f : -0.4f});
    } else if (kind == "marshmallow") {
        // Toasted on a stick held forward; the entry's colour does not show.
        box(hand, grip + glm::vec3(0, 0.02f, 0.26f), {0.025f, 0.025f, 0.6f}, "8a5a36");
        // The stick ends at 0.56 in front of the grip and the marshmallow begins at 0.535, so the
        // tip is stuck inside it.
        _lit(sphere(hand, grip + glm::vec3(0, 0.02f, 0.6f), {0.13f, 0.16f, 0.13f}, "ffd9a8"), "ffd9a8", 0.35);
    } else if (kind == "bulb") {
        // The metal cap ends at y 0.72 and the glass starts at 0.7, so the two overlap and leave
        // no gap.
        cone(head, {0, 0.66f, 0}, 0.08, 0.12, "9aa3ad", 0.08);
        _lit(sphere(head, {0, 0.84f, 0}, {0.24f, 0.28f, 0.24f}, c1), c1, 1.4);
    }
}

}  // namespace pz
