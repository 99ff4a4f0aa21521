// The lazily loaded picture: asked for once near a list's view, never far
// outside it, and kept after the loader has dropped it.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ui.hpp"
#include "screens/depot_fixture.hpp"
#include "screens/lazy_texture.hpp"

namespace pz {
namespace {

// Checks when a LazyTexture asks the depot for its picture and what it holds afterwards. A test
// writes a small PNG through picture(), puts the widget under `root_` or inside a scrolling list,
// and runs frames() so that the loader can finish and the widget can react. The results are read
// from two sides: the depot's pending, cached and failed state, and the widget's own texture.
class LazyTextureTest : public testing::DepotTest {
protected:
    LazyTextureTest() : DepotTest("lazy-pictures", 6, 4) {}
    void SetUp() override {
        // The base must run first, since it creates the tree and the depot used below.
        DepotTest::SetUp();
        root_ = tree_->root()->add<Control>("root");
        root_->set_size({1280, 720});
    }
    // A 400 × 300 list at (100, 100) with the picture `below` under its view.
    LazyTexture* in_list(double below, const std::string& path) {
        auto* list = root_->add<ScrollContainer>();
        list->set_position({100, 100});
        list->set_size({400, 300});
        auto* col = list->add<VBoxContainer>(0);
        // The spacer is as tall as the 300 view plus `below`, so a value of 100 puts the picture
        // 100 under the view's lower edge.
        col->add<Control>()->set_custom_minimum_size({10, 300 + below});
        auto* pic = col->add<LazyTexture>(depot_, path);
        pic->set_custom_minimum_size({50, 50});
        return pic;
    }

    Control* root_ = nullptr;
};

TEST_F(LazyTextureTest, OutsideAnyListItLoadsAtOnceAndStopsAsking) {
    const std::string path = picture("free");
    auto* pic = root_->add<LazyTexture>(depot_, path);
    pic->set_size({50, 50});
    frames(1);
    // After a single frame the request may be waiting or already done, so either state proves that
    // it was made.
    EXPECT_TRUE(depot_->is_pending(path) || depot_->has(path));
    frames(4);
    ASSERT_NE(pic->texture(), nullptr);
    EXPECT_EQ(pic->texture()->width(), 6);
    EXPECT_FALSE(pic->is_processing());
}

// The reach beyond the view lies somewhere between 100 and 200; the cases don't pin the exact
// distance.
TEST_F(LazyTextureTest, OnlyPicturesNearAListsViewAreRequested) {
    struct Case { double below; bool asked; };
    for (Case c : {Case{100, true}, Case{200, false}}) {
        SCOPED_TRACE(c.below);
        // A file name per distance keeps the second case from finding the first one's picture in
        // the depot.
        const std::string path = picture("row" + std::to_string(int(c.below)));
        in_list(c.below, path);
        frames(3);
        EXPECT_EQ(depot_->is_pending(path) || depot_->has(path), c.asked);
        root_->free_children();
        frames(1);
    }
}

TEST_F(LazyTextureTest, NothingHappensWithoutALoaderOrAPath) {
    // This file does exist on disk, so a texture that stays null here is down to the null depot
    // and not to a missing picture.
    auto* none = root_->add<LazyTexture>(nullptr, picture("orphan"));
    auto* blank = root_->add<LazyTexture>(depot_, "");
    frames(3);
    EXPECT_EQ(none->texture(), nullptr);
    EXPECT_EQ(blank->texture(), nullptr);
    EXPECT_EQ(depot_->pending_count(), 0);
    EXPECT_EQ(depot_->cached_count(), 0);
}

TEST_F(LazyTextureTest, AMissingPictureLeavesTheBoxEmptyAndIsLoadedOnce) {
    const std::string path = (dir_ / "nowhere.png").string();
    auto* pic = root_->add<LazyTexture>(depot_, path);
    frames(6);
    EXPECT_EQ(pic->texture(), nullptr);
    EXPECT_TRUE(depot_->is_failed(path));
    // Six frames pass after the request, so a widget that kept retrying a failed path would show
    // up as pending.
    EXPECT_EQ(depot_->pending_count(), 0);
}

TEST_F(LazyTextureTest, AShownPictureStaysAfterTheLoaderDropsIt) {
    const std::string path = picture("kept");
    auto* pic = root_->add<LazyTexture>(depot_, path);
    frames(4);
    ASSERT_NE(pic->texture(), nullptr);
    // Comparing the address shows that the very same texture is kept, not a reloaded copy.
    const Texture* shown = pic->texture().get();
    // Thirty further pictures push "kept" out of the depot's cache.
    for (int i = 0; i < 30; ++i) depot_->request(picture("other" + std::to_string(i)));
    // The wait ends after 60 frames at the latest, so a stuck request can't hang the test.
    for (int i = 0; i < 60 && depot_->pending_count() > 0; ++i) frames(1);
    // Without this drop the last check would prove nothing, as the depot could still be holding
    // the texture.
    ASSERT_FALSE(depot_->has(path));
    EXPECT_EQ(pic->texture().get(), shown);
}

}  // namespace
}  // namespace pz
