/*
 * Builds and runs one page in two layouts: the world map with its stops and feature panel, or the
 * level list of one world. Widgets are built once, when the page first enters the tree with a game
 * set. After that refresh() rewrites texts, colours and pictures from fresh progress and ends in
 * transition(), which animates the change or jumps to its end. configure() has to read the quality
 * and motion settings first, because transition() goes by them. The small controls at the top draw
 * poster, backdrop, sparkles and meter from values the page sets.
 */
#include "screens/journey_ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_icon.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

namespace journey {

// The table is static, so a returned reference stays valid for the whole run. A world outside 0 to
// 4 gets the nearest entry instead of reading past the table.
const Palette& palette(int world) {
    static const Palette table[5] = {
        {Color::hex("89edca"), Color::hex("25485a"), Color::hex("1e4771"), 0.43},
        {Color::hex("ffd485"), Color::hex("514052"), Color::hex("4c3b71"), 0.16},
        {Color::hex("d1b5ff"), Color::hex("3c3266"), Color::hex("413875"), 0.37},
        {Color::hex("ffad89"), Color::hex("583b53"), Color::hex("542d54"), 0.29},
        {Color::hex("ffacd8"), Color::hex("55345d"), Color::hex("512d76"), 0.43},
    };
    return table[std::clamp(world, 0, 4)];
}

std::string preview_path(int world) { return strf("assets/world_previews/world_%d.webp", std::clamp(world, 0, 4)); }

// ---- poster ---------------------------------------------------------------------------------------------------

Poster::Poster() : Control("Poster") {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(false);
}

// The same path returns at once, so a new crop for an unchanged path has no effect. For the same
// reason the depot has to be set before the first call: without one no polling starts, and
// repeating the call would not start it.
void Poster::show_source(const std::string& path, double crop) {
    if (path == path_) return;
    path_ = path;
    crop_ = std::clamp(crop, 0.0, 1.0);
    picture_ = nullptr;
    if (depot && depot->has(path)) picture_ = depot->texture_ready(path);  // also marks it recently used
    // With no depot or an empty path there is nothing to wait for, and the placeholder stays on
    // show.
    polling_ = !picture_ && depot && !path.empty();
    // The first poll waits for the next frame, when the containers have been laid out.
    asked_frame_ = tree() ? tree()->frame_count() : NOT_IN_TREE;
    set_process(polling_);
    queue_redraw();
}

void Poster::set_parallax(double shift) {
    parallax_ = shift;
    queue_redraw();
}

// Asks the depot on later frames until the picture is there or its load has failed, then switches
// its own processing off so that a settled poster costs nothing per frame.
void Poster::_process(double) {
    if (!polling_) return set_process(false);
    if (!tree()) return;
    // A poster that got its source outside the tree had no frame number to note. It takes the
    // first one it sees here and so still waits one frame before asking.
    if (asked_frame_ == NOT_IN_TREE) asked_frame_ = tree()->frame_count();
    if (tree()->frame_count() <= asked_frame_) return;
    if (!depot) return;
    if ((picture_ = depot->texture_ready(path_))) {
        polling_ = false;
        queue_redraw();
    } else if (depot->is_failed(path_)) {
        // A failed load ends the polling too; otherwise the poster would go on asking every frame.
        // With picture_ still null, _draw() keeps painting the placeholder.
        polling_ = false;
    }
    if (!polling_) set_process(false);
}

// Rebuilds the rounded outline that _draw() fills: five points per corner, 22.5 degrees apart, 20
// in all, running clockwise from the top right. It runs on a size change, so radius should be set
// before the layout gives the poster its size.
void Poster::_size_changed() {
    const Vec2 s = size();
    // Half the shorter side is the largest radius at which the corner arcs do not cross: a 60 by
    // 20 box with radius 14 gets 10.
    const double r = std::max(0.0, std::min(radius, std::min(s.x, s.y) / 2));
    outline_.clear();
    const Vec2 centres[4] = {{s.x - r, r}, {s.x - r, s.y - r}, {r, s.y - r}, {r, r}};
    const double starts[4] = {-PI / 2, 0, PI / 2, PI};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 5; ++k) {
            const double a = starts[c] + (PI / 2) * k / 4;
            outline_.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * r);
        }
    queue_redraw();
}

// The part of the picture, in picture pixels, that covers the whole box without distortion. An 800
// by 600 picture in a 400 by 200 box has scale 0.5 and window 800 by 400, leaving 200 free rows;
// crop 0.43 puts the top at 86. Parallax 0.024 moves it by 14.4 to 100.4, while x stays 0 because
// no columns are free.
Rect2 Poster::window(Vec2 pic) const {
    const Vec2 box = size();
    if (pic.x <= 0 || pic.y <= 0 || box.x <= 0 || box.y <= 0) return {};
    const double scale = std::max(box.x / pic.x, box.y / pic.y);
    const Vec2 win{box.x / scale, box.y / scale};
    const Vec2 free{std::max(0.0, pic.x - win.x), std::max(0.0, pic.y - win.y)};
    // The clamp holds the shifted window inside the picture, so parallax shows just along an axis
    // with room to spare. Across, the window starts centred; crop_ applies to the height alone.
    const double x = std::clamp(free.x / 2 + parallax_ * pic.x, 0.0, free.x);
    const double y = std::clamp(free.y * crop_ + parallax_ * pic.y, 0.0, free.y);
    return {{x, y}, win};
}

