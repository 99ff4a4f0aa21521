#pragma once
// Where the packaged files and the player's own files live.
#include <filesystem>
#include <string_view>

namespace pz::io {

namespace fs = std::filesystem;

// The packaged data root: $PZ_DATA_ROOT when set, else the directory of the
// executable. It holds data/ and assets/. A root given to set_data_root()
// comes before both; an empty path clears it again.
fs::path data_root();
void set_data_root(const fs::path& root);
// A packaged file by its relative name ("data/levels/01.json"); an empty path
// for a name that is absolute or climbs out.
fs::path packaged(std::string_view relative);
// The per-user data directory: $XDG_DATA_HOME/pipolozan, else
// ~/.local/share/pipolozan. Created on first use.
fs::path user_dir();
// A per-user file by its relative name ("progress.json"). Refuses (returns an
// empty path) a name that is absolute or climbs out with "..".
fs::path user_file(std::string_view relative);
// Whether `name` is a plain relative file name that stays below its folder.
bool is_safe_relative(std::string_view name);

}  // namespace pz::io
