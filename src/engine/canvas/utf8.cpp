/*
 * Converts between UTF-8 bytes and code points, turning malformed input into replacement
 * characters instead of failing. utf8_decode_at reads one sequence and reports the bytes it took;
 * the two whole-text decoders step on by that length, which is at least 1 inside the text, so they
 * always reach the end.
 */
#include "engine/canvas/utf8.hpp"

namespace pz {

DecodedChar utf8_decode_at(std::string_view s, size_t i) {
    DecodedChar d;
    d.offset = i;
    if (i >= s.size()) return d;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    d.length = 1;
    // Set before any check, so each early return below yields a replacement.
    d.code_point = REPLACEMENT_CHAR;
    if (b0 < 0x80) { d.code_point = b0; return d; }
    int need;
    char32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) { need = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { need = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { need = 3; cp = b0 & 0x07; min = 0x10000; }
    else return d;  // a stray continuation byte or 0xF8..0xFF
    // For E2 82 41 the third byte is no continuation, so the length is 2 and 41 is decoded next as
    // its own character.
    for (int k = 1; k <= need; ++k) {
        // A truncated sequence: the bytes read so far make one replacement.
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) { d.length = k; return d; }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    d.length = need + 1;
    // min catches overlong forms: C0 80 decodes to 0, below 0x80, and gives one replacement of
    // length 2.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return d;
    d.code_point = cp;
    return d;
}

std::vector<DecodedChar> utf8_chars(std::string_view text) {
    std::vector<DecodedChar> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        DecodedChar d = utf8_decode_at(text, i);
        out.push_back(d);
        i += d.length;
    }
    return out;
}

std::u32string utf8_decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        DecodedChar d = utf8_decode_at(text, i);
        out.push_back(d.code_point);
        i += d.length;
    }
    return out;
}

std::string utf8_encode(char32_t c) {
    std::string o;
    // Surrogates and values past the Unicode range have no valid encoding, so they are written as
    // U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT_CHAR;
    if (c < 0x80) o += char(c);
    else if (c < 0x800) { o += char(0xC0 | (c >> 6)); o += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
        o += char(0xE0 | (c >> 12)); o += char(0x80 | ((c >> 6) & 0x3F)); o += char(0x80 | (c & 0x3F));
    } else {
        o += char(0xF0 | (c >> 18)); o += char(0x80 | ((c >> 12) & 0x3F));
        o += char(0x80 | ((c >> 6) & 0x3F)); o += char(0x80 | (c & 0x3F));
    }
    return o;
}

std::string utf8_encode(std::u32string_view text) {
    std::string o;
    for (char32_t c : text) o += utf8_encode(c);
    return o;
}

}  // namespace pz
