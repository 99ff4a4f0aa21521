/*
 * Checks how the command line becomes a LaunchOptions: one mode, the progress files to read and
 * write, and the lists and flags for bots, screenshots and captures. Bad values are dropped and
 * logged in shortened form, and parsing goes on with the rest. The last test checks the item
 * catalog, against whose slots and ids --wear is checked.
 */
#include "shell/launch.hpp"

#include <gtest/gtest.h>

#include "../engine/io/log_capture.hpp"
#include "screens/catalog.hpp"

namespace pz {
namespace {

// Parses with 30 levels, so level numbers from 1 to 30 are valid in the tests below.
LaunchOptions parse(std::initializer_list<const char*> args) {
    std::vector<std::string> v;
    for (const char* a : args) v.emplace_back(a);
    return parse_launch(v, 30);
}

struct ModeCase {
    std::vector<std::string> args;
    LaunchMode mode;
    const char* load;
    const char* save;
};

// Mode and files are chosen separately: --server wins over --qa for the mode, yet --qa still picks
// the files. Bot and capture runs read the player's progress but save to a file of their own.
TEST(Launch, FirstMatchingRuleChoosesTheModeAndTheProgressFiles) {
    const ModeCase cases[] = {
        {{}, LaunchMode::Game, "progress.json", "progress.json"},
        {{"--server", "--qa"}, LaunchMode::Server, "qa_progress.json", "qa_progress.json"},
        {{"--test-host", "--qa"}, LaunchMode::TestHost, "qa_progress.json", "qa_progress.json"},
        {{"--qa126"}, LaunchMode::Qa126, "qa_progress.json", "qa_progress.json"},
        {{"--qa"}, LaunchMode::Qa, "qa_progress.json", "qa_progress.json"},
        {{"--qa_play", "--profile_fx"}, LaunchMode::ProfileFx, "qa_progress.json", "qa_progress.json"},
        {{"--qa_play"}, LaunchMode::QaPlay, "qa_progress.json", "qa_progress.json"},
        {{"--bot"}, LaunchMode::Bot, "progress.json", "bot_progress.json"},
        {{"--botsky"}, LaunchMode::Game, "progress.json", "progress.json"},
        {{"--botsky", "--bot"}, LaunchMode::Bot, "progress.json", "bot_progress.json"},
        {{"--shots=lobby", "--capture-menu"}, LaunchMode::Shots, "progress.json", "capture_progress.json"},
        {{"--capture-game"}, LaunchMode::CaptureGame, "progress.json", "capture_progress.json"},
        {{"--capture-menu"}, LaunchMode::CaptureMenu, "progress.json", "capture_progress.json"},
        {{"--qa1", "qa", "-qa", "--QA", "--server=1"}, LaunchMode::Game, "progress.json", "progress.json"},
    };
    for (const auto& c : cases) {
        LaunchOptions o = parse_launch(c.args, 30);
        std::string label;
        for (auto& a : c.args) label += a + " ";
        EXPECT_EQ(o.mode, c.mode) << label;
        EXPECT_EQ(o.load_file, c.load) << label;
        EXPECT_EQ(o.save_file, c.save) << label;
    }
}

// Numbers on the command line start at 1 and are stored as indices from 0, so 3 and 7 become 2 and
// 6.
TEST(Launch, BotListKeepsOnlyLevelNumbers) {
    LaunchOptions o = parse({"--bot=3,7"});
    EXPECT_EQ(o.bot_levels, (std::vector<int>{2, 6}));
    EXPECT_FALSE(o.bot_all);

    o = parse({"--bot"});
    // A bare --bot means all levels and leaves the list empty, so bot_all has to be read along
    // with the list.
    EXPECT_TRUE(o.bot_all);
    EXPECT_TRUE(o.bot_levels.empty());

    o = parse({"--bot=3,x,99,0,-2,3.5,30"});
    // Just 3 and 30 survive. 99, 0 and -2 are out of range, and 3.5 is refused rather than cut to
    // 3.
    EXPECT_EQ(o.bot_levels, (std::vector<int>{2, 29}));
    EXPECT_TRUE(o.botsky == false);

    o = parse({"--botsky", "--bot=1"});
    EXPECT_TRUE(o.botsky);
    EXPECT_EQ(o.bot_levels, (std::vector<int>{0}));
}

TEST(Launch, ShotsTheLastListCountsAndUnsafeNamesAreDropped) {
    // The second list replaces the first instead of adding to it. Capitals, dots and slashes rule
    // a name out, and the empty entry after the last comma is dropped.
    LaunchOptions o = parse({"--shots=intro,menu", "--shots=lobby,../../etc/x,Shop,wheel_2,a/b,"});
    EXPECT_EQ(o.mode, LaunchMode::Shots);
    EXPECT_EQ(o.shots, (std::vector<std::string>{"lobby", "wheel_2"}));
}

TEST(Launch, WearAndStarsKeepArgumentOrderAndDropUnknownPairs) {
    LaunchOptions o = parse({"--shots=menu", "--wear=hat:crown;wings:nope", "--stars=10", "--wear=trail:stars;bogus"});
    // Three steps remain, in the order typed, although --stars stands between two --wear
    // arguments. wings:nope names an unknown item and bogus has no slot.
    ASSERT_EQ(o.capture_steps.size(), 3u);
    EXPECT_EQ(o.capture_steps[0].kind, CaptureStep::Wear);
    EXPECT_EQ(o.capture_steps[0].slot, "hat");
    EXPECT_EQ(o.capture_steps[0].item, "crown");
    EXPECT_EQ(o.capture_steps[1].kind, CaptureStep::Stars);
    EXPECT_EQ(o.capture_steps[1].stars, 10);
    EXPECT_EQ(o.capture_steps[2].slot, "trail");
    EXPECT_EQ(o.capture_steps[2].item, "stars");
    // A capture run never writes the player's file.
    EXPECT_EQ(o.save_file, CAPTURE_PROGRESS_FILE);
}

TEST(Launch, RefusedValuesAreEchoedAtMost64Characters) {
    const std::string huge(128 * 1024, 'X');
    const std::string args[] = {"--wear=" + huge, "--bot=" + huge, "--shots=" + huge, "--inset=" + huge,
                                "--stars=" + huge, "--wear=\xC3" + std::string(100000, '\xA9')};
    for (const std::string& a : args) {
        SCOPED_TRACE(a.substr(0, 10));
        test::LogCapture log;
        parse_launch({a}, 30);
        ASSERT_EQ(log.lines.size(), 1u);
        // The room is for 64 characters of up to 4 bytes each in UTF-8, plus 80 bytes for the
        // message around them: 336 in total.
        EXPECT_LT(log.lines[0].size(), 64u * 4 + 80) << log.lines[0].substr(0, 200);
    }
    // Short values are echoed whole, and a cut never splits a character.
    test::LogCapture log;
    // The literals are kept apart because b is a hex digit and would be read as part of the escape
    // before it.
    parse_launch({"--wear=" + std::string(70, 'a') + "\xC3\xA9" + "bbb"}, 30);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("\"" + std::string(64, 'a') + "...\""), std::string::npos) << log.lines[0];
    log.lines.clear();
    // 65 characters but 66 bytes. The cut after 64 characters keeps both bytes of the last one,
    // where a cut after 64 bytes would split it.
    parse_launch({"--wear=" + std::string(63, 'a') + "\xC3\xA9" + "b"}, 30);
    EXPECT_NE(log.lines.at(0).find(std::string(63, 'a') + "\xC3\xA9...\""), std::string::npos) << log.lines[0];
}

TEST(Launch, InsetNeedsFourNumbers) {
    EXPECT_EQ(parse({"--inset=10,20,30,40"}).inset, (std::array<double, 4>{10, 20, 30, 40}));
    EXPECT_FALSE(parse({"--inset=10,20,30"}).inset.has_value());
    // Number parsers commonly accept "nan", so it needs a refusal of its own. A list that is too
    // short or too long is refused as a whole, not padded or cut.
    EXPECT_FALSE(parse({"--inset=10,nan,30,40"}).inset.has_value());
    EXPECT_FALSE(parse({"--inset=1,2,3,4,5"}).inset.has_value());
}

TEST(Launch, FlagsAreRecorded) {
    LaunchOptions o = parse({"--legacy-world", "--legacy-ui", "--legacy-models", "--cp4-zuzu", "--cp7-dudi",
                             "--cp8-ruv", "--cp9-dodi", "--cp10-viva", "nobg"});
    EXPECT_TRUE(o.legacy_world && o.legacy_ui && o.legacy_models && o.nobg);
    EXPECT_TRUE(o.cp4_zuzu && o.cp7_dudi && o.cp8_ruv && o.cp9_dodi && o.cp10_viva);
    // These flags change how the game looks or what it uses, but not the mode.
    EXPECT_EQ(o.mode, LaunchMode::Game);
}

TEST(Catalog, SlotsAndItemsInBindingOrder) {
    ASSERT_EQ(Catalog::ITEMS().size(), 8u);
    int rows = 0;
    for (size_t i = 0; i < Catalog::ITEMS().size(); ++i) {
        const auto& s = Catalog::ITEMS()[i];
        // ITEMS and SLOTS are parallel, so a slot must have the same index in both. Each slot
        // starts with a free "none", the state of wearing nothing.
        EXPECT_EQ(s.key, Catalog::SLOTS[i].first);
        EXPECT_EQ(s.items.front().id, "none");
        EXPECT_EQ(s.items.front().price, 0);
        rows += static_cast<int>(s.items.size());
    }
    EXPECT_EQ(rows, 43);
    auto priced = Catalog::priced_items();
    // The 43 rows less the 8 "none" entries leave 35.
    ASSERT_EQ(priced.size(), 35u);
    // The position is part of the check: adding or moving an item before it shifts index 24. The
    // key joins slot and id, since an id such as "stars" occurs in more than one slot.
    EXPECT_EQ(Catalog::item_key(priced[24].first, priced[24].second->id), "wings:phoenix");
    EXPECT_EQ(priced[24].second->price, 150);
    // Ids are unique within a slot only.
    EXPECT_TRUE(Catalog::has_item("trail", "stars"));
    EXPECT_TRUE(Catalog::has_item("jump_fx", "stars"));
    EXPECT_FALSE(Catalog::has_item("jump_fx", "rainbow"));
}

}  // namespace
}  // namespace pz
