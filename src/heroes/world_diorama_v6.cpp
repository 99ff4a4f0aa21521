/*
 * Builds one of five background worlds out of simple shapes. build picks the palette, sets the
 * stage, lights and stars, and then runs one scene method. The scenes read the stone, leaf and
 * pale colours that build stores, so they have to run after it. Where a scene has an island, it
 * asks ground for the height of the top and stands its pieces on that. Scattered pieces take their
 * places from fixed formulas and not from random numbers, so a world looks the same each time it
 * is built.
 */
#include "heroes/world_diorama_v6.hpp"

#include <array>
#include <cmath>

#include "engine/view3d/primitives.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

// Row k belongs to world k: the index that picks a row here also picks the scene in build, so both
// must keep one order.
constexpr std::array<Diorama::Palette, Diorama::WORLD_COUNT> PALETTES = {{
    {"416d78", "598e83", "9ac9be", "173b54"},
    {"65566c", "867366", "d7ad70", "292c43"},
    {"414760", "697496", "a5b2d4", "1c233b"},
    {"463845", "564151", "bc7669", "341e32"},
    {"65577d", "90799e", "d6b2b9", "242745"},
}};

constexpr float PI_F = 3.14159265f;
constexpr const char* WOOD = "a89a7e";

}  // namespace

WorldDioramaV6::WorldDioramaV6() { set_name("WorldDioramaV6"); }

void WorldDioramaV6::build(int index) {
    // The clamped value replaces the argument, so the palette lookup below cannot run out of
    // bounds.
    index = clamp_world(index, "world_diorama_v6");
    const Diorama::Palette& pal = PALETTES[size_t(index)];
    stone = pal.stone;
    leaf = pal.leaf;
    pale = pal.pale;
    stage(index, pal.background, "cdd8ee", 0.68f);
    lights(-38, -28, "ffe3b5", 0.95f, -15, 150, "ffc9df", 0.5f);
    // Keeping the fraction of a growing product spreads the stars without visible rows. Star 0 has
    // fraction 0.13, so x = -16.5 + 33 * 0.13 = -12.21; star 1 has 0.748 and lands near 8.2. Sizes
    // cycle through 0.10, 0.16 and 0.22.
    for (int k = 0; k < 25; ++k) {
        const float x = -16.5f + 33.0f * std::fmod(0.618034f * float(k) + 0.13f, 1.0f);
        const float y = 3.2f + 5.6f * std::fmod(0.754877f * float(k) + 0.41f, 1.0f);
        sky_disc("Star", {x, y, -12.8f}, 0.1f + 0.06f * float(k % 3), "fff4d6");
    }
    switch (index) {
    case 0: moon_ruins(); break;
    case 1: clock_foundry(); break;
    case 2: ghost_cathedral(); break;
    case 3: volcanoes(); break;
    default: royal_keep(); break;
    }
}

void WorldDioramaV6::moon_ruins() {
    sky_disc("Moon", {10.5f, 6.6f, -12.2f}, 4.6f, "fce9bf");
    const glm::vec3 s{6.2f, 2.3f, 4.6f};
    std::array<float, 4> xs = {-12.0f, -4.2f, 3.8f, 11.6f};
    // Even islands sit at height 0 with a tree; odd ones are 0.2 higher and 0.6 further back, with
    // an arch.
    for (size_t k = 0; k < xs.size(); ++k) {
        const glm::vec3 p{xs[k], 0.2f * float(k % 2), -1.2f - 0.6f * float(k % 2)};
        island(p, s, true);
        const float g = float(ground(p, s));
        if (k % 2 == 0) tree({p.x + 0.6f, g, p.z - 0.4f}, 1.9);
        else arch({p.x, g, p.z - 0.6f}, 1.7);
    }
    // The wooden bridge between the middle two islands.
    const float x0 = -1.4f, x1 = 1.6f, g0 = float(ground({0, 0.2f, 0}, s)), g1 = float(ground({0, 0, 0}, s));
    // u runs from 0 to 1 over nine planks. The sine adds nothing at the ends and 0.4 at the middle
    // plank, which gives the arch.
    for (int k = 0; k < 9; ++k) {
        const float u = float(k) / 8.0f;
        slab(this, {x0 + (x1 - x0) * u, g0 + (g1 - g0) * u + 0.4f * std::sin(PI_F * u), -1.4f}, {0.3f, 0.1f, 1.2f}, WOOD)
            ->set_name("Plank");
    }
    for (int k = 0; k < 4; ++k) pillar({-13.0f + 8.6f * float(k), -0.4f, -8.5f}, 3.4 + 0.8 * (k % 2));
}

