// The headless backend and the main loop: no window, no GL, every rule kept.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "engine/backend/app.hpp"
#include "engine/backend/headless_backend.hpp"
#include "engine/backend/platform.hpp"
#include "engine/backend/software_gl.hpp"
#include "engine/backend/stop_signal.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

namespace pz {
namespace {

// Counts how often the canvas asks for a recording; each one leaves a single rectangle in the draw
// list.
class Painter : public CanvasItem {
public:
    void _draw() override { ++draws; draw_rect({0, 0, 10, 10}, Color()); }
    int draws = 0;
};

class Listener : public Node {
public:
    Listener() : Node("Listener") { set_process_input(true); }
    void _input(InputEvent& e) override { kinds.push_back(e.kind); }
    std::vector<InputEventKind> kinds;
};

// Checks that a frame is recorded and announced although nothing reaches a screen. The visible
// sizes fit a 1280x720 design scaled by the smaller ratio: 2400x1080 gives min(1.875, 1.5) = 1.5,
// hence 1600x720, while 1280x960 gives 1 and keeps its extra height.
TEST(HeadlessBackend, RecordsListsAndEmitsFrameDrawnWithoutDrawing) {
    FakeClock clock;
    SceneTree tree(clock);
    HeadlessBackend backend(2400, 1080);
    backend.attach(tree);
    EXPECT_TRUE(backend.is_headless());
    EXPECT_EQ(backend.viewport().visible_size(), Vec2(1600, 720));
    EXPECT_EQ(Viewport::of(&tree), &backend.viewport());
    auto* p = tree.root()->add<Painter>();
    int drawn = 0;
    tree.frame_drawn.connect([&] { ++drawn; });
    tree.step(1.0 / 60);
    tree.step(1.0 / 60);
    EXPECT_EQ(drawn, 2);
    // Two steps but one recording: nothing asked for a redraw in between, so the first list is
    // kept.
    EXPECT_EQ(p->draws, 1);
    EXPECT_EQ(p->draw_list().size(), 1u);
    EXPECT_TRUE(backend.screenshot().empty());
    EXPECT_FALSE(backend.save_screenshot("never.png"));
    EXPECT_EQ(backend.draw_calls(), 0);
    EXPECT_EQ(backend.refresh_rate(), 0);
    EXPECT_EQ(backend.os_name(), "Linux");
    EXPECT_EQ(backend.node_count(), tree.node_count());
    EXPECT_GT(backend.resident_memory_bytes(), 1 << 20);
    backend.vibrate(100);
    backend.set_window_size(1280, 960);
    EXPECT_EQ(backend.viewport().visible_size(), Vec2(1280, 960));
    backend.detach();
    EXPECT_EQ(Viewport::of(&tree), nullptr);
    p->queue_redraw();
    tree.step(1.0 / 60);
    EXPECT_EQ(p->draws, 1);  // no backend, nothing records
}

TEST(HeadlessBackend, ChosenForTheServerSwitchOrWithoutADisplay) {
    const char* server[] = {"game", "--server"};
    const char* plain[] = {"game", "--qa"};
    // Checked while DISPLAY is still as the test found it, so the switch has to be enough without
    // help from a missing display.
    EXPECT_TRUE(Backend::wants_headless(2, server));
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, which may invalidate the pointer getenv returned. The variable is
    // put back at the end only if it was set, so later tests see the same environment.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::display_available());
    EXPECT_TRUE(Backend::wants_headless(2, plain));
    // Asking for a window without a display gives the headless backend, not an abort.
    auto b = Backend::create(false);
    EXPECT_TRUE(b->is_headless());
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// Scripts a run from inside `frame_drawn`: input is pushed after frames 2, 3 and 4, and the quit
// waits until frame 8 so that later frames can deliver it. The exit code given to `quit` must come
// back from `run`, with no ninth frame.
TEST(App, RunsUntilQuitAndDeliversWindowNotifications) {
    const char* argv[] = {"demo", "--server"};
    AppOptions o;
    o.max_fps = 0;
    App app(2, argv, o);
    EXPECT_TRUE(app.backend().is_headless());
    EXPECT_TRUE(app.has_arg("--server"));
    auto* l = app.tree().root()->add<Listener>();
    int closes = 0, frames = 0;
    std::vector<bool> focus;
    // Scoped, because the lambdas hold references to locals and `Input::main()` is not owned by
    // this test; being declared after those locals, the connections go first.
    ScopedConnection c1 = Input::main().close_requested.connect([&] { ++closes; });
    ScopedConnection c2 = Input::main().focus_changed.connect([&](bool f) { focus.push_back(f); });
    ScopedConnection c3 = app.tree().frame_drawn.connect([&] {
        ++frames;
        if (frames == 2) Input::main().push_close_request();  // the loop must not end by itself
        if (frames == 3) Input::main().push_focus(false);
        if (frames == 4) Input::main().push_focus(true);
        if (frames == 8) app.quit(3);
    });
    EXPECT_EQ(app.run(), 3);
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(l->kinds, (std::vector<InputEventKind>{InputEventKind::CloseRequest, InputEventKind::FocusLost,
                                                    InputEventKind::FocusGained}));
}

TEST(App, AStopSignalReachesTheHandlerOnTheLoopOrQuitsWithZero) {
    // Must come before the real SIGTERM below, whose default action would end the test process.
    stop_signal::install();
    AppOptions o;
    o.headless = true;
    o.max_fps = 0;
    {
        // A real signal: the handler only notes it; the next frame hands it over.
        App app(o);
        std::vector<int> seen;
        app.set_stop_handler([&](int sig) {
            seen.push_back(sig);
            app.quit(0);
        });
        int frames = 0;
        app.tree().frame_drawn.connect([&] {
            if (++frames == 3) ::raise(SIGTERM);
        });
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(seen, (std::vector<int>{SIGTERM}));
        EXPECT_EQ(frames, 4);  // read at the start of the next frame, which still runs whole
    }
    {
        // This app gets no stop handler, so the noted signal itself has to end the loop with 0:
        // noted in frame 2, acted on in frame 3.
        App app(o);
        int frames = 0;
        app.tree().frame_drawn.connect([&] {
            if (++frames == 2) stop_signal::raise_note(SIGHUP);
        });
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(frames, 3);
    }
    // Zero means no signal is pending: both apps consumed theirs, and none is left over for a
    // later test.
    EXPECT_EQ(stop_signal::take(), 0);
}

// Only lower bounds are checked, so a slow machine cannot fail it. Ten frames have nine full waits
// between them, 180 ms, less 5 ms for clock rounding.
TEST(App, CapsTheFrameRate) {
    AppOptions o;
    o.headless = true;
    o.max_fps = 50;
    App app(o);
    int frames = 0;
    app.tree().frame_drawn.connect([&] { if (++frames == 10) app.quit(0); });
    int64_t t0 = system_clock().monotonic_ms();
    EXPECT_EQ(app.run(), 0);
    int64_t spent = system_clock().monotonic_ms() - t0;
    EXPECT_GE(spent, 9 * 20 - 5);  // 20 ms a frame at 50 a second
    EXPECT_GT(app.tree().time(), 0.15);  // real time went into the tree
}

TEST(SoftwareGl, AsksForAtMostEightThreadsUnlessTheEnvironmentSays) {
    struct Case {
        const char* environment;
        unsigned cores, want;
    };
    // A result of 0 means no thread count is requested. The limit applies only above 8 cores with
    // the variable unset: 15 cores ask for 8, while 8 cores ask for nothing.
    const Case cases[] = {
        {nullptr, 15, 8}, {nullptr, 64, 8},
        {nullptr, 8, 0},  {nullptr, 2, 0},  {nullptr, 0, 0},  // as many as the cores, or unknown: its own count
        {"15", 15, 0},    {"0", 64, 0},     {"", 64, 0},       // the player's setting stands, even empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(software_gl::threads_for(c.environment, c.cores), c.want)
            << (c.environment ? c.environment : "unset") << ", " << c.cores << " cores";
}

}  // namespace
}  // namespace pz
