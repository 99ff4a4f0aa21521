/*
 * Builds a world's scenery as a tree of nodes: build picks a palette, stage attaches the builder
 * and environment, lights adds the lamps, and then islands, arch, bridge, props and rocks are
 * placed at heights taken from ground(). Pieces made with ball, slab and spike are forwarded to
 * the AnimalModel b, while shaped takes a mesh of its own. The colour strings must be set before a
 * building block runs, since the blocks read stone, leaf and pale as they go. Variation comes from
 * sines of loop indices, not random numbers, so a world is laid out the same way on each build.
 */
#include "heroes/diorama.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/view3d/primitives.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

// One row per world index, in the field order of Palette. build subscripts it directly, so the
// index has to be clamped first.
constexpr std::array<Diorama::Palette, Diorama::WORLD_COUNT> PALETTES = {{
    {"466e70", "4c8d80", "92bca3", "233f50"},
    {"70616c", "92755c", "c7a178", "393747"},
    {"50627c", "7f8eae", "abb9ce", "273d57"},
    {"6c505e", "955d5a", "cb8667", "482e42"},
    {"635c7d", "a680a5", "c2a9c2", "343249"},
}};

constexpr const char* DARK = "2e2a36";
constexpr const char* WOOD = "a89a7e";
constexpr float PI_F = 3.14159265f;

// Returns an owning string because the blocks take hex text. A result passed on as a string_view
// lives only to the end of that expression, so one needed for longer must be stored, as peak is in
// build.
std::string darker(std::string_view hex, float f) { return Color::hex(hex).darkened(f).to_hex(); }

}  // namespace

// b stays valid when stage moves ownership from owned_ to the node tree, because the builder
// object itself does not move.
Diorama::Diorama() : Pivot("Diorama"), owned_(std::make_unique<AnimalModel>("DioramaBuilder")) { b = owned_.get(); }

// Defined here because the header only forward-declares AnimalModel, and unique_ptr needs the
// complete type to destroy it.
Diorama::~Diorama() = default;

int Diorama::clamp_world(int index, const char* who) {
    if (index >= 0 && index < WORLD_COUNT) return index;
    // Index 7 becomes 4 and index -2 becomes 0.
    const int w = std::clamp(index, 0, WORLD_COUNT - 1);
    log::warn(std::string(who) + ": world " + std::to_string(index) + " has no diorama; showing world " +
              std::to_string(w));
    return w;
}

Material::Ptr Diorama::unlit(std::string_view hex) {
    auto m = Material::make(Color::hex(hex));
    m->unshaded = true;
    return m;
}

const Mesh::Ptr& Diorama::crown_mesh() {
    // Its own key: the builder's shared sphere keeps its finer tessellation for the figures.
    Mesh::Ptr& m = AnimalModel::geometry["diorama_crown_12x7"];
    // m refers to the slot in the static map, so this assignment fills the cache and later calls
    // return the same mesh.
    if (!m) m = mesh::sphere(0.5f, 1.0f, 12, 7);
    return m;
}

void Diorama::stage(int index, const char* background, const char* ambient, float ambient_energy) {
    biome = index;
    // Once moved from, owned_ is null and the hand-over is skipped.
    if (owned_) add_child(std::move(owned_));
    Environment env;
    env.background = Color::hex(background);
    env.ambient = Color::hex(ambient);
    env.ambient_energy = ambient_energy;
    environment = add<Environment3D>("Environment", env);
}

void Diorama::lights(float kp, float ky, const char* kc, float ke, float rp, float ry, const char* rc, float re) {
    key_light = add<DirectionalLight>("KeyLight", Color::hex(kc), ke);
    key_light->set_angles_degrees(kp, ky);
    key_light->set_cast_shadow(true);
    rim_light = add<DirectionalLight>("RimLight", Color::hex(rc), re);
    rim_light->set_angles_degrees(rp, ry);
    // With the key light alone casting, pieces get shadows in one direction only.
    rim_light->set_cast_shadow(false);
}

