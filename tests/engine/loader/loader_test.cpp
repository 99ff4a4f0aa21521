/*
 * Tests ThreadedLoader, which reads and decodes files on worker threads and hands the results back
 * by path. A typical test writes its files through the fixture, requests them, waits, and then
 * collects with poll or take, which also make the loader forget the result. Status and progress
 * therefore have to be checked before collecting. Other tests cover refused paths, the order of
 * results, shutdown with work still queued, and handles that live longer than the loader.
 */
#include "engine/loader/loader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/test_sounds.hpp"
#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so the folder is made before the test body and removed
// after it, and one test's files do not reach the next.
class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() {
        const char* home = std::getenv("XDG_DATA_HOME");
        dir = fs::path(home ? home : "/tmp") / "loader";
        fs::create_directories(dir);
    }
    ~LoaderTest() override {
        // With an error code remove_all reports trouble instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a string.
        EXPECT_TRUE(io::write_file_synced(p, bytes));
        return p.string();
    }
    std::string png(const std::string& name, int w, int h, uint32_t rgba) {
        return write(name, io::encode_png(Image::blank(w, h, rgba)));
    }

    fs::path dir;
};

TEST_F(LoaderTest, ManyRequestsOfEveryKindComplete) {
    std::vector<std::string> paths;
    std::unordered_map<std::string, int> widths;
    // The widths run from 8 to 31 with no repeats, so a result paired with the wrong path shows up
    // as a wrong width.
    for (int i = 0; i < 24; ++i) {
        paths.push_back(png("pic" + std::to_string(i) + ".png", 8 + i, 4, 0x336699ffu));
        widths[paths.back()] = 8 + i;
    }
    for (int i = 0; i < 8; ++i) paths.push_back(write("snd" + std::to_string(i) + ".wav", test::tone_wav(0.05)));
    paths.push_back(write("music.ogg", test::tone_ogg(0.2)));
    for (int i = 0; i < 8; ++i) paths.push_back(write("blob" + std::to_string(i) + ".json", "{\"n\":" + std::to_string(i) + "}"));

    // Four workers share 41 requests: 24 pictures, 8 wave files, 1 ogg file and 8 JSON files.
    ThreadedLoader loader(4);
    for (auto& p : paths) ASSERT_TRUE(loader.request(p));
    loader.wait_all();
    EXPECT_EQ(loader.pending(), 0);
    // Without a limit poll hands over everything that has finished, and after wait_all that is the
    // whole set.
    auto results = loader.poll();
    ASSERT_EQ(results.size(), paths.size());
    std::set<std::string> seen;
    for (auto& r : results) {
        SCOPED_TRACE(r.path);
        // The set catches a path reported twice: the result count could still be 41, but the set
        // would then be smaller.
        seen.insert(r.path);
        ASSERT_EQ(r.status, LoadStatus::Loaded) << r.error;
        switch (r.kind) {
            case LoadKind::Image:
                ASSERT_TRUE(r.image);
                EXPECT_EQ(r.image->width, widths[r.path]);
                EXPECT_EQ(r.image->pixel(0, 0), 0x336699ffu);
                break;
            case LoadKind::Sound:
                ASSERT_TRUE(r.sound);
                EXPECT_GT(r.sound->frames(), 0);
                break;
            // The JSON files arrive here as raw bytes; they were written to begin with a brace.
            default:
                ASSERT_TRUE(r.bytes);
                EXPECT_EQ(r.bytes->front(), '{');
                break;
        }
    }
    EXPECT_EQ(seen.size(), paths.size());
    // Taken results are forgotten.
    EXPECT_TRUE(loader.poll().empty());
    // After poll the path counts as one that was never requested.
    EXPECT_EQ(loader.status(paths[0]), LoadStatus::Unknown);
}

TEST_F(LoaderTest, FailuresAreFinalAndCountAsFinished) {
    struct Case {
        const char* name;
        std::string path;
        LoadKind kind;
    };
    // These paths are absolute, so each request is accepted and the failure comes from the load
    // itself. The last row is a good picture, which fails only because it is asked for as a sound.
    const std::vector<Case> cases = {
        {"missing file", (dir / "nope.png").string(), LoadKind::Auto},
        {"a folder", dir.string(), LoadKind::Bytes},
        {"broken picture", write("broken.png", "\x89PNG\r\n\x1a\n garbage"), LoadKind::Auto},
        {"text as a picture", write("text.webp", "just words"), LoadKind::Auto},
        {"broken sound", write("broken.wav", "RIFF\x04\0\0\0WAVE"), LoadKind::Auto},
        {"picture asked for as a sound", png("pic.png", 2, 2, 0), LoadKind::Sound},
    };
    ThreadedLoader loader(2);
    for (auto& c : cases) ASSERT_TRUE(loader.request(c.path, c.kind)) << c.name;
    loader.wait_all();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loader.status(c.path), LoadStatus::Failed);
        EXPECT_TRUE(loader.finished(c.path));
        // Failure counts as complete, so a progress bar waiting for 1.0 does not hang on a bad
        // file.
        EXPECT_EQ(loader.progress(c.path), 1.0);
        // Asking again while the failure stands starts nothing new.
        EXPECT_TRUE(loader.request(c.path));
        EXPECT_EQ(loader.status(c.path), LoadStatus::Failed);
        // Take comes last because it removes the entry that the checks above look at.
        auto r = loader.take(c.path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, LoadStatus::Failed);
        EXPECT_FALSE(r->error.empty());
        // A failed result carries an error text and none of the three kinds of content.
        EXPECT_FALSE(r->image || r->sound || r->bytes);
    }
    EXPECT_EQ(loader.pending(), 0);
}