void WorldDioramaV6::clock_foundry() {
    const glm::vec3 ip{0, 0, -2}, is{32, 2.6f, 8};
    island(ip, is, true);
    const float g = float(ground(ip, is));
    for (int k = 0; k < 5; ++k) {
        // Pieces added to the block are placed relative to its foot, so a height of h / 2 stands a
        // box on the ground.
        Pivot* block = add_pivot("Factory", {-12.0f + 6.0f * float(k), g, -4.2f});
        const float h = k % 2 ? 3.6f : 2.5f;
        slab(block, {0, h / 2, 0}, {3.6f, h, 2.2f}, stone);
        for (int w = 0; w < 3; ++w) {
            auto* win = slab(block, {-1.05f + 1.05f * float(w), h * 0.55f, 1.11f}, {0.55f, 0.7f, 0.04f}, "d5a46b");
            glowing(win, "d5a46b")->set_name("Window");
        }
        slab(block, {1.1f, h + 0.9f, -0.3f}, {0.5f, 1.8f, 0.5f}, pale)->set_name("Chimney");
        for (int m = 1; m <= 3; ++m)
            slab(block, {0, h * 0.25f * float(m), 1.115f}, {3.6f, 0.04f, 0.02f}, leaf)->set_name("Mortar");
        slab(block, {0, h + 0.06f, 0}, {3.8f, 0.12f, 2.4f}, pale)->set_name("Trim");
        for (int side : {-1, 1}) slab(block, {side * 1.8f, h / 2, 1.1f}, {0.1f, h, 0.1f}, pale)->set_name("Trim");
        // Added to the world and not to the block, hence the block's x is repeated, plus 1.6.
        gear_tree({-12.0f + 6.0f * float(k) + 1.6f, g, -1.6f}, 1.1);
    }
    // The clock tower at the back, showing three o'clock.
    Pivot* tower = add_pivot("ClockTower", {0, g, -7.0f});
    slab(tower, {0, 3.5f, 0}, {2.4f, 7.0f, 2.0f}, stone);
    const glm::vec3 face{0, 5.6f, 1.05f};
    b->ring(tower, face, 0.85, 0.1, gold)->set_rotation({PI_F / 2, 0, 0});
    for (int k = 0; k < 12; ++k) {
        // Sine for x and cosine for y start at the top and go clockwise: k = 0 is twelve o'clock,
        // and k = 3 is at the right.
        const float a = 2 * PI_F * float(k) / 12;
        slab(tower, face + glm::vec3(0.66f * std::sin(a), 0.66f * std::cos(a), 0), {0.08f, 0.16f, 0.04f}, pale)
            ->set_name("HourMark");
    }
    // A hand is centred half its length from the middle, so its inner end meets the centre. The
    // two hands have different depths to keep their faces apart.
    slab(tower, face + glm::vec3(0, 0.25f, 0.03f), {0.07f, 0.5f, 0.04f}, gold)->set_name("Hand");  // minutes at 12
    slab(tower, face + glm::vec3(0.2f, 0, 0.05f), {0.4f, 0.08f, 0.04f}, gold)->set_name("Hand");   // hours at 3
    // Plates 2.3 wide at steps of 2.5 leave gaps of 0.2.
    for (int k = 0; k < 12; ++k)
        slab(this, {-13.75f + 2.5f * float(k), g + 0.03f, 0.6f}, {2.3f, 0.06f, 1.4f}, k % 2 ? pale : stone)
            ->set_name("FloorPlate");
}

