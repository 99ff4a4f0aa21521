/*
 * Draws 3D views with OpenGL into off-screen textures for the 2D side to show. begin_pass records
 * the GL state and drops stale objects, render draws one view, and end_pass puts the state back,
 * so render belongs between the two. For a view it finds or makes a target, gathers the items, may
 * draw a shadow map for one light, then draws opaque items before transparent ones. Meshes,
 * textures and shader variants are made at first use and cached. The fields bound_vbo_, blending_
 * and flush_budget_ mirror GL's state and must be reset by code that changes it behind them.
 */
#include "engine/view3d/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/view3d/gl_info.hpp"
#include "engine/view3d/index_runs.hpp"
#include "engine/view3d/transform3d.hpp"

namespace pz {

namespace {

// A combination of bits stands for one compiled program: draw_items builds the mask for an item
// and program_for turns it into #defines. Bits 4 and 5 are skipped here because the light count
// sits there as a number. A texture with two lights gives 1 + (2 << 4) = 33. A new feature needs a
// bit outside those two and a #define in program_for.
enum Feature : unsigned {
    F_TEXTURE = 1u << 0,
    F_VERTEX_COLOR = 1u << 1,
    F_UNSHADED = 1u << 2,
    F_SCISSOR = 1u << 3,
    F_BACK_FACES = 1u << 6,  // culling other than back faces: the back side is lit as its own
    F_LIT_AT_CORNERS = 1u << 7,
    F_SHADOW = 1u << 8,  // the shadowing light's share comes from the shadow map
    F_DEPTH_ONLY = 1u << 9,  // the shadow pass's program
};
// Side of the shadow map, in texels.
constexpr int SHADOW_SIZE = 2048;
// Two bits hold 0 to 3, and the light arrays in LIGHTING have three entries. More lights would
// need a wider field, longer arrays and other places for the bits that follow.
constexpr unsigned LIGHT_SHIFT = 4;  // two bits: how many lights the variant adds up
// Triangles queued before a flush (see draw_runs). Every flush wakes each of
// the software rasteriser's threads, and the scene is done only once the
// last of them has run, so on a busy machine each one adds a wait for the
// slowest thread: one scene per view drew the pursuer's monster (3,352
// triangles) and a 192 px hero figure (9,000-14,000) faster at load 10-40
// than scenes of 2,000. Only views far larger are split.
constexpr int FLUSH_TRIANGLES = 16000;
// The most indices the software vertex stage shades in one go, each vertex once.
constexpr size_t RUN_INDICES = 4095;

// Attribute slots; position takes 0, which a compatibility context needs for drawing.
enum Attr : GLuint { A_POSITION = 0, A_NORMAL = 1, A_COLOR = 2, A_UV = 3, A_COUNT = 4 };
// 48 bytes a vertex. mesh_buffers writes the floats in this order and bind_mesh points the slots
// at byte offsets 0, 12, 24 and 40, so the three change together.
constexpr GLsizei STRIDE = 12 * sizeof(float);  // position 3, normal 3, colour 4, uv 2

// Lighting, shared by both stages: a surface shown small is lit at its
// corners, where the software rasteriser has far fewer to work out than pixels.
const char* LIGHTING = R"(
uniform vec3 u_ambient;         // linear, times energy
uniform vec3 u_light_dir[3];    // toward the light
uniform vec3 u_light_half[3];   // halfway between the light and the camera
uniform vec3 u_light_color[3];  // linear, times energy
uniform vec3 u_view_dir;        // toward the camera
uniform float u_lobe_exponent;  // the highlight's sharpness, for exp2
uniform float u_lobe_scale;
uniform float u_metallic;
uniform float u_specular;
uniform float u_rim;
uniform float u_rim_tint;
#ifdef SHADOW
uniform float u_shadow_light;   // index of the light the shadow map belongs to
float pz_light_share = 1.0;     // how much of that light reaches this fragment
#endif
vec3 shade(vec3 n, vec3 base) {
    vec3 diffuse = base * (1.0 - u_metallic);
    vec3 f0 = mix(vec3(0.08 * u_specular), base, u_metallic);
    float ndv = max(dot(n, u_view_dir), 0.0);
    float edge = (1.0 - ndv) * (1.0 - ndv) * (1.0 - ndv);
    vec3 rim_color = mix(vec3(1.0), base, u_rim_tint);
    vec3 c = u_ambient * (diffuse + f0);
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 l = u_light_dir[i];
        float ndl = dot(n, l);
        float share = 1.0;
#ifdef SHADOW
        if (abs(float(i) - u_shadow_light) < 0.5) share = pz_light_share;
#endif
        float lit = max(ndl, 0.0) * share;
        // Blinn-Phong lobe: x^k is close to 2^(k (x - 1) / ln 2) where it matters, near x = 1.
        float specular = exp2(u_lobe_exponent * (dot(n, u_light_half[i]) - 1.0)) * u_lobe_scale;
        c += u_light_color[i] * (diffuse * lit + f0 * specular * lit);
        // Rim: light that wraps past the terminator and gathers at the silhouette.
        float wrap = clamp((ndl + 0.5) / 1.5, 0.0, 1.0);
        c += u_light_color[i] * rim_color * (u_rim * edge * wrap * share);
    }
    return c;
}
)";

// Only the varyings a variant reads are passed on: the software rasteriser
// sets up every varying of every triangle on the drawing thread.
const char* VERTEX_SHADER = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform mat4 u_mvp;
uniform mat3 u_normal_matrix;
uniform vec2 u_uv_scale;
uniform vec2 u_uv_offset;
#ifdef LIT_AT_CORNERS
uniform vec4 u_albedo;
PZ_OUT vec3 v_lit;
#elif !defined(UNSHADED)
PZ_OUT vec3 v_normal;
#endif
#ifdef VERTEX_COLOR
PZ_OUT vec3 v_color;
vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
#endif
#ifdef TEXTURE
PZ_OUT vec2 v_uv;
#endif
#ifdef SHADOW
uniform mat4 u_shadow_mvp;      // to the shadow map's texture space and depth
// Perspective-correct: a wide triangle's shadow would slide otherwise.
#if __VERSION__ >= 130
out vec3 v_shadow;
#else
varying vec3 v_shadow;
#endif
#endif
void main() {
    gl_Position = u_mvp * vec4(a_position, 1.0);
#ifdef SHADOW
    v_shadow = (u_shadow_mvp * vec4(a_position, 1.0)).xyz;
#endif
#ifdef VERTEX_COLOR
    v_color = to_linear(clamp(a_color.rgb, 0.0, 1.0));
#endif
#ifdef LIT_AT_CORNERS
    vec3 base = u_albedo.rgb;
#ifdef VERTEX_COLOR
    base *= v_color;
#endif
    v_lit = shade(normalize(u_normal_matrix * a_normal), base);
#elif !defined(UNSHADED)
    v_normal = u_normal_matrix * a_normal;
#endif
#ifdef TEXTURE
    v_uv = a_uv * u_uv_scale + u_uv_offset;
#endif
}
)";

