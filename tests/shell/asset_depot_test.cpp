// The texture loader: background loads, the per-frame intake, the
// recently-used cache, remembered failures and progress.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "screens/depot_fixture.hpp"
#include "shell/asset_depot.hpp"

namespace pz {
namespace {

// Drives an AssetDepot over small real PNG files, with a loader that works in the background and a
// fake clock, so a test decides in which frame a finished load is taken. A test writes pictures,
// requests them, then either settles until nothing is pending or calls wait_all and steps single
// frames to look at the state in between. Finished loads enter the cache only while the tree
// steps; until then a path still counts as pending.
class DepotTest : public testing::DepotTest {
protected:
    DepotTest() : testing::DepotTest("depot-pictures", 4, 3) {}
    // Absolute paths of `n` distinct small pictures.
    std::vector<std::string> pictures(int n, const std::string& prefix = "p") {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            std::filesystem::path p = dir_ / (prefix + std::to_string(i) + ".png");
            // Width and colour both change with i, so no two pictures are alike; picture 0 is 4 by
            // 3 pixels of 0x11223344, which the first test reads back.
            io::save_png(Image::blank(4 + i, 3, 0x11223344u + static_cast<uint32_t>(i)), p);
            out.push_back(p.string());
        }
        return out;
    }
    void frame() {
        clock_.advance(1.0 / 60);
        tree_->step(1.0 / 60);
    }
    // Runs frames until nothing is pending (bounded).
    void settle() {
        for (int i = 0; i < 600 && depot_->pending_count() > 0; ++i) {
            // Waiting for the loader first gives each frame finished loads to take, so the number
            // of frames depends on the intake and not on the speed of the disk.
            depot_->loader().wait_all();
            frame();
        }
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(depot_->pending_count(), 0);
    }
};

TEST_F(DepotTest, LoadsInTheBackgroundAndHandsOutTheTexture) {
    auto paths = pictures(1);
    EXPECT_EQ(depot_->texture_ready(paths[0]), nullptr);  // starts the load
    EXPECT_TRUE(depot_->is_pending(paths[0]));
    settle();
    TexturePtr t = depot_->texture_ready(paths[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->height(), 3);
    EXPECT_EQ(t->image().pixel(0, 0), 0x11223344u);
    EXPECT_TRUE(depot_->has(paths[0]));
}

TEST_F(DepotTest, FailuresAreRememberedCountedAsDoneAndNeverRetried) {
    std::filesystem::path garbage = dir_ / "broken.png";
    std::ofstream(garbage) << "not a picture";
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", (dir_ / "missing.png").string()},
        {"undecodable file", garbage.string()},
        {"a name that climbs out of the package", "../outside.png"},
        {"a relative name that is not packaged", "assets/scenery/no_such_world.png"},
    };
    for (const Case& c : cases) {
        depot_->request(c.path);
        settle();
        EXPECT_TRUE(depot_->is_failed(c.path)) << c.what;
        // A failed path counts as a full share, so progress over a list with broken files still
        // reaches 1.
        EXPECT_DOUBLE_EQ(depot_->progress({c.path}), 1.0) << c.what;
        // Asking again starts nothing: the loader never hears of the path again.
        EXPECT_EQ(depot_->texture_ready(c.path), nullptr) << c.what;
        depot_->request(c.path);
        EXPECT_FALSE(depot_->is_pending(c.path)) << c.what;
        // Unknown means the loader holds nothing under this path, neither a running load nor an
        // untaken result.
        EXPECT_EQ(depot_->loader().status(c.path), LoadStatus::Unknown) << c.what;
    }
}

TEST_F(DepotTest, AskingTwiceStartsOneLoad) {
    auto paths = pictures(1);
    depot_->request(paths[0]);
    depot_->request(paths[0]);
    depot_->texture_ready(paths[0]);
    EXPECT_EQ(depot_->pending_count(), 1);
    settle();
    EXPECT_EQ(depot_->cached_count(), 1);
    // A cached path is not loaded again either.
    depot_->request(paths[0]);
    EXPECT_EQ(depot_->pending_count(), 0);
    EXPECT_EQ(depot_->loader().status(paths[0]), LoadStatus::Unknown);
}

TEST_F(DepotTest, TenFinishedLoadsEnterTheCacheTwoPerFrameInRequestOrder) {
    auto paths = pictures(10);
    depot_->request(paths);
    depot_->loader().wait_all();  // all ten finished before the first frame
    for (int f = 1; f <= 5; ++f) {
        frame();
        // Two per frame gives 2, 4, 6, 8 and 10, though all ten were ready before the first frame.
        EXPECT_EQ(depot_->cached_count(), 2 * f) << "frame " << f;
    }
    std::vector<std::string> order(depot_->order().begin(), depot_->order().end());
    EXPECT_EQ(order, paths);
}

TEST_F(DepotTest, TheLeastRecentlyUsedTextureGoesBeyondTheLimit) {
    struct Case {
        const char* what;
        std::vector<int> touched;  // texture_ready of these, in order, before the last load arrives
        int dropped;               // the path that leaves the cache
    };
    // Touching moves a path to the recent end: {1, 0} turns 0, 1, 2, ... into 2, ..., 1, 0, so
    // path 2 is the oldest when the last load arrives.
    const Case cases[] = {
        {"by finishing order", {}, 0},
        {"after texture_ready of the oldest", {0}, 1},
        {"after texture_ready of the two oldest", {1, 0}, 2},
    };
    int round = 0;
    for (const Case& c : cases) {
        auto paths = pictures(AssetDepot::LIMIT + 1, "r" + std::to_string(round++) + "_");
        // All but the last path fill the cache exactly to LIMIT, so the one requested later pushes
        // out exactly one.
        depot_->request(std::vector<std::string>(paths.begin(), paths.end() - 1));
        settle();
        ASSERT_EQ(depot_->cached_count(), AssetDepot::LIMIT);
        for (int i : c.touched) ASSERT_NE(depot_->texture_ready(paths[static_cast<size_t>(i)]), nullptr);
        depot_->request(paths.back());
        settle();
        EXPECT_EQ(depot_->cached_count(), AssetDepot::LIMIT) << c.what;
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(depot_->has(paths[i]), static_cast<int>(i) != c.dropped) << c.what << ", path " << i;
        // A dropped path loads again when it is asked for.
        EXPECT_EQ(depot_->texture_ready(paths[static_cast<size_t>(c.dropped)]), nullptr) << c.what;
        EXPECT_TRUE(depot_->is_pending(paths[static_cast<size_t>(c.dropped)])) << c.what;
        // A fresh loader for the next case.
        tree_->root()->remove_child(depot_).reset();
        // The old depot died with the owner that remove_child returned, so depot_ has to point at
        // the new one before the next round.
        depot_ = tree_->root()->add<AssetDepot>();
    }
}

TEST_F(DepotTest, ProgressCountsCachedFailedPendingAndUnasked) {
    auto paths = pictures(2);
    const std::string missing = (dir_ / "missing.png").string();
    // An empty list has nothing to wait for and counts as done.
    EXPECT_DOUBLE_EQ(depot_->progress({}), 1.0);
    EXPECT_DOUBLE_EQ(depot_->progress({paths[0]}), 0.0);  // never asked for
    depot_->request(paths[0]);
    depot_->request(missing);
    depot_->loader().wait_all();
    // Finished on its thread but not yet taken: still short of done.
    double pending = depot_->progress({paths[0]});
    EXPECT_GT(pending, 0.9);
    EXPECT_LE(pending, AssetDepot::PENDING_SHARE);
    frame();
    EXPECT_DOUBLE_EQ(depot_->progress({paths[0]}), 1.0);
    // Cached 1 + failed 1 + unasked 0 over three paths.
    EXPECT_NEAR(depot_->progress({paths[0], missing, paths[1]}), 2.0 / 3.0, 1e-12);
}

TEST_F(DepotTest, LeavingTheTreeWaitsForPendingLoadsAndEmptiesEverything) {
    auto paths = pictures(12);
    depot_->request(paths);
    // One frame takes at most two of the twelve, so at least ten are still pending when the depot
    // leaves.
    frame();
    // Holding the returned owner keeps the node alive, so its counts can still be read after it
    // has left the tree.
    std::unique_ptr<Node> gone = tree_->root()->remove_child(depot_);
    EXPECT_EQ(depot_->pending_count(), 0);
    EXPECT_EQ(depot_->cached_count(), 0);
    EXPECT_EQ(depot_->loader().pending(), 0);
    gone.reset();
}

}  // namespace
}  // namespace pz
