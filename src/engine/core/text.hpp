#pragma once
// Small helpers on the text the game reads: names, colour codes, file endings.
#include <cctype>
#include <string>
#include <string_view>

namespace pz {

// `s` with its ASCII capitals made small; every other byte (UTF-8 too) stays.
inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace pz
