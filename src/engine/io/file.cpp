/*
 * Wraps POSIX file calls so that each failure comes back as false or an empty optional, with
 * interrupted opens, reads, writes and syncs repeated. Writers go through write_all, then fsync,
 * then a checked close, and succeed only if all three do. The two renaming functions also sync the
 * target's folder, since a new name is stored there and not in the file.
 */
#include "engine/io/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace pz::io {
namespace {

// O_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
int open_retry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Every byte written, or false; a short write is retried until it fails outright.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // No progress without an error would loop forever, so it counts as failure.
        if (n == 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool fsync_retry(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

// A failed close can report a lost write (NFS and the like), so it counts.
bool close_checked(int fd) { return ::close(fd) == 0 || errno == EINTR; }

bool sync_dir_of(const fs::path& path) {
    fs::path dir = path.parent_path();
    // A bare file name has an empty parent, which stands for the current folder.
    if (dir.empty()) dir = ".";
    int fd = open_retry(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = fsync_retry(fd);
    // Some file systems refuse to sync a folder; the rename itself has happened.
    if (!ok && (errno == EINVAL || errno == EROFS)) ok = true;
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path, size_t max_bytes) {
    int fd = open_retry(path.c_str(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checking the open descriptor, not the path, makes sure the file examined is the one read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    // The size is only a hint for the allocation; the loop reads until end of file.
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // The file may grow while it is read; the cap still holds.
        if (out.size() + static_cast<size_t>(n) > max_bytes) {
            ::close(fd);
            return std::nullopt;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

bool write_file_synced(const fs::path& path, std::string_view bytes) {
    int fd = open_retry(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes.data(), bytes.size());
    ok = ok && fsync_retry(fd);
    // The close comes first in the expression, so the descriptor is released even when an earlier
    // step failed.
    ok = close_checked(fd) && ok;
    return ok;
}

bool copy_file(const fs::path& from, const fs::path& to) {
    int in = open_retry(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // The target is truncated only once the source has proved to be a readable regular file.
    int out = open_retry(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!write_all(out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = ok && fsync_retry(out);
    ok = close_checked(out) && ok;
    return ok;
}

// False can also mean that the rename took place but syncing the folder failed.
bool rename_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    return sync_dir_of(to);
}

// RENAME_NOREPLACE lets the kernel test for the name and rename in one step.
bool move_new(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // File systems without the flag: look first, then rename.
        if (errno != EINVAL && errno != ENOSYS) return false;
        std::error_code ec;
        // symlink_status does not follow links, so even a dangling link counts as a taken name.
        if (fs::exists(fs::symlink_status(to, ec)) || ::rename(from.c_str(), to.c_str()) != 0) return false;
    }
    return sync_dir_of(to);
}

bool remove_file(const fs::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    return errno == ENOENT;
}

bool file_exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool make_dirs(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The final state decides, because create_directories also returns false for a folder that
    // already existed.
    return fs::is_directory(dir, ec);
}

}  // namespace pz::io
