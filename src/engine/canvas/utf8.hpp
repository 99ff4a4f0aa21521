#pragma once
// UTF-8 decoding for text drawing and measuring. Invalid or truncated
// sequences, overlong forms and surrogates each give one U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pz {

constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

struct DecodedChar {
    char32_t code_point = 0;
    size_t offset = 0;  // byte offset of the sequence in the text
    size_t length = 0;  // bytes it took (at least 1)
};

// Decodes the character at `offset`; past the end gives length 0.
DecodedChar utf8_decode_at(std::string_view text, size_t offset);
std::u32string utf8_decode(std::string_view text);
std::vector<DecodedChar> utf8_chars(std::string_view text);
std::string utf8_encode(char32_t code_point);
std::string utf8_encode(std::u32string_view text);

}  // namespace pz
