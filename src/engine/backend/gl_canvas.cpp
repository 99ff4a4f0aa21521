#include "engine/backend/gl_canvas.hpp"

#include <epoxy/gl.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/frame_profile.hpp"
#include "engine/canvas/texture_pages.hpp"
#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/fill_stats.hpp"
#include "engine/canvas/frame_damage.hpp"
#include "engine/core/log.hpp"
#include "engine/view3d/gl_info.hpp"

namespace pz {

namespace {

// Shader materials see the frame's own vertices through this stage.
const char* VERTEX_SRC = R"(#version 120
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute vec2 a_extra;
uniform vec2 u_screen;
varying vec2 pz_uv;
varying vec4 pz_color;
varying float pz_slot;
varying float pz_mode;
void main() {
    pz_uv = a_uv;
    pz_color = a_color;
    pz_slot = a_extra.x;
    pz_mode = a_extra.y;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Blend modes meet in one premultiplied blend function: alpha-blended colour
// is premultiplied here, additive colour keeps alpha 0 so it only adds.
const char* FINISH_SRC = R"(
vec4 pz_finish(vec4 c, bool premultiplied_input) {
    if (pz_mode > 0.5 && pz_mode < 1.5) {
        if (!premultiplied_input) c.rgb *= c.a;
        return c;
    }
    c.rgb *= c.a;
    if (pz_mode > 1.5) c.a = 0.0;
    return c;
}
)";

const char* MATERIAL_HEAD = R"(#version 120
uniform sampler2D pz_texture;
uniform vec2 pz_texture_size;
varying vec2 pz_uv;
varying vec4 pz_color;
varying float pz_slot;
varying float pz_mode;
%FINISH%
#line 1
)";

// Discs and soft strokes keep their rims under a material too (their u, v
// are the disc coordinates, as in the fast programs).
const char* MATERIAL_TAIL = R"(
void main() {
    vec4 c = pz_finish(shade(), false);
    if (pz_slot > 253.5) {
        float d = length(pz_uv);
        float soft = clamp((1.0 - d) / max(fwidth(d), 1e-4) + 0.5, 0.0, 1.0);
        c *= pz_slot > 254.5 ? soft : step(d, 1.0);
    }
    gl_FragColor = c;
}
)";

std::string with_finish(std::string s) {
    auto at = s.find("%FINISH%");
    if (at != std::string::npos) s.replace(at, 8, FINISH_SRC);
    return s;
}

GLuint compile(GLenum type, const std::string& src, std::string& err) {
    GLuint sh = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {0};
        glGetShaderInfoLog(sh, sizeof buf - 1, nullptr, buf);
        err = buf;
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}


// Everything else is drawn by a few small programs, one per kind of run:
// software GL pays for every instruction of a fragment stage at every pixel,
// so untextured runs never sample and only runs holding discs cut them. The
// vertex colour comes premultiplied (additive colour with alpha 0), which
// folds the blend modes into the one blend function.
const char* FAST_VERTEX_SRC = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec3 a_disc;
attribute vec4 a_color;
uniform vec2 u_screen;
PZ_OUT vec4 v_color;
#ifdef PZ_TEXTURED
PZ_OUT vec2 v_uv;
#endif
#ifdef PZ_DISC
PZ_OUT vec3 v_disc;
#endif
void main() {
    v_color = a_color;
#ifdef PZ_TEXTURED
    v_uv = a_uv;
#endif
#ifdef PZ_DISC
    v_disc = a_disc;
#endif
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// PZ_RAW: the texels are premultiplied already (the premultiplied blend mode).
// A disc is a quad whose disc coordinates run from -1 to 1 across it (a soft
// stroke: u runs across it); near the rim, 1 - d² is twice the distance to
// the rim in radii, so z = half the radius in pixels fades exactly the last
// pixel inside (z huge: a hard edge; everything else has d = 0).
const char* FAST_FRAGMENT_SRC = R"(
PZ_IN vec4 v_color;
#ifdef PZ_TEXTURED
uniform sampler2D u_tex;
PZ_IN vec2 v_uv;
#endif
#ifdef PZ_DISC
PZ_IN vec3 v_disc;
#endif
void main() {
#ifdef PZ_TEXTURED
    vec4 t = texture2D(u_tex, v_uv);
#ifndef PZ_RAW
    t.rgb *= t.a;
#endif
    vec4 c = t * v_color;
#else
    vec4 c = v_color;
#endif
#ifdef PZ_DISC
    c *= clamp((1.0 - dot(v_disc.xy, v_disc.xy)) * v_disc.z + 0.5, 0.0, 1.0);
#endif
    gl_FragColor = c;
}
)";

// ROWS: perspective varyings, for runs of pictures drawn texel for pixel (see texel_for_pixel).
enum Variant : int { TEXTURED = 1, RAW = 2, DISC = 4, ROWS = 8, VARIANTS = 16 };

// Fixed attribute places, shared by every program.
enum Attrib : GLuint { A_POS = 0, A_UV = 1, A_DISC = 2, A_COLOR = 3, A_EXTRA = 4 };

struct Program {
    GLuint id = 0;
    GLint screen = -1, tex = -1;
    GLint texture = -1, texture_size = -1;
    std::unordered_map<std::string, GLint> uniforms;
    GLint uniform(const std::string& name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        GLint l = glGetUniformLocation(id, name.c_str());
        uniforms[name] = l;
        return l;
    }
};

bool link(Program& p, const std::string& vs, const std::string& fs, std::string& err) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) { glDeleteShader(v); return false; }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glBindAttribLocation(id, A_POS, "a_pos");
    glBindAttribLocation(id, A_UV, "a_uv");
    glBindAttribLocation(id, A_DISC, "a_disc");
    glBindAttribLocation(id, A_COLOR, "a_color");
    glBindAttribLocation(id, A_EXTRA, "a_extra");
    glLinkProgram(id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {0};
        glGetProgramInfoLog(id, sizeof buf - 1, nullptr, buf);
        err = buf;
        glDeleteProgram(id);
        return false;
    }
    p.id = id;
    p.screen = glGetUniformLocation(id, "u_screen");
    p.tex = glGetUniformLocation(id, "u_tex");
    p.texture = glGetUniformLocation(id, "pz_texture");
    p.texture_size = glGetUniformLocation(id, "pz_texture_size");
    return true;
}

// Canvas vertices sit at w = 1, so where GLSL 1.30 is there the varyings are
// interpolated without perspective: software GL then skips a divide and a
// multiply per value at every pixel. It also keeps textured runs off its
// 8-bit rectangle path (which samples only perspective coordinates), whose
// filtering lands a level or two below the full path's; untextured
// rectangles take that path and come out the same, and so do pictures drawn
// texel for pixel (ROWS), whose runs keep perspective varyings.
std::string variant_defines(int v, bool glsl130) {
    std::string d = glsl130 && !(v & ROWS) ? "#version 130\n#define PZ_OUT noperspective out\n#define PZ_IN noperspective in\n"
                                           : "#version 120\n#define PZ_OUT varying\n#define PZ_IN varying\n";
    if (v & TEXTURED) d += "#define PZ_TEXTURED 1\n";
    if (v & RAW) d += "#define PZ_RAW 1\n";
    if (v & DISC) d += "#define PZ_DISC 1\n";
    return d;
}

// What the fast programs read per vertex.
struct GpuVertex {
    float x, y, u, v;
    float du, dv, rim;  // disc coordinates and the rim's fade (see FAST_FRAGMENT_SRC)
    uint8_t r, g, b, a;
};
constexpr float HARD_RIM = 1e4f;
static_assert(sizeof(GpuVertex) == 32);

// Pages: 1024 texels square (4 MB), pictures up to 256 texels on a side,
// a few pages for each filter.
constexpr int PAGE_SIZE = 1024, PAGE_MAX_SIDE = 256, MAX_PAGES = 6;
constexpr float WHITE_UV = float(TexturePages::WHITE_SIDE / 2) / float(PAGE_SIZE);
// Untextured triangles ride along in a page's run unless together they
// cover more than this many pixels: a draw call costs about as much as
// sampling that many pixels for nothing.
constexpr float SOLID_SPLIT_AREA = 4096.0f;
// An opaque stretch of a blended run is drawn apart, unblended, from this
// many pixels: blending costs software GL about half of sampling a pixel,
// but a draw of its own costs as much again, and smaller bodies (ground
// blocks of a few tiles, cut from their soft edges) doubled a level's draws.
constexpr float OPAQUE_SPLIT_AREA = 8 * SOLID_SPLIT_AREA;
// A stretch of untextured upright rectangles leaves a textured run or one
// with discs from this many pixels (see split_solid): blended, they cost
// software GL about 3 ns a pixel less through its 8-bit rectangle path,
// where their tiles hold rectangles only, and a draw of their own some 5 µs.
constexpr float SOLID_RECT_SPLIT_AREA = 8 * SOLID_SPLIT_AREA;
// Software GL rasterises a flushed part while the next is set up, but each
// flush is a pass of its own: every rasteriser thread is woken and the pass
// ends only when the slowest one has reached the barrier, which on a busy
// machine is often one that was not scheduled. Parts of 8,192 triangles
// rather than 3,072 leave a level frame one or two passes instead of three
// or four, at p95 2-3.5 ms lower for the same CPU over all threads.
constexpr uint32_t FLUSH_TRIANGLES = 8192;
// A pass's first run, opaque and drawn texel for pixel, is flushed on its
// own from this share of the window (see draw_run).
constexpr float OPENING_PICTURE_AREA = 0.25f;
// Software GL shades a draw of 16-bit indices starting at 0 in one go when
// it has at most 4096 indices and no more vertices than indices; longer or
// wider draws are cut into segments of 1023 indices, shaded apart. It draws
// a pair of triangles that make an upright rectangle as one rectangle (far
// cheaper to set up), but only when the draw's index count is a multiple of
// 6 and the pair starts at an even triangle. So draws are at most this many
// indices (a multiple of 6), each starting at its lowest vertex, and quads
// are kept on even triangles with empty triangles between. (Textured
// rectangles rasterise half again as slowly from draws of 2,000 indices or
// more: measured, not understood.)
constexpr uint32_t DRAW_INDICES = 1020;

// The layer is laid over the frame, or drawn straight, by tiles of this
// many pixels; tiles that hold nothing of it are not touched.
constexpr int TILE = 32;

struct TileGrid {
    int tx = 0, ty = 0;
    void size_for(int W, int H) {
        tx = W > 0 ? (W + TILE - 1) / TILE : 0;
        ty = H > 0 ? (H + TILE - 1) / TILE : 0;
    }
    size_t count() const { return size_t(tx) * size_t(ty); }
};

struct TexRecord {
    const Texture* texture = nullptr;
    uint64_t version = 0;  // the version its copies hold
    // Its own GL texture (made when a draw needs it).
    GLuint name = 0;
    int w = 0, h = 0;
    uint64_t sampling = 0;
    // Its spot on a page, if any.
    int page_set = 0, page = -1;
    int px = 0, py = 0, pw = 0, ph = 0;
    // Whether every texel is opaque, for the version it was read from.
    bool opaque = false;
    uint64_t opaque_version = UINT64_MAX;
    // Whether every texel is clear, opaque or white (see texel_for_pixel), likewise.
    bool tint_exact = false;
    uint64_t tint_version = UINT64_MAX;
};

std::mutex released_mutex;
std::vector<uint64_t> released_ids;

