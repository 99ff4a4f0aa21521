#include "engine/backend/sfml_backend.hpp"

#include <chrono>

#include <SFML/Window.hpp>

#include "engine/backend/gl_canvas.hpp"
#include "engine/canvas/canvas_renderer.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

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
    double build_seconds = 0;
    bool gl_ok = false;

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
                break;
            case sf::Event::LostFocus: in.push_focus(false); break;
            case sf::Event::GainedFocus: in.push_focus(true); break;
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
    if (impl_->gl_ok) {
        // Drawing starts while the frame is still being filled.
        impl_->gl.begin(int(viewport_.window_size().x), int(viewport_.window_size().y), clear_color_);
        impl_->front.build(*tree_, viewport_, impl_->frame,
                           [this](size_t final_indices) { impl_->gl.draw_upto(impl_->frame, final_indices); });
        double gl_before_end = impl_->gl.seconds();
        impl_->build_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - gl_before_end;
        impl_->gl.draw_upto(impl_->frame, impl_->frame.indices.size());
        impl_->gl.end();
    } else {
        impl_->front.build(*tree_, viewport_, impl_->frame);
        impl_->build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    impl_->window.display();
}

Image SfmlBackend::screenshot() {
    if (!tree_ || !impl_->window.isOpen() || !impl_->gl_ok) return {};
    impl_->window.setActive(true);
    impl_->front.build(*tree_, viewport_, impl_->frame);
    impl_->gl.render(impl_->frame, clear_color_);
    return impl_->gl.read_pixels(impl_->frame.width, impl_->frame.height);
}

int SfmlBackend::draw_calls() const { return impl_->gl.draw_calls(); }
double SfmlBackend::last_draw_seconds() const { return impl_->gl.seconds(); }
double SfmlBackend::last_build_seconds() const { return impl_->build_seconds; }
void SfmlBackend::set_finish_timing(bool on) { impl_->gl.set_finish_timing(on); }

}  // namespace pz
