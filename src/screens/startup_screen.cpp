/*
 * Builds and draws the loading screen in its two forms, title and level, from boxes given in
 * design units. Entering the tree builds the widgets once, and build() ends by laying them out and
 * filling in the current progress. relayout() recomputes the shared fit_, which both the widget
 * boxes and the pictures in _draw() go through, so they scale together. After that
 * update_progress() copies the game's loading fields onto the card and touches a widget only when
 * its value differs from the one last shown.
 */
#include "screens/startup_screen.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "screens/journey_progress.hpp"
#include "screens/logo.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

// One, two and three bullets in UTF-8, shown in place of the percentage while progress cannot be
// measured.
const char* const DOTS[3] = {"\xE2\x80\xA2", "\xE2\x80\xA2\xE2\x80\xA2", "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"};

// Boxes on the design canvas.
const Rect2 TITLE_CARD{{290, 484}, {700, 142}};
const Rect2 LEVEL_CARD{{676, 432}, {568, 142}};
const Rect2 LEVEL_LOGO{{676, 36}, {568, 116}};
const Rect2 LEVEL_WORLD{{676, 160}, {568, 40}};
const Rect2 LEVEL_TEXT{{676, 210}, {568, 138}};
const Rect2 LEVEL_PICTURE{{0, 0}, {640, 720}};
const Rect2 LEVEL_HERO{{70, 150}, {500, 520}};
const Rect2 BACK{{28, 28}, {230, 64}};

// Midnight blue through 21254f to dusky violet.
Color gradient_at(double t) {
    // The middle colour sits at 0.52, and each side is rescaled to run from 0 to 1: t = 0.26 is
    // halfway from the first colour to the second.
    static const Color a = Color::hex("101c3e"), b = Color::hex("21254f"), c = Color::hex("403064");
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.52 ? a.lerp(b, static_cast<float>(t / 0.52)) : b.lerp(c, static_cast<float>((t - 0.52) / 0.48));
}

// The tip is 36 units wider than the card on both sides and starts 20 below it. Under the title
// card, which ends at 626, it covers 646 to 708 and so stays within the 720 of the canvas.
Rect2 tip_box(Rect2 card) { return {{card.position.x - 36, card.end().y + 20}, {card.size.x + 72, 62}}; }

}  // namespace

const char* StartupScreen::tip_for(bool level_mode, int level) {
    if (!level_mode) return TIPS[0];
    // The remainder of a negative number is negative in C++, hence the added 4: level -1 gives 3,
    // level 5 gives 1.
    return TIPS[((level % 4) + 4) % 4];
}

std::string StartupScreen::percent_text(double progress) {
    if (!std::isfinite(progress)) progress = 0;
    // The tiny addition makes up for binary rounding: 0.29 * 100 comes out just under 29 and would
    // otherwise be shown as 28%.
    return strf("%d%%", static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * 100.0 + 1e-9)));
}

StartupScreen::Fit StartupScreen::fit(Rect2 safe) {
    Fit f;
    // The smaller ratio keeps the whole canvas visible, and the spare room is split evenly. A 1600
    // x 720 area gives scale 1 and a left margin of 160. A negative size ends as scale 0.
    f.scale = std::max(0.0, std::min(safe.size.x / DESIGN.x, safe.size.y / DESIGN.y));
    f.origin = safe.position + (safe.size - DESIGN * f.scale) * 0.5;
    return f;
}

