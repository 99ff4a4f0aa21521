/*
 * Tests the engine's JSON helpers: accessors that give a fallback instead of failing, and the
 * functions that parse, dump and read JSON from disk. The accessor tests parse one shared sample
 * text and ask it for values of right, wrong and absent types. The parse and dump tests work on
 * text in memory, while the file test writes into a folder under XDG_DATA_HOME and counts log
 * lines with a LogCapture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "engine/io/file.hpp"
#include "engine/io/json.hpp"
#include "log_capture.hpp"

namespace pz {
namespace {

// The tests dereference the parse result without a check, so this text must stay valid JSON. max_u
// is one less than 2^64 and so too big for int64_t, while min_i is exactly its lowest value.
const char* SAMPLE = R"({
  "int": 5, "neg": -3, "whole": 5.0, "frac": 5.5, "huge": 1e300,
  "max_u": 18446744073709551615, "min_i": -9223372036854775808,
  "yes": true, "no": false, "text": "kata", "null": null,
  "list": [1, 2], "obj": {"k": 1}, "num_text": "12"
})";

TEST(JsonAccessors, EachTypeGivesItsValueOrTheFallback) {
    const Json obj = *io::parse_json(SAMPLE);
    struct Case {
        const char* key;
        int64_t as_int;  // with fallback -1
        double as_num;   // with fallback -1.5
        int as_bool;     // with fallback false (0/1), or 2 for "fallback true"
        const char* as_str;  // with fallback "fb"
    };
    // The max_u row shows why the integer and float columns differ: json_int cannot hold the value
    // and gives -1, while json_num gives the nearest double.
    const Case cases[] = {
        {"int", 5, 5.0, 2, "fb"},
        {"neg", -3, -3.0, 2, "fb"},
        {"whole", 5, 5.0, 2, "fb"},       // a whole float counts as an integer
        {"frac", -1, 5.5, 2, "fb"},       // a fraction does not
        {"huge", -1, 1e300, 2, "fb"},     // beyond 64 bits
        {"max_u", -1, 18446744073709551615.0, 2, "fb"},
        {"min_i", std::numeric_limits<int64_t>::min(), -9223372036854775808.0, 2, "fb"},
        {"yes", -1, -1.5, 1, "fb"},       // a bool is never a number
        {"no", -1, -1.5, 0, "fb"},
        {"text", -1, -1.5, 2, "kata"},
        {"num_text", -1, -1.5, 2, "12"},  // no conversion from text
        {"null", -1, -1.5, 2, "fb"},
        {"list", -1, -1.5, 2, "fb"},
        {"obj", -1, -1.5, 2, "fb"},
        {"absent", -1, -1.5, 2, "fb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(json_int(obj, c.key, -1), c.as_int);
        EXPECT_DOUBLE_EQ(json_num(obj, c.key, -1.5), c.as_num);
        // A value that is not a bool must return either fallback unchanged; asking with both rules
        // out a fixed answer.
        if (c.as_bool == 2) {
            EXPECT_TRUE(json_bool(obj, c.key, true));
            EXPECT_FALSE(json_bool(obj, c.key, false));
        } else {
            // The fallback is the opposite of the expected value, so returning it by mistake
            // fails: "yes" is asked with false and must give true, "no" is asked with true and
            // must give false.
            EXPECT_EQ(json_bool(obj, c.key, c.as_bool == 0), c.as_bool == 1);
        }
        EXPECT_EQ(json_str(obj, c.key, "fb"), c.as_str);
    }
    EXPECT_TRUE(is_number(obj["int"]));
    EXPECT_TRUE(is_number(obj["frac"]));
    EXPECT_FALSE(is_number(obj["yes"]));
    EXPECT_FALSE(is_number(obj["num_text"]));
}

TEST(JsonAccessors, NestedValuesAndNonObjects) {
    const Json obj = *io::parse_json(SAMPLE);
    EXPECT_EQ(json_obj(obj, "obj").size(), 1u);
    EXPECT_EQ(json_arr(obj, "list").size(), 2u);
    // A list, a text, an absent key and a null are treated alike: the result is an empty object,
    // so callers can loop over it without testing first.
    for (const char* key : {"list", "text", "absent", "null"}) {
        EXPECT_TRUE(json_obj(obj, key).is_object()) << key;
        EXPECT_TRUE(json_obj(obj, key).empty()) << key;
    }
    for (const char* key : {"obj", "int", "absent"}) {
        EXPECT_TRUE(json_arr(obj, key).is_array()) << key;
        EXPECT_TRUE(json_arr(obj, key).empty()) << key;
    }
    // Asking a member of something that is not an object gives the fallback.
    for (const Json& not_obj : {Json::array({1}), Json(nullptr), Json(3), Json("s")}) {
        EXPECT_EQ(json_int(not_obj, "int", 7), 7);
        // The key "0" must not be taken as an index into the array [1].
        EXPECT_EQ(json_str(not_obj, "0", "fb"), "fb");
        EXPECT_TRUE(json_obj(not_obj, "x").empty());
    }
    // Chained look-ups through missing parts stay safe.
    EXPECT_EQ(json_int(json_obj(json_obj(obj, "nope"), "deeper"), "k", 9), 9);
    // The same kind of chain with a member that exists gives 1, so the 9 above really came from
    // the fallback.
    EXPECT_EQ(json_int(json_obj(obj, "obj"), "k", 9), 1);
}

TEST(JsonParse, MalformedTextGivesNothing) {
    // Nesting this deep could exhaust the stack of a recursive parser, so it has to be refused as
    // malformed. The string must outlive the table below, which keeps only its pointer.
    const std::string deep(200000, '[');
    const char* bad[] = {"", " ", "{", "[1,]", "{\"a\":}", "nul", "{} trailing", "{'a':1}", "\"unterminated",
                         "[1 2]", "\xff\xfe", deep.c_str()};
    for (const char* text : bad) EXPECT_EQ(io::parse_json(text), std::nullopt) << text;
    // Nesting that is merely deep is fine, and brackets inside strings do not count.
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(io::parse_json(nested).has_value());
    // The escaped quote before the closing one checks that a bracket count does not think the
    // string has ended early.
    const std::string in_string = "\"" + std::string(1000, '[') + "\\\"\"";
    EXPECT_TRUE(io::parse_json(in_string).has_value());
}

TEST(JsonDump, InvalidUtf8IsReplacedNotThrown) {
    // The bytes 0xff and 0xfe cannot occur in valid UTF-8.
    Json v = {{"name", std::string("bad \xff\xfe bytes")}, {"n", 1}};
    std::string text;
    ASSERT_NO_THROW(text = io::dump_json(v));
    auto back = io::parse_json(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(json_int(*back, "n"), 1);
    // Only the readable part is checked, which leaves open what stands in for the bad bytes.
    EXPECT_NE(json_str(*back, "name").find("bad"), std::string::npos);
    EXPECT_EQ(io::dump_json(Json{{"a", 1}}), "{\"a\":1}");
    EXPECT_EQ(io::dump_json(Json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
}

TEST(JsonFile, MissingOrMalformedFileLogsOneLine) {
    // Needs XDG_DATA_HOME in the environment; this test has no fallback folder.
    const std::filesystem::path dir = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "json";
    ASSERT_TRUE(io::make_dirs(dir));
    ASSERT_TRUE(io::write_file_synced(dir / "good.json", R"({"level": 3})"));
    ASSERT_TRUE(io::write_file_synced(dir / "bad.json", R"({"level": )"));
    {
        // The block ends this capture, and so restores the former sink, before the next one is
        // installed.
        test::LogCapture log;
        auto v = io::read_json_file(dir / "good.json");
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(json_int(*v, "level"), 3);
        EXPECT_TRUE(log.lines.empty());
    }
    for (const char* name : {"bad.json", "missing.json"}) {
        // A fresh capture for each name starts the count at zero, so exactly one line belongs to
        // this read.
        test::LogCapture log;
        EXPECT_EQ(io::read_json_file(dir / name), std::nullopt) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_NE(log.lines[0].find(name), std::string::npos) << log.lines[0];
    }
    test::LogCapture log;
    // The file is intact but holds 12 bytes, three times the cap of 4, so it is refused and logged
    // like a broken one.
    EXPECT_EQ(io::read_json_file(dir / "good.json", 4), std::nullopt) << "over the size cap";
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace pz
