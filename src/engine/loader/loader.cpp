/*
 * Loads files on worker threads and hands the results back when the caller asks. A request adds an
 * entry to the table and its path to the queue; a worker takes the path, reads and decodes without
 * the lock, then marks the entry finished under it. The entry stays in the table until poll() or
 * take() moves its result out. One mutex guards table, queue and stop flag, while two condition
 * variables wake workers for new paths and waiters for finished ones.
 */
#include "engine/loader/loader.hpp"

#include <algorithm>
#include <fstream>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/io/paths.hpp"

namespace pz {

namespace {

// Reading takes this share of a request's progress; decoding the rest.
constexpr double READ_SHARE = 0.9;
// Reading in pieces lets the progress move: a 1 MiB file takes four full chunks and reports 0.225,
// 0.45, 0.675 and 0.9.
constexpr size_t READ_CHUNK = 256u << 10;

std::string lower_extension(std::string_view path) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "v1.2/readme" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return ascii_lower(path.substr(dot + 1));
}

}  // namespace

LoadKind ThreadedLoader::kind_for(std::string_view path) {
    std::string ext = lower_extension(path);
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "webp") return LoadKind::Image;
    if (ext == "wav" || ext == "ogg") return LoadKind::Sound;
    return LoadKind::Bytes;
}

ThreadedLoader::ThreadedLoader(int workers) {
    // With no worker at all, a queued request would stay Loading and wait() on it would block
    // until shutdown.
    workers = std::clamp(workers, 1, 16);
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

ThreadedLoader::~ThreadedLoader() { shutdown(); }

bool ThreadedLoader::request(const std::string& path, LoadKind kind) {
    if (path.empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    // A path already in the table counts as accepted, whether it is loading or finished but not
    // collected. Nothing is read again, and the kind given this time is ignored.
    if (entries_.count(path)) return true;
    // Only paths still waiting count here, not those being read or awaiting collection.
    if (queue_.size() >= MAX_QUEUED) return false;
    // Resolved here, on the caller's thread: the data root is the main thread's business.
    std::filesystem::path p(path);
    std::filesystem::path file = p.is_absolute() ? p : io::packaged(path);
    if (file.empty()) return false;  // a name that climbs out of the packaged files
    auto entry = std::make_unique<Entry>();
    // Auto is settled here, so the switch in run() never meets it.
    entry->kind = kind == LoadKind::Auto ? kind_for(path) : kind;
    entry->result.path = path;
    entry->result.kind = entry->kind;
    entry->file = std::move(file);
    entries_.emplace(path, std::move(entry));
    queue_.push_back(path);
    wake_.notify_one();
    return true;
}

LoadStatus ThreadedLoader::status(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    // Unknown covers both a path never requested and one whose result has been collected.
    return it == entries_.end() ? LoadStatus::Unknown : it->second->status;
}

double ThreadedLoader::progress(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return 0.0;
    // A failed load reports 1.0 as well, so a progress bar does not hang on it; status() tells the
    // two apart.
    if (it->second->status != LoadStatus::Loading) return 1.0;
    return it->second->progress.load();
}

bool ThreadedLoader::finished(const std::string& path) const {
    LoadStatus s = status(path);
    return s == LoadStatus::Loaded || s == LoadStatus::Failed;
}

std::vector<LoadResult> ThreadedLoader::poll(int max) {
    std::vector<LoadResult> out;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry*> done;
    for (auto& [path, e] : entries_) {
        if (e->status != LoadStatus::Loading) done.push_back(e.get());
    }
    // Results go out in the order they finished, not in table order. A negative max takes them
    // all; with three done and max 2, the third stays for the next call.
    std::sort(done.begin(), done.end(), [](Entry* a, Entry* b) { return a->finish_order < b->finish_order; });
    if (max >= 0 && done.size() > static_cast<size_t>(max)) done.resize(static_cast<size_t>(max));
    out.reserve(done.size());
    for (Entry* e : done) {
        // Copied before the move below empties the result, because erase() still needs the key.
        // The entry is destroyed by that erase.
        std::string path = e->result.path;
        out.push_back(std::move(e->result));
        entries_.erase(path);
    }
    return out;
}

std::optional<LoadResult> ThreadedLoader::take(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end() || it->second->status == LoadStatus::Loading) return std::nullopt;
    LoadResult r = std::move(it->second->result);
    entries_.erase(it);
    return r;
}

void ThreadedLoader::wait(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The path is looked up afresh on each wake, since the table may have changed while the lock
    // was released. An unknown path returns at once.
    done_.wait(lock, [&] {
        auto it = entries_.find(path);
        return it == entries_.end() || it->second->status != LoadStatus::Loading;
    });
}

void ThreadedLoader::wait_all() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Requests added during the wait are waited for too. The results stay in the table for poll()
    // or take().
    done_.wait(lock, [&] {
        for (auto& [path, e] : entries_) if (e->status == LoadStatus::Loading) return false;
        return true;
    });
}