StartupScreen::StartupScreen()
    : Control("StartupScreen"), display_(Font::load(io::packaged("assets/fonts/lilitaone.ttf"))), body_(Font::default_font()) {
    // Only the back button takes the pointer.
    set_mouse_filter(MouseFilter::Ignore);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

void StartupScreen::_enter_tree() {
    // Entering the tree again must not add a second set of widgets.
    if (!built_) build();
}

Label* StartupScreen::text(Control* parent, const std::string& t, const Font& f, double size, Color c) {
    auto* l = parent->add<Label>(t);
    l->set_font(f);
    l->set_font_size(size);
    l->set_font_color(c);
    l->set_outline_size(0);
    l->set_mouse_filter(MouseFilter::Ignore);
    // The unscaled size is kept with the label, because relayout() computes every later font size
    // from it.
    l->set_meta("design_size", size);
    return l;
}

// For direct children of the screen only, since the mapped position includes the margin of the
// fit. A null control is skipped, which lets relayout() pass widgets that were not built.
void StartupScreen::place(Control* c, Rect2 design) {
    if (!c) return;
    const Rect2 r = fit_.map(design);
    c->set_position(r.position);
    c->set_size(r.size);
}

// Reads level_mode, game and make_hero, so the host has to set them before the screen enters the
// tree.
void StartupScreen::build() {
    // Raised first because update_progress(), called at the end, returns at once while it is
    // false.
    built_ = true;
    paws_ = Texture::load(io::packaged(PAW_PATTERN));
    if (!level_mode) family_ = Texture::load(io::packaged(FAMILY));

    // A plain panel: its parts sit by their own boxes, so the card keeps its design size.
    auto* card = add<Panel>();
    card_ = card;
    card_->set_name("StatusCard");
    card_->set_mouse_filter(MouseFilter::Ignore);
    StyleBoxFlat s(Color::hex("142141"));
    s.set_border_width_all(1);
    s.set_border_color(Color::hex("6475a2"));
    s.set_corner_radius_all(28);
    s.set_shadow_color(Color(0, 0, 0, 0.18f));
    s.set_shadow_size(10);
    s.set_shadow_offset({0, 5});
    card->set_panel_style(s);
    note_ = text(card_, "", body_, 25, Color::hex("f8f2e7"));
    note_->set_name("Note");
    note_->set_overrun(TextOverrun::Clip);
    percent_ = text(card_, "0%", display_, 32, Color::hex("ffd486"));
    percent_->set_name("Percent");
    percent_->set_h_align(HAlign::Right);
    bar_ = card_->add<Control>("Bar");
    bar_->set_mouse_filter(MouseFilter::Ignore);
    // The bar is a bare Control; its look comes entirely from this handler, and a redraw has to be
    // queued on the bar itself.
    bar_->draw.connect(this, [this] { draw_bar(); });

    const int count = game ? static_cast<int>(game->levels.size()) : 0;
    const int level = game ? game->loading_level : -1;
    tip_ = text(this, tip_for(level_mode, level), body_, 26, Color::hex("d7e1f7"));
    tip_->set_name("Tip");
    tip_->set_autowrap(true);
    tip_->set_h_align(HAlign::Center);

    if (level_mode && game) {
        // A level outside the list is pulled to its nearest end, and an empty list gives -1. With
        // ten levels, -1 becomes index 0 and reads "Level 1". The tip above uses the number before
        // this clamp.
        index_ = count > 0 ? std::clamp(level, 0, count - 1) : -1;
        const LevelIndexEntry* entry = index_ >= 0 ? &game->levels[static_cast<size_t>(index_)] : nullptr;
        world_index_ = entry ? std::clamp(entry->world, 0, Game::WORLD_COUNT - 1) : 0;
        // Asked for only here; when it yields no texture, _draw() leaves the picture out and the
        // gradient shows alone.
        if (game->assets) world_ = game->assets->texture_ready(Game::world_picture(world_index_));
        logo_ = add<Logo>();
        logo_->set_layout("horizontal");
        logo_->set_animated(false);
        logo_->set_process(false);
        world_name_ = text(this, JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(world_index_)]), display_, 30,
                           Color::hex("9ed8fa"));
        world_name_->set_name("WorldName");
        world_name_->set_h_align(HAlign::Center);
        // The pointer from c_str() stays valid because the temporary string lives until the end of
        // this whole statement.
        level_text_ = text(this, strf("Level %d\n%s", index_ + 1, entry ? JourneyProgress::display_name(entry->name).c_str() : ""),
                           display_, 44, Color::hex("fff5df"));
        level_text_->set_name("LevelText");
        level_text_->set_autowrap(true);
        level_text_->set_h_align(HAlign::Center);
        back_ = add<Button>("\xE2\x80\xB9  KEMBALI");
        back_->set_name("Back");
        back_->set_font(body_);
        back_->set_focus_mode(FocusMode::None);
        StyleBoxFlat b(Color::hex("223253"));
        b.set_border_width_all(2);
        b.set_border_color(Color::hex("5d759d"));
        b.set_corner_radius_all(18);
        b.set_content_margin_all(10);
        back_->set_style_all(b);
        back_->set_font_color_all(Color::hex("eff4ff"));
        back_->set_outline_size(0);
        // The handler captures this copy of the pointer, not the screen itself.
        Game* g = game;
        back_->pressed.connect(back_, [g] { g->show_levels(); });
        hero_box_ = add<Control>("HeroBox");
        hero_box_->set_mouse_filter(MouseFilter::Ignore);
        if (make_hero) hero_ = make_hero(hero_box_);
    }
    // Without a safe area from the host, the screen's own size is used.
    relayout(safe_rect.size.x > 0 ? safe_rect : Rect2{{0, 0}, size()});
    update_progress();
}

