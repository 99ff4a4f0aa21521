#pragma once
// ThreadedLoader: reads and decodes files on worker threads so that the main
// loop never waits on a disk or a decoder.
//
// request(path) queues a load: pictures (PNG, JPEG, WebP) are decoded into an
// Image, sounds (WAV, Ogg) are read and checked into an AudioStream, anything
// else is kept as bytes. Each request is loading, then loaded or failed, with a
// progress fraction on the way. Failure is final: it counts as finished and
// the same path is not tried again until its result is taken.
//
// Results are shared handles: whoever takes one may keep it as long as it
// likes, whatever a cache does with its own copy. GPU objects are never made
// here; the main thread takes finished results with poll() or take() and
// makes them there.
//
// Workers are joined when the loader is destroyed (or shut down): a load in
// progress finishes first, queued ones are dropped.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/io/image.hpp"

namespace pz {

enum class LoadKind : uint8_t { Auto, Image, Sound, Bytes };
enum class LoadStatus : uint8_t { Unknown, Loading, Loaded, Failed };

struct LoadResult {
    std::string path;
    LoadKind kind = LoadKind::Bytes;
    LoadStatus status = LoadStatus::Failed;
    std::shared_ptr<const Image> image;         // LoadKind::Image
    std::shared_ptr<AudioStream> sound;         // LoadKind::Sound
    std::shared_ptr<const std::string> bytes;   // LoadKind::Bytes
    std::string error;                          // why it failed
};

class ThreadedLoader {
public:
    // Largest file a request reads.
    static constexpr size_t MAX_FILE_BYTES = 64u << 20;
    // Requests waiting beyond this are refused (request() returns false).
    static constexpr size_t MAX_QUEUED = 4096;

    explicit ThreadedLoader(int workers = 2);
    ~ThreadedLoader();
    ThreadedLoader(const ThreadedLoader&) = delete;
    ThreadedLoader& operator=(const ThreadedLoader&) = delete;

    // Queues a load of `path` (relative paths are packaged files, see
    // io::packaged). True when it was queued or is already known (loading or
    // finished and not taken); false when refused: an empty path, a relative
    // name that climbs out with "..", a full queue, or a loader that has shut
    // down. Auto picks the kind by extension.
    bool request(const std::string& path, LoadKind kind = LoadKind::Auto);

    LoadStatus status(const std::string& path) const;
    // 0..1: 0 queued or unknown, the share of the file read while reading,
    // 1 when loaded or failed.
    double progress(const std::string& path) const;
    bool finished(const std::string& path) const;

    // Main thread: the finished results (loaded and failed) in the order they
    // finished, at most `max` of them (all when negative); the loader forgets them.
    std::vector<LoadResult> poll(int max = -1);
    // One finished result by path, forgotten by the loader; nothing while loading.
    std::optional<LoadResult> take(const std::string& path);

    // Blocks until the path is finished (or was never requested).
    void wait(const std::string& path);
    void wait_all();
    // Requests not finished yet.
    int pending() const;

    // Stops taking requests, drops the queued ones, joins the workers. Idempotent.
    void shutdown();

    static LoadKind kind_for(std::string_view path);

private:
    struct Entry {
        LoadKind kind = LoadKind::Bytes;
        LoadStatus status = LoadStatus::Loading;
        std::atomic<double> progress{0.0};
        LoadResult result;
        std::filesystem::path file;  // resolved at request time
        uint64_t finish_order = 0;
    };
    void work();
    void run(Entry& entry);

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // workers: a job or the stop
    mutable std::condition_variable done_;  // waiters: something finished
    std::deque<std::string> queue_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
    std::vector<std::thread> workers_;
    uint64_t finished_count_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

}  // namespace pz