// The surface colour is built up first (albedo, vertex colour, texture), then alpha is tested,
// then light is added, and the result is encoded last, since the sums hold for linear values
// alone. With a scissor of 0.5 an alpha of 0.4 is discarded and 0.6 becomes 1. In the
// LIT_AT_CORNERS variant the colour comes from v_lit, which already holds the albedo, so the base
// built here gives just the alpha. Emission is added to unshaded surfaces too.
const char* FRAGMENT_SHADER = R"(
uniform vec4 u_albedo;          // linear rgb, alpha
uniform sampler2D u_texture;
uniform float u_scissor;
uniform vec3 u_emission;        // linear, times energy
#ifdef LIT_AT_CORNERS
PZ_IN vec3 v_lit;
#elif !defined(UNSHADED)
PZ_IN vec3 v_normal;
#endif
#ifdef VERTEX_COLOR
PZ_IN vec3 v_color;
#endif
#ifdef TEXTURE
PZ_IN vec2 v_uv;
#endif
#ifdef SHADOW
uniform sampler2D u_shadow_map;
uniform float u_shadow_texel;
#if __VERSION__ >= 130
in vec3 v_shadow;
#else
varying vec3 v_shadow;
#endif
// Four taps a texel apart: a soft edge of about two texels.
float light_share() {
    if (v_shadow.x <= 0.0 || v_shadow.x >= 1.0 || v_shadow.y <= 0.0 || v_shadow.y >= 1.0 || v_shadow.z >= 1.0)
        return 1.0;
    float z = v_shadow.z - 1.5 * u_shadow_texel;
    float h = 0.5 * u_shadow_texel;
    float sum = step(z, texture2D(u_shadow_map, v_shadow.xy + vec2(-h, -h)).r);
    sum += step(z, texture2D(u_shadow_map, v_shadow.xy + vec2(h, -h)).r);
    sum += step(z, texture2D(u_shadow_map, v_shadow.xy + vec2(-h, h)).r);
    sum += step(z, texture2D(u_shadow_map, v_shadow.xy + vec2(h, h)).r);
    return 0.25 * sum;
}
#endif
// sRGB encoding. The curve is a fit in square roots, within a fiftieth of an
// 8-bit step of the exact power, which the software rasteriser would work out
// for every channel of every fragment at several times the cost.
vec3 to_srgb(vec3 c) {
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 curve = 0.64507376 * s1 + 0.70929125 * s2 - 0.33576141 * s3 - 0.01863897 * c;
    return mix(c * 12.92, curve, step(0.0031308, c));
}
void main() {
    vec4 base = u_albedo;
#ifdef VERTEX_COLOR
    base.rgb *= v_color;
#endif
#ifdef TEXTURE
    vec4 t = texture2D(u_texture, v_uv);  // an sRGB texture: sampled and filtered in linear
    base.rgb *= t.rgb;
    base.a *= t.a;
#endif
#ifdef SCISSOR
    if (base.a < u_scissor) discard;
    base.a = 1.0;
#endif
#ifdef UNSHADED
    vec3 c = base.rgb;
#elif defined(LIT_AT_CORNERS)
    vec3 c = v_lit;
#else
    vec3 n = normalize(v_normal);
#ifdef BACK_FACES
    if (!gl_FrontFacing) n = -n;
#endif
#ifdef SHADOW
    pz_light_share = light_share();
#endif
    vec3 c = shade(n, base.rgb);
#endif
    c += u_emission;
    c = to_srgb(clamp(c, 0.0, 1.0));
    // Premultiplied: edges and blended surfaces composite without fringes.
    gl_FragColor = vec4(c * base.a, base.a);
}
)";

// The shadow pass: depth alone, as the light sees the scene.
const char* DEPTH_VERTEX_SHADER = R"(
attribute vec3 a_position;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_position, 1.0); }
)";
// Colour writes are masked off during the shadow pass, so the value written here has no effect.
const char* DEPTH_FRAGMENT_SHADER = R"(
void main() { gl_FragColor = vec4(1.0); }
)";

// Material and light colours are kept in sRGB while the shaders add up light, so they pass through
// here on their way to a uniform. Alpha is dropped; draw_items sends it separately.
glm::vec3 linear_rgb(Color c) {
    const Color l = c.srgb_to_linear();
    return {l.r, l.g, l.b};
}

