#pragma once
// ViewServer: holds the registered off-screen views and draws them in the
// SceneTree's Views3D phase. The backend (or the app) decides whether GL is
// there: it hands over a function that makes its GL context current. Without
// one the server draws nothing and only records each view's frames.
//
// Every GL pass saves the GL state it touches (framebuffer bindings,
// viewport, program, blending, depth, culling, scissor, colour mask, buffer
// and texture bindings, vertex arrays, clear values) and puts it back, so 2D
// drawn afterwards is unchanged.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/io/image.hpp"

namespace pz {

class SceneTree;
class View3D;
class GlRenderer;

class ViewServer {
public:
    ViewServer();
    ~ViewServer();
    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    // Installs the Views3D phase hook on `tree`; views that are (or later come)
    // inside it register themselves. One server per tree.
    void attach(SceneTree& tree);
    void detach();
    static ViewServer* of(const SceneTree* tree);

    // `make_current` makes the GL context current and says whether it could.
    // Null means no GL: the headless rules.
    void set_gl_context(std::function<bool()> make_current);
    // True while a context function is set and the GL found there can draw the views.
    bool gl_available() const;

    void add(View3D* view);
    void remove(View3D* view);
    const std::vector<View3D*>& views() const { return views_; }

    // The phase: every view whose update mode asks for a frame draws one.
    void render_views();
    // Draws one frame of `view` now, whatever its update mode.
    void render_now(View3D& view);
    // The view's last frame with straight alpha; 0 x 0 without GL or frame.
    Image read_back(const View3D& view);

    // Frees every GL object (with the context current); they are made again when needed.
    void release_gl();
    // Frames drawn into view textures so far: a 2D frame showing them is
    // new whenever this moved.
    uint64_t frames_rendered() const { return frames_rendered_; }
    // Meshes the last GL pass drew (for benchmarks and tests).
    int last_draw_calls() const;
    // Triangles the last GL pass sent, before culling.
    int last_triangles() const;

private:
    bool make_current();
    SceneTree* tree_ = nullptr;
    std::weak_ptr<const void> tree_alive_;  // a tree may go before its server
    std::vector<View3D*> views_;
    std::function<bool()> make_current_;
    std::unique_ptr<GlRenderer> gl_;
    uint64_t frames_rendered_ = 0;
};

}  // namespace pz
