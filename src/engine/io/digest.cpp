#include "engine/io/digest.hpp"

#include <glib.h>

namespace pz::io {

std::string md5_hex(std::string_view bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()),
                                             bytes.size());
    std::string out = hex ? hex : "";
    g_free(hex);
    return out;
}

std::string base64_encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

namespace {

bool is_b64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// GLib's decoder skips whatever it does not know, so the text is checked first:
// the standard alphabet, padded to whole groups of four, '=' only at the end,
// and no stray bits in the last character.
bool is_valid_base64(std::string_view t) {
    if (t.size() % 4 != 0) return false;
    size_t pad = 0;
    if (!t.empty() && t.back() == '=') pad = (t.size() >= 2 && t[t.size() - 2] == '=') ? 2 : 1;
    for (size_t i = 0; i < t.size() - pad; ++i)
        if (!is_b64_char(t[i])) return false;
    if (pad == 0) return true;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : 63;
    };
    int last = value(t[t.size() - pad - 1]);
    return pad == 2 ? (last & 0x0f) == 0 : (last & 0x03) == 0;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    if (!is_valid_base64(text)) return std::nullopt;
    if (text.empty()) return std::string();
    // g_base64_decode wants a NUL-terminated string.
    std::string z(text);
    gsize len = 0;
    guchar* raw = g_base64_decode(z.c_str(), &len);
    if (!raw) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(raw), len);
    g_free(raw);
    return out;
}

}  // namespace pz::io
