// The showroom's style kit without a display: family colours and taglines,
// the cached boxes, the button painter, the shared pictures and what the
// decorative layer draws.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <vector>

#include "engine/canvas/draw_list.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/texture_rect.hpp"
#include "heroes/mascot_showroom_ui.hpp"

namespace pz {
namespace {

// Checks the showroom's static style helpers and then one live layer, all without a window.
// Colours are compared as hex strings, style boxes by whether they share data, generated pictures
// by single pixels, and the layer by the commands in its draw list. The helpers need no tree,
// while LayerRig puts the layer into one with a size of 300 by 400, from which the expected sizes
// and positions are worked out. A changed proportion or palette mix therefore has to be changed
// here as well.
TEST(Showroom, FamiliesHaveTheirColourAndTaglineAndOthersTheClassicOnes) {
    struct Case { int id; const char* color; const char* tagline; };
    // The ids sit on the edges of the ranges: 24 and 29 share one family and 30 starts the next,
    // while 23, 54 and -1 lie outside and get the classic pair. A bound that is off by one shows
    // up here.
    for (Case c : {Case{23, "b6abed", "Koleksi klasik"}, Case{54, "b6abed", "Koleksi klasik"},
                   Case{-1, "b6abed", "Koleksi klasik"}, Case{24, "ffad57", "Kucing ceria"},
                   Case{29, "ffad57", "Kucing ceria"}, Case{30, "fa8fc1", "Kelinci manis"},
                   Case{41, "79ccff", "Panda hangat"}, Case{42, "ff9c5f", "Rubah lincah"},
                   Case{53, "bc9aff", "Beruang gemas"}}) {
        EXPECT_EQ(Showroom::family_color(c.id).to_hex(), c.color) << c.id;
        EXPECT_EQ(Showroom::tagline(c.id), c.tagline) << c.id;
    }
}

TEST(Showroom, EqualBoxArgumentsShareOneCachedStyle) {
    const Color fill = Color::hex("202a61"), edge = Color::hex("526fc6");
    // Read back below, the numbers are corner radius 18, border 2, content margin 11 and a foot of
    // 5, which replaces the border width at the bottom.
    StyleBoxFlat a = Showroom::box(fill, edge, 18, 2, 11, 5);
    StyleBoxFlat b = Showroom::box(fill, edge, 18, 2, 11, 5);
    EXPECT_TRUE(a.shares_data_with(b));
    // The foot has to be part of the cache key, or this request would get back the box with a foot
    // of 5.
    EXPECT_FALSE(a.shares_data_with(Showroom::box(fill, edge, 18, 2, 11, 2))) << "another foot";
    EXPECT_EQ(a.border_width(SIDE_BOTTOM), 5);
    EXPECT_EQ(a.border_width(SIDE_TOP), 2);
    EXPECT_EQ(a.content_margin(SIDE_LEFT), 11);
    EXPECT_EQ(a.corner_radius(CORNER_TOP_LEFT), 18);
    EXPECT_TRUE(a.border_blend());
    EXPECT_FALSE(Showroom::box(fill, edge, 18, 0, 11).border_blend());
    // A caller that changes its copy leaves the cache alone.
    a.set_bg_color(Color::hex("ff0000"));
    EXPECT_EQ(Showroom::box(fill, edge, 18, 2, 11, 5).bg_color().to_hex(), "202a61");
}

TEST(Showroom, PaintStylesEveryStateAndTheText) {
    Button primary("OK");
    // With true as third argument the face takes the passed colour itself; the chosen button
    // further down only mixes it in.
    Showroom::paint(&primary, Showroom::GOLD, true);
    const StyleBoxFlat& n = primary.style(ButtonState::Normal);
    EXPECT_EQ(n.bg_color().to_hex(), Showroom::GOLD.to_hex());
    EXPECT_EQ(n.border_color().to_hex(), Showroom::GOLD.darkened(0.27f).to_hex());
    EXPECT_EQ(n.border_width(SIDE_BOTTOM), 5);
    EXPECT_EQ(primary.style(ButtonState::Pressed).border_width(SIDE_BOTTOM), 2) << "the button sinks";
    EXPECT_EQ(primary.style(ButtonState::Pressed).bg_color().to_hex(), Showroom::GOLD.darkened(0.13f).to_hex());
    EXPECT_EQ(primary.style(ButtonState::Hover).bg_color().to_hex(), Showroom::GOLD.lightened(0.09f).to_hex());
    // The passed gold has no part in the disabled look: face, border and text come from fixed
    // palette colours.
    EXPECT_EQ(primary.style(ButtonState::Disabled).bg_color().to_hex(), Showroom::NAVY.to_hex());
    EXPECT_EQ(primary.style(ButtonState::Disabled).border_color().to_hex(), Showroom::EDGE.darkened(0.23f).to_hex());
    EXPECT_EQ(primary.style(ButtonState::Focus).border_color().to_hex(), Showroom::TEXT.to_hex());
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        EXPECT_EQ(primary.font_color(s).to_hex(), Showroom::NAVY.to_hex());
    EXPECT_EQ(primary.font_color(ButtonState::Disabled).to_hex(), Showroom::MUTED.to_hex());

    const Color family = Showroom::family_color(36);
    Button chosen("Ruv");
    Showroom::paint(&chosen, family, false, true);
    // The chosen look is 26 % of the way from violet to the family colour, so the family tints the
    // face without replacing it.
    EXPECT_EQ(chosen.style(ButtonState::Normal).bg_color().to_hex(), Showroom::VIOLET.lerp(family, 0.26f).to_hex());
    EXPECT_EQ(chosen.style(ButtonState::Normal).border_color().to_hex(), family.lightened(0.22f).to_hex());
    EXPECT_EQ(chosen.font_color(ButtonState::Normal).to_hex(), Showroom::TEXT.to_hex());
    Button plain("x");
    Showroom::paint(&plain);
    EXPECT_EQ(plain.style(ButtonState::Normal).bg_color().to_hex(), Showroom::INDIGO.to_hex());
    Showroom::paint(nullptr);  // nothing to paint
}

TEST(Showroom, SharedPicturesFollowTheirFormulas) {
    // The pad's centre is solid, a corner clear, the rim soft over about a pixel.
    EXPECT_EQ(Showroom::paw_alpha(31, 45), 1.0);
    EXPECT_EQ(Showroom::paw_alpha(0, 63), 0.0);
    // Row 45 runs through the pad's centre and so crosses its rim twice. Each crossing gives one
    // partly clear pixel, or two when the rim falls between pixels, hence 2 to 4 in all.
    int soft = 0;
    for (int x = 0; x < 64; ++x) {
        const double a = Showroom::paw_alpha(x, 45);
        soft += a > 0.02 && a < 0.98;
    }
    EXPECT_GE(soft, 2);
    EXPECT_LE(soft, 4) << "one soft pixel at each side of the pad";
    const TexturePtr& mask = Showroom::paw_mask();
    EXPECT_EQ(mask->width(), 64);
    EXPECT_EQ(mask, Showroom::paw_mask()) << "made once";
    const TexturePtr& wash = Showroom::wash();
    ASSERT_EQ(wash->width(), 128);
    ASSERT_EQ(wash->height(), 64);
    // Pixels are packed as red, green, blue, alpha from the top byte down, so the six-digit colour
    // is shifted by 8 to line up: 0x091431 becomes 0x09143100. Alpha is not compared, and each
    // channel may be off by 2.
    auto near = [](uint32_t px, uint32_t rgb) {
        for (int sh : {24, 16, 8})
            if (std::abs(int((px >> sh) & 255) - int((rgb << 8 >> sh) & 255)) > 2) return false;
        return true;
    };
    EXPECT_TRUE(near(wash->image().pixel(0, 0), 0x091431u));
    EXPECT_TRUE(near(wash->image().pixel(127, 63), 0x341f5eu));
    // 0.55 of 112.64 by 64 is 61.95 by 35.2, cut down to pixel 61, 35.
    EXPECT_TRUE(near(wash->image().pixel(int(0.55 * 112.64), int(0.55 * 64)), 0x172355u)) << "the middle stop";
    const TexturePtr& spot = Showroom::spotlight();
    // The low byte is the alpha; 0.24 is about 61 of 255, and 59 to 63 pass.
    EXPECT_NEAR(double(spot->image().pixel(48, 48) & 255) / 255, 0.24, 0.01);
    EXPECT_LE(spot->image().pixel(48, 0) & 255, 1u) << "clear at the top edge's middle";
    auto bd = Showroom::backdrop();
    EXPECT_EQ(bd->mouse_filter(), MouseFilter::Ignore);
    EXPECT_EQ(bd->stretch_mode(), TextureRect::Stretch::Scale);
    EXPECT_EQ(bd->texture(), wash);
    // The first layer is still alive here, so a second one cannot have the same address by chance.
    EXPECT_NE(Showroom::backdrop().get(), bd.get()) << "a new layer each call";
}

struct LayerRig {
    SceneTree tree;
    Showroom* layer = tree.root()->add<Showroom>();
    LayerRig() { layer->set_size({300, 400}); }
    template <class T>
    std::vector<T> all() {
        // Rebuilding first makes the result show the setters called since the last look. The
        // commands are then copied in drawing order, so a result stays valid after the next
        // rebuild.
        layer->update_draw_list();
        std::vector<T> out;
        for (const DrawCommand& c : layer->draw_list().commands())
            if (auto* v = std::get_if<T>(&c)) out.push_back(*v);
        return out;
    }
};

TEST(Showroom, TheDecorativeLayerDrawsSpotlightPawsAndPodium) {
    LayerRig rig;
    EXPECT_TRUE(rig.all<draw::Ellipse>().empty()) << "podium_y -1: no podium";
    auto pictures = rig.all<draw::TextureRect>();
    ASSERT_EQ(pictures.size(), 4u) << "the spotlight and three paws";
    EXPECT_EQ(pictures[0].texture, Showroom::spotlight());
    EXPECT_EQ(pictures[0].rect, (Rect2{{0, 0}, {300, 400}}));
    EXPECT_EQ(pictures[0].modulate.to_hex(), "8095ff");
    // Paw widths follow the layer's width: 300 * 0.14 = 42 for the first, and 0.84 of that, 35.28,
    // for the second.
    EXPECT_DOUBLE_EQ(pictures[1].rect.size.x, 300 * 0.14);
    EXPECT_DOUBLE_EQ(pictures[2].rect.size.x, 300 * 0.14 * 0.84);
    EXPECT_FLOAT_EQ(pictures[3].modulate.a, 0.08f);
    rig.layer->set_accent(Showroom::family_color(30));
    EXPECT_TRUE(rig.layer->is_redraw_queued());
    EXPECT_EQ(rig.all<draw::TextureRect>()[1].modulate.with_alpha(1).to_hex(), "fa8fc1");

    rig.layer->set_large(true);
    pictures = rig.all<draw::TextureRect>();
    ASSERT_EQ(pictures.size(), 3u) << "no spotlight in the lobby";
    // Without the spotlight the paws move up to index 0; the first is now 30 wide.
    EXPECT_DOUBLE_EQ(pictures[0].rect.size.x, 300 * 0.100);

    rig.layer->set_podium_y(0.8);
    auto e = rig.all<draw::Ellipse>();
    ASSERT_EQ(e.size(), 4u);
    // The smaller of 108 and 136 wins, so r is 108 here and the width decides. The lighter top
    // lies at 0.8 * 400 = 320 and the base 10 lower, at 330.
    const double r = std::min(0.36 * 300, 0.34 * 400);
    EXPECT_EQ(e[0].center, (Vec2{150, 330}));
    EXPECT_DOUBLE_EQ(e[0].radii.x, r);
    EXPECT_DOUBLE_EQ(e[0].radii.y, 0.23 * r);
    EXPECT_EQ(e[0].color.to_hex(), Showroom::INDIGO.darkened(0.32f).to_hex());
    EXPECT_EQ(e[1].color.to_hex(), Showroom::EDGE.darkened(0.18f).to_hex());
    EXPECT_EQ(e[2].color.to_hex(), "a0b8ff");
    EXPECT_EQ(e[3].center, (Vec2{150, 320}));
    EXPECT_DOUBLE_EQ(e[3].radii.x, 0.90 * r);
    EXPECT_EQ(e[3].color.to_hex(), "697fc9");
    // Zero means no podium, just as the initial -1 does.
    rig.layer->set_podium_y(0);
    EXPECT_TRUE(rig.all<draw::Ellipse>().empty());
}

}  // namespace
}  // namespace pz
