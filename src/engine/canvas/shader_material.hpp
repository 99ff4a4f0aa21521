#pragma once
// ShaderMaterial: a GLSL fragment program for a canvas item. The source
// defines `vec4 shade()` (GLSL 1.20) and may read:
//   varying vec2 pz_uv;       texture coordinate of the fragment
//   varying vec4 pz_color;    vertex colour times the item's modulate
//   uniform sampler2D pz_texture;  the texture drawn (white when none)
//   uniform vec2 pz_texture_size;  its size in texels
// plus its own uniforms, declared in the source and set here by name. The
// result is straight (not premultiplied) alpha; the item's blend mode applies.
// Headless, a material is plain data: nothing is compiled.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/canvas/texture.hpp"
#include "engine/core/color.hpp"
#include "engine/core/math.hpp"

namespace pz {

using ShaderUniform = std::variant<double, Vec2, Color, TexturePtr>;

class ShaderMaterial {
public:
    explicit ShaderMaterial(std::string fragment_source = {});
    static std::shared_ptr<ShaderMaterial> make(std::string fragment_source) {
        return std::make_shared<ShaderMaterial>(std::move(fragment_source));
    }

    const std::string& source() const { return source_; }
    void set_source(std::string fragment_source);

    void set_uniform(const std::string& name, double v) { set(name, v); }
    void set_uniform(const std::string& name, Vec2 v) { set(name, v); }
    void set_uniform(const std::string& name, Color v) { set(name, v); }
    void set_uniform(const std::string& name, TexturePtr v) { set(name, std::move(v)); }
    bool has_uniform(const std::string& name) const { return uniforms_.count(name) != 0; }
    const ShaderUniform* uniform(const std::string& name) const;
    const std::map<std::string, ShaderUniform>& uniforms() const { return uniforms_; }

    uint64_t id() const { return id_; }
    uint64_t source_version() const { return source_version_; }
    // Bumped by every change of the source or of a uniform.
    uint64_t version() const { return version_; }

private:
    void set(const std::string& name, ShaderUniform v) {
        uniforms_[name] = std::move(v);
        ++version_;
    }
    std::string source_;
    std::map<std::string, ShaderUniform> uniforms_;
    uint64_t id_;
    uint64_t source_version_ = 1;
    uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<ShaderMaterial>;

}  // namespace pz
