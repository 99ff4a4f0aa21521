// Level frames drawn by the real renderer under Xvfb keep their picture
// while the renderer and the world's drawing learn to draw them more
// cheaply: probes across frames of levels 1, 13 and 25 (and level 1 in the
// older world look) must stay within one level per channel of the picture as
// it was drawn before those savings, written down here as numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "interface/interface.hpp"
#include "play/backdrop.hpp"
#include "play/level_scenery.hpp"
#include "play/player.hpp"
#include "play/world_art_v126.hpp"
#include "shell/asset_depot.hpp"
#include "shell/backend_host.hpp"

namespace pz {
namespace {

// 16 × 9 probes, at the centres of 80 px cells, row by row (0xRRGGBB).
constexpr int COLS = 16, ROWS = 9, CELL = 80;
using Probes = uint32_t[ROWS * COLS];

// The level here is an index from 0, so level 13 is 12, unlike the level number in Scene below.
// The table is held by reference to an array of fixed size, so one with the wrong number of probes
// does not compile.
struct Frame {
    const char* name;
    int level;
    bool world_art;
    const Probes& want;
};

// clang-format off
constexpr Probes LEVEL_1 = {
    0x3a4e7f,0x9a7cf5,0x192e63,0x192e63,0x192e63,0x192e63,0x192e63,0x192e63,0x192e63,0x192e63,0x192e63,0x293f72,0x32477a,0x3fb6f0,0xff7a8f,0x192e63,
    0x649a93,0x9a7cf5,0x2c447a,0x2c447a,0x2c447a,0x1c346a,0x1c346a,0x1c346a,0x1c346a,0x1c346a,0x263d72,0x42598b,0xa0a9cf,0x3fb6f0,0xff7a8f,0x1c346a,
    0x418378,0x489179,0x203a73,0x304a82,0x203a73,0x203a73,0x203a73,0x203a73,0x304a81,0x475e91,0x3c5488,0x476092,0xb0c1de,0x476092,0x29437a,0x203a73,
    0x24427f,0x24427f,0x6370a3,0x24427f,0x24427f,0x24427f,0x24427f,0x24427f,0x2a4884,0x264381,0x24427f,0x4b6398,0xffd369,0xffd369,0x24427f,0x33508a,
    0x2d4d83,0x375a8e,0xe59e5e,0x2d4d83,0x375a8e,0x2d4d83,0x445f8c,0x445f8c,0x375a8e,0x445f8c,0xf6cd79,0x496498,0x375a8e,0x33558e,0x33558e,0x375a8e,
    0x62b852,0x72d65f,0x5aab51,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x62b852,0x62b852,0x62b852,0x72d65f,0x72d65f,0x72d65f,
    0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xbead9c,0xbead9c,0xdcb98a,
    0xdcb98a,0xbead9c,0xafa192,0xbead9c,0xbead9c,0xdcb98a,0xdcb98a,0xbb9d75,0xdcb98a,0xdcb98a,0xbb9d75,0xdcb98a,0xdcb98a,0xafa192,0xbead9c,0xdcb98a,
    0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a,0xdcb98a
};
// Entry i of row j is the pixel at (80 i + 40, 80 j + 40): the second value of the first row,
// 0x9a7cf5, was read at (120, 40).
constexpr Probes LEVEL_13 = {
    0x2c1c58,0x9a7cf5,0x1c0f45,0x23184d,0x241a4f,0x1c0f45,0x1c0f45,0x1c0f45,0x30205e,0x2c1c58,0x1c0f45,0x1c0f45,0x1c0f45,0x3fb6f0,0xff7a8f,0x2c1c58,
    0x2e1d5b,0x9a7cf5,0x24174f,0x363066,0x3a356a,0x281d55,0x271a54,0x271a54,0x5f8ab0,0x332261,0x1f124a,0x1f124a,0x2b1b55,0x3fb6f0,0xff7a8f,0x2e1d5b,
    0x301f5e,0x22144f,0x251853,0x373068,0x3a346c,0x291e59,0x22144f,0x271f60,0x2b2264,0x352367,0x22144f,0x2a1b5e,0x2b1c5f,0x2b1c5f,0x291b58,0x301f5e,
    0x322063,0x2c1d62,0x6b4fa8,0x291b5b,0x2a1d5d,0x261758,0x261758,0x261758,0x322063,0x362469,0x261758,0x2c1d62,0x2c1d62,0x2c1d62,0x261758,0x322063,
    0x8884b3,0x35266b,0xe59e5e,0x36256a,0x36256a,0x36256a,0x47346b,0x36256a,0x4d3971,0x3d2c71,0x47346b,0x35266b,0x46356c,0x35266b,0x36256a,0x3d2b70,
    0x7bc3db,0x8fe3ff,0x71b5ce,0x8fe3ff,0x8fe3ff,0x8fe3ff,0x8fe3ff,0x8fe3ff,0x8fe3ff,0x8fe3ff,0x7bc3db,0x7bc3db,0x7bc3db,0x8fe3ff,0x8fe3ff,0x3c2d72,
    0xa497cf,0xa497cf,0xada1d4,0xa497cf,0xa497cf,0xada1d4,0xa497cf,0xa497cf,0xada1d4,0xa497cf,0xa497cf,0xada1d4,0xa497cf,0xa39dbb,0xa8a2be,0x3c3372,
    0xa497cf,0x938ea6,0xa39dbb,0xa39dbb,0x938ea6,0xa497cf,0xa497cf,0x8076a1,0xa497cf,0xa497cf,0x8076a1,0xa497cf,0xa497cf,0x938ea6,0xa39dbb,0x4f4288,
    0xada1d4,0x8076a1,0xa497cf,0xada1d4,0x8076a1,0xa497cf,0xada1d4,0x8076a1,0xa497cf,0xada1d4,0x8076a1,0xa497cf,0xada1d4,0x8076a1,0xa497cf,0x5b4596
};
// In the top row 0x9a7cf5, 0x3fb6f0 and 0xff7a8f stand at the same places in all four tables:
// those pixels do not follow the level. A change to what is drawn there moves every table at once,
// while a change to one world's art moves only its own.
constexpr Probes LEVEL_25 = {
    0x5a2d79,0x9a7cf5,0x5a2d79,0x966ea6,0x5a2d79,0x5a2d79,0x5a2d79,0x5a2d79,0x8b639d,0x5a2d79,0x5a2d79,0x5a2d79,0x5a2d79,0x3fb6f0,0xff7a8f,0x5a2d79,
    0x683682,0x9a7cf5,0xa077ac,0xa077ac,0xa077ac,0xc4629b,0x683682,0xc4629b,0x956ca5,0xc4629b,0x683682,0x683682,0x6a3a85,0x3fb6f0,0xff7a8f,0xa47ca9,
    0x783f8d,0xb590ad,0xaa7fb4,0x783f8d,0x783f8d,0xca659d,0x783f8d,0x3f2b6f,0x392c68,0x754186,0x783f8d,0xca659d,0xa67aac,0x936499,0xb289b6,0xad83b3,
    0x914f96,0x914f96,0x6b4fa8,0x914f96,0x914f96,0x784488,0xac76af,0x784488,0x914f96,0x784488,0x914f96,0x784488,0xb283a6,0xbc92aa,0xb588a7,0xa671a1,
    0xb0659d,0xb0659d,0xe59e5e,0xb0659d,0xb0659d,0x794689,0x845288,0x794689,0x845288,0x794689,0x794689,0x845288,0xcca0af,0xe3cfc8,0xd0a6b2,0xc28ba9,
    0xdb739d,0xff86b6,0xc86d95,0xff86b6,0xff86b6,0xff86b6,0xff86b6,0xff86b6,0xff86b6,0xff86b6,0xdb739d,0xdb739d,0xdb739d,0xff86b6,0xddaab1,0xd797ab,
    0xf0b4d0,0xe3c2ff,0xf0b4d0,0xf0b4d0,0xe3c2ff,0xf0b4d0,0xf0b4d0,0xe3c2ff,0xf0b4d0,0xf0b4d0,0xe3c2ff,0xf0b4d0,0xf0b4d0,0xc0b1d2,0x9f82a1,0x9a5c97,
    0xf0b4d0,0xc7abbc,0xc7abbc,0xc7abbc,0xc7abbc,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xc7abbc,0xc7b5c5,0xbf77a5,
    0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xf0b4d0,0xb95ea2,0xbd61a3
};
// The same level and the same moment as LEVEL_1, with the newer world art switched off: the first
// probe goes from 0x3a4e7f to 0x404e72, while the ground's edge in the sixth row keeps its
// colours.
constexpr Probes LEVEL_1_OLDER_LOOK = {
    0x404e72,0x9a7cf5,0x404e72,0x404e72,0x404e72,0x404e72,0x404e72,0x404e72,0x404e72,0x404e72,0x404e72,0x556485,0x606e8f,0x3fb6f0,0xff7a8f,0x404e72,
    0x6a9e92,0x9a7cf5,0x596c93,0x596c93,0x596c93,0x475a81,0x475a81,0x475a81,0x475a81,0x475a81,0x52648a,0x7284a6,0xd6daf1,0x3fb6f0,0xff7a8f,0x475a81,
    0x579684,0x58a083,0x4f648e,0x60759e,0x4f648e,0x4f648e,0x4f648e,0x4f648e,0x60759d,0x60759d,0x596e97,0x778caf,0xe6f1ff,0x778baf,0x596d96,0x4f648e,
    0x566f9d,0x566f9d,0x6d7aa9,0x566f9d,0x566f9d,0x566f9d,0x566f9d,0x566f9d,0x5b74a1,0x58709e,0x566f9d,0x6880a9,0xffd369,0xffd369,0x566f9d,0x647ca7,
    0x607ca2,0x6986ac,0xe59e5e,0x607ca2,0x6986ac,0x607ca2,0x7288a8,0x7288a8,0x6986ac,0x7288a8,0xf6cd79,0x6582ad,0x6986ac,0x6582ad,0x6582ad,0x6986ac,
    0x62b852,0x72d65f,0x5aab51,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x72d65f,0x62b852,0x62b852,0x62b852,0x72d65f,0x72d65f,0x72d65f,
    0xead2a9,0xe9cfa3,0xead0a5,0xead0a5,0xead0a5,0xead2a9,0xead0a5,0xead0a5,0xead0a5,0xead2a9,0xead2a9,0xead0a5,0xead0a5,0xc4b8a8,0xc4b9aa,0xe9cfa3,
    0xe9cfa3,0xc4b7a7,0xaea498,0xc4b8a8,0xc4b7a7,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xead0a5,0xe9cfa3,0xc4b7a7,0xc4b9aa,0xe9cfa3,
    0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3,0xe9cfa3
};
// clang-format on

int channel_gap(uint32_t a, uint32_t b) {
    // The largest difference of the three channels, not their sum: 0x102030 against 0x112e30
    // differs by 1, 14 and 0 and gives 14. Each channel is turned into an int before subtracting,
    // since an unsigned difference below zero would wrap to a huge number.
    int gap = 0;
    for (int shift : {16, 8, 0}) gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return gap;
}

// A scene held still: the world's picture loaded before the level starts,
// the hero on the second ground block with the gap and its pit in view, the
// HUD hidden (its texts are not the world's) and a fixed number of frames of
// the fake clock. A 12 × 8 grid of probes, and a few on weather particles.
struct Probe {
    int x, y;
    uint32_t rgb;  // 0xRRGGBB
};

// The grid: first probe, spacing and count, across and down.
constexpr int GRID_X0 = 40, GRID_DX = 100, GRID_NX = 12, GRID_Y0 = 25, GRID_DY = 95, GRID_NY = 8;

// The grid is a vector, so its length is not checked by the compiler; the test compares it with 12
// × 8 = 96 before reading it. The extra probes are compared with a wider tolerance than the grid.
struct Scene {
    int level;  // level number
    std::vector<Probe> extra;  // places of the weather, given with their colours
    std::vector<uint32_t> grid;  // row by row
};

// Starts level `number` with its picture already loaded and holds the hero
// near the end of the second ground block; the HUD is hidden unless asked for.
void frame_of(testing::ShotWindow& w, int number, bool hud = false) {
    Game* g = w.game;
    g->store.data.settings.motion = true;
    // Going through the menu drops the scene before, so each scene starts from the same state
    // although they share one window.
    g->show_menu();
    w.run(2);
    // The cast also covers a number of 0: -1 becomes the largest size_t and fails the comparison,
    // so the levels are never read out of range.
    ASSERT_LT(size_t(number - 1), g->levels.size());
    // Loaded on the menu page, where the weather's clock stands still.
    const std::string picture = Backdrop::picture_path(g->levels[size_t(number - 1)].world);
    // Loading takes real time while the frames run on a fake clock, hence the sleep of 5 ms a
    // turn, up to about 4 seconds in all. How many turns it takes differs from run to run, so this
    // wait must stay ahead of start_level, or the weather would be caught at a different moment
    // each time.
    for (int i = 0; i < 800 && !g->assets->texture_ready(picture); ++i) {
        w.run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    g->start_level(number - 1);
    // Read from the record in play, so the place follows the level's data. A level with fewer than
    // two ground blocks has no gap to look at and ends the helper here.
    const auto grounds = LevelScenery::grounds(*g->current);
    ASSERT_GE(grounds.size(), 2u);
    const Rect2 ground = grounds[1];
    // 140 px before the block's right end, with y on its top edge: a block from 800 to 1600 puts
    // the hero at x 1460, close enough to the gap to have it in view.
    g->player->teleport({ground.end().x - 140, ground.position.y});
    g->player->velocity = {};
    // Set once the hero stands in place with no speed left, so that the frames below cannot carry
    // him away from the spot the probes were read for.
    g->player->frozen = true;
    g->ui->set_visible(hud);
    // The count is part of the picture: the weather moves on with every frame, so another number
    // gives other colours at the weather probes. The ground height is written again before each
    // frame, so that the camera aims at the same height throughout, whatever a frame does to the
    // value.
    for (int i = 0; i < 150; ++i) {
        g->camera_ground_y = 560;
        w.run(1);
    }
}

// Zeros fill the number up to six digits, so 0xff12 becomes "0x00ff12". The HUD test relies on
// this: it cuts off the first two characters and expects exactly six digits for each colour.
std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%06x", v);
    return b;
}

// A pixel holds red in its top byte and alpha in its lowest; the shift drops alpha and leaves
// 0xRRGGBB, the form of the tables.
uint32_t rgb_at(const Image& img, int x, int y) { return img.pixel(x, y) >> 8; }

TEST(LevelFrameRender, AFrameKeepsItsPictureAtEveryProbe) {
    const Frame frames[] = {
        {"level1", 0, true, LEVEL_1},
        {"level13", 12, true, LEVEL_13},
        {"level25", 24, true, LEVEL_25},
        {"level1_older_look", 0, false, LEVEL_1_OLDER_LOOK},
    };
    // The switch is static and so shared with the other tests of the program; its value is kept
    // here and put back after the last frame.
    const bool was = WorldArt::enabled;
    testing::ShotWindow rig("level_frame");
    ASSERT_TRUE(rig.backend.is_open());
    rig.game->store.data.settings.motion = true;  // the frame as played, effects and all
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        // Set before the level starts, so that whatever is built for the level already follows the
        // chosen look.
        WorldArt::enabled = f.world_art;
        rig.game->start_level(f.level);
        // A fixed number of frames, since moving things reach a given place only after a given
        // count. Changing it means new tables.
        rig.run(40);
        const Image shot = rig.shot(f.name);
        // 16 × 80 is 1280 and 9 × 80 is 720. With a picture of another size the probes would fall
        // on other parts of the scene, or outside it.
        ASSERT_EQ(shot.width, COLS * CELL);
        ASSERT_EQ(shot.height, ROWS * CELL);
        int off = 0;
        std::string got;
        for (int j = 0; j < ROWS; ++j) {
            // Gathers what was drawn in the layout of the tables while comparing, so that a frame
            // with a difference can be printed whole and not just by its failing probes.
            got += "    ";
            for (int i = 0; i < COLS; ++i) {
                // The centre of the cell: i = 2 and j = 1 read the pixel at (200, 120).
                const uint32_t px = shot.pixel(i * CELL + CELL / 2, j * CELL + CELL / 2) >> 8;
                const uint32_t want = f.want[j * COLS + i];
                // One step per channel is allowed for rounding. A larger gap is recorded without
                // stopping, so one run lists all the places that changed.
                if (channel_gap(px, want) > 1) {
                    ++off;
                    ADD_FAILURE() << "probe (" << i * CELL + CELL / 2 << ", " << j * CELL + CELL / 2 << ") is " << std::hex
                                  << px << ", was " << want;
                }
                // Inside this loop the name is the text buffer and hides the helper function hex.
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%06x,", unsigned(px));
                got += hex;
            }
            got += "\n";
        }
        if (off > 0) std::fprintf(stderr, "%s as drawn now:\n%s", f.name, got.c_str());
    }
    WorldArt::enabled = was;
}

TEST(LevelFrameRender, AHeldSceneOverAGapKeepsItsPictureAndItsWeather) {
    // Each grid holds eight rows of twelve. The third value of the second row of level 1,
    // 0x455a8d, belongs to x = 40 + 2 × 100 = 240 and y = 25 + 95 = 120. The triples before a grid
    // are single pixels given by their own place and colour.
    const std::vector<Scene> scenes = {
        {1, {{250, 273, 0x728a93}, {1275, 397, 0xbccc82}, {640, 188, 0x9bb586}},
         {0x182c61, 0x182c61, 0x182c61, 0x456281, 0x182c61, 0x182c61, 0x182c61, 0x182c61, 0x192d62, 0x2b3f72, 0x273a6d, 0x182c61,
          0x529e7d, 0x5e948e, 0x455a8d, 0x2c447a, 0x1c346a, 0x30446f, 0x1c346a, 0x1c346a, 0x30477a, 0xa7b7d8, 0x75aba0, 0x3f5587,
          0x477f7f, 0x213b75, 0x4e5f89, 0x213b75, 0x213b75, 0xb9c6de, 0xb9c6de, 0x405482, 0x445782, 0x97c2c0, 0x5cab84, 0x41598d,
          0xf6cd79, 0x3c5583, 0x435e93, 0x2a4a84, 0xe5964a, 0x3c6593, 0x658887, 0x2a4a84, 0x36598d, 0x36598d, 0x4c7491, 0x4b6599,
          0x72d65f, 0x62b852, 0x72d65f, 0x72d65f, 0x62b852, 0x72d65f, 0x72d65f, 0x2d5084, 0x2d5084, 0x42688b, 0x547f8f, 0x659b88,
          0xc1a379, 0xdcb98a, 0xc2a379, 0xdcb98a, 0xe0c088, 0xc3a379, 0xdcb98a, 0x528199, 0x528099, 0x517f98, 0xdcb98a, 0xdcb98a,
          0xdcb98a, 0xdcb98a, 0xdcb98a, 0xdcb98a, 0xdcb98a, 0xdcb98a, 0xdcb98a, 0x528a9f, 0x528a9f, 0x528a9f, 0xdcb98a, 0xdcb98a,
          0xbb9d75, 0xdcb98a, 0xdcb98a, 0xdcb98a, 0xdcb98a, 0xbb9d75, 0xdcb98a, 0x5394bc, 0x5393bc, 0x5291bb, 0xdcb98a, 0xdcb98a}},
        {13, {{261, 422, 0x8076a1}, {428, 268, 0xcfc0d7}, {639, 234, 0x6a479c}, {823, 80, 0x4e3483}, {950, 46, 0x54368c}},
         {0x1b0e44, 0x1b0e44, 0x2d1d59, 0xbab8e6, 0x1b0e44, 0x1b0e44, 0xbab8e6, 0x1b0e44, 0x5c86ab, 0x1b0e44, 0x1b0e44, 0x1b0e44,
          0x1f124a, 0x1f124a, 0x638fb4, 0xa9a6e0, 0x22154d, 0x271a54, 0x271a54, 0x271a54, 0x2e1d5b, 0x1f124a, 0x2a1b5e, 0x1f124a,
          0x221451, 0x221451, 0x392b69, 0xa9a6e0, 0x221451, 0x322661, 0x221451, 0x2b1c60, 0xffe6a5, 0x221451, 0x715e79, 0x2a1c5a,
          0xb0b9d1, 0xb0b9d1, 0x342265, 0xa9a6e0, 0xe5964a, 0x291a5c, 0xf6cd79, 0x2d1f63, 0x342265, 0x291a5c, 0xa39bcc, 0x291a5c,
          0x8fe3ff, 0x8fe3ff, 0x7bc3db, 0x8fe3ff, 0x8fe3ff, 0x7bc3db, 0x8fe3ff, 0x36276d, 0x402e74, 0x3a2b72, 0x36276d, 0x3a2b72,
          0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0x373272, 0x3c3171, 0x332f6b, 0xa497cf, 0xa497cf,
          0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0x755fbb, 0x4d4a8d, 0x4e5896, 0xa497cf, 0xa497cf,
          0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0xa497cf, 0x54428f, 0x564291, 0x594897, 0xa497cf, 0xa497cf}},
        {25, {{1254, 80, 0xcb9e69}, {64, 370, 0xcc6b92}, {692, 162, 0xba8672}},
         {0x9e729b, 0x9e729b, 0xcba3dd, 0x572d76, 0x572d76, 0x572d76, 0x8b5a95, 0x572d76, 0x572d76, 0x572d76, 0x6b397e, 0x6b397e,
          0x966f97, 0x966f97, 0xcba3dd, 0x683682, 0x683682, 0xc4629b, 0x91609b, 0xae5a95, 0x753e86, 0x753e86, 0x7f4589, 0x7d4388,
          0x7c428f, 0x7c428f, 0xf0a0e1, 0x7c428f, 0x944d93, 0xd6b897, 0x874b8c, 0x7e4688, 0x82478e, 0x9e6ba1, 0x915992, 0xb590ad,
          0x9c5798, 0xf6cd79, 0xcfa6d4, 0xb37db0, 0xa97041, 0x784588, 0x658887, 0x7f4889, 0x9c5d96, 0xa8739d, 0xa8779f, 0xffb43c,
          0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xdb739d, 0xdb739d, 0xf0b4d0, 0xf0b4d0, 0x81498a, 0x81498a, 0xb880a2, 0xae80a3, 0xb2768f,
          0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0x995b98, 0x864d89, 0x945593, 0xf0b4d0, 0xf0b4d0,
          0xd39eb7, 0xd39eb7, 0xd39eb7, 0xd39eb7, 0xd39eb7, 0xd39eb7, 0xd39eb7, 0xb36da0, 0xb26ca0, 0xeec7e2, 0xd39eb7, 0xd39eb7,
          0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xf0b4d0, 0xb85da1, 0xb35b9f, 0xb1599e, 0xf0b4d0, 0xf0b4d0}},
    };
    // PZ_PRINT_FRAME_PROBES=1 prints each frame's colours in the table's form.
    const bool print = std::getenv("PZ_PRINT_FRAME_PROBES") != nullptr;
    testing::ShotWindow w("level_frames");
    ASSERT_TRUE(w.backend.is_open());
    for (const Scene& s : scenes) {
        SCOPED_TRACE("level " + std::to_string(s.level));
        frame_of(w, s.level);
        // A failed assertion in frame_of leaves only that helper, so the test has to ask for it
        // here; otherwise it would go on to compare a scene that was never set up.
        if (::testing::Test::HasFatalFailure()) return;
        const Image img = w.shot("level_" + std::to_string(s.level));
        // The probes are plain pixel positions, one of them at x 1275, so they need a window of
        // just this size.
        ASSERT_EQ(img.width, 1280);
        ASSERT_EQ(img.height, 720);
        // In print mode the frame is written out and the loop moves on, so no colour is compared:
        // a pass with the variable set says nothing about the picture.
        if (print) {
            std::printf("    {%d, {", s.level);
            // Cores of weather particles on screen, for the table's weather probes.
            int cores = 0;
            // The particles are found in the backdrop's draw list, not by searching the picture,
            // so the places come from the drawing itself and the colours from the finished frame,
            // with everything drawn above them.
            for (const draw::Circle* c : w.game->backdrop->draw_list().all<draw::Circle>()) {
                const int x = int(std::lround(c->center.x)), y = int(std::lround(c->center.y));
                // Skips circles that are large, faint or within two pixels of the border. The
                // counter stands last in the chain, so it goes up only for circles that passed the
                // other tests: the first ten that fit are printed, not the first ten in the list.
                if (c->radius > 4.5 || c->color.a < 0.5 || x < 2 || y < 2 || x > 1277 || y > 717 || ++cores > 10) continue;
                std::printf("{%d, %d, %s}, ", x, y, hex(rgb_at(img, x, y)).c_str());
            }
            std::printf("},\n     {");
            for (int j = 0; j < GRID_NY; ++j) {
                for (int i = 0; i < GRID_NX; ++i)
                    std::printf("%s, ", hex(rgb_at(img, GRID_X0 + GRID_DX * i, GRID_Y0 + GRID_DY * j)).c_str());
                // Rows are parted by a line break, and the last one closes the braces opened at
                // the start, so the output can be pasted into the table above.
                std::printf(j + 1 < GRID_NY ? "\n      " : "}},\n");
            }
            continue;
        }
        // A row with a value too few would shift all later probes and read past the end of the
        // vector, so the length is settled before the loop.
        ASSERT_EQ(s.grid.size(), size_t(GRID_NX * GRID_NY));
        for (int j = 0; j < GRID_NY; ++j)
            for (int i = 0; i < GRID_NX; ++i) {
                // The same formulas as in the print branch. The two must change together, or
                // printed tables would no longer fit the check.
                const int x = GRID_X0 + GRID_DX * i, y = GRID_Y0 + GRID_DY * j;
                const uint32_t got = rgb_at(img, x, y), want = s.grid[size_t(j * GRID_NX + i)];
                EXPECT_LE(channel_gap(got, want), 1) << "at (" << x << ", " << y << "): " << hex(got) << ", was " << hex(want);
            }
        // A particle's centre stacks up to three translucent layers, each
        // rounded to 8 bits where it is blended: there two levels.
        for (const Probe& p : s.extra) {
            const uint32_t got = rgb_at(img, p.x, p.y);
            EXPECT_LE(channel_gap(got, p.rgb), 2) << "weather at (" << p.x << ", " << p.y << "): " << hex(got) << ", was "
                                                  << hex(p.rgb);
        }
    }
}

// Rows of probes across the HUD of level 1's held scene: the top bar's
// buttons, plates and hearts, the route strip under it and the touch pads,
// every 20 px from x0 to x1 at height y; the colours as drawn before the
// plates' fills were cut for speed, six hex digits each.
struct HudRow {
    // Both ends are included, so a row holds (x1 - x0) / 20 + 1 colours: 40 to 1240 makes 61
    // probes and 366 digits, 70 to 390 makes 17 probes and 102 digits. The digits run on without
    // separators.
    int y, x0, x1;
    const char* rgb;
};

TEST(LevelFrameRender, AHeldSceneKeepsItsHudAtEveryProbe) {
    // clang-format off
    const HudRow rows[] = {
        {50, 40, 1240, "192e63192e639a7cf59a7cf59a7cf59a7cf59a7cf5192e63192e63192e63192e632e48683f607d41617d3f607d192e63192e63192e63192e63192e63192e63192e63192e63192e63192e63192e633f607d3f607d3f607d192e63192e63192e63192e63192e63192e63192e63192e63192e63192e631a2f6420356925396e293f722e447631477934497c354b7d354b7d3b4a7f3fb6f03fb6f03fb6f03fb6f02c3971ff7a8fff7a8fff7a8fff7a8fff7a8f3a4e7f3a4e7f"},
        {70, 40, 1240, "305f6d1b30659a7cf59a7cf59a7cf59a7cf59a7cf51b30652b2f582b2f582b2f5831355c52718852718840627f1b30651b30651b30651b30651b30651b30651b30651b30651b30651b30651f3466516e83516e8340627f1b30651b30651b30651b3065ae8755ffcf4d2822502822502822501b30654b2fa3282250282250282250354b7d2822502822502822502822504552873fb6f03fb6f0ffffff3fb6f0374079ff7a8fff7a8fffffffff7a8fff7a8f3b4f813b4f81"},
        {90, 40, 1240, "305f6d71b5939a7cf59a7cf59a7cf59a7cf59a7cf52a4276fff8ec5a6b91fff8ec2a42764a6e8a4a6e8a4a6e8a1a31661a31661a31661a31661a31661a3166f18e9c1a31661a31661a31662f426ce7ca8a516e8356737d1a31661a31661a31661a3166282250f8bb322822501713342822501b2d5e8865e52822501713341713343b52832822502822501713342822509ba6cd3fb6f0ffffff999bae3fb6f03a447dff7a8fff7a8fff7a8fff7a8fff7a8f1a31661a3166"},
        {110, 40, 1240, "3f7f733f7f739a7cf59a7cf59a7cf59a7cf59a7cf52c4279647298fff8ecfff8ec45598c5d7d995d7d995d7d992c42791b32691b32691b32691b32691b32691b32691b32691b326930426f30426fffe6a5ffe6a5516f841b32691b32691b32691b32691b32691b32691b32691b32691b32691f366c263d722e4478344b7e3b518541588aa5b6d7a5b6d7a5b6d7a5b6d79ea7cf3fb6f03fb6f03fb6f03fb6f04a6681ff7a8fff7a8fff7a8fff7a8fff7a8f1b32691b3269"},
        {130, 40, 1240, "5fac8649957763978b6f59b06f59b06f59b03c46822d447b2d447b2d447b2d447b2d447b4d6f8d4d6f8d4d6f8d2d447b2d447b273f761d346b1d346b1d346b1d346b1d346b1d346b1d346b314470597487ffe6a570828b1d346b1d346b1d346b1d346b1d346b1d346b1d346b1d346b1d346b2339702a407632487c394f834057895c719fa8b8d997abd097abd0a8b8d994c1b72d83ad2d83ad2d83ad2d83ad486c81628490b85867b85867b85867303a761d346b1d346b"},
        {150, 40, 1240, "5bac81499577499577579a853d6d7c3d6d7c2d467c2d467c2d467c2d467c2d467c2d467c4d708e5372855d7f9a455c8e455c8e455c8e1d356d1d356d1d356d1d356d1d356d1d356d1d356d3d57765975888b938e6279891d356d1d356d1d356d1d356d1d356d1d356d1d356d1d356d1d356d233c732b4479334b7f3a528641598caabbdaaabbda98aed19aafd297cbbb91bdbc91bdbc80bea852928463a88d4172803d6d7b679d953d5386c95a891d356d1d356d1d356d"},
        {170, 40, 1240, "61b28553a27c2d5158ffc93cffc93cffc93cffc93cffc93cffc93cffc93cffc93cffc93ca9adbbced3daced3dacbced9cbced9cbced9cacdd7c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4cbd0d7cbd0d7cbd0d7c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6c9d4c6cad5cacdd6cbced6cacdd8cbced8d9dce3d9dce3d9dce3d6dedfd3dddcd3dcdcd2dddad3dddacdd8d7d0dad8ccd5d6cad1d6ccd2d7cacdd7cacdd71a28541f376f1f376f"},
        {510, 70, 390, "dcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98adcb98a"},
        {510, 1030, 1210, "ddba8adcb98accac82bead9cbead9cbead9cbead9cbead9cdcb98adcb98a"},
        {530, 70, 390, "dcb98adcb98ae9e0d6bead9cbead9ceee8e2dcb98adcb98adcb98adcb98aeee9e3bead9cbead9cefeae3dcb98adcb98adcb98a"},
        {530, 1030, 1210, "dcb98ad0af83bead9cbead9cb1a394b1a394b1a394b1a394b1a3948a6a45"},
        {550, 70, 390, "e0c096bead9cbead9cbead9cbead9cbead9cbead9cdcb98adcb98abfb1a1bead9cbead9cbead9cbead9cbead9cdcb98adcb98a"},
        {550, 1030, 1210, "dcb98abead9cbead9cbead9cbead9cbead9cbead9cbead9cbead9cd2b085"},
        {570, 70, 390, "d3b286bead9cbead9cbead9cbead9cbead9cafa1929a8265a38969afa192afa192bead9cbead9cbead9cbead9ccaaa80dcb98a"},
        {570, 1030, 1210, "dcb98abead9cbead9cbead9cd88c94d59095bead9cbead9cbead9cb69977"},
        {590, 70, 390, "ad9172bead9cbead9cbead9cbead9cbead9cbead9cebe6e1ebe6e1bead9cbead9cbead9c918687bead9cbead9ca2896cdcb98a"},
        {590, 1030, 1210, "dcb98abead9cbfb1a1bead9cbead9cbead9cbead9cbead9cbead9cb69977"},
        {610, 70, 390, "b49775bead9cbead9cbead9cbead9cbead9cbead9cdad1c79e856abead9cbead9cbead9cbead9cbead9cbead9ca98f6fdcb98a"},
        {610, 1030, 1210, "dcb98abead9cbead9cbead9cbead9cbead9cbead9cbead9cafa192a28869"},
        {630, 70, 390, "dcb98abead9cb1a394b1a394bead9cbead9cbead9cd1b084dbb889b1a394b1a394bead9cbead9cbead9cbead9cc2a379dcb98a"},
        {630, 1030, 1210, "dcb98aa1876bbead9cbead9cbead9cbead9cbead9cbead9cbead9cdcb98a"},
        {650, 70, 390, "dcb98ab89b77bead9cbead9cbead9cbead9ca2896cdcb98adcb98aaa8f70bead9cbead9cbead9cbead9cb09473dcb98adcb98a"},
        {650, 1030, 1210, "dcb98adcb98ad5cabfbead9cbead9cbead9cbead9cbead9cc0a17cdcb98a"},
        {670, 70, 390, "dcb98adcb98adcb98ac6a67ec4a57ddcb98adcb98adcb98adcb98adcb98adcb98ac4a57dc5a67edcb98adcb98adcb98adcb98a"},
        {670, 1030, 1210, "dcb98adcb98adcb98adcb98aab906dab906dc7a87fdcb98adcb98adcb98a"},
    };
    // clang-format on
    const bool print = std::getenv("PZ_PRINT_FRAME_PROBES") != nullptr;
    testing::ShotWindow w("level_hud");
    ASSERT_TRUE(w.backend.is_open());
    // The same held scene as in the test before, with the HUD shown: the plates are translucent in
    // places, so what lies behind them has to stand still too.
    frame_of(w, 1, true);
    if (::testing::Test::HasFatalFailure()) return;
    const Image img = w.shot("level_1_hud");
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    int differing = 0;
    for (const HudRow& r : rows) {
        std::string got;
        // Builds the row in the form of the table by cutting the "0x" off each colour, which
        // serves both the printing and the comparison.
        for (int x = r.x0; x <= r.x1; x += 20) got += hex(rgb_at(img, x, r.y)).substr(2);
        if (print) {
            std::printf("        {%d, %d, %d, \"%s\"},\n", r.y, r.x0, r.x1, got.c_str());
            continue;
        }
        // The table's text is read by position below, so a row whose ends were changed without its
        // colours must stop here and not be read past its end.
        ASSERT_EQ(std::strlen(r.rgb), got.size()) << "row at y " << r.y;
        // Six digits make one probe: i = 12 is the third, and in a row that starts at x 40 it lies
        // at 40 + 2 × 20 = 80.
        for (size_t i = 0; i < got.size(); i += 6) {
            const uint32_t want = uint32_t(std::stoul(std::string(r.rgb + i, 6), nullptr, 16));
            const uint32_t have = uint32_t(std::stoul(got.substr(i, 6), nullptr, 16));
            const int x = r.x0 + int(i / 6) * 20;
            // The counter stands behind the &&, so it counts just the probes that differ. The
            // first 20 are reported one by one, which keeps a broad change from flooding the log,
            // while the count goes on.
            if (channel_gap(have, want) > 1 && ++differing <= 20)
                ADD_FAILURE() << "at (" << x << ", " << r.y << "): " << hex(have) << ", was " << hex(want);
        }
    }
    // Gives the full number of differing probes, including those beyond the 20 that were listed.
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace pz
