// The journey screen's poster: its rounded outline, the cover-fit window with
// its crop and clamped parallax, and the lazy poll that starts a frame late.
#include <gtest/gtest.h>

#include <string>

#include "screens/depot_fixture.hpp"
#include "screens/journey_ui.hpp"

namespace pz {
namespace {

using journey::Poster;

class PosterTest : public testing::DepotTest {
protected:
    PosterTest() : DepotTest("poster-pictures", 8, 8) {}
    void SetUp() override {
        DepotTest::SetUp();
        poster_ = tree_->root()->add<Poster>();
        poster_->depot = depot_;
        poster_->set_anchors_preset(LayoutPreset::TopLeft);
        poster_->set_size({400, 200});
    }

    Poster* poster_ = nullptr;
};

TEST_F(PosterTest, OutlineIsTwentyPointsWithTheRadiusBoundedByTheBox) {
    ASSERT_EQ(poster_->outline().size(), 20u);
    // Corner radius 19: the top edge starts 19 in from the left.
    double top_left = 1e9;
    for (Vec2 p : poster_->outline())
        if (p.y < 1e-9) top_left = std::min(top_left, p.x);
    EXPECT_NEAR(top_left, 19, 1e-9);
    // A box 20 tall rounds with half its height.
    poster_->set_size({400, 20});
    ASSERT_EQ(poster_->outline().size(), 20u);
    double lowest_top = 1e9;
    for (Vec2 p : poster_->outline())
        if (p.y < 1e-9) lowest_top = std::min(lowest_top, p.x);
    EXPECT_NEAR(lowest_top, 10, 1e-9);
}

TEST_F(PosterTest, CoverFitWindowWithCropAndClampedParallax) {
    struct Case {
        Vec2 picture;
        double crop, parallax;
        Rect2 window;
    };
    const Case cases[] = {
        // A square picture in a 2:1 box: the full width, half the height, placed by the crop.
        {{1000, 1000}, 0.5, 0, {{0, 250}, {1000, 500}}},
        {{1000, 1000}, 0.0, 0, {{0, 0}, {1000, 500}}},
        {{1000, 1000}, 1.0, 0, {{0, 500}, {1000, 500}}},
        {{1000, 1000}, 0.43, 0.024, {{0, 239}, {1000, 500}}},
        {{1000, 1000}, 1.0, 0.024, {{0, 500}, {1000, 500}}},  // clamped at the bottom
        // A wide picture: centred across, the parallax clamped to the free range.
        {{2000, 500}, 0.5, 0, {{500, 0}, {1000, 500}}},
        {{2000, 500}, 0.5, 0.3, {{1000, 0}, {1000, 500}}},
    };
    for (const Case& c : cases) {
        poster_->show_source("p" + std::to_string(c.crop), c.crop);
        poster_->set_parallax(c.parallax);
        const Rect2 w = poster_->window(c.picture);
        EXPECT_NEAR(w.position.x, c.window.position.x, 1e-9) << c.crop << " " << c.parallax;
        EXPECT_NEAR(w.position.y, c.window.position.y, 1e-9) << c.crop << " " << c.parallax;
        EXPECT_NEAR(w.size.x, c.window.size.x, 1e-9);
        EXPECT_NEAR(w.size.y, c.window.size.y, 1e-9);
    }
}

TEST_F(PosterTest, TheLoaderIsAskedFromTheNextFrameUntilThePictureArrives) {
    const std::string path = picture("world");
    poster_->show_source(path, 0.43);
    EXPECT_EQ(poster_->picture(), nullptr);
    EXPECT_TRUE(poster_->polling());
    EXPECT_EQ(depot_->pending_count(), 0);  // nothing asked before the containers are laid out
    frames(1);
    EXPECT_EQ(depot_->pending_count() + depot_->cached_count(), 1);
    frames(3);
    EXPECT_NE(poster_->picture(), nullptr);
    EXPECT_FALSE(poster_->polling());
    // The same path again changes nothing; a held picture is taken at once.
    poster_->show_source(path, 0.43);
    EXPECT_NE(poster_->picture(), nullptr);
    auto* other = tree_->root()->add<Poster>();
    other->depot = depot_;
    other->show_source(path, 0.5);
    EXPECT_NE(other->picture(), nullptr);
    EXPECT_FALSE(other->polling());
}

TEST_F(PosterTest, AFailedPictureKeepsThePlaceholderAndEndsThePoll) {
    poster_->show_source((dir_ / "missing.png").string(), 0.5);
    frames(6);
    EXPECT_EQ(poster_->picture(), nullptr);
    EXPECT_FALSE(poster_->polling());
}

}  // namespace
}  // namespace pz
