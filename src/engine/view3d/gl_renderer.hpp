#pragma once
// The GL side of the views (internal to the module). Every call expects the
// context to be current; the ViewServer sees to that.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/io/image.hpp"
#include "engine/view3d/index_runs.hpp"
#include "engine/view3d/view3d.hpp"

namespace pz {

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();  // makes no GL call: release_all() first, with the context current

    // Checks the context once: GL 2.0 shaders, framebuffer objects, a compatibility profile.
    bool usable();

    // A pass saves the GL state the views touch and puts it back at its end.
    void begin_pass();
    void end_pass();
    void render(View3D& view);  // inside a pass
    Image read_back(const View3D& view);

    // The view's GL objects go at the next GL work (the context may not be current now).
    void forget(const View3D* view);
    void release_all();
    int last_draw_calls() const { return last_draw_calls_; }
    int last_triangles() const { return last_triangles_; }

private:
    struct Target {
        unsigned fbo = 0, tex = 0, depth = 0;            // resolved colour texture
        unsigned ms_fbo = 0, ms_color = 0, ms_depth = 0;  // multisampled, when asked for
        int w = 0, h = 0, samples = 0;  // the whole target
        int x = 0, y = 0, pw = 0, ph = 0;  // where the picture lies in it
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        unsigned vbo = 0, ibo = 0;
        unsigned index_type = 0;
        std::vector<IndexRun> runs;
    };
    struct GpuTexture {
        std::weak_ptr<const Image> owner;
        unsigned id = 0;
        bool mipmaps = false;
        int filter = -1, repeat = -1;
    };
    struct Program;
    struct SavedState;
    // The depth of the scene as the shadowing light sees it.
    struct ShadowMap {
        unsigned fbo = 0, tex = 0;
    };

    Target* target_for(View3D& view);
    void destroy_target(Target& t);
    bool target_alive(const Target& t);
    void collect_garbage();
    const GpuMesh* mesh_buffers(const Mesh::Ptr& mesh);
    unsigned texture_for(const Material& m);
    Program* program_for(unsigned features);
    void draw_items(const std::vector<RenderItem>& items, const RenderList& rl, uint64_t frame, bool opaque);
    void bind_mesh(const GpuMesh& g);
    void draw_runs(const GpuMesh& g);
    bool shadow_map_ready();
    void destroy_shadow_map();
    // Draws the shadow map of light `light`; false when there is nothing to shade.
    bool draw_shadow_map(const RenderList& rl, int light);

    int checked_ = 0;  // 0 unknown, 1 usable, -1 not
    int max_samples_ = 0;
    std::unordered_map<const View3D*, Target> targets_;
    std::vector<Target> dead_targets_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Image*, GpuTexture> textures_;
    std::map<unsigned, std::unique_ptr<Program>> programs_;
    std::unique_ptr<SavedState> saved_;
    uint64_t frame_ = 0;
    int last_draw_calls_ = 0, draw_calls_ = 0;
    int last_triangles_ = 0, triangles_ = 0;
    bool base_vertex_ = false;  // draws may name a base vertex
    bool glsl130_ = false;      // varyings may be interpolated without perspective
    bool blending_ = true;
    unsigned bound_vbo_ = 0;
    int flush_budget_ = 4000;
    ShadowMap shadow_;
    bool shadow_on_ = false;  // the frame being drawn has a shadow map
    int shadow_light_ = 0;
    glm::mat4 shadow_vp_{1.0f};  // world -> the shadow map's clip space
};

}  // namespace pz