// Returns 0 after logging the driver's message when the source does not compile, so program_for
// can check both stages before linking. The buffer starts zeroed and GL is offered one byte less
// than it holds, so the message is terminated.
GLuint compile(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
        log::error(std::string("view3d: shader does not compile: ") + buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// ---- saved GL state -------------------------------------------------------------

struct GlRenderer::SavedState {
    // capture() fills these fields and restore() writes them back. A state the renderer newly
    // starts to change needs a field here and a line in both functions.
    GLint draw_fbo = 0, read_fbo = 0, renderbuffer = 0, program = 0;
    GLint viewport[4] = {}, scissor_box[4] = {};
    GLboolean blend = 0, depth_test = 0, cull = 0, scissor = 0, depth_mask = 0, stencil = 0;
    GLboolean color_mask[4] = {};
    GLint blend_src_rgb = 0, blend_dst_rgb = 0, blend_src_a = 0, blend_dst_a = 0, blend_eq_rgb = 0, blend_eq_a = 0;
    GLint depth_func = 0, cull_face = 0, front_face = 0;
    GLfloat clear_color[4] = {}, clear_depth = 1;
    GLint array_buffer = 0, element_buffer = 0, active_texture = 0, texture0 = 0, vao = 0;
    GLint pack_alignment = 4, unpack_alignment = 4, pack_row = 0, unpack_row = 0;
    GLint unpack_skip_rows = 0, unpack_skip_pixels = 0, pack_skip_rows = 0, pack_skip_pixels = 0;
    bool has_vao = false;
    struct Attrib {
        // The buffer is kept beside the pointer because the pointer alone is ambiguous: with a
        // buffer bound it is an offset into that buffer, otherwise an address in memory.
        GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
        void* pointer = nullptr;
    } attribs[A_COUNT];
    // The fixed-function arrays of a compatibility context (the 2D side draws with them;
    // attribute 0 may share the vertex array's state).
    struct Client {
        GLenum array;
        GLboolean enabled = 0;
        GLint size = 4, type = GL_FLOAT, stride = 0, buffer = 0;
        void* pointer = nullptr;
    } client[4] = {{GL_VERTEX_ARRAY}, {GL_NORMAL_ARRAY}, {GL_COLOR_ARRAY}, {GL_TEXTURE_COORD_ARRAY}};

    // Needs a current compatibility context, since it asks about the fixed-function arrays. It
    // also changes two things that the drawing code then relies on: texture unit 0 becomes the
    // active one and vertex array 0 is bound. restore() undoes both.
    void capture() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor_box);
        blend = glIsEnabled(GL_BLEND);
        depth_test = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
        glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend_src_rgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend_dst_rgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_src_a);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_dst_a);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_eq_rgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_eq_a);
        glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
        glGetIntegerv(GL_CULL_FACE_MODE, &cull_face);
        glGetIntegerv(GL_FRONT_FACE, &front_face);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_depth);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture);
        // The caller's active unit has to be read before this switch, and the texture binding
        // after it, because GL_TEXTURE_BINDING_2D answers for the active unit.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &pack_row);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack_row);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpack_skip_rows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpack_skip_pixels);
        glGetIntegerv(GL_PACK_SKIP_ROWS, &pack_skip_rows);
        glGetIntegerv(GL_PACK_SKIP_PIXELS, &pack_skip_pixels);
        has_vao = epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_vertex_array_object");
        if (has_vao) {
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
            // The renderer sets its pointers in vertex array 0, so the caller's own array keeps
            // its contents. The attributes and element buffer read below are therefore those of
            // array 0, and restore() has to write them back before it binds the caller's array
            // again.
            if (vao != 0) glBindVertexArray(0);
        }
        // Element buffer bindings belong to the vertex array state: read after the switch.
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
        for (GLuint i = 0; i < A_COUNT; ++i) {
            Attrib& a = attribs[i];
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
            glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
        }
        // One row for each entry of client, in the same order. The 0 marks normals, which have no
        // size to ask for because they have three components by definition.
        const GLenum queries[4][5] = {
            {GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER},
            {0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_BUFFER_BINDING, GL_NORMAL_ARRAY_POINTER},
            {GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_POINTER},
            {GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE,
             GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER},
        };
        for (int i = 0; i < 4; ++i) {
            Client& c = client[i];
            c.enabled = glIsEnabled(c.array);
            if (queries[i][0]) glGetIntegerv(queries[i][0], &c.size);
            glGetIntegerv(queries[i][1], &c.type);
            glGetIntegerv(queries[i][2], &c.stride);
            glGetIntegerv(queries[i][3], &c.buffer);
            glGetPointerv(queries[i][4], &c.pointer);
        }
    }

    // Order matters here: attributes, then fixed-function arrays, then the buffer bindings, and
    // the caller's vertex array after those. Binding that array earlier would write the values of
    // array 0 into it.
    void restore() {
        for (GLuint i = 0; i < A_COUNT; ++i) {
            const Attrib& a = attribs[i];
            // glVertexAttribPointer stores whichever array buffer is bound at the call, so the
            // slot's own buffer has to be bound first. The same holds for the fixed-function
            // pointers below.
            glBindBuffer(GL_ARRAY_BUFFER, GLuint(a.buffer));
            glVertexAttribPointer(i, a.size, GLenum(a.type), GLboolean(a.normalized), a.stride, a.pointer);
            if (a.enabled) glEnableVertexAttribArray(i);
            else glDisableVertexAttribArray(i);
        }
        // The fixed-function arrays last, so they win where attribute 0 aliases them.
        for (const Client& c : client) {
            glBindBuffer(GL_ARRAY_BUFFER, GLuint(c.buffer));
            switch (c.array) {
                case GL_VERTEX_ARRAY: glVertexPointer(c.size, GLenum(c.type), c.stride, c.pointer); break;
                case GL_NORMAL_ARRAY: glNormalPointer(GLenum(c.type), c.stride, c.pointer); break;
                case GL_COLOR_ARRAY: glColorPointer(c.size, GLenum(c.type), c.stride, c.pointer); break;
                default: glTexCoordPointer(c.size, GLenum(c.type), c.stride, c.pointer); break;
            }
            if (c.enabled) glEnableClientState(c.array);
            else glDisableClientState(c.array);
        }
        // The loops above used the array buffer binding for themselves, so the caller's binding
        // can go back only now. The element buffer belongs to vertex array 0, still bound at this
        // point.
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(array_buffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(element_buffer));
        if (has_vao && vao != 0) glBindVertexArray(GLuint(vao));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
        glUseProgram(GLuint(program));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor_box[0], scissor_box[1], scissor_box[2], scissor_box[3]);
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_BLEND, blend);
        set(GL_DEPTH_TEST, depth_test);
        set(GL_CULL_FACE, cull);
        set(GL_SCISSOR_TEST, scissor);
        set(GL_STENCIL_TEST, stencil);
        glDepthMask(depth_mask);
        glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
        glBlendFuncSeparate(GLenum(blend_src_rgb), GLenum(blend_dst_rgb), GLenum(blend_src_a), GLenum(blend_dst_a));
        glBlendEquationSeparate(GLenum(blend_eq_rgb), GLenum(blend_eq_a));
        glDepthFunc(GLenum(depth_func));
        glCullFace(GLenum(cull_face));
        glFrontFace(GLenum(front_face));
        glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
        glClearDepth(clear_depth);
        // The texture is put back on unit 0, where capture() read it, and the caller's active unit
        // is chosen after that.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture0));
        glActiveTexture(GLenum(active_texture));
        glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, pack_row);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack_row);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, unpack_skip_rows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpack_skip_pixels);
        glPixelStorei(GL_PACK_SKIP_ROWS, pack_skip_rows);
        glPixelStorei(GL_PACK_SKIP_PIXELS, pack_skip_pixels);
    }
};

// ---- programs ----------------------------------------------------------------------

struct GlRenderer::Program {
    GLuint id = 0;
    // -1 is what GL reports for a uniform that a variant does not use, and setting location -1 is
    // ignored without an error. draw_items can therefore set a material's uniforms without asking
    // which of them this variant has.
    GLint mvp = -1, normal_matrix = -1, uv_scale = -1, uv_offset = -1;
    GLint albedo = -1, texture = -1, scissor = -1, ambient = -1, light_dir = -1, light_color = -1;
    GLint view_dir = -1, light_half = -1, lobe_exponent = -1, lobe_scale = -1, metallic = -1, specular = -1, rim = -1, rim_tint = -1, emission = -1;
    GLint shadow_mvp = -1, shadow_map = -1, shadow_light = -1, shadow_texel = -1;
    uint64_t frame = 0;  // the frame whose lights were last set
};

GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

// Checks the context once and remembers the answer in checked_: 0 is not asked yet, 1 is yes, -1
// is no. Needs a current context at the first call.
bool GlRenderer::usable() {
    if (checked_ != 0) return checked_ > 0;
    // Set to failure before the tests, so each early return below leaves the right answer behind.
    checked_ = -1;
    const int version = epoxy_gl_version();
    if (version < 20) {
        log::error_once("view3d: GL 2.0 is missing; 3D views stay blank");
        return false;
    }
    if (version < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object")) {
        log::error_once("view3d: framebuffer objects are missing; 3D views stay blank");
        return false;
    }
    // The profile mask can be queried from GL 3.2 on; earlier contexts have no profiles to tell
    // apart.
    if (version >= 32) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        if (mask & GL_CONTEXT_CORE_PROFILE_BIT) {
            log::error_once("view3d: a core-profile context cannot run the GLSL 1.20 shaders; 3D views stay blank");
            return false;
        }
    }
    // These three answers steer later work: max_samples_ caps the multisampling in target_for,
    // base_vertex_ decides how mesh_buffers writes its indices and draw_runs reads them, and
    // glsl130_ picks the shader header. They must be known before the first mesh or program is
    // made, as those are cached in the form chosen then.
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);
    base_vertex_ = version >= 32 || epoxy_has_gl_extension("GL_ARB_draw_elements_base_vertex");
    glsl130_ = glsl_version() >= 130;
    checked_ = 1;
    return true;
}

