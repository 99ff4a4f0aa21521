#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pz::io {
// Lower-case hex MD5 of the bytes.
std::string md5_hex(std::string_view bytes);
std::string base64_encode(std::string_view bytes);
// Nothing when the text is not valid Base64.
std::optional<std::string> base64_decode(std::string_view text);
}  // namespace pz::io