void Poster::_draw() {
    // The outline is empty until the first size change, and fewer than three points make no
    // polygon.
    if (outline_.size() < 3) return;
    if (!picture_) {
        draw_colored_polygon(outline_, placeholder, true);
        return;
    }
    const Vec2 pic = picture_->size();
    const Rect2 w = window(pic);
    const Vec2 box = size();
    std::vector<Vec2> uvs;
    uvs.reserve(outline_.size());
    // Each outline point becomes a fraction of the box, is placed in the window and is divided by
    // the picture size to give a 0 to 1 texture coordinate. With the window at (0, 86) sized 800
    // by 400 in an 800 by 600 picture, the middle of the box maps to x 0.5 and y 286 / 600, about
    // 0.477.
    for (Vec2 p : outline_)
        uvs.push_back({(w.position.x + p.x / box.x * w.size.x) / pic.x, (w.position.y + p.y / box.y * w.size.y) / pic.y});
    draw_polygon(outline_, {Color::white()}, uvs, picture_, true);
}

// ---- backdrop -------------------------------------------------------------------------------------------------

MapBackdrop::MapBackdrop() : Control("MapBackdrop") { set_mouse_filter(MouseFilter::Ignore); }

// Rasterised on the first call and then shared by every backdrop. A failed rasterisation is
// remembered as a null texture, so it is not tried again and _draw() leaves the paws out.
TexturePtr MapBackdrop::paw() {
    // A round main pad and four oval toes tilted outwards.
    static const TexturePtr picture = [] {
        static const char* svg =
            "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40' viewBox='0 0 40 40'>"
            "<g fill='#b1bbfa'>"
            "<ellipse cx='20' cy='27' rx='10' ry='9'/>"
            "<ellipse cx='7' cy='17' rx='4' ry='5.5' transform='rotate(-28 7 17)'/>"
            "<ellipse cx='15' cy='9' rx='4' ry='5.5' transform='rotate(-10 15 9)'/>"
            "<ellipse cx='25' cy='9' rx='4' ry='5.5' transform='rotate(10 25 9)'/>"
            "<ellipse cx='33' cy='17' rx='4' ry='5.5' transform='rotate(28 33 17)'/>"
            "</g></svg>";
        Image img = io::rasterize_svg(svg, 40, 40);
        if (img.empty()) return TexturePtr();
        return Texture::from_image(std::move(img));
    }();
    return picture;
}

void MapBackdrop::_draw() {
    const Vec2 s = size();
    // Points and colours run in the same order, clockwise from the top left, so the world's accent
    // tints the top right corner and blends into the three fixed colours.
    draw_polygon({{0, 0}, {s.x, 0}, {s.x, s.y}, {0, s.y}},
                 {Color::hex("101737"), accent, Color::hex("26204b"), Color::hex("141535")});
    if (!ornaments) return;
    const TexturePtr p = paw();
    if (!p) return;
    struct Paw { double x, y, half; };
    for (Paw w : {Paw{0.73, 0.057, 12}, Paw{0.87, 0.18, 21}, Paw{0.09, 0.90, 17}}) {
        // The centre scales with the page, while the half width is in fixed pixels, so paws keep
        // their size on a larger screen.
        const Vec2 c{w.x * s.x, w.y * s.y};
        draw_texture_rect(p, {c - Vec2{w.half, w.half}, {2 * w.half, 2 * w.half}}, Color(1, 1, 1, 0.16f));
    }
}

// ---- sparkles ---------------------------------------------------------------------------------------------------

Atmosphere::Atmosphere() : Control("Atmosphere") { set_mouse_filter(MouseFilter::Ignore); }

void Atmosphere::set_count(int n) {
    count_ = std::max(0, n);
    queue_redraw();
}

// Progress 1 doubles as the hidden state: _draw() returns there, which is how configure() and
// finish_transition() put the sparkles away.
void Atmosphere::set_progress(double p) {
    progress_ = std::clamp(p, 0.0, 1.0);
    queue_redraw();
}

void Atmosphere::_draw() {
    if (progress_ >= 1 || count_ <= 0) return;
    const Vec2 s = size();
    // The sine starts at 0, peaks at 0.64 halfway and falls back to 0, so the sparkles fade in and
    // out without a jump at either end.
    const Color c = tint.with_alpha(static_cast<float>(std::sin(progress_ * PI) * 0.64));
    for (int i = 0; i < count_; ++i) {
        const double r = 2 + i % 3;
        // The remainders scatter the sparkles without random numbers, so each keeps its place from
        // frame to frame. For i = 4, x is 0.13 + (0.892 - 0.74) = 0.282 of the width and y is 0.26
        // + (0.772 - 0.60) = 0.432 of the height. Over the run each rises 16 pixels and drifts by
        // -10, 0 or 10 sideways.
        const Vec2 at = Vec2{(0.13 + std::fmod(0.223 * i, 0.74)) * s.x, (0.26 + std::fmod(0.193 * i, 0.60)) * s.y} +
                        Vec2{((i % 3) - 1) * 10.0, -16} * progress_;
        draw_colored_polygon({at + Vec2{0, -r}, at + Vec2{r, 0}, at + Vec2{0, r}, at + Vec2{-r, 0}}, c, true);
    }
}

// ---- meter ---------------------------------------------------------------------------------------------------

Meter::Meter() : Control("Meter") {
    set_mouse_filter(MouseFilter::Ignore);
    set_custom_minimum_size({0, 14});
}

void Meter::set_value(double v) {
    value = v;
    queue_redraw();
}

