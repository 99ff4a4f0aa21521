// Reading and checking the text of a hero mesh file.
//
// A mesh file is outside input. Every array's size is checked from its
// Base64 length before anything is decoded, so a file can never make the
// loader allocate more than the caps below allow.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/log.hpp"
#include "engine/io/digest.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

// A name added twice gets the newer mesh but keeps its first place in order, so order lists a name
// once.
void MeshModel::add(const std::string& part, Mesh::Ptr mesh) {
    if (!meshes.count(part)) order.push_back(part);
    meshes[part] = std::move(mesh);
}

// Takes six digits of either case and no leading '#': "e4cda2" passes, "#e4cda" does not. The cast
// matters because isxdigit is undefined for a negative char.
bool valid_hex_colour(std::string_view s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

namespace {

constexpr size_t MAX_PARTS = 256;
constexpr size_t MAX_VERTICES = 65536;
constexpr size_t MAX_INDICES = 393216;

using OJson = nlohmann::ordered_json;

// Decoded byte count of standard padded Base64, or -1 when the length cannot be one.
long long base64_bytes(const std::string& s) {
    if (s.size() % 4 != 0) return -1;
    if (s.empty()) return 0;
    // One byte comes off per '=': eight characters ending in "==" give 8 / 4 * 3 - 2 = 4 bytes.
    // Only the length is judged here; the characters are left to the decoder.
    size_t pad = 0;
    if (s[s.size() - 1] == '=') ++pad;
    if (s[s.size() - 2] == '=') ++pad;
    return (long long)(s.size() / 4 * 3) - (long long)pad;
}

// Bytes are copied unchanged, so values are read in the machine's own byte order. The real decoded
// size is compared with count before out is touched, so a failure leaves out as it was.
template <class T>
bool decode_into(const std::string& text, size_t count, std::vector<T>& out) {
    auto bytes = io::base64_decode(text);
    if (!bytes || bytes->size() != count * sizeof(T)) return false;
    out.resize(count);
    if (count) std::memcpy(out.data(), bytes->data(), bytes->size());
    return true;
}

// True for an empty vector, which lets read_part pass absent cream and UV arrays without a special
// case.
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
    // Set first so that a bare return false below already names the part; the UV failures
    // overwrite it and success clears it.
    error = "bagian rusak: " + name;
    if (!rec.is_object()) return false;
    for (const char* key : {"v", "n", "c", "i"}) {
        auto it = rec.find(key);
        if (it == rec.end() || !it->is_string()) return false;
    }
    auto cit = rec.find("count");
    if (cit == rec.end() || !cit->is_number()) return false;
    const double count_d = cit->get<double>();
    // Written as !(>= 3) so that a NaN fails too. The range is tested before the cast, since
    // converting a negative or oversized double to size_t is undefined.
    if (!(count_d >= 3) || count_d > double(MAX_INDICES) || std::floor(count_d) != count_d) return false;
    const size_t count = size_t(count_d);
    if (count % 3 != 0) return false;

    const std::string& sv = rec["v"].get_ref<const std::string&>();
    const std::string& sn = rec["n"].get_ref<const std::string&>();
    const std::string& sc = rec["c"].get_ref<const std::string&>();
    const std::string& si = rec["i"].get_ref<const std::string&>();
    // Positions set the vertex count at three floats, 12 bytes, each: 48 unpadded characters are
    // 36 bytes, so 3 vertices. An empty string gives 0 and a bad length -1, and both stop at the
    // next test.
    const long long bv = base64_bytes(sv);
    if (bv <= 0 || bv % 12 != 0) return false;
    const size_t verts = size_t(bv / 12);
    if (verts > MAX_VERTICES) return false;
    if (base64_bytes(sn) != bv) return false;
    // Four floats per colour make 16 bytes a vertex, so 3 vertices need 48 bytes, or 64
    // characters. A length of -1 cannot equal these positive sizes.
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
    // Must run before the clamps below, as std::clamp lets a NaN through.
    if (!all_finite(v) || !all_finite(n) || !all_finite(c) || !all_finite(cream)) return false;
    if (!all_finite(u)) {
        error = "UV tidak valid: " + name;
        return false;
    }
    // The sign is tested before the cast, which would turn -1 into a huge number. With 3 vertices,
    // indices 0 to 2 pass.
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
    // The fixed winding fits because parse_mesh_model refuses a file whose "winding" is not "cw".
    mesh = Mesh::create(std::move(a), Winding::Clockwise);
    error.clear();
    return true;
}

}  // namespace

// Fills a local model and moves it into out at the very end, so a false return leaves out
// unchanged.
bool parse_mesh_model(std::string_view text, const std::string& path, MeshModel& out, std::string& error) {
    error = MESH_FILE_BAD_FORMAT;
    if (text.size() > MESH_FILE_MAX_BYTES) return false;
    OJson doc = OJson::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    auto fmt = doc.find("format"), wind = doc.find("winding"), parts = doc.find("parts");
    if (fmt == doc.end() || *fmt != "pipolozan-mesh-1" || wind == doc.end() || *wind != "cw") return false;
    if (parts == doc.end() || !parts->is_object() || parts->size() > MAX_PARTS) return false;

    MeshModel m;
    // The ordered JSON type walks the parts as the file lists them, which fixes m.order. One bad
    // part fails the whole file, with the error read_part set.
    for (auto it = parts->begin(); it != parts->end(); ++it) {
        Mesh::Ptr mesh;
        std::vector<float> cream;
        bool has_cream = false;
        if (!read_part(it.key(), it.value(), mesh, cream, has_cream, error)) return false;
        m.add(it.key(), std::move(mesh));
        if (has_cream) m.creams[it.key()] = std::move(cream);
    }
    // A wrongly typed anchor costs that anchor and a warning, not the file.
    if (auto a = doc.find("anchors"); a != doc.end() && a->is_object()) {
        for (auto it = a->begin(); it != a->end(); ++it) {
            // Going through text turns the ordered value into the plain Json that m.anchors holds.
            Json v = Json::parse(it.value().dump(), nullptr, false);
            if (!anchor_type_ok(it.key(), v)) {
                log::warn("[V12.6] " + path + ": anker " + it.key() + " bertipe salah, diabaikan");
                continue;
            }
            m.anchors[it.key()] = std::move(v);
        }
    }
    // A missing or malformed colour is passed over, and m.base_fur keeps its starting value.
    if (auto b = doc.find("base_fur"); b != doc.end() && b->is_string() && valid_hex_colour(b->get<std::string>()))
        m.base_fur = b->get<std::string>();
    if (auto b = doc.find("base_cream"); b != doc.end() && b->is_string() && valid_hex_colour(b->get<std::string>()))
        m.base_cream = b->get<std::string>();
    m.path = path;
    out = std::move(m);
    return true;
}

}  // namespace pz