TEST_F(LoaderTest, RefusedRequests) {
    ThreadedLoader loader(1);
    EXPECT_FALSE(loader.request(""));
    EXPECT_FALSE(loader.request("../outside.png"));
    // The first ".." only cancels "assets", the second climbs out of the root. Looking at the
    // start of the path alone would miss this.
    EXPECT_FALSE(loader.request("assets/../../outside.png"));
    loader.shutdown();
    // The path is well formed, so the refusal comes from the shutdown.
    EXPECT_FALSE(loader.request((dir / "late.png").string()));
    // A refused request leaves no entry behind, not even a failed one.
    EXPECT_EQ(loader.status("../outside.png"), LoadStatus::Unknown);
}

TEST_F(LoaderTest, RelativeNamesArePackagedFiles) {
    fs::create_directories(dir / "assets");
    io::write_file_synced(dir / "assets" / "poster.png", io::encode_png(Image::blank(3, 5, 0xff0000ffu)));
    fs::path old_root = io::data_root();
    // The data root is shared by the whole process and decides where relative names are looked up,
    // so it has to point at the test folder before the request is made.
    io::set_data_root(dir);
    ThreadedLoader loader(1);
    ASSERT_TRUE(loader.request("assets/poster.png"));
    loader.wait("assets/poster.png");
    // The result is filed under the name as requested, not under the full path it was read from.
    auto r = loader.take("assets/poster.png");
    // The old root is put back ahead of the assertions below, since a failing ASSERT leaves the
    // function at once and later tests would see the wrong root.
    io::set_data_root(old_root);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, LoadStatus::Loaded) << r->error;
    EXPECT_EQ(r->image->height, 5);
}

TEST_F(LoaderTest, OnePathLoadsOnceAndPollKeepsFinishingOrder) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) paths.push_back(png("p" + std::to_string(i) + ".png", 4, 4, 0));
    ThreadedLoader loader(1);  // one worker finishes in request order
    for (auto& p : paths) {
        ASSERT_TRUE(loader.request(p));
        // The second request is accepted but adds no second load: 20 requests must give 10
        // results.
        ASSERT_TRUE(loader.request(p));
    }
    loader.wait_all();
    std::vector<std::string> order;
    for (int frame = 0; frame < 5; ++frame) {
        // At most two results are taken per round, as a frame loop might do to spread the work, so
        // five rounds empty the list of ten.
        auto got = loader.poll(2);
        ASSERT_EQ(got.size(), 2u) << "frame " << frame;
        for (auto& r : got) order.push_back(r.path);
    }
    EXPECT_TRUE(loader.poll(2).empty());
    // Equality of the whole lists shows that taking results in small batches neither reorders nor
    // loses any.
    EXPECT_EQ(order, paths);
}

TEST_F(LoaderTest, ProgressFractions) {
    // A big file keeps the one worker busy while the others wait in the queue.
    std::string big = write("big.bin", std::string(24u << 20, '\x42'));
    std::string small = png("small.png", 2, 2, 0);
    ThreadedLoader loader(1);
    // An unknown path reads as 0.0 rather than as an error.
    EXPECT_EQ(loader.progress(big), 0.0);  // never asked for
    ASSERT_TRUE(loader.request(big));
    ASSERT_TRUE(loader.request(small));
    std::vector<double> seen;
    // The loop samples without sleeping to catch values in the middle of the load. If the load is
    // already finished at the first look, only the final value below is recorded.
    while (true) {
        // Read before asking about the big one: if it was unfinished then, so was it when this was read.
        double small_now = loader.progress(small);
        double big_now = loader.progress(big);
        if (loader.finished(big)) break;
        seen.push_back(big_now);
        EXPECT_LT(small_now, 1.0);  // queued behind: not finished before the big one
    }
    seen.push_back(loader.progress(big));
    // Progress may stand still between two samples but must not go back.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    for (double f : seen) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
    EXPECT_EQ(seen.back(), 1.0);
    // The big file being done says nothing about the small one queued behind it, so it needs a
    // wait of its own.
    loader.wait(small);
    EXPECT_EQ(loader.progress(small), 1.0);
    auto r = loader.take(big);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->bytes->size(), 24u << 20);
}

