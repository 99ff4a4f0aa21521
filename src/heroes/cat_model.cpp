/*
 * Turns a skin id and an outfit into a figure that can be posed. Table lookups settle species,
 * colours and clothes, then build() grows a tree of pivots under one rig and hangs small meshes on
 * them. A figure with sculpted parts mounts those where another stacks spheres, boxes and prisms,
 * so most builders branch on is_mesh_figure() first. The build steps depend on their order: the
 * look selects the sculpt, both of them and the face rig steer the tail and head, and clothes
 * follow the bare figure. Materials and most meshes come from static caches, so changing a cached
 * one alters each figure that uses it.
 */
#include "heroes/cat_model.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/core/math.hpp"
#include "engine/view3d/primitives.hpp"
#include "heroes/cat_model_colours.hpp"
#include "heroes/legacy_face.hpp"
#include "heroes/legacy_animal_face.hpp"
#include "heroes/legacy_kitty_face.hpp"

namespace pz {

namespace {

// Formats numbers for cache keys with five significant digits. A float such as 0.38f, which widens
// to 0.37999999..., still prints as "0.38". Sizes that agree to five digits get the same key and
// therefore share the mesh built first.
std::string num(double v) { return strf("%.5g", v); }

using Strings = std::vector<std::string>;

// The arguments are positional and many neighbours have the same type, so swapping fur with cream,
// brow with mouth, or legs with shoes still compiles and shows up only on the figure.
SkinLook row(const char* hero, const char* rarity, const char* fur, const char* cream, int stripes, const char* brow,
             const char* mouth, const char* eyes, const char* glow, Strings top, Strings legs, Strings shoes, Strings hat,
             std::vector<Strings> extra) {
    SkinLook l;
    l.hero = hero;
    l.rarity = rarity;
    l.fur = fur;
    l.cream = cream;
    l.stripes = stripes;
    l.brow = brow;
    l.mouth = mouth;
    l.eyes = eyes;
    l.glow = glow;
    l.top = std::move(top);
    l.legs = std::move(legs);
    l.shoes = std::move(shoes);
    l.hat = std::move(hat);
    l.extra = std::move(extra);
    return l;
}

// Keys are the decimal text of the id, such as "24", so a lookup has to go through std::to_string.
// Adding the same id twice keeps the later row.
std::map<std::string, SkinLook, std::less<>> make_looks() {
    // A garment that is not worn is written as the kind "none", while bare feet are an empty shoe
    // list, because the foot builder looks for two shoe colours rather than for a kind.
    const Strings none = {"none"};
    std::map<std::string, SkinLook, std::less<>> t;
    auto add = [&](int id, SkinLook l) { t[std::to_string(id)] = std::move(l); };
    // Zuzu, the cat.
    add(24, row("Zuzu", "common", "eda34f", "fff0d8", 1, "happy", "grin", "", "", {"jersey", "e8433f", "ffffff"},
                {"shorts", "2b2d36"}, {"e8433f", "ffffff"}, none, {{"bandage"}}));
    add(25, row("Zuzu", "rare", "eda34f", "fff0d8", 1, "happy", "grin", "", "", {"hoodie", "1fb5a5", "ffc93c", "a64fd6"},
                {"shorts", "3a3f4b"}, {"e8433f", "20c3b4"}, {"cap_back", "26324f", "ffc93c"}, {}));
    add(26, row("Zuzu", "special", "eda34f", "fff0d8", 1, "happy", "open", "", "", {"jacket", "2e3e6b", "e8433f"},
                {"shorts", "6c7486"}, {"7a4e30", "f3e2c7"}, {"aviator", "4a3426", "5fd6e6"},
                {{"scarf", "e8433f"}, {"crate", "c8924a"}}));
    add(27, row("Zuzu", "epic", "eda34f", "fff0d8", 1, "angry", "fang", "", "", {"vest", "b98a55", "e8433f"},
                {"pants", "6c7486"}, {"7a4e30", "5a3e2b"}, {"box", "c8a06a", "8f6a3e"},
                {{"scarf", "3f357a"}, {"cape", "a67a4a"}}));
    add(28, row("Zuzu", "legend", "eda34f", "fff0d8", 1, "smug", "fang", "", "ffc93c", {"coat", "2b2533", "ff4fa8"},
                {"pants", "1f1b26"}, {"ff4fa8", "2b2533"}, {"crown_cap", "2b2533", "e8433f"},
                {{"furcollar", "f3eadf"}, {"chain", "ffc93c"}}));
    add(29, row("Zuzu", "mythic", "f08a3c", "ffe6cf", 1, "angry", "fang", "", "ff4fd8",
                {"hoodie", "34265a", "ff4fd8", "34265a"}, {"pants", "241b3d"}, {"47f0ff", "ff4fd8"},
                {"hood", "34265a", "ff4fd8"}, {{"visor", "47f0ff"}, {"cubes", "ff4fd8", "47f0ff"}}));
    // Dudi, the bunny.
    add(30, row("Dudi", "common", "fff6f6", "fff6f6", 0, "happy", "open", "", "", {"jersey", "e8433f", "ffc93c"},
                {"shorts", "2b2d36"}, {"e8433f", "ffffff"}, {"bandana", "e8433f", "ffffff"},
                {{"bandage"}, {"pack", "ffc93c"}}));
    add(31, row("Dudi", "rare", "fff6f6", "fff6f6", 0, "happy", "grin", "", "", {"overalls", "3b6fc4", "6fbf5a"},
                {"pants", "3b6fc4"}, {"7a4e30", "f3e2c7"}, {"straw", "e9c26b", "ff86b6"}, {{"basket", "c8924a"}}));
    add(32, row("Dudi", "special", "fff6f6", "fff6f6", 0, "happy", "open", "", "", {"jacket", "8a5a36", "f3e2c7"},
                {"pants", "6b4a30"}, {"5a3e2b", "c8924a"}, {"aviator", "6b4a30", "5fd6e6"},
                {{"furcollar", "f3e2c7"}, {"rocket", "c8d2dc"}, {"satchel", "c8924a"}}));
    add(33, row("Dudi", "epic", "fff6f6", "fff6f6", 0, "smug", "grin", "", "", {"coat", "6a3fb0", "ffc93c"},
                {"pants", "3a2a5e"}, {"ffc93c", "6a3fb0"}, {"tophat", "4b2a7a", "ffc93c"},
                {{"bowtie", "ffc93c"}, {"cards", "ffffff"}}));
    // A robe row leaves legs at "none" and shoes empty, so the feet below the robe are built bare.
    add(34, row("Dudi", "legend", "fff6f6", "fff6f6", 0, "calm", "smile", "", "ffe58a", {"robe", "f4eee2", "7a5bc7"},
                none, {}, {"moon", "ffc93c", "fff3a1"}, {{"beads", "ffc93c"}, {"staff", "ffc93c"}}));
    add(35, row("Dudi", "mythic", "eadfff", "fff6ff", 0, "happy", "open", "", "b98cff",
                {"hoodie", "8fe9ff", "ff9ee2", "c7a8ff"}, {"pants", "c7a8ff"}, {"8fe9ff", "ff9ee2"},
                {"stargoggles", "ff9ee2", "8fe9ff"}, {{"cubes", "8fe9ff", "ff9ee2"}}));
    // Ruv, the panda.
    add(36, row("Ruv", "common", "fbfaf6", "fbfaf6", 0, "happy", "open", "", "", {"jersey", "e8433f", "ffffff"},
                {"shorts", "e8433f"}, {"e8433f", "ffffff"}, none, {{"bun", "fff7e8"}}));
    add(37, row("Ruv", "rare", "fbfaf6", "fbfaf6", 0, "happy", "grin", "", "", {"apron", "2e3e6b", "f4f0e6"},
                {"pants", "6b4a30"}, {"5a3e2b", "c8924a"}, {"bandana", "e8433f", "ffffff"},
                {{"bowl", "e8433f"}, {"scarf", "ffc93c"}}));
    add(38, row("Ruv", "special", "fbfaf6", "fbfaf6", 0, "happy", "open", "", "", {"vest", "4f9a4a", "e9c26b"},
                {"pants", "f0e2c4"}, {"7a4e30", "f3e2c7"}, {"leaf", "6fbf5a", "3d8b3d"},
                {{"drum", "9ccc65"}, {"beads", "8a5a36"}}));
    add(39, row("Ruv", "epic", "fbfaf6", "fbfaf6", 0, "angry", "grin", "", "", {"armor", "4b3c8f", "ffc93c"},
                {"pants", "2e2650"}, {"2e2650", "ffc93c"}, {"general", "4b3c8f", "ffc93c"}, {{"bun", "fff7e8"}}));
    add(40, row("Ruv", "legend", "fbfaf6", "fbfaf6", 0, "smug", "grin", "", "ffc93c", {"robe", "c8322f", "ffc93c"},
                none, {}, {"emperor", "ffc93c", "c8322f"}, {{"furcollar", "fff3dc"}, {"chain", "ffc93c"}}));
    add(41, row("Ruv", "mythic", "fbfaf6", "fbfaf6", 0, "calm", "smile", "", "ff9ee2", {"robe", "f6f4ff", "2b2d36"},
                none, {}, none, {{"ink", "2b2d36"}, {"lotus", "ff9ee2"}, {"cubes", "ff9ee2", "c7a8ff"}}));
    // Dodi, the fox.
    add(42, row("Dodi", "common", "f08a3c", "fff3e3", 0, "smug", "fang", "", "", none, none, {"e8433f", "ffffff"}, none,
                {{"scarf", "d63a3a"}, {"cape", "d63a3a"}}));
    add(43, row("Dodi", "rare", "f08a3c", "fff3e3", 0, "happy", "grin", "", "", {"vest", "7a7a3a", "c9a46a"},
                {"shorts", "6b6b35"}, {"5a3e2b", "c8924a"}, {"explorer", "c9a46a", "6b4a30"},
                {{"scarf", "d63a3a"}, {"pack", "8a6a3a"}, {"lantern", "ffcf5a"}}));
    add(44, row("Dodi", "special", "f08a3c", "fff3e3", 0, "happy", "open", "", "", {"overalls", "8a5a36", "e9dcc4"},
                {"pants", "8a5a36"}, {"5a3e2b", "c8924a"}, {"monogoggle", "c8924a", "5fd6e6"},
                {{"tools", "6b4a30"}, {"bulb", "fff07c"}}));
    add(45, row("Dodi", "epic", "f08a3c", "fff3e3", 0, "smug", "fang", "", "", {"coat", "6a3fb0", "2b2533"},
                {"pants", "1f1b26"}, {"1f1b26", "ffc93c"}, {"tophat", "1f1b26", "b56bff"},
                {{"cape", "8a4fd6"}, {"cards", "ffffff"}}));
    add(46, row("Dodi", "legend", "f08a3c", "fff3e3", 0, "smug", "grin", "", "ff9e2c", {"robe", "c8322f", "ffc93c"},
                none, {}, {"kitsune", "ffffff", "e8433f"}, {{"lantern", "ff5e36"}, {"flames", "ff9e2c", "ffd84a"}}));
    add(47, row("Dodi", "mythic", "4b2a7a", "8a6cc8", 0, "angry", "fang", "glow", "b56bff", {"robe", "2b1d4f", "b56bff"},
                none, {}, {"witch", "2b1d4f", "b56bff"}, {{"lantern", "c77dff"}, {"cubes", "b56bff", "47f0ff"}}));
    // Viva, the bear.
    add(48, row("Viva", "common", "8a5a3c", "e8c49a", 0, "happy", "open", "", "", {"jersey", "e8433f", "ffffff"},
                {"shorts", "2b2d36"}, {"e8433f", "ffffff"}, {"goggles", "4a3426", "5fd6e6"}, {{"bandage"}}));
    add(49, row("Viva", "rare", "8a5a3c", "e8c49a", 0, "happy", "grin", "", "", {"jacket", "c9a46a", "8a6a3a"},
                {"pants", "6b4a30"}, {"5a3e2b", "c8924a"}, {"beanie", "3b6fc4", "ffffff"},
                {{"scarf", "3b6fc4"}, {"pack", "6b8a3a"}, {"mug", "ffffff"}}));
    add(50, row("Viva", "special", "8a5a3c", "e8c49a", 0, "happy", "open", "", "", {"overalls", "6b4a30", "e9c26b"},
                {"pants", "6b4a30"}, {"5a3e2b", "c8924a"}, {"goggles", "4a3426", "ffc93c"},
                {{"barrel", "c8924a"}, {"tools", "4a3426"}}));
    add(51, row("Viva", "epic", "8a5a3c", "e8c49a", 0, "angry", "fang", "", "", none, {"shorts", "6a3fb0"},
                {"6a3fb0", "ffffff"}, none, {{"belt", "6a3fb0", "ffc93c"}, {"pads", "8d8f99"}, {"bandage"}}));
    add(52, row("Viva", "legend", "8a5a3c", "e8c49a", 0, "smug", "grin", "", "8fe9ff", {"coat", "f3f3f7", "3b6fc4"},
                {"pants", "3b4f7a"}, {"5a6b8a", "f3f3f7"}, {"horns", "3b6fc4", "f3f3f7"}, {{"furcollar", "ffffff"}}));
    add(53, row("Viva", "mythic", "4a3028", "7a4a36", 0, "angry", "fang", "glow", "ff7a1a", none, none, {}, none,
                {{"lava", "ff7a1a"}, {"marshmallow", "fff7ee"}, {"flames", "ff5e1a", "ffd84a"}}));
    return t;
}

// Ids 0 to 16 are left out on purpose of the lookup: species_for_skin() answers "cat" for an id
// that has no entry here.
std::map<int, std::string> make_species() {
    std::map<int, std::string> t = {{17, "bunny"}, {18, "panda"}, {19, "fox"}, {20, "duck"},
                                    {21, "penguin"}, {22, "frog"}, {23, "koala"}};
    // Each pair is the first id of a run of six, so 24 covers 24 to 29 and 48 covers 48 to 53. The
    // last run ends exactly at SKIN_COUNT - 1, and a new family needs both a pair here and a
    // larger count.
    const std::pair<int, const char*> families[] = {{24, "cat"}, {30, "bunny"}, {36, "panda"}, {42, "fox"}, {48, "bear"}};
    for (auto [first, name] : families)
        for (int id = first; id < first + 6; ++id) t[id] = name;
    return t;
}

// The list lives inside the function so that it is constructed on first use, which makes it usable
// even while other static objects are still being initialised.
std::vector<std::string>& user_arguments() {
    static std::vector<std::string> args;
    return args;
}

}  // namespace

// ---- tables ---------------------------------------------------------------------------

const std::array<const char*, AnimalModel::SKIN_COUNT> AnimalModel::FURS = skin_colours::FURS;

const std::map<int, std::string> AnimalModel::SPECIES = make_species();

// There is no cat entry because cat creams vary by skin and come from skin_colours::cat_cream(). A
// species missing here keeps that cat cream unless its look names one.
const std::map<std::string, std::string, std::less<>> AnimalModel::CREAMS = {
    {"bunny", "fff6f6"}, {"panda", "fbfaf6"}, {"fox", "fff3e3"},  {"duck", "fff3b8"},
    {"penguin", "f7f7f2"}, {"frog", "e6f6c0"}, {"koala", "ecebf1"}, {"bear", "e8c49a"},
};

const std::map<std::string, SkinLook, std::less<>> AnimalModel::LOOKS = make_looks();

bool AnimalModel::calm = false;
bool AnimalModel::v126_enabled = true;
// The entries are shared pointers, so a cached material or mesh outlives the figures that used it
// for as long as it stays in the map.
std::map<std::string, Material::Ptr, std::less<>> AnimalModel::mats;
std::map<std::string, Mesh::Ptr, std::less<>> AnimalModel::geometry;

// The result is a reference, so the fallback must be a static string; a local one would dangle. An
// empty list and an empty first entry both read as "none".
const std::string& SkinLook::top_kind() const {
    static const std::string none = "none";
    return top.empty() || top.front().empty() ? none : top.front();
}

void AnimalModel::set_user_arguments(std::vector<std::string> args) { user_arguments() = std::move(args); }

// Compares whole arguments, so "--legacy-models=1" does not match "--legacy-models".
bool AnimalModel::has_user_argument(std::string_view arg) {
    const auto& a = user_arguments();
    return std::find(a.begin(), a.end(), arg) != a.end();
}

bool AnimalModel::legacy_models() { return !v126_enabled || has_user_argument("--legacy-models"); }

// Takes the id as it is, without clamping: 99 gives "cat", whereas clamping it first to 53 gives
// "bear". Callers that want the species of the skin actually drawn clamp beforehand.
std::string AnimalModel::species_for_skin(int id) {
    auto it = SPECIES.find(id);
    return it == SPECIES.end() ? "cat" : it->second;
}

// Keeps the index into FURS valid: -3 becomes 0 and 99 becomes 53.
int AnimalModel::clamp_skin(int id) { return std::clamp(id, 0, SKIN_COUNT - 1); }

// Reads FURS alone. Unlike cream_of(), it does not consult the look table, so changing the fur in
// a look row does not change this result.
std::string AnimalModel::fur_of(int id) { return FURS[size_t(clamp_skin(id))]; }

// Later sources override earlier ones: the cat cream, then the species cream, then the look's own.
// Skin 35 starts from the cat value, becomes "fff6f6" as a bunny and ends as "fff6ff" from its
// row; skin 18 has no row and stops at the panda's "fbfaf6".
std::string AnimalModel::cream_of(int id) {
    id = clamp_skin(id);
    std::string cream = skin_colours::cat_cream(id);
    const std::string sp = species_for_skin(id);
    if (sp != "cat") {
        if (auto it = CREAMS.find(sp); it != CREAMS.end()) cream = it->second;
    }
    if (auto it = LOOKS.find(std::to_string(id)); it != LOOKS.end() && !it->second.cream.empty()) cream = it->second.cream;
    return cream;
}

AnimalModel::AnimalModel(std::string name) : Pivot(std::move(name)) {}
AnimalModel::~AnimalModel() = default;

// An id without a row yields a default look whose hero is empty. The rest of the build takes that
// emptiness as the sign of a classic skin.
SkinLook AnimalModel::_skin_look(int id) const {
    auto it = LOOKS.find(std::to_string(id));
    return it == LOOKS.end() ? SkinLook{} : it->second;
}

// ---- materials and the toolkit -----------------------------------------------------------

Material::Ptr AnimalModel::mat(std::string_view hex, double metal) {
    // Lowercasing lets "E8433F" and "e8433f" share one material. The "mat:" prefix keeps these
    // entries apart from those of glow(), which live in the same map; plain red is stored as
    // "mat:e8433f:0".
    const std::string key = "mat:" + ascii_lower(hex) + ":" + num(metal);
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    auto m = Material::make(Color::hex(hex));
    // Exactly zero metal selects the matte finish with a rim light. Any other value, such as the
    // 0.25 that ring() passes, is smoother and leaves the rim settings as Material::make() gave
    // them.
    m->roughness = metal == 0.0 ? 0.58f : 0.3f;
    m->metallic = float(metal);
    if (metal == 0.0) {
        m->rim = 0.55f;
        m->rim_tint = 0.7f;
    }
    return mats[key] = m;
}

// Energy and sidedness are part of the key because both change the material. Zero or negative
// energy gives an ordinary non-emissive surface, and two_sided turns culling off so that a thin
// sheet shows from behind as well.
Material::Ptr AnimalModel::glow(std::string_view hex, double energy, bool two_sided) {
    const std::string key = "glow:" + ascii_lower(hex) + ":" + num(energy) + ":" + (two_sided ? "2" : "1");
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    const Color c = Color::hex(hex);
    auto m = Material::make(c);
    m->roughness = 0.5f;
    if (energy > 0.0) {
        m->emission_enabled = true;
        m->emission = c;
        m->emission_energy = float(energy);
    }
    if (two_sided) m->cull = CullMode::None;
    return mats[key] = m;
}

// The cached mesh has a diameter of 1, so `s` is the full size of the piece along each axis, not
// its radius. Spheres of different sizes therefore share a mesh and differ in node scale.
MeshNode* AnimalModel::sphere(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view color) {
    // Small pieces of a sculpted figure take the coarser sphere: they are
    // never large enough on screen to show it.
    const bool low = is_mesh_figure() && std::max({s.x, s.y, s.z}) < 0.45f;
    // The key has to follow the same flag as the mesh choice below; otherwise whichever detail
    // level was built first would serve both.
    const char* key = low ? "sphere_lo" : "sphere";
    // operator[] inserts a null pointer for a new key and the next line fills it through this
    // reference, which stays valid because std::map does not move its elements.
    Mesh::Ptr& mesh = geometry[key];
    if (!mesh) mesh = low ? mesh::sphere(0.5f, 1.0f, 16, 8) : mesh::sphere(0.5f, 1.0f, 20, 10);
    auto* n = parent->add<MeshNode>("Sphere", mesh, mat(color));
    n->set_position(p);
    n->set_scale(s);
    return n;
}

// The size is baked into the mesh and the node keeps scale 1, so each distinct size has its own
// cache entry.
MeshNode* AnimalModel::box(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view color) {
    const std::string key = "box" + num(s.x) + "," + num(s.y) + "," + num(s.z);
    Mesh::Ptr& mesh = geometry[key];
    if (!mesh) mesh = mesh::box(s);
    auto* n = parent->add<MeshNode>("Box", mesh, mat(color));
    n->set_position(p);
    return n;
}

// `r` is the radius at the base and `top` the radius at the upper end: 0 gives a point, a larger
// value a cut cone. The key and the cylinder call list `top` first, unlike the parameters.
MeshNode* AnimalModel::cone(Node* parent, const glm::vec3& p, double r, double h, std::string_view color, double top) {
    const std::string key = "cone" + num(top) + "," + num(r) + "," + num(h);
    Mesh::Ptr& mesh = geometry[key];
    if (!mesh) mesh = mesh::cylinder(float(top), float(r), float(h), 20);
    auto* n = parent->add<MeshNode>("Cone", mesh, mat(color));
    n->set_position(p);
    return n;
}

// The 0.25 metal gives rings a sheen and no rim light, which applies to the classic collar and to
// the frog's smile alike.
MeshNode* AnimalModel::ring(Node* parent, const glm::vec3& p, double r, double thickness, std::string_view color) {
    const std::string key = "ring" + num(r) + "," + num(thickness);
    Mesh::Ptr& mesh = geometry[key];
    if (!mesh) mesh = mesh::torus(float(r), float(thickness), 24, 8);
    auto* n = parent->add<MeshNode>("Ring", mesh, mat(color, 0.25));
    n->set_position(p);
    return n;
}

// Asks for a new mesh on each call and does not go through `geometry`, unlike the other shape
// makers.
MeshNode* AnimalModel::prism(Node* parent, const glm::vec3& p, const glm::vec3& size, std::string_view color) {
    auto* n = parent->add<MeshNode>("Prism", mesh::prism(size.x, size.y, size.z), mat(color));
    n->set_position(p);
    return n;
}

void AnimalModel::ear(Pivot* parent, int side, std::string_view fur) {
    // The pivot sits at the ear's root on the head. For side -1 it lies at x -0.45 and turns by
    // +0.18 radians, which leans the top outward; side +1 mirrors both signs.
    Pivot* e = parent->add_pivot(side < 0 ? "EarL" : "EarR", {side * 0.45f, 0.43f, 0.0f});
    e->set_rotation({0.0f, 0.0f, side * -0.18f});
    // Recorded before the sculpted branch returns, so `ears` holds the pivot for either kind of
    // figure.
    ears.push_back(e);
    if (is_mesh_figure()) {
        _v126_part(e, side < 0 ? "earL" : "earR");
        return;
    }
    prism(e, {0, 0, 0}, {0.46f, 0.62f, 0.35f}, fur);
    prism(e, {0, 0.005f, 0.185f}, {0.28f, 0.36f, 0.04f}, "e6a299");
}

// Sets an override on this one node instead of editing the shared material, which would make other
// pieces of that colour glow. A null piece passes straight through, so the result of _v126_part()
// can be wrapped directly.
MeshNode* AnimalModel::_lit(MeshNode* piece, std::string_view hex, double energy) {
    if (piece) piece->set_material_override(glow(hex, energy));
    return piece;
}

// ---- outfit lookups ----------------------------------------------------------------------------

std::string AnimalModel::baked_item(int skin, std::string_view slot) {
    struct Baked {
        int skin;
        const char* slot;
        const char* item;
    };
    static constexpr Baked TABLE[] = {
        {3, "body", "ninja"},     {3, "head", "headband"},  {4, "hat", "dino"},       {4, "body", "hoodie"},
        {5, "hat", "pirate"},     {5, "glasses", "eyepatch"}, {6, "hat", "wizard"},   {6, "body", "cape"},
        {7, "hat", "helmet"},     {7, "body", "space"},     {7, "backpack", "rocket"}, {8, "hat", "crown"},
        {8, "body", "cape"},      {9, "wings", "bat"},      {10, "wings", "angel"},   {11, "body", "hoodie"},
        {11, "head", "headphones"}, {12, "hat", "samurai"}, {12, "body", "armor"},    {12, "head", "headband"},
        {13, "body", "cape"},     {14, "hat", "crown"},
    };
    // A linear scan that returns the first row matching both skin and slot. Skin 12 has three
    // rows, and asking for "head" gives "headband"; asking for its "wings" falls through to
    // "none".
    for (const Baked& b : TABLE)
        if (b.skin == skin && slot == b.slot) return b.item;
    return "none";
}

// The outfit wins over the baked item, but an empty value or "none" counts as no choice. Skin 8
// with body set to "none" therefore still wears its baked cape.
std::string AnimalModel::choice(std::string_view slot, std::string_view baked) const {
    auto it = outfit.find(slot);
    if (it == outfit.end() || it->second.empty() || it->second == "none") return std::string(baked);
    return it->second;
}

// Hero skins pass "none" as the baked item since their fixed clothes are in the look. Needs
// skin_id, look and outfit to be set, which build() does before its first call.
std::string AnimalModel::_body_choice() const { return choice("body", look.empty() ? baked_item(skin_id, "body") : "none"); }


// ---- building --------------------------------------------------------------------------------------

void AnimalModel::build(int id, const Outfit& clothes) {
    if (rig) return;  // a figure is built once; a new look is a new model
    // 1. The skin, its species, look and sculpt.
    skin_id = clamp_skin(id);
    outfit = clothes;
    species = species_for_skin(skin_id);
    look = _skin_look(skin_id);
    // Comes after the look, which it takes as input, and before any piece is made:
    // is_mesh_figure() reads this field, and the steps below branch on it.
    v126 = _v126_for(look);
    // 2. The rig.
    rig = add_pivot("Rig");
    // 3. Colours.
    const std::string fur = fur_of(skin_id);
    // cream_of() knows only the static table, while `look` may come from an override of
    // _skin_look(), so the look is checked again on the next line.
    std::string cream = cream_of(skin_id);
    if (!look.empty() && !look.cream.empty()) cream = look.cream;  // a variant's look wins
    // The panda has dark limbs with cream paws, passed separately in step 6. Other species use the
    // limb colour for the paw too.
    const std::string limb = species == "panda" ? "2b2d36" : fur;
    const std::string toe = (species == "duck" || species == "penguin") ? "f39a3b" : cream;
    // 4. The older face rig of a classic skin, if one fits it.
    if (look.empty() && !legacy_models()) {
        // The tests run in order and the first rig that accepts the skin is taken. The
        // legacy_models() switch turns these rigs off as well, leaving the primitive head.
        if (LegacyFace::supports(skin_id)) {
            _legacy_rig = std::make_unique<LegacyFace>();
        } else if (LegacySpeciesFace::covers(skin_id)) {
            _legacy_rig = std::make_unique<LegacySpeciesFace>();
        } else if (LegacyKittyFace::covers(skin_id) && LegacyKittyFace::library()) {
            // Without its packaged library a tabby cat keeps the primitive head.
            _legacy_rig = std::make_unique<LegacyKittyFace>();
        }
        // A borrowed pointer to what _legacy_rig owns. It stays null when no rig was chosen, and
        // must be set before the tail and head steps, which test it.
        legacy_face = _legacy_rig.get();
    }
    // 5. Body and belly.
    if (is_mesh_figure()) _v126_part(rig, "body");
    else sphere(rig, {0, 0.78f, 0}, {0.92f, 1.03f, 0.72f}, fur);
    // The belly patch reaches z 0.41 while the body sphere ends at 0.36, so it sits in front of
    // the fur. It is left off as soon as the outfit, the baked item or the look covers the body;
    // skin 42, whose top is "none", keeps it.
    if (!is_mesh_figure() && _body_choice() == "none" && (look.empty() || look.top_kind() == "none"))
        sphere(rig, {0, 0.68f, 0.31f}, {0.61f, 0.66f, 0.2f}, cream);
    // 6. Feet and arms; 7. the tail; 8. the head.
    build_feet_and_arms(limb, toe, species == "panda" ? cream : limb);
    build_tail(fur, cream);
    build_head(fur, cream);
    // 9. Neckwear and the look's clothes; 10. the outfit and signature parts.
    build_neckwear();
    _apply_costume();
    _build_signature();
    // Runs when the clothes are mounted, and before the merge joins the separate pieces.
    _v126_leave_out_covered();
    // 11. The big head that makes them cute.
    head->set_scale(float(look.empty() ? 1.18 : 1.27));
    head->set_position(head->position() + glm::vec3(0, 0.11f, 0));
    // 12. The rest pose, then 13. one mesh per material under each pivot.
    pose(0.0, "idle", 0.0, 0.0);
    // Must stay last, since pieces added afterwards would not be joined. Pivots survive and can
    // still be posed, but a piece that has to change on its own later needs its own pivot or
    // FACE_MARK.
    merge_static_pieces(*rig);
}

void AnimalModel::build_feet_and_arms(const std::string& limb, const std::string& toe, const std::string& paw) {
    // Both entries are read below, so two colours are required; a shorter list gives bare feet.
    const bool shod = look.shoes.size() >= 2;
    for (int side : {-1, 1}) {
        const float s = float(side);
        Pivot* foot = rig->add_pivot(side < 0 ? "FootL" : "FootR", {s * 0.27f, 0.29f, 0});
        const std::string L = side < 0 ? "L" : "R";
        if (is_mesh_figure()) {
            if (shod) {
                _v126_part(foot, "leg" + L);
                // The shoe and trim take the look's colours as tints. The leg and sole use the
                // default white tint.
                _v126_part(foot, "shoe" + L, look.shoes[0]);
                _v126_part(foot, "sole" + L);
                _v126_part(foot, "trim" + L, look.shoes[1]);
            } else {
                _v126_part(foot, "foot" + L);
            }
        } else if (shod) {
            sphere(foot, {0, 0.08f, 0}, {0.3f, 0.3f, 0.32f}, limb);
            sphere(foot, {0, -0.07f, 0.15f}, {0.42f, 0.34f, 0.58f}, look.shoes[0]);
            box(foot, {0, -0.21f, 0.16f}, {0.44f, 0.09f, 0.62f}, "fbfbf7");
            sphere(foot, {0, -0.15f, 0.4f}, {0.32f, 0.17f, 0.2f}, "fbfbf7");
            box(foot, {0, 0, 0.3f}, {0.22f, 0.04f, 0.12f}, look.shoes[1]);
        } else {
            const bool webbed = species == "duck" || species == "penguin";
            // Coordinates are relative to the foot pivot at y 0.29, so the lowest point is 0.29 -
            // 0.08 - 0.19 = 0.02, just above the ground. Webbed feet are toe-coloured throughout;
            // others have only the front tip in that colour.
            sphere(foot, {0, -0.08f, 0.13f}, {0.38f, 0.38f, 0.52f}, webbed ? toe : limb);
            sphere(foot, {0, -0.1f, 0.3f}, {0.29f, 0.19f, 0.2f}, toe);
        }
        feet.push_back(foot);

        // The pivot is at the shoulder and the arm hangs from it, the upper sphere spanning y
        // +0.065 to -0.365, so turning the pivot swings the arm from its top.
        Pivot* arm = rig->add_pivot(side < 0 ? "ArmL" : "ArmR", {s * 0.43f, 0.97f, 0});
        arms.push_back(arm);
        if (is_mesh_figure()) {
            _v126_part(arm, "arm" + L);
            continue;
        }
        sphere(arm, {s * 0.04f, -0.15f, 0.02f}, {0.28f, 0.43f, 0.31f}, limb);
        sphere(arm, {s * 0.05f, -0.36f, 0.04f}, glm::vec3(0.2f), paw);
    }
}

void AnimalModel::build_tail(const std::string& fur, const std::string& cream) {
    // Made for each species, the tailless frog included, so `tail` is never null after this step.
    // The pivot is off centre at x -0.38, which is why the stubby tails below add 0.38 to return
    // to the middle. A face rig replaces the tail of a cat but not of other species.
    tail = rig->add_pivot("Tail", {-0.38f, 0.5f, -0.25f});
    if (is_mesh_figure()) {
        _v126_part(tail, "tail");
    } else if (species == "bear") {
        sphere(tail, {0.38f, 0.05f, -0.12f}, glm::vec3(0.24f), fur);
    } else if (species == "cat" && legacy_face) {
        // The face rig brings its own tail.
    } else if (species == "cat") {
        // The curled cat tail.
        for (int i = 0; i <= 8; ++i) {
            // The angle runs from 0 to 2 radians, past the quarter turn, so the tail swings out
            // and then curls back: x is 0 at the root, about -0.56 at i = 6 and -0.51 at the end.
            // The spheres shrink from 0.23 to 0.158, and the last three are cream.
            const double a = 2.0 * i / 8.0;
            const float sc = float(0.23 - 0.009 * i);
            sphere(tail, {float(-0.56 * std::sin(a)), 0.077f * i, -0.05f}, glm::vec3(sc), i <= 5 ? fur : cream);
        }
    } else if (species == "bunny") {
        sphere(tail, {0.38f, 0, -0.12f}, glm::vec3(0.36f), cream);
    } else if (species == "panda") {
        sphere(tail, {0.38f, 0.02f, -0.1f}, glm::vec3(0.2f), "2b2d36");
    } else if (species == "fox") {
        for (int i = 0; i <= 6; ++i) {
            // The sine makes the tail bushy in the middle: 0.3 across at both ends and 0.46 at i =
            // 3. The last two spheres form the cream tip.
            const double u = i / 6.0;
            const float sc = float(0.3 + 0.16 * std::sin(PI * u));
            sphere(tail, {float(-0.1 - 0.25 * u), float(0.55 * u), float(-0.12 - 0.1 * u)}, glm::vec3(sc),
                   i <= 4 ? fur : cream);
        }
    } else if (species == "duck" || species == "penguin") {
        sphere(tail, {0.38f, 0.05f, -0.12f}, {0.3f, 0.16f, 0.26f}, fur);
    } else if (species == "koala") {
        sphere(tail, {0.38f, 0, -0.1f}, glm::vec3(0.16f), fur);
    }
    // The frog has none.
}

void AnimalModel::build_head(const std::string& fur, const std::string& cream) {
    head = rig->add_pivot("Head", {0, 1.55f, 0.02f});
    // A face rig replaces the whole primitive head.
    if (legacy_face) {
        // Nothing below runs for such a figure, so ears, eyes, brows and mouth are left to the
        // rig.
        legacy_face->build(*this, fur, cream);
        return;
    }
    // 8.1 The head and its cheeks (a sculpt carries its own); 8.2 the species' own pieces.
    const bool mesh = is_mesh_figure();
    if (mesh) {
        _v126_part(head, "head");
        // Walks `order` rather than the mesh map, which would sort the parts by name. The rfind()
        // call with position 0 tests for the prefix.
        for (const std::string& part : v126.order)
            if (part.rfind("hd_", 0) == 0) _v126_part(head, part);
        // A cat gets its ear pivots from ear() in the loop below, so adding them here would double
        // them.
        if (species != "cat") _v126_ears();
    } else {
        sphere(head, {0, 0, 0}, {1.48f, 1.17f, 1.0f}, fur);
        build_cheeks(fur, cream);
        build_species_head(fur, cream);
    }
    // Must come before the loop, because has_atlas_eyes() reports on the material list that this
    // call prepares.
    prepare_atlas_eyes();
    // 8.3 Ears, muzzle, blush, patches, eyes and whiskers, side by side.
    const bool beaked = species == "duck" || species == "penguin";
    for (int side : {-1, 1}) {
        const float s = float(side);
        if (species == "cat") ear(head, side, fur);
        if (!mesh && !beaked && species != "frog")
            sphere(head, {s * 0.18f, -0.24f, 0.445f}, {0.45f, 0.32f, 0.16f}, cream);
        // The override gives the blush a faint glow of 0.15, without touching the plain pink
        // material in the cache.
        if (!mesh) _lit(sphere(head, {s * 0.47f, -0.19f, 0.38f}, {0.27f, 0.14f, 0.06f}, "ff9fc0"), "ff9fc0", 0.15);
        if (!mesh && species == "panda") sphere(head, {s * 0.3f, 0, 0.4f}, {0.36f, 0.44f, 0.15f}, "2b2d36");
        _build_eye(side, fur);
        if (!mesh && (species == "cat" || species == "bunny" || species == "fox")) {
            for (int i = 0; i < 2; ++i) {
                MeshNode* w = box(head, {s * 0.56f, -0.24f - 0.07f * i, 0.41f}, {0.21f, 0.016f, 0.016f}, "a46b40");
                // The two whiskers fan out: the upper tilts up by 0.1 radians at its outer end,
                // the lower down by 0.12. Multiplying by the side mirrors them.
                w->set_rotation({0, 0, float(s * (0.1 - 0.22 * i))});
            }
        }
    }
    // 8.4 Beak, smile or nose and mouths; 8.5 brows; 8.6 stripes.
    build_mouth_region(fur);
    if (species != "frog") _build_brows(fur);
    build_stripes();
}

void AnimalModel::build_cheeks(const std::string& fur, const std::string& cream) {
    if (species == "duck" || species == "penguin" || species == "frog") return;
    const bool round = species == "panda" || species == "bear" || species == "koala";
    const glm::vec3 scale = round ? glm::vec3(0.58f, 0.48f, 0.56f) : glm::vec3(0.52f, 0.44f, 0.52f);
    for (int side : {-1, 1}) {
        const float s = float(side);
        sphere(head, {s * 0.5f, -0.2f, 0.04f}, scale, fur);
        // The sphere cheek above is shared, but only cats and foxes go on to the fur tufts.
        if (species != "cat" && species != "fox") continue;
        for (int k = 0; k < 2; ++k) {
            MeshNode* tuft = cone(head, {s * (0.76f + 0.02f * k), -0.2f - 0.13f * k, 0.05f}, 0.09, 0.22,
                                  species == "cat" ? fur : cream);
            // A cone points up, so nearly a quarter turn lays it sideways. The first tuft turns
            // about 76 degrees and points slightly upward, the second about 96 degrees and points
            // slightly downward.
            tuft->set_rotation({0, 0, float(-s * (PI / 2 - 0.25 + 0.35 * k))});
        }
    }
}

void AnimalModel::build_species_head(const std::string& fur, const std::string& cream) {
    if (species == "bunny") {
        for (int side : {-1, 1}) {
            const float s = float(side);
            Pivot* e = head->add_pivot(side < 0 ? "EarL" : "EarR", {s * 0.26f, 0.5f, -0.04f});
            e->set_rotation({0, 0, s * -0.16f});
            // Bunny and fox ears get pivots and are recorded so that they can move. Panda, bear
            // and koala ears are plain pieces on the head and stay still.
            ears.push_back(e);
            sphere(e, {0, 0.36f, 0}, {0.26f, 0.9f, 0.17f}, fur);
            sphere(e, {0, 0.36f, 0.06f}, {0.14f, 0.7f, 0.07f}, "f2a9b6");
        }
    } else if (species == "panda") {
        for (int side : {-1, 1}) sphere(head, {side * 0.5f, 0.44f, -0.02f}, {0.36f, 0.34f, 0.22f}, "2b2d36");
    } else if (species == "bear") {
        for (int side : {-1, 1}) {
            sphere(head, {side * 0.5f, 0.46f, -0.04f}, {0.4f, 0.38f, 0.24f}, fur);
            sphere(head, {side * 0.5f, 0.45f, 0.04f}, {0.22f, 0.22f, 0.1f}, cream);
        }
        sphere(head, {0, -0.22f, 0.38f}, {0.62f, 0.36f, 0.3f}, cream);
    } else if (species == "koala") {
        for (int side : {-1, 1}) {
            sphere(head, {side * 0.68f, 0.28f, -0.02f}, {0.58f, 0.56f, 0.24f}, fur);
            sphere(head, {side * 0.68f, 0.28f, 0.06f}, {0.38f, 0.38f, 0.12f}, cream);
        }
    } else if (species == "fox") {
        for (int side : {-1, 1}) {
            const float s = float(side);
            Pivot* e = head->add_pivot(side < 0 ? "EarL" : "EarR", {s * 0.43f, 0.5f, 0});
            e->set_rotation({0, 0, s * -0.12f});
            // Stretches both prisms together, so the inner ear keeps its proportions and the outer
            // one becomes 0.62 * 1.35 = 0.837 tall.
            e->set_scale({1.15f, 1.35f, 1.0f});
            ears.push_back(e);
            prism(e, {0, 0, 0}, {0.46f, 0.62f, 0.35f}, fur);
            prism(e, {0, 0.005f, 0.185f}, {0.28f, 0.36f, 0.04f}, "2b2d36");
        }
        sphere(head, {0, -0.2f, 0.42f}, {0.62f, 0.38f, 0.36f}, cream);
    } else if (species == "duck") {
        // Three feathers at x -0.09, 0 and 0.09; the middle one sits at 0.6 and its neighbours at
        // 0.54.
        for (int i = 0; i < 3; ++i)
            sphere(head, {(i - 1) * 0.09f, 0.6f - 0.06f * std::abs(i - 1), 0.05f}, {0.12f, 0.3f, 0.1f}, fur);
    } else if (species == "penguin") {
        // The face patch reaches z 0.53, just past the head's 0.5, but is narrower than the head,
        // so cream shows in front with fur around it.
        sphere(head, {0, -0.06f, 0.2f}, {1.08f, 0.86f, 0.66f}, cream);
    }
}

void AnimalModel::build_mouth_region(const std::string& fur) {
    // Beaked species and the frog return early, on sculpted figures too, so neither reaches
    // _chaos_face().
    if (species == "duck" || species == "penguin") {
        const bool duck = species == "duck";
        sphere(head, {0, -0.2f, 0.52f}, duck ? glm::vec3(0.44f, 0.15f, 0.36f) : glm::vec3(0.24f, 0.13f, 0.32f), "f39a3b");
        sphere(head, {0, -0.29f, 0.5f}, duck ? glm::vec3(0.36f, 0.08f, 0.28f) : glm::vec3(0.2f, 0.07f, 0.26f), "e07f2c");
        return;
    }
    if (species == "frog") {
        MeshNode* smile = ring(head, {0, -0.12f, 0.42f}, 0.36, 0.022, "3d6b3a");
        // A torus lies flat, as the collar shows, so a quarter turn stands it up to face forward.
        // The scale below applies before the turn: its z factor of 0.5 halves the ring's height
        // and its y factor thins it in depth.
        smile->set_rotation({float(PI / 2), 0, 0});
        smile->set_scale({1.0f, 0.35f, 0.5f});
        return;
    }
    if (!is_mesh_figure()) {
        MeshNode* nose;
        if (species == "koala") {
            nose = sphere(head, {0, -0.13f, 0.55f}, {0.27f, 0.3f, 0.16f}, "3a3f4b");
        } else {
            const bool dark = species == "panda" || species == "fox" || species == "bear";
            nose = sphere(head, {0, -0.205f, 0.55f}, {0.115f, 0.075f, 0.08f}, dark ? "2b2d36" : "a85f66");
        }
        nose->set_rotation({0, 0, float(PI)});
    }
    _chaos_face(fur);
    if (species == "bunny" && !_has_seated_face()) {
        // Uses the sculpt's mouth depth plus 0.025 when that anchor exists, otherwise 0.5. The two
        // teeth are 0.06 wide and centred 0.07 apart, which leaves a gap of 0.01.
        const float z = float(_az("mouth_z", 0.5, 0.025));
        for (int side : {-1, 1}) box(head, {side * 0.035f, -0.36f, z}, {0.06f, 0.08f, 0.03f}, "fffff4");
    }
}

void AnimalModel::build_stripes() {
    if (is_mesh_figure()) return;
    // These four skins are listed by id because classic skins have no look row, so their `stripes`
    // is 0. Hero skins opt in through the row instead.
    const bool classic = skin_id == 0 || skin_id == 5 || skin_id == 8 || skin_id == 14;
    if (!classic && look.stripes != 1) return;
    for (int i = 0; i < 3; ++i) {
        const int d = std::abs(i - 1);
        // The middle stripe is 0.2 tall and the outer two 0.155.
        sphere(head, {(i - 1) * 0.16f, 0.43f, 0.302f}, {0.067f, 0.2f - 0.045f * d, 0.025f}, "ba743e");
    }
}

void AnimalModel::build_neckwear() {
    // Hero looks bring their own costume and skip the default scarf. Classic skins get the ring
    // and its hanging end whatever the outfit holds.
    if (!look.empty()) {
        _chaos_outfit();
        return;
    }
    const char* color = skin_id == 0 ? "427e78" : "a57da9";
    ring(rig, {0, 1.15f, 0}, 0.365, 0.075, color);
    MeshNode* scarf = box(rig, {-0.25f, 0.94f, 0.33f}, {0.17f, 0.38f, 0.09f}, color);
    scarf->set_rotation({0, 0, -0.22f});
}

}  // namespace pz
