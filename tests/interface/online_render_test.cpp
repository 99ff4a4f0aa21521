// The online race's screens under Xvfb: the race page while it searches,
// the map reel mid-spin and landed, and the results of a four-player race.
// PNGs go to test-output/online/; probes read their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/io/image.hpp"
#include "engine/ui/ui.hpp"
#include "interface/gacha_reel.hpp"
#include "interface/interface.hpp"
#include "multiplayer/net_online.hpp"
#include "shell/backend_host.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

// Puts the online screens into chosen states and photographs them, with no server or opponent
// taking part. Each test opens a window, writes the state straight into the game and its
// NetOnline, lets a number of frames run and then takes a named shot. The window check comes first
// in each test, since the rest needs a real picture. Only the reel test reads colours back from
// its shot.
struct Window : testing::ShotWindow {
    Window() : ShotWindow("online") {}
    NetOnline& net() { return *game->online; }
    // Call once per window: the map entries would merely be overwritten by a second call, but
    // roster_order would list each id twice.
    void roster() {
        const char* names[] = {"Kamu", "Ani", "Budi", "Cici"};
        for (int i = 0; i < 4; ++i) {
            PlayerInfo p;
            p.name = names[i];
            p.skin = 24 + 6 * i;
            p.border = i * 2;
            // Ids run from 2 to 5, so i = 1 gives Ani id 3, skin 30 and border 2. The results test
            // repeats these values by hand and must change with them.
            net().roster[i + 2] = p;
            net().roster_order.push_back(i + 2);
        }
        net().in_match = true;
    }
};

uint32_t pixel(const Image& img, Vec2 p) {
    // Rounds to the nearest pixel instead of cutting off, so x = 639.5 reads column 640.
    return img.pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

TEST(OnlineLook, ThePageWhileItSearches) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    w.game->store.data.server_addr = "203.0.113.7";
    w.game->store.data.races = 12;
    w.game->store.data.race_wins = 4;
    w.game->show_online();
    w.net().connected = true;
    w.net().in_queue = true;
    w.net().status = "Mencari lawan acak...  (2 di antrean)";
    // The fields above are plain writes, so the signal is sent by hand to announce them.
    w.net().changed.emit();
    w.run(20);
    ASSERT_NE(w.game->ui->find_child("Searching", true), nullptr);
    w.shot("online_page");
}

TEST(OnlineLook, TheReelMidSpinAndLanded) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    w.game->show_online();
    w.roster();
    w.game->ui->open_gacha(4);
    w.run(70);
    auto* reel = dynamic_cast<GachaReel*>(w.game->ui->find_child("GachaReel", true));
    ASSERT_NE(reel, nullptr);
    w.shot("gacha_spinning");
    // Brings the total to 200 frames, about 3.33 s at 60 frames a second.
    w.run(130);  // past 3.2 s
    ASSERT_TRUE(reel->has_landed());
    const Image img = w.shot("gacha_landed");
    const Rect2 box = reel->screen_rect();
    const Color magenta = Color::hex("ff3d9a");
    const double mid = box.center().x;
    EXPECT_TRUE(testing::pixel_close_to(pixel(img, {mid, box.top() + 4}), magenta, 14)) << "top pointer";
    EXPECT_TRUE(testing::pixel_close_to(pixel(img, {mid, box.end().y - 4}), magenta, 14)) << "bottom pointer";
    // The drawn map's card (world 1's green) stands under the pointers; its
    // neighbours are fainter.
    const Vec2 lit{mid - 100, box.top() + 24};
    EXPECT_TRUE(testing::pixel_close_to(pixel(img, lit), Color::hex("72d65f"), 16));
    // Same height, 260 to the right, so this point lies at mid + 160.
    EXPECT_FALSE(testing::pixel_close_to(pixel(img, lit + Vec2{260, 0}), Color::hex("72d65f"), 16));
}

TEST(OnlineLook, TheResultsOfAFourPlayerRace) {
    Window w;
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    w.roster();
    auto result = [](int id, double time, const char* name, int skin, int border) {
        RaceResult r;
        r.id = id;
        r.time = time;
        r.name = name;
        r.skin = skin;
        r.border = border;
        return r;
    };
    // Rows stand in finishing order, not id order; the time of -1 comes last.
    w.net().results = {result(3, 71.4, "Ani", 30, 2), result(2, 75.9, "Kamu", 24, 0),
                       result(4, 83.0, "Budi", 36, 4), result(5, -1, "Cici", 42, 6)};
    // Agrees with the row of id 2, second at 75.9.
    w.net().my_place = 2;
    // Undoes the in_match that roster() switched on.
    w.net().in_match = false;
    w.game->race_mode = true;
    w.game->last_reward = 70;
    w.game->page = "complete";
    w.game->ui->rebuild();
    w.run(90);  // portraits
    w.shot("race_results");
}

}  // namespace
}  // namespace pz
