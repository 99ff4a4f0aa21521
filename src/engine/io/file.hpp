#pragma once
// File access that reports every failure in its result; nothing throws.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pz::io {

namespace fs = std::filesystem;

constexpr size_t DEFAULT_READ_LIMIT = 64u << 20;

// The whole file, or nothing when it is missing, unreadable or larger than `max_bytes`.
std::optional<std::string> read_file(const fs::path& path, size_t max_bytes = DEFAULT_READ_LIMIT);
// Writes `bytes` to `path` (created or truncated) and syncs it to the disk.
// False when any step fails (a short write, a full disk, a failed sync).
bool write_file_synced(const fs::path& path, std::string_view bytes);
// Copies a file byte for byte, synced; false on any failure. Call it as
// io::copy_file: unqualified, std::filesystem::copy_file is found as well.
bool copy_file(const fs::path& from, const fs::path& to);
// Renames atomically on the same file system (and syncs the folder).
bool rename_file(const fs::path& from, const fs::path& to);
// Renames a file to a name nothing has yet (never replacing what is there),
// and syncs the folder; false when the name is taken or the rename fails.
bool move_new(const fs::path& from, const fs::path& to);
// True when nothing is left at the path (also when nothing was there).
bool remove_file(const fs::path& path);
// Whether a regular file (a folder is not one) is at the path.
bool file_exists(const fs::path& path);
// Creates the folder and its parents; true when it is there afterwards.
bool make_dirs(const fs::path& dir);

}  // namespace pz::io
