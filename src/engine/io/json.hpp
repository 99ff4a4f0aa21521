#pragma once
// JSON on nlohmann::json, read tolerantly: parsing never throws, and each
// accessor gives its default when the key is missing or of another type.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pz {

using Json = nlohmann::json;

namespace io {
// Parsed value, or nothing for malformed text (no exception escapes).
std::optional<Json> parse_json(std::string_view text);
// A file parsed; nothing (and one log line) when missing or malformed.
std::optional<Json> read_json_file(const std::filesystem::path& path, size_t max_bytes = 64u << 20);
// Compact (indent < 0) or indented text; invalid UTF-8 in strings is replaced, never thrown on.
std::string dump_json(const Json& value, int indent = -1);
}  // namespace io

// Accessors on an object. A number stored as a float counts for an integer
// when it is whole; a bool is never a number.
int64_t json_int(const Json& obj, std::string_view key, int64_t fallback = 0);
double json_num(const Json& obj, std::string_view key, double fallback = 0.0);
bool json_bool(const Json& obj, std::string_view key, bool fallback = false);
std::string json_str(const Json& obj, std::string_view key, std::string_view fallback = "");
// The member when it is an object / array, else a shared empty one.
const Json& json_obj(const Json& obj, std::string_view key);
const Json& json_arr(const Json& obj, std::string_view key);
// The same for one value rather than a member.
int64_t as_int(const Json& v, int64_t fallback = 0);
double as_num(const Json& v, double fallback = 0.0);
bool as_bool(const Json& v, bool fallback = false);
std::string as_str(const Json& v, std::string_view fallback = "");
bool is_number(const Json& v);  // integer or float, not bool

}  // namespace pz
