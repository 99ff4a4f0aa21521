// The hero mesh files: reading and checking a packaged file once per run,
// re-colouring its baked vertex colours to a skin, and the notes that say
// why a hero is built from primitives instead.
//
// A mesh file is outside input. Every array's size is checked from its
// Base64 length before anything is decoded, so a file can never make the
// loader allocate more than the caps below allow.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/io/digest.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

namespace {

constexpr size_t MAX_FILE_BYTES = 16u << 20;
constexpr size_t MAX_PARTS = 256;
constexpr size_t MAX_VERTICES = 65536;
constexpr size_t MAX_INDICES = 393216;

const char* const MISSING = "file tidak ada di paket (cek filter ekspor *.json)";
const char* const BAD_FORMAT = "format tidak dikenal";

using OJson = nlohmann::ordered_json;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool valid_hex(const std::string& s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

struct LoadCache {
    std::map<std::string, MeshModel, std::less<>> models;
    std::map<std::string, std::string, std::less<>> errors;  // failed paths and their text
    std::map<std::string, MeshModel, std::less<>> tints;
};

LoadCache& cache() {
    static LoadCache c;
    return c;
}

// Decoded byte count of standard padded Base64, or -1 when the length cannot be one.
long long base64_bytes(const std::string& s) {
    if (s.size() % 4 != 0) return -1;
    if (s.empty()) return 0;
    size_t pad = 0;
    if (s[s.size() - 1] == '=') ++pad;
    if (s[s.size() - 2] == '=') ++pad;
    return (long long)(s.size() / 4 * 3) - (long long)pad;
}

template <class T>
bool decode_into(const std::string& text, size_t count, std::vector<T>& out) {
    auto bytes = io::base64_decode(text);
    if (!bytes || bytes->size() != count * sizeof(T)) return false;
    out.resize(count);
    if (count) std::memcpy(out.data(), bytes->data(), bytes->size());
    return true;
}

bool all_finite(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

// The anchors with the types they are read as; one of another type is dropped.
bool anchor_type_ok(const std::string& key, const Json& v) {
    static const std::set<std::string, std::less<>> numbers = {
        "eye_z", "brow_z", "mouth_z", "ear_rot", "ear_tip_y", "head_rx_042", "head_rx_m036", "goggle_z", "chest_z",
        "bandage_z"};
    static const std::set<std::string, std::less<>> arrays = {"cp21c_r1_brow", "ear_pivot", "front_y", "front_z"};
    static const std::set<std::string, std::less<>> texts = {"iris", "cp21c_atlas"};
    if (numbers.count(key)) return is_number(v);
    if (arrays.count(key)) return v.is_array();
    if (texts.count(key)) return v.is_string();
    return true;  // cp21c_right_open and names the figures do not read
}

// One part checked and decoded; the failure text on error.
bool read_part(const std::string& name, const OJson& rec, Mesh::Ptr& mesh, std::vector<float>& cream,
               bool& has_cream, std::string& error) {
    error = "bagian rusak: " + name;
    if (!rec.is_object()) return false;
    for (const char* key : {"v", "n", "c", "i"}) {
        auto it = rec.find(key);
        if (it == rec.end() || !it->is_string()) return false;
    }
    auto cit = rec.find("count");
    if (cit == rec.end() || !cit->is_number()) return false;
    const double count_d = cit->get<double>();
    if (!(count_d >= 3) || count_d > double(MAX_INDICES) || std::floor(count_d) != count_d) return false;
    const size_t count = size_t(count_d);
    if (count % 3 != 0) return false;

    const std::string& sv = rec["v"].get_ref<const std::string&>();
    const std::string& sn = rec["n"].get_ref<const std::string&>();
    const std::string& sc = rec["c"].get_ref<const std::string&>();
    const std::string& si = rec["i"].get_ref<const std::string&>();
    const long long bv = base64_bytes(sv);
    if (bv <= 0 || bv % 12 != 0) return false;
    const size_t verts = size_t(bv / 12);
    if (verts > MAX_VERTICES) return false;
    if (base64_bytes(sn) != bv) return false;
    if (base64_bytes(sc) != (long long)(verts * 16)) return false;
    if (base64_bytes(si) != (long long)(count * 4)) return false;
    const std::string* sm = nullptr;
    if (auto it = rec.find("m"); it != rec.end()) {
        if (!it->is_string() || base64_bytes(it->get_ref<const std::string&>()) != (long long)(verts * 4)) return false;
        sm = &it->get_ref<const std::string&>();
    }
    const std::string* su = nullptr;
    if (auto it = rec.find("u"); it != rec.end()) {
        if (!it->is_string() || base64_bytes(it->get_ref<const std::string&>()) != (long long)(verts * 8)) {
            error = "UV tidak valid: " + name;
            return false;
        }
        su = &it->get_ref<const std::string&>();
    }

    std::vector<float> v, n, c, u;
    std::vector<int32_t> idx;
    if (!decode_into(sv, verts * 3, v) || !decode_into(sn, verts * 3, n) || !decode_into(sc, verts * 4, c) ||
        !decode_into(si, count, idx))
        return false;
    if (sm && !decode_into(*sm, verts, cream)) return false;
    if (su && !decode_into(*su, verts * 2, u)) {
        error = "UV tidak valid: " + name;
        return false;
    }
    if (!all_finite(v) || !all_finite(n) || !all_finite(c) || !all_finite(cream)) return false;
    if (!all_finite(u)) {
        error = "UV tidak valid: " + name;
        return false;
    }
    for (int32_t i : idx)
        if (i < 0 || size_t(i) >= verts) return false;

    MeshArrays a;
    a.positions.resize(verts);
    a.normals.resize(verts);
    a.colors.resize(verts);
    for (size_t k = 0; k < verts; ++k) {
        a.positions[k] = {v[k * 3], v[k * 3 + 1], v[k * 3 + 2]};
        a.normals[k] = {n[k * 3], n[k * 3 + 1], n[k * 3 + 2]};
        a.colors[k] = {c[k * 4], c[k * 4 + 1], c[k * 4 + 2], std::clamp(c[k * 4 + 3], 0.0f, 1.0f)};
    }
    if (su) {
        a.uvs.resize(verts);
        for (size_t k = 0; k < verts; ++k) a.uvs[k] = {u[k * 2], u[k * 2 + 1]};
    }
    for (float& m : cream) m = std::clamp(m, 0.0f, 1.0f);
    has_cream = sm != nullptr;
    a.indices.assign(idx.begin(), idx.end());
    mesh = Mesh::create(std::move(a), Winding::Clockwise);
    error.clear();
    return true;
}

// Fills `out` from the file; the failure text on error (and `out` untouched).
bool read_model(const std::string& path, MeshModel& out, std::string& error) {
    const auto file = io::packaged(path);
    if (file.empty() || !io::file_exists(file)) {
        error = MISSING;
        return false;
    }
    error = BAD_FORMAT;
    auto text = io::read_file(file, MAX_FILE_BYTES);
    if (!text) return false;
    OJson doc = OJson::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    auto fmt = doc.find("format"), wind = doc.find("winding"), parts = doc.find("parts");
    if (fmt == doc.end() || *fmt != "pipolozan-mesh-1" || wind == doc.end() || *wind != "cw") return false;
    if (parts == doc.end() || !parts->is_object() || parts->size() > MAX_PARTS) return false;

    MeshModel m;
    for (auto it = parts->begin(); it != parts->end(); ++it) {
        Mesh::Ptr mesh;
        std::vector<float> cream;
        bool has_cream = false;
        if (!read_part(it.key(), it.value(), mesh, cream, has_cream, error)) return false;
        m.add(it.key(), std::move(mesh));
        if (has_cream) m.creams[it.key()] = std::move(cream);
    }
    if (auto a = doc.find("anchors"); a != doc.end() && a->is_object()) {
        for (auto it = a->begin(); it != a->end(); ++it) {
            Json v = Json::parse(it.value().dump(), nullptr, false);
            if (!anchor_type_ok(it.key(), v)) {
                log::warn("[V12.6] " + path + ": anker " + it.key() + " bertipe salah, diabaikan");
                continue;
            }
            m.anchors[it.key()] = std::move(v);
        }
    }
    if (auto b = doc.find("base_fur"); b != doc.end() && b->is_string() && valid_hex(b->get<std::string>()))
        m.base_fur = b->get<std::string>();
    if (auto b = doc.find("base_cream"); b != doc.end() && b->is_string() && valid_hex(b->get<std::string>()))
        m.base_cream = b->get<std::string>();
    m.path = path;
    out = std::move(m);
    return true;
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

std::string AnimalModel::_v126_error;
std::string AnimalModel::v126_report;

MeshModel AnimalModel::_load_v126(const std::string& path) {
    LoadCache& c = cache();
    if (auto it = c.models.find(path); it != c.models.end()) {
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
    const std::string file = path.substr(path.find_last_of('/') + 1);
    log::info(strf("[V12.6] model %s dimuat: %d bagian, %.1f ms (sekali per sesi, lalu di-cache)", file.c_str(),
                   int(slot.meshes.size()), ms));
    return slot;
}

MeshModel AnimalModel::_v126_tinted(const MeshModel& model, std::string_view fur, std::string_view cream) {
    if (model.empty()) return model;
    const std::string base = model.base_fur, base_cream = model.base_cream;
    const bool tint_cream = !cream.empty() && !base_cream.empty() && lower(cream) != lower(base_cream) &&
                            !model.creams.empty() && valid_hex(std::string(cream));
    if (!valid_hex(std::string(fur))) fur = base;
    if (lower(fur) == lower(base) && !tint_cream) return model;
    std::string key = model.path + ":" + lower(fur);
    if (tint_cream) key += ":" + lower(cream);
    LoadCache& c = cache();
    if (auto it = c.tints.find(key); it != c.tints.end()) return it->second;

    const glm::vec3 b = glm::max(rgb_of(base), glm::vec3(0.001f));
    const glm::vec3 k = rgb_of(fur) / b;
    glm::vec3 kc(1.0f);
    if (tint_cream) kc = rgb_of(cream) / glm::max(rgb_of(base_cream), glm::vec3(0.001f));

    MeshModel out = model;
    for (auto& [name, mesh] : out.meshes) {
        MeshArrays a = mesh->arrays();
        const std::vector<float>* shares = nullptr;
        if (tint_cream)
            if (auto it = model.creams.find(name); it != model.creams.end()) shares = &it->second;
        for (size_t i = 0; i < a.colors.size(); ++i) {
            glm::vec4& col = a.colors[i];
            const float w = col.a;
            const float m = shares && i < shares->size() ? (*shares)[i] : 0.0f;
            const glm::vec3 f = glm::mix(glm::vec3(1.0f), k, w) * glm::mix(glm::vec3(1.0f), kc, m);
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
    if (!log::first_time(line)) return;
    log::info(line);
    if (!intentional) log::error(line);
}

MeshModel AnimalModel::_v126_for(const SkinLook& look) {
    if (look.empty()) return {};
    auto it = V126_MODELS.find(look.hero);
    if (it == V126_MODELS.end()) return {};
    if (legacy_models()) {
        _v126_note(true, "dimatikan (--legacy-models / v126_enabled=false)");
        return {};
    }
    MeshModel m = _load_v126(it->second);
    if (m.empty()) {
        _v126_note(false, strf("gagal memuat %s: %s", it->second.c_str(), _v126_error.c_str()));
        return {};
    }
    const std::string fur = look.fur.empty() ? (m.base_fur.empty() ? std::string("eda34f") : m.base_fur) : look.fur;
    return _v126_tinted(m, fur, look.cream);
}

}  // namespace pz