void WorldDioramaV6::ghost_cathedral() {
    sky_disc("Moon", {-10.5f, 6.8f, -12.2f}, 3.6f, "a8c5de");
    const glm::vec3 ip{0, 0, -2}, is{32, 2.6f, 8};
    island(ip, is, true);
    const float g = float(ground(ip, is));
    for (int k = 0; k < 5; ++k) {
        const float x = -11.0f + 5.5f * float(k);
        arch({x, g, -4.5f}, 1.6);
        spike(this, {x, g + 5.0f, -4.5f}, 0.7, 2.4, stone)->set_name("Spire");
        if (k % 2 == 0) crystal({x, g, -2.6f}, 1.1);
    }
    for (int k = 0; k < 13; ++k) {
        // A local named stone would hide the member colour that the cross below uses.
        Pivot* stone_ = add_pivot("Headstone", {-13.2f + 2.2f * float(k), g, -0.4f + 0.5f * float(k % 2)});
        slab(stone_, {0, 0.45f, 0}, {0.55f, 0.9f, 0.18f}, pale);
        slab(stone_, {0, 0.62f, 0.1f}, {0.42f, 0.08f, 0.04f}, stone);
        slab(stone_, {0, 0.6f, 0.1f}, {0.08f, 0.4f, 0.04f}, stone);
        // The same k % 2 shift as the headstone keeps each lantern 0.8 in front of its stone.
        lantern({-13.2f + 2.2f * float(k), g, 0.4f + 0.5f * float(k % 2)});
    }
}

void WorldDioramaV6::volcanoes() {
    const std::array<glm::vec3, 3> cones = {{{-9.0f, 0, -6.5f}, {0, 0, -7.5f}, {9.0f, 0, -6.5f}}};
    const std::array<float, 3> heights = {5.0f, 7.2f, 5.4f};
    for (size_t k = 0; k < cones.size(); ++k) {
        const float h = heights[k], r = 0.75f * h;
        const glm::vec3 c = cones[k];
        // The centre at h / 2 - 1 puts the foot at -1, the height of the lava lake, and the top at
        // h - 1, where the rim goes.
        shaped(this, "Volcano", mesh::cylinder(0.22f * r, r, h, 11), b->mat(stone), c + glm::vec3(0, h / 2 - 1, 0));
        auto* rim = b->ring(this, c + glm::vec3(0, h - 1, 0), 0.22 * r, 0.12, "ffb852");
        rim->set_material_override(unlit("ffb852"));
        rim->set_name("CraterRim");
        auto* disc = ball(this, c + glm::vec3(0, h - 1.02f, 0), {0.4f * r, 0.05f, 0.4f * r}, "ffd177");
        disc->set_material_override(unlit("ffd177"));
        disc->set_name("LavaDisc");
        // The river runs down the front slope.
        const float slope = std::atan2(r - 0.22f * r, h);
        auto* river = slab(this, c + glm::vec3(0, h / 2 - 1, 0.5f * (r + 0.22f * r) + 0.03f), {0.35f, h * 1.02f, 0.06f}, "dc6536");
        river->set_rotation({slope, 0, 0});
        river->set_material_override(unlit("dc6536"));
        river->set_name("LavaRiver");
    }
    auto* lake = ball(this, {0, -1.0f, -1.0f}, {30.0f, 0.1f, 6.5f}, "ffb35b");
    lake->set_material_override(unlit("ffb35b"));
    lake->set_name("LavaLake");
    // Different factors for x and z keep the glints from lining up. Their height of -0.93 is just
    // above the lake's centre at -1.
    for (int k = 0; k < 24; ++k) {
        const float x = -14.0f + 28.0f * std::fmod(0.618034f * float(k) + 0.2f, 1.0f);
        const float z = -3.6f + 5.2f * std::fmod(0.381966f * float(k) + 0.7f, 1.0f);
        auto* gl = ball(this, {x, -0.93f, z}, {0.3f, 0.04f, 0.12f}, k % 2 ? "f9ad60" : "ffc66a");
        gl->set_material_override(unlit(k % 2 ? "f9ad60" : "ffc66a"));
        gl->set_name("Glint");
    }
    for (int k = 0; k < 11; ++k) {
        // Heights stay between 1.4 and 2.3: column 0 gets 1.4 and column 1 about 2.25.
        const float h = 1.4f + 0.9f * std::abs(std::sin(1.9f * float(k)));
        const float x = -15.0f + 3.0f * float(k);
        Pivot* col = add_pivot("BasaltColumn", {x, -1.0f, 1.6f + 0.6f * float(k % 2)});
        shaped(col, "Column", mesh::cylinder(0.55f, 0.55f, h, 6), b->mat(stone), {0, h / 2, 0});
        // Slightly wider than the column, so the sides of the two do not coincide.
        shaped(col, "ColumnTop", mesh::cylinder(0.56f, 0.56f, 0.08f, 6), b->mat(pale), {0, h + 0.04f, 0});
        for (int c = 0; c < 2; ++c) slab(col, {0.15f - 0.3f * float(c), h * (0.35f + 0.3f * float(c)), 0.5f}, {0.04f, 0.35f, 0.03f}, "2a2026")->set_name("Crack");
    }
    // The puffs start just above the middle crater, whose top is at 7.2 - 1 = 6.2, and grow from
    // 0.8 to 1.7 as they rise and drift back.
    for (int k = 0; k < 7; ++k) {
        const float u = float(k) / 6.0f;
        ball(this, {0.6f * std::sin(3.0f * u), 6.6f + 2.2f * u, -7.5f - 0.4f * u}, glm::vec3(0.8f + 0.9f * u), "8a7f8c")
            ->set_name("Smoke");
    }
    for (int k = 0; k < 23; ++k) {
        const float x = -12.0f + 24.0f * std::fmod(0.7548f * float(k) + 0.05f, 1.0f);
        const float y = 0.4f + 7.5f * std::fmod(0.5698f * float(k) + 0.3f, 1.0f);
        auto* e = ball(this, {x, y, -3.0f - 2.0f * std::fmod(0.31f * float(k), 1.0f)}, glm::vec3(0.08f), "ffc66a");
        e->set_material_override(unlit("ffc66a"));
        e->set_cast_shadow(false);
        e->set_name("Ember");
    }
}