// Another name for the same file ("dir/./././name"): a request of its own.
std::string alias(const fs::path& file, int n) {
    // With n = 2 the file "/d/chunk0.bin" becomes "/d/././chunk0.bin". The loader tells requests
    // apart by their text, so each n gives a separate load of the same data.
    std::string s = file.parent_path().string();
    for (int i = 0; i < n; ++i) s += "/.";
    return s + "/" + file.filename().string();
}

TEST_F(LoaderTest, DestructionJoinsWorkersWithWorkPending) {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(write("chunk" + std::to_string(i) + ".bin", std::string(4u << 20, 'x')));
    for (int round = 0; round < 3; ++round) {
        // The clock starts before the loader exists and is read after its block has closed, so the
        // time includes the destructor joining the workers.
        auto t0 = std::chrono::steady_clock::now();
        {
            ThreadedLoader loader(2);
            // The remainder picks one of 8 files and the quotient, 0 to 24, the number of "/."
            // parts, so the 200 names are all different and none is merged with an earlier
            // request.
            for (int i = 0; i < 200; ++i) ASSERT_TRUE(loader.request(alias(paths[i % 8], i / 8)));
        }  // queued loads are dropped, running ones finish, workers are joined
        // A generous limit, meant to catch a hang or a destructor that works through the whole
        // queue slowly, not to measure speed.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    }
    // Shut down by hand: what had not begun is reported failed, nothing is lost.
    ThreadedLoader loader(1);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(loader.request(alias(paths[i % 8], i / 8)));
    loader.shutdown();
    // Shutdown returns with nothing pending, so no wait is needed before poll.
    EXPECT_EQ(loader.pending(), 0);
    auto results = loader.poll();
    // Loaded and dropped requests together must make up the 40 that were accepted.
    EXPECT_EQ(results.size(), 40u);
    int loaded = 0;
    for (auto& r : results) {
        if (r.status == LoadStatus::Loaded) {
            ++loaded;
            EXPECT_EQ(r.bytes->size(), 4u << 20);
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // This relies on shutdown arriving before the single worker has read all 40 files of 4 MiB
    // each.
    EXPECT_LT(loaded, 40);
    loader.shutdown();  // again: harmless
}

TEST_F(LoaderTest, AHandleOutlivesTheCacheThatDropsIt) {
    std::string path = png("kept.png", 6, 6, 0x11223344u);
    ThreadedLoader loader(1);
    // A cache of one, like a texture cache that evicts.
    std::unordered_map<std::string, std::shared_ptr<const Image>> cache;
    ASSERT_TRUE(loader.request(path));
    loader.wait(path);
    // Take gives up the loader's own entry, so from here the picture lives by the cache and the
    // holder.
    cache[path] = loader.take(path)->image;
    std::shared_ptr<const Image> holder = cache[path];
    cache.erase(path);
    // Loading the same path again makes a new picture; the held one is untouched.
    ASSERT_TRUE(loader.request(path));
    loader.wait(path);
    auto again = loader.take(path)->image;
    // Both pictures are alive at this point, so different addresses prove two objects; had the
    // first been freed, its address could have been used again.
    EXPECT_NE(again.get(), holder.get());
    // Dropping the second picture must leave the first one intact, which the checks below read
    // again.
    again.reset();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->width, 6);
    EXPECT_EQ(holder->pixel(5, 5), 0x11223344u);

    // A sound held by a player outlives the loader itself.
    std::shared_ptr<AudioStream> sound;
    {
        ThreadedLoader short_lived(1);
        std::string wav = write("kept.wav", test::tone_wav(0.1));
        ASSERT_TRUE(short_lived.request(wav));
        short_lived.wait(wav);
        // The shared pointer is copied out before the block ends and the loader is destroyed.
        sound = short_lived.take(wav)->sound;
    }
    ASSERT_TRUE(sound);
    // Decoding happens only now, after the loader and its worker are gone, so the stream must own
    // or share whatever it needs.
    EXPECT_EQ(sound->decode_all().size(), static_cast<size_t>(sound->frames()));
}

TEST(LoaderKinds, ByExtension) {
    struct Case {
        const char* path;
        LoadKind kind;
    };
    // The extension is matched without regard to case, anything unrecognised is loaded as bytes,
    // and a dot in a folder name does not count as an extension.
    for (auto c : std::vector<Case>{{"a/b.png", LoadKind::Image}, {"x.JPG", LoadKind::Image},
                                     {"w.webp", LoadKind::Image}, {"m.ogg", LoadKind::Sound},
                                     {"s.WAV", LoadKind::Sound}, {"d.json", LoadKind::Bytes},
                                     {"dir.png/file", LoadKind::Bytes}, {"noext", LoadKind::Bytes}})
        EXPECT_EQ(ThreadedLoader::kind_for(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace pz
