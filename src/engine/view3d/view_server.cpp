/*
 * Draws the registered views through one GlRenderer and keeps a map from tree to server, so of()
 * can tell which server draws a tree. attach() fills that map, hooks render_views() into the
 * tree's frame and registers the views already there; detach() takes back the hook and the map
 * entry but leaves the views registered. Rendering and read-back first make the context current,
 * then run between begin_pass() and end_pass(). Without usable GL, drawing only moves the update
 * modes and draw counters.
 */
#include "engine/view3d/view_server.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/scene_tree.hpp"
#include "engine/view3d/gl_renderer.hpp"
#include "engine/view3d/view3d.hpp"

namespace pz {

namespace {
// Which server draws the views of which tree (main thread only).
std::unordered_map<const SceneTree*, ViewServer*>& servers() {
    static std::unordered_map<const SceneTree*, ViewServer*> m;
    return m;
}

// Takes only views that have no server yet, so one held by another server stays there. A node is
// handled before its children, so an outer view is added ahead of one nested in it.
void register_subtree(ViewServer& s, Node* n) {
    if (auto* v = dynamic_cast<View3D*>(n); v && !v->server()) s.add(v);
    for (const auto& c : n->children()) register_subtree(s, c.get());
}
}  // namespace

ViewServer::ViewServer() : gl_(std::make_unique<GlRenderer>()) {}

ViewServer::~ViewServer() {
    detach();
    // Views can outlive the server, so their back pointers must not be left dangling.
    for (View3D* v : views_) v->server_ = nullptr;
    if (make_current_ && make_current()) {
        gl_->begin_pass();
        gl_->release_all();
        gl_->end_pass();
    }
}

void ViewServer::attach(SceneTree& tree) {
    detach();
    tree_ = &tree;
    tree_alive_ = tree.root()->alive_token();
    servers()[tree_] = this;
    tree.set_phase(FramePhase::Views3D, [this] { render_views(); });
    if (tree.root()) register_subtree(*this, tree.root());
}

void ViewServer::detach() {
    if (!tree_) return;
    auto it = servers().find(tree_);
    // Another server may have attached to the same tree since and replaced both entry and hook;
    // then both stay. The token is checked because the tree may be gone, and tree_ is then no more
    // than a map key.
    if (it != servers().end() && it->second == this) {
        servers().erase(it);
        if (!tree_alive_.expired()) tree_->set_phase(FramePhase::Views3D, nullptr);
    }
    tree_ = nullptr;
}

ViewServer* ViewServer::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    auto it = servers().find(tree);
    if (it == servers().end()) return nullptr;
    // A new tree where a freed one was is not the freed one's.
    if (it->second->tree_alive_.expired()) return nullptr;
    return it->second;
}

void ViewServer::set_gl_context(std::function<bool()> fn) { make_current_ = std::move(fn); }

bool ViewServer::make_current() { return make_current_ && make_current_(); }

bool ViewServer::gl_available() const {
    if (!make_current_) return false;
    auto* self = const_cast<ViewServer*>(this);
    return self->make_current() && self->gl_->usable();
}

void ViewServer::add(View3D* view) {
    if (!view || view->server_ == this) return;
    // Leaving the old server clears the texture made there, so the id reads 0 until this server
    // draws the view.
    if (view->server_) view->server_->remove(view);
    view->server_ = this;
    views_.push_back(view);
}

void ViewServer::remove(View3D* view) {
    auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end()) return;
    views_.erase(it);
    view->server_ = nullptr;
    gl_->forget(view);  // its GL objects go at the next GL work
    // The fields are cleared before the signal goes out, so handlers already read an id of 0 and a
    // 0 x 0 size.
    if (view->tex_id_) {
        view->tex_id_ = 0;
        view->tex_w_ = view->tex_h_ = 0;
        view->tex_x_ = view->tex_y_ = view->tex_full_w_ = view->tex_full_h_ = 0;
        view->texture_changed.emit();
    }
}

void ViewServer::render_views() {
    // Weak handles: a texture_changed handler may free a view still waiting its turn.
    std::vector<NodeRef<View3D>> due;
    for (View3D* v : views_) {
        // A view of another tree (one the backend drew before) waits until
        // its own tree is drawn again.
        if (v->tree() && v->tree() != tree_) continue;
        if (v->update_mode() == UpdateMode::Never) continue;
        // Reset before drawing, so a request_frame() made by a handler during the pass still
        // counts for the next frame.
        if (v->update_mode() == UpdateMode::Once) v->set_update_mode(UpdateMode::Never);
        due.emplace_back(v);
    }
    if (due.empty()) return;
    const bool gl = make_current() && gl_->usable();
    if (gl) gl_->begin_pass();
    for (const auto& ref : due) {
        View3D* v = ref.get();
        // A handler run for an earlier view may have freed this one or moved it to another server.
        if (!v || v->server_ != this) continue;
        ++v->draws_;
        if (gl) {
            gl_->render(*v);
            ++frames_rendered_;
        }
    }
    if (gl) gl_->end_pass();
}

// Leaves the update mode alone: a view still at Once is drawn again in the next phase.
void ViewServer::render_now(View3D& view) {
    if (view.server_ != this) add(&view);
    if (!(make_current() && gl_->usable())) {
        ++view.draws_;
        return;
    }
    gl_->begin_pass();
    ++view.draws_;
    gl_->render(view);
    ++frames_rendered_;
    gl_->end_pass();
}

Image ViewServer::read_back(const View3D& view) {
    if (view.server_ != this || !(make_current() && gl_->usable())) return Image{};
    gl_->begin_pass();
    Image img = gl_->read_back(view);
    gl_->end_pass();
    return img;
}

void ViewServer::release_gl() {
    if (!make_current()) return;
    gl_->begin_pass();
    gl_->release_all();
    gl_->end_pass();
    // The views stay registered with their modes unchanged, so one at Never has no picture until
    // another frame is asked for.
    for (View3D* v : views_) {
        if (!v->tex_id_) continue;
        v->tex_id_ = 0;
        v->tex_w_ = v->tex_h_ = 0;
        v->tex_x_ = v->tex_y_ = v->tex_full_w_ = v->tex_full_h_ = 0;
        v->texture_changed.emit();
    }
}

int ViewServer::last_draw_calls() const { return gl_->last_draw_calls(); }

int ViewServer::last_triangles() const { return gl_->last_triangles(); }

}  // namespace pz
