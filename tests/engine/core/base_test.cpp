// The value types everything else leans on: the seeded generator, dates,
// colours and the rectangle and transform maths.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/color.hpp"
#include "engine/core/log.hpp"
#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"

namespace pz {
namespace {

// ---- the generator ----------------------------------------------------------------

TEST(Rng, Pcg32ReferenceSequence) {
    // The outputs are compared bit for bit, so a change to the seeding steps or the output
    // permutation shows here first, and not as a shifted range further down.
    Rng r(42, 54);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(r.next_u32(), e);
}

TEST(Rng, SameSeedSameSequenceOtherStreamOtherSequence) {
    Rng a(7), b(7), c(7, 55);
    // Two streams may agree on single draws by chance, so only one difference among the 32 is
    // asked for, while equal seeds must agree on every draw.
    bool differs = false;
    for (int i = 0; i < 32; ++i) {
        uint32_t va = a.next_u32();
        EXPECT_EQ(va, b.next_u32());
        differs |= va != c.next_u32();
    }
    EXPECT_TRUE(differs);
    a.seed(7);
    b.seed(7);
    EXPECT_EQ(a.next_u32(), b.next_u32());
}

// Pinned once from this implementation: any change to the draw breaks every
// generated level, so the figures must never move.
TEST(Rng, PinnedRangesFromSeed20240611) {
    // Both bounds can be drawn, which makes 36 possible values. The ten draws share one generator,
    // so taking one number more or less per call would shift all the later figures.
    Rng ints(20240611);
    const int64_t expected_ints[] = {74, 82, 91, 77, 104, 87, 78, 90, 73, 81};
    for (int64_t e : expected_ints) EXPECT_EQ(ints.randi_range(70, 105), e);

    // A fresh generator keeps these figures independent of how many numbers the integer draws
    // above used up.
    Rng reals(20240611);
    const double expected_reals[] = {0.35753872245550156, 0.12424015067517757, 0.83563762181438506,
                                     0.79342905315570533, 0.99611360346898437, 0.91525174514390528,
                                     0.02720978856086731, 0.73094784375280142, 0.85161491646431386,
                                     0.033135149395093322};
    // The comparison is exact on purpose: up to 17 significant digits are enough to name one
    // double, so even a change of rounding in the last bit fails.
    for (double e : expected_reals) EXPECT_EQ(reals.randf_range(0, 1), e);
}

TEST(Rng, RangesStayInsideTheirBounds) {
    Rng r(99);
    for (int i = 0; i < 2000; ++i) {
        int64_t v = r.randi_range(105, 70);  // reversed bounds mean the same range
        EXPECT_GE(v, 70);
        EXPECT_LE(v, 105);
        double f = r.randf();
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
    }
    EXPECT_EQ(r.randi_range(5, 5), 5);
    // No unsigned number is below 0, so there is no value in range to return. The answer must be
    // 0, where a plain modulo by the bound would divide by zero.
    EXPECT_EQ(r.bounded(0), 0u);
}

TEST(Rng, Fnv1a) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {{"", 0x811c9dc5}, {"a", 0xe40c292c}, {"foobar", 0xbf9cf968}};
    // One letter already tells FNV-1a, which xors a byte in before it multiplies, from FNV-1,
    // which multiplies first. The longer word checks that the state carries over from byte to
    // byte.
    for (const Case& c : cases) EXPECT_EQ(fnv1a32(c.text), c.hash) << c.text;
}

// ---- dates -----------------------------------------------------------------------------

TEST(Clock, DateOfKnownMoments) {
    struct Case {
        double unix_time;
        // Seconds to add to UTC, positive to the east.
        int offset;
        // Weekdays count from Sunday as 0: the epoch, a Thursday, gives 4.
        int year, month, day, weekday, hour, minute, second;
    };
    // Days must be split off by flooring, not truncating. Unix time -1 is day -1 with 86399
    // seconds left, so 23:59:59 on December 31; truncation would give day 0 and a negative time of
    // day.
    const Case cases[] = {
        {0, 0, 1970, 1, 1, 4, 0, 0, 0},
        {-1, 0, 1969, 12, 31, 3, 23, 59, 59},
        {1709164800, 0, 2024, 2, 29, 4, 0, 0, 0},           // leap day
        {1709164800, -3600, 2024, 2, 28, 3, 23, 0, 0},      // west of UTC: the day before
        {1709164800 - 1, 3600, 2024, 2, 29, 4, 0, 59, 59},  // east of UTC: already the leap day
        {951782400, 0, 2000, 2, 29, 2, 0, 0, 0},            // a leap century
        {4107540600, 0, 2100, 2, 28, 0, 23, 30, 0},         // 2100 is no leap year...
        {4107540600, 3600, 2100, 3, 1, 1, 0, 30, 0},        // ...so the next day is March 1
        {-2203934400, -43200, 1900, 2, 28, 3, 0, 0, 0},     // before the epoch, negative offset
        {1767225600.75, -18000, 2025, 12, 31, 3, 19, 0, 0}, // fractions are floored
    };
    for (const Case& c : cases) {
        LocalDate d = date_of(c.unix_time, c.offset);
        SCOPED_TRACE(testing::Message() << "unix " << c.unix_time << " offset " << c.offset);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.weekday, c.weekday);
        EXPECT_EQ(d.hour, c.hour);
        EXPECT_EQ(d.minute, c.minute);
        EXPECT_EQ(d.second, c.second);
        EXPECT_EQ(d.utc_offset_seconds, c.offset);
    }
}