void Meter::_draw() {
    const Vec2 s = size();
    StyleBoxFlat track(Color::hex("1a1f45"));
    track.set_corner_radius_all(s.y / 2);
    track.set_border_width_all(1);
    track.set_border_color(EDGE);
    track.draw(*this, {{0, 0}, s});
    // A max of 0 or less counts as empty instead of dividing by it, and values past either end are
    // held to the track.
    const double k = max > 0 ? std::clamp(value / max, 0.0, 1.0) : 0;
    if (k <= 0) return;
    StyleBoxFlat bar(fill);
    bar.set_corner_radius_all(s.y / 2);
    // The bar is at least as wide as it is high, so its rounded ends keep their shape. With value
    // 1 of 18 on a track 200 by 14 the share is 11.1 pixels, and 14 are drawn.
    bar.draw(*this, {{0, 0}, {std::max(s.y, s.x * k), s.y}});
}

}  // namespace journey

using namespace journey;

namespace {

// One face per state, corner radius 15.
void paint(Button* b, Color fill, Color border, bool selected, bool level_state = false) {
    // Builds one face from the shared look. The bottom width is set after the width for all sides,
    // as the reverse order would overwrite it.
    auto face = [&](Color f, double bottom, bool shadow) {
        StyleBoxFlat s(f);
        s.set_corner_radius_all(15);
        s.set_border_color(border);
        s.set_border_width_all(selected ? 4 : 2);
        s.set_border_width(SIDE_BOTTOM, bottom);
        s.set_content_margin_all(12);
        s.set_anti_aliased(true);
        if (shadow) {
            s.set_shadow_color(Color(0.02f, 0.02f, 0.1f, 0.3f));
            s.set_shadow_size(6);
            s.set_shadow_offset({0, 3});
        }
        return s;
    };
    const double bottom = selected ? 4 : 3;
    b->set_style(ButtonState::Normal, face(fill, bottom, true));
    b->set_style(ButtonState::Hover, face(fill.lightened(0.13f), bottom, true));
    // A thinner lower edge and no shadow make the button look pushed down.
    b->set_style(ButtonState::Pressed, face(fill.darkened(0.14f), 2, false));
    // Level cards keep their own fill and border when disabled, so a locked card still shows the
    // colours chosen for its state. Other buttons turn to the common disabled look.
    if (level_state) {
        b->set_style(ButtonState::Disabled, face(fill, bottom, false));
    } else {
        StyleBoxFlat d = face(DISABLED_FILL, 3, false);
        d.set_border_color(DISABLED_BORDER);
        b->set_style(ButtonState::Disabled, d);
    }
    StyleBoxFlat ring(Color::transparent());
    // Without a centre the focus face is a bare ring, and the face beneath stays visible.
    ring.set_draw_center(false);
    ring.set_corner_radius_all(15);
    ring.set_border_width_all(3);
    ring.set_border_color(FOCUS_RING);
    b->set_style(ButtonState::Focus, ring);
    b->set_font_color(ButtonState::Disabled, SECONDARY);
}

// Colours the caption in the four usable states together, so it does not change on hover or press.
// A disabled caption gets the same muted tone that paint() gives it.
void ink(Button* b, Color c) {
    for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus})
        b->set_font_color(s, c);
    b->set_font_color(ButtonState::Disabled, SECONDARY);
}

// Adds a label that ignores the mouse, since many of these lie on top of a button that has to
// receive the press.
Label* text(Node* parent, const std::string& t, const Font& font, double size, Color color) {
    auto* l = parent->add<Label>(t);
    l->set_font(font);
    l->set_font_size(size);
    l->set_font_color(color);
    l->set_outline_size(0);
    l->set_mouse_filter(MouseFilter::Ignore);
    return l;
}

// Takes a layout container out of mouse handling, for the same reason as the labels, and hands the
// pointer back so that it can wrap an add call.
template <class T>
T* quiet(T* c) {
    c->set_mouse_filter(MouseFilter::Ignore);
    return c;
}

}  // namespace

JourneyUi::JourneyUi()
    : display_(Font::load(io::packaged("assets/fonts/lilitaone.ttf"))), body_(Font::default_font()) {
    set_mouse_filter(MouseFilter::Ignore);
}

JourneyUi::~JourneyUi() {
    if (tween_) tween_->kill();
}

JourneyProgress JourneyUi::progress() const {
    static const ProgressRecord empty{};
    if (!game) return JourneyProgress(empty, 0);
    return JourneyProgress(game->store.data, static_cast<int>(game->levels.size()));
}

// Shares out what is left of the height among the three rows that six cards fill in two columns. A
// safe height of 650 gives 415 / 3, floored to 138; 720 gives 161, which is held to 154.
double JourneyUi::card_height(double safe_height) {
    return std::clamp(std::floor((safe_height - 235) / 3), 124.0, 154.0);
}

// Before the page is built this just stores the world, and build() starts from it. Afterwards a
// change refreshes the page at once. Unlike a press on a stop, it does not emit world_focused.
void JourneyUi::focus(int world) {
    const int w = std::clamp(world, 0, JourneyProgress::WORLD_COUNT - 1);
    if (built_ && w == focused) return;
    focused = w;
    if (built_) refresh();
}

// The common path of every button made here. The sound comes first and plays even when the action
// then decides to do nothing, as on a press of the stop already in focus.
void JourneyUi::activate(const std::function<void()>& action) {
    if (!is_inside_tree() || !game) return;
    game->sound("ui");
    if (action) action();
}

// Accepts just the unlocked levels of the focused world. With world 1 in focus and 9 levels
// unlocked, indices 6 to 8 open and 9 is turned away, whatever state the card was drawn in.
void JourneyUi::open_level(int index) {
    const int w = focused, u = progress().unlocked();
    if (index < 6 * w || index >= std::min(u, 6 * w + 6)) return;
    game->show_level_preview(index);
}

