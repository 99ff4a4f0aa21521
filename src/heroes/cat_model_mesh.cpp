// Sculpted parts on AnimalModel: the shared vertex-colour material, mounting
// named parts on the rig's pivots, the ears of non-cat sculpts and the anchor
// lookups that place details on the sculpted surfaces.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

// A finite number from a JSON value.
bool finite_number(const Json& v, double& out) {
    if (!is_number(v)) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

// Three finite numbers.
bool vec3_of(const Json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    double c[3];
    for (size_t i = 0; i < 3; ++i)
        if (!finite_number(v[i], c[i])) return false;
    out = {float(c[0]), float(c[1]), float(c[2])};
    return true;
}

}  // namespace

bool AnimalModel::anchor_number(std::string_view key, double& out) const {
    if (!v126.anchors.is_object()) return false;
    auto it = v126.anchors.find(key);
    return it != v126.anchors.end() && finite_number(*it, out);
}

Material::Ptr AnimalModel::_v126_mat(std::string_view tint, double energy) {
    const bool zuzu = look.hero == "Zuzu";
    const std::string key = "v126:" + ascii_lower(tint) + ":" + strf("%.5g", energy) + (zuzu ? ":zuzu" : "");
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    const Color c = Color::hex(tint);
    auto m = Material::make(c);
    m->vertex_color_as_albedo = true;
    // Zuzu's finish is softer, like a vinyl toy.
    m->roughness = zuzu ? 0.76f : 0.58f;
    if (energy > 0.0) {
        m->emission_enabled = true;
        m->emission = c;
        m->emission_energy = float(energy);
    } else {
        m->rim = zuzu ? 0.22f : 0.55f;
        m->rim_tint = zuzu ? 0.35f : 0.7f;
    }
    return mats[key] = m;
}

MeshNode* AnimalModel::_v126_part(Node* parent, std::string_view name, std::string_view tint, double energy) {
    if (!parent) return nullptr;
    auto it = v126.meshes.find(name);
    if (it == v126.meshes.end() || !it->second) return nullptr;
    auto* n = parent->add<MeshNode>(std::string(name), it->second, _v126_mat(tint, energy));
    n->set_marker(PART_MARK);
    return n;
}

void AnimalModel::_v126_ears() {
    if (!head || !v126.anchors.is_object()) return;
    glm::vec3 pivot;
    auto it = v126.anchors.find("ear_pivot");
    if (it == v126.anchors.end() || !vec3_of(*it, pivot)) return;
    double rot = 0.0;
    anchor_number("ear_rot", rot);
    double tip_y = 0.0;
    const bool tips = anchor_number("ear_tip_y", tip_y);
    for (int side : {-1, 1}) {
        const float s = float(side);
        Pivot* e = head->add_pivot(side < 0 ? "EarL" : "EarR", {s * pivot.x, pivot.y, pivot.z});
        e->set_rotation({0, 0, float(s * rot)});
        ears.push_back(e);
        _v126_part(e, side < 0 ? "earL" : "earR");
        if (tips) {
            Pivot* tip = e->add_pivot(side < 0 ? "EarTipL" : "EarTipR", {0, float(tip_y), 0});
            ear_tips.push_back(tip);
            _v126_part(tip, side < 0 ? "earTipL" : "earTipR");
        }
    }
}