// Scratch that only grows and is never cleared or zero-filled: every part
// writes each element before it reads it.
template <class T>
struct Scratch {
    std::unique_ptr<T[]> items;
    size_t capacity = 0;
    T* reserve(size_t n) {
        if (n > capacity) {
            capacity = std::max(n, capacity + capacity / 2);
            items.reset(new T[capacity]);
        }
        return items.get();
    }
};

// The process's CPU seconds once everything sent to GL so far is drawn.
double finished_cpu() {
    glFinish();
    return FrameProfile::process_cpu_seconds();
}

// c × a / 255, rounded to nearest.
uint8_t premultiply(uint8_t c, uint8_t a) {
    unsigned t = unsigned(c) * a + 128u;
    return uint8_t((t + (t >> 8)) >> 8);
}

}  // namespace

struct GlCanvas::State {
    Program fast[VARIANTS];
    bool fast_tried[VARIANTS] = {};
    std::unordered_map<uint64_t, Program> materials;  // by material id
    std::unordered_map<uint64_t, uint64_t> material_versions;
    std::unordered_map<uint64_t, TexRecord> textures;  // by texture id
    // Page sets by filter: 0 linear, 1 nearest.
    TexturePages pages[2] = {TexturePages(PAGE_SIZE, MAX_PAGES, PAGE_MAX_SIDE),
                             TexturePages(PAGE_SIZE, MAX_PAGES, PAGE_MAX_SIDE)};
    std::vector<GLuint> page_names[2];
    GLuint raw_vbo = 0, raw_ibo = 0, white = 0;
    GLint max_attribs = 8;
    bool has_vao = false, has_fbo = false, has_mipmap_gen = false;
    bool has_glsl130 = false;
    bool ok = false;

    // Scratch of a frame.
    Scratch<GpuVertex> vertices;
    Scratch<uint32_t> indices;
    Scratch<uint16_t> draw_indices;  // `indices` cut into draws, each from its lowest vertex
    // Per converted triangle: whether it lets what is under it show, and its pixels.
    Scratch<uint8_t> tri_blend;
    Scratch<uint8_t> tri_solid;  // half of an untextured upright rectangle (see split_solid)
    Scratch<uint8_t> tri_rows;   // half of a picture drawn texel for pixel (see texel_for_pixel)
    Scratch<float> tri_area;
    Scratch<float> tri_filled;
    Scratch<uint32_t> tri_frame_index;  // where the triangle is in the frame's indices
    std::vector<uint32_t> vmap;    // frame vertex -> its copy in `vertices`
    std::vector<uint32_t> vkey;    // which part made that copy, and how: serial << 2 | Tag
    uint32_t part_serial = 0;

    // The frame being drawn, between begin() and end().
    struct Pass {
        unsigned framebuffer = 0;  // what the frame is drawn into
        int width = 0, height = 0;
        uint32_t next_index = 0;  // the frame's first index not drawn yet
        size_t part = 0;        // parts drawn, each from its own buffers
        uint32_t since_flush = 0;
        uint32_t runs = 0;      // fast runs drawn
        GLuint program = 0;
        bool scissor = false;
        bool blending = true;
    } pass;
    struct PartBuffers {
        GLuint vbo = 0, ibo = 0;
        size_t vbo_bytes = 0, ibo_bytes = 0;
    };
    std::vector<PartBuffers> part_buffers;
    // A layer that keeps its picture (see GlCanvas::set_retaining).
    struct Retained {
        const void* layer = nullptr;
        GLuint fbo = 0, texture = 0;
        int w = 0, h = 0;
        bool valid = false;   // the texture holds `shown`
        uint64_t draws = 0;   // times it was drawn
        uint64_t probed = 0;  // drawn straight: the draw `shown` was last taken in
        bool direct = false;  // drawn straight into the frame while it changes all over
        int busy = 0, calm = 0;  // frames in a row that changed over most of it, or little
        uint64_t seen = 0;       // the pass it was last drawn in
        CanvasFrame shown, now, part;  // the layer alone, last frame and this one
        std::vector<uint64_t> shown_signatures, now_signatures;
        TileGrid grid;
        std::vector<uint8_t> cover;   // per tile: it holds anything of the layer
        // Per tile: the texture does not hold it, it is drawn straight
        // (while it keeps changing); the pass it last changed in.
        std::vector<uint8_t> stale;
        std::vector<uint64_t> changed, now_changed;
        int64_t cover_area = 0;
        std::vector<PixelRect> rects;  // scratch
        FrameDamage part_damage;       // scratch
    };
    std::vector<std::unique_ptr<Retained>> retained;
    bool retained_failed = false;  // no framebuffer could be made: layers are drawn straight
    uint64_t pass_serial = 0;
    GLuint composite_vbo = 0, composite_ibo = 0;
    size_t composite_vbo_bytes = 0;
    std::vector<GpuVertex> composite_vertices;
    void drop_retained(Retained& r);
    std::vector<uint8_t> buffer;   // texels on their way up (see upload_rect)
    size_t uploaded = 0;           // bytes this frame
    std::vector<const TexRecord*> slot_records;

    Program* fast_program(int variant);
    void sync(const Texture* t, TexRecord& r);
    GLuint own_copy(const Texture* t, TexRecord& r);
    bool on_page(const Texture* t, TexRecord& r);
    bool opaque(const Texture* t, TexRecord& r);
    bool tint_exact(const Texture* t, TexRecord& r);
    void upload_to_page(const Texture* t, const TexRecord& r);
    void upload_rect(const Image& img, int x, int y, int w, int h);
    void trim_scratch();
    GLuint page_name(int set, int page);
};

GlCanvas::GlCanvas() : s_(std::make_unique<State>()) {}

GlCanvas::~GlCanvas() {
    Texture::set_release_hook(nullptr);
    // The GL objects go with the context; nothing to delete without one.
}

Program* GlCanvas::State::fast_program(int v) {
    if (!fast_tried[v]) {
        fast_tried[v] = true;
        std::string err;
        std::string d = variant_defines(v, has_glsl130);
        if (!link(fast[v], d + FAST_VERTEX_SRC, d + FAST_FRAGMENT_SRC, err)) {
            log::error("canvas: the GL canvas shader failed: " + err);
            fast[v].id = 0;
        }
    }
    return fast[v].id ? &fast[v] : nullptr;
}

bool GlCanvas::init() {
#if defined(__GLIBC__)
    // Software GL allocates and frees its vertex and bin memory every frame;
    // with the default limits the heap is handed back to the system and
    // faulted in again each time, a few milliseconds a frame.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
    int ver = epoxy_gl_version();
    s_->has_vao = ver >= 30 || epoxy_has_gl_extension("GL_ARB_vertex_array_object");
    s_->has_fbo = ver >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
    s_->has_mipmap_gen = s_->has_fbo;
    s_->has_glsl130 = glsl_version() >= 130;
    // PZ_RETAIN_LAYERS=0 draws every layer straight, for comparing.
    if (const char* e = std::getenv("PZ_RETAIN_LAYERS")) retaining_ = std::atoi(e) != 0;
    // The common kinds are made now, not in the middle of a frame.
    for (int v : {0, int(TEXTURED), int(DISC), TEXTURED | DISC, TEXTURED | ROWS}) {
        if (!s_->fast_program(v)) return false;
    }
    glGenBuffers(1, &s_->raw_vbo);
    glGenBuffers(1, &s_->raw_ibo);
    glGenTextures(1, &s_->white);
    glBindTexture(GL_TEXTURE_2D, s_->white);
    uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_->max_attribs);
    if (s_->max_attribs > 32) s_->max_attribs = 32;
    Texture::set_release_hook([](uint64_t id) {
        std::lock_guard lock(released_mutex);
        released_ids.push_back(id);
    });
    s_->ok = true;
    return true;
}

