// Files the store cannot use are never destroyed: kept aside, or saves stop.
// And junk keys of a record do not live on in every save.
#include <functional>

#include "../engine/io/log_capture.hpp"
#include "store_fixture.hpp"

namespace pz {
namespace {

using testing::StoreTest;
namespace fs = std::filesystem;

// A valid record padded with spaces past the read cap.
std::string oversized_record() {
    ProgressRecord r;
    r.coins = 777;
    std::string text = io::dump_json(record::to_json(r));
    text.insert(text.size() - 1, std::string(ProgressStore::MAX_RECORD_BYTES + (1u << 20) - text.size(), ' '));
    return text;
}

bool any_line_has(const std::vector<std::string>& lines, std::string_view part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// How a file at the main path or the backup path is damaged.
enum class Damage { too_large, unreadable, folder };

struct Case {
    const char* name;
    Damage damage;
    const char* suffix;  // "" for the main file, ".bak" for the backup
};

TEST_F(StoreTest, AFileThatCannotBeUsedIsKeptOrNothingIsSavedOverIt) {
    const std::string big = oversized_record();
    const Case cases[] = {
        {"main too large", Damage::too_large, ""},
        {"main unreadable", Damage::unreadable, ""},
        {"main a folder", Damage::folder, ""},
        {"backup too large", Damage::too_large, ".bak"},
        {"backup unreadable", Damage::unreadable, ".bak"},
        {"backup a folder", Damage::folder, ".bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(skins_path(), testing::FIXTURE_SKINS);
        const fs::path damaged = beside(c.suffix);
        const std::string original = c.damage == Damage::too_large ? big : R"({"version": 2, "coins": 31})";
        if (c.damage == Damage::folder) {
            fs::create_directories(damaged / "inside");
            write(damaged / "inside" / "note", "mine");
        } else {
            write(damaged, original);
        }
        // With a damaged backup the main file is damaged the plain way, so the backup is tried.
        if (std::string(c.suffix) == ".bak") write(save_path(), "{broken");

        test::LogCapture log;
        ProgressStore store = make();
        // Permissions do not stop root, so the unreadable file fails in the reader.
        store.set_reader([&](const fs::path& p, size_t cap) -> std::optional<std::string> {
            if (c.damage == Damage::unreadable && p == damaged) return std::nullopt;
            return io::read_file(p, cap);
        });
        EXPECT_EQ(store.load_progress(), LoadSource::fresh);
        store.data.coins = 5;
        const fs::path kept = fs::path(damaged.string() + ".unreadable");
        if (c.damage == Damage::folder) {
            EXPECT_FALSE(store.save_progress());
            EXPECT_FALSE(store.save_progress());
            EXPECT_TRUE(any_line_has(log.lines, "not saved"));
            EXPECT_EQ(read(damaged / "inside" / "note"), "mine");
            EXPECT_FALSE(exists(kept));
            EXPECT_FALSE(exists(beside(".tmp")));
            // Once the player clears it away, saving works again.
            fs::remove_all(damaged);
            EXPECT_TRUE(store.save_progress());
        } else {
            EXPECT_TRUE(store.save_progress());
            EXPECT_TRUE(store.save_progress());
            EXPECT_EQ(read(kept), original);
            EXPECT_TRUE(any_line_has(log.lines, kept.string()));
        }
    }
}

TEST_F(StoreTest, AFileThatCanBeNeitherUsedNorKeptStopsEverySave) {
    // The copy of a damaged file fails to be written: the file must stay as it is.
    write(save_path(), "{damaged");
    write(beside(".bak"), "{damaged too");
    ProgressStore store = make([](const fs::path& p, std::string_view bytes) {
        if (p.string().find(".unreadable") != std::string::npos) return false;
        return io::write_file_synced(p, bytes);
    });
    EXPECT_EQ(store.load_progress(), LoadSource::fresh);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(store.save_progress());
    EXPECT_EQ(read(save_path()), "{damaged");
    EXPECT_EQ(read(beside(".bak")), "{damaged too");
    // The purchase paths report the failure the menus turn into their message.
    store.data.coins = 1000;
    EXPECT_EQ(store.buy_tokens(10, 50), Purchase::save_failed);
}

TEST_F(StoreTest, AFileKeptByMovingItTakesTheNextFreeName) {
    write(beside(".unreadable"), "kept before");
    write(save_path(), "unreadable now");
    ProgressStore store = make();
    store.set_reader([&](const fs::path& p, size_t cap) -> std::optional<std::string> {
        if (p == save_path()) return std::nullopt;
        return io::read_file(p, cap);
    });
    store.load_progress();
    EXPECT_EQ(read(beside(".unreadable")), "kept before");
    EXPECT_EQ(read(beside(".unreadable.2")), "unreadable now");
    EXPECT_TRUE(store.save_progress());
}

TEST_F(StoreTest, MalformedPickKeysAreDroppedOnLoad) {
    Json picked = Json::object();
    for (int i = 0; i < 300000; ++i) picked["junk" + std::to_string(i)] = true;
    picked["1:0"] = true;
    picked["30:4095"] = true;
    picked["7:12"] = true;
    // Near misses: outside the ranges, other spellings, not marked true.
    for (const char* k : {"0:1", "31:0", "1:4096", "01:2", "1:02", "-1:2", "1:-2", "1:", ":1", "1:2:3", "1 :2", "+1:2"})
        picked[k] = true;
    picked["2:3"] = false;
    picked["2:4"] = 1;
    Json tokens = {{"3:1", true}, {"3:x", true}};
    write_record({{"picked", picked}, {"token_picked", tokens}});

    test::LogCapture log;
    ProgressStore store = make();
    ASSERT_EQ(store.load_progress(), LoadSource::main);
    EXPECT_EQ(store.data.picked, (std::set<std::string>{"1:0", "30:4095", "7:12"}));
    EXPECT_EQ(store.data.token_picked, (std::set<std::string>{"3:1"}));
    EXPECT_TRUE(any_line_has(log.lines, "dropped 300014 malformed entries of picked"));
    EXPECT_TRUE(any_line_has(log.lines, "dropped 1 malformed entries of token_picked"));
    ASSERT_TRUE(store.save_progress());
    EXPECT_LT(fs::file_size(save_path()), 64u * 1024);
}

}  // namespace
}  // namespace pz
