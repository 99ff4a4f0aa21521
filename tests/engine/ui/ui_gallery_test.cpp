// The widget gallery: one 1280 × 720 screen with every kind of control and
// every style feature, drawn by the GL backend under Xvfb and kept as
// test-output/ui/widget_gallery.png. Probes read its pixels.
#include <cmath>
#include <filesystem>

#include "engine/canvas/render_fixture.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/ui.hpp"

namespace pz::test {
namespace {

// The background rectangle and the probes share this constant: a probe that expects nothing drawn
// over the background, such as outside a rounded corner, compares with it, so a change of colour
// moves both together.
const Color BG = Color::hex("efe8fb");
const Color INK = Color::hex("fff8ec");
const Color NAVY = Color::hex("2b2f58");
const Color PINK = Color::hex("ff5c8a");
const Color SUN = Color::hex("ffc93c");
const Color SOFT = Color::hex("7a6f9b");
// Indexed with i % 5, so a loop over more than five items wraps round: of the eight cells in the
// scroll grid, cells 5 to 7 repeat the first three tints.
const Color TINTS[] = {Color::hex("9a7cf5"), Color::hex("3fb6f0"), Color::hex("ff7a8f"), Color::hex("2cc49a"),
                       Color::hex("ff9f45")};
// Colours the probes look for; nothing else on the screen uses them.
const Color PROBE_RADIUS = Color::hex("3a8f5c");
const Color PROBE_BORDER = Color::hex("d0206a");
const Color PROBE_SKEW = Color::hex("1e63c9");
const Color PROBE_FILL = Color::hex("00b3a1");
// Every button painted by paint_button gets this as its disabled fill, but it reaches the screen
// only through the one button that build() disables.
const Color PROBE_DISABLED = Color::hex("c9c2de");
const Color PROBE_TEXT = Color::hex("7b1fa2");

// Returns the style by value, so callers change their own copy (margins, shadow, bottom border)
// before handing it to a widget, and no two widgets share one through here.
StyleBoxFlat card(Color fill, Color border = Color(1, 1, 1, 1), double radius = 20, double border_w = 3) {
    StyleBoxFlat s(fill);
    s.set_border_width_all(border_w);
    s.set_border_color(border);
    s.set_corner_radius_all(radius);
    s.set_content_margin(SIDE_LEFT, 16);
    s.set_content_margin(SIDE_RIGHT, 16);
    s.set_content_margin(SIDE_TOP, 12);
    s.set_content_margin(SIDE_BOTTOM, 12);
    s.set_shadow_color(Color(0.45f, 0.3f, 0.6f, 0.22f));
    s.set_shadow_size(10);
    s.set_shadow_offset({0, 6});
    return s;
}

// The raised button look: a darker, thicker bottom edge that sinks when pressed.
void paint_button(Button* b, Color tint, bool primary = false) {
    // Builds one face from a fill, an edge colour and the thickness of the bottom edge. It
    // replaces the deeper shadow that card() sets, so that buttons lie closer to the page than
    // cards do.
    auto face = [&](Color fill, Color edge, double bottom) {
        StyleBoxFlat s = card(fill, edge, 18, 3);
        s.set_border_width(SIDE_BOTTOM, bottom);
        s.set_content_margin(SIDE_TOP, 8);
        // The bottom margin follows the edge so that margin less border stays 5 on both sides: the
        // top is 8 - 3, a raised bottom of 9 gives 14 - 9, and a pressed bottom of 3 gives 8 - 3.
        // A fixed margin would let the thick edge eat into the space around the caption.
        s.set_content_margin(SIDE_BOTTOM, 8 + bottom - 3);
        s.set_shadow_size(4);
        s.set_shadow_offset({0, 3});
        return s;
    };
    b->set_style(ButtonState::Normal, face(tint, tint.darkened(0.28f), 9));
    b->set_style(ButtonState::Hover, face(tint.lightened(0.14f), tint.darkened(0.2f), 9));
    b->set_style(ButtonState::Pressed, face(tint.darkened(0.1f), tint.darkened(0.3f), 3));
    StyleBoxFlat disabled = face(PROBE_DISABLED, Color(1, 1, 1, 1), 3);
    b->set_style(ButtonState::Disabled, disabled);
    // The focus ring has no centre, so the face under it stays visible. Its border is as wide as
    // its expand margins, 3 px, which puts the ring around the button's rectangle and not over its
    // edge.
    StyleBoxFlat focus = StyleBoxFlat::empty();
    focus.set_border_width_all(3);
    focus.set_border_color(PINK);
    focus.set_corner_radius_all(18);
    focus.set_expand_margin(SIDE_LEFT, 3);
    focus.set_expand_margin(SIDE_RIGHT, 3);
    focus.set_expand_margin(SIDE_TOP, 3);
    focus.set_expand_margin(SIDE_BOTTOM, 3);
    b->set_style(ButtonState::Focus, focus);
    Color text = primary ? NAVY : Color(1, 1, 1, 1);
    // Disabled is left out because it gets its own muted colour below. A state added to the
    // buttons needs its font colour set here too.
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, text);
    b->set_font_color(ButtonState::Disabled, Color::hex("9b93b5"));
    // Navy captions on a light tint go without an outline, white ones get 5 px. The colour is set
    // either way, so a caller that raises the size later gets an outline matching the tint.
    b->set_outline_size(primary ? 0 : 5);
    b->set_outline_color(tint.darkened(0.45f));
}

// Adds a label to the parent and returns it for further setup; the size and colour set here are
// explicit, so the theme's defaults do not decide them. Text and colour defaults suit pale cards,
// and callers on dark or strong fills pass their own.
Label* text(Node* parent, std::string s, double size = 20, Color c = NAVY) {
    auto* l = parent->add<Label>(std::move(s));
    l->set_font_size(size);
    l->set_font_color(c);
    return l;
}

Label* heading(Node* parent, std::string s, const Font& display) {
    auto* l = text(parent, std::move(s), 24, PINK);
    l->set_font(display);
    return l;
}

// The style is taken by value and moved on, so a caller can pass a temporary or the result of a
// lambda called on the spot, which is how most one-off panels in build() are made.
PanelContainer* panel(Node* parent, StyleBoxFlat s) {
    auto* p = parent->add<PanelContainer>();
    p->set_panel_style(std::move(s));
    return p;
}

// The SVG is turned into pixels once, at w × h, and any later resize works on those pixels. Pick a
// size near the one shown: the knob's 48-unit view box is drawn at 44 px, about 0.92 of its own
// size.
TexturePtr svg_texture(const std::string& svg, int w, int h) {
    return Texture::from_image(io::rasterize_svg(svg, w, h));
}

// The dark circle lies 2.5 units lower than the white one and forms a soft shadow under it. Its
// lowest point is 25.5 + 20 = 45.5, still inside the 48-unit box, so it is not clipped.
const char* KNOB_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <circle cx="24" cy="25.5" r="20" fill="#000" fill-opacity="0.18"/>
  <circle cx="24" cy="23" r="20" fill="#ffffff"/>
  <circle cx="24" cy="23" r="14" fill="#ff8fb1"/>
  <circle cx="19" cy="18" r="4.5" fill="#ffffff" fill-opacity="0.7"/>
</svg>)";

