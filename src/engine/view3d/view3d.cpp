/*
 * Turns the node tree below a view into a sorted list of things to draw. gather picks the
 * environment and camera, then a Walker goes down the tree multiplying transforms and collecting
 * meshes and lights, and the meshes are finally ordered by depth. A nested View3D is a world of
 * its own, so searches and walks stop at it. Drawing and reading pixels back belong to a
 * ViewServer, which the view joins on entering a tree and leaves on exit or destruction.
 */
#include "engine/view3d/view3d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/view3d/transform3d.hpp"
#include "engine/view3d/view_server.hpp"

namespace pz {

View3D::View3D(std::string name, int width, int height) : Node(std::move(name)) { set_size(width, height); }

View3D::~View3D() {
    if (server_) server_->remove(this);
}

// Clamped to at least 1 each way, so a zero or negative request still leaves a size that can be
// divided by.
void View3D::set_size(int w, int h) {
    width_ = std::clamp(w, 1, MAX_SIDE);
    height_ = std::clamp(h, 1, MAX_SIDE);
}

namespace {
// Depth-first search in tree order, testing a child before its descendants but never `n` itself.
// With visible_only, a hidden node hides its whole subtree from the search.
template <class T>
const T* first_in_world(const Node& n, bool visible_only) {
    for (const auto& c : n.children()) {
        if (dynamic_cast<const View3D*>(c.get())) continue;
        if (visible_only && !c->is_visible()) continue;
        if (auto* t = dynamic_cast<const T*>(c.get())) return t;
        if (const T* f = first_in_world<T>(*c, visible_only)) return f;
    }
    return nullptr;
}

// Appends to `out`, whose view matrix and px_per_unit must be set before the walk, since depth and
// detail are worked out from them.
struct Walker {
    RenderList& out;
    float max_error_px;  // how far a stand-in may stray, in pixels (0: none)
    void walk(const Node& n, const glm::mat4& parent_world) {
        for (const auto& c : n.children()) {
            const Node* child = c.get();
            if (dynamic_cast<const View3D*>(child)) continue;
            if (!child->is_visible()) continue;
            const auto* p = dynamic_cast<const Pivot*>(child);
            if (!p) {
                // A node without a transform passes its parent's matrix on, so pivots below it
                // still line up.
                walk(*child, parent_world);
                continue;
            }
            const glm::mat4 world = parent_world * p->transform();
            if (const auto* m = dynamic_cast<const MeshNode*>(p)) {
                if (m->mesh() && m->mesh()->triangle_count() > 0) {
                    RenderItem item;
                    item.node = m;
                    item.mesh = m->mesh();
                    item.material = m->material();
                    // Pixels per mesh unit. At 100 pixels a world unit and a scale of 2 this is
                    // 200, so an allowed error of 0.5 pixels becomes 0.5 / 200 = 0.0025 mesh
                    // units. The test below keeps zero and infinity out of that division.
                    const float px = out.px_per_unit * largest_scale(world);
                    if (max_error_px > 0.0f && px > 0.0f && std::isfinite(px)) {
                        item.mesh = Mesh::detail_for(item.mesh, max_error_px / px);
                        const Material& mat = *item.material;
                        // A smooth surface's highlight is narrower than a facet and would fall between corners.
                        item.lit_at_corners = !mat.unshaded && !mat.albedo_texture && mat.cull == CullMode::Back &&
                                              mat.roughness >= View3D::CORNER_LIGHT_ROUGHNESS &&
                                              item.mesh->mean_edge() * px <= View3D::CORNER_LIGHT_EDGES * max_error_px;
                    }
                    item.world = world;
                    const glm::vec3 centre = glm::vec3(world * glm::vec4(m->mesh()->bounds().center(), 1.0f));
                    // The camera looks along -z in view space; the sign makes depth grow with
                    // distance in front of it.
                    item.depth = -(out.view * glm::vec4(centre, 1.0f)).z;
                    (item.material->is_transparent() ? out.transparent : out.opaque).push_back(std::move(item));
                }
            } else if (const auto* l = dynamic_cast<const DirectionalLight*>(p)) {
                if (int(out.lights.size()) >= View3D::MAX_LIGHTS) {
                    log::warn_once("view3d: a view has more than three lights; the later ones are not drawn");
                } else {
                    // Light shines along the node's -z axis. Scale can stretch that axis, hence
                    // the normalising, and a scale of 0 falls back to a fixed direction.
                    glm::vec3 d = -glm::vec3(world[2]);
                    const float len = glm::length(d);
                    d = len > 1e-12f ? d / len : glm::vec3(0, 0, -1);
                    out.lights.push_back({d, l->color(), l->energy(), l->cast_shadow()});
                }
            }
            walk(*child, world);
        }
    }
};
}  // namespace

// A camera set explicitly wins without a visibility check here; otherwise the first visible one in
// the tree serves.
Camera3D* View3D::camera() const {
    if (Camera3D* c = camera_.get()) return c;
    return const_cast<Camera3D*>(first_in_world<Camera3D>(*this, true));
}

// An environment node counts even when hidden, and replaces the view's own settings as a whole.
const Environment& View3D::effective_environment() const {
    if (const auto* e = first_in_world<Environment3D>(*this, false)) return e->settings();
    return env_;
}

RenderList View3D::gather() const {
    RenderList rl;
    rl.environment = effective_environment();
    if (const Camera3D* cam = camera()) {
        rl.view = cam->view_matrix();
        rl.projection = cam->projection(aspect());
        rl.camera_forward = cam->forward();
        rl.has_camera = true;
    }
    // Pixels a world unit: the projection maps the view onto -1 .. 1 each way.
    rl.px_per_unit =
        0.5f * std::max(std::abs(rl.projection[0][0]) * float(width_), std::abs(rl.projection[1][1]) * float(height_));
    // Without a camera there is no meaningful pixel size, so a tolerance of 0 keeps the full
    // meshes.
    Walker{rl, rl.has_camera ? detail_tolerance_ : 0.0f}.walk(*this, glm::mat4(1.0f));
    // Opaque surfaces nearest first, so hidden fragments fail the depth test before
    // they are shaded; blended ones farthest first. Equal depths keep tree order.
    std::stable_sort(rl.opaque.begin(), rl.opaque.end(),
                     [](const RenderItem& a, const RenderItem& b) { return a.depth < b.depth; });
    std::stable_sort(rl.transparent.begin(), rl.transparent.end(),
                     [](const RenderItem& a, const RenderItem& b) { return a.depth > b.depth; });
    return rl;
}

Image View3D::read_back() const { return server_ ? server_->read_back(*this) : Image{}; }

// False also when there is nothing to save, as for a view that has no server.
bool View3D::save_png(const std::filesystem::path& path) const {
    const Image img = read_back();
    return !img.empty() && io::save_png(img, path);
}

void View3D::_enter_tree() {
    if (server_) return;
    if (ViewServer* s = ViewServer::of(tree())) s->add(this);
}

// Leaves only the server of this tree; a view registered with a different one stays there until it
// is destroyed or removed.
void View3D::_exit_tree() {
    if (server_ && server_ == ViewServer::of(tree())) server_->remove(this);
}

}  // namespace pz