MeshNode* Diorama::ball(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view c) {
    return b->sphere(parent, p, s, c);
}

MeshNode* Diorama::slab(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view c) {
    return b->box(parent, p, s, c);
}

MeshNode* Diorama::spike(Node* parent, const glm::vec3& p, double r, double h, std::string_view c, double top) {
    return b->cone(parent, p, r, h, c, top);
}

MeshNode* Diorama::shaped(Node* parent, std::string name, Mesh::Ptr mesh, Material::Ptr m, const glm::vec3& p) {
    auto* n = parent->add<MeshNode>(std::move(name), std::move(mesh), std::move(m));
    n->set_position(p);
    return n;
}

MeshNode* Diorama::sky_disc(std::string name, const glm::vec3& p, float d, std::string_view hex) {
    auto* n = ball(this, p, glm::vec3(d), hex);
    // Replaces the lit material that ball gave it, so the world's lights do not shade the disc.
    n->set_material_override(unlit(hex));
    n->set_cast_shadow(false);
    n->set_name(std::move(name));
    return n;
}

MeshNode* Diorama::glowing(MeshNode* n, std::string_view hex) {
    n->set_material_override(b->glow(hex, 0.6));
    return n;
}

// ---- building blocks ----------------------------------------------------------------

Mesh::Ptr Diorama::island_rock(const glm::vec3& p, const glm::vec3& s, std::string_view stone) {
    constexpr int N = 15;
    // F scales the radius and E sets the height of each ring as a share of s.y. With s.y at 2.6
    // the top ring sits at 1.092 with full radius and the bottom one at -2.47 with 0.35 of it,
    // before a ripple of up to 0.208 either way.
    constexpr std::array<float, 3> F = {1.0f, 0.88f, 0.35f}, E = {0.42f, -0.2f, -0.95f};
    auto ring_vertex = [&](int j, int i) {
        // The last vertex closes the ring on the first (the noise would leave a slit).
        const int k = i == N - 1 ? 0 : i;
        const float ang = 2.0f * PI_F * float(k) / float(N - 1);
        // The radius varies by up to a tenth. p.x shifts the phase, so islands at different x get
        // different outlines.
        const float r = F[size_t(j)] * (1.0f + 0.1f * std::sin(4.3f * float(k) + p.x));
        return glm::vec3(r * s.x / 2 * std::cos(ang), E[size_t(j)] * s.y + 0.08f * s.y * std::sin(2.1f * float(k)),
                         r * s.z / 2 * std::sin(ang));
    };
    MeshArrays a;
    const Color base = Color::hex(stone);
    // Each band has its own rows, so the lower one is evenly darker.
    for (int band = 0; band < 2; ++band)
        for (int j = band; j <= band + 1; ++j)
            for (int i = 0; i < N; ++i) {
                a.positions.push_back(ring_vertex(j, i));
                // Each third column is lighter in both rows of a band, which gives vertical
                // streaks.
                Color c = i % 3 == 0 ? base.lightened(0.04f) : base;
                if (band == 1) c = c.darkened(0.12f);
                a.colors.push_back({c.r, c.g, c.b, 1.0f});
            }
    for (int band = 0; band < 2; ++band)
        for (int i = 0; i < N - 1; ++i) {
            // A band owns two rows of N vertices, so band 1 starts at vertex 30 and the vertex
            // below it is 45. Columns stop at N - 2 because each cell also uses v + 1 and w + 1.
            const uint32_t v = uint32_t(2 * band * N + i), w = v + uint32_t(N);
            a.indices.insert(a.indices.end(), {v, w, v + 1, v + 1, w, w + 1});
        }
    // White lets the vertex colours show unaltered.
    auto m = Material::make(Color::white());
    m->vertex_color_as_albedo = true;
    m->roughness = 1.0f;
    m->cull = CullMode::None;
    // Ring 0 lies above ring 1, so these corners turn clockwise seen from outside.
    return Mesh::create(std::move(a), Winding::Clockwise, m);
}