// Returns the cached program of a feature mask, compiling it on first use. The result is never
// null, but its id is 0 when the variant failed to build. The failure is cached as well, so it is
// not compiled and logged again at each draw; callers test id and skip.
GlRenderer::Program* GlRenderer::program_for(unsigned features) {
    auto it = programs_.find(features);
    if (it != programs_.end()) return it->second.get();
    // The camera is orthographic (w = 1 everywhere): where GLSL 1.30 is there
    // the varyings are interpolated without perspective, a divide and a
    // multiply less per value at every pixel of software GL.
    std::string defines = glsl130_ ? "#version 130\n#define PZ_OUT noperspective out\n#define PZ_IN noperspective in\n"
                                   : "#version 120\n#define PZ_OUT varying\n#define PZ_IN varying\n";
    if (features & F_TEXTURE) defines += "#define TEXTURE\n";
    if (features & F_VERTEX_COLOR) defines += "#define VERTEX_COLOR\n";
    if (features & F_UNSHADED) defines += "#define UNSHADED\n";
    if (features & F_SCISSOR) defines += "#define SCISSOR\n";
    if (features & F_BACK_FACES) defines += "#define BACK_FACES\n";
    if (features & F_LIT_AT_CORNERS) defines += "#define LIT_AT_CORNERS\n";
    if (features & F_SHADOW) defines += "#define SHADOW\n";
    defines += "#define LIGHTS " + std::to_string((features >> LIGHT_SHIFT) & 3u) + "\n";
    auto p = std::make_unique<Program>();
    // The lighting code is put into one stage, the one that lights. Unshaded variants leave it out
    // altogether.
    const std::string lighting = features & F_UNSHADED ? "" : LIGHTING;
    GLuint vs = 0, fs = 0;
    // Compared as a whole, not as a bit: the shadow program is asked for with this mask alone, and
    // its shaders read none of the feature #defines.
    if (features == F_DEPTH_ONLY) {
        vs = compile(GL_VERTEX_SHADER, defines + DEPTH_VERTEX_SHADER);
        fs = compile(GL_FRAGMENT_SHADER, defines + DEPTH_FRAGMENT_SHADER);
    } else {
        // The sources are joined as header, lighting, then body. The header comes first because
        // #version must precede the rest, and the lighting must stand ahead of the main() that
        // calls shade().
        vs = compile(GL_VERTEX_SHADER, defines + (features & F_LIT_AT_CORNERS ? lighting : "") + VERTEX_SHADER);
        fs = compile(GL_FRAGMENT_SHADER, defines + (features & F_LIT_AT_CORNERS ? "" : lighting) + FRAGMENT_SHADER);
    }
    if (vs && fs) {
        p->id = glCreateProgram();
        glAttachShader(p->id, vs);
        glAttachShader(p->id, fs);
        // Locations take effect at the next link, so they are bound before it. Fixed slots let one
        // set of pointers from bind_mesh serve whichever program is in use.
        glBindAttribLocation(p->id, A_POSITION, "a_position");
        glBindAttribLocation(p->id, A_NORMAL, "a_normal");
        glBindAttribLocation(p->id, A_COLOR, "a_color");
        glBindAttribLocation(p->id, A_UV, "a_uv");
        glLinkProgram(p->id);
        GLint ok = 0;
        glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buf[2048] = {};
            glGetProgramInfoLog(p->id, sizeof buf - 1, nullptr, buf);
            log::error(std::string("view3d: shader does not link: ") + buf);
            glDeleteProgram(p->id);
            p->id = 0;
        }
    }
    // An attached shader is merely marked here and lives on until its program is deleted; one
    // whose partner failed goes at once.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (p->id) {
        auto loc = [&](const char* n) { return glGetUniformLocation(p->id, n); };
        p->mvp = loc("u_mvp");
        p->normal_matrix = loc("u_normal_matrix");
        p->uv_scale = loc("u_uv_scale");
        p->uv_offset = loc("u_uv_offset");
        p->albedo = loc("u_albedo");
        p->texture = loc("u_texture");
        p->scissor = loc("u_scissor");
        p->ambient = loc("u_ambient");
        p->light_dir = loc("u_light_dir");
        p->light_color = loc("u_light_color");
        p->view_dir = loc("u_view_dir");
        p->light_half = loc("u_light_half");
        p->lobe_exponent = loc("u_lobe_exponent");
        p->lobe_scale = loc("u_lobe_scale");
        p->metallic = loc("u_metallic");
        p->specular = loc("u_specular");
        p->rim = loc("u_rim");
        p->rim_tint = loc("u_rim_tint");
        p->emission = loc("u_emission");
        p->shadow_mvp = loc("u_shadow_mvp");
        p->shadow_map = loc("u_shadow_map");
        p->shadow_light = loc("u_shadow_light");
        p->shadow_texel = loc("u_shadow_texel");
    }
    Program* raw = p.get();
    programs_[features] = std::move(p);
    return raw;
}

// ---- passes -------------------------------------------------------------------------

void GlRenderer::begin_pass() {
    // The state is captured before anything else here, since collect_garbage binds framebuffers
    // while it checks them.
    saved_ = std::make_unique<SavedState>();
    saved_->capture();
    // A context with none of our shared objects (every context of the old group
    // went): the names we hold mean nothing here, so forget them all.
    for (const auto& [k, p] : programs_) {
        // One known program stands for the whole set, as the cached objects are shared between
        // contexts or lost together. The maps are cleared without GL deletes because in the new
        // context the same numbers could name somebody else's objects.
        if (p->id && !glIsProgram(p->id)) {
            targets_.clear();
            dead_targets_.clear();
            meshes_.clear();
            textures_.clear();
            programs_.clear();
            shadow_ = ShadowMap{};
        }
        // The map being walked may just have been cleared, so the loop must end here without going
        // on to a next entry.
        break;
    }
    // Comes after the check above, so the names deleted are known to this context's group.
    collect_garbage();
    draw_calls_ = 0;
    triangles_ = 0;
    // Other code has bound its own buffers since the last pass, so the first bind_mesh must do its
    // work in full.
    bound_vbo_ = 0;
    flush_budget_ = FLUSH_TRIANGLES;
}

void GlRenderer::end_pass() {
    // Without a begin_pass there is nothing to put back, so a stray call changes nothing. The
    // counters are copied out at the end, which lets last_draw_calls_ and last_triangles_ describe
    // a finished pass while the next one is counting.
    if (!saved_) return;
    saved_->restore();
    saved_.reset();
    last_draw_calls_ = draw_calls_;
    last_triangles_ = triangles_;
}

