// libFuzzer entry for a hero mesh file: the bytes are the file's text. A file
// it takes must hold only meshes whose every index names a vertex, whose
// numbers are finite and whose fur and cream shares lie in 0..1; a file it
// refuses must leave the model it was handed as it was, with a failure text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "heroes/cat_model.hpp"

namespace {

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void check(const pz::MeshModel& m) {
    for (const auto& [name, mesh] : m.meshes) {
        if (!mesh) std::abort();
        const auto& a = mesh->arrays();
        for (uint32_t i : a.indices)
            if (i >= a.positions.size()) std::abort();
        for (const auto& p : a.positions)
            if (!finite(p)) std::abort();
        for (const auto& c : a.colors)
            if (!(c.a >= 0.0f && c.a <= 1.0f)) std::abort();
        if (auto it = m.creams.find(name); it != m.creams.end()) {
            if (it->second.size() != a.positions.size()) std::abort();
            for (float s : it->second)
                if (!(s >= 0.0f && s <= 1.0f)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        pz::log::set_sink([](pz::log::Level, std::string_view) {});
        return true;
    }();
    (void)quiet;
    pz::MeshModel m;
    m.path = "untouched";
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (pz::parse_mesh_model(text, "data/models/fuzz.json", m, error)) {
        if (m.path != "data/models/fuzz.json" || !error.empty()) std::abort();
        check(m);
    } else {
        if (m.path != "untouched" || !m.meshes.empty() || error.empty()) std::abort();
    }
    return 0;
}
