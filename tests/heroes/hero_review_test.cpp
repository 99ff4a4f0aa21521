// The hero art review screen without a display: what it builds (texts,
// sizes, the two previews), and what its buttons do to both previews.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/view3d/view_server.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/zuzu_m1_review.hpp"
#include "heroes/zuzu_reference_model.hpp"
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {
namespace {

// Builds the review screen in a real scene tree on a fake clock, so tests can press its buttons
// and step time by hand. Tests find widgets by type or caption, activate them, run some frames and
// then read the state of the two previews. Where a test sets user arguments, it does so before it
// creates the rig, because the figures are built while the rig is constructed. The screen belongs
// to the tree, and the rig's pointer to it is valid only as long as the rig lives.
struct ReviewRig {
    // Comes before the tree, which is constructed with it. Members are destroyed in reverse order,
    // so the clock also outlives the tree.
    FakeClock clock;
    SceneTree tree{clock};
    ViewServer server;
    ZuzuM1Review* screen = nullptr;
    ReviewRig() {
        server.attach(tree);
        screen = tree.root()->add<ZuzuM1Review>();
        screen->set_size({1280, 720});
        // Tests read sizes and positions straight after construction, so one frame runs first,
        // once the screen has its size.
        frames(1);
    }
    ~ReviewRig() {
        // The nodes go while the server is still attached; only then is the server taken off the
        // tree.
        tree.root()->free_children();
        server.detach();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the step, so code that reads it during the frame sees the new
            // time. Sixty frames make one second.
            clock.advance(1.0 / 60);
            tree.step(1.0 / 60);
        }
    }
    // Nodes below the screen that are a T or derived from it, parents before children and siblings
    // in order. The tests rely on this order when they compare by index. The screen itself is not
    // among them.
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        collect(screen, out);
        return out;
    }
    template <class T>
    static void collect(Node* n, std::vector<T*>& out) {
        for (const auto& c : n->children()) {
            // The previews' own pieces are theirs, not the screen's.
            if (dynamic_cast<CosmeticPreview*>(c.get())) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            collect(c.get(), out);
        }
    }
    // First button with exactly this caption, or null when there is none.
    Button* button(const std::string& text) const {
        for (Button* b : all<Button>())
            if (b->text() == text) return b;
        return nullptr;
    }
};

TEST(HeroReview, BuildsItsTextsButtonsAndTwoPreviews) {
    test::HeroArgs args;
    ReviewRig rig;
    ZuzuM1Review& s = *rig.screen;
    // The background, under everything and letting the pointer through.
    auto backs = rig.all<ColorRect>();
    // front() on an empty list is undefined, so the test ends here if no rectangle was found.
    ASSERT_FALSE(backs.empty());
    EXPECT_EQ(backs.front()->color().to_hex(false), "eef4f3");
    EXPECT_EQ(backs.front()->mouse_filter(), MouseFilter::Ignore);
    EXPECT_EQ(backs.front()->size(), Vec2(1280, 720));
    auto margins = rig.all<MarginContainer>();
    ASSERT_EQ(margins.size(), 1u);
    for (Side side : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) EXPECT_EQ(margins[0]->margin(side), 18);
    // Texts, top to bottom, centred in one ink.
    struct Text { const char* text; double size; };
    const Text texts[] = {{"Zuzu \u00b7 CP4 rollback / approved CP6", 28}, {"CP4 rollback", 22}, {"Approved CP6", 22},
                          {"Tap either character to react \u00b7 Drag to rotate \u00b7 CP6 is active in normal gameplay", 18}};
    auto labels = rig.all<Label>();
    ASSERT_EQ(labels.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i]->text(), texts[i].text);
        EXPECT_EQ(labels[i]->font_size(), texts[i].size) << texts[i].text;
        EXPECT_EQ(labels[i]->font_color().to_hex(false), "293e53");
        EXPECT_EQ(labels[i]->h_align(), HAlign::Center);
    }
    // Buttons in their rows' order, each at least 120 x 48 with text of size 19.
    const std::vector<std::string> names = {"Front", "Quarter", "Side", "Back", "Happy blink", "Playful bounce", "Shy & cute",
                                            "Zuzu 24", "Zuzu 25", "Zuzu 26", "Zuzu 27", "Zuzu 28", "Zuzu 29"};
    auto buttons = rig.all<Button>();
    // The names below are matched by index, so a surplus or missing button must stop the test
    // first.
    ASSERT_EQ(buttons.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(buttons[i]->text(), names[i]);
        EXPECT_GE(buttons[i]->size().x, 120);
        EXPECT_GE(buttons[i]->size().y, 48);
        EXPECT_EQ(buttons[i]->font_size(), 19);
    }
    // The rows are centred: the first and last angle buttons sit evenly about the middle.
    const double left = buttons[0]->global_rect().position.x;
    const Rect2 last = buttons[3]->global_rect();
    // Compares the free space on both sides inside the 18 pixel margins. A row 500 wide would run
    // from 390 to 890, leaving 372 on the left and 1262 - 890 = 372 on the right. One pixel of
    // rounding is allowed.
    EXPECT_NEAR(left - 18, 1280 - 18 - (last.position.x + last.size.x), 1.0);
    // The previews: the plain figure on the left, the reference one on the right.
    ASSERT_NE(s.before, nullptr);
    ASSERT_NE(s.after, nullptr);
    // Both previews must start out alike; what tells them apart is checked after the loop.
    for (CosmeticPreview* p : {s.before, s.after}) {
        EXPECT_EQ(p->skin_id, 24);
        ASSERT_NE(p->view(), nullptr);
        EXPECT_EQ(p->view()->cat->skin_id, 24);
        EXPECT_EQ(p->view()->width(), 512);
        EXPECT_TRUE(p->outfit.empty());
        EXPECT_EQ(p->resolution, 512);
        EXPECT_TRUE(p->drag_rotate);
        EXPECT_NEAR(p->yaw, 0.18, 1e-9);
        EXPECT_EQ(p->fps, 60);
        EXPECT_EQ(p->mode, "idle");
        EXPECT_GT(p->size().y, 200) << "the previews take the free height";
    }
    EXPECT_FALSE(s.before->reference_preview);
    EXPECT_TRUE(s.after->reference_preview);
    EXPECT_LT(s.before->global_rect().position.x, s.after->global_rect().position.x);
    EXPECT_NEAR(s.before->size().x, s.after->size().x, 1.0);
}