void WorldDioramaV6::royal_keep() {
    const glm::vec3 ip{0, 0, -2.5f}, is{26, 2.8f, 8};
    island(ip, is, true);
    const float g = float(ground(ip, is));
    slab(this, {0, g + 2.8f, -6.0f}, {7.0f, 5.6f, 2.6f}, stone)->set_name("Keep");
    for (int k = 0; k < 5; ++k) {
        // Even towers are 6.0 tall; odd ones are 4.2 and stand 0.8 further back.
        const float x = -10.0f + 5.0f * float(k), h = k % 2 ? 4.2f : 6.0f;
        Pivot* t = add_pivot("Tower", {x, g, -4.2f - 0.8f * float(k % 2)});
        shaped(t, "TowerBody", mesh::cylinder(0.9f, 0.9f, h, 12), b->mat(stone), {0, h / 2, 0});
        spike(t, {0, h + 0.8f, 0}, 1.15, 1.6, "a77791")->set_name("Roof");
        // The roof ends at h + 1.6, which is where the pole, 1.0 long, begins.
        slab(t, {0, h + 2.1f, 0}, {0.06f, 1.0f, 0.06f}, gold)->set_name("Pole");
        slab(t, {0.32f, h + 2.4f, 0}, {0.6f, 0.32f, 0.03f}, "f0bd79")->set_name("Pennant");
    }
    arch({0, g, -3.2f}, 1.9);
    // The back step is the tallest. Step 0 is 0.9 high with its centre at g + 0.45, step 8 is 0.1
    // high at g + 0.05, so they share one base. The depth equals the spacing of 0.36, which leaves
    // no gaps.
    for (int k = 0; k < 9; ++k)
        slab(this, {0, g + 0.05f + 0.05f * float(8 - k), -2.4f + 0.36f * float(k)}, {2.6f, 0.1f + 0.1f * float(8 - k), 0.36f}, pale)
            ->set_name("Step");
    for (int side : {-1, 1}) {
        // The keep's front wall is at -6.0 + 1.3 = -4.7, so a cloth 0.04 thick centred at -4.68
        // rests against it. Moving the keep means moving this too.
        Pivot* tp = add_pivot("Tapestry", {side * 2.4f, g + 3.2f, -4.68f});
        slab(tp, {0, 0, 0}, {1.1f, 2.2f, 0.04f}, "b27089");
        b->ring(tp, {0, 0.3f, 0.04f}, 0.26, 0.06, gold)->set_rotation({PI_F / 2, 0, 0});
    }
}

}  // namespace pz