// Frees GL objects whose owners are gone. Meshes and images can be dropped anywhere, even with no
// context current, so the caches hold weak references and the names are deleted here, at the start
// of a pass, when a context is current.
void GlRenderer::collect_garbage() {
    for (Target& t : dead_targets_) destroy_target(t);
    dead_targets_.clear();
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
// Framebuffers belong to one context, unlike textures and renderbuffers. A
// framebuffer is ours in the current context only if it still holds our
// attachment (a shared name no other framebuffer can hold by chance).
bool holds(GLuint fbo, GLenum type, GLuint attachment) {
    // Leaves fbo bound when it gets past this line, so a caller that draws or reads afterwards has
    // to bind the framebuffer it wants.
    if (!fbo || !glIsFramebuffer(fbo)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLint kind = 0, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
    // The attachment's kind is compared as well as its name because textures and renderbuffers are
    // numbered separately: texture 5 and renderbuffer 5 can both exist.
    if (GLenum(kind) != type) return false;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return GLuint(name) == attachment;
}
}  // namespace

// A target without multisampling has ms_fbo 0 and is judged by its texture alone; with
// multisampling both framebuffers must still be ours.
bool GlRenderer::target_alive(const Target& t) {
    if (!holds(t.fbo, GL_TEXTURE, t.tex)) return false;
    return !t.ms_fbo || holds(t.ms_fbo, GL_RENDERBUFFER, t.ms_color);
}

void GlRenderer::destroy_target(Target& t) {
    // A framebuffer left in another context is not ours to delete here.
    if (holds(t.fbo, GL_TEXTURE, t.tex)) glDeleteFramebuffers(1, &t.fbo);
    if (holds(t.ms_fbo, GL_RENDERBUFFER, t.ms_color)) glDeleteFramebuffers(1, &t.ms_fbo);
    // Textures and renderbuffers are shared between contexts, so these are deleted even when the
    // framebuffers above belonged to another one.
    if (t.tex) glDeleteTextures(1, &t.tex);
    const GLuint rbs[3] = {t.depth, t.ms_color, t.ms_depth};
    for (GLuint rb : rbs) {
        if (rb) glDeleteRenderbuffers(1, &rb);
    }
    // With the names back at 0 a second call deletes nothing, and target_for can fill the same
    // entry again.
    t = Target{};
}

// Makes no GL call, so a view may go while no context is current. Its target waits in
// dead_targets_ until the next begin_pass. Targets are keyed by the view's address, so a view must
// be forgotten before another can take that address.
void GlRenderer::forget(const View3D* view) {
    auto it = targets_.find(view);
    if (it == targets_.end()) return;
    dead_targets_.push_back(it->second);
    targets_.erase(it);
}

// Deletes what the renderer made and leaves the caches empty, so later drawing would build them
// anew. Needs a current context from the same group as the objects.
void GlRenderer::release_all() {
    for (auto& [v, t] : targets_) destroy_target(t);
    targets_.clear();
    for (Target& t : dead_targets_) destroy_target(t);
    dead_targets_.clear();
    for (auto& [k, m] : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes_.clear();
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    textures_.clear();
    for (auto& [k, p] : programs_) {
        if (p->id) glDeleteProgram(p->id);
    }
    programs_.clear();
    destroy_shadow_map();
}

namespace {
// The margin that puts the middle of a picture side of `side` pixels on a
// multiple of the software rasteriser's tile size.
int tile_margin(int side) {
    constexpr int TILE = 64;
    // For a side of 100 the middle is 50, so the margin is 14 and the middle lands on 64. For 128
    // the middle is on a multiple already, and the outer remainder turns 64 into 0.
    return (TILE - (side / 2) % TILE) % TILE;
}
}  // namespace

GlRenderer::Target* GlRenderer::target_for(View3D& view) {
    // pw and ph are the picture, w and h the texture around it. A tile-centred view 100 wide
    // starts at x = 14 in a texture 14 + 100 + 1 = 115 wide; a view with no margin on a side gets
    // no extra texel there.
    const int pw = view.width(), ph = view.height();
    const int x = view.tile_centred() ? tile_margin(pw) : 0, y = view.tile_centred() ? tile_margin(ph) : 0;
    // One cleared texel past the far edges is enough for a sprite's filtering
    // to read clear past every edge alike; tiles past it would only add work.
    const int w = pw + x + (x ? 1 : 0), h = ph + y + (y ? 1 : 0);
    // A request for fewer than 2 samples means none, and a larger one is cut to what the driver
    // allows. The next line turns a cap below 2 into none as well, so samples is either 0 or at
    // least 2.
    int samples = view.msaa() >= 2 ? std::min(view.msaa(), max_samples_) : 0;
    if (samples < 2) samples = 0;
    Target& t = targets_[&view];
    // Also made anew when the context changed (a window made again for fullscreen).
    if (t.fbo && t.w == w && t.h == h && t.x == x && t.y == y && t.samples == samples && target_alive(t)) return &t;
    // Also runs for an entry just created, whose names are 0, so nothing is deleted then.
    destroy_target(t);
    t.w = w;
    t.h = h;
    t.x = x;
    t.y = y;
    t.pw = pw;
    t.ph = ph;
    t.samples = samples;
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Storage without contents: render clears the whole texture before it draws.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
    // With multisampling the depth buffer belongs to ms_fbo, where the drawing happens. This
    // framebuffer then just receives the resolved colours and needs no depth.
    if (!samples) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples) {
        glGenFramebuffers(1, &t.ms_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.ms_fbo);
        glGenRenderbuffers(1, &t.ms_color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.ms_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.ms_color);
        glGenRenderbuffers(1, &t.ms_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.ms_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.ms_depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Multisampling that the driver refuses: draw without it rather than not at all.
            log::warn_once("view3d: multisampled target refused; drawing without multisampling");
            // The view's own setting is changed so that later frames do not try and fail again.
            // The call below then finds samples at 0 and skips this branch, which keeps the
            // recursion to one step.
            view.set_msaa(0);
            destroy_target(t);
            return target_for(view);
        }
    }
    if (!ok) {
        log::error_once("view3d: off-screen target incomplete; view stays blank");
        destroy_target(t);
        // The entry is removed, so the next render tries from scratch, and the null return makes
        // render leave the view as it was.
        targets_.erase(&view);
        return nullptr;
    }
    return &t;
}

// Uploads a mesh on first use and returns the cached buffers afterwards. The cache is keyed by
// address and does not look at the arrays again, so a later change to the arrays of a living mesh
// would not reach the GPU.
const GlRenderer::GpuMesh* GlRenderer::mesh_buffers(const Mesh::Ptr& mesh) {
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end()) {
        // The weak reference tells a living mesh from a new one at the same address: the old owner
        // has expired, so its buffers are replaced rather than drawn in the new mesh's place.
        if (!it->second.owner.expired()) return &it->second;
        // A new mesh at the address of a freed one.
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes_.erase(it);
    }
    const MeshArrays& a = mesh->arrays();
    std::vector<float> data;
    data.reserve(a.positions.size() * 12);
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const glm::vec3& p = a.positions[i];
        // Read for each position, so normals must be at least as many as positions. Colours and
        // texture coordinates are optional and become white and 0, which keeps one vertex layout
        // for every mesh.
        const glm::vec3& n = a.normals[i];
        const glm::vec4 c = mesh->has_colors() ? a.colors[i] : glm::vec4(1.0f);
        const glm::vec2 uv = mesh->has_uvs() ? a.uvs[i] : glm::vec2(0.0f);
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a, uv.x, uv.y});
    }
    GpuMesh g;
    g.owner = mesh;
    g.runs = split_index_runs(a.indices, RUN_INDICES);
    // With a base vertex each run counts its indices from its own lowest vertex.
    uint32_t widest = 0;
    // A run from vertex 70000 with a span of 3000 counts as 3000 when a base vertex can be used
    // and fits 16 bits; without it the indices stay absolute, reach 73000 and need 32. One such
    // run makes the whole mesh use the larger type.
    for (const IndexRun& r : g.runs) widest = std::max(widest, base_vertex_ ? r.span : r.base + r.span);
    const bool small = widest < 65536;  // half-size indices: less to read for every draw
    std::vector<uint16_t> small_indices;
    std::vector<uint32_t> large_indices;
    if (small) small_indices.reserve(a.indices.size() + 1);
    else large_indices.reserve(a.indices.size() + 1);
    for (const IndexRun& r : g.runs) {
        // Must agree with draw_runs, which passes r.base to GL when base_vertex_ is set. Taking
        // the base off here and not adding it there, or the reverse, would draw the wrong
        // vertices.
        const uint32_t base = base_vertex_ ? r.base : 0;
        for (size_t i = r.first; i < r.first + r.count; ++i) {
            if (small) small_indices.push_back(uint16_t(a.indices[i] - base));
            else large_indices.push_back(a.indices[i] - base);
        }
    }
    // One index past the last drawn: the driver takes a run whole only when it ends before its buffer does.
    if (small) small_indices.push_back(0);
    else large_indices.push_back(0);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    if (small) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(small_indices.size() * sizeof(uint16_t)), small_indices.data(),
                     GL_STATIC_DRAW);
        g.index_type = GL_UNSIGNED_SHORT;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(large_indices.size() * sizeof(uint32_t)), large_indices.data(),
                     GL_STATIC_DRAW);
        g.index_type = GL_UNSIGNED_INT;
    }
    // The upload has bound this mesh's buffers without setting the attribute pointers, so
    // bind_mesh must not take an earlier mesh for the one in place.
    bound_vbo_ = 0;
    return &(meshes_[mesh.get()] = g);
}

