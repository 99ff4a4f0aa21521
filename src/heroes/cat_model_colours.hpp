#pragma once
// The skins' fur colours and the classic cats' cream: read by the figure
// builder and by the build-time tool that paints the classic cats' coats, so
// that a coat always matches its skin.
#include <array>

namespace pz::skin_colours {

inline constexpr int COUNT = 54;

inline constexpr std::array<const char*, COUNT> FURS = {
    "eda34f", "e7e7ef", "353e56", "71768e", "b5ce8a", "eac18c",  // 0-5
    "c5a0e8", "e9daca", "e8b376", "dc9495", "f4ead8", "a3bace",  // 6-11
    "8399ad", "c1aecf", "edbc47", "69c8c1", "acddd9", "f7ecee",  // 12-17
    "f7f5ef", "f08a3c", "ffd84a", "2f3a4f", "7fd37a", "a9adbb",  // 18-23
    "eda34f", "eda34f", "eda34f", "eda34f", "eda34f", "f08a3c",  // 24-29 Zuzu
    "fff6f6", "fff6f6", "fff6f6", "fff6f6", "fff6f6", "eadfff",  // 30-35 Dudi
    "fbfaf6", "fbfaf6", "fbfaf6", "fbfaf6", "fbfaf6", "fbfaf6",  // 36-41 Ruv
    "f08a3c", "f08a3c", "f08a3c", "f08a3c", "f08a3c", "4b2a7a",  // 42-47 Dodi
    "8a5a3c", "8a5a3c", "8a5a3c", "8a5a3c", "8a5a3c", "4a3028",  // 48-53 Viva
};

// The classic cats whose cream is the cool grey.
constexpr bool grey_cream_cat(int id) { return id == 2 || id == 3 || id == 9 || id == 12 || id == 15 || id == 16; }

// The cream of a cat skin without a look of its own.
constexpr const char* cat_cream(int id) { return grey_cream_cat(id) ? "b5c5c9" : "fff0cd"; }

}  // namespace pz::skin_colours
