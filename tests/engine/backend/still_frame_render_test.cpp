// A page where nothing changes is not drawn again: the picture on screen
// stays, frame_drawn still follows every frame (so no wait hangs), and the
// first change of a colour, a place, a picture or a request draws again.
#include <gtest/gtest.h>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/scene_tree.hpp"

namespace pz {
namespace {

class Card : public CanvasItem {
public:
    Color colour{1, 0, 0, 1};
    TexturePtr picture;
    void _draw() override {
        draw_rect({100, 100, 200, 100}, colour);
        if (picture) draw_texture_rect(picture, {400, 100, 64, 64});
    }
};

uint32_t rgb(const Image& img, int x, int y) { return img.pixel(x, y) >> 8; }

struct StillPage : ::testing::Test {
    SfmlBackend b;
    SceneTree tree;
    Card* card = nullptr;
    int drawn = 0;
    void SetUp() override {
        ASSERT_TRUE(b.is_open());
        b.attach(tree);
        card = tree.root()->add<Card>();
        card->picture = Texture::from_image(Image::blank(8, 8, 0x0000FFFFu), TextureFilter::Nearest);
        tree.frame_drawn.connect([this] { ++drawn; });
    }
    // Frames of one second; what they presented.
    uint64_t second() {
        const uint64_t before = b.frames_presented();
        for (int i = 0; i < 60; ++i) tree.step(1.0 / 60);
        return b.frames_presented() - before;
    }
};

TEST_F(StillPage, ASecondOfNothingDrawsNoFrameAndTheFirstChangeDrawsAgain) {
    tree.step(1.0 / 60);
    second();  // learns that the page stands still
    EXPECT_EQ(second(), 0u);
    EXPECT_EQ(b.draw_calls(), 0) << "a frame left out sent nothing to the GPU";
    EXPECT_EQ(drawn, 121) << "frame_drawn follows every frame, drawn or not";

    struct Change {
        const char* what;
        std::function<void(StillPage&)> apply;
        int x, y;
        uint32_t expect;
    };
    const Change changes[] = {
        {"a colour", [](StillPage& p) { p.card->colour = Color(0, 1, 0, 1); p.card->queue_redraw(); }, 150, 150, 0x00FF00u},
        {"a place", [](StillPage& p) { p.card->set_position({10, 0}); }, 305, 150, 0x00FF00u},
        {"a picture",
         [](StillPage& p) { p.card->picture->update(Image::blank(8, 8, 0xFFFF00FFu)); }, 442, 132, 0xFFFF00u},
        {"a request", [](StillPage& p) { p.b.request_frame(); }, 150, 150, 0x00FF00u},
    };
    for (const Change& c : changes) {
        c.apply(*this);
        const uint64_t before = b.frames_presented();
        tree.step(1.0 / 60);
        EXPECT_EQ(b.frames_presented(), before + 1) << c.what;
        EXPECT_GT(b.draw_calls(), 0) << c.what;
        EXPECT_EQ(second(), 1u) << c.what << ": one more frame to learn it stands still";
        EXPECT_EQ(rgb(b.screenshot(), c.x, c.y), c.expect) << c.what;
    }
}

}  // namespace
}  // namespace pz
