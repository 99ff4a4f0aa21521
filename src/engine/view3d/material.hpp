#pragma once
// Surface materials as plain values. Colours are sRGB as written in colour
// text ("f3e6ef"); lighting happens in linear space and the result is written
// back as sRGB. A material is shared by a const handle; a variant is made
// with duplicate() and changed before it is shared, so cached materials are
// never changed in place.
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/color.hpp"
#include "engine/io/image.hpp"

namespace pz {

enum class CullMode { Back, Front, None };
enum class MaterialFilter { Nearest, Linear, LinearMipmap };

struct Material {
    using Ptr = std::shared_ptr<const Material>;

    // Surface colour, sRGB; alpha below 1 draws the surface blended.
    Color albedo = Color::white();
    // Multiplies the albedo (sRGB texels, straight alpha). Shared and never changed.
    std::shared_ptr<const Image> albedo_texture;
    glm::vec2 uv_scale{1.0f, 1.0f};
    glm::vec2 uv_offset{0.0f, 0.0f};
    MaterialFilter filter = MaterialFilter::LinearMipmap;
    bool texture_repeat = true;

    float roughness = 1.0f;   // 0 mirror-like .. 1 matte
    float metallic = 0.0f;
    float specular = 0.5f;    // strength of the highlight of non-metals
    // Light wrapping round the silhouette; rim_tint 0 takes the light's colour, 1 the albedo.
    float rim = 0.0f;
    float rim_tint = 0.5f;
    // Light of its own (sRGB colour times energy), added after lighting.
    bool emission_enabled = false;
    Color emission = Color::black();
    float emission_energy = 1.0f;

    // Vertex colours (read as sRGB) multiply the albedo. Vertex alpha is not opacity.
    bool vertex_color_as_albedo = false;
    bool unshaded = false;
    // Fragments whose alpha is below the threshold are cut; the rest are opaque.
    bool alpha_scissor = false;
    float alpha_scissor_threshold = 0.5f;
    // Draws with blending even at full albedo alpha (textures with soft alpha).
    bool blend = false;
    CullMode cull = CullMode::Back;

    static std::shared_ptr<Material> make(Color albedo = Color::white()) {
        auto m = std::make_shared<Material>();
        m->albedo = albedo;
        return m;
    }
    std::shared_ptr<Material> duplicate() const { return std::make_shared<Material>(*this); }
    // Drawn in the blended pass, after the opaque surfaces.
    bool is_transparent() const { return !alpha_scissor && (blend || albedo.a < 0.999f); }
};

// The material drawn where a mesh node has neither an override nor a surface material.
const Material::Ptr& default_material();

}  // namespace pz
