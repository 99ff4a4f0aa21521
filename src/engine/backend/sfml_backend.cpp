#include "engine/backend/sfml_backend.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <variant>

#include <SFML/Window.hpp>

#include "engine/backend/frame_profile.hpp"
#include "engine/backend/gl_canvas.hpp"
#include "engine/canvas/canvas_renderer.hpp"
#include "engine/canvas/fill_stats.hpp"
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
    // The frame on screen and what its pictures were when it was drawn: a
    // new frame equal to it in every vertex, draw and picture is not drawn
    // again. Once a frame equalled the one before, the next is built whole
    // before drawing starts, so that it can be compared first.
    CanvasFrame shown;
    std::vector<uint64_t> stamp, shown_stamp;
    bool still = false, forced = true, left_out = false;
    uint64_t presented = 0, unchanged = 0;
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
        fill.add(f);
    }
    void log_fill() {
        if (fill_log_every > 0 && fill.frames >= fill_log_every) {
            log::info(fill.table());
            fill = FillStats{};
        }
    }

    // Everything outside the vertices that a frame's picture depends on.
    void stamp_frame(const CanvasFrame& f, Color clear, uint64_t views_rendered) {
        stamp.clear();
        stamp.push_back(views_rendered);
        static_assert(sizeof(Color) == 2 * sizeof(uint64_t));
        uint64_t c[2];
        std::memcpy(c, &clear, sizeof c);
        stamp.push_back(c[0]);
        stamp.push_back(c[1]);
        for (const CanvasBatch& b : f.batches) {
            for (int i = 0; i < b.texture_count; ++i)
                if (const Texture* t = b.textures[size_t(i)]) {
                    stamp.push_back(t->id());
                    stamp.push_back(t->version() ^ (t->sampling_version() << 32) ^ (uint64_t(t->native()) << 48));
                }
            if (const ShaderMaterial* m = b.material) {
                stamp.push_back(m->id());
                stamp.push_back(m->version());
                for (const auto& [name, u] : m->uniforms())
                    if (const TexturePtr* t = std::get_if<TexturePtr>(&u); t && *t) {
                        stamp.push_back((*t)->id());
                        stamp.push_back((*t)->version());
                    }
            }
        }
    }
    static bool same_batches(const std::vector<CanvasBatch>& a, const std::vector<CanvasBatch>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].first_index != b[i].first_index || a[i].index_count != b[i].index_count ||
                a[i].textures != b[i].textures || a[i].texture_count != b[i].texture_count || a[i].clip != b[i].clip ||
                a[i].material != b[i].material)
                return false;
        return true;
    }
    bool same_as_shown() const {
        const CanvasFrame& a = frame;
        const CanvasFrame& b = shown;
        return a.width == b.width && a.height == b.height && a.vertices.size() == b.vertices.size() &&
               a.indices.size() == b.indices.size() && stamp == shown_stamp &&
               std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(CanvasVertex)) == 0 &&
               std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(uint32_t)) == 0 &&
               same_batches(a.batches, b.batches);
    }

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
    }
};

SfmlBackend::SfmlBackend(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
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
    // The contexts share their objects, so textures and buffers survive the new window.
    impl_->open(on);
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
    if (m.gl_ok) {
        const int w = int(viewport_.window_size().x), h = int(viewport_.window_size().y);
        // While frames change, drawing starts while the frame is still being
        // filled; on a still page the frame is built whole and compared first.
        const bool early = !m.still || m.forced;
        if (early) {
            m.gl.begin(w, h, clear_color_);
            m.front.build(*tree_, viewport_, m.frame, [&m](size_t final_indices) { m.gl.draw_upto(m.frame, final_indices); });
        } else {
            m.front.build(*tree_, viewport_, m.frame);
        }
        const double gl_before_end = early ? m.gl.seconds() : 0.0;
        m.build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - gl_before_end;
        m.stamp_frame(m.frame, clear_color_, views().frames_rendered());
        const bool same = !m.forced && m.same_as_shown();
        m.left_out = same && !early;
        if (m.left_out) {
            // The picture on screen is this frame already.
            ++m.unchanged;
            return;
        }
        if (!early) m.gl.begin(w, h, clear_color_);
        m.gl.draw_upto(m.frame, m.frame.indices.size());
        m.gl.end();
        if (m.fill_on) m.count_fill();
        m.still = same;
        m.forced = false;
        std::swap(m.frame, m.shown);
        std::swap(m.stamp, m.shown_stamp);
        ++m.presented;
    } else {
        impl_->front.build(*tree_, viewport_, impl_->frame);
        impl_->build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const bool timed = impl_->gl_ok && impl_->fill_on && impl_->fill_timed;
    // Every run is finished already when timed: what follows is the showing alone.
    const double cpu0 = timed ? FrameProfile::process_cpu_seconds() : 0;
    impl_->window.display();
    if (timed) impl_->fill.present_ms += 1000.0 * (FrameProfile::process_cpu_seconds() - cpu0);
    if (impl_->gl_ok && impl_->fill_on) impl_->log_fill();
}

Image SfmlBackend::screenshot() {
    if (!tree_ || !impl_->window.isOpen() || !impl_->gl_ok) return {};
    impl_->window.setActive(true);
    impl_->front.build(*tree_, viewport_, impl_->frame);
    impl_->gl.render(impl_->frame, clear_color_);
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

int SfmlBackend::draw_calls() const { return impl_->left_out ? 0 : impl_->gl.draw_calls(); }
double SfmlBackend::last_draw_seconds() const { return impl_->left_out ? 0.0 : impl_->gl.seconds(); }
void SfmlBackend::request_frame() { impl_->forced = true; }
uint64_t SfmlBackend::frames_presented() const { return impl_->presented; }
uint64_t SfmlBackend::frames_unchanged() const { return impl_->unchanged; }
double SfmlBackend::last_build_seconds() const { return impl_->build_seconds; }
void SfmlBackend::set_finish_timing(bool on) { impl_->gl.set_finish_timing(on); }

}  // namespace pz
