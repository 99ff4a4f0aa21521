/*
 * Builds a column once, holding a title, two hero previews side by side, three rows of buttons and
 * a footer. Entering the tree runs build(), which gets the previews from panel() and keeps their
 * plain pointers in `before` and `after`. A button press goes through turn(), react() or
 * show_skin(), and each of these applies one change to both pointers. Until build() has run the
 * pointers are null, and these three calls do nothing.
 */
#include "heroes/zuzu_m1_review.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "heroes/cosmetic_preview.hpp"

namespace pz {

namespace {

const Color INK = Color::hex("293e53");

}  // namespace

// Front, Side and Back carry FRONT_YAW as an offset, so they lie exact quarter turns apart: 0.18,
// about 1.75 and about 3.32 radians. Quarter is a plain 0.80 without that offset.
const std::array<ZuzuM1Review::Angle, 4> ZuzuM1Review::ANGLES = {{
    {"Front", FRONT_YAW},
    {"Quarter", 0.80},
    {"Side", PI / 2 + FRONT_YAW},
    {"Back", PI + FRONT_YAW},
}};

ZuzuM1Review::ZuzuM1Review() : Control("ZuzuM1Review") {}

// `before` doubles as the "already built" flag. Without the test, entering the tree a second time
// would add a second set of children.
void ZuzuM1Review::_enter_tree() {
    Control::_enter_tree();
    if (!before) build();
}

Label* ZuzuM1Review::label(Control* parent, const std::string& text, double size) {
    auto* l = parent->add<Label>(text);
    l->set_font_size(size);
    l->set_font_color(INK);
    l->set_h_align(HAlign::Center);
    l->set_mouse_filter(MouseFilter::Ignore);
    return l;
}

Button* ZuzuM1Review::button(Control* parent, const std::string& text) {
    auto* b = parent->add<Button>(text);
    b->set_custom_minimum_size({120, 48});
    b->set_font_size(19);
    return b;
}

CosmeticPreview* ZuzuM1Review::panel(Control* row, const std::string& caption, bool reference) {
    auto* column = row->add<VBoxContainer>(10.0);
    column->set_h_size_flags(SIZE_EXPAND_FILL);
    column->set_v_size_flags(SIZE_EXPAND_FILL);
    label(column, caption, 22);
    // Its fields are read as it enters the screen: set them first.
    auto made = std::make_unique<CosmeticPreview>();
    // Taken before the move below empties `made`; the column then owns the preview, and the caller
    // keeps this pointer without owning it.
    CosmeticPreview* p = made.get();
    p->set_h_size_flags(SIZE_EXPAND_FILL);
    p->set_v_size_flags(SIZE_EXPAND_FILL);
    p->skin_id = SKIN;
    p->outfit = {};
    p->reference_preview = reference;
    p->resolution = 512;
    p->drag_rotate = true;
    p->yaw = FRONT_YAW;
    column->add_child(std::move(made));
    return p;
}

void ZuzuM1Review::build() {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // 1. The background, and the column inside an 18 px margin.
    auto* back = add<ColorRect>(Color::hex("eef4f3"));
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    back->set_mouse_filter(MouseFilter::Ignore);
    auto* margin = add<MarginContainer>();
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(18);
    margin->set_mouse_filter(MouseFilter::Ignore);
    auto* column = margin->add<VBoxContainer>(10.0);
    column->set_mouse_filter(MouseFilter::Ignore);
    // 2. The title; 3. the two panels, taking all free height.
    label(column, TITLE, 28);
    auto* panels = column->add<HBoxContainer>(10.0);
    panels->set_v_size_flags(SIZE_EXPAND_FILL);
    panels->set_mouse_filter(MouseFilter::Ignore);
    before = panel(panels, "CP4 rollback", false);
    after = panel(panels, "Approved CP6", true);
    // 4.-6. The button rows, centred.
    auto row = [&] {
        auto* r = column->add<HBoxContainer>(10.0);
        r->set_alignment(BoxAlign::Center);
        r->set_mouse_filter(MouseFilter::Ignore);
        return r;
    };
    auto* angles = row();
    for (const Angle& a : ANGLES) {
        // The yaw is copied into the handler, which runs long after this loop has ended.
        const double yaw = a.yaw;
        button(angles, a.text)->pressed.connect([this, yaw] { turn(yaw); });
    }
    auto* reactions = row();
    for (int i = 0; i < int(REACTIONS.size()); ++i)
        button(reactions, REACTIONS[size_t(i)])->pressed.connect([this, i] { react(i); });
    auto* skins = row();
    // Six consecutive ids, 24 to 29; each handler captures its own copy of `id`, not the loop
    // variable.
    for (int id = SKIN; id < SKIN + 6; ++id)
        button(skins, strf("Zuzu %d", id))->pressed.connect([this, id] { show_skin(id); });
    // 7. The footer.
    label(column, FOOTER, 18);
}

void ZuzuM1Review::turn(double yaw) {
    for (CosmeticPreview* p : {before, after})
        if (p) p->yaw = yaw;
}

void ZuzuM1Review::react(int index) {
    // Each preview starts it on its own; one still reacting refuses.
    for (CosmeticPreview* p : {before, after})
        if (p) p->play_tap_reaction(index);
}

void ZuzuM1Review::show_skin(int id) {
    // The empty braces pass an empty outfit, so clothes from an earlier choice are not handed on.
    for (CosmeticPreview* p : {before, after})
        if (p) p->set_cosmetic(id, {});
}

}  // namespace pz