TEST(Clock, FakeClockDaysFollowTheLocalOffset) {
    // 1767225600 is exactly 20454 days of 86400 seconds, so half an hour earlier is still day
    // 20453. An offset of 3600 moves it 1800 seconds into day 20454.
    FakeClock clock(1767225600.0 - 1800.0, 0);  // 2025-12-31 23:30 UTC
    EXPECT_EQ(clock.local_day_number(), 20453);
    clock.set_utc_offset(3600);  // an hour east: already the new year
    EXPECT_EQ(clock.local_day_number(), 20454);
    EXPECT_EQ(clock.local_date().year, 2026);
    clock.set_utc_offset(-3600);
    // UTC is now 00:30 on day 20454, and an hour west of it is 23:30 on day 20453. The monotonic
    // count sees only the advance, 3600 s or 3600000 ms, and neither change of offset.
    clock.advance(3600.0);
    EXPECT_EQ(clock.local_day_number(), 20453);
    EXPECT_EQ(clock.monotonic_ms(), 3600000);
}

// ---- colours -------------------------------------------------------------------------------

TEST(ColorHex, ParsesWithAndWithoutHashAndAlpha) {
    struct Case {
        const char* text;
        int r, g, b, a;
    };
    const Case cases[] = {
        {"ff8000", 255, 128, 0, 255},
        {"#ff8000", 255, 128, 0, 255},
        {"#FF800080", 255, 128, 0, 128},
        {"00000000", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto parsed = Color::parse_hex(c.text);
        // Stops the test here on failure, because reading an empty optional below would be
        // undefined.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, Color::rgba8(c.r, c.g, c.b, c.a)) << c.text;
    }
}

TEST(ColorHex, MalformedTextGivesTheFallback) {
    const Color fallback(0.1f, 0.2f, 0.3f, 0.4f);
    // Some of these have the wrong number of digits, others the right number with a character that
    // is no hex digit. The last one is six characters long and would pass a number parser that
    // accepts a sign.
    for (const char* bad : {"", "#", "fff", "12345", "1234567", "gg0000", "#12 456", "ff00ff00ff", "-12345"}) {
        EXPECT_FALSE(Color::parse_hex(bad).has_value()) << bad;
        EXPECT_EQ(Color::hex(bad, fallback), fallback) << bad;
    }
}

TEST(ColorHex, RoundTrip) {
    // The bytes 18, 52, 86 and 120 are 12, 34, 56 and 78 in hex. Alpha is written only on request,
    // and in the packed form red is the top byte and alpha the lowest.
    EXPECT_EQ(Color::rgba8(18, 52, 86).to_hex(), "123456");
    EXPECT_EQ(Color::rgba8(18, 52, 86, 120).to_hex(true), "12345678");
    EXPECT_EQ(Color::rgba8(255, 0, 16, 1).to_rgba32(), 0xff001001u);
}

TEST(ColorShade, DarkenMultipliesLightenMovesTowardWhite) {
    // Darkening by 0.25 keeps three quarters of a channel: 0.5 becomes 0.375. Lightening by 0.5
    // goes half the way to 1: 0.2 becomes 0.2 + 0.8 × 0.5 = 0.6. Alpha stays 0.6 in both.
    const Color c(0.5f, 0.2f, 1.0f, 0.6f);
    Color d = c.darkened(0.25f);
    EXPECT_FLOAT_EQ(d.r, 0.375f);
    EXPECT_FLOAT_EQ(d.g, 0.15f);
    EXPECT_FLOAT_EQ(d.b, 0.75f);
    EXPECT_FLOAT_EQ(d.a, 0.6f);
    Color l = c.lightened(0.5f);
    EXPECT_FLOAT_EQ(l.r, 0.75f);
    EXPECT_FLOAT_EQ(l.g, 0.6f);
    EXPECT_FLOAT_EQ(l.b, 1.0f);
    EXPECT_FLOAT_EQ(l.a, 0.6f);
    EXPECT_EQ(c.darkened(1.0f), Color(0, 0, 0, 0.6f));
    EXPECT_EQ(c.lightened(1.0f), Color(1, 1, 1, 0.6f));
}

// ---- rectangles and transforms -------------------------------------------------------------------

TEST(Rect2Overlap, NeedsAPositiveSharedArea) {
    const Rect2 a(0, 0, 10, 10);
    struct Case {
        Rect2 b;
        bool overlaps;
    };
    const Case cases[] = {
        {Rect2(5, 5, 10, 10), true},
        {Rect2(10, 0, 5, 5), false},     // touches the right edge
        {Rect2(0, 10, 5, 5), false},     // touches the bottom edge
        {Rect2(-5, -5, 5, 5), false},    // touches a corner
        {Rect2(9.999, 9.999, 1, 1), true},
        {Rect2(2, 2, 1, 1), true},       // inside
        {Rect2(-1, -1, 12, 12), true},   // around
        {Rect2(20, 20, 1, 1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.intersects(c.b), c.overlaps) << c.b.position.x << "," << c.b.position.y;
        // The answer must not depend on which rectangle asks, and it must agree with the area of
        // the intersection, so callers may use either test.
        EXPECT_EQ(c.b.intersects(a), c.overlaps);
        EXPECT_EQ(a.intersection(c.b).has_area(), c.overlaps);
    }
}

TEST(Transform2DInverse, UndoesTheTransform) {
    // Each row passes one argument more than the row before, so a slip in inverting one part shows
    // up at the row that brings it in.
    const Transform2D transforms[] = {
        Transform2D::make({10, -4}),
        Transform2D::make({3, 7}, 0.7),
        Transform2D::make({-20, 5}, -2.1, {2.0, 0.5}),
        Transform2D::make({1, 2}, 0.3, {-1.5, 3.0}, 0.4),
    };
    const Vec2 points[] = {{0, 0}, {1, 0}, {-13.5, 42.25}};
    for (const Transform2D& t : transforms) {
        Transform2D inv = t.affine_inverse();
        Transform2D id = t * inv;
        EXPECT_NEAR(id.x.x, 1, 1e-12);
        EXPECT_NEAR(id.x.y, 0, 1e-12);
        EXPECT_NEAR(id.y.x, 0, 1e-12);
        EXPECT_NEAR(id.y.y, 1, 1e-12);
        EXPECT_NEAR(id.origin.x, 0, 1e-12);
        EXPECT_NEAR(id.origin.y, 0, 1e-12);
        for (Vec2 p : points) {
            // The product above checks t after inv; this checks inv after t. The tolerance is
            // wider because rounding errors grow with the size of the coordinates.
            Vec2 back = inv.xform(t.xform(p));
            EXPECT_NEAR(back.x, p.x, 1e-9);
            EXPECT_NEAR(back.y, p.y, 1e-9);
        }
    }
    // A flat transform has no inverse: it gives the zero transform, not infinities.
    Transform2D flat = Transform2D::scaling({0, 1}).affine_inverse();
    // A scale of 0 makes the determinant 0, and dividing by it would give infinities or NaN.
    // Callers must expect that points do not come back through this result.
    EXPECT_EQ(flat, Transform2D({0, 0}, {0, 0}, {0, 0}));
}

}  // namespace
}  // namespace pz