namespace {

void apply_sampling(const Texture& t) {
    bool mip = t.mipmaps();
    bool lin = t.filter() == TextureFilter::Linear;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mip ? (lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (lin ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, lin ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Brings the texture's copies up to its current version.
void GlCanvas::State::sync(const Texture* t, TexRecord& r) {
    r.texture = t;
    if (r.version == t->version()) return;
    Texture::Dirty d = const_cast<Texture*>(t)->take_dirty();
    const Image& img = t->image();
    if (r.name) {
        glBindTexture(GL_TEXTURE_2D, r.name);
        if (d.whole || r.w != img.width || r.h != img.height || r.version == 0) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            upload_rect(img, 0, 0, img.width, img.height);
        } else if (d.row_count > 0 && d.col_count > 0) {
            upload_rect(img, d.first_col, d.first_row, d.col_count, d.row_count);
        }
        r.w = img.width;
        r.h = img.height;
        if (t->mipmaps() && has_mipmap_gen) glGenerateMipmap(GL_TEXTURE_2D);
        r.sampling = 0;
    }
    if (r.page >= 0) {
        // A picture that changed size looks for a new spot when next drawn.
        if (r.pw != img.width || r.ph != img.height || t->mipmaps()) r.page = -1;
        else upload_to_page(t, r);
    }
    r.version = t->version();
}

GLuint GlCanvas::State::own_copy(const Texture* t, TexRecord& r) {
    sync(t, r);
    if (!r.name) {
        glGenTextures(1, &r.name);
        glBindTexture(GL_TEXTURE_2D, r.name);
        const Image& img = t->image();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        upload_rect(img, 0, 0, img.width, img.height);
        r.w = img.width;
        r.h = img.height;
        if (t->mipmaps() && has_mipmap_gen) glGenerateMipmap(GL_TEXTURE_2D);
        r.sampling = 0;
    } else {
        glBindTexture(GL_TEXTURE_2D, r.name);
    }
    if (r.sampling != t->sampling_version()) {
        apply_sampling(*t);
        r.sampling = t->sampling_version();
    }
    return r.name;
}

GLuint GlCanvas::State::page_name(int set, int page) {
    auto& names = page_names[set];
    while (int(names.size()) <= page) {
        GLuint n = 0;
        glGenTextures(1, &n);
        glBindTexture(GL_TEXTURE_2D, n);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, PAGE_SIZE, PAGE_SIZE, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        GLint f = set == 0 ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        std::vector<uint32_t> white(size_t(TexturePages::WHITE_SIDE) * TexturePages::WHITE_SIDE, 0xFFFFFFFFu);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TexturePages::WHITE_SIDE, TexturePages::WHITE_SIDE, GL_BGRA,
                        GL_UNSIGNED_BYTE, white.data());
        names.push_back(n);
    }
    return names[size_t(page)];
}

// A rectangle of the picture into the bound texture, a strip at a time, so
// that the scratch stays small whatever the size of the texture. Software GL
// keeps texels in the order it was handed them and samples only BGRA texels
// on its fast paths, so every copy goes up in that order.
void GlCanvas::State::upload_rect(const Image& img, int x, int y, int w, int h) {
    constexpr int STRIP_TEXELS = 64 * 1024;
    if (w <= 0 || h <= 0) return;
    const int rows = std::max(1, STRIP_TEXELS / w);
    for (int y0 = y; y0 < y + h; y0 += rows) {
        const int n = std::min(rows, y + h - y0);
        buffer.resize(size_t(w) * n * 4);
        uint8_t* out = buffer.data();
        for (int row = y0; row < y0 + n; ++row) {
            const uint8_t* in = &img.rgba[(size_t(row) * img.width + x) * 4];
            for (int c = 0; c < w; ++c, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y0, w, n, GL_BGRA, GL_UNSIGNED_BYTE, buffer.data());
        uploaded += buffer.size();
    }
    trim_scratch();
}

// The scratch keeps no more than a strip between uploads.
void GlCanvas::State::trim_scratch() {
    constexpr size_t KEEP = 256u << 10;
    if (buffer.capacity() > KEEP) std::vector<uint8_t>().swap(buffer);
}

// The picture and its gutter (its edge texels repeated) at its spot.
void GlCanvas::State::upload_to_page(const Texture* t, const TexRecord& r) {
    const Image& img = t->image();
    int w = img.width, h = img.height, W = w + 2, H = h + 2;
    buffer.resize(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y) {
        int sy = std::clamp(y - 1, 0, h - 1);
        const uint8_t* src = &img.rgba[size_t(sy) * w * 4];
        uint8_t* dst = &buffer[size_t(y) * W * 4];
        std::memcpy(dst, src, 4);
        std::memcpy(dst + 4, src, size_t(w) * 4);
        std::memcpy(dst + size_t(W - 1) * 4, src + size_t(w - 1) * 4, 4);
    }
    glBindTexture(GL_TEXTURE_2D, page_name(r.page_set, r.page));
    for (size_t i = 0; i < buffer.size(); i += 4) std::swap(buffer[i], buffer[i + 2]);  // BGRA, see upload_rect
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.px - 1, r.py - 1, W, H, GL_BGRA, GL_UNSIGNED_BYTE, buffer.data());
    uploaded += buffer.size();
    trim_scratch();
}

// Whether the texture is on a page now (placing it there if it may be).
bool GlCanvas::State::on_page(const Texture* t, TexRecord& r) {
    if (t->native() || t->mipmaps() || !pages[0].fits(t->width(), t->height())) return false;
    sync(t, r);
    int set = t->filter() == TextureFilter::Linear ? 0 : 1;
    if (r.page >= 0 && r.page_set == set) {
        pages[set].use(r.page);
        return true;
    }
    int cleared = -1;
    TexturePages::Spot spot = pages[set].place(t->width(), t->height(), cleared);
    if (cleared >= 0) {
        for (auto& [id, other] : textures)
            if (other.page_set == set && other.page == cleared) other.page = -1;
    }
    if (spot.page < 0) {
        r.page = -1;
        return false;
    }
    r.page_set = set;
    r.page = spot.page;
    r.px = spot.x;
    r.py = spot.y;
    r.pw = t->width();
    r.ph = t->height();
    upload_to_page(t, r);
    return true;
}

bool GlCanvas::State::opaque(const Texture* t, TexRecord& r) {
    if (r.opaque_version != t->version()) {
        const std::vector<uint8_t>& texels = t->image().rgba;
        bool all = !texels.empty();
        for (size_t i = 3; all && i < texels.size(); i += 4) all = texels[i] == 255;
        r.opaque = all;
        r.opaque_version = t->version();
    }
    return r.opaque;
}

bool GlCanvas::State::tint_exact(const Texture* t, TexRecord& r) {
    if (r.tint_version != t->version()) {
        const std::vector<uint8_t>& texels = t->image().rgba;
        bool all = !texels.empty();
        for (size_t i = 0; all && i < texels.size(); i += 4) {
            const uint8_t a = texels[i + 3];
            all = a == 0 || a == 255 || (texels[i] == 255 && texels[i + 1] == 255 && texels[i + 2] == 255);
        }
        r.tint_exact = all;
        r.tint_version = t->version();
    }
    return r.tint_exact;
}

namespace {

// One draw of the fast programs: a range of the converted indices.
struct Run {
    uint32_t first = 0, count = 0;
    int variant = 0;      // TEXTURED and RAW; DISC is added from `disc`
    GLuint texture = 0;
    bool page = false;    // the texture is a page: untextured geometry may join
    bool disc = false;
    bool rows = false;    // every triangle is of a picture drawn texel for pixel (ROWS)
    // Some triangle lets what is under it show; the others are drawn without
    // blending, which software GL then spares reading what is there.
    bool blend = false;
    uint32_t batch = 0;
    float area = 0;       // pixels, for the untextured runs that may join a page
    double filled = 0;    // pixels on screen, clipped (only when counting)
    // Untextured triangles at the end of a textured run, which leave it when many.
    uint32_t tail_first = 0;
    float tail_area = 0;
    double tail_filled = 0;
    bool tail_disc = false, tail_blend = false;
};

// How a vertex was converted; a copy is shared only by triangles of one kind.
enum Tag : uint8_t { TAG_NONE = 0, TAG_PLAIN = 1, TAG_PAGE = 2, TAG_OWN = 3 };

// Ends a textured run's untextured tail: it stays when small, else it
// becomes an untextured run of its own.
void close_tail(std::vector<Run>& runs) {
    Run& r = runs.back();
    if (!(r.variant & TEXTURED) || r.tail_area <= 0) return;
    if (r.tail_area <= SOLID_SPLIT_AREA) {
        r.disc |= r.tail_disc;
        r.blend |= r.tail_blend;
        r.tail_area = 0;
        r.tail_filled = 0;
        return;
    }
    Run tail;
    tail.first = r.tail_first;
    tail.count = r.first + r.count - r.tail_first;
    tail.disc = r.tail_disc;
    tail.blend = r.tail_blend;
    tail.batch = r.batch;
    tail.area = r.tail_area;
    tail.filled = r.tail_filled;
    r.count = r.tail_first - r.first;
    r.area -= r.tail_area;
    r.filled -= r.tail_filled;
    r.tail_area = 0;
    r.tail_filled = 0;
    runs.push_back(tail);
}

// Software GL reads the pixel under every blended fragment. A run with any
// see-through triangle is blended whole, so the opaque stretches in it that
// are large enough to pay for a draw of their own leave it (in order: the
// picture stays the same).
void split_blending(std::vector<Run>& runs, const uint8_t* blend, const float* area, const float* filled) {
    std::vector<Run> out;
    bool any = false;
    for (const Run& r : runs) {
        if (!r.blend || r.count < 6) continue;
        // Opaque stretches worth a draw of their own?
        float stretch = 0;
        bool worth = false;
        for (uint32_t t = r.first / 3; t < (r.first + r.count) / 3 && !worth; ++t) {
            stretch = blend[t] ? 0 : stretch + area[t];
            worth = stretch > OPAQUE_SPLIT_AREA;
        }
        any |= worth;
    }
    if (!any) return;
    out.reserve(runs.size() + 8);
    for (const Run& r : runs) {
        if (!r.blend || r.count < 6) {
            out.push_back(r);
            continue;
        }
        // Stretches of one blending; opaque ones too small to pay join the blended around them.
        const uint32_t t0 = r.first / 3, t1 = (r.first + r.count) / 3;
        std::vector<std::pair<uint32_t, bool>> cuts;  // first triangle, blended
        uint32_t t = t0;
        while (t < t1) {
            uint32_t e = t;
            float a = 0;
            while (e < t1 && bool(blend[e]) == bool(blend[t])) a += area[e++];
            const bool blended = blend[t] || a <= OPAQUE_SPLIT_AREA;
            if (cuts.empty() || cuts.back().second != blended) cuts.push_back({t, blended});
            t = e;
        }
        for (size_t k = 0; k < cuts.size(); ++k) {
            Run piece = r;
            const uint32_t first = cuts[k].first, end = k + 1 < cuts.size() ? cuts[k + 1].first : t1;
            piece.first = first * 3;
            piece.count = (end - first) * 3;
            piece.blend = cuts[k].second;
            piece.area = 0;
            piece.filled = 0;
            for (uint32_t i = first; i < end; ++i) {
                piece.area += area[i];
                piece.filled += filled[i];
            }
            out.push_back(piece);
        }
    }
    runs.swap(out);
}

bool want_raw(const CanvasVertex& v) { return v.mode == uint8_t(BlendMode::Premultiplied); }

// Whether a textured quad (corners a, b, c, d as converted, coordinates in
// a texture of tw × th texels) lays its texels on the pixels one for one:
// upright, unflipped, at whole pixels and whole texels. Software GL's 8-bit
// rectangle path then fetches the very texels the full path's filter would
// (it treats such sampling as nearest), and comes out the same where the
// shader rounds once: premultiplied pictures, and straight ones whose texels
// are all clear, opaque or white (premultiplying those in 8 bits is exact);
// other straight texels times a colour round twice, up to 3 levels off.
bool texel_for_pixel(const GpuVertex* const q[4], float tw, float th) {
    // Texture coordinates are fractions of the texture, so a whole texel
    // inside it comes back a few millionths off once multiplied out; that
    // far off, the filter's weights still round to the one texel.
    auto whole = [](float a, float& w) {
        w = std::round(a);
        return std::abs(a - w) <= 1.0f / 4096.0f;
    };
    float du = 0, dv = 0;
    if (!whole(q[0]->u * tw - q[0]->x, du) || !whole(q[0]->v * th - q[0]->y, dv)) return false;
    for (int k = 0; k < 4; ++k) {
        const GpuVertex& g = *q[k];
        if (g.x != std::floor(g.x) || g.y != std::floor(g.y)) return false;
        float eu = 0, ev = 0;
        if (!whole(g.u * tw - g.x, eu) || !whole(g.v * th - g.y, ev) || eu != du || ev != dv) return false;
    }
    // Upright: corners on two columns and two rows (a texel step per pixel then holds both ways).
    return (q[0]->x == q[3]->x && q[1]->x == q[2]->x && q[0]->y == q[1]->y && q[2]->y == q[3]->y) ||
           (q[0]->y == q[3]->y && q[1]->y == q[2]->y && q[0]->x == q[1]->x && q[2]->x == q[3]->x);
}

// Software GL draws a 64 × 64 tile whose every draw since the last flush is
// an upright rectangle with its rectangle rasteriser, and there an
// untextured rectangle in 8-bit fixed point at about a third of the cost,
// to the same pixels (see raster_bins.hpp). Untextured rectangles riding
// along in a textured run or a run with discs get that run's program,
// which has no such form, so large stretches of them leave it for the
// untextured program (in order: the picture stays the same).
void split_solid(std::vector<Run>& runs, const uint8_t* solid, const uint8_t* blend, const float* area,
                 const float* filled) {
    auto worth = [&](const Run& r) {
        if (!((r.variant & TEXTURED) || r.disc) || r.count < 6) return false;
        float stretch = 0;
        for (uint32_t t = r.first / 3; t < (r.first + r.count) / 3; ++t) {
            stretch = solid[t] ? stretch + area[t] : 0;
            if (stretch > SOLID_RECT_SPLIT_AREA) return true;
        }
        return false;
    };
    if (std::none_of(runs.begin(), runs.end(), worth)) return;
    std::vector<Run> out;
    out.reserve(runs.size() + 8);
    for (const Run& r : runs) {
        if (!worth(r)) {
            out.push_back(r);
            continue;
        }
        const uint32_t t0 = r.first / 3, t1 = (r.first + r.count) / 3;
        auto piece = [&](uint32_t first, uint32_t end, bool plain) {
            Run p = r;
            p.first = first * 3;
            p.count = (end - first) * 3;
            if (plain) {
                p.variant = 0;
                p.texture = 0;
                p.page = false;
                p.disc = false;
            }
            p.blend = false;
            p.area = 0;
            p.filled = 0;
            for (uint32_t i = first; i < end; ++i) {
                p.blend |= blend[i] != 0;
                p.area += area[i];
                p.filled += filled[i];
            }
            out.push_back(p);
        };
        uint32_t rest = t0;  // the first triangle not yet in a piece
        for (uint32_t t = t0; t < t1;) {
            if (!solid[t]) {
                ++t;
                continue;
            }
            uint32_t e = t;
            float a = 0;
            while (e < t1 && solid[e]) a += area[e++];
            if (a > SOLID_RECT_SPLIT_AREA) {
                if (rest < t) piece(rest, t, false);
                piece(t, e, true);
                rest = e;
            }
            t = e;
        }
        if (rest < t1) piece(rest, t1, false);
    }
    runs.swap(out);
}

}  // namespace

void GlCanvas::render(const CanvasFrame& frame, Color clear) {
    begin(frame.width, frame.height, clear);
    draw_upto(frame, frame.indices.size());
    end();
}

void GlCanvas::begin(int width, int height, Color clear) { begin_into(0, width, height, clear, nullptr); }

void GlCanvas::begin_part(int width, int height, Color clear, const std::vector<PixelRect>& redraw) {
    begin_into(0, width, height, clear, &redraw);
}

void GlCanvas::begin_into(unsigned framebuffer, int width, int height, Color clear,
                          const std::vector<PixelRect>* redraw) {
    auto t0 = std::chrono::steady_clock::now();
    draw_calls_ = 0;
    seconds_ = 0;
    pixels_drawn_ = pixels_blended_ = 0;
    bins_.begin(width, height);
    run_times_.clear();
    s_->uploaded = 0;
    if (!s_->ok) return;
    State& s = *s_;
    s.pass = State::Pass{};
    s.pass.framebuffer = framebuffer;
    s.pass.width = width;
    s.pass.height = height;
    layer_stats_ = LayerStats{};
    ++s.pass_serial;
    // A layer not drawn for a while (its page closed) lets its texture go.
    constexpr uint64_t FORGET_AFTER = 600;
    for (size_t i = 0; i < s.retained.size();) {
        if (s.pass_serial - s.retained[i]->seen > FORGET_AFTER) {
            s.drop_retained(*s.retained[i]);
            s.retained.erase(s.retained.begin() + long(i));
        } else {
            ++i;
        }
    }
    // Vertex copies are known by the part that made them; the count starts over before it wraps.
    if (s.part_serial > (UINT32_MAX >> 3)) {
        s.part_serial = 0;
        std::fill(s.vkey.begin(), s.vkey.end(), 0u);
    }
    {
        std::vector<uint64_t> gone;
        {
            std::lock_guard lock(released_mutex);
            gone.swap(released_ids);
        }
        for (uint64_t id : gone) {
            auto it = s.textures.find(id);
            if (it == s.textures.end()) continue;
            if (it->second.name) glDeleteTextures(1, &it->second.name);
            s.textures.erase(it);
        }
    }
    s.pages[0].begin_frame();
    s.pages[1].begin_frame();

    // The whole state this pass relies on, whatever ran before it.
    if (s.has_fbo) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (s.has_vao) glBindVertexArray(0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    if (redraw && !redraw->empty()) {
        glEnable(GL_SCISSOR_TEST);
        for (const PixelRect& r : *redraw) {
            glScissor(r.x, height - (r.y + r.h), r.w, r.h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));
    glActiveTexture(GL_TEXTURE0);
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Draws the frame's triangles from the last one drawn up to `end_index`, as
// one part: converted, uploaded to the part's own buffers, drawn and flushed,
// so that software GL rasterises it while the next part is made.
void GlCanvas::draw_range(const CanvasFrame& frame, uint32_t from, uint32_t upto) {
    State& s = *s_;
    State::Pass& pass = s.pass;
    if (upto <= from) return;
    // The batches the part reaches into, and each one's share of it.
    uint32_t first_batch = 0, end_batch = 0;
    while (first_batch < frame.batches.size() &&
           frame.batches[first_batch].first_index + frame.batches[first_batch].index_count <= from)
        ++first_batch;
    end_batch = first_batch;
    while (end_batch < frame.batches.size() && frame.batches[end_batch].first_index < upto) ++end_batch;
    auto share = [&](const CanvasBatch& b) {
        uint32_t lo = std::max(b.first_index, from), hi = std::min(b.first_index + b.index_count, upto);
        return std::pair{lo, std::max(lo, hi)};
    };

    // The batches become runs of the fast programs; batches with a shader
    // material keep the frame's own vertices.
    std::vector<Run> runs;
    // A part makes at most one vertex copy per index it reads.
    GpuVertex* const vout = s.vertices.reserve(upto - from);
    uint32_t* const iout = s.indices.reserve(upto - from);
    uint8_t* const tblend = s.tri_blend.reserve((upto - from) / 3 + 1);
    uint8_t* const tsolid = s.tri_solid.reserve((upto - from) / 3 + 1);
    uint8_t* const trows = s.tri_rows.reserve((upto - from) / 3 + 1);
    float* const tarea = s.tri_area.reserve((upto - from) / 3 + 1);
    float* const tfilled = s.tri_filled.reserve((upto - from) / 3 + 1);
    uint32_t* const tframe = s.tri_frame_index.reserve((upto - from) / 3 + 1);
    uint32_t nvert = 0, nidx = 0;
    const size_t nv = frame.vertices.size();
    if (s.vmap.size() < nv) {
        s.vmap.resize(nv, 0);
        s.vkey.resize(nv, 0);
    }
    const uint32_t serial = ++s.part_serial;
    bool any_material = false;

    for (uint32_t bi = first_batch; bi < end_batch; ++bi) {
        const CanvasBatch& b = frame.batches[bi];
        const auto [lo, hi] = share(b);
        if (hi <= lo) continue;
        if (b.material) {
            any_material = true;
            continue;
        }
        // Where each of the batch's textures is; slot 0 is untextured.
        struct Slot {
            const Texture* texture = nullptr;
            TexRecord* rec = nullptr;
            GLuint name = 0;     // the page, or a texture drawn by the GPU
            GLuint own = 0;      // its own copy, once a triangle needed it
            bool page = false;
            int8_t opaque = -1;  // every texel opaque (-1: not looked at yet)
            int8_t tint = -1;    // every texel clear, opaque or white (likewise)
            float u0 = 0, v0 = 0, su = 1, sv = 1;
            const Texture::NativeRect* part = nullptr;  // a GPU-drawn picture in part of its texture
        };
        Slot slots[CanvasBatch::MAX_TEXTURE_SLOTS + 1];
        const PixelRect window{0, 0, pass.width, pass.height};
        const PixelRect counted_clip = b.clip ? overlap(window, *b.clip) : window;
        for (int i = 0; i < b.texture_count && i < CanvasBatch::MAX_TEXTURE_SLOTS; ++i) {
            const Texture* t = b.textures[i];
            if (!t || (!t->native() && t->empty())) continue;  // drawn white, as untextured
            Slot& sl = slots[i + 1];
            sl.texture = t;
            if (t->native()) {
                sl.name = t->native();
                if (!t->native_rect().whole()) sl.part = &t->native_rect();
                continue;
            }
            sl.rec = &s.textures[t->id()];
            if (s.on_page(t, *sl.rec)) {
                const TexRecord& r = *sl.rec;
                sl.page = true;
                sl.name = s.page_name(r.page_set, r.page);
                sl.u0 = float(r.px) / PAGE_SIZE;
                sl.v0 = float(r.py) / PAGE_SIZE;
                sl.su = float(r.pw) / PAGE_SIZE;
                sl.sv = float(r.ph) / PAGE_SIZE;
            }
        }
        // A vertex is converted once for each kind of use in a part.
        auto put = [&](uint32_t k, Tag tag, const Slot& sl) -> uint32_t {
            const uint32_t key = serial << 2 | tag;
            if (s.vkey[k] == key) return s.vmap[k];
            const CanvasVertex& v = frame.vertices[k];
            GpuVertex& g = vout[nvert];
            g.x = v.x;
            g.y = v.y;
            g.r = premultiply(v.r, v.a);
            g.g = premultiply(v.g, v.a);
            g.b = premultiply(v.b, v.a);
            g.a = v.mode == uint8_t(BlendMode::Add) ? 0 : v.a;
            g.du = g.dv = 0;
            g.rim = HARD_RIM;
            if (v.slot == SLOT_DISC_SMOOTH || v.slot == SLOT_DISC_HARD) {
                g.u = g.v = WHITE_UV;
                g.du = v.u;
                g.dv = v.v;
                // Half the rim's radius in pixels (it arrives in quarter pixels).
                if (v.slot == SLOT_DISC_SMOOTH) g.rim = std::max(0.5f, float(v.rim) * 0.125f);
            } else if (tag == TAG_PAGE) {
                g.u = sl.u0 + v.u * sl.su;
                g.v = sl.v0 + v.v * sl.sv;
            } else if (tag == TAG_OWN && sl.part) {
                g.u = sl.part->u0 + v.u * sl.part->su;
                g.v = sl.part->v0 + v.v * sl.part->sv;
            } else if (tag == TAG_OWN) {
                g.u = v.u;
                g.v = v.v;
            } else {
                g.u = g.v = WHITE_UV;
            }
            s.vmap[k] = nvert;
            s.vkey[k] = key;
            return nvert++;
        };
        // A quad as the tessellator makes it, (a, b, c) then (a, c, d), is
        // taken whole; anything else a triangle at a time.
        for (uint32_t i = lo; i + 2 < hi;) {
            const uint32_t* fi = &frame.indices[i];
            const bool quad = i + 5 < hi && fi[3] == fi[0] && fi[4] == fi[2] && fi[0] < nv && fi[1] < nv &&
                              fi[2] < nv && fi[5] < nv;
            i += quad ? 6 : 3;
            const uint32_t ix[4] = {fi[0], fi[1], fi[2], quad ? fi[5] : fi[2]};
            if (ix[0] >= nv || ix[1] >= nv || ix[2] >= nv) continue;
            const CanvasVertex& v0 = frame.vertices[ix[0]];
            const CanvasVertex& v1 = frame.vertices[ix[1]];
            const CanvasVertex& v2 = frame.vertices[ix[2]];
            const CanvasVertex& v3 = frame.vertices[ix[3]];
            const uint8_t slot = v0.slot;
            const bool disc = slot == SLOT_DISC_SMOOTH || slot == SLOT_DISC_HARD;
            Slot& sl = slots[!disc && slot <= CanvasBatch::MAX_TEXTURE_SLOTS ? slot : 0];
            const bool textured = sl.texture != nullptr;
            Tag tag = !textured ? TAG_PLAIN : sl.page ? TAG_PAGE : TAG_OWN;
            GLuint name = sl.name;
            if (tag == TAG_PAGE) {
                // Coordinates past the picture's edge would read its neighbours on the page.
                for (const CanvasVertex* v : {&v0, &v1, &v2, &v3}) {
                    if (v->u < -1e-4f || v->u > 1.0001f || v->v < -1e-4f || v->v > 1.0001f) tag = TAG_OWN;
                }
            }
            if (tag == TAG_OWN && sl.rec) {
                if (!sl.own) sl.own = s.own_copy(sl.texture, *sl.rec);
                name = sl.own;
            }
            // Blending changes nothing where the triangle covers all it touches.
            bool see_through = disc || v0.mode == uint8_t(BlendMode::Add) || v0.a < 255 || v1.a < 255 ||
                               v2.a < 255 || v3.a < 255;
            if (!see_through && textured) {
                if (sl.opaque < 0) sl.opaque = sl.rec && s.opaque(sl.texture, *sl.rec) ? 1 : 0;
                see_through = sl.opaque == 0;
            }
            const float area = 0.5f * (std::abs((v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y)) +
                                       std::abs((v2.x - v0.x) * (v3.y - v0.y) - (v3.x - v0.x) * (v2.y - v0.y)));
            double filled = 0;
            if (fill_counting_) {
                const float xs[3] = {v0.x, v1.x, v2.x}, ys[3] = {v0.y, v1.y, v2.y};
                filled = triangle_area_in(xs, ys, counted_clip);
                if (quad) {
                    const float xq[3] = {v0.x, v2.x, v3.x}, yq[3] = {v0.y, v2.y, v3.y};
                    filled += triangle_area_in(xq, yq, counted_clip);
                }
            }
            Run* cur = !runs.empty() && runs.back().batch == bi ? &runs.back() : nullptr;
            auto start_run = [&](int variant, GLuint texture, bool page) {
                if (cur) close_tail(runs);
                Run r;
                r.first = nidx;
                r.variant = variant;
                r.texture = texture;
                r.page = page;
                r.disc = disc;
                r.blend = see_through;
                r.batch = bi;
                r.area = area;
                runs.push_back(r);
            };
            if (!textured) {
                if (cur && !(cur->variant & TEXTURED)) {
                    cur->disc |= disc;
                    cur->blend |= see_through;
                    cur->area += area;
                } else if (cur && cur->page) {
                    if (cur->tail_area <= 0) {
                        cur->tail_first = nidx;
                        cur->tail_disc = false;
                        cur->tail_blend = false;
                        cur->tail_filled = 0;
                    }
                    cur->tail_area += area;
                    cur->tail_filled += filled;
                    cur->tail_disc |= disc;
                    cur->tail_blend |= see_through;
                    cur->area += area;
                } else {
                    start_run(0, 0, false);
                }
            } else {
                const int want = TEXTURED | (v0.mode == uint8_t(BlendMode::Premultiplied) ? RAW : 0);
                const bool page = tag == TAG_PAGE;
                if (cur && cur->variant == want && cur->texture == name) {
                    cur->disc |= cur->tail_disc;
                    cur->blend |= cur->tail_blend | see_through;
                    cur->tail_area = 0;
                    cur->tail_filled = 0;
                    cur->tail_disc = false;
                    cur->tail_blend = false;
                    cur->area += area;
                } else if (cur && !(cur->variant & TEXTURED) && page && cur->area <= SOLID_SPLIT_AREA) {
                    // A little untextured geometry before it reads the page's white.
                    cur->variant = want;
                    cur->texture = name;
                    cur->page = true;
                    cur->blend |= see_through;
                    cur->area += area;
                } else {
                    start_run(want, name, page);
                }
            }

            const uint32_t a = put(ix[0], tag, sl), b = put(ix[1], tag, sl), c = put(ix[2], tag, sl);
            // Both halves of a quad carry its blending; its area and pixels ride on the first.
            tblend[nidx / 3] = see_through;
            tarea[nidx / 3] = area;
            tfilled[nidx / 3] = float(filled);
            tframe[nidx / 3] = i - (quad ? 6 : 3);
            iout[nidx] = a;
            iout[nidx + 1] = b;
            iout[nidx + 2] = c;
            nidx += 3;
            if (quad) {
                tblend[nidx / 3] = see_through;
                tarea[nidx / 3] = 0;
                tfilled[nidx / 3] = 0;
                tframe[nidx / 3] = i - 3;
                iout[nidx] = a;
                iout[nidx + 1] = c;
                iout[nidx + 2] = put(ix[3], tag, sl);
                nidx += 3;
            }
            bool solid = false;
            if (quad && !textured && !disc) {
                float pos[6][2], colour[6 * 4], box[4];
                for (int k = 0; k < 6; ++k) {
                    const GpuVertex& g = vout[iout[nidx - 6 + k]];
                    pos[k][0] = g.x;
                    pos[k][1] = g.y;
                    const uint8_t rgba[4] = {g.r, g.g, g.b, g.a};
                    for (int ch = 0; ch < 4; ++ch) colour[k * 4 + ch] = float(rgba[ch]);
                }
                solid = RasterBins::upright_rectangle(pos, colour, 4, box);
            }
            tsolid[nidx / 3 - 1] = solid;
            if (quad) tsolid[nidx / 3 - 2] = solid;
            // Untextured geometry in a textured run reads the page's white
            // block, which the 8-bit filter returns exactly.
            bool rows = !textured && !disc;
            // (Mipmapped pictures have no 8-bit form: software GL samples only one level there.)
            if (quad && textured && !disc && sl.rec && (tag == TAG_PAGE || !sl.texture->mipmaps())) {
                if (sl.tint < 0) sl.tint = s.tint_exact(sl.texture, *sl.rec) ? 1 : 0;
                if (want_raw(v0) || sl.tint) {
                    const GpuVertex* q[4] = {&vout[iout[nidx - 6]], &vout[iout[nidx - 5]], &vout[iout[nidx - 4]],
                                             &vout[iout[nidx - 1]]};
                    const float tw = tag == TAG_PAGE ? float(PAGE_SIZE) : float(sl.texture->width());
                    const float th = tag == TAG_PAGE ? float(PAGE_SIZE) : float(sl.texture->height());
                    rows = texel_for_pixel(q, tw, th);
                }
            }
            trows[nidx / 3 - 1] = rows;
            if (quad) trows[nidx / 3 - 2] = rows;
            runs.back().count = nidx - runs.back().first;
            runs.back().filled += filled;
        }
        if (!runs.empty() && runs.back().batch == bi) close_tail(runs);
    }

    // A blended run's large opaque stretches are drawn apart, without blending.
    split_blending(runs, tblend, tarea, tfilled);
    // Large untextured rectangles in textured runs or runs with discs get a program of their own.
    split_solid(runs, tsolid, tblend, tarea, tfilled);
    for (Run& r : runs) {
        r.rows = (r.variant & TEXTURED) && !r.disc && r.count > 0;
        for (uint32_t t = r.first / 3; r.rows && t < (r.first + r.count) / 3; ++t) r.rows = trows[t] != 0;
    }

    // The runs cut into draws (see DRAW_INDICES).
    struct Draw {
        uint32_t first = 0, count = 0;  // in draw_indices
        uint32_t base = 0, top = 0;     // its lowest vertex, and highest from there
    };
    std::vector<Draw> draws;
    std::vector<uint32_t> run_draws(runs.size() + 1, 0);  // run -> its first draw
    // Padding adds at most one empty triangle for each triangle and one a draw.
    uint16_t* const dout = s.draw_indices.reserve(size_t(nidx) * 3 + 3 * runs.size() + 6);
    uint32_t ndraw = 0;
    uint32_t chunk[DRAW_INDICES];  // the draw being cut
    uint32_t cn = 0;
    auto pad_chunk = [&] {  // an empty triangle
        chunk[cn] = chunk[cn + 1] = chunk[cn + 2] = chunk[cn - 1];
        cn += 3;
    };
    for (size_t ri = 0; ri < runs.size(); ++ri) {
        run_draws[ri] = uint32_t(draws.size());
        const uint32_t* ix = iout;
        const uint32_t end = runs[ri].first + runs[ri].count;
        uint32_t lo = UINT32_MAX, hi = 0;
        auto close = [&] {
            if (cn == 0) return;
            if (cn % 6) pad_chunk();
            Draw d;
            d.first = ndraw;
            d.count = cn;
            d.base = lo;
            d.top = hi - lo;
            for (uint32_t k = 0; k < cn; ++k) dout[ndraw + k] = uint16_t(chunk[k] - lo);
            ndraw += cn;
            draws.push_back(d);
            cn = 0;
            lo = UINT32_MAX;
            hi = 0;
        };
        for (uint32_t i = runs[ri].first; i + 3 <= end;) {
            // A quad as the tessellator makes it: (a, b, c) then (a, c, d).
            const bool quad = i + 5 < end && ix[i + 3] == ix[i] && ix[i + 4] == ix[i + 2];
            const uint32_t n = quad ? 6 : 3;
            uint32_t nlo = lo, nhi = hi;
            for (uint32_t k = i; k < i + n; ++k) { nlo = std::min(nlo, ix[k]); nhi = std::max(nhi, ix[k]); }
            const bool pad = quad && cn % 6 == 3;
            if (cn > 0 && (cn + n + (pad ? 3 : 0) + 3 > DRAW_INDICES || nhi - nlo > 0xFFFFu)) {
                close();
                nlo = nhi = ix[i];
                for (uint32_t k = i; k < i + n; ++k) { nlo = std::min(nlo, ix[k]); nhi = std::max(nhi, ix[k]); }
            } else if (pad) {
                pad_chunk();
            }
            lo = nlo;
            hi = nhi;
            for (uint32_t k = 0; k < n; ++k) chunk[cn + k] = ix[i + k];
            cn += n;
            i += n;
        }
        close();
    }
    run_draws[runs.size()] = uint32_t(draws.size());

    // Upload into the part's own buffers (earlier parts may still be read):
    // they only grow, so most frames overwrite them in place.
    auto upload = [](GLenum target, GLuint buf, size_t& have, const void* data, size_t bytes) {
        glBindBuffer(target, buf);
        if (bytes > have) {
            have = std::max(bytes, have + have / 2);
            glBufferData(target, GLsizeiptr(have), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    };
    if (pass.part >= s.part_buffers.size()) {
        State::PartBuffers pb;
        glGenBuffers(1, &pb.vbo);
        glGenBuffers(1, &pb.ibo);
        s.part_buffers.push_back(pb);
    }
    State::PartBuffers& buffers = s.part_buffers[pass.part++];
    if (nidx > 0) {
        upload(GL_ARRAY_BUFFER, buffers.vbo, buffers.vbo_bytes, vout, size_t(nvert) * sizeof(GpuVertex));
        upload(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo, buffers.ibo_bytes, dout, size_t(ndraw) * sizeof(uint16_t));
    }
    if (any_material) {
        glBindBuffer(GL_ARRAY_BUFFER, s.raw_vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices.size() * sizeof(CanvasVertex)), frame.vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.raw_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices.size() * sizeof(uint32_t)),
                     frame.indices.data(), GL_STREAM_DRAW);
    }

    auto bind_texture = [&](const Texture* t, int unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        if (!t || (!t->native() && t->empty())) { glBindTexture(GL_TEXTURE_2D, s.white); return; }
        if (t->native()) { glBindTexture(GL_TEXTURE_2D, t->native()); return; }
        s.own_copy(t, s.textures[t->id()]);
    };

    // Which buffers and vertex layout the attributes point at (a new part's
    // buffers are bound afresh). The fast layout's attributes start at a
    // draw's lowest vertex.
    enum Layout { NONE, FAST, RAW_LAYOUT } layout = NONE;
    uint32_t fast_base = UINT32_MAX;
    auto point_fast = [&](uint32_t first_vertex) {
        if (fast_base == first_vertex) return;
        fast_base = first_vertex;
        GLsizei stride = sizeof(GpuVertex);
        const char* base = reinterpret_cast<const char*>(uintptr_t(first_vertex) * sizeof(GpuVertex));
        glVertexAttribPointer(A_POS, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(GpuVertex, x));
        glVertexAttribPointer(A_UV, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(GpuVertex, u));
        glVertexAttribPointer(A_DISC, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(GpuVertex, du));
        glVertexAttribPointer(A_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(GpuVertex, r));
    };
    auto use_layout = [&](Layout want) {
        if (layout == want) return;
        layout = want;
        for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));
        const char* base = nullptr;
        if (want == FAST) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
            for (GLuint a : {A_POS, A_UV, A_DISC, A_COLOR}) glEnableVertexAttribArray(a);
            fast_base = UINT32_MAX;
        } else {
            GLsizei stride = sizeof(CanvasVertex);
            glBindBuffer(GL_ARRAY_BUFFER, s.raw_vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.raw_ibo);
            glEnableVertexAttribArray(A_POS);
            glVertexAttribPointer(A_POS, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(CanvasVertex, x));
            glEnableVertexAttribArray(A_UV);
            glVertexAttribPointer(A_UV, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(CanvasVertex, u));
            glEnableVertexAttribArray(A_COLOR);
            glVertexAttribPointer(A_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(CanvasVertex, r));
            glEnableVertexAttribArray(A_EXTRA);
            glVertexAttribPointer(A_EXTRA, 2, GL_UNSIGNED_BYTE, GL_FALSE, stride, base + offsetof(CanvasVertex, slot));
        }
    };

    bool& scissor = pass.scissor;
    std::optional<PixelRect> clip;  // the scissor's, for the fill meter
    auto set_clip = [&](const CanvasBatch& b) {
        clip = b.clip;
        if (b.clip) {
            if (!scissor) { glEnable(GL_SCISSOR_TEST); scissor = true; }
            glScissor(b.clip->x, pass.height - (b.clip->y + b.clip->h), b.clip->w, b.clip->h);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
    };

    // Flushes every so many triangles let the rasteriser start while the rest is set up.
    const uint32_t flush_tris = FLUSH_TRIANGLES;
    uint32_t& since_flush = pass.since_flush;
    auto flush_now_and_then = [&](uint32_t triangles) {
        since_flush += triangles;
        if (since_flush >= flush_tris) {
            glFlush();
            if (fill_counting_) bins_.flush();
            since_flush = 0;
        }
    };
    // The fill meter's model of the driver's tiles sees each draw's triangles
    // as the driver does: in pairs from the draw's start when the count is a
    // multiple of 6. `corner(k, pos, values)` reads the draw's k-th index.
    auto bin_draw = [&](uint32_t count, int nvalues, bool opaque, bool fast, auto corner) {
        float pos[6][2], values[6 * 9];
        const bool pairs = count % 6 == 0;
        for (uint32_t i = 0; i + 3 <= count; i += pairs ? 6 : 3) {
            const int n = pairs ? 6 : 3;
            for (int k = 0; k < n; ++k) corner(i + uint32_t(k), pos[k], &values[k * nvalues]);
            if (pairs) bins_.pair(pos, values, nvalues, clip, opaque, fast);
            else bins_.triangle(pos, clip);
        }
    };
    // A shader material's batch, from the frame's own 32-bit indices.
    auto draw = [&](const uint32_t* indices, uint32_t first, uint32_t count) {
        while (count > 0) {
            uint32_t room = (flush_tris - since_flush) * 3;  // since_flush < flush_tris here
            // A run much larger than a part is split; a slightly larger one is not worth a draw.
            uint32_t n = count <= room + room / 2 ? count : room;
            // The index range spares the driver a look through the indices.
            auto [lo, hi] = std::minmax_element(indices + first, indices + first + n);
            glDrawRangeElements(GL_TRIANGLES, *lo, *hi, GLsizei(n), GL_UNSIGNED_INT,
                                reinterpret_cast<const void*>(uintptr_t(first) * sizeof(uint32_t)));
            ++draw_calls_;
            if (fill_counting_) {
                bin_draw(n, 8, false, false, [&](uint32_t k, float* p, float* val) {
                    const CanvasVertex& v = frame.vertices[indices[first + k]];
                    p[0] = v.x;
                    p[1] = v.y;
                    const float out[8] = {v.u, v.v, float(v.r), float(v.g), float(v.b), float(v.a), float(v.slot),
                                          float(v.mode)};
                    std::copy(out, out + 8, val);
                });
            }
            first += n;
            count -= n;
            flush_now_and_then(n / 3);
        }
    };

    GLuint& current = pass.program;
    auto use_program = [&](const Program& p) {
        if (p.id == current) return;
        glUseProgram(p.id);
        glUniform2f(p.screen, float(pass.width), float(pass.height));
        if (p.tex >= 0) glUniform1i(p.tex, 0);
        current = p.id;
    };

    auto set_blending = [&](bool on) {
        if (on == pass.blending) return;
        on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        pass.blending = on;
    };

    auto draw_run = [&](size_t ri) {
        const Run& r = runs[ri];
        Program* p = s.fast_program(r.variant | (r.disc ? DISC : 0) | (r.rows ? ROWS : 0));
        if (!p || r.count == 0) return;
        use_layout(FAST);
        use_program(*p);
        if (r.variant & TEXTURED) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, r.texture);
        }
        set_blending(r.blend);
        pixels_drawn_ += r.filled;
        if (r.blend) pixels_blended_ += r.filled;
        const double cpu0 = run_timing_ ? finished_cpu() : 0;
        for (uint32_t di = run_draws[ri]; di < run_draws[ri + 1]; ++di) {
            const Draw& d = draws[di];
            point_fast(d.base);
            glDrawRangeElements(GL_TRIANGLES, 0, d.top, GLsizei(d.count), GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(uintptr_t(d.first) * sizeof(uint16_t)));
            ++draw_calls_;
            if (fill_counting_) {
                // The values the fragment stage reads: colour, then texture and disc coordinates.
                const bool textured = r.variant & TEXTURED, disc = r.disc;
                const int nvalues = 4 + (textured ? 2 : 0) + (disc ? 3 : 0);
                const bool fast = !disc && (!textured || r.rows || !s.has_glsl130);
                bin_draw(d.count, nvalues, !r.blend, fast, [&](uint32_t k, float* p, float* val) {
                    const GpuVertex& g = vout[d.base + dout[d.first + k]];
                    p[0] = g.x;
                    p[1] = g.y;
                    float* o = val;
                    for (uint8_t c : {g.r, g.g, g.b, g.a}) *o++ = float(c) / 255.0f;
                    if (textured) { *o++ = g.u; *o++ = g.v; }
                    if (disc) { *o++ = g.du; *o++ = g.dv; *o++ = g.rim; }
                });
            }
            flush_now_and_then(d.count / 3);
        }
        if (run_timing_)
            run_times_.push_back({tframe[r.first / 3], tframe[(r.first + r.count) / 3 - 1] + 3, finished_cpu() - cpu0});
        // Software GL draws a tile on its rectangle path only while nothing
        // but upright rectangles went into it since the last flush. A pass
        // that opens on a large opaque picture laid texel for pixel (the
        // backdrop) flushes it alone, so that it is copied in 8 bits rather
        // than shaded under everything drawn over it; the rasteriser also
        // starts on it while the rest is set up.
        if (++pass.runs == 1 && !r.blend && r.rows && r.area > OPENING_PICTURE_AREA * float(pass.width) * float(pass.height) &&
            since_flush > 0) {
            glFlush();
            if (fill_counting_) bins_.flush();
            since_flush = 0;
        }
    };

    size_t next_run = 0;
    for (uint32_t bi = first_batch; bi < end_batch; ++bi) {
        const CanvasBatch& b = frame.batches[bi];
        const auto [lo, hi] = share(b);
        if (hi <= lo) continue;
        if (!b.material) {
            if (next_run < runs.size() && runs[next_run].batch == bi) set_clip(b);
            for (; next_run < runs.size() && runs[next_run].batch == bi; ++next_run)
                draw_run(next_run);
            continue;
        }
        set_blending(true);  // a material's output is not known to be opaque
        uint64_t mid = b.material->id();
        auto& prog = s.materials[mid];
        if (s.material_versions[mid] != b.material->source_version()) {
            if (prog.id) glDeleteProgram(prog.id);
            prog = Program{};
            std::string err;
            std::string fs = with_finish(MATERIAL_HEAD) + b.material->source() + MATERIAL_TAIL;
            if (!link(prog, VERTEX_SRC, fs, err)) {
                log::warn_once("canvas: a shader material failed to compile; drawn without it: " + err);
                prog.id = 0;
            }
            s.material_versions[mid] = b.material->source_version();
        }
        if (!prog.id) continue;
        use_layout(RAW_LAYOUT);
        use_program(prog);
        const Texture* t = b.texture_count > 0 ? b.textures[0] : nullptr;
        bind_texture(t, 0);
        if (prog.texture >= 0) glUniform1i(prog.texture, 0);
        if (prog.texture_size >= 0)
            glUniform2f(prog.texture_size, t ? float(t->width()) : 1.f, t ? float(t->height()) : 1.f);
        int unit = 1;
        for (auto& [name, value] : b.material->uniforms()) {
            GLint loc = prog.uniform(name);
            if (loc < 0) continue;
            if (auto* d = std::get_if<double>(&value)) glUniform1f(loc, float(*d));
            else if (auto* v = std::get_if<Vec2>(&value)) glUniform2f(loc, float(v->x), float(v->y));
            else if (auto* c = std::get_if<Color>(&value)) glUniform4f(loc, c->r, c->g, c->b, c->a);
            else if (auto* tp = std::get_if<TexturePtr>(&value)) {
                if (unit >= 8) continue;
                bind_texture(tp->get(), unit);
                glUniform1i(loc, unit);
                ++unit;
            }
        }
        glActiveTexture(GL_TEXTURE0);
        set_clip(b);
        if (fill_counting_) {
            const PixelRect window{0, 0, pass.width, pass.height};
            const PixelRect r = b.clip ? overlap(window, *b.clip) : window;
            for (uint32_t i = lo; i + 3 <= hi; i += 3) {
                const uint32_t* ix = &frame.indices[i];
                if (ix[0] >= frame.vertices.size() || ix[1] >= frame.vertices.size() || ix[2] >= frame.vertices.size())
                    continue;
                const CanvasVertex &a = frame.vertices[ix[0]], &b2 = frame.vertices[ix[1]], &c = frame.vertices[ix[2]];
                const float xs[3] = {a.x, b2.x, c.x}, ys[3] = {a.y, b2.y, c.y};
                const double px = triangle_area_in(xs, ys, r);
                pixels_drawn_ += px;
                pixels_blended_ += px;
            }
        }
        const double cpu0 = run_timing_ ? finished_cpu() : 0;
        draw(frame.indices.data(), lo, hi - lo);
        if (run_timing_) run_times_.push_back({lo, hi, finished_cpu() - cpu0});
        // The next fast run binds its texture again.
    }
    glActiveTexture(GL_TEXTURE0);
    if (since_flush > 0) {
        glFlush();
        since_flush = 0;
    }
    if (fill_counting_) bins_.flush();
}

namespace {

// The retained layer of `frame` alone, as a frame of its own: its
// vertices, indices, batches and spans, renumbered from 0.
void layer_frame(const CanvasFrame& f, const RetainedRange& r, CanvasFrame& out) {
    out.clear();
    out.width = f.width;
    out.height = f.height;
    const uint32_t v0 = r.first_vertex, v1 = std::min<uint32_t>(r.end_vertex, uint32_t(f.vertices.size()));
    const uint32_t i0 = r.first_index, i1 = std::min<uint32_t>(r.end_index, uint32_t(f.indices.size()));
    if (v1 > v0) out.vertices.assign(f.vertices.begin() + v0, f.vertices.begin() + v1);
    if (i1 > i0) {
        out.indices.resize(i1 - i0);
        for (uint32_t k = i0; k < i1; ++k) {
            const uint32_t v = f.indices[k];
            // An index outside the layer's vertices is left out by the drawing, as in the frame.
            out.indices[k - i0] = v >= v0 && v < v1 ? v - v0 : UINT32_MAX;
        }
    }
    uint32_t b0 = 0;
    while (b0 < f.batches.size() && f.batches[b0].first_index + f.batches[b0].index_count <= i0 &&
           f.batches[b0].first_index < i1)
        ++b0;
    for (uint32_t b = b0; b < f.batches.size() && f.batches[b].first_index < i1; ++b) {
        CanvasBatch nb = f.batches[b];
        const uint32_t lo = std::max(nb.first_index, i0), hi = std::min(nb.first_index + nb.index_count, i1);
        nb.first_index = lo - i0;
        nb.index_count = hi > lo ? hi - lo : 0;
        out.batches.push_back(nb);
    }
    const uint32_t nb = uint32_t(out.batches.size());
    for (uint32_t k = r.first_span; k < r.end_span && k < f.spans.size(); ++k) {
        CanvasSpan sp = f.spans[k];
        sp.first_vertex -= std::min(sp.first_vertex, v0);
        sp.first_index -= std::min(sp.first_index, i0);
        sp.first_batch = std::min(nb, sp.first_batch - std::min(sp.first_batch, b0));
        sp.end_batch = std::min(nb, sp.end_batch - std::min(sp.end_batch, b0));
        out.spans.push_back(sp);
    }
}

// Marks the tiles that hold any triangle of `f` (a pixel to spare for fringes and rounding).
void cover_of(const CanvasFrame& f, const TileGrid& g, std::vector<uint8_t>& tiles) {
    tiles.assign(g.count(), 0);
    const int W = f.width, H = f.height;
    if (g.count() == 0) return;
    const size_t nv = f.vertices.size();
    for (const CanvasBatch& b : f.batches) {
        float cx0 = 0, cy0 = 0, cx1 = float(W), cy1 = float(H);
        if (b.clip) {
            cx0 = std::max(cx0, float(b.clip->x));
            cy0 = std::max(cy0, float(b.clip->y));
            cx1 = std::min(cx1, float(b.clip->x + b.clip->w));
            cy1 = std::min(cy1, float(b.clip->y + b.clip->h));
        }
        const uint32_t end = std::min<uint32_t>(b.first_index + b.index_count, uint32_t(f.indices.size()));
        for (uint32_t i = b.first_index; i + 3 <= end; i += 3) {
            const uint32_t* ix = &f.indices[i];
            if (ix[0] >= nv || ix[1] >= nv || ix[2] >= nv) continue;
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            bool finite = true;
            for (int k = 0; k < 3; ++k) {
                const CanvasVertex& v = f.vertices[ix[k]];
                finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
                x0 = std::min(x0, v.x);
                y0 = std::min(y0, v.y);
                x1 = std::max(x1, v.x);
                y1 = std::max(y1, v.y);
            }
            if (!finite) {
                x0 = cx0, y0 = cy0, x1 = cx1, y1 = cy1;
            } else if (x1 - x0 <= 0 && y1 - y0 <= 0) {
                continue;  // a point: the empty triangles that pad quads
            }
            x0 = std::max(x0 - 1, cx0);
            y0 = std::max(y0 - 1, cy0);
            x1 = std::min(x1 + 1, cx1);
            y1 = std::min(y1 + 1, cy1);
            if (!(x1 > x0 && y1 > y0)) continue;
            const int a0 = std::clamp(int(x0) / TILE, 0, g.tx - 1), a1 = std::clamp(int(std::ceil(x1)) / TILE, 0, g.tx - 1);
            const int b0 = std::clamp(int(y0) / TILE, 0, g.ty - 1), b1 = std::clamp(int(std::ceil(y1)) / TILE, 0, g.ty - 1);
            for (int y = b0; y <= b1; ++y) std::fill(&tiles[size_t(y) * g.tx + a0], &tiles[size_t(y) * g.tx + a1] + 1, 1);
        }
    }
}

// The tiles `take` accepts as disjoint rectangles: runs along each row,
// a run joining the same run of the row above.
template <class Take>
int64_t tile_rects(const TileGrid& g, int W, int H, Take take, std::vector<PixelRect>& out) {
    out.clear();
    int64_t area = 0;
    for (int y = 0; y < g.ty; ++y) {
        const size_t row_start = out.size();
        for (int x = 0; x < g.tx;) {
            if (!take(size_t(y) * g.tx + x)) {
                ++x;
                continue;
            }
            int e = x;
            while (e < g.tx && take(size_t(y) * g.tx + e)) ++e;
            const PixelRect r{x * TILE, y * TILE, std::min(W, e * TILE) - x * TILE, std::min(H, (y + 1) * TILE) - y * TILE};
            area += int64_t(r.w) * r.h;
            x = e;
            bool joined = false;
            for (size_t k = 0; k < row_start; ++k) {
                PixelRect& o = out[k];
                if (o.x == r.x && o.w == r.w && o.y + o.h == r.y) {
                    o.h += r.h;
                    joined = true;
                    break;
                }
            }
            if (!joined) out.push_back(r);
        }
    }
    return area;
}

// Marks the tiles that `r` reaches.
void mark_tiles(const TileGrid& g, const PixelRect& r, std::vector<uint64_t>& tiles, uint64_t value) {
    if (r.w <= 0 || r.h <= 0 || g.count() == 0) return;
    const int a0 = std::clamp(r.x / TILE, 0, g.tx - 1), a1 = std::clamp((r.x + r.w - 1) / TILE, 0, g.tx - 1);
    const int b0 = std::clamp(r.y / TILE, 0, g.ty - 1), b1 = std::clamp((r.y + r.h - 1) / TILE, 0, g.ty - 1);
    for (int y = b0; y <= b1; ++y)
        for (int x = a0; x <= a1; ++x) tiles[size_t(y) * g.tx + x] = value;
}

}  // namespace

void GlCanvas::State::drop_retained(Retained& r) {
    if (r.texture) glDeleteTextures(1, &r.texture);
    if (r.fbo && has_fbo) glDeleteFramebuffers(1, &r.fbo);
    r.texture = r.fbo = 0;
    r.w = r.h = 0;
    r.valid = false;
}

void GlCanvas::draw_upto(const CanvasFrame& frame, size_t end_index) {
    auto t0 = std::chrono::steady_clock::now();
    if (!s_->ok) return;
    State& s = *s_;
    State::Pass& pass = s.pass;
    const uint32_t upto = uint32_t(std::min(end_index, frame.indices.size()) / 3 * 3);
    // Run timing measures the frame's own triangles, one run at a time.
    const bool retain = retaining_ && !run_timing_ && s.has_fbo && !s.retained_failed;
    while (pass.next_index < upto) {
        // The next retained layer not drawn yet; one the pass is already in
        // the middle of (it began drawing straight) stays straight.
        const RetainedRange* layer = nullptr;
        if (retain) {
            for (const RetainedRange& r : frame.retained) {
                if (r.complete && r.end_index <= pass.next_index) continue;
                if (r.first_index >= pass.next_index) layer = &r;
                break;
            }
        }
        const uint32_t stop = layer ? std::min(upto, layer->first_index) : upto;
        if (stop > pass.next_index) {
            draw_range(frame, pass.next_index, stop);
            pass.next_index = stop;
            continue;
        }
        // At the layer's first triangle: it is drawn once all of it is in.
        if (!layer->complete || layer->end_index > upto) break;
        draw_retained(frame, *layer);
        pass.next_index = std::max(pass.next_index, layer->end_index);
    }
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void GlCanvas::draw_retained(const CanvasFrame& frame, const RetainedRange& range) {
    State& s = *s_;
    State::Pass& pass = s.pass;
    const int W = pass.width, H = pass.height;
    State::Retained* L = nullptr;
    for (auto& r : s.retained)
        if (r->layer == range.layer) L = r.get();
    if (!L) {
        s.retained.push_back(std::make_unique<State::Retained>());
        L = s.retained.back().get();
        L->layer = range.layer;
    }
    L->seen = s.pass_serial;
    // Drawn straight, it is compared only now and then (a frame with the
    // one after it), to see whether it has calmed down: the copying and
    // comparing of a large page cost the main thread a good part of a
    // millisecond.
    constexpr uint64_t PROBE_EVERY = 16;
    const uint64_t draw = ++L->draws;
    const uint64_t phase = draw % PROBE_EVERY;
    const bool probe_pair = phase == 1 && L->probed == draw - 1;
    if (L->direct && phase != 0 && !probe_pair) {
        ++layer_stats_.direct;
        draw_range(frame, range.first_index, range.end_index);
        return;
    }
    if (L->direct && phase == 0) L->probed = draw;
    layer_frame(frame, range, L->now);
    // Pictures drawn by the GPU (3D views) change without a version: every pass counts as a change.
    span_signatures(L->now, s.pass_serial, L->now_signatures);
    auto finish = [&] {
        std::swap(L->shown, L->now);
        std::swap(L->shown_signatures, L->now_signatures);
    };
    auto straight = [&] {
        L->valid = false;
        ++layer_stats_.direct;
        draw_range(frame, range.first_index, range.end_index);
        finish();
    };
    // Taken only to be compared with the next.
    if (L->direct && !probe_pair) return straight();
    const int64_t window = int64_t(std::max(0, W)) * std::max(0, H);
    // Above half the window the layer is drawn again whole.
    FrameDamage damage = frame_damage(L->shown, L->shown_signatures, L->now, L->now_signatures, window / 2, 8);
    TileGrid& grid = L->grid;
    const bool regrid = grid.tx != (W + TILE - 1) / TILE || grid.ty != (H + TILE - 1) / TILE || L->cover.size() != grid.count();
    if (regrid) grid.size_for(W, H);
    // How much of the layer changed, against what it covers.
    const int64_t before_area = L->cover_area;
    if (!damage.empty() || regrid) {
        cover_of(L->now, grid, L->cover);
        L->cover_area = int64_t(std::count(L->cover.begin(), L->cover.end(), uint8_t(1))) * TILE * TILE;
    }
    const int64_t covered = std::max<int64_t>(1, std::max(before_area, L->cover_area));
    const int64_t changed = damage.whole ? covered : std::min(covered, damage.area(W, H));
    // Changed over most of itself a few frames in a row: drawing it twice
    // (into its texture, then over the frame) costs more than once. Back
    // once calm over a few comparisons in a row (some 50 frames).
    constexpr int BUSY_FRAMES = 4, CALM_PROBES = 3;
    if (!L->direct) {
        L->busy = changed * 2 > covered ? L->busy + 1 : 0;
        if (L->busy >= BUSY_FRAMES) {
            L->direct = true;
            L->calm = 0;
        }
    } else if (probe_pair) {
        L->calm = changed * 4 < covered ? L->calm + 1 : 0;
        if (L->calm >= CALM_PROBES) {
            L->direct = false;
            L->busy = 0;
        }
    }
    if (L->direct) return straight();

    if (!L->fbo || L->w != W || L->h != H) {
        if (!L->fbo) glGenFramebuffers(1, &L->fbo);
        if (!L->texture) glGenTextures(1, &L->texture);
        glBindTexture(GL_TEXTURE_2D, L->texture);
        // Unsized, with BGRA bytes: software GL keeps it as BGRA, the order
        // its fast paths draw into and sample from.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, std::max(1, W), std::max(1, H), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, L->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, L->texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
        if (!complete) {
            log::warn_once("canvas: a layer cannot keep its picture (its framebuffer is incomplete); drawn straight");
            s.drop_retained(*L);
            s.retained_failed = true;
            return straight();
        }
        L->w = W;
        L->h = H;
        L->valid = false;
    }
    if (L->stale.size() != grid.count()) {
        L->stale.assign(grid.count(), 0);
        L->changed.assign(grid.count(), 0);
        L->valid = false;
    }
    auto no_scissor = [&] {
        if (pass.scissor) {
            glDisable(GL_SCISSOR_TEST);
            pass.scissor = false;
        }
    };
    // Into the layer's texture: all of it, or the rectangles (cleared to clear first).
    auto redraw = [&](const std::vector<PixelRect>* rects) {
        glBindFramebuffer(GL_FRAMEBUFFER, L->fbo);
        no_scissor();
        glClearColor(0, 0, 0, 0);
        if (!rects) {
            glClear(GL_COLOR_BUFFER_BIT);
            draw_range(L->now, 0, uint32_t(L->now.indices.size() / 3 * 3));
            layer_stats_.redrawn_pixels += window;
        } else {
            glEnable(GL_SCISSOR_TEST);
            for (const PixelRect& r : *rects) {
                glScissor(r.x, H - (r.y + r.h), r.w, r.h);
                glClear(GL_COLOR_BUFFER_BIT);
                layer_stats_.redrawn_pixels += int64_t(r.w) * r.h;
            }
            glDisable(GL_SCISSOR_TEST);
            L->part_damage.whole = false;
            L->part_damage.rects = *rects;
            damaged_part(L->now, L->part_damage, L->part, true);
            draw_range(L->part, 0, uint32_t(L->part.indices.size() / 3 * 3));
        }
        glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
    };
    const uint64_t serial = s.pass_serial;
    std::vector<PixelRect>& rects = L->rects;
    if (!L->valid || damage.whole) {
        redraw(nullptr);
        std::fill(L->stale.begin(), L->stale.end(), 0);
        L->valid = true;
    } else {
        // What changed once goes into the texture at once. What keeps
        // changing (a marker that moves every frame) is drawn straight into
        // the frame instead, so it costs no pass of its own, until it has
        // been still a while.
        constexpr uint64_t KEEPS_CHANGING = 2, SETTLE_FRAMES = 8;
        L->now_changed.assign(grid.count(), 0);
        for (const PixelRect& r : damage.rects) mark_tiles(grid, r, L->now_changed, 1);
        for (size_t t = 0; t < grid.count(); ++t) {
            if (!L->now_changed[t]) continue;
            if (L->changed[t] != 0 && serial - L->changed[t] <= KEEPS_CHANGING) L->stale[t] = 1;
            L->changed[t] = serial;
        }
        tile_rects(grid, W, H, [&](size_t t) {
            return L->stale[t] ? serial - L->changed[t] >= SETTLE_FRAMES : L->now_changed[t] != 0;
        }, rects);
        if (!rects.empty()) {
            redraw(&rects);
            for (size_t t = 0; t < grid.count(); ++t)
                if (L->stale[t] && serial - L->changed[t] >= SETTLE_FRAMES) L->stale[t] = 0;
        }
    }
    finish();  // `shown` is this frame's layer from here on

    // Laid over the frame where the texture holds the layer: premultiplied
    // texels, one for each pixel.
    tile_rects(grid, W, H, [&](size_t t) { return L->cover[t] != 0 && L->stale[t] == 0; }, rects);
    Program* p = rects.empty() ? nullptr : s.fast_program(TEXTURED | RAW | ROWS);
    if (p) {
        no_scissor();
        if (!pass.blending) {
            glEnable(GL_BLEND);
            pass.blending = true;
        }
        if (pass.program != p->id) {
            glUseProgram(p->id);
            glUniform2f(p->screen, float(W), float(H));
            if (p->tex >= 0) glUniform1i(p->tex, 0);
            pass.program = p->id;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, L->texture);
        // The texture's rows run bottom to top, as GL draws them.
        std::vector<GpuVertex>& qv = s.composite_vertices;
        qv.clear();
        for (const PixelRect& r : rects) {
            const float x0 = float(r.x), y0 = float(r.y), x1 = float(r.x + r.w), y1 = float(r.y + r.h);
            const float u0 = x0 / float(W), u1 = x1 / float(W);
            const float v0 = float(H - r.y) / float(H), v1 = float(H - (r.y + r.h)) / float(H);
            for (auto [x, y, u, v] : {std::array{x0, y0, u0, v0}, std::array{x1, y0, u1, v0}, std::array{x1, y1, u1, v1},
                                      std::array{x0, y1, u0, v1}}) {
                GpuVertex g{};
                g.x = x;
                g.y = y;
                g.u = u;
                g.v = v;
                g.rim = HARD_RIM;
                g.r = g.g = g.b = g.a = 255;
                qv.push_back(g);
            }
            layer_stats_.composited_pixels += int64_t(r.w) * r.h;
            if (fill_counting_) {
                pixels_drawn_ += double(r.w) * r.h;
                pixels_blended_ += double(r.w) * r.h;
            }
        }
        // Quads as the tessellator makes them, (a, b, c) then (a, c, d), in
        // draws of at most DRAW_INDICES indices from their first vertex.
        constexpr uint32_t QUADS_PER_DRAW = DRAW_INDICES / 6;
        if (!s.composite_ibo) {
            glGenBuffers(1, &s.composite_vbo);
            glGenBuffers(1, &s.composite_ibo);
            std::vector<uint16_t> ix;
            for (uint16_t q = 0; q < QUADS_PER_DRAW; ++q) {
                const uint16_t b = uint16_t(q * 4);
                for (uint16_t k : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(0), uint16_t(2), uint16_t(3)})
                    ix.push_back(uint16_t(b + k));
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.composite_ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ix.size() * sizeof(uint16_t)), ix.data(), GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, s.composite_vbo);
        const size_t bytes = qv.size() * sizeof(GpuVertex);
        if (bytes > s.composite_vbo_bytes) {
            s.composite_vbo_bytes = std::max(bytes, s.composite_vbo_bytes * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.composite_vbo_bytes), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), qv.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.composite_ibo);
        for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));
        for (GLuint a : {A_POS, A_UV, A_DISC, A_COLOR}) glEnableVertexAttribArray(a);
        const uint32_t quads = uint32_t(qv.size() / 4);
        for (uint32_t q0 = 0; q0 < quads; q0 += QUADS_PER_DRAW) {
            const uint32_t n = std::min(QUADS_PER_DRAW, quads - q0);
            const char* base = reinterpret_cast<const char*>(uintptr_t(q0) * 4 * sizeof(GpuVertex));
            const GLsizei stride = sizeof(GpuVertex);
            glVertexAttribPointer(A_POS, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(GpuVertex, x));
            glVertexAttribPointer(A_UV, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(GpuVertex, u));
            glVertexAttribPointer(A_DISC, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(GpuVertex, du));
            glVertexAttribPointer(A_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(GpuVertex, r));
            glDrawRangeElements(GL_TRIANGLES, 0, n * 4 - 1, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
            ++draw_calls_;
        }
        pass.since_flush += quads * 2;
    }
    // The tiles it does not hold, straight from the layer.
    layer_stats_.straight_pixels += tile_rects(grid, W, H, [&](size_t t) { return L->stale[t] != 0; }, rects);
    if (!rects.empty()) {
        L->part_damage.whole = false;
        L->part_damage.rects = rects;
        damaged_part(L->shown, L->part_damage, L->part, true);
        draw_range(L->part, 0, uint32_t(L->part.indices.size() / 3 * 3));
    }
    ++layer_stats_.kept;
}

