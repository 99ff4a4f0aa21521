/*
 * Links a scene tree to the viewport, the 3D views and the drawing code, and chooses between a
 * windowed and a headless backend. attach() installs draw_frame() as the tree's Draw phase, and
 * detach() takes it back along with the views' GL objects. A liveness token from the tree's root
 * tells whether the tree still exists, since tree_ alone cannot.
 */
#include "engine/backend/backend.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/backend/headless_backend.hpp"
#include "engine/backend/platform.hpp"
#include "engine/backend/sfml_backend.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/view3d/view_server.hpp"

namespace pz {

Backend::Backend() : views_(std::make_unique<ViewServer>()) {}

// Does nothing after an explicit detach(), which App makes while the derived backend is still
// whole.
Backend::~Backend() { detach(); }

void Backend::attach(SceneTree& tree) {
    // Attaching again first releases the previous tree, so its Draw callback no longer points
    // here.
    detach();
    tree_ = &tree;
    tree_alive_ = tree.root()->alive_token();
    viewport_.attach(tree);
    // The tree emits frame_drawn itself once the Draw phase is over.
    tree.set_phase(FramePhase::Draw, [this] { draw_frame(); });
    views_->attach(tree);
    views_->set_gl_context(gl_context());
}

void Backend::detach() {
    // Makes repeated calls harmless.
    if (!tree_) return;
    // The views' GL objects go while the context still exists.
    views_->release_gl();
    views_->set_gl_context(nullptr);
    views_->detach();
    // The tree may already be gone (its owner destroyed it first); then
    // there is no phase left to take back.
    if (!tree_alive_.expired()) tree_->set_phase(FramePhase::Draw, nullptr);
    viewport_.detach();
    tree_ = nullptr;
}

void Backend::set_window_size(int width, int height) { viewport_.set_window_size(width, height); }

bool Backend::save_screenshot(const std::filesystem::path& path) {
    Image img = screenshot();
    // An empty image means there was nothing to capture; no file is written.
    if (img.empty()) return false;
    return io::save_png(img, path);
}

double Backend::refresh_rate() const {
    if (is_headless()) return 0;
    // A negative value means not known yet, so the platform is asked on first use and a
    // non-negative answer is kept.
    if (refresh_rate_ < 0) refresh_rate_ = platform::display_refresh_rate();
    return refresh_rate_;
}

std::string Backend::os_name() const { return platform::os_name(); }
int Backend::node_count() const { return (tree_ && !tree_alive_.expired()) ? tree_->node_count() : 0; }
int64_t Backend::resident_memory_bytes() const { return platform::resident_memory_bytes(); }

bool Backend::wants_headless(int argc, const char* const* argv) {
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--server") == 0) return true;
    if (platform::display_available()) return false;
    // Only a display that was named but failed to open is worth a warning; having none is an
    // ordinary headless run.
    if (platform::display_named())
        log::warn(std::string("backend: the display ") + std::getenv("DISPLAY") + " could not be opened; running without one");
    return true;
}

std::unique_ptr<Backend> Backend::create(bool headless, const WindowOptions& options) {
    if (!headless && platform::display_available()) {
        auto b = std::make_unique<SfmlBackend>(options);
        // If the window did not open, b is destroyed at the end of this block, before the headless
        // backend is made.
        if (b->is_open()) return b;
        log::warn("backend: the window could not be opened; running without one");
    }
    return std::make_unique<HeadlessBackend>(options.width, options.height);
}

}  // namespace pz
