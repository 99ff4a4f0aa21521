// An honest finish is never refused: a real phone (the whole game with its
// race client) plays level 1 by the scripted route against the real server
// role, which builds its map from the packaged level list, on one in-memory
// network and one fake clock. Once with a death on the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/net/memory_transport.hpp"
#include "multiplayer/net_online.hpp"
#include "multiplayer/race_protocol.hpp"
#include "shell/level_one_route.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::LevelOneRoute;
using testing::PlayRig;

// The server's milliseconds are the game's own seconds of frames, so the
// fake clock's whole milliseconds per frame do not make the race look faster
// than the match.
class TreeClock final : public Clock {
public:
    explicit TreeClock(const SceneTree& tree) : tree_(tree) {}
    int64_t monotonic_ms() const override { return static_cast<int64_t>(tree_.time() * 1000.0); }
    double unix_time() const override { return tree_.time(); }
    int utc_offset_seconds() const override { return 0; }

private:
    const SceneTree& tree_;
};

TEST(RaceFinish, TheScriptedLevelOneRunIsAccepted) {
    for (bool die_on_the_way : {false, true}) {
        SCOPED_TRACE(die_on_the_way ? "with a respawn" : "straight");
        PlayRig p;  // the packaged levels, and the packaged list the server reads
        Game& g = *p.g;
        MemoryNetwork network;
        auto node = std::make_unique<NetOnline>();
        NetOnline& server = *node;
        std::vector<std::string> lines;
        TreeClock tree_clock(*p.rig->tree);
        server.clock = &tree_clock;
        server.log_line = [&](const std::string& l) { lines.push_back(l); };
        server.links.host = [&network](const NetSettings& s, uint16_t port, int&) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
            if (!t->listen("10.0.0.1", port)) return nullptr;
            return t;
        };
        ASSERT_TRUE(server.start_server());
        ASSERT_EQ(server.map_pool.size(), 29u);
        server.map_pool = {0};  // level 1 is drawn
        p.rig->tree->root()->add_child(std::move(node));

        NetOnline& client = *g.online;
        client.clock = &p.rig->clock;
        client.links.lookup = nullptr;
        client.links.join = [&network](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
            auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
            if (!t->connect(address, port)) return nullptr;
            return t;
        };
        const int64_t diamonds = g.store.data.diamonds;
        client.find_match("10.0.0.1");
        // Alone in the queue: the match comes after 22 s, then the draw and the race.
        for (int i = 0; i < 60 * 40 && !(g.playing && g.race_mode); ++i) p.run(1);
        ASSERT_TRUE(g.playing && g.race_mode) << client.status;
        ASSERT_TRUE(client.in_match);
        ASSERT_EQ(g.level_index, 0);

        LevelOneRoute route(*g.current);
        bool died = false;
        for (int frame = 0; frame < 60 * 240 && g.playing; ++frame) {
            if (die_on_the_way && !died && g.player->position().x > 1200 && g.player->is_on_floor()) {
                g.kill_player("test");
                died = true;
            }
            route.steer(g);
            p.run(1);
        }
        LevelOneRoute::release();
        ASSERT_EQ(g.page, "complete") << "the run ended at x " << g.player->position().x;
        EXPECT_EQ(died, die_on_the_way);
        if (die_on_the_way) EXPECT_GE(g.run_deaths, 1);
        p.run(10);
        for (const std::string& l : lines) EXPECT_EQ(l.find("ditolak"), std::string::npos) << l;
        // Alone and finished: the results come at once and pay the first place, saved at once.
        std::string said;
        for (const std::string& l : lines) said += l + "\n";
        ASSERT_EQ(client.results.size(), 1u) << said << client.status;
        EXPECT_EQ(client.my_place, 1);
        EXPECT_EQ(g.last_reward, 120);
        EXPECT_EQ(g.store.data.diamonds - diamonds, 3);
        const Json saved = p.saved();
        EXPECT_EQ(json_int(saved, "races"), 1);
        EXPECT_EQ(json_int(saved, "race_wins"), 1);
        client.cancel();
        server.stop_server();
        p.run(2);
    }
}

}  // namespace
}  // namespace pz
