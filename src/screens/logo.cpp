/*
 * Fits either the stroked title text or one square picture to the control's size and draws it. A
 * single clock, time_, drives the fade, the pop and the float: _process advances it while the logo
 * is animated, and the drawing methods derive their look from it afresh. Pictures are loaded on
 * entering the tree or on a layout change inside it, and then kept.
 */
#include "screens/logo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"

namespace pz {

namespace {

constexpr double INTRO_SECONDS = 0.6;
constexpr double LINE_STEP = 0.95;  // of the font size, baseline to baseline
constexpr double FLOAT_RATE = 2.1;  // radians a second
constexpr int PICTURE_SIDE = 512;   // raster size of the square branding pictures
constexpr double SHADOW_WIDTH = 14, SHADOW_DROP = 6, RIM_WIDTH = 12;  // whole stroke widths

const Color CREAM = Color::hex("fff6e0");
const Color PINK = Color::hex("ff8fb1");
const Color SHADOW_INK(0.07f, 0.17f, 0.23f);
const Color OUTLINE_INK(0.11f, 0.17f, 0.31f);

// Returns null when the picture could not be rasterised; draw_picture then draws nothing.
TexturePtr picture(const char* name) {
    Image img = io::load_svg(io::packaged(std::string("assets/branding/") + name), PICTURE_SIDE, PICTURE_SIDE);
    return img.width > 0 ? Texture::from_image(std::move(img)) : nullptr;
}

}  // namespace

Logo::Logo() : Control("Logo"), font_(Font::load(io::packaged("assets/fonts/lilitaone.ttf"))) {
    set_mouse_filter(MouseFilter::Ignore);
    set_process(true);
}

void Logo::set_layout(std::string layout) {
    layout_ = std::move(layout);
    // Outside the tree the load waits for _enter_tree.
    if (is_inside_tree()) load_picture();
    queue_redraw();
}

// Only the picture a layout draws is loaded; the title layouts draw text.
void Logo::load_picture() {
    if (layout_ == "icon" && !icon_) icon_ = picture("app_icon.svg");
    if (layout_ == "mascot" && !mascot_) mascot_ = picture("mascot.svg");
}

void Logo::set_animated(bool on) {
    animated_ = on;
    queue_redraw();
}

void Logo::_enter_tree() {
    Control::_enter_tree();
    load_picture();
}

void Logo::_process(double dt) {
    // One NaN step added here would stay in time_ and spoil every later look.
    if (animated_ && std::isfinite(dt) && dt > 0) time_ += dt;
    queue_redraw();
}

// Progress from 0 to 1. A still logo counts as finished, so it has full opacity and no pop.
double Logo::intro() const { return animated_ ? std::clamp(time_ / INTRO_SECONDS, 0.0, 1.0) : 1.0; }

Logo::TitleLook Logo::title_look(Vec2 box) const {
    TitleLook t;
    const bool two_lines = layout_ == "vertical";
    // Full opacity comes at 0.4 of the intro, 0.24 s in.
    t.opacity = std::min(1.0, 2.5 * intro());
    t.float_y = animated_ ? 3.0 * std::sin(FLOAT_RATE * time_) : 0.0;
    // The tighter side sets the font size: a 620 x 200 box with one line gives min(100, 125) =
    // 100, and its baseline lies at 100 - 47.5 + 80 = 132.5 plus the float.
    const double fit = std::min(box.x / 6.2, box.y / (two_lines ? 3.0 : 1.6));
    // The lower limit also holds for tiny boxes, where the text overflows.
    t.size = std::floor(std::clamp(std::isfinite(fit) ? fit : MIN_SIZE, MIN_SIZE, MAX_SIZE));
    const int lines = two_lines ? 2 : 1;
    t.first_baseline = box.y / 2 - lines * t.size * LINE_STEP / 2 + 0.8 * t.size + t.float_y;
    return t;
}

double Logo::picture_float(double box_height) const {
    // Boxes 375 or taller get the full 3 pixels of swing, smaller ones 0.8 % of their height.
    return animated_ ? std::sin(FLOAT_RATE * time_) * std::min(3.0, 0.008 * box_height) : 0.0;
}

void Logo::_draw() {
    if (layout_ == "horizontal" || layout_ == "vertical") draw_title();
    else if (layout_ == "icon" || layout_ == "mascot") draw_picture();
}

void Logo::draw_title() {
    const Vec2 box = size();
    const TitleLook t = title_look(box);
    const auto alpha = static_cast<float>(t.opacity);
    const std::string_view title = TITLE;
    const size_t gap = title.find(' ');
    std::vector<std::pair<std::string_view, Color>> lines;
    if (layout_ == "vertical") lines = {{title.substr(0, gap), CREAM}, {title.substr(gap + 1), PINK}};
    else lines = {{title, CREAM}};
    double baseline = t.first_baseline;
    for (const auto& [text, fill] : lines) {
        // Centred by the glyphs alone; a stroked pass starts its pen one reach
        // further right, so it is drawn that much to the left to line up.
        const double x = (box.x - font_.measure(text, t.size).width) / 2;
        const Color none(0, 0, 0, 0);
        // The order matters: the shadow goes under the rim and the rim under the fill, which hides
        // the inner half of each stroke.
        draw_string(font_, {x - outline_reach(SHADOW_WIDTH), baseline + SHADOW_DROP}, text, t.size, none,
                    SHADOW_WIDTH, SHADOW_INK.with_alpha(alpha));
        draw_string(font_, {x - outline_reach(RIM_WIDTH), baseline}, text, t.size, none, RIM_WIDTH,
                    OUTLINE_INK.with_alpha(alpha));
        draw_string(font_, {x, baseline}, text, t.size, fill.with_alpha(alpha));
        baseline += LINE_STEP * t.size;
    }
}

void Logo::draw_picture() {
    const TexturePtr& tex = layout_ == "icon" ? icon_ : mascot_;
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
    const Vec2 box = size();
    const double fit = std::min(box.x / tex->width(), box.y / tex->height());
    const double in = intro();
    // The sine is 0 at both ends of the intro, so the picture swells to 1.035 halfway and settles
    // back at its fitted size. At the peak it may stand slightly outside the box.
    const double pop = 1 + 0.035 * std::sin(std::numbers::pi * in);
    const Vec2 drawn{tex->width() * fit * pop, tex->height() * fit * pop};
    const Vec2 at{(box.x - drawn.x) / 2, (box.y - drawn.y) / 2 + picture_float(box.y)};
    draw_texture_rect(tex, {at, drawn}, Color(1, 1, 1, static_cast<float>(std::min(1.0, 2.5 * in))));
}

}  // namespace pz
