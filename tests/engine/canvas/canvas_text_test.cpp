// UTF-8 decoding, fonts, fallback glyphs and measuring, all without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/canvas/glyph_cache.hpp"
#include "engine/canvas/draw_list.hpp"
#include "engine/canvas/tessellate.hpp"
#include "engine/canvas/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/io/paths.hpp"

namespace pz {
namespace {

TEST(Utf8, DecodesValidTextAndReplacesEachBadSequenceOnce) {
    struct Case { std::string in; std::u32string want; };
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x98\x85", U"\u2605"},
        {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
        {"\xFF", U"\uFFFD"},
        {"a\x80" "b", U"a\uFFFDb"},
        {"\xE2\x98", U"\uFFFD"},            // truncated at the end
        {"\xE2\x98x", U"\uFFFDx"},          // truncated before an ASCII byte
        {"\xC0\xAF", U"\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD"},        // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD"},    // above U+10FFFF
        {"", U""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_decode(c.in), c.want) << c.in;
        size_t bytes = 0;
        for (auto& d : utf8_chars(c.in)) bytes += d.length;
        EXPECT_EQ(bytes, c.in.size()) << "every byte belongs to one character: " << c.in;
    }
    EXPECT_EQ(utf8_encode(U"\u00E9\u2605\U0001F600"), "\xC3\xA9\xE2\x98\x85\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_encode(char32_t(0xD800)), "\xEF\xBF\xBD");
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::reset_once();
        old_ = log::set_sink([this](log::Level, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override { log::set_sink(old_); }
    std::vector<std::string> lines;
    log::Sink old_;
};

TEST_F(FontTest, DefaultFontIsThePackagedBodyFont) {
    Font f = Font::default_font();
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(f, Font());
    EXPECT_TRUE(f.has_glyph('A'));
    FontMetrics m = f.metrics(20);
    EXPECT_GT(m.ascent, 10);
    EXPECT_GT(m.descent, 2);
    EXPECT_GE(m.line_height, m.ascent + m.descent);
    EXPECT_TRUE(lines.empty());
}

TEST_F(FontTest, MissingOrMalformedFontLogsOnceAndFallsBack) {
    auto missing = std::filesystem::path(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "/tmp") / "nope.ttf";
    Font a = Font::load(missing);
    Font b = Font::load(missing);
    Font c = Font::from_memory(std::string(4096, 'x'), "garbage");
    Font d = Font::from_memory("", "empty");
    for (const Font* f : {&a, &b, &c, &d}) {
        EXPECT_FALSE(f->loaded());
        EXPECT_TRUE(f->has_glyph('A')) << "the stand-in face draws";
        EXPECT_GT(f->measure("Hallo", 20).width, 20);
    }
    int about_missing = 0;
    for (auto& l : lines) about_missing += l.find("nope.ttf") != std::string::npos;
    EXPECT_EQ(about_missing, 1);
    EXPECT_EQ(lines.size(), 3u);  // missing, garbage, empty
}

TEST_F(FontTest, SymbolsComeFromTheFallbackWithinOneString) {
    Font f = Font::default_font();
    std::string text = "A★☆•‹›…✓▶\xF4\x8F\xBF\xBD";
    auto glyphs = f.shape(text, 24);
    ASSERT_EQ(glyphs.size(), 10u);
    EXPECT_FALSE(glyphs[0].fallback);
    for (size_t i = 1; i <= 8; ++i) {
        EXPECT_TRUE(f.can_draw(glyphs[i].code_point)) << i;
        EXPECT_FALSE(glyphs[i].missing) << i;
        EXPECT_GT(glyphs[i].advance, 0) << i;
        EXPECT_EQ(glyphs[i].fallback, !f.has_glyph(glyphs[i].code_point)) << i;
    }
    EXPECT_TRUE(glyphs[9].missing);
    EXPECT_FALSE(f.has_glyph(U'★'));
    EXPECT_TRUE(glyphs[1].fallback);
}

// Layout remembers what it found per face and size: asking again, at other
// sizes in between and through another face, must give each its own answer.
TEST_F(FontTest, LayingOutAgainGivesEachFaceAndSizeItsOwnGlyphs) {
    const std::string text = "Ab★\xF4\x8F\xBF\xBD z";
    struct Case { Font font; double size; };
    const Font body = Font::default_font(), dejavu = Font::fallback_font();
    const std::vector<Case> cases = {{body, 24}, {body, 12}, {dejavu, 24}, {body, 24.4}, {body, 44}, {dejavu, 12}};
    std::vector<std::vector<ShapedGlyph>> first;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            auto g = cases[i].font.shape(text, cases[i].size);
            if (round == 0) { first.push_back(g); continue; }
            ASSERT_EQ(g.size(), first[i].size()) << i;
            for (size_t k = 0; k < g.size(); ++k) {
                EXPECT_EQ(g[k].advance, first[i][k].advance) << i << " " << k;
                EXPECT_EQ(g[k].fallback, first[i][k].fallback) << i << " " << k;
                EXPECT_EQ(g[k].missing, first[i][k].missing) << i << " " << k;
            }
        }
    }
    // Sizes and faces were not mixed up: advances scale with the size, and
    // the two faces differ on a letter.
    EXPECT_NEAR(first[1][0].advance * 2, first[0][0].advance, 0.05);
    EXPECT_NE(first[0][0].advance, first[2][0].advance);
    EXPECT_GT(first[3][0].advance, first[0][0].advance);
    EXPECT_TRUE(first[0][2].fallback);
    EXPECT_FALSE(first[2][2].fallback) << "DejaVu draws the star itself";
    EXPECT_TRUE(first[0][3].missing);
}

TEST_F(FontTest, MeasureAddsAdvancesAndOutline) {
    Font f = Font::default_font();
    struct Case { const char* text; double size, outline; };
    for (Case c : {Case{"Pipolo Zan", 20, 0}, Case{"Koin ★ 120", 32, 3}, Case{"Memuat…", 12, 1.5}, Case{"W", 44, 0}}) {
        TextMetrics m = f.measure(c.text, c.size, c.outline);
        auto g = f.shape(c.text, c.size, c.outline);
        double sum = 0;
        for (auto& s : g) sum += s.advance;
        // An outline's size is the stroke's whole width: half of it lies outside the glyph.
        const double reach = c.outline / 2;
        EXPECT_NEAR(m.width, sum + 2 * reach, 1e-9) << c.text;
        EXPECT_NEAR(g.back().x + g.back().advance + reach, m.width, 1e-9) << c.text;
        EXPECT_NEAR(m.ascent, f.ascent(c.size) + reach, 1e-9);
        EXPECT_NEAR(m.height, m.ascent + m.descent, 1e-9);
        // Unhinted advances scale with the size, so layout is the same at every window size.
        EXPECT_NEAR(f.measure(c.text, c.size * 2).width, 2 * f.measure(c.text, c.size).width, 0.02 * m.width + 0.1);
        Rect2 ink = f.ink_bounds(c.text, c.size, c.outline);
        EXPECT_TRUE(ink.has_area());
        EXPECT_GE(ink.left(), -1.0);
        EXPECT_LE(ink.right(), m.width + 1.0);
        EXPECT_GE(ink.top(), -m.ascent - 1.0);
        EXPECT_LE(ink.bottom(), m.descent + 1.0);
    }
    EXPECT_EQ(f.measure("", 20).width, 0);
    EXPECT_GT(f.measure("", 20).height, 0);
    EXPECT_FALSE(f.ink_bounds("   ", 20).has_area());
    EXPECT_NEAR(f.measure("ab\ncd", 20).width, f.measure("abcd", 20).width, 1e-9);  // a line break has no width
}

TEST_F(FontTest, AnOutlineReachesHalfItsSizeBeyondTheGlyph) {
    // A size-14 stroke on a label reaches 7 px out, a size-7 one 3.5 px:
    // never a box the size of the stroke around small button text.
    Font f = Font::default_font();
    struct Case { const char* text; double size, outline; };
    for (Case c : {Case{"Main", 28, 14}, Case{"Lanjut", 21, 7}, Case{"H", 40, 12}}) {
        Rect2 bare = f.ink_bounds(c.text, c.size, 0), stroked = f.ink_bounds(c.text, c.size, c.outline);
        SCOPED_TRACE(std::string(c.text) + " outline " + std::to_string(c.outline));
        const double reach = c.outline / 2;
        // Measured from the pen, which moves by the reach too.
        EXPECT_NEAR(stroked.left(), bare.left(), 1.0);
        EXPECT_NEAR(stroked.right(), bare.right() + 2 * reach, 1.0);
        EXPECT_NEAR(stroked.top(), bare.top() - reach, 1.0);
        EXPECT_NEAR(stroked.bottom(), bare.bottom() + reach, 1.0);
    }
}

TEST_F(FontTest, InkStaysTheSameWhenGlyphPagesAreEmptied) {
    Font f = Font::default_font();
    Rect2 before = f.ink_bounds("Gerbang ✓", 27, 2);
    uint64_t gen = detail::atlas_generation();
    // Many large outlined sizes, a frame each, fill every glyph page.
    for (int size = 60; size < 200; size += 3) {
        detail::atlas_begin_frame();
        f.ink_bounds("ABCDEFGHIJKLMNOPQRSTUVWXYZ", size, 4);
    }
    EXPECT_NE(detail::atlas_generation(), gen);
    EXPECT_EQ(detail::atlas_use().glyph_pages, detail::ATLAS_GLYPH_PAGES);
    EXPECT_EQ(f.ink_bounds("Gerbang ✓", 27, 2), before);
    // Within one frame nothing is emptied: the ink is still measured right.
    for (int size = 60; size < 200; size += 3) f.ink_bounds("abcdefghijklmnopqrstuvwxyz", size, 4);
    EXPECT_EQ(f.ink_bounds("Gerbang ✓", 27, 2), before);
}

// Alpha of a text item's geometry drawn at scale 1 with nearest sampling,
// quads in order, each over the ones before (as the line pictures combine).
struct Coverage {
    static constexpr int W = 1400, H = 120;
    std::vector<int> a = std::vector<int>(size_t(W) * H, 0);
    void over(int x, int y, int s) {
        if (x < 0 || y < 0 || x >= W || y >= H || s == 0) return;
        int& d = a[size_t(y) * W + x];
        unsigned t = unsigned(d) * unsigned(s) + 128u;
        d = int(d + s - ((t + (t >> 8)) >> 8));
    }
    void picture(const Texture& page, int tx, int ty, int w, int h, int x0, int y0) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) over(x0 + c, y0 + r, page.image().rgba[(size_t(ty + r) * page.width() + tx + c) * 4 + 3]);
    }
    static Coverage of(const ItemGeometry& g) {
        Coverage out;
        for (size_t i = 0; i + 5 < g.indices.size(); i += 6) {
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9, u0 = 1e9, v0 = 1e9;
            uint16_t slot = 0;
            for (size_t k = 0; k < 6; ++k) {
                const GeoVertex& v = g.vertices[g.indices[i + k]];
                x0 = std::min<double>(x0, v.x); y0 = std::min<double>(y0, v.y);
                x1 = std::max<double>(x1, v.x); y1 = std::max<double>(y1, v.y);
                u0 = std::min<double>(u0, v.u); v0 = std::min<double>(v0, v.v);
                slot = v.texture;
            }
            if (slot == 0) continue;
            const Texture& page = *g.textures[slot - 1];
            out.picture(page, int(std::lround(u0 * page.width())), int(std::lround(v0 * page.height())),
                        int(std::lround(x1 - x0)), int(std::lround(y1 - y0)), int(std::lround(x0)), int(std::lround(y0)));
        }
        return out;
    }
    // The same line made of its glyphs alone, outline first, at pen (0, baseline).
    static Coverage of_glyphs(const Font& f, const std::string& text, double size, double outline, int baseline) {
        Coverage out;
        std::vector<detail::LineGlyph> line;
        detail::layout_line(*f.face(), text, size, line);
        const int raster = detail::raster_size(size, 1.0);
        const double reach = outline_reach(outline);  // what the glyph cache strokes by
        for (double ol : reach > 0 ? std::vector<double>{reach, 0.0} : std::vector<double>{0.0})
            for (const auto& g : line) {
                if (!g.face) continue;
                detail::GlyphBitmap bm = detail::glyph_bitmap(*g.face, g.index, raster, ol);
                if (!bm.texture) continue;
                int pen = int(std::lround(reach + g.pen));
                out.picture(*bm.texture, bm.x, bm.y, bm.w, bm.h, pen + bm.left, baseline - bm.top);
            }
        return out;
    }
    // Texels that differ by more than rounding.
    static int differences(const Coverage& x, const Coverage& y, int* ink) {
        int n = 0;
        *ink = 0;
        for (size_t i = 0; i < x.a.size(); ++i) {
            if (std::abs(x.a[i] - y.a[i]) > 2) ++n;
            if (y.a[i] > 128) ++*ink;
        }
        return n;
    }
};

// Texts that change all the time (the clock, counters, floating scores) each
// make a new line picture: the atlas keeps to its pages and draws them right.
TEST_F(FontTest, AHundredThousandDistinctLinesStayWithinThePageBudget) {
    Font f = Font::default_font();
    const size_t budget = size_t(detail::ATLAS_GLYPH_PAGES + detail::ATLAS_LINE_PAGES) * detail::ATLAS_PAGE_SIZE *
                          detail::ATLAS_PAGE_SIZE * 4;
    struct Style { double size, outline; };
    const Style styles[] = {{14, 0}, {20, 2}, {26, 0}, {32, 3}};
    auto make = [&](int i, const Style& st, ItemGeometry& g) {
        DrawList list;
        draw::Text t;
        t.font = f;
        t.text = strf("%02d:%02d +%d COMBO x%d", (i / 60) % 100, i % 60, i % 977, i / 6000);
        t.size = st.size;
        t.outline = st.outline;
        t.position = {0, 70};
        list.add(t);
        tessellate(list, 1.0, g);
        return t.text;
    };
    const uint64_t gen = detail::atlas_generation();
    constexpr int LINES = 100000;
    ItemGeometry g;
    std::string text;
    for (int i = 0; i < LINES; ++i) {
        detail::atlas_begin_frame();  // a frame each, as the clock makes one a second
        const Style& st = styles[i % 4];
        text = make(i, st, g);
        detail::AtlasUse use = detail::atlas_use();
        ASSERT_LE(use.glyph_pages, detail::ATLAS_GLYPH_PAGES) << i;
        ASSERT_LE(use.line_pages, detail::ATLAS_LINE_PAGES) << i;
        ASSERT_LE(use.bytes, budget) << i;
        if (i % 5000 == 4999 || i == LINES - 1) {
            SCOPED_TRACE(text);
            int ink = 0;
            ASSERT_EQ(Coverage::differences(Coverage::of(g), Coverage::of_glyphs(f, text, st.size, st.outline, 70), &ink), 0);
            ASSERT_GT(ink, 100);
            // One picture per pass: the line was made whole, not glyph by glyph.
            EXPECT_EQ(g.indices.size(), st.outline > 0 ? 12u : 6u);
        }
    }
    // Pages were emptied and reused many times over.
    EXPECT_GT(detail::atlas_generation(), gen + 10);
    EXPECT_EQ(detail::atlas_use().line_pages, detail::ATLAS_LINE_PAGES);
}

}  // namespace
}  // namespace pz