Button* JourneyUi::make_button(Node* parent, const std::string& t, std::function<void()> action) {
    auto* b = parent->add<Button>(t);
    b->set_font(display_);
    b->set_font_size(24);
    b->set_focus_mode(FocusMode::None);
    b->set_outline_size(0);
    // The handler looks the page up through the reference at press time and does nothing when it
    // is gone. Actions may therefore capture the page's plain pointer, because they run through
    // that check.
    NodeRef<JourneyUi> me(this);
    b->pressed.connect(b, [me, action = std::move(action)] {
        if (JourneyUi* j = me.get()) j->activate(action);
    });
    return b;
}

// Coming back into the tree keeps the widgets already built. Entering without a game builds
// nothing and leaves it to a later entry.
void JourneyUi::_enter_tree() {
    if (!built_ && game) build();
}

// Clearing the pointer as well makes transition_running() answer false while the page is out of
// the tree.
void JourneyUi::_exit_tree() {
    if (tween_) tween_->kill();
    tween_ = nullptr;
}

void JourneyUi::build() {
    built_ = true;
    // Settled before any widget is made, because the header and the level list index their tables
    // with it. A negative value means that no world was asked for, and the player's current one is
    // taken.
    focused = std::clamp(focused < 0 ? current_world() : focused, 0, JourneyProgress::WORLD_COUNT - 1);
    backdrop_ = add<MapBackdrop>();
    backdrop_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);

    const Rect2 safe = safe_rect.size.x > 0 ? safe_rect : Rect2{{0, 0}, size()};
    // Keeps the content at most 1480 wide and centred, with at least 32 at each side: a safe width
    // of 1600 gives 60, and anything under 1544 gives 32.
    const double gutter = std::max(32.0, (safe.size.x - 1480) / 2);
    auto* col = quiet(add<VBoxContainer>(15));
    col->set_name("Content");
    col->set_position(safe.position + Vec2{gutter, 23});
    col->set_size(safe.size - Vec2{2 * gutter, 23 + 25});
    build_header(col);
    if (levels_page) build_levels(col);
    else build_map(col);
    // The settings come first: refresh() ends in transition(), which needs the motion, tier and
    // effects values to choose between animating and jumping.
    configure();
    refresh();
    if (levels_page) {
        // The list has no final layout yet, so its scroll position is put back later from
        // _process().
        restore_pending_ = true;
        built_frame_ = tree() ? tree()->frame_count() : 0;
        set_process(true);
    }
}

void JourneyUi::build_header(VBoxContainer* col) {
    Game* g = game;
    auto* head = quiet(col->add<HBoxContainer>(16));
    head->set_name("Header");
    // The page kind is copied into the handler, which needs the game alone and not the page.
    back_ = make_button(head, levels_page ? "Peta Dunia" : "Lobi", [g, lv = levels_page] {
        if (lv) g->show_worlds();
        else g->show_menu();
    });
    back_->set_name("Back");
    back_->set_custom_minimum_size({200, 64});
    // The caption sits at the right so that it clears the icon, which takes the pixels from 18 to
    // 48 at the left.
    back_->set_text_align(HAlign::Right);
    paint(back_, Color::hex("232952"), EDGE, false);
    ink(back_, INK);
    auto* icon = back_->add<UiIcon>("back", INK, Vec2{30, 30});
    icon->set_anchors_preset(LayoutPreset::CenterLeft);
    icon->set_offsets(18, -15, 48, 15);
    title_ = text(head, levels_page ? JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(focused)])
                                    : "Peta Dunia",
                  display_, 40, INK);
    title_->set_name("Title");
    title_->set_h_size_flags(SIZE_EXPAND_FILL);
    title_->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* cap = quiet(head->add<PanelContainer>());
    cap->set_name("StarCapsule");
    StyleBoxFlat cs(Color::hex("232952"));
    cs.set_corner_radius_all(26);
    cs.set_border_width_all(2);
    cs.set_border_color(EDGE);
    cs.set_content_margin(SIDE_LEFT, 16);
    cs.set_content_margin(SIDE_RIGHT, 18);
    cs.set_content_margin(SIDE_TOP, 8);
    cs.set_content_margin(SIDE_BOTTOM, 8);
    cap->set_panel_style(cs);
    cap->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* cr = quiet(cap->add<HBoxContainer>(8));
    cr->add<UiIcon>("star", GOLD, Vec2{30, 30})->set_v_size_flags(SIZE_SHRINK_CENTER);
    // 90 is five worlds of six levels with three stars each.
    text(cr, strf("%lld / 90", static_cast<long long>(game->store.total_stars())), display_, 26, INK)
        ->set_v_size_flags(SIZE_SHRINK_CENTER);
}