// Returns the GL name with the texture bound on the active unit, or 0 when the material has no
// usable picture, and the item is then drawn without one. Pixels are uploaded once per image, so
// later changes to them are not seen while the image lives.
unsigned GlRenderer::texture_for(const Material& m) {
    const Image* img = m.albedo_texture.get();
    // A pixel array shorter than width x height x 4 bytes is refused because glTexImage2D would
    // read past its end.
    if (!img || img->empty() || img->rgba.size() < size_t(img->width) * size_t(img->height) * 4) return 0;
    auto it = textures_.find(img);
    // As with meshes, an expired owner means a new image now sits at a freed one's address, so the
    // old texture is replaced.
    if (it != textures_.end() && it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.id);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        GpuTexture t;
        t.owner = m.albedo_texture;
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        // The 2D side may have left its own row length or skips set, which would make GL read the
        // pixels from the wrong places. end_pass restores them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        // Stored as sRGB, so filtering and mipmaps average light, not encoded values.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img->rgba.data());
        it = textures_.emplace(img, t).first;
    }
    GpuTexture& t = it->second;
    glBindTexture(GL_TEXTURE_2D, t.id);
    const int filter = int(m.filter), repeat = m.texture_repeat ? 1 : 0;
    // Mipmaps are built when a material first asks for them and kept from then on.
    if (m.filter == MaterialFilter::LinearMipmap && !t.mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        t.mipmaps = true;
    }
    // Filter and wrap belong to the texture, not to the material, so two materials sharing an
    // image can switch them back and forth between draws. The values last set are remembered to
    // spare GL calls when nothing changes.
    if (t.filter != filter) {
        const GLint mag = m.filter == MaterialFilter::Nearest ? GL_NEAREST : GL_LINEAR;
        // The filters other than LinearMipmap must not use a mipmapped minifier: without mipmaps
        // the texture would be incomplete and could not be sampled.
        const GLint min = m.filter == MaterialFilter::LinearMipmap ? GL_LINEAR_MIPMAP_LINEAR : mag;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        t.filter = filter;
    }
    if (t.repeat != repeat) {
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t.repeat = repeat;
    }
    return t.id;
}

