// Widgets without a window: button groups, style sharing and tweens,
// fields, sliders, bars, pictures, scrolling and disabled pages.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/ui.hpp"

namespace pz {
namespace {

// A scene tree with one control that fills it, for tests that need layout and input. Events go in
// through the tree, so hit testing, focus and disabled pages all have their say before a widget
// sees them.
struct Page {
    SceneTree tree;
    Control* root;
    Page() {
        root = tree.root()->add<Control>("Page");
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    // Sends a press and then a release at the same point, which makes a full click. A test that
    // needs something in between has to deliver the events itself.
    void tap(Vec2 at, int pointer = 0) {
        for (auto kind : {InputEventKind::PointerPress, InputEventKind::PointerRelease}) {
            InputEvent e = InputEvent::pointer_event(kind, pointer, at);
            tree.deliver_input(e);
        }
    }
    // Sends only the key going down; no release follows.
    void key(Key k) {
        InputEvent e = InputEvent::key_event(k, true);
        tree.deliver_input(e);
    }
};

TEST(UiWidgets, AButtonGroupKeepsExactlyOneDown) {
    Page p;
    auto* row = p.root->add<HBoxContainer>();
    auto group = ButtonGroup::create();
    std::vector<Button*> chips;
    std::vector<std::string> log;
    for (int i = 0; i < 3; ++i) {
        auto* b = row->add<Button>("chip" + std::to_string(i));
        b->set_custom_minimum_size({100, 40});
        b->set_button_group(group);
        // The log shows order as well as content: "1+" is button 1 toggled on, "1-" toggled off
        // and "1!" pressed. Each lambda copies i, which is gone once the loop ends, but refers to
        // the one shared log.
        b->toggled.connect([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
        b->pressed.connect([&log, i] { log.push_back(std::to_string(i) + "!"); });
        chips.push_back(b);
    }
    // Joining a group is enough to make a button a toggle; nothing above asks for that mode.
    EXPECT_TRUE(chips[0]->toggle_mode());
    auto centre = [&](int i) { return chips[size_t(i)]->screen_rect().center(); };
    p.tap(centre(1));
    EXPECT_EQ(group->pressed_button(), chips[1]);
    EXPECT_EQ(log, (std::vector<std::string>{"1+", "1!"}));
    log.clear();
    p.tap(centre(2));
    // The old button reports going up before the new one reports going down, and pressed comes
    // last. A handler of pressed thus finds the group already settled.
    EXPECT_EQ(log, (std::vector<std::string>{"1-", "2+", "2!"}));
    log.clear();
    // Pressing the one that is down keeps it down; the press itself still counts.
    p.tap(centre(2));
    EXPECT_TRUE(chips[2]->is_pressed());
    EXPECT_EQ(log, (std::vector<std::string>{"2!"}));
    log.clear();
    // Put down from code without a signal; the old one goes up, also silently.
    chips[0]->set_pressed_no_signal(true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(group->pressed_button(), chips[0]);
    EXPECT_FALSE(chips[2]->is_pressed());
    int down = 0;
    // A bool adds as 0 or 1, so the sum is the number of buttons that are down.
    for (Button* b : group->buttons()) down += b->is_pressed();
    EXPECT_EQ(down, 1);
    // A freed member leaves the group.
    chips[1]->free_now();
    // The group must forget a button as it is freed, or buttons() would hand out a dangling
    // pointer.
    EXPECT_EQ(group->buttons().size(), 2u);
}

TEST(UiWidgets, ButtonsPressOnlyWhenEnabledAndDrawTheirStateFace) {
    Page p;
    auto* b = p.root->add<Button>("Go");
    b->set_position({10, 10});
    b->set_custom_minimum_size({200, 80});
    // Each state has its own colour, so the first vertex colour in the draw list tells which face
    // was drawn.
    StyleBoxFlat normal(Color(1, 0, 0, 1)), disabled(Color(0.5f, 0.5f, 0.5f, 1)), pressed(Color(0, 0, 1, 1));
    b->set_style(ButtonState::Normal, normal);
    b->set_style(ButtonState::Disabled, disabled);
    b->set_style(ButtonState::Pressed, pressed);
    b->set_font_color(ButtonState::Disabled, Color(0.1f, 0.2f, 0.3f, 1));
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    p.tap({50, 50});
    EXPECT_EQ(presses, 1);
    b->set_disabled(true);
    p.tap({50, 50});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(b->draw_state(), ButtonState::Disabled);
    // No frame runs here, so the draw list is brought up to date by hand before it is read.
    b->update_draw_list();
    auto tris = b->draw_list().all<draw::Triangles>();
    ASSERT_FALSE(tris.empty());
    EXPECT_EQ(tris[0]->colors[0], disabled.bg_color());
    auto texts = b->draw_list().all<draw::Text>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->color, Color(0.1f, 0.2f, 0.3f, 1));
    // Held down, the pressed face; dragged off and released, no press.
    b->set_disabled(false);
    InputEvent down = InputEvent::pointer_event(InputEventKind::PointerPress, 0, {50, 50});
    p.tree.deliver_input(down);
    EXPECT_EQ(b->draw_state(), ButtonState::Pressed);
    // The button spans 10 to 210 across, so x = 400 is well outside it while the pointer is still
    // held down.
    InputEvent away = InputEvent::pointer_event(InputEventKind::PointerMove, 0, {400, 50});
    p.tree.deliver_input(away);
    EXPECT_EQ(b->draw_state(), ButtonState::Normal);
    InputEvent up = InputEvent::pointer_event(InputEventKind::PointerRelease, 0, {400, 50});
    p.tree.deliver_input(up);
    EXPECT_EQ(presses, 1);
    // Focused (after a tap), Enter presses it too.
    p.tap({50, 50});
    EXPECT_TRUE(b->has_focus());
    p.key(Key::Enter);
    // One press from the first tap, one from the last tap and one from Enter. The tap while
    // disabled and the release outside added none.
    EXPECT_EQ(presses, 3);
}

TEST(UiWidgets, ControlsInsideAButtonFollowTheirAnchors) {
    Page p;
    auto* b = p.root->add<Button>();
    b->set_position({100, 100});
    b->set_custom_minimum_size({96, 96});
    auto* icon = b->add<TextureRect>();
    icon->set_custom_minimum_size({42, 42});
    icon->set_anchors_and_offsets_preset(LayoutPreset::Center);
    icon->set_mouse_filter(MouseFilter::Ignore);
    // Centred on both axes: (96 - 42) / 2 = 27.
    EXPECT_EQ(icon->rect(), Rect2(27, 27, 42, 42));
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    // The button's centre is 100 + 96 / 2 = 148, and the icon covers 127 to 169 there.
    p.tap({148, 148});  // on the icon, which lets the pointer through
    EXPECT_EQ(presses, 1);
}

TEST(UiWidgets, ASharedStyleIsNeverChangedInPlace) {
    Page p;
    StyleBoxFlat shared(Color(1, 0, 0, 1));
    shared.set_corner_radius_all(10);
    auto* a = p.root->add<Button>("a");
    auto* b = p.root->add<Button>("b");
    a->set_style(ButtonState::Normal, shared);
    b->set_style(ButtonState::Normal, shared);
    // Setting a style shares its data instead of copying it; the split comes with the first write.
    EXPECT_TRUE(a->style(ButtonState::Normal).shares_data_with(b->style(ButtonState::Normal)));
    // edit_style returns a reference for writing and must first give this button data of its own.
    // Otherwise b and the caller's box would turn green too.
    a->edit_style(ButtonState::Normal).set_bg_color(Color(0, 1, 0, 1));
    EXPECT_EQ(a->style(ButtonState::Normal).bg_color(), Color(0, 1, 0, 1));
    EXPECT_EQ(b->style(ButtonState::Normal).bg_color(), Color(1, 0, 0, 1));
    EXPECT_EQ(shared.bg_color(), Color(1, 0, 0, 1));
    // Changing the caller's copy afterwards reaches no control either.
    shared.set_corner_radius_all(2);
    // The radius is still the 10 that was set before the box was handed over, not the later 2.
    EXPECT_EQ(b->style(ButtonState::Normal).corner_radius(CORNER_TOP_LEFT), 10);

    // A tween of a face colour gives that control its own copy first.
    auto* c = p.root->add<PanelContainer>();
    auto* d = p.root->add<PanelContainer>();
    c->set_panel_style(shared);
    d->set_panel_style(shared);
    auto t = c->create_tween();
    // The tween is given a function and not a reference, because the call to edit_panel_style is
    // what separates c's style from d's.
    tween_style_color(*t, c, [c]() -> StyleBoxFlat& { return c->edit_panel_style(); }, StyleColor::Fill,
                      Color(0, 0, 1, 1), 0.2);
    // 20 steps of 0.02 make 0.4 s, twice the length of the tween, so it has surely ended.
    for (int i = 0; i < 20; ++i) p.tree.step(0.02);
    EXPECT_EQ(c->panel_style().bg_color(), Color(0, 0, 1, 1));
    EXPECT_EQ(d->panel_style().bg_color(), Color(1, 0, 0, 1));
    EXPECT_FALSE(c->panel_style().shares_data_with(d->panel_style()));
}

TEST(UiWidgets, TweensMoveAlphaScaleAndRotationAndADisabledPageStops) {
    Page p;
    auto* card = p.root->add<PanelContainer>();
    card->set_custom_minimum_size({100, 100});
    auto t = card->create_tween();
    // Has to come before the tweens are added. Run one after another, only the alpha would have
    // moved by the first check.
    t->set_parallel(true);
    tween_alpha(*t, card, 0.0, 0.5);
    tween_scale(*t, card, {2, 2}, 0.5);
    tween_rotation(*t, card, 1.0, 0.5);
    // 10 steps of 0.025 make 0.25 s, half of each tween: alpha goes from 1 to 0.5, scale from 1 to
    // 1.5 and rotation from 0 to 0.5.
    for (int i = 0; i < 10; ++i) p.tree.step(0.025);
    EXPECT_NEAR(card->alpha(), 0.5, 1e-6);
    EXPECT_NEAR(card->scale().x, 1.5, 1e-6);
    EXPECT_NEAR(card->rotation(), 0.5, 1e-6);
    EXPECT_EQ(card->size(), Vec2(100, 100)) << "layout ignores the look";
    // A disabled page runs no tween and takes no input.
    p.root->set_process_mode(ProcessMode::Disabled);
    // Another 0.25 s goes by, which would have finished the tweens had the page been running.
    for (int i = 0; i < 10; ++i) p.tree.step(0.025);
    EXPECT_NEAR(card->alpha(), 0.5, 1e-6);
    // Added while the page is disabled: a new child is covered by its parent's mode as well.
    auto* button = p.root->add<Button>("x");
    button->set_position({300, 300});
    button->set_custom_minimum_size({50, 50});
    int presses = 0;
    button->pressed.connect([&] { ++presses; });
    p.tap({320, 320});
    EXPECT_EQ(presses, 0);
    p.root->set_process_mode(ProcessMode::Inherit);
    p.tap({320, 320});
    EXPECT_EQ(presses, 1);
    // Time spent disabled does not count, so the tweens still need their second 0.25 s to reach
    // the end.
    for (int i = 0; i < 10; ++i) p.tree.step(0.025);
    EXPECT_NEAR(card->alpha(), 0.0, 1e-6);
}

TEST(UiWidgets, LineEditLimitsCharactersNotBytes) {
    Page p;
    auto* e = p.root->add<LineEdit>();
    e->set_max_length(4);
    std::vector<std::string> changes, submits;
    e->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    e->text_submitted.connect([&](const std::string& t) { submits.push_back(t); });
    // Text and key events carry no position; they go to the control that has the focus.
    e->grab_focus();
    // The first four characters take 1, 2, 3 and 4 bytes in UTF-8. Ten bytes therefore pass a
    // limit of 4, and the z is refused as the fifth character.
    for (char32_t c : {U'k', U'\u00E9', U'\u732B', U'\U0001F600', U'z'}) {
        InputEvent t = InputEvent::text_event(c);
        p.tree.deliver_input(t);
    }
    EXPECT_EQ(e->text(), "k\xC3\xA9\xE7\x8C\xAB\xF0\x9F\x98\x80");
    EXPECT_EQ(e->length(), 4);
    EXPECT_EQ(changes.size(), 4u) << "the fifth character did not fit";
    // Control characters and lone surrogates are not typed.
    e->set_text("ab");
    for (char32_t c : {char32_t(0x08), char32_t(0xD800), char32_t(0x7F)}) {
        InputEvent t = InputEvent::text_event(c);
        p.tree.deliver_input(t);
    }
    EXPECT_EQ(e->text(), "ab");
    // set_text leaves the caret at the end, column 2. Left moves it to 1, and Backspace then
    // removes the "a" before it, which leaves the caret at 0.
    p.key(Key::Left);
    p.key(Key::Backspace);
    EXPECT_EQ(e->text(), "b");
    EXPECT_EQ(e->caret_column(), 0);
    p.key(Key::End);
    p.key(Key::Enter);
    EXPECT_EQ(submits, std::vector<std::string>{"b"});
    // set_text keeps the limit too.
    e->set_text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // Five é were passed; the cut falls after the fourth character and not after the fourth byte.
    EXPECT_EQ(e->length(), 4);
    // The placeholder shows only while the field is empty.
    e->set_placeholder("Alamat server");
    e->clear();
    e->update_draw_list();
    auto texts = e->draw_list().all<draw::Text>();
    // A single text command: the placeholder takes the place of the field's text and is not drawn
    // beside it.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "Alamat server");
}

TEST(UiWidgets, SlidersSnapToTheirStep) {
    // The slider belongs to no tree; its value logic needs neither layout nor input.
    HSlider s;
    s.set_range(0, 1, 0.05);
    struct Case { double set, want; };
    // 0.8612 is 17.2 steps of 0.05 and rounds to 17, or 0.85; 0.876 is 17.5 steps and a little
    // more, so it rounds to 18, or 0.9. Values outside the range stop at its ends. NaN comes right
    // after a value of 1, so the 0 shows that it is replaced and not just ignored.
    for (Case k : {Case{0.85, 0.85}, Case{0.8612, 0.85}, Case{0.876, 0.9}, Case{-3, 0}, Case{7, 1},
                   Case{std::nan(""), 0}}) {
        s.set_value(k.set);
        EXPECT_DOUBLE_EQ(s.value(), k.want) << k.set;
    }
    s.set_range(8, 64, 4);
    s.set_value(23);
    // 23 lies between the steps 20 and 24 and is nearer to 24.
    EXPECT_EQ(s.value(), 24);
    s.set_range(0.7, 1.3, 0.05);
    s.set_value(1.15);
    // Compared in whole hundredths, because a sum of steps of 0.05 need not hit 1.15 exactly in
    // binary.
    EXPECT_EQ(std::lround(s.value() * 100), 115);
    int changes = 0;
    s.value_changed.connect([&](double) { ++changes; });
    // The slider already stands at 1.15, and setting the same value again sends no signal. The
    // silent move to 0.9 then makes the 1.0 below a real change, which sends one.
    s.set_value(1.15);
    s.set_value_no_signal(0.9);
    EXPECT_EQ(changes, 0);
    s.set_value(1.0);
    EXPECT_EQ(changes, 1);
}

TEST(UiWidgets, AMissingKnobPictureFallsBackToADrawnKnob) {
    Page p;
    auto* s = p.root->add<HSlider>();
    s->set_custom_minimum_size({300, 60});
    s->set_knob_texture(nullptr);
    s->update_draw_list();
    EXPECT_EQ(s->draw_list().count<draw::TextureRect>(), 0);
    // A lower bound only, so the drawn knob may be made of more circles without breaking the test.
    EXPECT_GE(s->draw_list().count<draw::Circle>(), 2);
    s->set_knob_texture(Texture::from_image(Image::blank(0, 0)));  // an unreadable picture
    s->update_draw_list();
    EXPECT_GE(s->draw_list().count<draw::Circle>(), 2);
    s->set_knob_texture(Texture::from_image(Image::blank(30, 30, 0xFFFFFFFFu)));
    s->update_draw_list();
    EXPECT_EQ(s->draw_list().count<draw::TextureRect>(), 1);
    // With a usable picture the knob takes its size from it.
    EXPECT_EQ(s->knob_size(), Vec2(30, 30));
}

TEST(UiWidgets, ProgressFillFollowsTheValue) {
    Page p;
    auto* bar = p.root->add<ProgressBar>();
    bar->set_position({0, 0});
    bar->set_size({400, 30});
    bar->set_range(0, 200, 0);
    bar->set_value(74);
    // 74 of 200 is 0.37, which fills 148 of the bar's 400 and reads as 37%.
    EXPECT_NEAR(bar->fill_rect().size.x, 400 * 0.37, 1e-9);
    bar->set_show_percentage(true);
    EXPECT_EQ(bar->label_text(), "37%");
    bar->set_fill_from_end(true);
    // Filled from the far end, the same 148 now start at 400 - 148 = 252.
    EXPECT_NEAR(bar->fill_rect().left(), 400 - 148, 1e-9);
    bar->set_value(0);
    bar->update_draw_list();
    // An empty bar draws its background only.
    EXPECT_EQ(bar->draw_list().count<draw::Triangles>(), 1);
}

TEST(UiWidgets, TexturePlacementForEachStretchMode) {
    Page p;
    // Twice as wide as high, while the control is square, so the stretch modes lead to different
    // placements.
    auto tex = Texture::from_image(Image::blank(200, 100, 0xFF0000FFu));
    auto* r = p.root->add<TextureRect>(tex);
    // Otherwise the picture would set the minimum size, and its 200 is wider than the 100 this
    // test needs.
    r->set_ignore_texture_size(true);
    r->set_position({0, 0});
    r->set_size({100, 100});
    using S = TextureRect::Stretch;
    struct Case { S mode; Rect2 rect, region; };
    // rect is where the picture lands in the control, region the part of it that is shown.
    // KeepCentered starts at (100 - 200) / 2 = -50. KeepAspect halves the picture to 100 x 50, and
    // centring that leaves 25 above. KeepAspectCovered keeps full size to fill the height and cuts
    // 50 from each side of the picture.
    const Case cases[] = {
        {S::Scale, {0, 0, 100, 100}, {0, 0, 200, 100}},
        {S::Keep, {0, 0, 200, 100}, {0, 0, 200, 100}},
        {S::KeepCentered, {-50, 0, 200, 100}, {0, 0, 200, 100}},
        {S::KeepAspect, {0, 0, 100, 50}, {0, 0, 200, 100}},
        {S::KeepAspectCentered, {0, 25, 100, 50}, {0, 0, 200, 100}},
        {S::KeepAspectCovered, {0, 0, 100, 100}, {50, 0, 100, 100}},
    };
    for (const Case& k : cases) {
        r->set_stretch_mode(k.mode);
        TextureRect::Placement pl = r->placement();
        EXPECT_EQ(pl.rect, k.rect) << int(k.mode);
        EXPECT_EQ(pl.region, k.region) << int(k.mode);
    }
    // A region picks a part of the picture; one reaching past it is cut to it.
    r->set_stretch_mode(S::Scale);
    r->set_region({150, 50, 100, 100});
    // 150 + 100 passes the picture's width of 200 and 50 + 100 its height of 100, so 50 remain on
    // both axes.
    EXPECT_EQ(r->placement().region, Rect2(150, 50, 50, 50));
    r->set_ignore_texture_size(false);
    // The minimum size follows the region after the cut, not the 100 x 100 that was asked for.
    EXPECT_EQ(r->minimum_size(), Vec2(50, 50));
}

TEST(UiWidgets, StyleBoxGeometryStaysInItsDrawRect) {
    // what names the failing case in the messages; setup changes one fresh red box with blue
    // borders.
    struct Case { const char* what; std::function<void(StyleBoxFlat&)> setup; };
    const Case cases[] = {
        {"plain", [](StyleBoxFlat&) {}},
        {"radius", [](StyleBoxFlat& s) { s.set_corner_radius_all(20); }},
        {"huge radius", [](StyleBoxFlat& s) { s.set_corner_radius_all(5000); }},
        {"borders", [](StyleBoxFlat& s) { s.set_border_width_all(6); s.set_border_width(SIDE_BOTTOM, 30); }},
        {"hollow", [](StyleBoxFlat& s) { s.set_draw_center(false); s.set_border_width_all(3); s.set_corner_radius_all(12); }},
        {"shadow", [](StyleBoxFlat& s) { s.set_shadow_size(12); s.set_shadow_offset({0, 6}); s.set_corner_radius_all(8); }},
        {"skew", [](StyleBoxFlat& s) { s.set_skew(-0.3); s.set_border_width_all(2); }},
        {"borders wider than the box", [](StyleBoxFlat& s) { s.set_border_width_all(500); }},
    };
    for (const Case& k : cases) {
        StyleBoxFlat s(Color(1, 0, 0, 1));
        s.set_border_color(Color(0, 0, 1, 1));
        k.setup(s);
        CanvasItem item;
        Rect2 r{10, 20, 200, 80};
        s.draw(item, r);
        auto tris = item.draw_list().all<draw::Triangles>();
        // Fill, border and shadow all go into one triangle command, which is why one point list is
        // enough to check them.
        ASSERT_EQ(tris.size(), 1u) << k.what;
        // Measured against the style's own draw_rect and not the box, since a shadow or a skew
        // reaches past the box. About one unit of slack is left on each side.
        Rect2 bound = s.draw_rect(r).grow(1.01);
        for (Vec2 v : tris[0]->points) {
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << k.what;
            EXPECT_TRUE(bound.has_point(v)) << k.what << " " << v.x << "," << v.y;
        }
        // Three indices make a triangle, so a remainder would mean a broken one.
        EXPECT_EQ(tris[0]->indices.size() % 3, 0u);
    }
    // The content margins default to the border widths.
    StyleBoxFlat s;
    s.set_border_width(SIDE_LEFT, 4);
    s.set_border_width(SIDE_BOTTOM, 9);
    // Left 4 plus right 0, and top 0 plus bottom 9.
    EXPECT_EQ(s.minimum_size(), Vec2(4, 9));
    s.set_content_margin(SIDE_LEFT, 18);
    // The margin of 18 replaces the left border's 4 and is not added to it. The bottom still
    // follows its border, so the size is 100 - 18 = 82 by 50 - 9 = 41.
    EXPECT_EQ(s.content_rect({0, 0, 100, 50}), Rect2(18, 0, 82, 41));
    // Nothing to draw: no commands.
    CanvasItem item;
    StyleBoxFlat::empty().draw(item, {0, 0, 10, 10});
    EXPECT_TRUE(item.draw_list().empty());
}

TEST(UiWidgets, ScrollingByWheelBarAndEnsureVisible) {
    Page p;
    auto* scroll = p.root->add<ScrollContainer>();
    scroll->set_position({0, 0});
    scroll->set_size({300, 200});
    // No gap between the rows, so ten of them at 100 make exactly 1,000.
    auto* col = scroll->add<VBoxContainer>(0.0);
    std::vector<Control*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(col->add<Control>());
        rows.back()->set_custom_minimum_size({0, 100});
    }
    // The furthest scroll is the content's height less the window's.
    EXPECT_EQ(scroll->max_scroll_vertical(), 1000 - 200);
    ScrollBar* bar = scroll->v_scroll_bar();
    EXPECT_TRUE(bar->is_visible());
    EXPECT_EQ(bar->max_value(), 1000);
    EXPECT_EQ(bar->page(), 200);
    // A visible bar takes its thickness and its separation out of the content's width.
    EXPECT_NEAR(scroll->content_window().size.x, 300 - bar->thickness() - scroll->bar_separation(), 1e-9);
    InputEvent wheel = InputEvent::wheel_event(2, {100, 100});
    p.tree.deliver_input(wheel);
    EXPECT_EQ(scroll->scroll_vertical(), 2 * scroll->wheel_step());
    scroll->ensure_visible(rows[6]);  // 600..700: its bottom at the window's bottom
    EXPECT_EQ(scroll->scroll_vertical(), 500);
    // The window now shows 500 to 700 and this row lies above it, so its top edge decides; for the
    // row before, which lay below, it was the bottom edge.
    scroll->ensure_visible(rows[1]);  // 100..200: its top at the window's top
    EXPECT_EQ(scroll->scroll_vertical(), 100);
    // No scroll position is negative, so -1 would still be here if the signal never came.
    double seen = -1;
    scroll->scrolled.connect([&] { seen = scroll->scroll_vertical(); });
    // Moving the bar scrolls the container as well: the signal goes out and the column is shifted
    // up by 300.
    bar->set_value(300);
    EXPECT_EQ(seen, 300);
    EXPECT_EQ(col->position().y, -300);
    scroll->set_scroll_vertical(5000);
    // Stopped at the limit of 1,000 - 200.
    EXPECT_EQ(scroll->scroll_vertical(), 800);
    // Content that fits has no bar and no scrolling.
    for (int i = 2; i < 10; ++i) rows[size_t(i)]->hide();
    // The two rows left over fill the window's 200 exactly, which still counts as fitting. The old
    // offset of 800 has to drop to 0, or the content would stay out of sight.
    EXPECT_EQ(scroll->max_scroll_vertical(), 0);
    EXPECT_EQ(scroll->scroll_vertical(), 0);
    EXPECT_FALSE(bar->is_visible());
    // Focus never scrolls the list.
    auto* field = col->add<LineEdit>();
    // With the rows shown again the field sits below all 1,000 units of them, far outside the
    // window, when it takes the focus.
    for (int i = 2; i < 10; ++i) rows[size_t(i)]->show();
    field->grab_focus();
    EXPECT_EQ(scroll->scroll_vertical(), 0);
}

TEST(UiWidgets, HorizontalScrollingShowsItsBarAndTakesSidewaysNotches) {
    Page p;
    auto* scroll = p.root->add<ScrollContainer>();
    scroll->set_horizontal_mode(ScrollMode::Auto);
    scroll->set_vertical_mode(ScrollMode::Disabled);
    scroll->set_position({0, 0});
    scroll->set_size({400, 120});
    auto* row = scroll->add<HBoxContainer>(0.0);
    for (int i = 0; i < 8; ++i) row->add<Control>()->set_custom_minimum_size({100, 50});
    // Eight children of 100 without gaps make 800, less the window's 400.
    EXPECT_EQ(scroll->max_scroll_horizontal(), 400);
    EXPECT_TRUE(scroll->h_scroll_bar()->is_visible());
    EXPECT_FALSE(scroll->v_scroll_bar()->is_visible());
    // The content gets the window's height on the axis that does not scroll.
    EXPECT_EQ(row->size().y, scroll->content_window().size.y);
    // The last argument marks the notch as a sideways one.
    InputEvent wheel = InputEvent::wheel_event(1, {100, 30}, true);
    p.tree.deliver_input(wheel);
    EXPECT_EQ(scroll->scroll_horizontal(), scroll->wheel_step());
    // A plain notch over a list that only scrolls sideways moves it sideways.
    InputEvent plain = InputEvent::wheel_event(1, {100, 30});
    p.tree.deliver_input(plain);
    EXPECT_EQ(scroll->scroll_horizontal(), 2 * scroll->wheel_step());
    // Dragging sideways scrolls too.
    scroll->set_scroll_horizontal(0);
    // Only the first entry names std::pair; the others take their type from it.
    for (auto [kind, x] : {std::pair{InputEventKind::PointerPress, 300.0}, {InputEventKind::PointerMove, 200.0},
                           {InputEventKind::PointerRelease, 200.0}}) {
        InputEvent e = InputEvent::pointer_event(kind, 0, {x, 30});
        p.tree.deliver_input(e);
    }
    // The content follows the pointer: 100 to the left raises the offset by 100. The release at
    // the same x adds nothing.
    EXPECT_EQ(scroll->scroll_horizontal(), 100);
    EXPECT_EQ(scroll->scroll_vertical(), 0);
}

}  // namespace
}  // namespace pz