// Can be called again for each new safe area: every box is computed from the design values, never
// from the current ones. The card's widgets must already exist.
void StartupScreen::relayout(Rect2 safe) {
    safe_rect = safe;
    fit_ = fit(safe);
    const double k = fit_.scale;
    const Rect2 card = level_mode ? LEVEL_CARD : TITLE_CARD;
    place(card_, card);
    // Inside the card: the note top left, the percentage top right, the bar below.
    const double w = card.size.x;
    // Children of the card are placed relative to it, so they take only the scale; going through
    // place() would add the margin a second time.
    auto inside = [&](Control* c, Rect2 r) {
        c->set_position(r.position * k);
        c->set_size(r.size * k);
    };
    // On the 700-wide title card the note runs from 28 to 522 and the percentage from 522 to 672,
    // leaving 28 free at the right.
    inside(note_, {{28, 22}, {w - 56 - 150, 44}});
    inside(percent_, {{w - 28 - 150, 16}, {150, 50}});
    inside(bar_, {{28, 84}, {w - 56, 32}});
    place(tip_, tip_box(card));
    tip_->set_custom_minimum_size(Vec2{0, 62} * k);
    if (level_mode) {
        place(logo_, LEVEL_LOGO);
        place(world_name_, LEVEL_WORLD);
        place(level_text_, LEVEL_TEXT);
        level_text_->set_custom_minimum_size(Vec2{0, 138} * k);
        place(back_, BACK);
        place(hero_box_, LEVEL_HERO);
        if (hero_) {
            hero_->set_position({});
            hero_->set_size(LEVEL_HERO.size * k);
        }
    }
    // Always scaled from the design size, so rounding does not build up over repeated layouts. The
    // button has no such entry and is scaled from 24 below.
    for (Label* l : {note_, percent_, tip_, world_name_, level_text_})
        if (l) l->set_font_size(std::round(l->get_meta<double>("design_size") * k));
    if (back_) back_->set_font_size(std::round(24 * k));
    queue_redraw();
}

// Meant to be called repeatedly, with dt in seconds to drive the dots; with dt = 0 only changed
// fields are applied.
void StartupScreen::update_progress(double dt) {
    if (!built_ || !game) return;
    const double value = std::clamp(std::isfinite(game->loading_progress) ? game->loading_progress : 0.0, 0.0, 1.0);
    const bool active = game->loading_indeterminate;
    const bool motion = game->store.data.settings.motion;
    // shown_ starts at -1, which no clamped value equals, so the first call always fills in the
    // card.
    if (value != shown_ || active != shown_active_) {
        shown_ = value;
        shown_active_ = active;
        // Any change restarts the dots. The tick -1 matches no real step, so the next timed call
        // sets the text even for step 0.
        dot_tick_ = -1;
        dot_clock_ = 0;
        // Three dots stand still here when motion is off, as the stepping below is then skipped.
        percent_->set_text(active ? DOTS[2] : percent_text(value));
        bar_->queue_redraw();
    }
    if (game->loading_note != shown_note_) {
        shown_note_ = game->loading_note;
        note_->set_text(shown_note_);
    }
    // Three steps a second while the work cannot be measured.
    if (active && motion && dt > 0) {
        dot_clock_ += dt;
        // At 0.5 s the clock gives floor(1.5) = 1, two dots; at 1 s it is back to one. The text is
        // set only when the step changes.
        const int tick = static_cast<int>(std::floor(dot_clock_ * 3)) % 3;
        if (tick != dot_tick_) {
            dot_tick_ = tick;
            percent_->set_text(DOTS[tick]);
        }
    }
}