// Draws the items in the order given, choosing a shader variant for each from its material, the
// lights and the shadow state. Expects each item to have a mesh and a material. render has set the
// target, depth and blend states beforehand; culling, winding and the switch of blending are
// settled here per item.
void GlRenderer::draw_items(const std::vector<RenderItem>& items, const RenderList& rl, uint64_t frame, bool opaque) {
    // Drawn upside down, so the texture's first row is the picture's top row,
    // as with every texture made from an image; this turns the winding round too.
    glm::mat4 flip(1.0f);
    flip[1][1] = -1.0f;
    const glm::mat4 view_proj = flip * rl.projection * rl.view;
    const glm::vec3 to_camera = -rl.camera_forward;
    GLuint current_program = 0;
    for (const RenderItem& item : items) {
        const Material& m = *item.material;
        unsigned features = 0;
        const GLuint tex = texture_for(m);
        if (tex) features |= F_TEXTURE;
        if (m.vertex_color_as_albedo && item.mesh->has_colors()) features |= F_VERTEX_COLOR;
        if (m.unshaded) features |= F_UNSHADED;
        if (m.alpha_scissor) features |= F_SCISSOR;
        // Surfaces whose back can be seen need their normal turned towards the viewer for
        // lighting; an unshaded one has no use for its normal.
        if (m.cull != CullMode::Back && !m.unshaded) features |= F_BACK_FACES;
        // Unshaded items keep a count of 0, so they share their variant whatever lights the view
        // has.
        if (!m.unshaded) features |= unsigned(std::min<size_t>(rl.lights.size(), View3D::MAX_LIGHTS)) << LIGHT_SHIFT;
        if (shadow_on_ && !m.unshaded) features |= F_SHADOW;
        // Corner lighting is given up where the answer differs within a triangle: a texture or a
        // shadow varies from pixel to pixel, and which side faces the viewer is known only in the
        // fragment stage.
        if (item.lit_at_corners && !(features & (F_TEXTURE | F_UNSHADED | F_BACK_FACES | F_SHADOW)))
            features |= F_LIT_AT_CORNERS;
        // Fetched before bind_mesh below, since a first upload changes the buffer bindings and
        // resets bound_vbo_.
        const GpuMesh* g = mesh_buffers(item.mesh);
        Program* p = program_for(features);
        // A variant that did not build leaves its items out of the picture; the rest are still
        // drawn.
        if (!p->id) continue;
        if (p->id != current_program) {
            glUseProgram(p->id);
            current_program = p->id;
        }
        // Uniform values stay with their program, so the lights need setting just once for the
        // items that share it. render raises the frame number for each view, which makes the next
        // view set its own lights even within one pass.
        if (p->frame != frame) {
            // Lights and environment: once per program and frame.
            p->frame = frame;
            glm::vec3 dirs[View3D::MAX_LIGHTS] = {}, halves[View3D::MAX_LIGHTS] = {}, colors[View3D::MAX_LIGHTS] = {};
            for (size_t i = 0; i < rl.lights.size() && i < size_t(View3D::MAX_LIGHTS); ++i) {
                dirs[i] = -rl.lights[i].direction;
                // An orthographic camera looks the same way from every pixel: one half vector a light.
                const glm::vec3 h = dirs[i] + to_camera;
                // A light shining straight at the camera gives two opposite directions whose sum
                // is about zero and cannot be normalised, so the camera direction stands in.
                halves[i] = glm::length(h) > 1e-6f ? glm::normalize(h) : to_camera;
                colors[i] = linear_rgb(rl.lights[i].color) * rl.lights[i].energy;
            }
            glUniform3fv(p->light_dir, View3D::MAX_LIGHTS, &dirs[0].x);
            glUniform3fv(p->light_half, View3D::MAX_LIGHTS, &halves[0].x);
            glUniform3fv(p->light_color, View3D::MAX_LIGHTS, &colors[0].x);
            const glm::vec3 amb = linear_rgb(rl.environment.ambient) * rl.environment.ambient_energy;
            glUniform3fv(p->ambient, 1, &amb.x);
            glUniform3fv(p->view_dir, 1, &to_camera.x);
            glUniform1i(p->texture, 0);
            if (features & F_SHADOW) {
                glUniform1i(p->shadow_map, 1);
                glUniform1f(p->shadow_light, float(shadow_light_));
                glUniform1f(p->shadow_texel, 1.0f / float(SHADOW_SIZE));
            }
        }
        if (features & F_SHADOW) {
            // Clip space to texture space: x, y and depth from -1..1 to 0..1.
            glm::mat4 bias(0.5f);
            // Replaces the whole last column, including the 0.5 the constructor put in its corner,
            // so w stays 1. A coordinate of -1 becomes -0.5 + 0.5 = 0, and 1 becomes 1.
            bias[3] = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
            const glm::mat4 smvp = bias * shadow_vp_ * item.world;
            glUniformMatrix4fv(p->shadow_mvp, 1, GL_FALSE, &smvp[0][0]);
        }
        const glm::mat4 mvp = view_proj * item.world;
        const glm::mat3 nm = normal_matrix(item.world);
        glUniformMatrix4fv(p->mvp, 1, GL_FALSE, &mvp[0][0]);
        glUniformMatrix3fv(p->normal_matrix, 1, GL_FALSE, &nm[0][0]);
        glUniform2f(p->uv_scale, m.uv_scale.x, m.uv_scale.y);
        glUniform2f(p->uv_offset, m.uv_offset.x, m.uv_offset.y);
        const glm::vec3 albedo = linear_rgb(m.albedo);
        glUniform4f(p->albedo, albedo.r, albedo.g, albedo.b, std::clamp(m.albedo.a, 0.0f, 1.0f));
        glUniform1f(p->scissor, m.alpha_scissor_threshold);
        // Sharper highlights on smoother surfaces, scaled so a rough one spreads its light rather than losing it.
        const float shininess = std::exp2(11.0f * (1.0f - std::clamp(m.roughness, 0.0f, 1.0f))) + 1.0f;
        // The factor is 1 / ln 2 from the lobe formula in LIGHTING. Roughness 1 gives a shininess
        // of 2 and a scale of about 0.4; roughness 0 gives 2049 and about 82, a narrow and bright
        // highlight.
        glUniform1f(p->lobe_exponent, shininess * 1.44269504f);
        glUniform1f(p->lobe_scale, (shininess + 8.0f) / 25.1327412f);
        glUniform1f(p->metallic, m.metallic);
        glUniform1f(p->specular, m.specular);
        glUniform1f(p->rim, m.rim);
        glUniform1f(p->rim_tint, m.rim_tint);
        // Switched-off emission is sent as zero rather than skipped, because the program still
        // holds the value of the item drawn before.
        const glm::vec3 em = m.emission_enabled ? linear_rgb(m.emission) * m.emission_energy : glm::vec3(0.0f);
        glUniform3fv(p->emission, 1, &em.x);
        if (m.cull == CullMode::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(m.cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
        // Counter-clockwise fronts show clockwise in the flipped picture; a mirroring transform turns them back.
        glFrontFace(glm::determinant(glm::mat3(item.world)) < 0.0f ? GL_CCW : GL_CW);
        bind_mesh(*g);
        if (tex) glBindTexture(GL_TEXTURE_2D, tex);
        // An opaque surface's alpha is 1 unless its texture says otherwise: it needs no blending.
        const bool blend = !opaque || (tex && !m.alpha_scissor);
        // blending_ mirrors GL's blend switch so that it is touched only when the need changes.
        // Code elsewhere that turns blending on or off has to set blending_ too, as render and
        // draw_shadow_map do.
        if (blend != blending_) {
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            blending_ = blend;
        }
        ++draw_calls_;
        draw_runs(*g);
    }
}

void GlRenderer::bind_mesh(const GpuMesh& g) {
    // The vertex buffer's name stands for the index buffer and the four pointers as well, since
    // they are set together. Whoever binds other buffers in between has to set bound_vbo_ to 0.
    if (bound_vbo_ == g.vbo) return;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glVertexAttribPointer(A_POSITION, 3, GL_FLOAT, GL_FALSE, STRIDE, reinterpret_cast<void*>(0));
    glVertexAttribPointer(A_NORMAL, 3, GL_FLOAT, GL_FALSE, STRIDE, reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(A_COLOR, 4, GL_FLOAT, GL_FALSE, STRIDE, reinterpret_cast<void*>(6 * sizeof(float)));
    glVertexAttribPointer(A_UV, 2, GL_FLOAT, GL_FALSE, STRIDE, reinterpret_cast<void*>(10 * sizeof(float)));
    bound_vbo_ = g.vbo;
}

void GlRenderer::draw_runs(const GpuMesh& g) {
    // A software rasteriser draws what was flushed while the next triangles are
    // sorted into tiles, so a view of very many triangles is flushed part-way
    // (see FLUSH_TRIANGLES). The ranges spare the driver a scan of the indices
    // on every draw.
    const size_t index_size = g.index_type == GL_UNSIGNED_SHORT ? 2 : 4;
    // r.first counts indices, while GL wants a byte offset into the index buffer: a run starting
    // at index 4095 with 2-byte indices begins at byte 8190.
    for (const IndexRun& r : g.runs) {
        const void* offset = reinterpret_cast<void*>(r.first * index_size);
        if (base_vertex_) {
            // The indices were stored relative to the run's lowest vertex, so the range starts at
            // 0 and GL adds r.base back. In the other branch they are absolute, and the range says
            // so.
            glDrawRangeElementsBaseVertex(GL_TRIANGLES, 0, r.span, GLsizei(r.count), g.index_type, offset,
                                          GLint(r.base));
        } else {
            glDrawRangeElements(GL_TRIANGLES, r.base, r.base + r.span, GLsizei(r.count), g.index_type, offset);
        }
        triangles_ += int(r.count / 3);
        flush_budget_ -= int(r.count / 3);
        // Three runs of 6,000 triangles take the budget from 16,000 to 10,000, 4,000 and -2,000,
        // so the flush comes after the third. The budget then starts afresh without carrying the
        // excess over.
        if (flush_budget_ <= 0) {
            glFlush();
            flush_budget_ = FLUSH_TRIANGLES;
        }
    }
}

// ---- shadows --------------------------------------------------------------------------

bool GlRenderer::shadow_map_ready() {
    // The map is reused if its framebuffer exists in this context and still holds our depth
    // texture. Framebuffers are not shared, so after a change of context the same number may be
    // missing or belong to something else, and the map is then made again.
    if (shadow_.fbo && glIsFramebuffer(shadow_.fbo)) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (GLuint(name) == shadow_.tex) return true;
    }
    destroy_shadow_map();
    glGenTextures(1, &shadow_.tex);
    glBindTexture(GL_TEXTURE_2D, shadow_.tex);
    // The shader compares the stored depths itself and averages the four answers. Linear filtering
    // would blend depths ahead of the comparison and give distances at which nothing lies.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glGenFramebuffers(1, &shadow_.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_.tex, 0);
    // There is no colour attachment, and GL versions that insist on one for the chosen draw and
    // read buffers would call the framebuffer incomplete. The setting belongs to this framebuffer,
    // so others keep theirs.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log::warn_once("view3d: the shadow map's target is refused; lights cast no shadows");
        destroy_shadow_map();
        return false;
    }
    return true;
}

void GlRenderer::destroy_shadow_map() {
    if (shadow_.fbo && glIsFramebuffer(shadow_.fbo)) glDeleteFramebuffers(1, &shadow_.fbo);
    if (shadow_.tex) glDeleteTextures(1, &shadow_.tex);
    shadow_ = ShadowMap{};
}

// Draws the depth of the shadow-casting items as seen along the light, and leaves shadow_vp_ and
// shadow_light_ for draw_items to use. Expects shadow_map_ready() to have succeeded. On false
// there is no shadow in this view, and neither value is read.
bool GlRenderer::draw_shadow_map(const RenderList& rl, int light) {
    // The light's box is fitted to everything opaque in the view.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const RenderItem& item : rl.opaque) {
        const Aabb& b = item.mesh->bounds();
        for (int k = 0; k < 8; ++k) {
            // The three low bits of k pick the low or high end on each axis, so 0 to 7 visit the
            // eight corners. Corners are transformed before the minimum is taken, because a
            // rotated box reaches further than its two extreme points tell.
            const glm::vec3 c{k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z};
            const glm::vec3 w = glm::vec3(item.world * glm::vec4(c, 1.0f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    }
    // With no opaque items lo stays at 1e30 and hi at -1e30, so the first test fails. Written as a
    // negation, it also rejects NaN.
    if (!(lo.x <= hi.x) || !std::isfinite(lo.x) || !std::isfinite(hi.x)) return false;
    const glm::vec3 dir = rl.lights[size_t(light)].direction;
    const glm::vec3 centre = (lo + hi) * 0.5f;
    // The lower limit keeps the eye apart from the centre when the scene shrinks to a point, as
    // lookAt needs two different points.
    const float reach = std::max(glm::length(hi - lo), 1e-3f);
    // lookAt cannot build its axes when the up vector runs along the view, so a light shining
    // almost straight up or down uses z instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAt(centre - dir * reach, centre, up);
    glm::vec3 vlo(1e30f), vhi(-1e30f);
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 c{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
        const glm::vec3 v = glm::vec3(view * glm::vec4(c, 1.0f));
        vlo = glm::min(vlo, v);
        vhi = glm::max(vhi, v);
    }
    // The view looks down its negative z axis, so the nearest corner has the largest z and the
    // signs swap. Depths from z = -2 to -8 give a near plane of 1.99 and a far plane of 8.01; the
    // small margin keeps surfaces at the very edge from being clipped.
    shadow_vp_ = glm::ortho(vlo.x, vhi.x, vlo.y, vhi.y, -vhi.z - 0.01f, -vlo.z + 0.01f) * view;
    shadow_light_ = light;

    Program* p = program_for(F_DEPTH_ONLY);
    if (!p->id) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    flush_budget_ = FLUSH_TRIANGLES;  // another target: what was queued went with the switch
    glViewport(0, 0, SHADOW_SIZE, SHADOW_SIZE);
    // The 2D pass may leave a clip rectangle on: the map is drawn whole.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    blending_ = false;
    // Both faces: open shapes (the rocks, thin planks) shade from either side.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the light, more on steep surfaces, so that a lit
    // surface does not shade itself through rounding. The shader's own allowance of 1.5 texels,
    // about 0.0007 of the depth range, comes on top.
    glPolygonOffset(1.5f, 4.0f);
    glUseProgram(p->id);
    // The shadow program reads position alone, but enabling the four slots matches what bind_mesh
    // points at.
    for (GLuint i = 0; i < A_COUNT; ++i) glEnableVertexAttribArray(i);
    bound_vbo_ = 0;
    for (const RenderItem& item : rl.opaque) {
        // Items left out here still counted towards the box above, so they can receive shadows
        // within the map's area.
        if (!item.node || !item.node->cast_shadow() || item.material->unshaded) continue;
        const GpuMesh* g = mesh_buffers(item.mesh);
        const glm::mat4 mvp = shadow_vp_ * item.world;
        glUniformMatrix4fv(p->mvp, 1, GL_FALSE, &mvp[0][0]);
        bind_mesh(*g);
        ++draw_calls_;
        draw_runs(*g);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The mask would otherwise stop colour writes in the view's own pass. Viewport and framebuffer
    // are left as they are; render sets both next.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return true;
}

// Draws one view from start to finish and hands the texture to it. The shadow map has to come
// before the view's framebuffer is bound, since it draws into a target of its own. A view without
// a camera is still cleared and announced, so it shows its background rather than an old picture.
void GlRenderer::render(View3D& view) {
    Target* t = target_for(view);
    if (!t) return;
    const RenderList rl = view.gather();
    ++frame_;
    shadow_on_ = false;
    if (rl.has_camera) {
        for (size_t i = 0; i < rl.lights.size() && i < size_t(View3D::MAX_LIGHTS); ++i) {
            // The first light that asks for a shadow gets the one map, and the search ends there
            // whether or not the map could be drawn. Later lights then shine without a shadow.
            if (!rl.lights[i].shadow) continue;
            shadow_on_ = shadow_map_ready() && draw_shadow_map(rl, int(i));
            break;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t->samples ? t->ms_fbo : t->fbo);
    flush_budget_ = FLUSH_TRIANGLES;
    // The clear below takes the whole target, margins included.
    glViewport(t->x, t->y, t->pw, t->ph);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (view.transparent_background()) {
        glClearColor(0, 0, 0, 0);
    } else {
        const Color bg = rl.environment.background;
        // Goes in without conversion to linear, because the target holds encoded colours, as the
        // fragment shader writes them.
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
    }
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (rl.has_camera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        blending_ = true;
        // The shaders write colour already multiplied by alpha, hence a source factor of 1. Alpha
        // uses the same factors, so a transparent background ends up premultiplied as well.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glActiveTexture(GL_TEXTURE0);
        for (GLuint i = 0; i < A_COUNT; ++i) glEnableVertexAttribArray(i);
        bound_vbo_ = 0;
        if (shadow_on_) {
            // The map sits on unit 1, matching the sampler value set in draw_items. Unit 0 must be
            // active again afterwards, as texture_for binds material textures to the active unit.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadow_.tex);
            glActiveTexture(GL_TEXTURE0);
        }
        draw_items(rl.opaque, rl, frame_, true);
        // Transparent items are still tested against the opaque depths but do not store their own,
        // so one of them cannot hide another drawn after it. What they cover must be in place
        // already, which is why the opaque list goes first.
        glDepthMask(GL_FALSE);
        draw_items(rl.transparent, rl, frame_, false);
        glDepthMask(GL_TRUE);
        if (shadow_on_) {
            // SavedState keeps the texture of unit 0, so the shadow map is taken off unit 1 here.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, 0);
            glActiveTexture(GL_TEXTURE0);
        }
    }
    if (t->samples) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t->ms_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t->fbo);
        // Averages the samples into the plain texture. Source and destination must have the same
        // size when the source is multisampled, so the margins are copied along. Depth stays
        // behind, as nothing reads it afterwards.
        glBlitFramebuffer(0, 0, t->w, t->h, 0, 0, t->w, t->h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // The view gets the picture's size and its offset within the texture beside the full size, so
    // whoever draws it can leave the margins out.
    view.tex_id_ = t->tex;
    view.tex_w_ = t->pw;
    view.tex_h_ = t->ph;
    view.tex_x_ = t->x;
    view.tex_y_ = t->y;
    view.tex_full_w_ = t->w;
    view.tex_full_h_ = t->h;
    // Raised before the signal, so listeners already see the new revision. read_back takes a
    // revision of 0 to mean that nothing was drawn yet.
    ++view.tex_rev_;
    view.texture_changed.emit();
}

// Copies the last picture of a view into memory with straight alpha, or returns an empty image if
// there is no drawn target in this context. It changes the framebuffer binding and the pack
// settings and does not put them back itself; within a pass end_pass does.
Image GlRenderer::read_back(const View3D& view) {
    auto it = targets_.find(&view);
    if (it == targets_.end() || !it->second.fbo || view.texture_revision() == 0 || !target_alive(it->second)) return Image{};
    const Target& t = it->second;
    Image img;
    img.width = t.pw;
    img.height = t.ph;
    img.rgba.resize(size_t(t.pw) * size_t(t.ph) * 4);
    std::vector<uint8_t> raw(img.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    // Rows must follow each other without padding or skips, since raw is exactly width x height x
    // 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Starts at the picture's corner, so the margins stay out. The scene was drawn upside down, so
    // the first row read is already the top one and no flip is needed.
    glReadPixels(t.x, t.y, t.pw, t.ph, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const size_t row = size_t(t.pw) * 4;
    for (int y = 0; y < t.ph; ++y) {
        const uint8_t* src = raw.data() + size_t(y) * row;
        uint8_t* dst = img.rgba.data() + size_t(y) * row;
        for (int x = 0; x < t.pw; ++x, src += 4, dst += 4) {
            // A stored 64 with alpha 128 becomes (64 * 255 + 64) / 128 = 128. Adding half of alpha
            // rounds to the nearest value, the cap at 255 catches a colour that rounding left
            // above its alpha, and alpha 0 gives black without a division.
            const unsigned a = src[3];
            dst[3] = uint8_t(a);
            for (int c = 0; c < 3; ++c) {
                // Back to straight alpha, rounded, so soft edges keep their colour.
                dst[c] = a == 0 ? 0 : uint8_t(std::min(255u, (src[c] * 255u + a / 2) / a));
            }
        }
    }
    return img;
}

}  // namespace pz