// The coloured strips along the left and right edges show what a stretch mode does to the sides:
// they stay when the whole picture is fitted and go when it is cropped to cover a narrower frame.
const char* HILLS_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90" viewBox="0 0 160 90">
  <rect width="160" height="90" fill="#83d8ff"/>
  <circle cx="124" cy="24" r="12" fill="#ffc857"/>
  <path d="M0 62 Q40 34 80 60 T160 54 V90 H0 Z" fill="#8ddfc2"/>
  <path d="M0 74 Q50 56 100 76 T160 72 V90 H0 Z" fill="#2cc49a"/>
  <rect x="0" y="0" width="8" height="90" fill="#ff5c8a"/>
  <rect x="152" y="0" width="8" height="90" fill="#9a7cf5"/>
</svg>)";

// The fixture keeps the widget setup apart from the pixel checks: build() makes the tree and
// leaves in p the few widgets whose rectangles the test needs.
class Gallery : public RenderTest {
protected:
    // Plain pointers into the widget tree, null until build() has run. They own nothing and are
    // good only while the tree keeps those nodes.
    struct Probes {
        PanelContainer* radius = nullptr;
        PanelContainer* border = nullptr;
        PanelContainer* shadow = nullptr;
        Panel* skew = nullptr;
        Label* overrun = nullptr;
        ProgressBar* progress = nullptr;
        Button* disabled = nullptr;
        Button* hover = nullptr;
    } p;