// A sink's owner goes away right after swapping it out (the tests' log
// captures do): no other thread may still be running it by then.
TEST(LogSink, SwappingOutWaitsForALineBeingWritten) {
    std::atomic<bool> entered{false}, gone{false}, ran_after_gone{false};
    pz::log::Sink before = pz::log::set_sink([&](pz::log::Level, std::string_view) {
        entered = true;
        // Holds the line open long enough for the main thread to swap sinks in the middle of it.
        // If the swap did not wait, gone would be set during this sleep and the check after it
        // would see that.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (gone) ran_after_gone = true;
    });
    std::thread worker([] { pz::log::info("from a worker"); });
    while (!entered) std::this_thread::yield();
    // Has to block until the worker has left the sink; only then may gone be set, which stands for
    // the owner being destroyed.
    pz::log::set_sink(before);
    gone = true;
    worker.join();
    EXPECT_FALSE(ran_after_gone);
}

TEST(LogSink, ASinkMayLogAndSwapSinksItself) {
    std::vector<std::string> lines;
    pz::log::Sink inner = [&](pz::log::Level, std::string_view m) { lines.emplace_back(m); };
    pz::log::Sink before = pz::log::set_sink([&](pz::log::Level, std::string_view m) {
        lines.emplace_back(m);
        // The swap waits for lines being written, and here the line being written is the caller's
        // own. Waiting for that one too would deadlock.
        pz::log::set_sink(inner);
        // Must reach the inner sink at once. If the outer sink were still in place, it would log
        // again from inside itself without end.
        pz::log::info("nested");
    });
    pz::log::info("outer");
    pz::log::set_sink(before);
    EXPECT_EQ(lines, (std::vector<std::string>{"outer", "nested"}));
}
