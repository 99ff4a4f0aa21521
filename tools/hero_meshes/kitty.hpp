#pragma once
// The classic tabby cats' face library (skins 2 to 16): geometry.res, a
// mesh file of nine named items, and coats.png, a 4 x 4 sheet of coat tiles
// painted through the items' texture coordinates.
#include <filesystem>

namespace hero_meshes::kitty {

// Side of one coat tile in pixels, and its border that repeats the tile's own edge.
constexpr int TILE = 256, BORDER = 16;

// Writes geometry.res and coats.png into `dir`; false when a file cannot be written.
bool write(const std::filesystem::path& dir);

}  // namespace hero_meshes::kitty
