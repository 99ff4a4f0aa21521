#pragma once
// View3D: an off-screen 3D view. Its children form a 3D world of its own
// (a nested view is a world of its own again). The view renders into a GL
// texture in the Views3D phase of the frame, as its update mode asks, through
// the ViewServer of its tree. Without GL (the headless backend) the view
// keeps every rule: update modes and the draw counter work, the texture id is
// 0 and a read-back is a 0 x 0 image.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/node.hpp"
#include "engine/io/image.hpp"
#include "engine/view3d/node3d.hpp"

namespace pz {

class ViewServer;

enum class UpdateMode {
    Never,   // draws nothing
    Once,    // draws the next frame, then reads Never
    Always,  // draws every frame
};

// What one frame of a view draws, gathered from its world (CPU only).
struct RenderItem {
    const MeshNode* node = nullptr;
    Mesh::Ptr mesh;  // the node's, or the coarser stand-in the view's scale allows
    Material::Ptr material;
    glm::mat4 world{1.0f};
    float depth = 0.0f;  // distance along the camera's forward axis
    // Triangles so small on screen that lighting their corners looks the same as
    // lighting every pixel (shaded, untextured, one-sided, rough surfaces only).
    bool lit_at_corners = false;
};
struct RenderLight {
    glm::vec3 direction{0, 0, -1};  // travel direction, unit
    Color color = Color::white();   // sRGB
    float energy = 1.0f;
    bool shadow = false;  // the light's shadow switch: the first one on gets a shadow map
};
struct RenderList {
    std::vector<RenderItem> opaque;       // front to back
    std::vector<RenderItem> transparent;  // back to front
    std::vector<RenderLight> lights;      // at most MAX_LIGHTS
    Environment environment;
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 camera_forward{0, 0, -1};
    float px_per_unit = 1.0f;  // the camera's scale, the same everywhere (orthographic)
    bool has_camera = false;
};

class View3D : public Node {
public:
    static constexpr int MAX_SIDE = 4096;
    static constexpr int MAX_LIGHTS = 3;

    explicit View3D(std::string name = "View3D", int width = 256, int height = 256);
    ~View3D() override;

    // Clamped to 1 .. MAX_SIDE on each side.
    void set_size(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return float(width_) / float(height_); }

    // A transparent view clears to alpha 0; else to the environment's background colour.
    void set_transparent_background(bool on) { transparent_ = on; }
    bool transparent_background() const { return transparent_; }
    // Samples per pixel asked of the GPU; 0 or 1 turns multisampling off.
    void set_msaa(int samples) { msaa_ = samples < 2 ? 0 : (samples > 16 ? 16 : samples); }
    int msaa() const { return msaa_; }

    // How far (in pixels) the coarser stand-in drawn for a mesh shown small may
    // stray from the mesh; 0 draws every mesh in full, lit at every pixel.
    // Surfaces whose triangles' edges average at most CORNER_LIGHT_EDGES
    // tolerances (4 pixels by default) are lit at their corners, if they are
    // rough enough for a broad highlight.
    static constexpr float DEFAULT_DETAIL_TOLERANCE = 0.5f;
    static constexpr float CORNER_LIGHT_EDGES = 8.0f;
    static constexpr float CORNER_LIGHT_ROUGHNESS = 0.55f;
    void set_detail_tolerance(float pixels) { detail_tolerance_ = pixels > 0.0f && pixels < 1e6f ? pixels : 0.0f; }
    float detail_tolerance() const { return detail_tolerance_; }

    // Draws the picture into a larger target, placed so that its centre lies on
    // a corner of the software rasteriser's 64 px tiles. Each tile is drawn by
    // one thread and the render waits for the last: a figure in the middle of
    // a small view then shares its work among four threads instead of loading
    // one. The texture holds the picture at texture_x/y; a canvas texture
    // (view_texture) shows only the picture, but a canvas shader material
    // would sample the whole target, so a view shown through one keeps this off.
    void set_tile_centred(bool on) { tile_centred_ = on; }
    bool tile_centred() const { return tile_centred_; }

    void set_update_mode(UpdateMode m) { mode_ = m; }
    UpdateMode update_mode() const { return mode_; }
    void request_frame() { mode_ = UpdateMode::Once; }

    // The camera drawn from: the one set here while it lives, else the first
    // visible camera found in the world.
    void set_camera(Camera3D* camera) { camera_ = camera; }
    Camera3D* camera() const;
    // The first Environment3D in the world, else the view's own settings.
    Environment& environment() { return env_; }
    const Environment& effective_environment() const;

    // Frames this view has drawn (with GL) or recorded (headless).
    uint64_t draw_count() const { return draws_; }

    // The GL texture the last frame went to: 0 before the first frame drawn with
    // GL. Its first row is the picture's top row, as in a texture made from an
    // image, and its colour is premultiplied by alpha, so a sprite shows it with
    // (one, one - source alpha) blending. The revision changes with every frame
    // drawn into it; texture_changed is emitted then and when the texture goes.
    unsigned texture_id() const { return tex_id_; }
    int texture_width() const { return tex_w_; }  // the picture's size
    int texture_height() const { return tex_h_; }
    // Where the picture lies in the GL texture, and the texture's whole size
    // (larger than the picture when tile-centred).
    int texture_x() const { return tex_x_; }
    int texture_y() const { return tex_y_; }
    int texture_full_width() const { return tex_full_w_; }
    int texture_full_height() const { return tex_full_h_; }
    uint64_t texture_revision() const { return tex_rev_; }
    static constexpr bool TEXTURE_PREMULTIPLIED = true;
    Signal<> texture_changed;

    // The last frame as an image with straight alpha (rows top to bottom);
    // 0 x 0 before any frame drawn with GL or without a GL context.
    Image read_back() const;
    bool save_png(const std::filesystem::path& path) const;

    // What a frame would draw now (also used by the renderer).
    RenderList gather() const;

    // The server drawing this view (set while registered).
    ViewServer* server() const { return server_; }

    void _enter_tree() override;
    void _exit_tree() override;

private:
    friend class ViewServer;
    friend class GlRenderer;
    int width_, height_;
    bool transparent_ = true;
    int msaa_ = 0;
    bool tile_centred_ = false;
    float detail_tolerance_ = DEFAULT_DETAIL_TOLERANCE;
    UpdateMode mode_ = UpdateMode::Once;
    NodeRef<Camera3D> camera_;
    Environment env_;
    uint64_t draws_ = 0;
    unsigned tex_id_ = 0;
    int tex_w_ = 0, tex_h_ = 0;
    int tex_x_ = 0, tex_y_ = 0, tex_full_w_ = 0, tex_full_h_ = 0;
    uint64_t tex_rev_ = 0;
    ViewServer* server_ = nullptr;
};

}  // namespace pz
