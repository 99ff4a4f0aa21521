// The hero mesh files: loading a packaged file once per run (its text is
// checked in mesh_file.cpp), re-colouring its baked vertex colours to a skin,
// and the notes that say why a hero is built from primitives instead.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/io/digest.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

const char* const MISSING = "file tidak ada di paket (cek filter ekspor *.json)";

// `models` also holds an empty model for each path that failed, with the reason under the same
// path in `errors`. `tints` is keyed by path, fur and, if changed, cream.
struct LoadCache {
    std::map<std::string, MeshModel, std::less<>> models;
    std::map<std::string, std::string, std::less<>> errors;  // failed paths and their text
    std::map<std::string, MeshModel, std::less<>> tints;
};

LoadCache& cache() {
    static LoadCache c;
    return c;
}

// Fills `out` from the file; the failure text on error (and `out` untouched).
bool read_model(const std::string& path, MeshModel& out, std::string& error) {
    const auto file = io::packaged(path);
    if (file.empty() || !io::file_exists(file)) {
        error = MISSING;
        return false;
    }
    // Set before reading, so a read that yields nothing already carries a reason; the parser
    // receives the same text to replace if it has a better one.
    error = MESH_FILE_BAD_FORMAT;
    auto text = io::read_file(file, MESH_FILE_MAX_BYTES);
    if (!text) return false;
    return parse_mesh_model(*text, path, out, error);
}

glm::vec3 rgb_of(std::string_view hex) {
    const Color c = Color::hex(hex);
    return {c.r, c.g, c.b};
}

}  // namespace

const std::map<std::string, std::string, std::less<>> AnimalModel::V126_MODELS = {
    {"Zuzu", "data/models/zuzu_v126.json"}, {"Dudi", "data/models/dudi_v126.json"},
    {"Ruv", "data/models/ruv_v126.json"},   {"Dodi", "data/models/dodi_v126.json"},
    {"Viva", "data/models/viva_v126.json"},
};

// Holds the text of the latest failed load, shared by all heroes and quoted by _v126_for.
std::string AnimalModel::_v126_error;
std::string AnimalModel::v126_report;

MeshModel AnimalModel::_load_v126(const std::string& path) {
    LoadCache& c = cache();
    if (auto it = c.models.find(path); it != c.models.end()) {
        // The error text is shared, so a remembered failure has to restore its own; otherwise the
        // note could quote another hero's problem.
        if (auto e = c.errors.find(path); e != c.errors.end()) _v126_error = e->second;
        return it->second;
    }
    MeshModel& slot = c.models[path];  // a failure stays empty for the run
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    MeshModel loaded;
    if (!read_model(path, loaded, error)) {
        _v126_error = error;
        c.errors[path] = error;
        return slot;
    }
    slot = std::move(loaded);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // If the path has no slash, npos + 1 wraps to 0 and the whole path is used.
    const std::string file = path.substr(path.find_last_of('/') + 1);
    log::info(strf("[V12.6] model %s dimuat: %d bagian, %.1f ms (sekali per sesi, lalu di-cache)", file.c_str(),
                   int(slot.meshes.size()), ms));
    return slot;
}

MeshModel AnimalModel::_v126_tinted(const MeshModel& model, std::string_view fur, std::string_view cream) {
    if (model.empty()) return model;
    const std::string base = model.base_fur, base_cream = model.base_cream;
    // Cream is recoloured only if the wanted colour is valid and differs from the model's, and the
    // model says how much cream its vertices hold.
    const bool tint_cream = !cream.empty() && !base_cream.empty() && ascii_lower(cream) != ascii_lower(base_cream) &&
                            !model.creams.empty() && valid_hex_colour(cream);
    // An unusable fur colour falls back to the model's own, which still lets a cream change go
    // through.
    if (!valid_hex_colour(fur)) fur = base;
    if (ascii_lower(fur) == ascii_lower(base) && !tint_cream) return model;
    std::string key = model.path + ":" + ascii_lower(fur);
    if (tint_cream) key += ":" + ascii_lower(cream);
    LoadCache& c = cache();
    if (auto it = c.tints.find(key); it != c.tints.end()) return it->second;

    // The floor keeps a base channel of 0 from causing a division by zero in the ratio below.
    const glm::vec3 b = glm::max(rgb_of(base), glm::vec3(0.001f));
    // Recolouring multiplies by wanted over base, which keeps baked shading. With base 0.5 and fur
    // 0.25 the ratio is 0.5: a vertex at 0.8 becomes 0.4 at full fur weight and 0.6 at half.
    const glm::vec3 k = rgb_of(fur) / b;
    glm::vec3 kc(1.0f);
    if (tint_cream) kc = rgb_of(cream) / glm::max(rgb_of(base_cream), glm::vec3(0.001f));

    MeshModel out = model;
    for (auto& [name, mesh] : out.meshes) {
        // Works on a copy of the arrays and later puts a new mesh in `out`, so the cached untinted
        // model keeps its colours for other skins.
        MeshArrays a = mesh->arrays();
        const std::vector<float>* shares = nullptr;
        if (tint_cream)
            if (auto it = model.creams.find(name); it != model.creams.end()) shares = &it->second;
        for (size_t i = 0; i < a.colors.size(); ++i) {
            glm::vec4& col = a.colors[i];
            // Alpha stores the fur weight, not opacity, and is written back unchanged.
            const float w = col.a;
            // Vertices without a stored cream share count as 0 and take no cream tint.
            const float m = shares && i < shares->size() ? (*shares)[i] : 0.0f;
            const glm::vec3 f = glm::mix(glm::vec3(1.0f), k, w) * glm::mix(glm::vec3(1.0f), kc, m);
            // A lighter target gives ratios above 1, so the product is clamped.
            col = glm::vec4(glm::clamp(glm::vec3(col) * f, 0.0f, 1.0f), w);
        }
        // The stored triangles already turn counter-clockwise.
        mesh = Mesh::create(std::move(a), Winding::CounterClockwise, mesh->material());
    }
    c.tints[key] = out;
    return out;
}

void AnimalModel::_v126_note(bool intentional, const std::string& reason) {
    v126_report = reason;
    const std::string line =
        (intentional ? "[V12.6] INTENTIONAL legacy model: " : "[V12.6] UNEXPECTED fallback to legacy model: ") + reason;
    // The report is refreshed on every call, but the same line is logged only once.
    if (!log::first_time(line)) return;
    log::info(line);
    if (!intentional) log::error(line);
}

MeshModel AnimalModel::_v126_for(const SkinLook& look) {
    if (look.empty()) return {};
    auto it = V126_MODELS.find(look.hero);
    if (it == V126_MODELS.end()) return {};
    // Checked after the hero lookup, so heroes with no mesh file return quietly without a note.
    if (legacy_models()) {
        _v126_note(true, "dimatikan (--legacy-models / v126_enabled=false)");
        return {};
    }
    MeshModel m = _load_v126(it->second);
    if (m.empty()) {
        _v126_note(false, strf("gagal memuat %s: %s", it->second.c_str(), _v126_error.c_str()));
        return {};
    }
    // The skin's fur comes first, then the model's base, then a fixed colour if neither is given.
    const std::string fur = look.fur.empty() ? (m.base_fur.empty() ? std::string("eda34f") : m.base_fur) : look.fur;
    return _v126_tinted(m, fur, look.cream);
}

}  // namespace pz