// Creates the texts empty, for refresh() to fill. Without full there is no status or world name
// label; refresh() therefore tests name_ and touches status_ on the map page alone.
VBoxContainer* JourneyUi::details(Control* parent, double min_width, bool full) {
    auto* d = quiet(parent->add<VBoxContainer>(12));
    d->set_name("Details");
    d->set_custom_minimum_size({min_width, 0});
    d->set_h_size_flags(SIZE_EXPAND_FILL);
    d->set_stretch_ratio(1);
    auto* top = quiet(d->add<HBoxContainer>(12));
    auto* chip = quiet(top->add<PanelContainer>());
    StyleBoxFlat bs(Color(1, 1, 1, 0.08f));
    bs.set_corner_radius_all(12);
    bs.set_content_margin(SIDE_LEFT, 12);
    bs.set_content_margin(SIDE_RIGHT, 12);
    bs.set_content_margin(SIDE_TOP, 4);
    bs.set_content_margin(SIDE_BOTTOM, 4);
    chip->set_panel_style(bs);
    badge_ = text(chip, "", display_, 20, INK);
    badge_->set_name("Chapter");
    if (full) {
        status_ = text(top, "", display_, 20, INK);
        status_->set_name("Status");
        status_->set_v_size_flags(SIZE_SHRINK_CENTER);
        name_ = text(d, "", display_, 46, INK);
        name_->set_name("WorldName");
        name_->set_autowrap(true);
    }
    auto* sr = quiet(d->add<HBoxContainer>(8));
    sr->add<UiIcon>("star", GOLD, Vec2{26, 26})->set_v_size_flags(SIZE_SHRINK_CENTER);
    stats_ = text(sr, "", display_, 20, INK);
    stats_->set_name("Stats");
    stats_->set_v_size_flags(SIZE_SHRINK_CENTER);
    meter_ = d->add<Meter>();
    meter_->set_h_size_flags(SIZE_EXPAND_FILL);
    desc_ = text(d, "", body_, 19, SECONDARY);
    desc_->set_name("Description");
    desc_->set_autowrap(true);
    desc_->set_h_size_flags(SIZE_EXPAND_FILL);
    desc_->set_v_size_flags(SIZE_EXPAND_FILL);
    return d;
}

void JourneyUi::build_map(VBoxContainer* col) {
    auto* feature = quiet(col->add<HBoxContainer>(20));
    feature->set_name("Feature");
    feature->set_v_size_flags(SIZE_EXPAND_FILL);
    poster_ = feature->add<Poster>();
    // The depot goes in before refresh() shows the first picture, as show_source() settles there
    // whether to poll.
    poster_->depot = game->assets;
    poster_->set_h_size_flags(SIZE_EXPAND_FILL);
    poster_->set_stretch_ratio(1.55);
    atmosphere_ = poster_->add<Atmosphere>();
    atmosphere_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    VBoxContainer* d = details(feature, 384, true);
    action_ = make_button(d, "", [this] {
        // The world is checked again at press time, and the choice is stored before the level page
        // is asked for.
        if (!world_open(focused)) return;
        game->selected_world = focused;
        game->show_levels();
    });
    action_->set_name("Action");
    action_->set_custom_minimum_size({0, 72});

    auto* stops = quiet(col->add<HBoxContainer>(14));
    stops->set_name("Stops");
    for (int w = 0; w < JourneyProgress::WORLD_COUNT; ++w) {
        Button* b = make_button(stops, "", [this, w] {
            // Pressing the stop in focus changes nothing, so it neither signals nor restarts the
            // transition. Otherwise focused is updated before the signal goes out, and listeners
            // that read it see the new world.
            if (w == focused) return;
            focused = w;
            world_focused.emit(w);
            refresh();
        });
        b->set_name(strf("World%d", w + 1));
        b->set_h_size_flags(SIZE_EXPAND_FILL);
        b->set_custom_minimum_size({0, 168});
        auto* inner = quiet(b->add<VBoxContainer>(4));
        inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        inner->set_offsets(10, 10, -10, -8);
        auto* mini = inner->add<Poster>();
        // Radius and depot both precede show_source() and the first layout, which use them.
        mini->radius = 14;
        mini->depot = game->assets;
        mini->set_v_size_flags(SIZE_EXPAND_FILL);
        mini->set_custom_minimum_size({0, 60});
        mini->show_source(preview_path(w), palette(w).crop);
        auto* marker = text(mini, strf("%02d", w + 1), display_, 18, INK);
        marker->set_position({8, 4});
        Label* name = text(inner, JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(w)]), display_, 18, INK);
        name->set_autowrap(true);
        name->set_h_align(HAlign::Center);
        Label* state = text(inner, "", display_, 15, SECONDARY);
        state->set_name("State");
        state->set_h_align(HAlign::Center);
        // The four lists grow together and share the world number as index. The -1 matches neither
        // focus value, so the first refresh_stop() is sure to paint the button.
        stops_.push_back(b);
        minis_.push_back(mini);
        stop_states_.push_back(state);
        styled_focus_.push_back(-1);
    }
}