namespace {
// Parts that stay shown as long as the figure lasts, worn over a sculpted
// part on its own pivot: garments and props with their rims sunk into it, or
// closed around it. Mouths and eyes change and are not among them.
struct Cover {
    const char* part;
    std::vector<const char*> worn;
};
const Cover COVERS[] = {
    {"body", {"shirt", "shorts", "shortsStripe", "vestPanels", "coatFront", "coatTails", "cape", "belly", "pocket", "crate",
              "SignatureScarf"}},
    {"armL", {"sleeveL", "SignaturePawPads"}},
    {"armR", {"sleeveR", "SignaturePawPads"}},
    {"legL", {"shoeL", "soleL", "trimL", "pantL"}},
    {"legR", {"shoeR", "soleR", "trimR", "pantR"}},
    {"head", {"hd_patchL", "hd_patchR", "SignatureHeadband", "SignatureAviator", "capBill", "parcel", "parcelFlaps",
              "parcelTape", "visor", "CheekBandage"}},
};
// How far a cover must lie over the surface to count, in figure units: well
// above the chords of either surface, and as far as the widest garment stands off.
constexpr float COVER_GAP = 0.01f, COVER_REACH = 0.15f;

bool untransformed(const Pivot& p) { return p.transform() == glm::mat4(1.0f); }
}  // namespace

void AnimalModel::_v126_leave_out_covered() {
    if (!is_mesh_figure() || !rig) return;
    // The same part under the same covers is cut once a run.
    static std::mutex lock;
    static std::map<std::vector<uint64_t>, Mesh::Ptr> cut;
    std::vector<Node*> pivots{rig, head};
    for (Pivot* p : arms) pivots.push_back(p);
    for (Pivot* p : feet) pivots.push_back(p);
    for (Node* pivot : pivots) {
        if (!pivot) continue;
        for (const Cover& c : COVERS) {
            auto* part = dynamic_cast<MeshNode*>(pivot->find_child(c.part, false));
            if (!part || part->marker() != PART_MARK || !part->mesh() || !untransformed(*part))
                continue;
            std::vector<const Mesh*> covers;
            std::vector<uint64_t> key{part->mesh()->id()};
            for (const auto& child : pivot->children()) {
                auto* m = dynamic_cast<MeshNode*>(child.get());
                if (!m || m == part || m->marker() != PART_MARK || !m->mesh() || !m->is_visible() || !untransformed(*m)) continue;
                if (std::find_if(c.worn.begin(), c.worn.end(), [&](const char* w) { return m->name() == w; }) == c.worn.end())
                    continue;
                covers.push_back(m->mesh().get());
                key.push_back(m->mesh()->id());
            }
            if (covers.empty()) continue;
            std::sort(key.begin() + 1, key.end());
            std::lock_guard<std::mutex> guard(lock);
            auto it = cut.find(key);
            if (it == cut.end()) {
                if (cut.size() >= 512) cut.clear();
                it = cut.emplace(key, Mesh::without_covered(part->mesh(), covers, COVER_GAP, COVER_REACH)).first;
            }
            part->set_mesh(it->second);
        }
    }
}

double AnimalModel::_az(std::string_view key, double d, double o) const {
    double a;
    if (is_mesh_figure() && anchor_number(key, a)) return a + o;
    return d;
}

double AnimalModel::_front_z(double y, double d, double o) const {
    if (!is_mesh_figure() || !v126.anchors.is_object()) return d;
    auto iy = v126.anchors.find("front_y"), iz = v126.anchors.find("front_z");
    if (iy == v126.anchors.end() || iz == v126.anchors.end() || !iy->is_array() || !iz->is_array()) return d;
    if (iy->size() != iz->size() || iy->empty()) return d;
    std::vector<double> ys, zs;
    for (size_t i = 0; i < iy->size(); ++i) {
        double a, b;
        if (!finite_number((*iy)[i], a) || !finite_number((*iz)[i], b)) return d;
        if (!ys.empty() && a <= ys.back()) return d;  // heights must ascend
        ys.push_back(a);
        zs.push_back(b);
    }
    if (!std::isfinite(y) || y <= ys.front()) return zs.front() + o;
    for (size_t i = 1; i < ys.size(); ++i)
        if (y <= ys[i]) {
            const double f = (y - ys[i - 1]) / (ys[i] - ys[i - 1]);
            return zs[i - 1] + (zs[i] - zs[i - 1]) * f + o;
        }
    return zs.back() + o;
}

bool AnimalModel::fitted_frog() const { return skin_id == 22 && legacy_face != nullptr; }

}  // namespace pz
