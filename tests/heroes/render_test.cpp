// Character views drawn with real GL (software GL under Xvfb): the frame
// shape and where the feet land, the cadence, isolation of views, and a
// contact sheet of every skin written under the build's test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "engine/io/image.hpp"
#include "hero_fixture.hpp"
#include "hero_render_fixture.hpp"
#include "heroes/legacy_face.hpp"

namespace pz {
namespace {

using test::channel;
using test::luminance;

using HeroRender = test::ViewStage;

int alpha(const Image& img, int x, int y) { return channel(img.pixel(x, y), 3); }

// The lowest and highest rows holding a solid pixel; -1 when none.
std::pair<int, int> solid_rows(const Image& img) {
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (alpha(img, x, y) >= 128) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

bool corners_clear(const Image& img) {
    for (int x : {0, img.width - 1})
        for (int y : {0, img.height - 1})
            if (alpha(img, x, y) != 0) return false;
    return true;
}

TEST_F(HeroRender, DefaultViewIsTallWithClearCornersAndFeetWhereASquareRenderHasThem) {
    CatView* v = add_view(24);
    frame();
    const Image tall = v->read_back();
    ASSERT_EQ(tall.width, 256);
    ASSERT_EQ(tall.height, 320);
    EXPECT_TRUE(corners_clear(tall));
    const auto [top, feet] = solid_rows(tall);
    ASSERT_GE(top, 0);
    EXPECT_GT(top, 320 / 8) << "the headroom lies above the figure";
    EXPECT_LT(feet, 319) << "the feet stand inside the frame";

    // The same camera width on a square frame, not raised.
    v->set_size(256, 256);
    v->stage_camera()->translate_local({0, -0.40625f, 0});
    v->request_frame();
    frame();
    const Image square = v->read_back();
    ASSERT_EQ(square.height, 256);
    const auto [square_top, square_feet] = solid_rows(square);
    EXPECT_NEAR(320 - feet, 256 - square_feet, 1) << "the feet keep their distance from the bottom edge";
    EXPECT_NEAR(feet - top, square_feet - square_top, 1) << "same scale";
}

// The sculpted parts that worn parts may cover, and every mesh node under n.
const char* const COVERED_PARTS[] = {"body", "armL", "armR", "legL", "legR", "head"};
void mesh_nodes(Node* n, std::vector<MeshNode*>& out) {
    for (const auto& c : n->children()) {
        if (auto* m = dynamic_cast<MeshNode*>(c.get())) out.push_back(m);
        mesh_nodes(c.get(), out);
    }
}

TEST_F(HeroRender, PartsLeaveOutWhatTheirWornPartsHideAndDrawTheSamePicture) {
    // The benchmark's dressed figures, posed running, drawn as the player draws them.
    // Each with the triangles at least left out: a belly or shoes only, or a shirt, shorts and sleeves too.
    const std::pair<int, size_t> cases[] = {{24, 1}, {30, 500}, {36, 500}, {42, 1}, {48, 500}};
    std::vector<Image> cells;
    for (const auto& [id, least] : cases) {
        SCOPED_TRACE(id);
        CatView* v = add_view(id, 192, {{"hat", "crown"}, {"wings", "bat"}});
        v->set_msaa(0);
        ASSERT_TRUE(v->cat && v->cat->is_mesh_figure());
        v->cat->pose(0.4, "run", 0.0, 1.0, 1.0 / 30.0);
        const Image cut = render(v);
        std::vector<MeshNode*> nodes;
        mesh_nodes(v->cat, nodes);
        size_t fewer = 0;
        for (MeshNode* m : nodes) {
            if (m->marker() != AnimalModel::PART_MARK ||
                std::find(std::begin(COVERED_PARTS), std::end(COVERED_PARTS), m->name()) == std::end(COVERED_PARTS))
                continue;
            const Mesh::Ptr& whole = v->cat->v126.meshes.at(m->name());
            ASSERT_LE(m->mesh()->triangle_count(), whole->triangle_count()) << m->name();
            fewer += whole->triangle_count() - m->mesh()->triangle_count();
            m->set_mesh(whole);
        }
        EXPECT_GE(fewer, least);
        const Image whole = render(v);
        const test::Apart apart = test::pixels_apart(cut, whole, 0, true);
        EXPECT_GT(apart.counted, 5000) << "the figure is drawn";
        EXPECT_EQ(apart.apart, 0);
        cells.push_back(cut);
        cells.push_back(whole);
        v->free_now();
    }
    // Each figure as drawn beside it with every triangle, for a look.
    EXPECT_TRUE(io::save_png(test::sheet_of(cells, 2), test::output_dir() + "/heroes_covered_parts.png"));
    // Every skin in its own look (capes, coats, vests, pants, props), seen from behind too.
    for (int id = 24; id < 54; ++id)
        for (float turn : {0.0f, 3.14159265f}) {
            SCOPED_TRACE(::testing::Message() << id << " turned " << turn);
            CatView* v = add_view(id, 160);
            v->set_msaa(0);
            ASSERT_TRUE(v->cat && v->cat->is_mesh_figure());
            v->cat->set_rotation({0, turn, 0});
            const Image cut = render(v);
            std::vector<MeshNode*> nodes;
            mesh_nodes(v->cat, nodes);
            for (MeshNode* m : nodes)
                if (m->marker() == AnimalModel::PART_MARK &&
                    std::find(std::begin(COVERED_PARTS), std::end(COVERED_PARTS), m->name()) != std::end(COVERED_PARTS))
                    m->set_mesh(v->cat->v126.meshes.at(m->name()));
            // A few pixels where parts meet (legs in trousers) may come out a few levels apart;
            // none by more than 24, so nothing shows through and the outline stays.
            const Image whole = render(v);
            EXPECT_GT(test::pixels_apart(cut, whole, 0, true).counted, 2000);
            EXPECT_LT(test::pixels_apart(cut, whole, 0, true).share(), 0.002);
            EXPECT_EQ(test::pixels_apart(cut, whole, 24, false).apart, 0);
            v->free_now();
        }
}

TEST_F(HeroRender, RenderSizesFollowTheWidth) {
    for (int w : {192, 128, 64}) {
        CatView* v = add_view(30, w);
        frame();
        const Image img = v->read_back();
        EXPECT_EQ(img.width, w);
        EXPECT_EQ(img.height, CatView::height_for(w));
        EXPECT_TRUE(corners_clear(img)) << w;
        EXPECT_GE(solid_rows(img).first, 0) << w;
        v->free_now();
    }
}

TEST_F(HeroRender, ExactlyOneFramePerRequest) {
    CatView* v = add_view(42, 160);
    frame();
    ASSERT_EQ(v->draw_count(), 1u);
    ASSERT_NE(v->texture_id(), 0u);
    const uint64_t revision = v->texture_revision();
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(v->draw_count(), 1u);
    EXPECT_EQ(v->texture_revision(), revision);
    for (int k = 1; k <= 3; ++k) {
        v->cat->pose(0.1 * k, "idle", 0.0, k % 2 ? 1.0 : -1.0, 0.05);
        v->set_update_mode(UpdateMode::Once);
        frame();
        frame();
        EXPECT_EQ(v->draw_count(), 1u + k);
        EXPECT_EQ(v->texture_revision(), revision + k);
    }
    // A replaced figure is not drawn until asked.
    const Image before = v->read_back();
    v->replace_cat(20);
    frame();
    EXPECT_EQ(v->draw_count(), 4u);
    EXPECT_EQ(v->read_back().rgba, before.rgba);
    v->request_frame();
    frame();
    EXPECT_NE(v->read_back().rgba, before.rgba);
}

TEST_F(HeroRender, TwoViewsNeverShowEachOthersFigures) {
    CatView* duck = add_view(20, 128);
    frame();
    const Image alone = duck->read_back();
    CatView* penguin = add_view(21, 128);
    duck->request_frame();
    frame();
    EXPECT_EQ(duck->read_back().rgba, alone.rgba) << "the other view's figure changes nothing here";
    const Image other = penguin->read_back();
    ASSERT_EQ(other.width, 128);
    EXPECT_NE(other.rgba, alone.rgba);
    // The duck's yellow is in its own view only (the penguin's beak and feet are orange).
    auto yellow = [](const Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint32_t p = img.pixel(x, y);
                n += channel(p, 3) > 128 && channel(p, 1) > 195 && channel(p, 2) < 130 &&
                     channel(p, 0) - channel(p, 1) < 45;
            }
        return n;
    };
    EXPECT_GT(yellow(alone), 500);
    EXPECT_LT(yellow(other), 5);
}

// ---- the contact sheet ------------------------------------------------------------------------

struct Cell {
    int id;
    Image lit;        // as the game shows it
    Image mouthless;  // the same with every mouth hidden: costume and face must tell skins apart
    Image flat;       // every piece unshaded in its own colour: which surface covers which pixel
};

// Every piece of the figure drawn unshaded in its own colour (a painted
// surface in its painted colours, a face image in its own pixels).
void flatten(Node* n) {
    for (const auto& c : n->children()) {
        if (auto* m = dynamic_cast<MeshNode*>(c.get())) {
            auto flat = m->material()->duplicate();
            flat->unshaded = true;
            flat->emission_enabled = false;
            m->set_material_override(flat);
        }
        flatten(c.get());
    }
}

std::string hex_of(uint32_t p) { return strf("%06x", unsigned(p >> 8)); }

// Whether a pixel is the colour within `levels` on every channel (mesh
// figures bake their shading into the vertex colours, so even the flat
// picture varies across the fur).
bool near_colour(uint32_t p, const Color& c, int levels) {
    const float want[3] = {c.r * 255, c.g * 255, c.b * 255};
    for (int k = 0; k < 3; ++k)
        if (std::fabs(float((p >> (24 - 8 * k)) & 0xff) - want[k]) > float(levels) + 0.5f) return false;
    return true;
}

TEST_F(HeroRender, ContactSheetOfEverySkin) {
    constexpr int RES = 160, COLUMNS = 9;
    const int cell_h = CatView::height_for(RES);
    std::vector<Cell> cells;
    for (int id = 0; id < AnimalModel::SKIN_COUNT; ++id) {
        CatView* v = add_view(id, RES);
        frame();
        Cell c{id, v->read_back(), {}, {}};
        for (auto& [name, mouth] : v->cat->mouths) mouth->hide();
        v->request_frame();
        frame();
        c.mouthless = v->read_back();
        flatten(v->cat);
        v->request_frame();
        frame();
        c.flat = v->read_back();
        cells.push_back(std::move(c));
        v->free_now();
    }

    std::vector<Image> lit;
    for (const Cell& c : cells) lit.push_back(c.lit);
    const Image sheet = test::sheet_of(lit, COLUMNS);
    const std::string path = test::output_dir() + "/heroes_contact_sheet.png";
    ASSERT_TRUE(io::save_png(sheet, path));
    std::printf("[contact] %zu cells written to %s\n", cells.size(), path.c_str());

    ASSERT_EQ(cells.size(), 54u);
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(c.lit.width, RES);
        ASSERT_EQ(c.lit.height, cell_h);
        EXPECT_TRUE(corners_clear(c.lit));
        // The surface that covers the most of the figure is the fur.
        const std::string fur = AnimalModel::fur_of(c.id);
        const Color fur_colour = Color::hex(fur);
        const int levels = c.id < AnimalModel::FIRST_HERO_SKIN ? 0 : 24;
        int fur_cover = 0;
        std::map<std::string, int> cover;
        int solid = 0;
        for (int y = 0; y < cell_h; ++y)
            for (int x = 0; x < RES; ++x)
                if (channel(c.flat.pixel(x, y), 3) == 255) {
                    ++solid;
                    ++cover[hex_of(c.flat.pixel(x, y))];
                    fur_cover += near_colour(c.flat.pixel(x, y), fur_colour, levels);
                }
        EXPECT_GT(solid, RES * cell_h / 8) << "a figure fills a good part of its cell";
        const auto top = std::max_element(cover.begin(), cover.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
        ASSERT_NE(top, cover.end());
        if (c.id < AnimalModel::FIRST_HERO_SKIN) {
            // The pale cat's and the bunny's face rig tints its fur surfaces a little.
            Color expected = Color::hex(fur);
            if (LegacyFace::supports(c.id))
                expected = expected * LegacyFace::profile_for(c.id, fur, AnimalModel::cream_of(c.id))->fur->albedo;
            const Color got = Color::hex(top->first);
            EXPECT_TRUE(top->first == fur || (std::abs(got.r - expected.r) < 1.5f / 255 &&
                                              std::abs(got.g - expected.g) < 1.5f / 255 &&
                                              std::abs(got.b - expected.b) < 1.5f / 255))
                << "the fur is the dominant colour: " << top->first << " for " << fur;
        } else {
            // A hero's costume may cover more than its fur, but the fur still shows plainly.
            // Sculpted costume shells sit closer round the body than primitive ones and cover a little more.
            EXPECT_GT(fur_cover, solid / 25) << "the fur shows";
        }
        // Lit: across the fur the picture runs from shade to light, around the fur's own colour.
        float lo = 255, hi = 0;
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = 0; y < cell_h; ++y)
            for (int x = 0; x < RES; ++x) {
                const uint32_t f = c.flat.pixel(x, y), p = c.lit.pixel(x, y);
                if (channel(f, 3) != 255 || !near_colour(f, fur_colour, levels) || channel(p, 3) != 255) continue;
                lo = std::min(lo, luminance(p));
                hi = std::max(hi, luminance(p));
                for (int k = 0; k < 3; ++k) sum[k] += channel(p, k);
                ++n;
            }
        ASSERT_GT(n, 0);
        EXPECT_GT(hi - lo, 20.0f) << "shading across the fur";
        const Color want = Color::hex(fur);
        const float wants[3] = {want.r * 255, want.g * 255, want.b * 255};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / n, wants[k], 48.0) << "channel " << k;
    }

