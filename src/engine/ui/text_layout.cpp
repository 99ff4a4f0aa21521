/*
 * Turns text into lines that are byte ranges of the original string, each with its width. Text is
 * first split at newlines and shaped once per paragraph, without outline; the breaker then walks
 * those glyphs, so one shaped result can be broken again for another width or outline. Cutting a
 * text short with an ellipsis is a separate path that shapes for itself.
 */
#include "engine/ui/text_layout.hpp"

#include <cmath>

namespace pz {

namespace {

// Counts the carriage return, so the one left by a CRLF ending hangs off its line. The no-break
// space is absent and so never offers a break.
bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == 0x3000; }

// Width of glyphs [a, b] (inclusive), as measuring that part alone gives it.
double span(const std::vector<ShapedGlyph>& g, size_t a, size_t b, double outline) {
    // Glyph x runs from the paragraph's start, hence the subtraction; the outline adds its reach
    // at both ends.
    return (g[b].x + g[b].advance) - g[a].x + 2 * outline_reach(outline);
}

void break_paragraph(const std::vector<ShapedGlyph>& g, size_t base, double max_width, double outline,
                     std::vector<TextLine>& out) {
    // A blank paragraph still yields a line, which keeps its place among the others.
    if (g.empty()) {
        out.push_back({base, base, 0});
        return;
    }
    size_t n = g.size();
    auto emit = [&](size_t a, size_t b_excl) {
        // Trailing spaces hang past the end and are not part of the line.
        size_t e = b_excl;
        while (e > a && is_space(g[e - 1].code_point)) --e;
        if (e == a) {
            out.push_back({base + g[a].byte_offset, base + g[a].byte_offset, 0});
            return;
        }
        out.push_back({base + g[a].byte_offset, base + g[e - 1].byte_offset + g[e - 1].byte_length,
                       span(g, a, e - 1, outline)});
    };
    // Zero or less means no wrapping.
    if (max_width <= 0) {
        emit(0, n);
        return;
    }
    size_t start = 0;
    bool first = true;
    while (start < n) {
        // A wrapped line does not start with the spaces it broke at.
        if (!first)
            while (start < n && is_space(g[start].code_point)) ++start;
        if (start >= n) break;
        first = false;
        size_t cand_end = 0, cand_next = 0;
        bool have_cand = false;
        size_t j = start;
        for (; j < n; ++j) {
            if (is_space(g[j].code_point)) {
                // Only the first space after a word ends a candidate line, while cand_next moves
                // past the whole run. If "ab cd" overflows at "d", cand_end is 2 and cand_next 3:
                // "ab" is emitted and the next line starts at "c".
                if (j > start && !is_space(g[j - 1].code_point)) {
                    cand_end = j;
                    have_cand = true;
                }
                cand_next = j + 1;
                continue;
            }
            // Spaces never overflow, as only other glyphs get here. Requiring j > start gives each
            // line at least one glyph, however narrow the width, so the loop always advances.
            if (j > start && span(g, start, j, outline) > max_width) break;
        }
        if (j >= n) {
            emit(start, n);
            break;
        }
        if (have_cand) {
            emit(start, cand_end);
            start = cand_next;
        } else {
            // One word wider than the line: break it between characters.
            emit(start, j);
            start = j;
        }
    }
}

}  // namespace

ShapedText shape_text(const Font& font, std::string_view text, double size) {
    ShapedText out;
    bool ok = size > 0 && std::isfinite(size);
    size_t at = 0;
    while (true) {
        // A trailing newline opens one more, empty paragraph: "a\n" gives offsets 0 and 2.
        size_t nl = text.find('\n', at);
        std::string_view para = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        out.paragraphs.push_back({at, ok && !para.empty() ? font.shape(para, size, 0) : std::vector<ShapedGlyph>{}});
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    return out;
}

std::vector<TextLine> break_shaped(const ShapedText& shaped, double max_width, double outline) {
    std::vector<TextLine> out;
    // An infinite or NaN width turns wrapping off.
    if (!std::isfinite(max_width)) max_width = 0;
    outline = std::isfinite(outline) ? std::max(0.0, outline) : 0.0;
    for (const auto& p : shaped.paragraphs) break_paragraph(p.glyphs, p.offset, max_width, outline, out);
    return out;
}

std::vector<TextLine> break_text(const Font& font, std::string_view text, double size, double max_width,
                                 double outline) {
    // An unusable size gives no lines, whereas breaking its shaped text would give an empty one
    // per paragraph.
    if (!(size > 0) || !std::isfinite(size)) return {};
    return break_shaped(shape_text(font, text, size), max_width, outline);
}

std::string elide_text(const Font& font, std::string_view text, double size, double max_width, double outline) {
    if (!(size > 0) || !std::isfinite(max_width)) return std::string(text);
    outline = std::isfinite(outline) ? std::max(0.0, outline) : 0.0;
    if (font.measure(text, size, outline).width <= max_width) return std::string(text);
    // Measured without outline because span() already counts both ends: with a reach of 1, an
    // ellipsis of 10 and a limit of 50, glyphs may take 38.
    double ell = font.measure(ELLIPSIS, size, 0).width;
    std::vector<ShapedGlyph> g = font.shape(text, size, 0);
    // Longest start whose width plus the ellipsis fits.
    size_t keep = 0;
    for (size_t i = 0; i < g.size(); ++i) {
        if (span(g, 0, i, outline) + ell > max_width) break;
        keep = i + 1;
    }
    while (keep > 0 && is_space(g[keep - 1].code_point)) --keep;
    // With no glyph kept, the ellipsis stands alone, or nothing if even that is too wide.
    if (keep == 0) return ell + 2 * outline_reach(outline) <= max_width ? std::string(ELLIPSIS) : std::string();
    size_t bytes = g[keep - 1].byte_offset + g[keep - 1].byte_length;
    return std::string(text.substr(0, bytes)) + std::string(ELLIPSIS);
}

}  // namespace pz