void StartupScreen::draw_bar() {
    const Vec2 sz = bar_->size();
    StyleBoxFlat track(Color::hex("0c1630"));
    track.set_border_width_all(1);
    track.set_border_color(Color::hex("34496e"));
    track.set_corner_radius_all(10);
    track.draw(*bar_, {{0, 0}, sz});
    // The initial -1 counts as empty, and an empty bar shows only its track.
    const double fill = std::max(0.0, shown_) * sz.x;
    if (fill <= 0) return;
    StyleBoxFlat f(Color::hex("ffd078"));
    f.set_border_width_all(1);
    f.set_border_color(Color::hex("ffe7ad"));
    f.set_corner_radius_all(10);
    // Any progress is drawn at least 20 wide, enough for two corners of radius 10: 1% of a
    // 644-wide bar would be 6.44. A bar narrower than 20 is filled whole instead.
    f.draw(*bar_, {{0, 0}, {std::max(std::min(sz.x, 20.0), fill), sz.y}});
}

void StartupScreen::_draw() {
    const Vec2 sz = size();
    // The gradient runs from the top-left corner toward the bottom edge at 92 % of the width.
    const Vec2 axis{0.92 * sz.x, sz.y};
    // The lower bound keeps the division below defined when the screen has no size yet.
    const double len2 = std::max(1e-9, axis.x * axis.x + axis.y * axis.y);
    constexpr int NX = 24, NY = 14;
    std::vector<Vec2> pts;
    std::vector<Color> cols;
    std::vector<int> idx;
    for (int y = 0; y <= NY; ++y)
        for (int x = 0; x <= NX; ++x) {
            const Vec2 p{sz.x * x / NX, sz.y * y / NY};
            pts.push_back(p);
            // Projects the point onto the axis: 0 at the top-left corner, 1 at the axis end. At
            // 1280 x 720 the bottom-right corner gives about 1.06, which gradient_at() clamps.
            cols.push_back(gradient_at((p.x * axis.x + p.y * axis.y) / len2));
        }
    for (int y = 0; y < NY; ++y)
        for (int x = 0; x < NX; ++x) {
            // A row holds NX + 1 points, so c lies directly below a. Each cell becomes two
            // triangles sharing the diagonal from a to d.
            const int a = y * (NX + 1) + x, b = a + 1, c = a + NX + 1, d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    draw_triangles(std::move(pts), std::move(idx), std::move(cols));
    if (level_mode && world_ && !world_->empty()) {
        const Rect2 box = fit_.map(LEVEL_PICTURE);
        const Vec2 ts = world_->size();
        // The larger ratio fills the box and crops the rest evenly. For a 640 x 720 box and a 1920
        // x 1080 picture the scale is 2/3, so the middle 960 x 1080 is shown, starting at x = 480.
        const double scale = std::max(box.size.x / ts.x, box.size.y / ts.y);
        const Vec2 shown = box.size / scale;
        draw_texture_region(world_, box, {(ts - shown) * 0.5, shown}, Color(0.65f, 0.72f, 0.91f, 0.32f));
    }
    // Drawn after the world picture, so the pattern lies over it. The region is given in the
    // texture's own pixels and doubled to get its place on the canvas.
    if (paws_) draw_texture_region(paws_, fit_.map({PAW_REGION.position * 2, PAW_REGION.size * 2}), PAW_REGION);
    if (!level_mode && family_)
        draw_texture_region(family_, fit_.map({FAMILY_REGION.position * (4.0 / 3), FAMILY_REGION.size * (4.0 / 3)}),
                            FAMILY_REGION);
}

}  // namespace pz