void GlCanvas::end() {
    auto t0 = std::chrono::steady_clock::now();
    if (!s_->ok) return;
    State& s = *s_;
    if (s.pass.scissor) glDisable(GL_SCISSOR_TEST);
    if (!s.pass.blending) glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    s.pass = State::Pass{};
    if (finish_timing_) glFinish();
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

size_t GlCanvas::uploaded_bytes() const { return s_->uploaded; }

bool GlCanvas::begin_kept(int width, int height, Color clear, const std::vector<PixelRect>& redraw, bool& fresh) {
    fresh = false;
    if (!s_->ok || !s_->has_fbo || width <= 0 || height <= 0) return false;
    if (!kept_fbo_ || kept_w_ != width || kept_h_ != height) {
        if (!kept_fbo_) glGenFramebuffers(1, &kept_fbo_);
        if (!kept_texture_) glGenTextures(1, &kept_texture_);
        glBindTexture(GL_TEXTURE_2D, kept_texture_);
        // Unsized, with BGRA bytes: software GL then keeps it as BGRA, the
        // only order its fast rectangle path draws into (sized GL_RGBA8
        // becomes RGBA).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, kept_texture_, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            log::warn_once("canvas: no kept picture (its framebuffer is incomplete); frames are drawn whole");
            glDeleteFramebuffers(1, &kept_fbo_);
            drop_kept();
            return false;
        }
        kept_w_ = width;
        kept_h_ = height;
        fresh = true;
    }
    begin_into(kept_fbo_, width, height, clear, fresh ? nullptr : &redraw);
    return true;
}

