#pragma once
// The progress store's writer thread: a queued save hands over what it saves
// (bytes, or a copy of the record that is turned into bytes here) and is
// written here, so neither encoding nor a synced write stalls a frame. One job
// waits at most; a newer one replaces it before it starts, since the newer
// bytes hold everything the older ones did. The store writes under one lock,
// on this thread and its own, so there are never two writers at once.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pz {

class SaveWorker {
public:
    // Writes one record's bytes to its path; true when the save worked.
    using Write = std::function<bool(const std::filesystem::path&, const std::string&)>;

    explicit SaveWorker(Write write);
    // Writes what is still queued, then stops the thread.
    ~SaveWorker();
    SaveWorker(const SaveWorker&) = delete;
    SaveWorker& operator=(const SaveWorker&) = delete;

    // Makes the bytes of one save on this thread (from a copy the caller made).
    using Bytes = std::function<std::string()>;

    // Hands a save over; replaces the one queued and not yet started.
    void post(std::filesystem::path path, Bytes bytes);
    // Forgets the job not yet started (the caller is about to write newer bytes itself).
    void drop_queued();
    // Returns once nothing is queued or being written: the result of the
    // last save written since the previous wait, or nothing when none was.
    std::optional<bool> wait();
    bool busy() const;
    // Saves the worker wrote that failed, over its life.
    int failures() const;

private:
    void run();

    Write write_;
    mutable std::mutex m_;
    std::condition_variable wake_, idle_;
    struct Job {
        std::filesystem::path path;
        Bytes bytes;
    };
    std::optional<Job> queued_;
    bool writing_ = false, stopping_ = false;
    std::optional<bool> last_;
    int failures_ = 0;
    std::thread thread_;
};

}  // namespace pz
