#include "engine/backend/gl_canvas.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.hpp"

namespace pz {

namespace {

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

// PZ_SLOTS (0 to 7) is set per program: software GL runs every branch of
// the sampler chain, so a batch uses the shortest chain that covers it.
const char* FRAGMENT_SRC = R"(
uniform sampler2D u_tex0;
uniform sampler2D u_tex1;
uniform sampler2D u_tex2;
uniform sampler2D u_tex3;
uniform sampler2D u_tex4;
uniform sampler2D u_tex5;
uniform sampler2D u_tex6;
varying vec2 pz_uv;
varying vec4 pz_color;
varying float pz_slot;
varying float pz_mode;
%FINISH%
vec4 pz_sample(float s, vec2 uv) {
#if PZ_SLOTS == 0
    return vec4(1.0);
#else
    if (s < 0.5) return vec4(1.0);
#if PZ_SLOTS > 1
    if (s < 1.5) return texture2D(u_tex0, uv);
#if PZ_SLOTS > 2
    if (s < 2.5) return texture2D(u_tex1, uv);
#if PZ_SLOTS > 3
    if (s < 3.5) return texture2D(u_tex2, uv);
#if PZ_SLOTS > 4
    if (s < 4.5) return texture2D(u_tex3, uv);
#if PZ_SLOTS > 5
    if (s < 5.5) return texture2D(u_tex4, uv);
#if PZ_SLOTS > 6
    if (s < 6.5) return texture2D(u_tex5, uv);
#endif
#endif
#endif
#endif
#endif
#endif
#if PZ_SLOTS == 1
    return texture2D(u_tex0, uv);
#elif PZ_SLOTS == 2
    return texture2D(u_tex1, uv);
#elif PZ_SLOTS == 3
    return texture2D(u_tex2, uv);
#elif PZ_SLOTS == 4
    return texture2D(u_tex3, uv);
#elif PZ_SLOTS == 5
    return texture2D(u_tex4, uv);
#elif PZ_SLOTS == 6
    return texture2D(u_tex5, uv);
#else
    return texture2D(u_tex6, uv);
#endif
#endif
}
// Straight-line on purpose: software GL runs both sides of a branch anyway.
void main() {
    float d = length(pz_uv);
    float soft = clamp((1.0 - d) / max(fwidth(d), 1e-4) + 0.5, 0.0, 1.0);
    // A disc drawn as a quad: coverage from the distance to its rim.
    float cov = mix(step(d, 1.0), soft, step(254.5, pz_slot));
    vec4 t = mix(pz_sample(pz_slot, pz_uv), vec4(1.0, 1.0, 1.0, cov), step(253.5, pz_slot));
    float premultiplied = step(0.5, pz_mode) * step(pz_mode, 1.5);
    vec4 c = t * pz_color;
    // A premultiplied texture takes a premultiplied tint; additive colour keeps alpha 0.
    vec3 rgb = mix(c.rgb * c.a, t.rgb * pz_color.rgb * pz_color.a, premultiplied);
    gl_FragColor = vec4(rgb, c.a * (1.0 - step(1.5, pz_mode)));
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

const char* MATERIAL_TAIL = R"(
void main() { gl_FragColor = pz_finish(shade(), false); }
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

struct Program {
    GLuint id = 0;
    GLint screen = -1, pos = -1, uv = -1, color = -1, extra = -1;
    GLint tex[CanvasBatch::MAX_TEXTURE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1};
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
    p.pos = glGetAttribLocation(id, "a_pos");
    p.uv = glGetAttribLocation(id, "a_uv");
    p.color = glGetAttribLocation(id, "a_color");
    p.extra = glGetAttribLocation(id, "a_extra");
    for (int i = 0; i < CanvasBatch::MAX_TEXTURE_SLOTS; ++i)
        p.tex[i] = glGetUniformLocation(id, ("u_tex" + std::to_string(i)).c_str());
    p.texture = glGetUniformLocation(id, "pz_texture");
    p.texture_size = glGetUniformLocation(id, "pz_texture_size");
    return true;
}

struct GlTexture {
    GLuint name = 0;
    uint64_t version = 0, sampling = 0;
    int w = 0, h = 0;
};

std::mutex released_mutex;
std::vector<uint64_t> released_ids;

}  // namespace

struct GlCanvas::State {
    Program base_by_slots[CanvasBatch::MAX_TEXTURE_SLOTS + 1];
    std::unordered_map<uint64_t, Program> materials;  // by material id
    std::unordered_map<uint64_t, uint64_t> material_versions;
    std::unordered_map<uint64_t, GlTexture> textures;
    GLuint vbo = 0, ibo = 0, white = 0;
    GLint max_attribs = 8;
    bool has_vao = false, has_fbo = false, has_mipmap_gen = false;
    bool ok = false;
};

GlCanvas::GlCanvas() : s_(std::make_unique<State>()) {}

GlCanvas::~GlCanvas() {
    Texture::set_release_hook(nullptr);
    // The GL objects go with the context; nothing to delete without one.
}

bool GlCanvas::init() {
    std::string err;
    int ver = epoxy_gl_version();
    s_->has_vao = ver >= 30 || epoxy_has_gl_extension("GL_ARB_vertex_array_object");
    s_->has_fbo = ver >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
    s_->has_mipmap_gen = s_->has_fbo;
    for (int n = 0; n <= CanvasBatch::MAX_TEXTURE_SLOTS; ++n) {
        std::string fs = "#version 120\n#define PZ_SLOTS " + std::to_string(n) + "\n" + with_finish(FRAGMENT_SRC);
        if (!link(s_->base_by_slots[n], VERTEX_SRC, fs, err)) {
            log::error("canvas: the GL canvas shader failed: " + err);
            return false;
        }
    }
    glGenBuffers(1, &s_->vbo);
    glGenBuffers(1, &s_->ibo);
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

void GlCanvas::render(const CanvasFrame& frame, Color clear) {
    auto t0 = std::chrono::steady_clock::now();
    draw_calls_ = 0;
    if (!s_->ok) return;
    State& s = *s_;
    {
        std::vector<uint64_t> gone;
        {
            std::lock_guard lock(released_mutex);
            gone.swap(released_ids);
        }
        for (uint64_t id : gone) {
            auto it = s.textures.find(id);
            if (it == s.textures.end()) continue;
            glDeleteTextures(1, &it->second.name);
            s.textures.erase(it);
        }
    }

    // The whole state this pass relies on, whatever ran before it.
    if (s.has_fbo) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (s.has_vao) glBindVertexArray(0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));

    if (frame.indices.empty()) {
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return;
    }

    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices.size() * sizeof(CanvasVertex)), frame.vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices.size() * sizeof(uint32_t)), frame.indices.data(),
                 GL_STREAM_DRAW);

    auto bind_texture = [&](const Texture* t, int unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        if (!t) { glBindTexture(GL_TEXTURE_2D, s.white); return; }
        if (t->native()) { glBindTexture(GL_TEXTURE_2D, t->native()); return; }
        if (t->empty()) { glBindTexture(GL_TEXTURE_2D, s.white); return; }
        GlTexture& g = s.textures[t->id()];
        if (!g.name) glGenTextures(1, &g.name);
        glBindTexture(GL_TEXTURE_2D, g.name);
        if (g.version != t->version()) {
            Texture::Dirty d = const_cast<Texture*>(t)->take_dirty();
            const Image& img = t->image();
            if (d.whole || g.w != img.width || g.h != img.height || g.version == 0) {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             img.rgba.data());
            } else if (d.row_count > 0) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, d.first_row, img.width, d.row_count, GL_RGBA, GL_UNSIGNED_BYTE,
                                &img.rgba[size_t(d.first_row) * img.width * 4]);
            }
            g.w = img.width;
            g.h = img.height;
            if (t->mipmaps()) {
                if (s.has_mipmap_gen) glGenerateMipmap(GL_TEXTURE_2D);
            }
            g.version = t->version();
            g.sampling = 0;
        }
        if (g.sampling != t->sampling_version()) {
            apply_sampling(*t);
            g.sampling = t->sampling_version();
        }
    };

    auto setup_attribs = [&](const Program& p) {
        const char* base = nullptr;
        GLsizei stride = sizeof(CanvasVertex);
        if (p.pos >= 0) {
            glEnableVertexAttribArray(p.pos);
            glVertexAttribPointer(p.pos, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(CanvasVertex, x));
        }
        if (p.uv >= 0) {
            glEnableVertexAttribArray(p.uv);
            glVertexAttribPointer(p.uv, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(CanvasVertex, u));
        }
        if (p.color >= 0) {
            glEnableVertexAttribArray(p.color);
            glVertexAttribPointer(p.color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(CanvasVertex, r));
        }
        if (p.extra >= 0) {
            glEnableVertexAttribArray(p.extra);
            glVertexAttribPointer(p.extra, 2, GL_UNSIGNED_BYTE, GL_FALSE, stride, base + offsetof(CanvasVertex, slot));
        }
    };

    Program* current = nullptr;
    bool scissor = false;
    for (const CanvasBatch& b : frame.batches) {
        if (b.index_count == 0) continue;
        Program* p = &s.base_by_slots[std::clamp(b.texture_count, 0, CanvasBatch::MAX_TEXTURE_SLOTS)];
        Program* builtin = p;
        if (b.material) {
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
            if (prog.id) p = &prog;
        }
        if (p != current) {
            for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));
            glUseProgram(p->id);
            glUniform2f(p->screen, float(frame.width), float(frame.height));
            setup_attribs(*p);
            current = p;
        }
        if (p == builtin) {
            for (int i = 0; i < CanvasBatch::MAX_TEXTURE_SLOTS; ++i) {
                if (p->tex[i] < 0) continue;
                bind_texture(i < b.texture_count ? b.textures[i] : nullptr, i);
                glUniform1i(p->tex[i], i);
            }
        } else {
            const Texture* t = b.texture_count > 0 ? b.textures[0] : nullptr;
            bind_texture(t, 0);
            if (p->texture >= 0) glUniform1i(p->texture, 0);
            if (p->texture_size >= 0) glUniform2f(p->texture_size, t ? float(t->width()) : 1.f, t ? float(t->height()) : 1.f);
            int unit = 1;
            for (auto& [name, value] : b.material->uniforms()) {
                GLint loc = p->uniform(name);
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
        }
        if (b.clip) {
            if (!scissor) { glEnable(GL_SCISSOR_TEST); scissor = true; }
            glScissor(b.clip->x, frame.height - (b.clip->y + b.clip->h), b.clip->w, b.clip->h);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(b.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(b.first_index) * sizeof(uint32_t)));
        ++draw_calls_;
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    for (GLint i = 0; i < s.max_attribs; ++i) glDisableVertexAttribArray(GLuint(i));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (finish_timing_) glFinish();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

Image GlCanvas::read_pixels(int width, int height) {
    Image img;
    if (!s_->ok || width <= 0 || height <= 0) return img;
    img = Image::blank(width, height);
    std::vector<uint8_t> raw(size_t(width) * height * 4);
    if (s_->has_fbo) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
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