TEST(HeroReview, TheRightPreviewShowsTheReferenceFigureUnlessZuzuIsRolledBack) {
    struct Case { std::vector<std::string> args; bool reference; };
    for (const Case& c : {Case{{}, true}, Case{{"--cp4-zuzu"}, false}, Case{{"--legacy-models"}, false}}) {
        SCOPED_TRACE(c.args.empty() ? "default" : c.args[0]);
        // Lives for one case and is made before the rig, so each case builds its figures under its
        // own switches, which are cleared again before the next.
        test::HeroArgs args(c.args);
        ReviewRig rig;
        ASSERT_NE(rig.screen->before->view()->cat, nullptr);
        EXPECT_EQ(dynamic_cast<ReferenceModel*>(rig.screen->before->view()->cat), nullptr);
        // Either switch turns the right preview back to a plain figure, while the left one is
        // never the reference figure.
        EXPECT_EQ(dynamic_cast<ReferenceModel*>(rig.screen->after->view()->cat) != nullptr, c.reference);
    }
}

TEST(HeroReview, AngleButtonsTurnBothPreviews) {
    test::HeroArgs args;
    ReviewRig rig;
    struct Case { const char* text; double yaw; };
    // Front comes last because it is also the starting yaw: pressed first, it would pass without
    // doing anything.
    for (Case c : {Case{"Quarter", 0.80}, Case{"Side", PI / 2 + 0.18}, Case{"Back", PI + 0.18}, Case{"Front", 0.18}}) {
        ASSERT_NE(rig.button(c.text), nullptr) << c.text;
        rig.button(c.text)->activate();
        rig.frames(1);
        for (CosmeticPreview* p : {rig.screen->before, rig.screen->after})
            EXPECT_NEAR(std::remainder(p->yaw - c.yaw, TAU), 0.0, 1e-9) << c.text;
    }
}

TEST(HeroReview, ReactionButtonsStartOnEveryIdlePreview) {
    test::HeroArgs args;
    ReviewRig rig;
    ZuzuM1Review& s = *rig.screen;
    rig.button("Playful bounce")->activate();
    for (CosmeticPreview* p : {s.before, s.after}) {
        ASSERT_NE(p->reactions(), nullptr);
        // Read without running a frame, so the press itself must start the reaction.
        EXPECT_TRUE(p->reactions()->active);
        EXPECT_EQ(p->reactions()->index, 1);
    }
    // One second is enough for the bounce to end, which leaves the previews idle for the second
    // half.
    rig.frames(60);
    EXPECT_FALSE(s.before->reactions()->active);
    // One preview still reacting refuses; the other starts.
    ASSERT_TRUE(s.before->play_tap_reaction(0));
    // Three frames in, the left reaction is under way but not over. The next press therefore
    // leaves its index at 0, while the idle right preview takes index 2.
    rig.frames(3);
    rig.button("Shy & cute")->activate();
    EXPECT_EQ(s.before->reactions()->index, 0);
    EXPECT_EQ(s.after->reactions()->index, 2);
}

TEST(HeroReview, SkinButtonsShowThatZuzuBareOnBothAndTheCyclesGoOn) {
    test::HeroArgs args;
    ReviewRig rig;
    ZuzuM1Review& s = *rig.screen;
    rig.button("Happy blink")->activate();
    // Lets the first reaction finish, so the change of skin meets idle previews whose cycle has
    // moved on from 0 to 1.
    rig.frames(60);
    // Kept only to compare addresses after the change of skin; a scheduler made anew would have
    // lost its place in the cycle.
    const ZuzuReactions* schedulers[2] = {s.before->reactions(), s.after->reactions()};
    rig.button("Zuzu 27")->activate();
    // Gives the previews time to show the new skin before their views are read.
    rig.frames(2);
    for (int k = 0; k < 2; ++k) {
        CosmeticPreview* p = k ? s.after : s.before;
        EXPECT_EQ(p->skin_id, 27);
        EXPECT_TRUE(p->outfit.empty());
        ASSERT_NE(p->view()->cat, nullptr);
        EXPECT_EQ(p->view()->cat->skin_id, 27);
        EXPECT_EQ(p->reactions(), schedulers[k]) << "same hero, same scheduler";
        EXPECT_EQ(p->reactions()->next_index, 1) << "the cycle goes on";
    }
}

}  // namespace
}  // namespace pz