    // Adds everything under one full-screen root: a header row, then three columns. Only the
    // middle and right columns have a fixed minimum width, and the left one takes the rest. Many
    // steps change what paint_button() or swatch() has just set, so their order matters.
    void build() {
        auto theme = std::make_shared<Theme>();
        theme->default_font_size = 20;
        theme->label_color = NAVY;
        Font display = Font::load(io::packaged("assets/fonts/lilitaone.ttf"));

        auto* root = add<Control>("Gallery");
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        root->set_theme(theme);
        auto* bg = root->add<ColorRect>(BG);
        bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        // The rectangle spans the whole screen and is mere decoration, so it is kept from taking
        // pointer events.
        bg->set_mouse_filter(MouseFilter::Ignore);

        auto* margin = root->add<MarginContainer>();
        margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        // Leaves 1280 - 28 - 28 = 1224 px of width for the page, which the three columns share.
        margin->set_margins(28, 20, 28, 24);
        auto* page = margin->add<VBoxContainer>(14.0);

        // ---- header ----
        auto* head = page->add<HBoxContainer>(16.0);
        auto* title = text(head, "Widget Gallery", 44, NAVY);
        title->set_font(display);
        title->set_outline_size(8);
        title->set_outline_color(Color(1, 1, 1, 0.92f));
        // The title takes the spare width of the row, which pushes the two plates after it to the
        // right end.
        title->set_h_size_flags(SIZE_EXPAND_FILL);
        title->set_v_align(VAlign::Center);
        // The lambda is called at once, so the style is set up in place and leaves no name behind.
        // The vertical margins follow the borders: 4 - 2 at the top and 5 - 3 at the bottom both
        // leave 2 px.
        auto* plate = panel(head, [] {
            StyleBoxFlat s(Color::hex("282250"));
            s.set_corner_radius_all(19);
            s.set_border_width_all(2);
            s.set_border_width(SIDE_BOTTOM, 3);
            s.set_border_color(Color::hex("dda957"));
            s.set_content_margin(SIDE_LEFT, 14);
            s.set_content_margin(SIDE_RIGHT, 14);
            s.set_content_margin(SIDE_TOP, 4);
            s.set_content_margin(SIDE_BOTTOM, 5);
            return s;
        }());
        // Without this the plate would be stretched to the height of the row, which the 44 px
        // title makes taller than the plate needs.
        plate->set_v_size_flags(SIZE_SHRINK_CENTER);
        auto* coins = text(plate, "12 480", 28, Color::hex("fff8eb"));
        coins->set_font(display);
        coins->set_outline_size(3);
        coins->set_outline_color(Color::hex("171334"));
        auto* capsule = panel(head, [] {
            StyleBoxFlat s = card(Color(1, 1, 1, 0.94f), Color::hex("ffd27a"), 30, 3);
            s.set_content_margin(SIDE_TOP, 5);
            s.set_content_margin(SIDE_BOTTOM, 5);
            s.set_shadow_size(6);
            return s;
        }());
        capsule->set_v_size_flags(SIZE_SHRINK_CENTER);
        // The space after the last escape also ends it: \x takes in all the hex digits that
        // follow, so with the 54 written straight after it they would become part of the same
        // escape.
        auto* stars = text(capsule, "\xE2\x98\x85 54 / 90", 22, NAVY);
        stars->set_font(display);

        auto* columns = page->add<HBoxContainer>(22.0);
        columns->set_v_size_flags(SIZE_EXPAND_FILL);

        // ---- column 1: buttons, chips, fields, sliders, bars ----
        auto* c1card = panel(columns, card(INK));
        // The only column that expands sideways. With the other two at their minimum widths it
        // gets 1224 - 370 - 330 - 2 × 22 = 480 px.
        c1card->set_h_size_flags(SIZE_EXPAND_FILL);
        auto* c1 = c1card->add<VBoxContainer>(10.0);
        heading(c1, "Buttons", display);
        auto* states = c1->add<GridContainer>(3);
        states->set_separation(10, 12);
        // The order counts: the lines after the loop pick buttons by index, 1 for Hover up to 4
        // for Focus, and index 5 is painted as the primary one. A name put in the middle would
        // shift them all.
        const char* names[] = {"Normal", "Hover", "Pressed", "Disabled", "Focus", "Primary"};
        std::vector<Button*> buttons;
        for (int i = 0; i < 6; ++i) {
            auto* b = states->add<Button>(names[i]);
            b->set_font(display);
            b->set_font_size(22);
            b->set_h_size_flags(SIZE_EXPAND_FILL);
            b->set_custom_minimum_size({0, 58});
            // The last button takes the sun colour and the primary look, navy text without an
            // outline. The others are 0 to 4, so each gets a tint of its own.
            paint_button(b, i == 5 ? SUN : TINTS[i % 5], i == 5);
            buttons.push_back(b);
        }
        // Nothing here makes this button look hovered. The test moves the pointer onto it, so the
        // hover face comes about through real input.
        p.hover = buttons[1];
        // As a toggle, the button can rest in its pressed state with no pointer held on it. The
        // mode is set before the state, and the state is set without a signal since no one is to
        // react to it.
        buttons[2]->set_toggle_mode(true);
        buttons[2]->set_pressed_no_signal(true);
        buttons[3]->set_disabled(true);
        // Must come after paint_button(), which gave this button a 5 px outline in a dark shade of
        // its tint; around the muted disabled caption that would stand out.
        buttons[3]->set_outline_size(0);
        p.disabled = buttons[3];
        buttons[4]->grab_focus();
        // The test waits for this tooltip and stops if none appears, so the hovered button must
        // keep a text here.
        buttons[1]->set_tooltip_text("A tooltip after a short rest");

        heading(c1, "Chips in a group", display);
        auto* chips = c1->add<HFlowContainer>();
        chips->set_h_separation(8);
        chips->set_v_separation(8);
        auto group = ButtonGroup::create();
        for (const char* name : {"OTOMATIS", "RENDAH", "SEDANG", "TINGGI"}) {
            auto* chip = chips->add<Button>(name);
            chip->set_font_size(17);
            chip->set_custom_minimum_size({0, 44});
            paint_button(chip, Color::hex("e2d7f0"), true);
            StyleBoxFlat down = card(Color::hex("ffd47c"), Color::hex("e0a526"), 14, 3);
            down.set_shadow_size(0);
            down.set_content_margin(SIDE_TOP, 6);
            down.set_content_margin(SIDE_BOTTOM, 6);
            // Replaces the pressed face that paint_button() set two steps earlier, so it has to
            // follow that call. A chosen chip thus turns gold and flat and does not just darken.
            chip->set_style(ButtonState::Pressed, down);
            chip->set_button_group(group);
        }
        // Index 2 needs at least three members in the group, so this can run only after the loop
        // has joined the chips to it.
        group->buttons()[2]->set_pressed_no_signal(true);

        heading(c1, "Fields", display);
        auto* fields = c1->add<HBoxContainer>(10.0);
        StyleBoxFlat field = card(Color(1, 1, 1, 1), Color::hex("d9cdef"), 14, 2);
        field.set_shadow_size(0);
        // A copy that differs in border colour alone. Since widths and margins stay equal, a field
        // does not change its size or shift its text when it gains focus.
        StyleBoxFlat field_focus = field;
        field_focus.set_border_color(PINK);
        auto* name = fields->add<LineEdit>();
        name->set_placeholder("Server address");
        name->set_style(field, field_focus);
        name->set_font_color(NAVY);
        name->set_placeholder_color(SOFT);
        name->set_h_size_flags(SIZE_EXPAND_FILL);
        auto* typed = fields->add<LineEdit>("192.168.1.20");
        typed->set_style(field, field_focus);
        typed->set_font_color(NAVY);
        // The text given above has 12 characters, so it fits under this limit in full.
        typed->set_max_length(15);
        typed->set_h_size_flags(SIZE_EXPAND_FILL);

        heading(c1, "Sliders and bars", display);
        StyleBoxFlat track(Color::hex("ebe4f7"));
        // Half of the 16 px track height, which makes the ends full half circles. The fill uses
        // the same radius and border, so that it lies flush in the track.
        track.set_corner_radius_all(8);
        track.set_border_width_all(2);
        track.set_border_color(Color(1, 1, 1, 1));
        StyleBoxFlat fill(Color::hex("ff8fb1"));
        fill.set_corner_radius_all(8);
        fill.set_border_width_all(2);
        fill.set_border_color(Color(1, 1, 1, 1));
        TexturePtr knob = svg_texture(KNOB_SVG, 44, 44);
        for (int i = 0; i < 2; ++i) {
            auto* row = c1->add<HBoxContainer>(14.0);
            auto* cap = text(row, i == 0 ? "Volume" : "Drawn knob", 19);
            cap->set_custom_minimum_size({120, 0});
            cap->set_v_align(VAlign::Center);
            auto* s = row->add<HSlider>();
            // Both values below are whole steps of 0.05 (17 and 8 of them), so snapping to the
            // step does not move them.
            s->set_range(0, 1, 0.05);
            s->set_value(i == 0 ? 0.85 : 0.4);
            s->set_track_style(track);
            s->set_fill_style(fill);
            s->set_track_height(16);
            s->set_knob_texture(i == 0 ? knob : nullptr);  // none: the drawn knob
            s->set_h_size_flags(SIZE_EXPAND_FILL);
            // Rounded and not cut off, because 0.85 has no exact binary form and a product just
            // under 85 would otherwise read 84%. The label is written once, from the value at this
            // moment, and does not follow the slider.
            auto* v = text(row, std::to_string(int(std::lround(s->value() * 100))) + "%", 20, PINK);
            v->set_font(display);
            v->set_custom_minimum_size({52, 0});
            v->set_v_align(VAlign::Center);
        }
        auto* bar = c1->add<ProgressBar>();
        // A step of 0 leaves the value unsnapped. The test measures the fill at 0.37 of the width,
        // and with the sliders' step of 0.05 it would land on 0.35.
        bar->set_range(0, 1, 0);
        bar->set_value(0.37);
        bar->set_custom_minimum_size({0, 26});
        StyleBoxFlat bar_bg(Color::hex("ddd3ee"));
        bar_bg.set_corner_radius_all(13);
        StyleBoxFlat bar_fill(PROBE_FILL);
        bar_fill.set_corner_radius_all(13);
        bar->set_background_style(bar_bg);
        bar->set_fill_style(bar_fill);
        p.progress = bar;
        auto* bar2 = c1->add<ProgressBar>();
        bar2->set_range(0, 100, 0);
        bar2->set_value(68);
        bar2->set_custom_minimum_size({0, 30});
        bar2->set_background_style(bar_bg);
        StyleBoxFlat gold(SUN);
        gold.set_corner_radius_all(13);
        gold.set_border_width_all(2);
        gold.set_border_color(Color::hex("e0a526"));
        bar2->set_fill_style(gold);
        bar2->set_show_percentage(true);
        bar2->set_font(display);
        bar2->set_font_size(20);
        bar2->set_font_color(NAVY);
        bar2->set_outline(3, Color(1, 1, 1, 0.9f));

        // ---- column 2: style features and labels ----
        auto* c2 = columns->add<VBoxContainer>(14.0);
        c2->set_custom_minimum_size({370, 0});
        heading(c2, "Style boxes", display);
        auto* boxes = c2->add<GridContainer>(2);
        boxes->set_separation(18, 18);
        auto swatch = [&](StyleBoxFlat s, const char* caption) {
            auto* pc = panel(boxes, std::move(s));
            // Two swatches and the gap between them take 172 + 18 + 172 = 362 px, which fits the
            // column's minimum of 370.
            pc->set_custom_minimum_size({172, 84});
            // The caption is white with a dark outline, made for strong fills. Swatches with a
            // pale fill or no centre pass an empty caption and then add a label of their own in a
            // readable colour.
            auto* l = text(pc, caption, 18, Color(1, 1, 1, 1));
            l->set_align(HAlign::Center, VAlign::Center);
            l->set_outline_size(4);
            l->set_outline_color(Color(0, 0, 0, 0.35f));
            return pc;
        };
        StyleBoxFlat round(PROBE_RADIUS);
        round.set_corner_radius_all(20);
        p.radius = swatch(round, "radius 20");
        StyleBoxFlat bordered(Color::hex("fff1f6"));
        bordered.set_border_width_all(6);
        bordered.set_border_color(PROBE_BORDER);
        // Small and large radii alternate round the box, which shows that each corner keeps its
        // own. The largest, 24, also limits where the border probes may sample.
        bordered.set_corner_radius(CORNER_TOP_LEFT, 4);
        bordered.set_corner_radius(CORNER_TOP_RIGHT, 24);
        bordered.set_corner_radius(CORNER_BOTTOM_RIGHT, 4);
        bordered.set_corner_radius(CORNER_BOTTOM_LEFT, 24);
        p.border = swatch(bordered, "");
        text(p.border, "border 6", 18, PROBE_BORDER)->set_align(HAlign::Center, VAlign::Center);
        StyleBoxFlat shadowed(Color::hex("9a7cf5"));
        shadowed.set_corner_radius_all(14);
        shadowed.set_shadow_color(Color(0.16f, 0.1f, 0.3f, 0.55f));
        shadowed.set_shadow_size(12);
        // Moved down by 10 with a softness of 12, the shadow reaches about 22 px below the box but
        // only about 2 px above it. The test's sample distances rest on these two numbers.
        shadowed.set_shadow_offset({0, 10});
        p.shadow = swatch(shadowed, "shadow");
        StyleBoxFlat outline = StyleBoxFlat::empty();
        outline.set_border_width_all(3);
        outline.set_border_color(Color::hex("ff9f45"));
        outline.set_corner_radius_all(26);
        // Has to follow set_border_width_all(), which would set the bottom back to 3.
        outline.set_border_width(SIDE_BOTTOM, 9);
        auto* hollow = swatch(outline, "");
        text(hollow, "no centre", 18, Color::hex("ff9f45"))->set_align(HAlign::Center, VAlign::Center);
        auto* skewrow = c2->add<HBoxContainer>(26.0);
        skewrow->set_alignment(BoxAlign::Center);
        p.skew = skewrow->add<Panel>();
        StyleBoxFlat skewed(PROBE_SKEW);
        // Over the panel's 100 px height a skew of 0.3 shifts the top edge by 30 px against the
        // bottom one.
        skewed.set_skew(0.3);
        p.skew->set_panel_style(skewed);
        p.skew->set_custom_minimum_size({120, 100});
        auto* lean = text(p.skew, "skew 0.3", 18, Color(1, 1, 1, 1));
        // The parent is a plain Panel and not a container, so the label is anchored to fill it;
        // otherwise the centring below would have no box to work in.
        lean->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        lean->set_align(HAlign::Center, VAlign::Center);
        auto* slanted = skewrow->add<Button>("Slanted");
        slanted->set_font(display);
        slanted->set_font_size(24);
        paint_button(slanted, TINTS[2]);
        // Edits the styles in place once paint_button() has set them; earlier, the slant would be
        // overwritten. The focus and disabled styles are not in the list and stay upright.
        for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed})
            slanted->edit_style(s).set_skew(-0.22);
        slanted->set_custom_minimum_size({170, 70});
        slanted->set_v_size_flags(SIZE_SHRINK_CENTER);

        heading(c2, "Labels", display);
        auto* lcard = panel(c2, card(INK));
        auto* lcol = lcard->add<VBoxContainer>(6.0);
        auto* wrapped = text(lcol, "Kumpulkan bintang di setiap level untuk membuka dunia baru dan kostum lucu.", 18, SOFT);
        wrapped->set_autowrap(true);
        // The card's 16 px side margins leave 370 - 32 = 338 px at the column's minimum width. The
        // sentence must stay longer than that at size 20, or there would be nothing to cut and the
        // ellipsis check would fail.
        p.overrun = text(lcol, "Jarak kontrol dari tepi layar yang sangat panjang", 20, PROBE_TEXT);
        p.overrun->set_overrun(TextOverrun::Ellipsis);
        auto* outlined = text(lcol, to_upper("hutan pinus"), 30, Color::hex("fff8ec"));
        outlined->set_font(display);
        outlined->set_outline_size(7);
        outlined->set_outline_color(Color::hex("9a7cf5").darkened(0.45f));
        auto* aligned = lcol->add<HBoxContainer>(6.0);
        for (HAlign a : {HAlign::Left, HAlign::Center, HAlign::Right}) {
            auto* cell = panel(aligned, [] {
                StyleBoxFlat s(Color::hex("f5edf8"));
                s.set_corner_radius_all(8);
                s.set_border_width_all(1);
                s.set_border_color(Color::hex("e8d8f1"));
                return s;
            }());
            cell->set_h_size_flags(SIZE_EXPAND_FILL);
            auto* l = text(cell, a == HAlign::Left ? "left" : a == HAlign::Center ? "centre" : "right", 17, NAVY);
            l->set_h_align(a);
            l->set_custom_minimum_size({0, 28});
            l->set_v_align(VAlign::Center);
        }

        // ---- column 3: a scrolled grid, pictures, aspect box ----
        auto* c3 = columns->add<VBoxContainer>(12.0);
        c3->set_custom_minimum_size({330, 0});
        heading(c3, "Scroll grid", display);
        auto* scroll = c3->add<ScrollContainer>();
        // The scroll area takes the height left over by the pictures and headings, so its grid is
        // cut to whatever fits.
        scroll->set_v_size_flags(SIZE_EXPAND_FILL);
        StyleBoxFlat frame = card(Color(1, 1, 1, 0.6f), Color(1, 1, 1, 1), 22);
        frame.set_content_margin(SIDE_LEFT, 12);
        frame.set_content_margin(SIDE_RIGHT, 10);
        frame.set_content_margin(SIDE_TOP, 12);
        frame.set_content_margin(SIDE_BOTTOM, 12);
        scroll->set_panel_style(frame);
        scroll->set_bar_separation(8);
        ScrollBar* vb = scroll->v_scroll_bar();
        vb->set_thickness(8);
        StyleBoxFlat vtrack(Color(1, 1, 1, 0.5f));
        vtrack.set_corner_radius_all(4);
        vb->set_track_style(vtrack);
        StyleBoxFlat grab(Color::hex("ff8fb1"));
        grab.set_corner_radius_all(4);
        vb->set_grabber_style(grab);
        auto* grid = scroll->add<GridContainer>(2);
        grid->set_separation(10, 10);
        const char* worlds[] = {"Padang", "Hutan", "Gua", "Salju", "Gurun", "Laut", "Awan", "Istana"};
        for (int i = 0; i < 8; ++i) {
            auto* cell = panel(grid, card(TINTS[i % 5].lightened(0.55f), Color(1, 1, 1, 1), 16, 3));
            cell->set_h_size_flags(SIZE_EXPAND_FILL);
            auto* col = cell->add<VBoxContainer>(4.0);
            auto* dot = col->add<ColorRect>(TINTS[i % 5]);
            dot->set_custom_minimum_size({0, 30});
            auto* l = text(col, to_title_case(worlds[i]), 18, NAVY);
            l->set_h_align(HAlign::Center);
        }
        // Moves the first row mostly out of view: the 12 px margin of its cells and 28 of the 30
        // px of their colour blocks. This shows the clipping at the top edge and a grabber away
        // from its end.
        scroll->set_scroll_vertical(40);

        heading(c3, "Pictures", display);
        auto* pics = c3->add<HBoxContainer>(8.0);
        TexturePtr hills = svg_texture(HILLS_SVG, 160, 90);
        using S = TextureRect::Stretch;
        // At the column's minimum width each picture gets about (330 - 16) / 3 - 6 = 98.7 px by
        // 64. Covering that scales the 160 × 90 image by 64 / 90 to 113.8 px and cuts about 7.5 px
        // per side, which takes the coloured strips, 5.7 px wide at that scale, with it.
        for (S mode : {S::Scale, S::KeepAspectCentered, S::KeepAspectCovered}) {
            auto* frame_box = panel(pics, [] {
                StyleBoxFlat s(Color::hex("2b2f58"));
                s.set_corner_radius_all(6);
                s.set_content_margin_all(3);
                return s;
            }());
            frame_box->set_h_size_flags(SIZE_EXPAND_FILL);
            auto* pic = frame_box->add<TextureRect>(hills);
            // Otherwise each picture would ask for its own 160 px, and the row would need 3 × 166
            // + 16 = 514 px in a column meant to be 330.
            pic->set_ignore_texture_size(true);
            pic->set_stretch_mode(mode);
            pic->set_custom_minimum_size({0, mode == S::KeepAspectCovered ? 64 : 64});
        }
        auto* aspect_frame = panel(c3, [] {
            StyleBoxFlat s(Color::hex("3a2f6b"));
            s.set_corner_radius_all(10);
            s.set_content_margin_all(6);
            return s;
        }());
        aspect_frame->set_custom_minimum_size({0, 96});
        auto* aspect = aspect_frame->add<AspectRatioContainer>();
        auto* screen = aspect->add<TextureRect>(hills);
        screen->set_ignore_texture_size(true);
        // Added after the picture so that it is drawn over it, with the label centred on the same
        // area.
        auto* badge = aspect->add<CenterContainer>();
        auto* b16 = text(badge, "16:9", 20, Color(1, 1, 1, 1));
        b16->set_font(display);
        b16->set_outline_size(4);
        b16->set_outline_color(NAVY);
    }
};

