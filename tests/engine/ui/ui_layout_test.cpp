// Layout of controls without a window: containers, size flags, minimum
// sizes, anchors and the aspect box.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"

namespace pz {
namespace {

// A control of a fixed minimum size.
Control* box(Node* parent, Vec2 min, int hflags = SIZE_FILL, int vflags = SIZE_FILL) {
    // The parent owns the new control; the pointer stays good until the control or the parent is
    // freed. Without flags it fills its cell on both axes but claims no spare room.
    auto* c = parent->add<Control>();
    c->set_custom_minimum_size(min);
    c->set_h_size_flags(hflags);
    c->set_v_size_flags(vflags);
    return c;
}

// Compares rectangles in the parent's coordinates, component by component, so a failure names the
// side that is off. The tolerance allows for shares that do not divide evenly.
void expect_rect(const Control* c, Rect2 want, const std::string& what) {
    Rect2 got = c->rect();
    EXPECT_NEAR(got.position.x, want.position.x, 1e-6) << what;
    EXPECT_NEAR(got.position.y, want.position.y, 1e-6) << what;
    EXPECT_NEAR(got.size.x, want.size.x, 1e-6) << what;
    EXPECT_NEAR(got.size.y, want.size.y, 1e-6) << what;
}

// A fresh tree for each test, with helpers to hang containers on it. Sizes are mostly read right
// after a change, without stepping the tree, so the tests also depend on layout being brought up
// to date on read.
class Layout : public ::testing::Test {
protected:
    SceneTree tree;
    // A full-viewport root to hang things on.
    Control* root() {
        // Made on first use, so a test that does not ask for a page has none in its tree.
        if (!root_) {
            root_ = tree.root()->add<Control>("Root");
            root_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        }
        return root_;
    }
    // A container placed at `r` under the root.
    template <class T, class... A>
    T* placed(Rect2 r, A&&... a) {
        // The extra arguments go to the container's constructor, such as the column count of a
        // grid or the separation of a box.
        auto* c = root()->add<T>(std::forward<A>(a)...);
        c->set_position(r.position);
        // A size smaller than the minimum is raised to it, so tests pass 0 for an axis that should
        // come out of the content.
        c->set_size(r.size);
        return c;
    }
    // Null until root() is first called; the tree owns the control.
    Control* root_ = nullptr;
};

TEST_F(Layout, GridPlacesChildrenRowMajorWithGaps) {
    auto* g = placed<GridContainer>({10, 20, 0, 0}, 3);
    // Horizontal gap first, then vertical.
    g->set_separation(7, 5);
    // Column widths 40, 60, 30; row heights 25 and 35.
    Vec2 mins[] = {{40, 10}, {20, 25}, {30, 5}, {10, 35}, {60, 8}, {5, 5}, {12, 12}};
    std::vector<Control*> kids;
    // Added in index order, which is the order the cells are filled in: children 0 to 2 make the
    // first row and child 6 sits alone in the third.
    for (Vec2 m : mins) kids.push_back(box(g, m));
    // Three rows: 25, 35, 12.
    EXPECT_EQ(g->minimum_size(), Vec2(40 + 60 + 30 + 2 * 7, 25 + 35 + 12 + 2 * 5));
    // Cells follow from the sizes and gaps: columns start at 0, 40 + 7 = 47 and 47 + 60 + 7 = 114,
    // rows at 0, 25 + 5 = 30 and 30 + 35 + 5 = 70. Children fill their cell, so child 1 with a
    // minimum of 20 becomes 60 wide.
    struct Case { int index; Rect2 cell; };
    for (Case k : {Case{0, {0, 0, 40, 25}}, Case{1, {47, 0, 60, 25}}, Case{2, {114, 0, 30, 25}},
                   Case{3, {0, 30, 40, 35}}, Case{4, {47, 30, 60, 35}}, Case{5, {114, 30, 30, 35}},
                   Case{6, {0, 70, 40, 12}}})
        expect_rect(kids[size_t(k.index)], k.cell, "grid child " + std::to_string(k.index));
    // Growing from a zero size to the minimum must leave the top left corner in place.
    EXPECT_EQ(g->position(), Vec2(10, 20));
}

TEST_F(Layout, GridSharesSpareWidthAmongExpandingColumnsEqually) {
    auto* g = placed<GridContainer>({0, 0, 410, 50}, 3);
    g->set_separation(5, 0);
    box(g, {100, 10});
    // The two expanding columns have different minimums on purpose. Equal width means 150 each;
    // adding equal parts of the spare room to the minimums would give 135 and 165.
    box(g, {20, 10}, SIZE_EXPAND_FILL);
    box(g, {50, 10}, SIZE_EXPAND_FILL);
    // 400 of room less 100 fixed: 150 each for the two expanding columns.
    // No child expands vertically: the row keeps its minimum height.
    expect_rect(dynamic_cast<Control*>(g->child(1)), {105, 0, 150, 10}, "first expanding column");
    // Starts after the first expanding column and a gap: 105 + 150 + 5 = 260.
    expect_rect(dynamic_cast<Control*>(g->child(2)), {260, 0, 150, 10}, "second expanding column");
}

TEST_F(Layout, FlowStartsANewLineForAChildThatWouldPassTheEnd) {
    // The width is given and the height left at 0, since a flow finds its height by breaking lines
    // at its width.
    auto* f = placed<HFlowContainer>({0, 0, 100, 0});
    f->set_h_separation(10);
    f->set_v_separation(4);
    // 30 + 10 + 30 = 70; +10 + 30 = 110 passes 100: the third child starts line 2.
    // On line 2: 30 + 10 + 60 = 100 fits exactly; the fifth (1 px) passes.
    auto* a = box(f, {30, 10});
    auto* b = box(f, {30, 20});
    auto* c = box(f, {30, 10});
    auto* d = box(f, {60, 15});
    auto* e = box(f, {1, 1});
    auto* wide = box(f, {100, 5});  // a whole line's width: alone on its own
    // Stretched from 10 to 20, because a line is as tall as its tallest child, here b.
    expect_rect(a, {0, 0, 30, 20}, "a");
    expect_rect(b, {40, 0, 30, 20}, "b");
    expect_rect(c, {0, 24, 30, 15}, "c starts line 2");
    expect_rect(d, {40, 24, 60, 15}, "d ends line 2 exactly at the edge");
    expect_rect(e, {0, 43, 1, 1}, "e starts line 3");
    expect_rect(wide, {0, 48, 100, 5}, "a full-width child gets a line of its own");
    // Holds the index of the first child of each line.
    EXPECT_EQ(f->line_starts(), (std::vector<int>{0, 2, 4, 5}));
    // The minimum height follows the width the flow was given.
    EXPECT_NEAR(f->minimum_size().y, 53, 1e-9);
    // In one line the children need 251 px plus five gaps of 10, so 301, which fits into 400. The
    // height falls to that of the tallest child.
    f->set_size({400, 0});
    EXPECT_NEAR(f->minimum_size().y, 20, 1e-9);  // everything on one line
}

// Spare room is shared by ratio, but no child goes below its minimum.
TEST_F(Layout, BoxSharesSpareRoomByStretchRatioAndKeepsMinimums) {
    struct Case {
        const char* what;
        double width;
        std::vector<double> mins, ratios;
        std::vector<int> flags;
        std::vector<double> want_widths;
    };
    // First case: 420 - 20 leaves 400, split 1:3 into 100 and 300. Second: an equal share would be
    // 140, less than the 300 one child needs, so that child keeps 300 and the other two split the
    // remaining 120.
    const Case cases[] = {
        {"one fixed, two expanding 1:3", 420, {20, 0, 0}, {1, 1, 3}, {SIZE_FILL, SIZE_EXPAND_FILL, SIZE_EXPAND_FILL},
         {20, 100, 300}},
        {"an expander whose share falls short keeps its minimum", 420, {0, 300, 0}, {1, 1, 1},
         {SIZE_EXPAND_FILL, SIZE_EXPAND_FILL, SIZE_EXPAND_FILL}, {60, 300, 60}},
        {"no expanders: minimum widths", 420, {50, 60, 70}, {1, 1, 1}, {SIZE_FILL, SIZE_FILL, SIZE_FILL},
         {50, 60, 70}},
        {"ratio 0 takes no share", 420, {10, 10}, {0, 1}, {SIZE_EXPAND_FILL, SIZE_EXPAND_FILL}, {10, 410}},
    };
    for (const Case& k : cases) {
        auto* h = placed<HBoxContainer>({0, 0, k.width, 30});
        // No gaps, so the widths and positions can be added up without them.
        h->set_separation(0);
        std::vector<Control*> kids;
        for (size_t i = 0; i < k.mins.size(); ++i) {
            kids.push_back(box(h, {k.mins[i], 5}, k.flags[i]));
            // The ratio is set after the child was added, so the box has to lay out again for it.
            kids.back()->set_stretch_ratio(k.ratios[i]);
        }
        // The expected left edge is the sum of the wanted widths so far, so children must follow
        // one another without holes. In the case without expanders the rest of the row stays empty
        // at the end.
        double x = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            EXPECT_NEAR(kids[i]->size().x, k.want_widths[i], 1e-6) << k.what << " child " << i;
            EXPECT_NEAR(kids[i]->position().x, x, 1e-6) << k.what << " child " << i;
            EXPECT_NEAR(kids[i]->size().y, 30, 1e-6) << k.what << " fills the cross axis";
            x += k.want_widths[i];
        }
        // Takes the box out of the shared root before the next case adds its own.
        h->free_now();
    }
}

TEST_F(Layout, ShrinkFlagsPlaceTheMinimumSizeInTheCell) {
    auto* v = placed<VBoxContainer>({0, 0, 100, 300}, 0.0);
    struct Case { int hflags; double x, w; };
    // A child of 40 in a cell of 100 leaves 60 px: none of it before the child at the beginning,
    // half at the centre, the whole at the end.
    const Case cases[] = {{SIZE_FILL, 0, 100}, {SIZE_SHRINK_BEGIN, 0, 40}, {SIZE_SHRINK_CENTER, 30, 40},
                          {SIZE_SHRINK_END, 60, 40}};
    std::vector<Control*> kids;
    for (const Case& k : cases) kids.push_back(box(v, {40, 20}, k.hflags));
    // Vertically: the last child expands and keeps its 20 px at the cell's end.
    kids.back()->set_v_size_flags(SIZE_EXPAND | SIZE_SHRINK_END);
    for (size_t i = 0; i < kids.size(); ++i) {
        EXPECT_NEAR(kids[i]->position().x, cases[i].x, 1e-9) << i;
        EXPECT_NEAR(kids[i]->size().x, cases[i].w, 1e-9) << i;
    }
    // The three children above use 60 px, so the last cell runs from 60 to 300 and the child sits
    // in its last 20.
    EXPECT_NEAR(kids[3]->position().y, 280, 1e-9);
    EXPECT_NEAR(kids[3]->size().y, 20, 1e-9);
}

TEST_F(Layout, BoxAlignmentPlacesTheRowWhenNothingExpands) {
    // Two children of 10 and a gap of 10 make 30, leaving 70 px of the 100. The row as a whole
    // moves by 0, 35 or 70, so checking its first child is enough.
    for (auto [align, x] : {std::pair{BoxAlign::Begin, 0.0}, {BoxAlign::Center, 35.0}, {BoxAlign::End, 70.0}}) {
        auto* h = placed<HBoxContainer>({0, 0, 100, 10});
        h->set_separation(10);
        h->set_alignment(align);
        auto* a = box(h, {10, 5});
        box(h, {10, 5});
        EXPECT_NEAR(a->position().x, x, 1e-9);
        h->free_now();
    }
}

TEST_F(Layout, MinimumSizesPropagateUpThroughNestedContainers) {
    auto* outer = root()->add<MarginContainer>();
    // In the order left, top, right, bottom: 5 and 7 add to the width, 6 and 8 to the height.
    outer->set_margins(5, 6, 7, 8);
    auto* panel = outer->add<PanelContainer>();
    StyleBoxFlat face;
    face.set_content_margin(SIDE_LEFT, 10);
    face.set_content_margin(SIDE_RIGHT, 12);
    face.set_content_margin(SIDE_TOP, 3);
    face.set_content_margin(SIDE_BOTTOM, 4);
    panel->set_panel_style(face);
    auto* col = panel->add<VBoxContainer>(2.0);
    auto* a = box(col, {50, 10});
    box(col, {30, 20});
    // Width takes the widest child and height the sum of both with the gap of 2, each plus the
    // panel's content margins and the outer margins: 84 by 53.
    EXPECT_EQ(outer->minimum_size(), Vec2(5 + 10 + 50 + 12 + 7, 6 + 3 + 10 + 2 + 20 + 4 + 8));
    // A change deep inside reaches the top at once.
    a->set_custom_minimum_size({90, 10});
    EXPECT_NEAR(outer->minimum_size().x, 5 + 10 + 90 + 12 + 7, 1e-9);
    a->hide();
    // A hidden child gives up its gap along with its size, so the height has no 2 in it any more.
    EXPECT_EQ(outer->minimum_size(), Vec2(5 + 10 + 30 + 12 + 7, 6 + 3 + 20 + 4 + 8));
    // The custom minimum wins where it is larger.
    outer->set_custom_minimum_size({10, 500});
    // The larger value is taken on each axis by itself: the content's 64 beats the custom 10 in
    // width, while 500 beats 41 in height.
    EXPECT_EQ(outer->minimum_size(), Vec2(5 + 10 + 30 + 12 + 7, 500));
    // Text counts: a label's line sets its box's minimum.
    auto* l = col->add<Label>("Hello");
    Vec2 lm = l->minimum_size();
    // Loose lower bounds, because the exact size depends on the font.
    EXPECT_GT(lm.x, 20);
    EXPECT_GT(lm.y, 10);
    // The column is as wide as the wider of the visible box and the label; the hidden 90 px box
    // does not count.
    EXPECT_NEAR(panel->minimum_size().x, 10 + std::max(30.0, lm.x) + 12, 1e-9);
}

TEST_F(Layout, FreeSizeContainerKeepsItsChildrensNeedsToItself) {
    auto* row = placed<HBoxContainer>({0, 0, 300, 40});
    auto* free = row->add<FreeSizeContainer>();
    // The custom minimum is what the row gets to see; the child's 500 by 600 must not reach it.
    free->set_custom_minimum_size({50, 0});
    auto* big = box(free, {500, 600});
    EXPECT_EQ(free->minimum_size(), Vec2(50, 0));
    EXPECT_EQ(row->minimum_size(), Vec2(50, 0));
    // The child keeps its own minimum (and overflows).
    EXPECT_EQ(big->size(), Vec2(500, 600));
}

TEST_F(Layout, AnchorPresetsPlaceTheControlInItsParent) {
    auto* parent = placed<Control>({100, 50, 400, 200});
    struct Case { LayoutPreset preset; double margin; Rect2 want; };
    // Positions are relative to the parent, so its own 100, 50 does not show. Top right with
    // margin 5 gives 400 - 40 - 5 = 355; centre gives (400 - 40) / 2 = 180. The wide presets
    // stretch one axis and keep the control's minimum on the other.
    const Case cases[] = {
        {LayoutPreset::FullRect, 0, {0, 0, 400, 200}},
        {LayoutPreset::FullRect, 10, {10, 10, 380, 180}},
        {LayoutPreset::TopLeft, 5, {5, 5, 40, 20}},
        {LayoutPreset::TopRight, 5, {355, 5, 40, 20}},
        {LayoutPreset::BottomLeft, 0, {0, 180, 40, 20}},
        {LayoutPreset::BottomRight, 8, {352, 172, 40, 20}},
        {LayoutPreset::Center, 0, {180, 90, 40, 20}},
        {LayoutPreset::CenterTop, 4, {180, 4, 40, 20}},
        {LayoutPreset::CenterBottom, 0, {180, 180, 40, 20}},
        {LayoutPreset::CenterLeft, 0, {0, 90, 40, 20}},
        {LayoutPreset::CenterRight, 0, {360, 90, 40, 20}},
        {LayoutPreset::TopWide, 0, {0, 0, 400, 20}},
        {LayoutPreset::BottomWide, 0, {0, 180, 400, 20}},
        {LayoutPreset::LeftWide, 0, {0, 0, 40, 200}},
        {LayoutPreset::RightWide, 0, {360, 0, 40, 200}},
        {LayoutPreset::HCenterWide, 0, {0, 90, 400, 20}},
        {LayoutPreset::VCenterWide, 0, {180, 0, 40, 200}},
    };
    for (const Case& k : cases) {
        auto* c = box(parent, {40, 20});
        // Applied after the minimum size is set, since the offsets are worked out from the size
        // the control has then.
        c->set_anchors_and_offsets_preset(k.preset, k.margin);
        expect_rect(c, k.want, "preset " + std::to_string(int(k.preset)) + " margin " + std::to_string(k.margin));
        c->free_now();
    }
    // Anchored controls follow their parent's size.
    auto* right = box(parent, {40, 20});
    right->set_anchors_and_offsets_preset(LayoutPreset::BottomRight);
    parent->set_size({600, 300});
    // The distance to the corner is kept, not the position: 600 - 40 = 560 and 300 - 20 = 280.
    expect_rect(right, {560, 280, 40, 20}, "bottom-right after the parent grew");
    // A centred control that outgrows its offsets grows both ways.
    auto* mid = box(parent, {40, 20});
    mid->set_anchors_and_offsets_preset(LayoutPreset::Center);
    // The parent is 600 by 300 by now, so the centre is 300, 150. Growing to 100 by 60 takes 50 to
    // the left and 30 upwards, giving 250, 120.
    mid->set_custom_minimum_size({100, 60});
    expect_rect(mid, {250, 120, 100, 60}, "centre preset keeps centred when its minimum grows");
}

TEST_F(Layout, TopControlsFollowTheViewportSize) {
    auto* page = root();
    auto* corner = box(page, {30, 30});
    corner->set_anchors_and_offsets_preset(LayoutPreset::TopRight);
    // The viewport size a tree has when none is set, which the page takes over through its
    // anchors. The corner box then starts at 1280 - 30.
    EXPECT_EQ(page->size(), Vec2(1280, 720));
    EXPECT_EQ(corner->position(), Vec2(1250, 0));
}

TEST_F(Layout, AspectBoxHoldsItsRatioInsideAnyRectangle) {
    struct Case { Vec2 size; AspectRatioContainer::Stretch mode; Rect2 want; };
    using S = AspectRatioContainer::Stretch;
    // In these cases the ratio is the container's default, 16:9. Fit in 1600 by 600 is limited by
    // the height: 600 * 16 / 9 = 1066.67 wide, centred at 266.67. Cover in 800 by 900 needs 1600
    // of width to fill the height, so it sticks out by 400 on both sides and starts at -400.
    const Case cases[] = {
        {{1600, 600}, S::Fit, {266.666666667, 0, 1066.666666667, 600}},
        {{800, 900}, S::Fit, {0, 225, 800, 450}},
        {{1600, 900}, S::Fit, {0, 0, 1600, 900}},
        {{800, 900}, S::Cover, {-400, 0, 1600, 900}},
        {{800, 900}, S::WidthControlsHeight, {0, 225, 800, 450}},
        {{800, 900}, S::HeightControlsWidth, {-400, 0, 1600, 900}},
    };
    for (const Case& k : cases) {
        auto* a = placed<AspectRatioContainer>({0, 0, k.size.x, k.size.y});
        a->set_stretch_mode(k.mode);
        // With no minimum of its own, the child's size comes from the ratio alone.
        auto* c = box(a, {0, 0});
        Rect2 got = c->rect();
        EXPECT_NEAR(got.position.x, k.want.position.x, 1e-6);
        EXPECT_NEAR(got.position.y, k.want.position.y, 1e-6);
        EXPECT_NEAR(got.size.x, k.want.size.x, 1e-6);
        EXPECT_NEAR(got.size.y, k.want.size.y, 1e-6);
        EXPECT_NEAR(got.size.x / got.size.y, 16.0 / 9.0, 1e-9);
        a->free_now();
    }
}

TEST_F(Layout, CenterContainerCentresAtMinimumSize) {
    auto* c = placed<CenterContainer>({0, 0, 200, 100});
    auto* k = box(c, {50, 30});
    // Half of what is left on each axis: (200 - 50) / 2 = 75 and (100 - 30) / 2 = 35.
    expect_rect(k, {75, 35, 50, 30}, "centred");
}

TEST_F(Layout, WrappedLabelGetsTheHeightItsWidthNeeds) {
    // Width 200 and no height: the label's height depends on the width it is given, so the column
    // must settle widths before heights.
    auto* col = placed<VBoxContainer>({0, 0, 200, 0});
    auto* l = col->add<Label>("one two three four five six seven eight nine ten eleven twelve");
    l->set_autowrap(true);
    auto* below = box(col, {10, 10});
    // Line heights are asked from the label, so the test does not depend on the font's measures.
    double lh = l->lines_height(1);
    int lines = l->line_count();
    EXPECT_GT(lines, 1);
    // The height is rounded up to a whole pixel, and the box below starts after that rounded
    // height.
    EXPECT_NEAR(l->size().y, std::ceil(l->lines_height(lines)), 1e-6);
    EXPECT_NEAR(below->position().y, l->size().y + col->separation(), 1e-6);
    // Wider: fewer lines, and the column follows within the same layout.
    col->set_size({2000, 0});
    EXPECT_EQ(l->line_count(), 1);
    EXPECT_NEAR(l->size().y, std::ceil(lh), 1e-6);
    EXPECT_NEAR(below->position().y, std::ceil(lh) + col->separation(), 1e-6);
}

TEST_F(Layout, ScaleRotationAndPivotLeaveLayoutAlone) {
    auto* h = placed<HBoxContainer>({0, 0, 300, 50});
    auto* a = box(h, {100, 50});
    auto* b = box(h, {100, 50});
    // Taken before the transform changes, to compare with afterwards.
    Rect2 before = b->rect();
    a->set_pivot_offset({50, 25});
    // At twice its size the first box would reach over its neighbour, yet the neighbour must stay
    // put, because layout works with untransformed rectangles.
    a->set_scale(2.0);
    a->set_rotation(0.5);
    EXPECT_EQ(b->rect(), before);
    EXPECT_EQ(a->position(), Vec2(0, 0));
    // The pivot stays where it was on screen.
    EXPECT_NEAR(a->to_viewport({50, 25}).x, 50, 1e-9);
    // The row sits at the viewport's origin and the pivot is the box's centre, so the local point
    // 50, 25 must map to itself whatever the scale and rotation.
    EXPECT_NEAR(a->to_viewport({50, 25}).y, 25, 1e-9);
}

TEST_F(Layout, ResizedFiresOnceAfterTheLayoutThatChangedTheSize) {
    auto* c = placed<Control>({0, 0, 10, 10});
    int n = 0;
    Vec2 seen;
    // The handler reads the size itself, so the signal must come after the new size is in place.
    c->resized.connect([&] { ++n; seen = c->size(); });
    c->set_size({50, 40});
    tree.step(0.016);
    c->set_custom_minimum_size({60, 40});
    // No step was made since the minimum changed; reading the size is what brings the layout up to
    // date, and the signal has been sent by the time it returns.
    EXPECT_EQ(c->size(), Vec2(60, 40));
    // One for the change to 50 by 40 and one for the growth to 60 by 40.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(seen, Vec2(60, 40));
    tree.step(0.016);
    // A step without a change of size sends nothing.
    EXPECT_EQ(n, 2);
}

TEST_F(Layout, DetachedTreesLayOutOnRead) {
    // Held by the test and not added to a tree, so no frame step can do the layout for it; the
    // children are freed with it.
    auto holder = std::make_unique<VBoxContainer>();
    auto* a = holder->add<Control>();
    a->set_custom_minimum_size({10, 20});
    EXPECT_EQ(holder->minimum_size(), Vec2(10, 20));
    // Added after the minimum was already read once, so a value kept from that read has to be
    // renewed. The 4 in the sum is the box's default separation.
    holder->add<Control>()->set_custom_minimum_size({30, 5});
    EXPECT_EQ(holder->minimum_size(), Vec2(30, 20 + 4 + 5));
}

}  // namespace
}  // namespace pz
