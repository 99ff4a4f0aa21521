/*
 * Tests the wire format of the network layer, from single values checked against a Schema up to
 * whole packets and the Protocol table of message kinds. Small helpers turn values or raw numbers
 * into bytes, and decode_error reduces a decoding attempt to its error code. Most tests are tables
 * of cases: good values must survive the trip unchanged, while bad bytes and unfit values must be
 * refused with a reason. The packet tests build on the same value coding and take their kinds from
 * a sample protocol.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/net/codec.hpp"
#include "engine/net/protocol.hpp"
#include "sample_protocol.hpp"

namespace pz {
namespace {

constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// Used for good samples and also to make bad ones: encoding with a wider schema gives well-formed
// bytes that a narrower schema must refuse.
std::vector<uint8_t> encode(const Schema& s, const Value& v) {
    ByteWriter w;
    std::string why;
    EXPECT_TRUE(encode_value(s, v, w, &why)) << why;
    return w.take();
}

// Gives the first error met, or None. Leftover bytes are looked at only after a good decode, so
// Trailing does not hide an earlier error.
DecodeError decode_error(const Schema& s, const std::vector<uint8_t>& bytes) {
    ByteReader r(bytes);
    decode_value(s, r);
    if (r.ok() && r.remaining() != 0) return DecodeError::Trailing;
    return r.error();
}

// The round trip compares whole records, so this has to name exactly the fields of
// player_info_schema: one left out would come back blank, and one too many would not come back.
// The wealth value needs more than 32 bits.
Value player(std::string name, int64_t skin) {
    return Value::map({{"name", name},
                       {"skin", skin},
                       {"outfit", Value::map({{"hat", "topi_merah"}, {"back", "none"}})},
                       {"border", 2},
                       {"level", 14},
                       {"stars", 52},
                       {"wealth", int64_t{123456789012}},
                       {"full_time", -1.0},
                       {"cleared", 30},
                       {"endless", 7}});
}

// The value must be one its schema accepts; the text only labels the case in failure output.
struct RoundTrip {
    const char* what;
    Schema schema;
    Value value;
};

// Shared by the round trip and truncation tests, so a row added here is checked by both. Values
// for 32-bit floats must be exactly representable, like -2.5, or they would come back slightly
// different. The integer-keyed map is given as 7, 2, 5 on purpose and must still come back equal.
std::vector<RoundTrip> round_trips() {
    const Schema pinfo = testing::player_info_schema();
    return {
        {"int zero", Schema::integer(-5, 5), Value(0)},
        {"int at low bound", Schema::integer(-5, 5), Value(-5)},
        {"int at high bound", Schema::integer(-5, 5), Value(5)},
        {"int64 min", Schema::integer(I64_MIN, I64_MAX), Value(I64_MIN)},
        {"int64 max", Schema::integer(I64_MIN, I64_MAX), Value(I64_MAX)},
        {"unsigned 32-bit seed", Schema::integer(0, 4294967295LL), Value(int64_t{4294967295LL})},
        {"f32 exact", Schema::f32(-10, 10), Value(-2.5)},
        {"f32 negative zero", Schema::f32(-1, 1), Value(-0.0)},
        {"f32 at bound", Schema::f32(-1, 1), Value(1.0)},
        {"f64 tiny", Schema::f64(-1, 1), Value(1e-300)},
        {"f64 precise", Schema::f64(0, 1e7), Value(1234.56789012345)},
        {"bool true", Schema::boolean(), Value(true)},
        {"bool false", Schema::boolean(), Value(false)},
        {"text empty", Schema::text(24), Value("")},
        {"text multibyte", Schema::text(24), Value("Kucing \xF0\x9F\x90\xB1 \xC3\xA9")},
        {"text exactly at its cap", Schema::text(24), Value(std::string(24, 'a'))},
        {"text one of", Schema::text_one_of({"idle", "run"}), Value("run")},
        {"vec2", Schema::vec2(-1e6, 1e6), Value(Vec2{123.5, -98765.25})},
        {"list empty", Schema::list(Schema::integer(0, 9), 4), Value::list({})},
        {"list full", Schema::list(Schema::integer(0, 9), 4), Value::list({1, 2, 3, 9})},
        {"list of lists", Schema::list(Schema::list(Schema::boolean(), 2), 2),
         Value::list({Value::list({true}), Value::list({false, true})})},
        {"map int keys in order", Schema::map(Schema::integer(1, 99), Schema::text(8), 4),
         Value::map({{7, "tujuh"}, {2, "dua"}, {5, ""}})},
        {"map text keys", Schema::map(Schema::text(8), Schema::f64(0, 10), 4), Value::map({{"a", 1.5}, {"b", 0.0}})},
        {"record", pinfo, player("Pipo", 3)},
        {"map of records", Schema::map(Schema::integer(1, 99), pinfo, 4),
         Value::map({{1, player("Host", 0)}, {4, player("Tamu", 255)}})},
        {"list of records", Schema::list(testing::race_result_schema(), 4),
         Value::list({Value::map({{"id", 2}, {"time", 61.25}, {"name", "A"}, {"skin", 1}, {"border", 0}})})},
    };
}

TEST(Codec, EveryTypeRoundTripsToTheSameValueAndBytes) {
    for (const RoundTrip& c : round_trips()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = encode(c.schema, c.value);
        ByteReader r(bytes);
        Value back = decode_value(c.schema, r);
        ASSERT_TRUE(r.ok()) << decode_error_name(r.error());
        // The reader must stop exactly at the end of the value, because the next value in a packet
        // starts there.
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_EQ(back, c.value);
        // Encoding the decoded value again must give the same bytes. This also guards what a
        // comparison may not see: in ordinary float comparison -0.0 equals 0.0, but their bytes
        // differ.
        EXPECT_EQ(encode(c.schema, back), bytes);
    }
}

TEST(Codec, EveryShorterPrefixOfAValueIsTruncated) {
    for (const RoundTrip& c : round_trips()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = encode(c.schema, c.value);
        // Runs from the empty prefix to one byte short of the whole. Each cut must be reported as
        // Truncated, so a partly read number or text may not be taken for a complete one or for
        // another kind of error.
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            EXPECT_EQ(decode_error(c.schema, cut), DecodeError::Truncated) << "prefix of " << n << " bytes";
        }
    }
}

// Writes the number straight to the wire without a schema. This is how NaN gets into the test
// bytes, since encode_value refuses it.
std::vector<uint8_t> f32_bytes(float f) {
    ByteWriter w;
    w.f32(f);
    return w.take();
}

std::vector<uint8_t> f64_bytes(double d) {
    ByteWriter w;
    w.f64(d);
    return w.take();
}

// Builds text the way it travels, a length in bytes followed by the bytes, but skips the UTF-8 and
// length checks so that broken text can be made.
std::vector<uint8_t> text_bytes(std::string_view raw) {
    ByteWriter w;
    w.varint(raw.size());
    w.bytes(raw);
    return w.take();
}

TEST(Codec, HostileBytesAreRejectedWithTheirReason) {
    const float qnan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Schema name = Schema::text(24);
    // The schema of a lookup index: anything outside 0 to 255 has to be stopped in the decoder,
    // before other code uses it.
    const Schema index = Schema::integer(0, 255);
    const Schema four = Schema::list(Schema::integer(0, 9), 4);
    struct Case {
        const char* what;
        Schema schema;
        std::vector<uint8_t> bytes;
        DecodeError want;
    };
    // The bytes ff ff ff ff 0f are the varint 4294967295 with nothing after it. The wanted error
    // is TextTooLong or TooManyItems and not Truncated, so limits must be checked before contents
    // are read. A varint carries 7 bits per byte: nine bytes hold 63, so the tenth may add only
    // one bit, and 02 there is too much. The pair 80 00 spells zero in two bytes where one is
    // enough, which is refused so that a number has a single spelling.
    const Case cases[] = {
        {"NaN in 32 bits", Schema::f32(-1e6, 1e6), f32_bytes(qnan), DecodeError::NotFinite},
        {"NaN in 64 bits", Schema::f64(-1e6, 1e6), f64_bytes(std::nan("")), DecodeError::NotFinite},
        {"infinity", Schema::f64(-1e6, 1e6), f64_bytes(inf), DecodeError::NotFinite},
        {"NaN inside a vector", Schema::vec2(-10, 10), [&] { auto b = f32_bytes(1.0f); auto n = f32_bytes(qnan); b.insert(b.end(), n.begin(), n.end()); return b; }(), DecodeError::NotFinite},
        {"float past its bound", Schema::f32(-1, 1), f32_bytes(1.5f), DecodeError::FloatRange},
        {"bool of 2", Schema::boolean(), {2}, DecodeError::BadBool},
        {"bool of 255", Schema::boolean(), {255}, DecodeError::BadBool},
        {"70-byte name where 24 are allowed", name, encode(Schema::text(100), Value(std::string(70, 'n'))), DecodeError::TextTooLong},
        {"a length far past the packet", name, {0xff, 0xff, 0xff, 0xff, 0x0f}, DecodeError::TextTooLong},
        {"overlong UTF-8", name, text_bytes("\xC0\xAF"), DecodeError::BadUtf8},
        {"UTF-16 surrogate", name, text_bytes("\xED\xA0\x80"), DecodeError::BadUtf8},
        {"cut UTF-8 sequence", name, text_bytes("ab\xE2\x82"), DecodeError::BadUtf8},
        {"code point past U+10FFFF", name, text_bytes("\xF4\x90\x80\x80"), DecodeError::BadUtf8},
        {"lone continuation byte", name, text_bytes("\x80"), DecodeError::BadUtf8},
        {"text outside its choices", Schema::text_one_of({"idle", "run"}), text_bytes("swim"), DecodeError::NotAChoice},
        {"oversized list", four, encode(Schema::list(Schema::integer(0, 9), 100), Value::list({1, 2, 3, 4, 5})), DecodeError::TooManyItems},
        {"list count in the billions", four, {0xff, 0xff, 0xff, 0xff, 0x0f}, DecodeError::TooManyItems},
        {"oversized map", Schema::map(Schema::integer(0, 9), Schema::boolean(), 1), {2, 0, 1, 2, 0}, DecodeError::TooManyItems},
        {"duplicate map key", Schema::map(Schema::integer(0, 9), Schema::boolean(), 4), {2, 2, 1, 2, 0}, DecodeError::DuplicateKey},
        {"out-of-range index", index, encode(Schema::integer(0, 1000), Value(300)), DecodeError::IntRange},
        {"negative index", index, encode(Schema::integer(-10, 10), Value(-1)), DecodeError::IntRange},
        {"out-of-range item inside a list", four, {2, 4, 20}, DecodeError::IntRange},
        {"overlong varint", index, {0x80, 0x00}, DecodeError::BadVarint},
        {"varint of eleven bytes", Schema::integer(I64_MIN, I64_MAX), {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, DecodeError::BadVarint},
        {"varint past 64 bits", Schema::integer(I64_MIN, I64_MAX), {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}, DecodeError::BadVarint},
        {"trailing byte", index, {4, 0}, DecodeError::Trailing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second decode only supplies the readable name for the failure message.
        EXPECT_EQ(decode_error(c.schema, c.bytes), c.want) << decode_error_name(decode_error(c.schema, c.bytes));
    }
}

// The counterpart of the test above: the sender refuses what a receiver would reject, so a mistake
// shows up where it was made.
TEST(Codec, ValuesThatDoNotFitTheirSchemaAreNotSent) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        Schema schema;
        Value value;
    };
    // Types are matched strictly: 3.0 does not pass for an integer though it is whole, nor does
    // true. In the record row the other fields are merely absent, which is allowed, so the skin of
    // 999 is what causes the refusal.
    const Case cases[] = {
        {"text for an integer", Schema::integer(0, 9), Value("3")},
        {"float for an integer", Schema::integer(0, 9), Value(3.0)},
        {"bool for an integer", Schema::integer(0, 9), Value(true)},
        {"integer out of range", Schema::integer(0, 9), Value(10)},
        {"NaN", Schema::f32(-1, 1), Value(nan)},
        {"float out of range", Schema::f64(-1, 1), Value(1.5)},
        {"float past 32 bits", Schema::f32(-1e30, 1e30), Value(1e300)},
        {"integer for a bool", Schema::boolean(), Value(1)},
        {"text too long", Schema::text(3), Value("abcd")},
        {"broken UTF-8", Schema::text(8), Value(std::string("\xFF"))},
        {"text outside its choices", Schema::text_one_of({"a"}), Value("b")},
        {"too many items", Schema::list(Schema::boolean(), 1), Value::list({true, false})},
        {"wrong item inside a list", Schema::list(Schema::boolean(), 4), Value::list({true, 1})},
        {"duplicate map key", Schema::map(Schema::integer(0, 9), Schema::boolean(), 4), Value::map({{1, true}, {1, false}})},
        {"list for a record", testing::player_info_schema(), Value::list({})},
        {"bad record field", testing::player_info_schema(), Value::map({{"skin", 999}})},
        {"nil for a vector", Schema::vec2(0, 1), Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new writer for each case keeps bytes left by one failed attempt out of the next.
        ByteWriter w;
        std::string why;
        EXPECT_FALSE(encode_value(c.schema, c.value, w, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(Codec, RecordFieldsMissingFromTheMapTravelBlankAndExtraKeysStayHome) {
    // The place field starts at 1 on purpose, so that zero would not be a valid blank.
    const Schema s = Schema::record({{"name", Schema::text(8)}, {"place", Schema::integer(1, 4)},
                                     {"pose", Schema::text_one_of({"idle", "run"})}, {"time", Schema::f64(-1, 100)}});
    std::vector<uint8_t> bytes = encode(s, Value::map({{"time", 2.5}, {"secret", "x"}}));
    ByteReader r(bytes);
    Value back = decode_value(s, r);
    ASSERT_TRUE(r.ok());
    // Blanks must fit the schema or the receiver would refuse the record: place becomes 1, the low
    // end of its range, and pose becomes "idle", the first choice. The unknown key "secret" is
    // left out without an error.
    EXPECT_EQ(back, Value::map({{"name", ""}, {"place", 1}, {"pose", "idle"}, {"time", 2.5}}));
}

TEST(Codec, A32BitFloatRoundedPastItsBoundStaysInside) {
    // 0.1 rounds up in 32 bits; a receiver checking the same bound must still accept it.
    const Schema s = Schema::f32(0.0, 0.1);
    std::vector<uint8_t> bytes = encode(s, Value(0.1));
    ByteReader r(bytes);
    Value back = decode_value(s, r);
    ASSERT_TRUE(r.ok()) << decode_error_name(r.error());
    // The nearest 32-bit float to 0.1 is about 0.1000000015, which is over the bound, so the coded
    // value has to end up on the lower side.
    EXPECT_LE(back.as_float(), 0.1);
    // The next float below is about 0.099999994, only 6e-9 away, so the tolerance leaves room for
    // that one step but not for a blank or a coarse clamp.
    EXPECT_NEAR(back.as_float(), 0.1, 1e-7);
}

TEST(Codec, ValueReadsAreTolerant) {
    // Text and integer keys can stand side by side in one map; the key 7 is looked up by number
    // below.
    const Value m = Value::map({{"n", 5}, {"f", 2.5}, {"t", "kata"}, {7, true}});
    EXPECT_EQ(m.get("n").as_int(-1), 5);
    EXPECT_EQ(m.get("n").as_float(-1), 5.0);    // an integer reads as a float
    EXPECT_EQ(m.get("f").as_int(-1), -1);       // a float never reads as an integer
    EXPECT_EQ(m.get("t").as_int(-1), -1);
    EXPECT_EQ(m.get("t").as_text("x"), "kata");
    EXPECT_EQ(m.get("absent").as_text("x"), "x");
    EXPECT_TRUE(m.get(7).as_bool(false));
    EXPECT_TRUE(m.get(8).is_nil());
    // Looking inside an integer gives nil and not an error, so look-ups can be chained without a
    // check at each step.
    EXPECT_TRUE(m.get("n").get("deeper").is_nil());
    EXPECT_TRUE(m[0].is_nil());                 // a map is no list
    // A list of one item has only index 0, and reading past the end gives nil.
    EXPECT_TRUE(Value::list({1})[1].is_nil());
    EXPECT_TRUE(Value(3).as_list().empty());
    EXPECT_EQ(Value("a").as_vec2(Vec2{1, 2}), (Vec2{1, 2}));
}

TEST(Codec, Utf8Validation) {
    // The overlong rows spell U+007F, U+07FF and U+FFFF with one byte more than needed. The last
    // row has a lead byte followed by "(", which is not a continuation byte.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true}, {"plain", true}, {"\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x90\xB1", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC1\xBF", false}, {"\xE0\x9F\xBF", false}, {"\xF0\x8F\xBF\xBF", false},  // overlong
        {"\xED\xBF\xBF", false}, {"\xF5\x80\x80\x80", false}, {"\xC3", false}, {"\xC3\x28", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

// ---- packets -------------------------------------------------------------------

TEST(Packet, ArgumentsRoundTripThroughAWholePacket) {
    auto p = testing::sample_protocol();
    // This refers to an entry inside the protocol's table, so the protocol has to stay alive as
    // long as it is used.
    const KindSpec& state = *p->find("_state");
    // Arguments are matched by position, so their order must follow the declaration of the kind.
    ValueList args = {Vec2{10.5, -20}, Vec2{300, 0}, -1.0, "jump"};
    // The sequence number is close to the top of 16 bits, so both of its bytes have to travel
    // correctly.
    auto bytes = encode_packet(state, 3, 0xfffe, args);
    ASSERT_TRUE(bytes);
    DecodedPacket d = decode_packet(*p, CHANNEL_STATE, *bytes);
    ASSERT_EQ(d.error, DecodeError::None) << decode_error_name(d.error);
    // The decoder points at the table's own entry instead of a copy, which is why addresses can be
    // compared.
    EXPECT_EQ(d.def, &state);
    EXPECT_EQ(d.header.origin, 3u);
    EXPECT_EQ(d.header.seq, 0xfffe);
    EXPECT_EQ(d.args, args);
}

TEST(Packet, BrokenPacketsAreRejectedWhole) {
    auto p = testing::sample_protocol();
    const KindSpec& button = *p->find("_button");
    const KindSpec& state = *p->find("_state");
    // Three bytes: the kind, the origin 2 and the bool. The edits below rely on this layout, with
    // the origin at index 1 and the bool last.
    std::vector<uint8_t> good = *encode_packet(button, 2, 0, {true});
    std::vector<uint8_t> good_state = *encode_packet(state, 2, 9, {Vec2{}, Vec2{}, 1.0, "idle"});
    // Takes the bytes by value, so each case edits its own copy and the good packet stays whole
    // for the next.
    auto with = [](std::vector<uint8_t> b, auto edit) { edit(b); return b; };
    struct Case {
        const char* what;
        uint8_t channel;
        std::vector<uint8_t> bytes;
        DecodeError want;
    };
    // Reliable packets carry no sequence number, while state packets have two bytes for it after
    // the origin, so the single 9 in the state row is cut short. The origin 80 80 80 80 10 is the
    // varint 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"empty", CHANNEL_RELIABLE, {}, DecodeError::Truncated},
        {"kind alone", CHANNEL_RELIABLE, {button.id}, DecodeError::Truncated},
        {"origin zero", CHANNEL_RELIABLE, with(good, [](auto& b) { b[1] = 0; }), DecodeError::BadHeader},
        {"origin past 32 bits", CHANNEL_RELIABLE, {button.id, 0x80, 0x80, 0x80, 0x80, 0x10, 1}, DecodeError::BadHeader},
        {"undeclared kind", CHANNEL_RELIABLE, {200, 2}, DecodeError::UnknownKind},
        {"reliable kind on the state channel", CHANNEL_STATE, good, DecodeError::WrongChannel},
        {"state kind on the reliable channel", CHANNEL_RELIABLE, good_state, DecodeError::WrongChannel},
        {"a channel that does not exist", 5, good, DecodeError::WrongChannel},
        {"state without its sequence", CHANNEL_STATE, {state.id, 2, 9}, DecodeError::Truncated},
        {"missing argument", CHANNEL_RELIABLE, with(good, [](auto& b) { b.pop_back(); }), DecodeError::Truncated},
        {"trailing byte", CHANNEL_RELIABLE, with(good, [](auto& b) { b.push_back(0); }), DecodeError::Trailing},
        {"bool of 2", CHANNEL_RELIABLE, with(good, [](auto& b) { b.back() = 2; }), DecodeError::BadBool},
        {"welcome is not a message", CHANNEL_RELIABLE, encode_welcome(5), DecodeError::BadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedPacket d = decode_packet(*p, c.channel, c.bytes);
        EXPECT_EQ(d.error, c.want) << decode_error_name(d.error);
        // With no kind and no arguments, a caller that overlooks the error has nothing to act on.
        EXPECT_EQ(d.def, nullptr);
        EXPECT_TRUE(d.args.empty());  // never half-applied
    }
}

TEST(Packet, WrongArgumentCountIsNotSent) {
    auto p = testing::sample_protocol();
    std::string why;
    // An argument too few is refused here and one too many below, where the reason pointer is left
    // out because it is optional.
    EXPECT_FALSE(encode_packet(*p->find("_button"), 2, 0, {}, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(encode_packet(*p->find("_ask_key"), 2, 0, {true}));
}

TEST(ProtocolTable, DeclarationMistakesAreCaughtAtStart) {
    Protocol p;
    p.declare({.name = "a"});
    p.declare({.name = "b", .id = 9});
    // A kind declared without an id gets the next free one, starting at 1.
    EXPECT_EQ(p.find("a")->id, 1);
    EXPECT_EQ(p.declare({.name = "c"}).id, 10);  // after the highest so far
    // In turn: a name used twice, an id used twice, an empty name, an unknown rate class, and two
    // arguments with the same name.
    EXPECT_THROW(p.declare({.name = "a"}), std::logic_error);
    EXPECT_THROW(p.declare({.name = "d", .id = 9}), std::logic_error);
    EXPECT_THROW(p.declare({.name = ""}), std::logic_error);
    EXPECT_THROW(p.declare({.name = "e", .rate_class = "nope"}), std::logic_error);
    EXPECT_THROW(p.declare({.name = "f", .args = {{"x", Schema::boolean()}, {"x", Schema::boolean()}}}), std::logic_error);
    // A faulty schema throws while it is being built, before any protocol sees it: too large a
    // limit, bools as map keys, an infinite bound, and a range whose low end is above its high
    // end.
    EXPECT_THROW(Schema::list(Schema::boolean(), Schema::MAX_ITEMS_CAP + 1), std::invalid_argument);
    EXPECT_THROW(Schema::map(Schema::boolean(), Schema::boolean(), 2), std::invalid_argument);
    EXPECT_THROW(Schema::f32(0, std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(Schema::integer(5, 1), std::invalid_argument);
}

TEST(ProtocolTable, FingerprintFollowsEveryDeclaration) {
    // Builds a fresh table each time with the same kind and argument name, so a different
    // fingerprint can only come from the schema.
    auto base = [](Schema s) {
        Protocol p;
        p.declare({.name = "_emote", .args = {{"id", std::move(s)}}});
        return p.fingerprint();
    };
    EXPECT_EQ(base(Schema::text(32)), base(Schema::text(32)));
    // A change of one in a length limit must show, since two sides with different limits would
    // disagree on which packets are valid.
    EXPECT_NE(base(Schema::text(32)), base(Schema::text(33)));
    EXPECT_NE(base(Schema::text(32)), base(Schema::integer(0, 32)));
    // Two tables built separately must agree, as two programs comparing fingerprints would need.
    EXPECT_EQ(testing::sample_protocol()->fingerprint(), testing::sample_protocol()->fingerprint());
}

}  // namespace
}  // namespace pz
