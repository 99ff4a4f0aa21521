/*
 * Replacing the source raises both version counters, while setting a uniform raises only the
 * general one, so a reader can tell new code from new values.
 */
#include "engine/canvas/shader_material.hpp"

#include <atomic>

namespace pz {

namespace {
std::atomic<uint64_t> next_material{1};
}

ShaderMaterial::ShaderMaterial(std::string fragment_source)
    : source_(std::move(fragment_source)), id_(next_material++) {}

void ShaderMaterial::set_source(std::string fragment_source) {
    source_ = std::move(fragment_source);
    ++source_version_;
    ++version_;
}

const ShaderUniform* ShaderMaterial::uniform(const std::string& name) const {
    auto it = uniforms_.find(name);
    return it == uniforms_.end() ? nullptr : &it->second;
}

}  // namespace pz