void GlCanvas::present_kept(const std::vector<PixelRect>& rects) {
    if (!s_->ok || !kept_fbo_) return;
    auto t0 = std::chrono::steady_clock::now();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (rects.empty()) {
        glBlitFramebuffer(0, 0, kept_w_, kept_h_, 0, 0, kept_w_, kept_h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        for (const PixelRect& r : rects) {
            const int x0 = std::max(0, r.x), x1 = std::min(kept_w_, r.x + r.w);
            const int y0 = std::max(0, kept_h_ - (r.y + r.h)), y1 = std::min(kept_h_, kept_h_ - r.y);
            if (x1 > x0 && y1 > y0) glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (finish_timing_) glFinish();
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void GlCanvas::drop_kept() {
    // The texture is shared between the windows' contexts, the framebuffer
    // object is not: its name went with the old context. So with the
    // layers' pictures.
    for (auto& r : s_->retained) {
        r->fbo = 0;
        s_->drop_retained(*r);
    }
    if (kept_texture_) glDeleteTextures(1, &kept_texture_);
    kept_texture_ = 0;
    kept_fbo_ = 0;
    kept_w_ = kept_h_ = 0;
}

Image GlCanvas::read_kept() {
    if (!s_->ok || !kept_fbo_) return {};
    glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
    Image img = read_from(GL_COLOR_ATTACHMENT0, kept_w_, kept_h_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

Image GlCanvas::read_pixels(int width, int height) {
    if (!s_->ok) return {};
    if (s_->has_fbo) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return read_from(GL_BACK, width, height);
}

Image GlCanvas::read_from(unsigned buffer, int width, int height) {
    Image img;
    if (width <= 0 || height <= 0) return img;
    img = Image::blank(width, height);
    std::vector<uint8_t> raw(size_t(width) * height * 4);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    for (int y = 0; y < height; ++y) {
        // GL rows run bottom to top.
        std::memcpy(&img.rgba[size_t(y) * width * 4], &raw[size_t(height - 1 - y) * width * 4], size_t(width) * 4);
    }
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace pz