Pivot* Diorama::island(const glm::vec3& p, const glm::vec3& s, bool large) {
    Pivot* g = add_pivot("Island", p);
    // The mesh is local to the pivot; p only feeds the outline's noise here, and the pivot carries
    // the position.
    Mesh::Ptr rock = island_rock(p, s, stone);
    // No material is passed because island_rock attached one to the mesh.
    g->add<MeshNode>("Rock", rock, nullptr);
    // The factor 0.44 is the one ground() uses. Change both together, or things standing on the
    // island will float or sink.
    ball(g, {0, 0.44f * s.y, 0}, {s.x, 0.55f, s.z}, leaf);
    // The slabs start at -0.36 of the width and step by 0.7, so on the 9.5 wide island they stand
    // at x -3.42, -2.72, -2.02 and -1.32, towards the back.
    if (large)
        for (int k = 0; k < 4; ++k) slab(g, {-0.36f * s.x + 0.7f * k, 0, -0.3f * s.z}, {0.5f, 1.3f * s.y, 0.8f}, stone);
    return g;
}

Pivot* Diorama::pillar(const glm::vec3& p, double h) {
    Pivot* g = add_pivot("Pillar", p);
    const float fh = float(h);
    // p is the foot: shaft, base and cap together span exactly 0 to h, so something placed at p.y
    // + h stands on top.
    slab(g, {0, fh / 2, 0}, {0.65f, fh, 0.65f}, stone);
    slab(g, {0, 0.08f, 0}, {0.85f, 0.16f, 0.85f}, pale);
    slab(g, {0, fh - 0.07f, 0}, {0.85f, 0.14f, 0.85f}, pale);
    // Three raised strips at x -0.18, 0 and 0.18 reach slightly past the shaft's front face at
    // 0.325.
    for (int k = -1; k <= 1; ++k) slab(g, {0.18f * k, fh / 2, 0.335f}, {0.07f, 0.78f * fh, 0.04f}, pale);
    return g;
}

Pivot* Diorama::arch(const glm::vec3& p, double r) {
    Pivot* g = add_pivot("Arch", p);
    const float fr = float(r), spring = 1.7f;
    for (int side : {-1, 1}) {
        // pillar attaches to the diorama itself, so it needs the full position here, including p.
        Pivot* col = pillar(p + glm::vec3(side * fr, 0, 0), spring);
        // Blocks group under the arch: re-parent the pillar with its local place.
        col->reparent(g);
        col->set_position({side * fr, 0, 0});
    }
    for (int k = 0; k < 13; ++k) {
        // Thirteen blocks stand 15 degrees apart over a half circle, from the right pillar at k 0
        // over the top at k 6 to the left one at k 12. With r at 2.1 the top block is 3.8 above
        // the foot.
        const float a = PI_F * float(k) / 12.0f;
        auto* v = slab(g, {fr * std::cos(a), spring + fr * std::sin(a), 0}, {0.42f, 0.34f, 0.7f}, k % 3 == 0 ? pale : stone);
        // The extra quarter turn lays the block's long side along the curve: at the top the angle
        // is 180 degrees, so the block lies level.
        v->set_rotation({0, 0, a + PI_F / 2});
        v->set_name("Voussoir");
    }
    // The emblem, a ring facing the viewer with two small horns above it.
    const glm::vec3 e{0, spring + 0.25f * fr, 0};
    auto* ringn = b->ring(g, e, 0.32 * r, 0.06, gold);
    ringn->set_rotation({PI_F / 2, 0, 0});
    for (int side : {-1, 1}) {
        auto* horn = spike(g, e + glm::vec3(side * 0.2f * fr, 0.42f * fr, 0), 0.06, 0.22, gold);
        // The sign follows the side, so both horns lean outwards.
        horn->set_rotation({0, 0, -side * 0.35f});
    }
    return g;
}