    // Every pair of skins differs plainly even with the mouths hidden.
    double closest = 1.0;
    std::pair<int, int> closest_pair{-1, -1};
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j) {
            const double share = test::pixels_apart(cells[i].mouthless, cells[j].mouthless, 24, true).share();
            if (share < closest) closest = share, closest_pair = {cells[i].id, cells[j].id};
            EXPECT_GE(share, 0.03) << "skins " << cells[i].id << " and " << cells[j].id;
        }
    std::printf("[contact] closest pair without mouths: skins %d and %d, %.1f %% of their pixels apart\n",
                closest_pair.first, closest_pair.second, closest * 100);

    // Skins that differ in species, fur, cream or shoes differ on screen;
    // those told apart only by face or clothes are listed.
    AnimalModel probe;
    auto key = [&](int id) {
        const SkinLook l = probe._skin_look(id);
        return std::make_tuple(AnimalModel::species_for_skin(id), AnimalModel::fur_of(id), AnimalModel::cream_of(id),
                               l.shoes);
    };
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j) {
            const int apart = test::pixels_apart(cells[i].lit, cells[j].lit, 2, false).apart;
            if (key(cells[i].id) != key(cells[j].id)) {
                EXPECT_GT(apart, 0) << "skins " << cells[i].id << " and " << cells[j].id;
            } else {
                std::printf("[contact] skins %d and %d share species, fur, cream and shoes: %d pixels apart\n",
                            cells[i].id, cells[j].id, apart);
            }
        }
}

}  // namespace
}  // namespace pz