// Compares each channel on its own, with the limit included, and ignores alpha. The float colour
// is clamped and rounded to 0..255 first. With a tolerance of 8 a red of 239 accepts 231 to 247,
// so the background and the cream card, 255, stay apart.
bool near(Rgba a, Color c, int tol) {
    auto ch = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return std::abs(a.r - ch(c.r)) <= tol && std::abs(a.g - ch(c.g)) <= tol && std::abs(a.b - ch(c.b)) <= tol;
}

std::string show(Rgba a) {
    return "(" + std::to_string(a.r) + ", " + std::to_string(a.g) + ", " + std::to_string(a.b) + ")";
}

// One picture serves all the probes, so hover, focus and tooltip must be in place before it is
// taken. An ASSERT ends the whole test, while a failed EXPECT lets the later probes still report.
TEST_F(Gallery, DrawsEveryControlAndItsStyleFeatures) {
    build();
    // Rest the mouse on one button: its hover face, then its tooltip.
    tree->step(1.0 / 60);
    // Read after the first step, so that layout has given the button its place on the screen.
    Vec2 hover_at = p.hover->screen_rect().center();
    InputEvent move = InputEvent::pointer_event(InputEventKind::PointerMove, MOUSE_POINTER, hover_at);
    tree->deliver_input(move);
    EXPECT_TRUE(p.hover->is_hovered());
    EXPECT_EQ(p.hover->draw_state(), ButtonState::Hover);
    // 45 steps of 1/60 s make 0.75 s of rest, which has to outlast the tooltip's delay. A longer
    // delay needs more steps here.
    for (int i = 0; i < 45; ++i) tree->step(1.0 / 60);
    ASSERT_NE(Gui::of(*tree).tooltip(), nullptr);

    tree->step(1.0 / 60);
    Image img = backend->screenshot();
    auto dir = std::filesystem::current_path() / "test-output" / "ui";
    std::filesystem::create_directories(dir);
    // Saved before any pixel is checked, so a failing probe leaves the picture to look at. The
    // folder lies under the directory the test is run from.
    ASSERT_TRUE(io::save_png(img, dir / "widget_gallery.png"));
    // The probes index pixels by screen coordinates, which holds only if one screen unit is one
    // pixel, so another size stops the test here.
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);

    // Outside a 20 px corner radius lies the background.
    {
        Rect2 r = p.radius->screen_rect();
        int x0 = int(std::round(r.left())), y0 = int(std::round(r.top()));
        // right() and bottom() lie just past the box, so the last pixel inside is one less.
        int x1 = int(std::round(r.right())) - 1, y1 = int(std::round(r.bottom())) - 1;
        struct Corner { int x, y; };
        // The arc's centre is 20 px in from both sides. A pixel 1 px in has its middle 18.5 × √2 =
        // 26.2 px from that centre, and one 2 px in is 24.7 px away, both beyond the radius. The
        // fill sample at 8 px is 16.3 px away and so inside.
        for (Corner c : {Corner{x0 + 1, y0 + 1}, Corner{x1 - 1, y0 + 1}, Corner{x0 + 2, y1 - 2}, Corner{x1 - 1, y1 - 1}}) {
            Rgba at = px(img, c.x, c.y);
            EXPECT_TRUE(near(at, BG, 8)) << "corner " << c.x << "," << c.y << " is " << show(at);
        }
        // ... and just inside the arc, the fill.
        EXPECT_TRUE(near(px(img, x0 + 8, y0 + 8), PROBE_RADIUS, 8)) << show(px(img, x0 + 8, y0 + 8));
        // Here the arc has run into the straight top edge, so the fill already reaches up to the
        // second row.
        EXPECT_TRUE(near(px(img, x0 + 20, y0 + 1), PROBE_RADIUS, 8));
    }
    // Border pixels are the border colour.
    {
        Rect2 r = p.border->screen_rect();
        int mid_y = int(r.center().y), mid_x = int(r.center().x);
        // The samples lie in the fourth of the six border pixels, counted from the outside: left +
        // 3 and right - 4 are mirror images. The 40 px step aside stays on the straight part, as
        // the corners begin 86 - 24 = 62 px from the middle. The first entry names the pair type
        // and the others take it.
        for (auto [x, y] : {std::pair{int(r.left()) + 3, mid_y}, {int(r.right()) - 4, mid_y},
                            {mid_x + 40, int(r.top()) + 3}, {mid_x + 40, int(r.bottom()) - 4}}) {
            Rgba at = px(img, x, y);
            EXPECT_TRUE(near(at, PROBE_BORDER, 8)) << "border at " << x << "," << y << " is " << show(at);
        }
        // Past the 6 px border and still left of the centred caption, so this is bare fill.
        EXPECT_TRUE(near(px(img, int(r.left()) + 12, mid_y), Color::hex("fff1f6"), 8));
    }
    // The shadow shows at its offset: below the box, not above it.
    {
        Rect2 r = p.shadow->screen_rect();
        int cx = int(r.center().x);
        Rgba below = px(img, cx, int(r.bottom()) + 3);
        // The shadow rises about 2 px above the box, so 6 px up is clear of it and still within
        // the 18 px gap to the swatch above, which has no shadow.
        Rgba above = px(img, cx, int(r.top()) - 6);
        // The bare background adds up to 239 + 232 + 251 = 722, so the shadow must darken the
        // three channels by more than 62 in total to come under 660.
        EXPECT_LT(below.r + below.g + below.b, 3 * 220) << "shadow below the box: " << show(below);
        EXPECT_TRUE(near(above, BG, 8)) << "nothing above: " << show(above);
        // At 12 px the sample is past the 10 px offset, in the fading part, and still inside the
        // 14 px gap before the next row.
        Rgba deeper = px(img, cx, int(r.bottom()) + 12);
        EXPECT_GT(deeper.r + deeper.g + deeper.b, below.r + below.g + below.b) << "it fades out";
    }
    // A skewed box's top edge is shifted by skew × height from its bottom edge.
    {
        Rect2 r = p.skew->screen_rect();
        auto is_skew = [](Rgba c) { return near(c, PROBE_SKEW, 24); };
        int y_top = int(r.top()) + 1, y_bottom = int(r.bottom()) - 2;
        // Scans a single row of pixels for the extent of the fill. The extra 40 px on either side
        // leave room for the slant, at most 30 px, and the button next to it has another colour
        // and is not counted.
        Rect2 top = ink_box(img, is_skew, int(r.left()) - 40, y_top, int(r.right()) + 40, y_top + 1);
        Rect2 bottom = ink_box(img, is_skew, int(r.left()) - 40, y_bottom, int(r.right()) + 40, y_bottom + 1);
        ASSERT_TRUE(top.has_area() && bottom.has_area());
        // Uses the distance between the two rows scanned, not the full height: for a box 100 px
        // high they are 97 apart, which gives a shift of 29.1 px. The sign matters too, as a
        // positive skew moves the top to the right.
        double want = 0.3 * (y_bottom - y_top);
        EXPECT_NEAR(top.left() - bottom.left(), want, 1.5);
        EXPECT_NEAR(top.right() - bottom.right(), want, 1.5);
        EXPECT_NEAR(top.size.x, r.size.x, 1.5) << "the width stays";
    }
    // An overrun label ends in "…" and leaves no ink past its rectangle.
    {
        std::vector<std::string> lines = p.overrun->shown_lines();
        ASSERT_EQ(lines.size(), 1u);
        // Cuts off as many bytes as ELLIPSIS holds, since the sign takes more than one byte in
        // UTF-8 and a look at the last char would not do.
        EXPECT_EQ(lines[0].substr(lines[0].size() - ELLIPSIS.size()), ELLIPSIS);
        Rect2 r = p.overrun->screen_rect();
        // The wide tolerance takes in the softened edges of the letters. It still leaves out the
        // wrapped label above, whose green of 111 is 80 away from this colour's 31.
        auto is_text = [](Rgba c) { return near(c, PROBE_TEXT, 60) && c.r < 200; };
        // Up to the next column, 22 px away.
        Rect2 ink = ink_box(img, is_text, int(r.left()) - 10, int(r.top()) - 6, int(r.right()) + 20,
                            int(r.bottom()) + 6);
        ASSERT_TRUE(ink.has_area());
        EXPECT_LE(ink.right(), r.right() + 0.5);
        // Guards the other side: text cut much too early would also stay inside the rectangle, so
        // the last ink must come within 24 px of the right edge.
        EXPECT_GT(ink.right(), r.right() - 24) << "the line runs up to the end";
    }
    // The progress fill ends at value × width.
    {
        Rect2 r = p.progress->screen_rect();
        // The middle row, where the rounded ends of the fill reach their full extent; nearer the
        // top or bottom the ink would be shorter than the value says.
        int y = int(r.center().y);
        auto is_fill = [](Rgba c) { return near(c, PROBE_FILL, 40); };
        Rect2 fill = ink_box(img, is_fill, int(r.left()) - 4, y, int(r.right()) + 4, y + 1);
        ASSERT_TRUE(fill.has_area());
        EXPECT_NEAR(fill.left(), r.left(), 1.0);
        // 0.37 repeats the value set in build(), and the two must change together. On a bar 448 px
        // wide the fill ends 165.8 px from the left.
        EXPECT_NEAR(fill.right(), r.left() + 0.37 * r.size.x, 1.0);
    }
    // The disabled face has its own colour.
    {
        Rect2 r = p.disabled->screen_rect();
        // 10 px in is past the 3 px border and short of the centred caption, and at half height
        // the 18 px corners are out of the way.
        Rgba at = px(img, int(r.left()) + 10, int(r.center().y));
        EXPECT_TRUE(near(at, PROBE_DISABLED, 8)) << show(at);
    }
}

}  // namespace
}  // namespace pz::test