void JourneyUi::build_levels(VBoxContainer* col) {
    const int w = focused;
    const JourneyProgress p = progress();
    // The last unlocked level, but no further than the last of this world. With 9 unlocked, world
    // 0 gets index 5 and world 1 gets 8. World 2 also gets 8, which lies below its first index 12,
    // and refresh_summary() reads that as a closed world.
    recommended_ = std::min(p.unlocked() - 1, 6 * w + 5);
    auto* body = quiet(col->add<HBoxContainer>(16));
    body->set_name("Body");
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    auto* left = quiet(body->add<VBoxContainer>(14));
    left->set_name("Summary");
    left->set_h_size_flags(SIZE_EXPAND_FILL);
    left->set_stretch_ratio(0.94);
    poster_ = left->add<Poster>();
    poster_->depot = game->assets;
    poster_->set_v_size_flags(SIZE_EXPAND_FILL);
    poster_->set_custom_minimum_size({0, 120});
    atmosphere_ = poster_->add<Atmosphere>();
    atmosphere_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    VBoxContainer* d = details(left, 290, false);
    d->set_v_size_flags(SIZE_FILL);
    action_ = make_button(d, "", [this] { open_level(recommended_); });
    action_->set_name("Action");
    action_->set_custom_minimum_size({0, 68});

    auto* right = quiet(body->add<VBoxContainer>(10));
    right->set_name("Levels");
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right->set_stretch_ratio(1.55);
    text(right, "Pilih Level", display_, 28, INK)->set_name("Heading");
    scroll_ = right->add<TouchScroll>();
    scroll_->set_name("LevelScroll");
    scroll_->set_v_size_flags(SIZE_EXPAND_FILL);
    scroll_->set_h_size_flags(SIZE_EXPAND_FILL);
    scroll_->set_horizontal_mode(ScrollMode::Disabled);
    scroll_->set_vertical_mode(ScrollMode::Auto);
    auto* grid = quiet(scroll_->add<GridContainer>(2));
    grid->set_separation(12, 12);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    const double height = card_height(safe_rect.size.y > 0 ? safe_rect.size.y : size().y);
    const Palette& pal = palette(w);
    const int count = static_cast<int>(game->levels.size());
    for (int i = 6 * w; i < 6 * w + 6; ++i) {
        const LevelState state = p.level_state(i);
        struct Look { const char *fill, *border, *hint; Color hint_color; };
        // Colours and hint are picked together by state; locked is the fallback at the end of the
        // chain.
        const Look look = state == LevelState::Available ? Look{"262e62", "5a69a6", "Tersedia", SECONDARY}
                          : state == LevelState::Completed ? Look{"21435a", "6bb9b0", "Selesai", Color::hex("9ae9d3")}
                          : state == LevelState::Current   ? Look{"473964", "ffd473", "Level berikutnya", GOLD}
                                                           : Look{"202543", "414977", "Terkunci", SECONDARY};
        const bool locked = state == LevelState::Locked, current = state == LevelState::Current;
        // A level index shorter than the world leaves the name empty rather than reading past its
        // end; such a card is also locked by level_state().
        const std::string name = i < count ? JourneyProgress::display_name(game->levels[static_cast<size_t>(i)].name) : "";
        Button* card = make_button(grid, "", [this, i] { open_level(i); });
        card->set_name(strf("Level%02d", i + 1));
        card->set_h_size_flags(SIZE_EXPAND_FILL);
        card->set_custom_minimum_size({0, height});
        // The next level gets the thick selected border, and the last argument lets a locked card
        // keep its colours once it is disabled.
        paint(card, Color::hex(look.fill), Color::hex(look.border), current, true);
        card->set_disabled(locked);
        card->set_tooltip_text(strf("%s \xC2\xB7 %s", name.c_str(), look.hint));
        auto* inner = quiet(card->add<VBoxContainer>(6));
        inner->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        inner->set_offsets(14, 12, -14, -12);
        auto* top = quiet(inner->add<HBoxContainer>(10));
        auto* num = quiet(top->add<PanelContainer>());
        StyleBoxFlat ns(current ? GOLD : pal.deep);
        ns.set_corner_radius_all(10);
        ns.set_content_margin(SIDE_LEFT, 10);
        ns.set_content_margin(SIDE_RIGHT, 10);
        ns.set_content_margin(SIDE_TOP, 2);
        ns.set_content_margin(SIDE_BOTTOM, 2);
        num->set_panel_style(ns);
        text(num, strf("%02d", i + 1), display_, 22, current ? BUTTON_INK : pal.theme)->set_name("Number");
        Label* hint = text(top, look.hint, display_, 17, look.hint_color);
        hint->set_name("Hint");
        hint->set_autowrap(true);
        hint->set_h_size_flags(SIZE_EXPAND_FILL);
        hint->set_v_size_flags(SIZE_SHRINK_CENTER);
        if (locked) top->add<UiIcon>("lock", SECONDARY, Vec2{24, 24})->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* nl = text(inner, name, display_, 22, locked ? SECONDARY : INK);
        nl->set_name("Name");
        nl->set_autowrap(true);
        nl->set_v_size_flags(SIZE_EXPAND_FILL);
        auto* stars = quiet(inner->add<HBoxContainer>(4));
        stars->set_name("Stars");
        const int earned = p.earned_stars(i);
        for (int k = 0; k < 3; ++k) stars->add<UiIcon>("star", k < earned ? GOLD : INACTIVE_STAR, Vec2{24, 24});
        // Card k belongs to level 6 * w + k, which restore_scroll() relies on to find the
        // recommended one.
        cards_.push_back(card);
    }
    NodeRef<JourneyUi> me(this);
    scroll_->scrolled.connect(scroll_, [me] {
        JourneyUi* j = me.get();
        // Scrolling counts once the old position has been restored. Without that test, a scroll
        // signal from the first layout could overwrite the remembered offset before it is used.
        if (!j || !j->restored_ || !j->scroll_memory || !j->scroll_) return;
        (*j->scroll_memory)[j->focused] = std::round(j->scroll_->scroll_vertical());
    });
}

// A page built in frame 100 restores its scroll in frame 102 at the earliest, and then stops
// processing.
void JourneyUi::_process(double) {
    if (!restore_pending_) return set_process(false);
    // The list is laid out once the frame after the build has begun.
    if (!tree() || tree()->frame_count() <= built_frame_ + 1) return;
    restore_pending_ = false;
    set_process(false);
    restore_scroll();
}

