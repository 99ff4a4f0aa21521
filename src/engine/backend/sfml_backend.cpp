#include "engine/backend/sfml_backend.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <variant>

#include <SFML/Window.hpp>

#include "engine/backend/frame_profile.hpp"
#include "engine/backend/gl_canvas.hpp"
#include "engine/backend/software_gl.hpp"
#include "engine/backend/window_system.hpp"
#include "engine/canvas/canvas_renderer.hpp"
#include "engine/canvas/fill_stats.hpp"
#include "engine/canvas/frame_damage.hpp"
#include "engine/canvas/shader_material.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/view3d/view_server.hpp"

namespace pz {

namespace {

Key map_key(sf::Keyboard::Key k) {
    using K = sf::Keyboard;
    if (k >= K::A && k <= K::Z) return Key(int(Key::A) + (k - K::A));
    if (k >= K::Num0 && k <= K::Num9) return Key(int(Key::Num0) + (k - K::Num0));
    if (k >= K::Numpad0 && k <= K::Numpad9) return Key(int(Key::Numpad0) + (k - K::Numpad0));
    if (k >= K::F1 && k <= K::F15) return Key(int(Key::F1) + (k - K::F1));
    switch (k) {
        case K::Escape: return Key::Escape;
        case K::Enter: return Key::Enter;
        case K::Backspace: return Key::Backspace;
        case K::Tab: return Key::Tab;
        case K::Space: return Key::Space;
        case K::Left: return Key::Left;
        case K::Right: return Key::Right;
        case K::Up: return Key::Up;
        case K::Down: return Key::Down;
        case K::Insert: return Key::Insert;
        case K::Delete: return Key::Delete;
        case K::Home: return Key::Home;
        case K::End: return Key::End;
        case K::PageUp: return Key::PageUp;
        case K::PageDown: return Key::PageDown;
        case K::Pause: return Key::Pause;
        case K::Menu: return Key::Menu;
        case K::LShift: return Key::LShift;
        case K::RShift: return Key::RShift;
        case K::LControl: return Key::LControl;
        case K::RControl: return Key::RControl;
        case K::LAlt: return Key::LAlt;
        case K::RAlt: return Key::RAlt;
        case K::LSystem: return Key::LSystem;
        case K::RSystem: return Key::RSystem;
        case K::LBracket: return Key::LBracket;
        case K::RBracket: return Key::RBracket;
        case K::Semicolon: return Key::Semicolon;
        case K::Comma: return Key::Comma;
        case K::Period: return Key::Period;
        case K::Quote: return Key::Quote;
        case K::Slash: return Key::Slash;
        case K::Backslash: return Key::Backslash;
        case K::Tilde: return Key::Tilde;
        case K::Equal: return Key::Equal;
        case K::Hyphen: return Key::Hyphen;
        case K::Add: return Key::Add;
        case K::Subtract: return Key::Subtract;
        case K::Multiply: return Key::Multiply;
        case K::Divide: return Key::Divide;
        default: return Key::Unknown;
    }
}

MouseButton map_button(sf::Mouse::Button b) {
    switch (b) {
        case sf::Mouse::Left: return MouseButton::Left;
        case sf::Mouse::Right: return MouseButton::Right;
        case sf::Mouse::Middle: return MouseButton::Middle;
        case sf::Mouse::XButton1: return MouseButton::Back;
        case sf::Mouse::XButton2: return MouseButton::Forward;
        default: return MouseButton::None;
    }
}

}  // namespace

struct SfmlBackend::Impl {
    WindowOptions options;
    sf::Window window;
    GlCanvas gl;
    CanvasRenderer front;
    CanvasFrame frame;
    // The frame on screen with its spans' signatures (see frame_damage.hpp):
    // only what changed from it is drawn again, into the kept picture, and
    // only those rectangles are copied to the window's back buffer and shown
    // (where the window system can show part of a window; else the whole
    // kept picture is copied and swapped); a frame with nothing changed is
    // left out. While frames change all over, drawing starts while the frame
    // is still being filled, straight into the window; after a frame that
    // changed little, the next is built whole and compared first.
    CanvasFrame shown, part;
    std::vector<uint64_t> signatures, shown_signatures;
    Color shown_clear{};
    bool late = false, forced = true, left_out = false;
    bool kept_valid = false;  // the kept picture is the frame on screen
    bool can_show_part = false, show_part_on = true;
    // Where the window system shows rectangles of the back buffer, every
    // frame is shown that way and the back buffer itself is the kept
    // picture (no copy into it). Not with vertical sync: only a swap waits
    // for the display.
    bool back_kept() const { return can_show_part && show_part_on && !options.vsync; }
    int back_w = 0, back_h = 0;  // the window's size at the last swap
    // A part of the window was uncovered: what it showed there is gone.
    window_system::ExposeWatch expose;
    uint64_t presented = 0, unchanged = 0;
    int64_t redrawn_pixels = 0, shown_pixels = 0;
    double build_seconds = 0;
    bool gl_ok = false;
    // The fill meter, off unless asked for.
    bool fill_on = false, fill_timed = false;
    int fill_log_every = 0;
    std::vector<FillSpan> spans;
    FillMeter meter;
    FillStats fill;

