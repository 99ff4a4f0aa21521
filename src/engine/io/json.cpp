/*
 * Turns text or files into JSON values and reads them without letting an unexpected shape stop the
 * caller. Text passes a depth check, then the parser, and comes back as an optional; files go the
 * same way after a size-limited read. The keyed scalar accessors look the key up through one
 * helper and leave the type check to the as_ functions, so a missing key and a wrong type both end
 * in the fallback.
 */
#include "engine/io/json.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"

namespace pz {
namespace io {
namespace {

// The parser recurses once per level; deeper text is refused before it runs.
constexpr int MAX_JSON_DEPTH = 256;

// Counts open brackets in one pass without building anything. Brackets inside a string do not
// count, and an escaped quote does not end the string. Surplus closers can take the depth below
// zero, but such text is malformed and the parser refuses it.
bool nesting_within(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<Json> parse_json(std::string_view text) {
    if (!nesting_within(text, MAX_JSON_DEPTH)) return std::nullopt;
    try {
        Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        // With exceptions off, malformed or empty text yields a discarded value, which must not
        // reach callers. The text null is valid and gives a filled optional holding a JSON null.
        if (v.is_discarded()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Json> read_json_file(const std::filesystem::path& path, size_t max_bytes) {
    std::optional<std::string> text = read_file(path, max_bytes);
    if (!text) {
        log::warn("cannot read " + path.string() + " (missing, unreadable or too large)");
        return std::nullopt;
    }
    std::optional<Json> v = parse_json(*text);
    if (!v) log::warn("malformed JSON in " + path.string());
    return v;
}

std::string dump_json(const Json& value, int indent) {
    try {
        return value.dump(indent, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        return "null";
    }
}

}  // namespace io

namespace {

// Null for a non-object as well as for a missing key. The pointer leads into obj, so it holds only
// while obj is alive and unchanged.
const Json* member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(std::string(key));
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace

bool is_number(const Json& v) { return v.is_number(); }

int64_t as_int(const Json& v, int64_t fallback) {
    // Unsigned comes first because is_number_integer() is true for it too: 9223372036854775808
    // would otherwise wrap to a negative number instead of giving the fallback.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? fallback : static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return fallback;
        return static_cast<int64_t>(d);
    }
    return fallback;
}

double as_num(const Json& v, double fallback) {
    if (!v.is_number()) return fallback;
    double d = v.get<double>();
    return std::isfinite(d) ? d : fallback;
}

bool as_bool(const Json& v, bool fallback) { return v.is_boolean() ? v.get<bool>() : fallback; }

std::string as_str(const Json& v, std::string_view fallback) {
    return v.is_string() ? v.get_ref<const std::string&>() : std::string(fallback);
}

int64_t json_int(const Json& obj, std::string_view key, int64_t fallback) {
    const Json* m = member(obj, key);
    return m ? as_int(*m, fallback) : fallback;
}

double json_num(const Json& obj, std::string_view key, double fallback) {
    const Json* m = member(obj, key);
    return m ? as_num(*m, fallback) : fallback;
}

bool json_bool(const Json& obj, std::string_view key, bool fallback) {
    const Json* m = member(obj, key);
    return m ? as_bool(*m, fallback) : fallback;
}

std::string json_str(const Json& obj, std::string_view key, std::string_view fallback) {
    const Json* m = member(obj, key);
    return m ? as_str(*m, fallback) : std::string(fallback);
}

// The result refers into obj or to a static empty object, so lookups chain: json_int(json_obj(a,
// "b"), "c", 5) gives 5 when b is missing. obj must outlive the reference.
const Json& json_obj(const Json& obj, std::string_view key) {
    static const Json empty = Json::object();
    const Json* m = member(obj, key);
    return m && m->is_object() ? *m : empty;
}

const Json& json_arr(const Json& obj, std::string_view key) {
    static const Json empty = Json::array();
    const Json* m = member(obj, key);
    return m && m->is_array() ? *m : empty;
}

}  // namespace pz
