// Line breaking, shortening and label drawing with text of any content:
// invalid bytes, huge words, characters that neither font has.
#include <gtest/gtest.h>

#include "engine/canvas/utf8.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/ui.hpp"

namespace pz {
namespace {

// Drops only spaces and newlines, the two characters a line may break at; each other byte stays,
// so a comparison of two stripped texts shows any other loss.
std::string strip_breaks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

// Counts decoded characters, not bytes: an é of two bytes is one.
int chars_in(std::string_view s) { return int(utf8_chars(s).size()); }

// A random string: words of ASCII, accented letters, characters missing
// from both fonts and invalid bytes; now and then a word of 5,000 characters.
std::string random_text(Rng& rng) {
    // Pieces are joined as raw bytes, so neighbours can combine: "\xE2\x82" followed by "\x80"
    // becomes the valid character U+2080. The tests therefore judge the finished string, not the
    // pieces it came from.
    static const char* const pieces[] = {
        "a", "b", "Zq", "m", "W", "\xC3\xA9", "\xC3\xBC", "\xE2\x80\xA6",     // é ü …
        "\xF0\x9F\x98\x80", "\xE6\xBC\xA2", "\xF0\x9F\xA6\x8A",               // emoji, CJK: missing
        "\xFF", "\x80", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",  // invalid
        "1", ".", "-",
    };
    constexpr int N = int(sizeof pieces / sizeof *pieces);
    std::string s;
    int words = int(rng.randi_range(0, 12));
    for (int w = 0; w < words; ++w) {
        // The first word has no separator before it. Between words a newline comes in 10% of
        // cases, two spaces in 18% (a fifth of the rest) and one space in 72%.
        if (w) s += rng.randf() < 0.1 ? "\n" : (rng.randf() < 0.2 ? "  " : " ");
        // The length counts pieces of one to four bytes. Twelve ordinary words of 14 pieces stay
        // under 700 bytes with their separators, so a text of more than 5,000 bytes must hold a
        // long word.
        int len = rng.randf() < 0.02 ? 5000 : int(rng.randi_range(1, 14));
        for (int i = 0; i < len; ++i) s += pieces[rng.randi_range(0, N - 1)];
    }
    return s;
}

TEST(UiText, RandomTextWrapsWithinTheWidthUnlessOneGlyphIsWiderThanIt) {
    Font font = Font::default_font();
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    Rng rng(2024);
    int long_words = 0;
    for (int n = 0; n < 10000; ++n) {
        std::string text = random_text(rng);
        // One width in twenty is 8 or less, narrow enough for a single glyph to be wider than the
        // whole line.
        double width = rng.randf() < 0.05 ? rng.randf_range(0.5, 8) : rng.randf_range(8, 600);
        double size = rng.randf_range(10, 40);
        if (text.size() > 5000) ++long_words;
        std::vector<TextLine> lines = break_text(font, text, size, width);
        // An empty text gives a line too; lines[0] further down depends on it.
        ASSERT_FALSE(lines.empty());
        std::string joined;
        size_t last_end = 0;
        for (const TextLine& l : lines) {
            ASSERT_LE(l.begin, l.end);
            ASSERT_LE(l.end, text.size());
            // A gap between two lines is allowed, since the spaces at a break belong to neither.
            // The comparison of the joined lines below catches a gap that swallowed anything else.
            ASSERT_GE(l.begin, last_end) << "lines are in order and do not overlap";
            last_end = l.end;
            std::string_view part = std::string_view(text).substr(l.begin, l.end - l.begin);
            joined += part;
            double w = font.measure(part, size).width;
            // The width stored with a line must agree with a fresh measure of the same bytes.
            EXPECT_NEAR(w, l.width, 1e-6);
            // A line of one character may overrun: each line has to take at least one, or breaking
            // would never move on.
            if (chars_in(part) > 1) {
                ASSERT_LE(w, width + 1e-6) << "line of " << part.size() << " bytes";
            }
        }
        // Nothing is lost but the spaces and line breaks the lines broke at.
        ASSERT_EQ(strip_breaks(joined), strip_breaks(text));
        // An overrun line shortened with an ellipsis fits, or is empty.
        std::string first = std::string(text.substr(lines[0].begin, lines[0].end - lines[0].begin));
        std::string cut = elide_text(font, first, size, width);
        if (cut != first) {
            EXPECT_LE(font.measure(cut, size).width, width + 1e-6);
            // The subtraction below is unsigned: for an empty string it would wrap to a huge
            // position and substr would throw.
            if (!cut.empty()) {
                EXPECT_EQ(cut.substr(cut.size() - ELLIPSIS.size()), ELLIPSIS);
            }
        }
    }
    // Guards the test itself: about one text in nine should hold a long word, some 1,100 of
    // 10,000, so a count near 100 would mean the generator had changed.
    EXPECT_GT(long_words, 100);
}

TEST(UiText, LabelsOfAnyTextLayOutAndDraw) {
    SceneTree tree;
    auto* root = tree.root()->add<Control>();
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    Rng rng(9);
    struct Setup { bool wrap; TextOverrun overrun; int max_lines; };
    const Setup setups[] = {{false, TextOverrun::None, -1}, {true, TextOverrun::None, -1},
                            {false, TextOverrun::Ellipsis, -1}, {true, TextOverrun::Ellipsis, 2},
                            {false, TextOverrun::Clip, 1}};
    for (int n = 0; n < 300; ++n) {
        // The setup repeats every 5 labels and the outline size every 3, so all 15 pairs come up,
        // 20 times each in 300 rounds.
        const Setup& s = setups[n % 5];
        auto* l = root->add<Label>(random_text(rng));
        l->set_autowrap(s.wrap);
        l->set_overrun(s.overrun);
        l->set_max_lines_visible(s.max_lines);
        l->set_outline_size(n % 3);
        l->set_position({10, 10});
        l->set_size({rng.randf_range(0, 300), 40});
        update_draw_lists(root);
        for (const std::string& line : l->shown_lines()) {
            // The outline is part of the measured width, so it has to fit as well. A single
            // character is let off, as it may be wider than the label.
            if (s.overrun == TextOverrun::Ellipsis && chars_in(line) > 1) {
                EXPECT_LE(l->font().measure(line, l->font_size(), l->outline_size()).width, l->size().x + 1e-6);
            }
        }
        // Freed in each round, so the next update lays out and draws one label only.
        l->free_now();
    }
}

TEST(UiText, InvalidBytesAreDrawnAsReplacementCharacters) {
    Font font = Font::default_font();
    // The literal is split because b is a hex digit and would be read as part of the \xFF escape.
    // The cut-off sequence E2 82 counts as one bad character, which makes four glyphs.
    std::vector<ShapedGlyph> g = font.shape("a\xFF" "b\xE2\x82", 20);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[1].code_point, REPLACEMENT_CHAR);
    EXPECT_EQ(g[3].code_point, REPLACEMENT_CHAR);
    EXPECT_FALSE(g[1].missing) << "one of the fonts draws U+FFFD";
    EXPECT_GT(g[1].advance, 0);
    // A field keeps only valid UTF-8.
    LineEdit e;
    // The one bad byte turns into three, EF BF BD, the UTF-8 form of U+FFFD.
    e.set_text("x\xFFy");
    EXPECT_EQ(e.text(), "x\xEF\xBF\xBDy");
}

TEST(UiText, BreaksAtSpacesAndInsideWordsOnlyWhenAWordIsTooLong) {
    Font font = Font::default_font();
    double size = 20;
    // The cases take their widths from the font's own measure, so they hold for any glyph sizes.
    // The extra 1 leaves room for one "hello" but not for a sixth letter.
    double w_hello = font.measure("hello", size).width;
    struct Case { std::string text; double width; std::vector<std::string> lines; };
    // A run of spaces at a break vanishes whole, while each newline counts, so two in a row leave
    // an empty line. A width of 0 turns wrapping off instead of giving one character per line.
    const Case cases[] = {
        {"hello hello", w_hello + 1, {"hello", "hello"}},
        {"hello   hello", w_hello + 1, {"hello", "hello"}},
        {"hello hello", 10 * w_hello, {"hello hello"}},
        {"hello\n\nhello", 10 * w_hello, {"hello", "", "hello"}},
        {"hellohello", w_hello + 1, {"hello", "hello"}},
        {"", 100, {""}},
        {"hi there", 0, {"hi there"}},
    };
    for (const Case& k : cases) {
        std::vector<std::string> got;
        // begin and end are byte offsets into the text that was passed in.
        for (const TextLine& l : break_text(font, k.text, size, k.width)) got.push_back(k.text.substr(l.begin, l.end - l.begin));
        EXPECT_EQ(got, k.lines) << k.text;
    }
}

TEST(UiText, OverrunLabelsEndInAnEllipsis) {
    SceneTree tree;
    auto* l = tree.root()->add<Label>("A rather long caption that cannot fit");
    l->set_overrun(TextOverrun::Ellipsis);
    l->set_size({120, 30});
    std::vector<std::string> shown = l->shown_lines();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(shown[0].size() - ELLIPSIS.size()), ELLIPSIS);
    EXPECT_LE(l->font().measure(shown[0], l->font_size()).width, 120);
    EXPECT_EQ(l->minimum_size().x, 0) << "an overrunning label takes any width";
    // Wrapped into two lines at most, the second carries the ellipsis for the rest.
    l->set_autowrap(true);
    l->set_max_lines_visible(2);
    shown = l->shown_lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].substr(shown[1].size() - ELLIPSIS.size()), ELLIPSIS);
    // The minimum height covers the two visible lines, rounded up to a whole unit.
    EXPECT_NEAR(l->minimum_size().y, std::ceil(l->lines_height(2)), 1e-9);
}

TEST(UiText, CaseHelpersChangeLettersAndKeepEverythingElse) {
    struct Case { std::string in, upper, title; };
    // Title case also lowers the letters after the first, as in "GUA KRISTAL", and an apostrophe
    // does not start a new word: "d'or" gives "D'or".
    const Case cases[] = {
        {"hutan pinus", "HUTAN PINUS", "Hutan Pinus"},
        {"GUA KRISTAL", "GUA KRISTAL", "Gua Kristal"},
        {"caf\xC3\xA9 d'or", "CAF\xC3\x89 D'OR", "Caf\xC3\xA9 D'or"},
        {"x\xFFy", "X\xFFY", "X\xFFy"},  // a broken byte does not end a word
        {"", "", ""},
        {"level-2 ok", "LEVEL-2 OK", "Level-2 Ok"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(to_upper(k.in), k.upper) << k.in;
        EXPECT_EQ(to_title_case(k.in), k.title) << k.in;
    }
}

}  // namespace
}  // namespace pz
