// The portrait cache under Xvfb, in a fresh data folder: every skin rendered
// once, stored under the tag, read back by a later cache without a render.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "test_data_home.hpp"
#include "engine/view3d/gl_fixture.hpp"
#include "heroes/hero_render_fixture.hpp"
#include "shell/render_cache.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

struct PortraitStage : test::GlTest {
    SceneTree tree;
    void SetUp() override {
        GlTest::SetUp();
        server->attach(tree);
        std::error_code ec;
        testing::use_own_data_home();
        fs::remove_all(io::user_dir(), ec);
        io::user_dir();
    }
    void TearDown() override {
        tree.root()->free_children();
        server->detach();
        GlTest::TearDown();
    }
    void frame() { tree.step(1.0 / 60.0); }
    // Frames until every handle is done (at most `limit`).
    void until_done(const std::vector<TaskHandle>& hs, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            bool all = true;
            for (const auto& h : hs) all = all && h.done();
            if (all) return;
            frame();
        }
    }
};

TEST_F(PortraitStage, EverySkinOnceThenReadFromItsFile) {
    auto* cache = tree.root()->add<RenderCache>();
    frame();
    std::vector<int> all(54);
    std::iota(all.begin(), all.end(), 0);
    ASSERT_EQ(cache->missing(all).size(), 54u);

    // Different ids render side by side, each in its own view.
    for (size_t at = 0; at < all.size(); at += 6) {
        std::vector<TaskHandle> batch;
        for (size_t i = at; i < std::min(all.size(), at + 6); ++i) batch.push_back(cache->request(all[i]));
        until_done(batch);
    }
    EXPECT_EQ(cache->views_made, 54);
    std::vector<Image> sheet;
    for (int id : all) {
        SCOPED_TRACE(id);
        const fs::path path = RenderCache::path_for(id);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_NE(path.filename().string().find("_v" + RenderCache::version_tag() + ".png"), std::string::npos);
        const Image im = io::load_image(path);
        ASSERT_EQ(im.width, 320);
        ASSERT_EQ(im.height, 400);
        for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 399}, {319, 399}})
            EXPECT_EQ(test::channel(im.pixel(x, y), 3), 0) << "corner " << x << "," << y;
        // Fur in the middle: solid pixels around the body's centre.
        int solid = 0;
        for (int y = 180; y < 320; ++y)
            for (int x = 110; x < 210; ++x) solid += test::channel(im.pixel(x, y), 3) == 255;
        EXPECT_GT(solid, 100 * 140 / 3);
        if (id % 6 == 5 || id < 4) sheet.push_back(im);
    }
    io::save_png(test::sheet_of(sheet, 7), test::output_dir() + "/portraits.png");

    // A new cache finds them all and renders nothing.
    cache->queue_free();
    frame();
    auto* again = tree.root()->add<RenderCache>();
    frame();
    EXPECT_TRUE(again->missing(all).empty());
    until_done({again->request(7)});
    EXPECT_EQ(again->views_made, 0);
}

TEST_F(PortraitStage, TwoRequestsInAFrameShareOneRender) {
    auto* cache = tree.root()->add<RenderCache>();
    int rendered = 0;
    cache->rendered.connect([&](int id) { rendered += id == 31; });
    TexturePtr a, b;
    cache->render(31, [&](TexturePtr t) { a = t; });
    cache->render(31, [&](TexturePtr t) { b = t; });
    for (int i = 0; i < 30 && !(a && b); ++i) frame();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache->views_made, 1);
    EXPECT_EQ(rendered, 1);
    // The view is gone again.
    frame();
    int views = 0;
    for (const auto& c : cache->children()) views += !c->is_queued_for_deletion();
    EXPECT_EQ(views, 0);
}

}  // namespace
}  // namespace pz