// A remembered offset for this world wins. Without one, the next level's card is brought into
// view, provided it lies in this world and is still to be completed; otherwise the list stays
// where it is.
void JourneyUi::restore_scroll() {
    if (!is_inside_tree() || !scroll_) return;
    const int w = focused;
    if (scroll_memory && scroll_memory->count(w)) {
        scroll_->scroll_to((*scroll_memory)[w]);
    } else if (recommended_ >= 6 * w && recommended_ < 6 * w + 6 &&
               progress().level_state(recommended_) == LevelState::Current) {
        scroll_->ensure_visible(cards_[static_cast<size_t>(recommended_ - 6 * w)]);
        scroll_->offset = scroll_->scroll_vertical();
    }
    // Set last, so the scrolling done above is not recorded as the player's own.
    restored_ = true;
}

// Reads the settings into the page and passes them on to the widgets. The pointer tests allow a
// call before the page is built, and a later call applies changed settings to a page already on
// show.
void JourneyUi::configure() {
    if (!game) return;
    tier_ = std::clamp(game->quality_tier(), 0, 2);
    effects_ = std::clamp(game->effects_level, 0, 2);
    motion_ = game->store.data.settings.motion;
    // Motion switched off overrides the effects level, so the tests on effects_ below hold for it
    // too.
    if (!motion_) effects_ = 0;
    if (backdrop_) {
        backdrop_->ornaments = tier_ > 0 && game->graphics_value("graphics_background") == "high";
        backdrop_->queue_redraw();
    }
    if (atmosphere_) {
        // Sparkles need the top tier and the top effects level together; any lower setting leaves
        // none.
        atmosphere_->set_count(tier_ == 2 && effects_ == 2 ? 5 : 0);
        if (!motion_ || atmosphere_->count() == 0) atmosphere_->set_progress(1);
    }
    if (scroll_) scroll_->inertia_enabled = motion_;
    // An animation under way under settings that no longer allow it is brought to its end at once,
    // not left halfway.
    if ((!motion_ || tier_ == 0 || effects_ == 0) && transition_running()) finish_transition();
}

// Needs the widgets from build(). It puts the focused world's figures and colours on the page,
// leaves the part that differs to the summary or the stops, and starts the transition.
void JourneyUi::refresh() {
    const int w = focused;
    const JourneyProgress p = progress();
    const Palette& pal = palette(w);
    const bool open = p.world_open(w);
    const WorldProgress wp = p.world_progress(w);
    badge_->set_text(strf("DUNIA %02d", w + 1));
    badge_->set_font_color(pal.theme);
    if (name_) name_->set_text(JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(w)]));
    stats_->set_text(strf("%d / 18 bintang   \xE2\x80\xA2   %d / 6 level selesai", wp.stars, wp.completed));
    // Just the goal is stored here. The meter still shows the old value, which transition() needs
    // as its starting point.
    meter_target_ = wp.stars;
    meter_->fill = pal.theme;
    backdrop_->accent = pal.accent;
    backdrop_->queue_redraw();
    poster_->placeholder = pal.accent;
    poster_->show_source(preview_path(w), pal.crop);
    poster_->queue_redraw();
    atmosphere_->tint = pal.theme;
    if (levels_page) {
        refresh_summary();
    } else {
        status_->set_text(p.world_status(w));
        status_->set_font_color(open ? pal.theme : SECONDARY);
        desc_->set_text(open ? Game::WORLD_DESC[static_cast<size_t>(w)] : JourneyProgress::unlock_note(w));
        const bool current = p.shows_as_current(w);
        // The current world is open as well, so it has to be tested first to get the gold button
        // with the next level's number.
        if (current) {
            action_->set_text(strf("Lanjut ke Level %02d", p.unlocked()));
            paint(action_, GOLD, GOLD_BORDER, false);
            ink(action_, BUTTON_INK);
        } else if (open) {
            action_->set_text("Pilih Level");
            paint(action_, pal.theme, pal.theme.lightened(0.3f), false);
            ink(action_, BUTTON_INK);
        } else {
            action_->set_text("Terkunci");
            // No caption colour is set here: the button is disabled below, and paint() has already
            // given that state its muted tone.
            paint(action_, DISABLED_FILL, DISABLED_BORDER, false);
        }
        action_->set_disabled(!open);
        for (int s = 0; s < static_cast<int>(stops_.size()); ++s) refresh_stop(s);
    }
    // Comes after the stops are repainted, because it recolours the focused stop's rim, which a
    // later repaint would replace.
    transition();
}

// Fills the level page's side panel for the recommended level. With 9 unlocked, world 1 offers to
// continue with level 09 while that is uncompleted and to open it once it is done; world 0 offers
// to open level 06.
void JourneyUi::refresh_summary() {
    const int w = focused;
    const JourneyProgress p = progress();
    const bool target_open = p.world_open(w) && recommended_ >= 6 * w;
    const bool is_next = target_open && p.level_state(recommended_) == LevelState::Current;
    const int count = static_cast<int>(game->levels.size());
    // Out of range gives an empty name instead of a read past the level index.
    const std::string name = recommended_ >= 0 && recommended_ < count
                                 ? JourneyProgress::display_name(game->levels[static_cast<size_t>(recommended_)].name)
                                 : "";
    desc_->set_text(target_open ? name : JourneyProgress::unlock_note(w));
    action_->set_text(is_next       ? strf("Lanjut ke Level %02d", recommended_ + 1)
                      : target_open ? strf("Buka Level %02d", recommended_ + 1)
                                    : std::string("Terkunci"));
    paint(action_, GOLD, GOLD_BORDER, false);
    ink(action_, BUTTON_INK);
    action_->set_disabled(!target_open);
}

