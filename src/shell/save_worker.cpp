/*
 * Runs the save callback on a background thread fed through a one-job slot. post() fills the slot,
 * run() empties it and writes, and wait() sleeps until slot and writer are both idle; `m_` guards
 * the state they share.
 */
#include "shell/save_worker.hpp"

#include "engine/core/log.hpp"

namespace pz {

SaveWorker::SaveWorker(Write write) : write_(std::move(write)) {}

SaveWorker::~SaveWorker() {
    {
        std::lock_guard<std::mutex> lock(m_);
        // Set under the lock, so run() cannot miss it between testing its condition and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SaveWorker::post(std::filesystem::path path, Bytes bytes) {
    {
        std::lock_guard<std::mutex> lock(m_);
        queued_ = Job{std::move(path), std::move(bytes)};
        // Started on first need: most stores (tests, the server) never queue.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void SaveWorker::drop_queued() {
    std::lock_guard<std::mutex> lock(m_);
    queued_.reset();
    // A write in progress signals `idle_` itself when it ends.
    if (!writing_) idle_.notify_all();
}

std::optional<bool> SaveWorker::wait() {
    std::unique_lock<std::mutex> lock(m_);
    idle_.wait(lock, [this] { return !queued_ && !writing_; });
    std::optional<bool> out = last_;
    last_.reset();
    return out;
}

bool SaveWorker::busy() const {
    std::lock_guard<std::mutex> lock(m_);
    return queued_ || writing_;
}

int SaveWorker::failures() const {
    std::lock_guard<std::mutex> lock(m_);
    return failures_;
}

void SaveWorker::run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        wake_.wait(lock, [this] { return queued_ || stopping_; });
        if (!queued_) return;  // stopping with nothing left to write
        Job job = std::move(*queued_);
        queued_.reset();
        // Raised in the same locked stretch that empties the slot, so wait() sees no gap between
        // them.
        writing_ = true;
        // Unlocked for the slow part, so post() and busy() need not wait for the disk.
        lock.unlock();
        bool ok = write_(job.path, job.bytes());
        if (!ok) log::warn("progress: a queued save of " + job.path.string() + " failed; the next save tries again");
        lock.lock();
        writing_ = false;
        last_ = ok;
        if (!ok) ++failures_;
        if (!queued_) idle_.notify_all();
    }
}

}  // namespace pz