    void count_fill() {
        FillStats f = meter.measure(frame, spans, gl.run_times());
        f.drawn = gl.pixels_drawn();
        f.drawn_blended = gl.pixels_blended();
        f.uploaded_bytes = double(gl.uploaded_bytes());
        f.rect_pixels = gl.bins().rect_pixels();
        f.rect_tile_pixels = gl.bins().rect_tile_pixels();
        f.fast_pixels = gl.bins().fast_pixels();
        fill.add(f);
    }
    void log_fill() {
        if (fill_log_every > 0 && fill.frames >= fill_log_every) {
            log::info(fill.table());
            fill = FillStats{};
        }
    }

    // Above this share of the window a frame is drawn whole: the copy of
    // the kept picture costs about as much as the pixels it spares.
    static constexpr double PARTIAL_SHARE = 0.5;
    // Each rectangle costs a pass over the spans and a few draws.
    static constexpr size_t MAX_RECTS = 32;

    sf::ContextSettings settings() const {
        sf::ContextSettings s;
        s.depthBits = 0;  // software GL keeps its fast 2D paths only without depth or stencil
        s.stencilBits = 0;
        s.majorVersion = 2;
        s.minorVersion = 1;
        return s;
    }
    void open(bool fullscreen) {
        sf::Uint32 style = fullscreen ? sf::Style::Fullscreen
                                      : (options.resizable ? sf::Style::Default : (sf::Style::Titlebar | sf::Style::Close));
        sf::VideoMode mode = fullscreen ? sf::VideoMode::getDesktopMode()
                                        : sf::VideoMode(unsigned(std::max(1, options.width)), unsigned(std::max(1, options.height)));
        window.create(mode, options.title, style, settings());
        if (!fullscreen && window.isOpen()) {
            // Centred on the screen from its own size: without a window manager
            // nobody else places the window, and it would hang off the edge.
            sf::VideoMode screen = sf::VideoMode::getDesktopMode();
            window.setPosition({std::max(0, (int(screen.width) - int(mode.width)) / 2),
                                std::max(0, (int(screen.height) - int(mode.height)) / 2)});
        }
        window.setVerticalSyncEnabled(options.vsync);
        window.setKeyRepeatEnabled(true);
        window.setActive(true);
        if (window.isOpen()) {
            expose.watch(static_cast<unsigned long>(window.getSystemHandle()));
            can_show_part = window_system::can_show_part();
        }
    }
};

// The window's context is the process's first (see software_gl.hpp).
SfmlBackend::SfmlBackend(const WindowOptions& options) : impl_((software_gl::limit_threads(), std::make_unique<Impl>())) {
    impl_->options = options;
    fullscreen_ = options.fullscreen;
    impl_->open(options.fullscreen);
    if (!impl_->window.isOpen()) return;
    impl_->gl_ok = impl_->gl.init();
    if (const char* every = std::getenv("PZ_FILL_STATS"); every && std::atoi(every) > 0)
        set_fill_stats(true, std::atoi(every));
    auto size = impl_->window.getSize();
    viewport_.set_window_size(int(size.x), int(size.y));
}

SfmlBackend::~SfmlBackend() {
    detach();
    if (impl_->window.isOpen()) impl_->window.setActive(true);
    impl_.reset();
}

bool SfmlBackend::is_open() const { return impl_->window.isOpen(); }

std::function<bool()> SfmlBackend::gl_context() {
    // Cleared again by detach(), which the destructor runs before the window goes.
    Impl* impl = impl_.get();
    return [impl] { return impl->gl_ok && impl->window.isOpen() && impl->window.setActive(true); };
}

bool SfmlBackend::poll_events() {
    sf::Window& w = impl_->window;
    if (!w.isOpen()) return false;
    Input& in = Input::main();
    if (impl_->expose.exposed()) request_frame();
    sf::Event ev;
    auto units = [&](int x, int y) { return viewport_.to_units(Vec2{double(x), double(y)}); };
    while (w.pollEvent(ev)) {
        switch (ev.type) {
            case sf::Event::Closed: in.push_close_request(); break;
            case sf::Event::Resized:
                viewport_.set_window_size(int(ev.size.width), int(ev.size.height));
                request_frame();
                break;
            case sf::Event::LostFocus: in.push_focus(false); break;
            case sf::Event::GainedFocus:
                // The window system may have dropped the picture while it was covered.
                request_frame();
                in.push_focus(true);
                break;
            case sf::Event::TextEntered:
                // Control characters come as key events already.
                if (ev.text.unicode >= 32 && ev.text.unicode != 127) in.push_text(char32_t(ev.text.unicode));
                break;
            case sf::Event::KeyPressed:
            case sf::Event::KeyReleased: {
                Key k = map_key(ev.key.code);
                if (k == Key::Unknown) break;
                bool down = ev.type == sf::Event::KeyPressed;
                Modifiers mods{ev.key.shift, ev.key.control, ev.key.alt, ev.key.system};
                in.push_key(k, down, down && in.is_key_pressed(k), mods);
                break;
            }
            case sf::Event::MouseWheelScrolled: {
                bool horizontal = ev.mouseWheelScroll.wheel == sf::Mouse::HorizontalWheel;
                // SFML counts away from the user as positive; the input counts toward.
                double steps = horizontal ? ev.mouseWheelScroll.delta : -ev.mouseWheelScroll.delta;
                in.push_wheel(steps, units(ev.mouseWheelScroll.x, ev.mouseWheelScroll.y), horizontal);
                break;
            }
            case sf::Event::MouseButtonPressed:
            case sf::Event::MouseButtonReleased: {
                MouseButton b = map_button(ev.mouseButton.button);
                if (b == MouseButton::None) break;
                in.push_mouse_button(b, ev.type == sf::Event::MouseButtonPressed,
                                     units(ev.mouseButton.x, ev.mouseButton.y));
                break;
            }
            case sf::Event::MouseMoved: in.push_mouse_move(units(ev.mouseMove.x, ev.mouseMove.y)); break;
            case sf::Event::TouchBegan:
                in.push_touch(InputEventKind::PointerPress, int(ev.touch.finger), units(ev.touch.x, ev.touch.y));
                break;
            case sf::Event::TouchMoved:
                in.push_touch(InputEventKind::PointerMove, int(ev.touch.finger), units(ev.touch.x, ev.touch.y));
                break;
            case sf::Event::TouchEnded:
                in.push_touch(InputEventKind::PointerRelease, int(ev.touch.finger), units(ev.touch.x, ev.touch.y));
                break;
            default: break;
        }
    }
    return w.isOpen();
}

void SfmlBackend::set_fullscreen(bool on) {
    if (on == fullscreen_ || !impl_->window.isOpen()) return;
    fullscreen_ = on;
    // The contexts share their objects, so textures and buffers survive the
    // new window; the kept picture's framebuffer does not.
    impl_->open(on);
    impl_->gl.drop_kept();
    impl_->kept_valid = false;
    impl_->back_w = impl_->back_h = 0;
    request_frame();
    auto size = impl_->window.getSize();
    viewport_.set_window_size(int(size.x), int(size.y));
}

void SfmlBackend::set_title(const std::string& title) {
    impl_->options.title = title;
    if (impl_->window.isOpen()) impl_->window.setTitle(title);
}

void SfmlBackend::set_window_size(int width, int height) {
    if (impl_->window.isOpen() && !fullscreen_) {
        impl_->window.setSize(sf::Vector2u(unsigned(std::max(1, width)), unsigned(std::max(1, height))));
        auto size = impl_->window.getSize();
        viewport_.set_window_size(int(size.x), int(size.y));
    } else {
        viewport_.set_window_size(width, height);
    }
}

void SfmlBackend::draw_frame() {
    if (!tree_ || !impl_->window.isOpen()) return;
    impl_->window.setActive(true);
    auto t0 = std::chrono::steady_clock::now();
    Impl& m = *impl_;
    bool part_shown = false;
    std::vector<PixelRect> shown_rects;
    if (m.gl_ok) {
        const int w = int(viewport_.window_size().x), h = int(viewport_.window_size().y);
        const int64_t window_pixels = int64_t(std::max(0, w)) * std::max(0, h);
        const bool early = !m.late || m.forced;
        if (m.back_kept() && (w != m.back_w || h != m.back_h)) {
            // The driver learns the window's size again only at a swap; shown
            // by rectangles, the back buffer would stay at the old size. The
            // swap shows the picture already on screen once more.
            m.window.display();
            m.back_w = w;
            m.back_h = h;
            m.kept_valid = false;
        }
        if (early) {
            m.gl.begin(w, h, clear_color_);
            m.front.build(*tree_, viewport_, m.frame, [&m](size_t final_indices) { m.gl.draw_upto(m.frame, final_indices); });
        } else {
            m.front.build(*tree_, viewport_, m.frame);
        }
        const double gl_before_end = early ? m.gl.seconds() : 0.0;
        m.build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - gl_before_end;
        span_signatures(m.frame, views().frames_rendered(), m.signatures);
        const int64_t partial_limit = int64_t(double(window_pixels) * Impl::PARTIAL_SHARE);
        FrameDamage damage;
        if (m.forced || !(m.shown_clear == clear_color_))
            damage.whole = true;
        else
            damage = frame_damage(m.shown, m.shown_signatures, m.frame, m.signatures, partial_limit, Impl::MAX_RECTS);
        m.left_out = damage.empty() && !early;
        if (m.left_out) {
            // The picture on screen is this frame already.
            ++m.unchanged;
            m.redrawn_pixels = m.shown_pixels = 0;
            return;
        }
        bool fresh = false;
        if (m.back_kept()) {
            // Nothing but shows of its rectangles reaches the window, and
            // those leave the back buffer as it was: it is the kept picture.
            const bool in_part = !early && !damage.whole && m.kept_valid;
            if (in_part) {
                m.gl.begin_part(w, h, clear_color_, damage.rects);
                damaged_part(m.frame, damage, m.part, m.front.culling());
                m.gl.draw_upto(m.part, m.part.indices.size());
                m.redrawn_pixels = damage.area(w, h);
                shown_rects = std::move(damage.rects);
            } else {
                if (!early) m.gl.begin(w, h, clear_color_);
                m.gl.draw_upto(m.frame, m.frame.indices.size());
                m.redrawn_pixels = window_pixels;
                shown_rects = {PixelRect{0, 0, w, h}};
            }
            m.gl.end();
            if (m.fill_on) m.count_fill();
            m.kept_valid = true;
            part_shown = true;
            m.shown_pixels = m.redrawn_pixels;
        } else if (!early && !damage.whole &&
                   m.gl.begin_kept(w, h, clear_color_, m.kept_valid ? damage.rects : std::vector<PixelRect>{}, fresh)) {
            const bool whole = fresh || !m.kept_valid;
            if (whole) {
                m.gl.draw_upto(m.frame, m.frame.indices.size());
                m.redrawn_pixels = window_pixels;
            } else {
                damaged_part(m.frame, damage, m.part, m.front.culling());
                m.gl.draw_upto(m.part, m.part.indices.size());
                m.redrawn_pixels = damage.area(w, h);
            }
            m.gl.end();
            if (m.fill_on) m.count_fill();
            // The back buffer holds nothing defined after a swap: every
            // rectangle shown from it is copied into it first.
            part_shown = !whole && m.can_show_part && m.show_part_on;
            m.gl.present_kept(part_shown ? damage.rects : std::vector<PixelRect>{});
            m.kept_valid = true;
        } else {
            if (!early) m.gl.begin(w, h, clear_color_);
            m.gl.draw_upto(m.frame, m.frame.indices.size());
            m.gl.end();
            if (m.fill_on) m.count_fill();
            m.kept_valid = false;
            m.redrawn_pixels = window_pixels;
        }
        if (!m.back_kept()) {
            m.shown_pixels = part_shown ? m.redrawn_pixels : window_pixels;
            if (part_shown) shown_rects = std::move(damage.rects);
        }
        m.late = !damage.whole;
        m.forced = false;
        m.shown_clear = clear_color_;
        std::swap(m.frame, m.shown);
        std::swap(m.signatures, m.shown_signatures);
        ++m.presented;
    } else {
        impl_->front.build(*tree_, viewport_, impl_->frame);
        impl_->build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const bool timed = impl_->gl_ok && impl_->fill_on && impl_->fill_timed;
    // Every run is finished already when timed: what follows is the showing alone.
    const double cpu0 = timed ? FrameProfile::process_cpu_seconds() : 0;
    if (part_shown) {
        const Vec2 size = viewport_.window_size();
        window_system::show_part(shown_rects, int(size.x), int(size.y));
    } else {
        impl_->window.display();
    }
    if (timed) impl_->fill.present_ms += 1000.0 * (FrameProfile::process_cpu_seconds() - cpu0);
    if (impl_->gl_ok && impl_->fill_on) impl_->log_fill();
}

Image SfmlBackend::screenshot() {
    if (!tree_ || !impl_->window.isOpen() || !impl_->gl_ok) return {};
    impl_->window.setActive(true);
    impl_->front.build(*tree_, viewport_, impl_->frame);
    impl_->gl.render(impl_->frame, clear_color_);
    // Drawn over the back buffer: when that is the kept picture, the next frame is drawn whole.
    if (impl_->back_kept()) impl_->kept_valid = false;
    return impl_->gl.read_pixels(impl_->frame.width, impl_->frame.height);
}

void SfmlBackend::set_fill_stats(bool on, int log_every, bool timed) {
    impl_->fill_on = on;
    impl_->fill_log_every = log_every;
    impl_->front.record_spans(on ? &impl_->spans : nullptr);
    impl_->gl.set_fill_counting(on);
    impl_->gl.set_run_timing(on && timed);
    impl_->fill_timed = on && timed;
    impl_->fill = FillStats{};
}
const FillStats& SfmlBackend::fill_stats() const { return impl_->fill; }
void SfmlBackend::reset_fill_stats() { impl_->fill = FillStats{}; }
void SfmlBackend::set_culling(bool on) {
    if (on == impl_->front.culling()) return;
    impl_->front.set_culling(on);
    request_frame();
}

int SfmlBackend::draw_calls() const { return impl_->left_out ? 0 : impl_->gl.draw_calls(); }
double SfmlBackend::last_draw_seconds() const { return impl_->left_out ? 0.0 : impl_->gl.seconds(); }
void SfmlBackend::request_frame() { impl_->forced = true; }
uint64_t SfmlBackend::frames_presented() const { return impl_->presented; }
uint64_t SfmlBackend::frames_unchanged() const { return impl_->unchanged; }
int64_t SfmlBackend::pixels_redrawn() const { return impl_->redrawn_pixels; }
int64_t SfmlBackend::pixels_shown() const { return impl_->shown_pixels; }
bool SfmlBackend::shows_in_part() const { return impl_->can_show_part && impl_->show_part_on; }
void SfmlBackend::set_show_in_part(bool on) {
    if (on == impl_->show_part_on) return;
    // The kept picture moves between the back buffer and its own framebuffer.
    impl_->show_part_on = on;
    impl_->kept_valid = false;
    impl_->back_w = impl_->back_h = 0;
}

unsigned long SfmlBackend::native_window() const {
    return impl_->window.isOpen() ? static_cast<unsigned long>(impl_->window.getSystemHandle()) : 0;
}

Image SfmlBackend::window_contents() {
    if (!impl_->window.isOpen()) return {};
    impl_->window.setActive(true);
    return window_system::read_window(native_window());
}

Image SfmlBackend::kept_picture() {
    if (!impl_->window.isOpen() || !impl_->gl_ok || !impl_->kept_valid) return {};
    impl_->window.setActive(true);
    if (impl_->back_kept()) {
        const Vec2 size = viewport_.window_size();
        return impl_->gl.read_pixels(int(size.x), int(size.y));
    }
    return impl_->gl.read_kept();
}
double SfmlBackend::last_build_seconds() const { return impl_->build_seconds; }
void SfmlBackend::set_finish_timing(bool on) { impl_->gl.set_finish_timing(on); }

}  // namespace pz