Pivot* Diorama::lantern(const glm::vec3& p) {
    Pivot* g = add_pivot("Lantern", p);
    // The colour appears twice because slab needs one for its own material, which glowing then
    // replaces with the builder's glow.
    glowing(slab(g, {0, 0.25f, 0}, {0.3f, 0.36f, 0.3f}, "e2b677"), "e2b677");
    slab(g, {0, 0.05f, 0}, {0.38f, 0.08f, 0.38f}, DARK);
    slab(g, {0, 0.46f, 0}, {0.4f, 0.08f, 0.4f}, DARK);
    for (int side : {-1, 1}) slab(g, {side * 0.08f, 0.25f, 0.16f}, {0.03f, 0.36f, 0.02f}, DARK);
    return g;
}

Pivot* Diorama::tree(const glm::vec3& p, double h) {
    Pivot* g = add_pivot("Tree", p);
    const float fh = float(h);
    // Trunk, branches, crown and roots are all fractions of h, so trees of different heights keep
    // the same proportions.
    spike(g, {0, 0.52f * fh, 0}, 0.16 * h, 1.04 * h, DARK, 0.06 * h);
    for (int side : {-1, 1}) {
        auto* br = spike(g, {side * 0.16f * fh, 0.62f * fh, 0}, 0.05 * h, 0.4 * h, DARK, 0.02 * h);
        br->set_rotation({0, 0, -side * 0.7f});
    }
    // Each entry holds a centre in x, y, z and a width in w, all multiplied by the tree's height.
    // For h 1.5 the first ball is centred 1.65 up, 1.2 wide and 0.96 tall.
    const std::array<glm::vec4, 5> crown = {{{0, 1.1f, 0, 0.8f},
                                             {-0.32f, 0.95f, 0.1f, 0.6f},
                                             {0.34f, 0.98f, 0.05f, 0.62f},
                                             {0.05f, 1.3f, -0.05f, 0.55f},
                                             {0.02f, 0.9f, 0.28f, 0.5f}}};
    for (size_t k = 0; k < crown.size(); ++k) {
        const glm::vec4& c = crown[k];
        // Entries 0 and 3 are the two highest balls, so the crown is paler towards the top.
        auto* n = shaped(g, "Crown", crown_mesh(), b->mat(k == 0 || k == 3 ? pale : leaf), {c.x * fh, c.y * fh, c.z * fh});
        n->set_scale(glm::vec3(c.w * fh, 0.8f * c.w * fh, c.w * fh));
    }
    for (int k = 0; k < 4; ++k) {
        const float a = PI_F / 4 + PI_F / 2 * float(k);
        auto* root = spike(g, {0.14f * fh * std::cos(a), 0.03f * fh, 0.14f * fh * std::sin(a)}, 0.04 * h, 0.26 * h, DARK);
        // Tilts each root outwards along its own diagonal, so the four splay from the trunk.
        root->set_rotation({0.9f * std::sin(a), 0, -0.9f * std::cos(a)});
    }
    return g;
}

Pivot* Diorama::crystal(const glm::vec3& p, double h) {
    Pivot* g = add_pivot("Crystal", p);
    for (int k = 0; k < 3; ++k) {
        // The spikes are 0.75, 0.875 and 1.0 of h tall, so 0.9, 1.05 and 1.2 for h 1.2.
        const float hk = float(h) * (0.75f + 0.125f * float(k));
        // The outer two lean away from the middle one, which stays upright.
        const float lean = 0.38f * float(k - 1);
        auto* s = spike(g, {0.22f * float(k - 1), hk / 2 - 0.05f, 0}, 0.16 * h / 1.2, hk, pale);
        s->set_rotation({0, 0, -lean});
    }
    return g;
}