int ThreadedLoader::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& [path, e] : entries_) n += e->status == LoadStatus::Loading;
    return n;
}

// Paths still queued fail at once, while a load already running is completed before its worker is
// joined. Finished results can still be collected afterwards. A second call finds no queue and no
// workers, so the destructor may follow an explicit call.
void ThreadedLoader::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (const std::string& path : queue_) {
            auto it = entries_.find(path);
            if (it == entries_.end()) continue;
            Entry& e = *it->second;
            e.status = LoadStatus::Failed;
            e.result.status = LoadStatus::Failed;
            e.result.error = "the loader stopped before it began";
            e.finish_order = ++finished_count_;
        }
        queue_.clear();
    }
    // The lock must be released by now: a worker needs it to wake and to publish its result, so
    // joining while holding it would deadlock.
    wake_.notify_all();
    for (auto& t : workers_) {
        if (t.joinable()) t.join();
    }
    workers_.clear();
    // Wakes callers waiting on the queued entries failed above, which no worker will announce.
    done_.notify_all();
}

void ThreadedLoader::work() {
    for (;;) {
        std::string path;
        Entry* entry = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            path = std::move(queue_.front());
            queue_.pop_front();
            auto it = entries_.find(path);
            if (it == entries_.end()) continue;
            // Entries leave the table only when finished, so this one stays put.
            entry = it->second.get();
        }
        run(*entry);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Publishing under the lock means that whoever sees the new status also sees the
            // complete result. Once the lock is released another thread may erase the entry, so it
            // must not be touched after this block.
            entry->status = entry->result.status;
            entry->finish_order = ++finished_count_;
        }
        done_.notify_all();
    }
}

// On a worker, without the lock: only this worker touches the entry's result
// and file until its status leaves Loading.
void ThreadedLoader::run(Entry& entry) {
    LoadResult& r = entry.result;
    auto fail = [&](std::string why) {
        r.status = LoadStatus::Failed;
        r.error = std::move(why);
        log::warn(strf("loader: %s: %s", r.path.c_str(), r.error.c_str()));
    };
    std::error_code ec;
    auto size = std::filesystem::file_size(entry.file, ec);
    if (ec || !std::filesystem::is_regular_file(entry.file, ec)) return fail("missing or not a file");
    // Checked before the buffer is sized, which bounds the allocation.
    if (size > MAX_FILE_BYTES) return fail("larger than the loader reads");
    std::ifstream in(entry.file, std::ios::binary);
    if (!in) return fail("cannot open");
    std::string bytes;
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    // An empty file skips the loop, so there is no division by zero, and as Bytes it loads as an
    // empty string. A file that shrinks meanwhile gives a zero count and ends as a short read;
    // bytes added after the size was taken are not read.
    while (got < bytes.size()) {
        size_t want = std::min(READ_CHUNK, bytes.size() - got);
        in.read(bytes.data() + got, static_cast<std::streamsize>(want));
        size_t n = static_cast<size_t>(in.gcount());
        if (n == 0) break;
        got += n;
        entry.progress.store(READ_SHARE * static_cast<double>(got) / static_cast<double>(bytes.size()));
    }
    if (got != bytes.size()) return fail("short read");

    switch (entry.kind) {
        case LoadKind::Image: {
            Image img = io::decode_image(bytes, r.path);
            if (img.empty()) return fail("cannot decode the picture");
            r.image = std::make_shared<const Image>(std::move(img));
            break;
        }
        case LoadKind::Sound: {
            r.sound = AudioStream::from_bytes(std::move(bytes), r.path);
            if (!r.sound) return fail("cannot read the sound");
            break;
        }
        default:
            r.bytes = std::make_shared<const std::string>(std::move(bytes));
            break;
    }
    // Reached only when decoding succeeded, as each failure above returns through fail().
    r.status = LoadStatus::Loaded;
}

}  // namespace pz
