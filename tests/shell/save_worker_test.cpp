// Queued saves are written by the store's worker thread: in order, the newest
// one winning, never two writers at once, failures reported, and every
// caller that needs the file on the disk finds it there.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "store_fixture.hpp"

namespace pz {
namespace {

using testing::StoreTest;
namespace fs = std::filesystem;

// A writer that notes the coins of every record it writes to the main
// file's ".tmp", checks that no other write runs at the same time, and can be
// slowed down or made to fail.
struct Probe {
    std::mutex m;
    std::vector<int64_t> written;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false}, fail{false};
    std::atomic<int> delay_ms{0};
    fs::path tmp;

    ProgressStore::FileWriter writer() {
        return [this](const fs::path& p, std::string_view bytes) {
            if (inside.fetch_add(1) != 0) overlapped = true;
            if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms.load()));
            bool ok = !fail && io::write_file_synced(p, bytes);
            if (ok && p == tmp) {
                auto j = io::parse_json(std::string(bytes));
                std::lock_guard lock(m);
                written.push_back(j ? j->value("coins", int64_t{-1}) : -1);
            }
            inside.fetch_sub(1);
            return ok;
        };
    }
};

class SaveWorkerTest : public StoreTest {
protected:
    Probe probe;
    void SetUp() override {
        StoreTest::SetUp();
        probe.tmp = beside(".tmp");
    }
    int64_t coins_on_disk() {
        ProgressStore other = make();
        other.load_progress();
        return other.data.coins;
    }
};

TEST_F(SaveWorkerTest, AThousandQueuedSavesLandInOrderAndTheLastWins) {
    ProgressStore store = make(probe.writer());
    for (int i = 1; i <= 1000; ++i) {
        store.data.coins = i;
        store.save_in_background();
        // Now and then a save whose result is needed, in between.
        if (i % 97 == 0) {
            store.data.coins = 100000 + i;
            ASSERT_TRUE(store.save_progress());
            store.data.coins = i;
        }
    }
    EXPECT_EQ(store.wait_for_saves(), std::optional<bool>(true));
    EXPECT_FALSE(probe.overlapped) << "two writers at once";
    ASSERT_FALSE(probe.written.empty());
    // Older saves may be skipped for newer ones, but never written after them.
    std::vector<int64_t> order;
    for (int64_t c : probe.written) order.push_back(c >= 100000 ? c - 100000 : c);
    for (size_t k = 1; k < order.size(); ++k) EXPECT_LE(order[k - 1], order[k]) << "at write " << k;
    EXPECT_EQ(probe.written.back(), 1000);
    EXPECT_EQ(coins_on_disk(), 1000);
    EXPECT_EQ(store.failed_background_saves(), 0);
    // The backup holds the save before the last.
    ASSERT_GE(probe.written.size(), 2u);
    ProgressStore bak(beside(".bak"), clock, skins_path());
    bak.load_progress();
    EXPECT_EQ(bak.data.coins, probe.written[probe.written.size() - 2]);
}

TEST_F(SaveWorkerTest, ANewerQueuedSaveReplacesOneNotYetStarted) {
    ProgressStore store = make(probe.writer());
    probe.delay_ms = 80;
    store.data.coins = 1;
    store.save_in_background();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the first is being written
    for (int c = 2; c <= 5; ++c) {
        store.data.coins = c;
        store.save_in_background();
    }
    store.wait_for_saves();
    EXPECT_EQ(probe.written, (std::vector<int64_t>{1, 5}));
}

TEST_F(SaveWorkerTest, AFailingWriterIsReportedAndTheFilesStayAsTheyWere) {
    ProgressStore store = make(probe.writer());
    store.data.coins = 7;
    ASSERT_TRUE(store.save_progress());
    const std::string main_before = read(save_path());

    probe.fail = true;
    store.data.coins = 8;
    store.save_in_background();
    EXPECT_EQ(store.wait_for_saves(), std::optional<bool>(false));
    EXPECT_EQ(store.failed_background_saves(), 1);
    EXPECT_EQ(read(save_path()), main_before);
    EXPECT_FALSE(exists(beside(".tmp")));

    // Nothing written since: nothing to report.
    EXPECT_EQ(store.wait_for_saves(), std::nullopt);
    probe.fail = false;
    store.save_in_background();
    EXPECT_EQ(store.wait_for_saves(), std::optional<bool>(true));
    EXPECT_EQ(coins_on_disk(), 8);
}

// Each way of needing the file on the disk, with the worker still busy on a slow write.
TEST_F(SaveWorkerTest, CallersThatNeedTheFileWaitForTheWorker) {
    enum class Need { flush, load, destroy, tick };
    for (Need need : {Need::flush, Need::load, Need::destroy, Need::tick}) {
        SCOPED_TRACE(int(need));
        fs::remove(save_path());
        fs::remove(beside(".bak"));
        {
            Probe slow;
            slow.tmp = beside(".tmp");
            slow.delay_ms = 150;
            ProgressStore store = make(slow.writer());
            store.data.coins = 42;
            if (need == Need::tick) {
                store.queue_save();
                store.tick(ProgressStore::SAVE_DELAY + 0.01);
                EXPECT_FALSE(store.save_pending());
            } else {
                store.save_in_background();
            }
            switch (need) {
                case Need::flush:
                    EXPECT_TRUE(store.flush_pending_save());
                    EXPECT_TRUE(exists(save_path()));
                    break;
                case Need::load:
                    store.data.coins = 0;
                    EXPECT_EQ(store.load_progress(), LoadSource::main);
                    EXPECT_EQ(store.data.coins, 42);
                    break;
                case Need::destroy:
                case Need::tick:
                    break;
            }
        }  // the store goes: whatever was handed over is written first
        EXPECT_EQ(coins_on_disk(), 42);
    }
}

}  // namespace
}  // namespace pz