Pivot* Diorama::gear_tree(const glm::vec3& p, double h) {
    Pivot* g = add_pivot("GearTree", p);
    const float fh = float(h);
    slab(g, {0, fh / 2, 0}, {0.16f, fh, 0.16f}, stone);
    const glm::vec3 hub{0, fh + 0.6f, 0};
    auto* gear = b->ring(g, hub, 0.65, 0.12, pale);
    // Turned into the upright x-y plane in which the teeth are spread.
    gear->set_rotation({PI_F / 2, 0, 0});
    for (int k = 0; k < 10; ++k) {
        const float a = 2 * PI_F * float(k) / 10;
        auto* t = slab(g, hub + glm::vec3(0.82f * std::cos(a), 0.82f * std::sin(a), 0), {0.2f, 0.16f, 0.14f}, pale);
        // Turning by the tooth's own angle points its long side away from the hub; the ten teeth
        // are 36 degrees apart.
        t->set_rotation({0, 0, a});
        t->set_name("Tooth");
    }
    return g;
}

// ---- the first generation ----------------------------------------------------------------

void Diorama::build(int index) {
    // Must come before the palette lookup, which has no bounds check of its own.
    index = clamp_world(index, "diorama");
    const Diorama::Palette& pal = PALETTES[size_t(index)];
    stone = pal.stone;
    leaf = pal.leaf;
    pale = pal.pale;
    stage(index, pal.background, "cfdbe6", 0.55f);
    // The rim yaw of 145 is the key yaw of -35 turned by 180 degrees, so the two lights come from
    // opposite sides.
    lights(-40, -35, "ffe6c5", 0.8f, -20, 145, "ffd2e6", 0.45f);

    sky_disc("Moon", {12.5f, 7.6f, -12}, 2.2f, "f3ead2");
    const std::string peak = index == 0 ? "345361" : darker(stone, 0.35f);
    for (int k = 0; k < 13; ++k) {
        const float hk = 3.2f + 2.2f * std::abs(std::sin(1.7f * float(k) + 0.4f));
        // Adding half the height to -0.6 keeps each peak's base at -0.6 while heights vary between
        // 3.2 and 5.4.
        auto* n = shaped(this, "Peak", mesh::cylinder(0.0f, 1.9f, hk, 7), unlit(peak),
                         {-18.0f + 3.0f * float(k), -0.6f + hk / 2, -11.0f});
        n->set_cast_shadow(false);
    }

    const glm::vec3 lp{-10, 0, -1}, ls{6, 2, 4.5f}, mp{0, 0.4f, -2}, ms{9.5f, 2.6f, 6}, rp{10, 0, -1}, rs{6, 2, 4.5f};
    island(lp, ls);
    island(mp, ms, true);
    island(rp, rs);
    // These are the heights things stand on: 1.744 for the middle island and 1.08 for the two
    // outer ones. They must use the same position and size as the island calls.
    const float gm = float(ground(mp, ms)), gl = float(ground(lp, ls)), gr = float(ground(rp, rs));

    arch({0, gm, -2.6f}, 2.1);
    // Height and centre grow together, so each step starts at gm and rises 0.6 at the back down to
    // 0.12 at the front.
    for (int k = 0; k < 5; ++k)
        slab(this, {0, gm + 0.06f + 0.12f * float(4 - k) * 0.5f, -1.2f + 0.38f * float(k)},
             {2.4f, 0.12f + 0.12f * float(4 - k), 0.38f}, pale)
            ->set_name("Step");
    for (int side : {-1, 1}) {
        pillar({side * 3.7f, gm, -2.4f}, 2.0);
        lantern({side * 3.7f, gm + 2.0f, -2.4f});
    }

    // The bridge from the left island to the middle one, over five posts.
    const float x0 = -8.0f, x1 = -3.2f;
    for (int k = 0; k < 13; ++k) {
        const float u = float(k) / 12.0f, x = x0 + (x1 - x0) * u;
        // Blends the two island heights and adds a sine hump, zero at both ends. Halfway across,
        // the bridge is at 1.08 + 0.332 + 0.55 = 1.962.
        const float y = gl + (gm - gl) * u + 0.55f * std::sin(PI_F * u);
        auto* plank = slab(this, {x, y, -1.0f}, {0.3f, 0.1f, 1.3f}, WOOD);
        plank->set_rotation({0, 0, -0.5f * std::cos(PI_F * u) * 0.6f});
        plank->set_name("Plank");
    }
    for (int k = 0; k < 5; ++k) {
        const float u = (float(k) + 0.5f) / 5.0f, x = x0 + (x1 - x0) * u;
        // The same curve as the planks use, sampled at u 0.1, 0.3, 0.5, 0.7 and 0.9; the two
        // formulas have to change together.
        const float top = gl + (gm - gl) * u + 0.55f * std::sin(PI_F * u);
        // Centred 1.1 below the curve with a length of 2.2, so the post's upper end meets the
        // bridge.
        slab(this, {x, top - 1.1f, -1.0f}, {0.14f, 2.2f, 0.14f}, darker(WOOD, 0.3f))->set_name("Post");
    }

    const std::array<glm::vec3, 5> props = {{{-11.2f, gl, -1.6f}, {-8.9f, gl, 0.2f}, {2.6f, gm, -3.8f},
                                             {8.8f, gr, -1.8f}, {11.2f, gr, 0.0f}}};
    for (size_t k = 0; k < props.size(); ++k) {
        // Heights cycle through 1.5, 1.85 and 2.2. Worlds 0 and 4 fall through to trees.
        const double h = 1.5 + 0.35 * double(k % 3);
        if (index == 1) gear_tree(props[k], h);
        else if (index == 2 || index == 3) crystal(props[k], h * 0.8);
        else tree(props[k], h);
    }

    // Mossy rocks along the front; the four under the bridge would poke through it.
    for (int k = 0; k < 24; ++k) {
        // Those four would sit between x -7.65 and -3.48, inside the bridge's span of -8 to -3.2.
        if (k >= 6 && k <= 9) continue;
        const float x = -16.0f + 32.0f * float(k) / 23.0f;
        const float s = 0.55f + 0.25f * std::abs(std::sin(2.3f * float(k)));
        auto* rock = ball(this, {x, -1.2f + 0.2f * std::sin(1.3f * float(k)), 3.2f}, {s * 1.3f, s, s}, k % 4 ? stone : leaf);
        rock->set_name("MossRock");
    }

    if (index == 4)
        for (int side : {-1, 1}) {
            // Placed 0.2 below the middle island's ground height and further back than the arch.
            Pivot* tall = pillar({side * 6.3f, gm - 0.2f, -4.6f}, 5.0);
            tall->set_name("TallPillar");
            // Parented to the pillar, so y is measured from its foot: a roof 1.2 tall centred at
            // 5.6 begins at the pillar's top at 5.0.
            spike(tall, {0, 5.6f, 0}, 0.62, 1.2, "80729d")->set_name("Roof");
        }
    if (index == 3)
        for (int k = 0; k < 5; ++k) {
            // The extra 0.02 raises each pool's centre just above the height its island's props
            // stand on.
            const std::array<glm::vec3, 5> at = {{{-10.6f, gl + 0.02f, 0.8f}, {-9.0f, gl + 0.02f, -2.2f},
                                                  {-2.6f, gm + 0.02f, 0.4f}, {9.4f, gr + 0.02f, 0.6f},
                                                  {11.0f, gr + 0.02f, -2.0f}}};
            auto* pool = ball(this, at[size_t(k)], {1.5f, 0.06f, 0.9f}, "d58351");
            pool->set_material_override(unlit("d58351"));
            pool->set_name("LavaPool");
        }
}

}  // namespace pz