// Texts, colours of the state line and the picture's tint are renewed on every call, the button's
// faces when it gains or loses the focus.
void JourneyUi::refresh_stop(int w) {
    const JourneyProgress p = progress();
    const Palette& pal = palette(w);
    const bool open = p.world_open(w);
    const bool current = p.shows_as_current(w);
    const WorldProgress wp = p.world_progress(w);
    Label* state = stop_states_[static_cast<size_t>(w)];
    // The order settles overlaps: a world that is not open comes first, then the current one,
    // which by definition still has levels to complete, then a finished one. What remains shows
    // its count.
    state->set_text(!open ? std::string("Terkunci")
                    : current ? std::string("Dunia saat ini")
                    : wp.completed >= 6 ? std::string("Selesai \xC2\xB7 6/6")
                                        : strf("%d / 6 selesai", wp.completed));
    state->set_font_color(open ? pal.theme : SECONDARY);
    minis_[static_cast<size_t>(w)]->set_self_modulate(open ? Color::white() : Color::hex("b9b0d2"));
    Button* b = stops_[static_cast<size_t>(w)];
    b->set_tooltip_text(open ? JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(w)])
                             : JourneyProgress::unlock_note(w));
    const int is_focused = w == focused ? 1 : 0;
    if (styled_focus_[static_cast<size_t>(w)] == is_focused) return;
    styled_focus_[static_cast<size_t>(w)] = is_focused;
    // A new look replaces the rim a running transition animates: it must not be reset to gold later.
    if (b == rim_) {
        if (tween_) tween_->kill();
        tween_ = nullptr;
        rim_ = nullptr;
    }
    // Focus outranks the world's state, so a locked stop also takes the gold rim while it is in
    // focus.
    if (is_focused) paint(b, pal.deep, GOLD, true);
    else if (current) paint(b, Color::hex("283662"), pal.theme.darkened(0.25f), false);
    else if (open) paint(b, Color::hex("232952"), EDGE, false);
    else paint(b, Color::hex("232952"), Color::hex("45466f"), false);
}

// A finished or killed tween may still be held here, so the pointer alone does not show that one
// is running.
bool JourneyUi::transition_running() const { return tween_ && tween_->is_valid(); }

// Puts everything a transition moves into its final state, whether or not a tween was running.
// That makes it the way to show a change without animation, and gives a new transition a settled
// start.
void JourneyUi::finish_transition() {
    if (tween_) tween_->kill();
    tween_ = nullptr;
    if (poster_) {
        poster_->set_alpha(1);
        poster_->set_parallax(0);
    }
    if (meter_) meter_->set_value(meter_target_);
    if (atmosphere_) atmosphere_->set_progress(1);
    if (rim_) {
        // The animation recolours the rim of the normal face, so that face alone needs its gold
        // back.
        rim_->edit_style(ButtonState::Normal).set_border_color(GOLD);
        rim_->queue_redraw();
        rim_ = nullptr;
    }
}

void JourneyUi::transition() {
    // Read before finish_transition(), which moves the meter to the new goal. Going from 7 to 12
    // stars, shown is 7; the meter jumps to 12, is set back to 7 below and climbs from there. A
    // transition cut off midway carries on from the value then visible.
    const double shown = meter_ ? meter_->value : 0;
    finish_transition();
    // With animation ruled out the page is already right, since the call above has set the end
    // values.
    if (!motion_ || tier_ == 0 || effects_ == 0 || !poster_) return;
    NodeRef<Poster> pr(poster_);
    NodeRef<Meter> mr(meter_);
    NodeRef<Atmosphere> ar(atmosphere_);
    tween_ = poster_->create_tween();
    tween_->set_parallel(true).set_trans(Trans::Cubic).set_ease(Ease::Out);
    // Start values are written at once here and below, so no frame shows the end state before the
    // tween's first step.
    poster_->set_alpha(0.76);
    tween_->tween_property<double>([pr](double a) { if (Poster* p = pr.get()) p->set_alpha(a); }, 0.76, 1.0, 0.23);
    if (tier_ == 2) {
        poster_->set_parallax(0.024);
        tween_->tween_property<double>([pr](double s) { if (Poster* p = pr.get()) p->set_parallax(s); }, 0.024, 0.0, 0.29);
    }
    if (atmosphere_ && atmosphere_->count() > 0) {
        atmosphere_->set_progress(0);
        // Linear time, because _draw() already shapes the fade with a sine; the cubic ease would
        // rush the first half.
        tween_->tween_property<double>([ar](double v) { if (Atmosphere* a = ar.get()) a->set_progress(v); }, 0.0, 1.0, 0.48)
            .set_trans(Trans::Linear);
    }
    // An unchanged star count leaves the meter at rest.
    if (meter_ && shown != meter_target_) {
        meter_->set_value(shown);
        tween_->tween_property<double>([mr](double v) { if (Meter* m = mr.get()) m->set_value(v); }, shown, meter_target_, 0.28);
    }
    if (!levels_page && focused >= 0 && focused < static_cast<int>(stops_.size())) {
        // Kept so that finish_transition() can restore the gold, and so that refresh_stop() can
        // stop the tween before it gives this button a new look.
        rim_ = stops_[static_cast<size_t>(focused)];
        NodeRef<Button> br(rim_);
        const Color from = GOLD.lightened(0.43f);
        rim_->edit_style(ButtonState::Normal).set_border_color(from);
        tween_->tween_property<double>([br, from](double k) {
            if (Button* b = br.get()) {
                // At k = 1 the blend is exactly the gold that paint() gave the focused stop, so
                // the rim ends in its resting colour.
                b->edit_style(ButtonState::Normal).set_border_color(from.lerp(GOLD, static_cast<float>(k)));
                b->queue_redraw();
            }
        }, 0.0, 1.0, 0.37);
    }
}

}  // namespace pz
