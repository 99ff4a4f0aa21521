/*
 * Opens font files as FreeType faces, lays text out into positioned glyphs, and keeps their
 * coverage bitmaps on shared texture pages. layout_line decodes text and gives pens; glyph_bitmap
 * rasterises a glyph at one pixel size and outline, and line_run merges a line's glyphs into one
 * picture. Both get their spot through Atlas::place, which may empty an old page, drop the entries
 * that sat on it and raise the generation that cached lists compare against. The faces, their
 * lookups and the atlas are shared state under one recursive lock; the public Font methods are
 * thin handles over it.
 */
#include "engine/canvas/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_ADVANCES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/canvas/glyph_cache.hpp"
#include "engine/canvas/texture_pages.hpp"
#include "engine/canvas/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"

namespace pz {

namespace detail {

// Owns both the FreeType face and the memory it reads. The destructor body closes ft before the
// members go, so bytes outlives it. A face that could not be opened still exists with ft null, so
// code must test ft before using it.
struct FontFace {
    std::string name;
    std::string bytes;  // FreeType reads the face from here for its whole life
    FT_Face ft = nullptr;
    bool loaded = false;
    // Stands for the face in glyph and line keys instead of its address. An address can be used
    // again after a face is freed, and an old cache entry would then match a different font.
    uint32_t id = 0;
    std::shared_ptr<FontFace> fallback;  // DejaVu Sans (null for DejaVu itself)
    // What laying out found for a code point at a size (26.6 points), so that
    // text laid out again asks FreeType nothing. Under the font lock.
    struct Found {
        // Null when neither this face nor its fallback could be opened. The fallback pointer stays
        // valid because the face holding this entry also owns its fallback.
        const FontFace* face;  // this face or its fallback
        uint32_t index;
        double advance;
        bool fallback, missing;
    };
    // Mutable because layout_line fills it through a const face.
    mutable std::unordered_map<uint64_t, Found> found;
    ~FontFace() {
        // Closing a face changes the library's own list of faces, which FreeType does not guard,
        // so it needs the same lock as opening one.
        std::lock_guard lock(font_mutex());
        if (ft) FT_Done_Face(ft);
    }
};

namespace {

constexpr size_t MAX_FONT_BYTES = 32u << 20;
constexpr int PAD = 1;
// Starts FreeType on first use. A failure is kept as null and not retried; make_face then leaves
// its faces unloaded.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log::error("font: FreeType did not start; text will not be drawn");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

// Counts from 1 because line_run_key writes 0 for a glyph without a face.
std::atomic<uint32_t> next_face_id{1};

// Size and outline are whole numbers here (pixels and 64ths of a pixel), so nearly equal requests
// share one bitmap and comparison is exact.
struct GlyphKey {
    uint32_t face, index;
    int raster;
    int outline64;
    bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t h = k.face;
        h = h * 1000003u ^ k.index;
        h = h * 1000003u ^ uint32_t(k.raster);
        h = h * 1000003u ^ uint32_t(k.outline64);
        return size_t(h);
    }
};

// The atlas generation, read without the font lock: every text item's cache
// check asks for it each frame.
std::atomic<uint64_t> published_generation{1};

// Pages of one kind: fixed-size textures that never grow and are never
// packed again. A full set empties the page drawn longest ago (never one
// drawn in the current frame); what was on it is made again when next drawn.
struct PagePool {
    TexturePages layout;
    std::vector<std::shared_ptr<Texture>> pages;

    explicit PagePool(int max_pages) : layout(ATLAS_PAGE_SIZE, max_pages, ATLAS_PAGE_SIZE - 2) {}

    // A spot for a w × h bitmap (its gutter around it); false when none is
    // free this frame. `cleared` is the page emptied to make room, or -1.
    bool place(int w, int h, int& page, int& x, int& y, int& cleared) {
        TexturePages::Spot spot = layout.place(w, h, cleared);
        // Wiped even when no spot came back, since the layout has already given the page up. The
        // old coverage must go because line_run blends into what the page holds: leftovers would
        // show through the new picture.
        if (cleared >= 0) {
            Image& img = pages[size_t(cleared)]->edit_image();
            const uint32_t clear = 0x00FFFFFFu;  // white, no coverage (bytes FF FF FF 00)
            for (size_t i = 0; i < img.rgba.size(); i += 4) std::memcpy(&img.rgba[i], &clear, 4);
            pages[size_t(cleared)]->touch();
        }
        if (spot.page < 0) return false;
        // Pages are made when first needed. They start white with zero coverage, so linear
        // filtering at a glyph's edge fades the coverage without darkening the colour.
        while (int(pages.size()) <= spot.page)
            pages.push_back(Texture::from_image(Image::blank(ATLAS_PAGE_SIZE, ATLAS_PAGE_SIZE, 0xFFFFFF00u),
                                                TextureFilter::Linear));
        page = spot.page;
        x = spot.x;
        y = spot.y;
        return true;
    }
    // Gives -1 for null or for a texture that is not in this pool, which is how callers tell the
    // two pools and foreign textures apart.
    int index_of(const Texture* t) const {
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == t) return int(i);
        return -1;
    }
};

// Line pictures that were not worth making are remembered up to this many.
constexpr size_t MAX_PLAIN_LINES = 4096;

// Glyphs and line pictures have separate pools, so placing a line picture cannot empty a page
// whose glyphs are being copied into it.
struct Atlas {
    PagePool glyph_pages{ATLAS_GLYPH_PAGES};
    PagePool line_pages{ATLAS_LINE_PAGES};
    uint64_t generation = 1;
    // line_run compares this before and after making its glyphs to learn whether one of them may
    // have lost its page.
    uint64_t restarts = 0;  // a page emptied: what was placed there is gone
    std::unordered_map<GlyphKey, GlyphBitmap, GlyphKeyHash> glyphs;
    std::unordered_map<std::string, LineRun> runs;  // by line_run_key
    // Must equal the number of runs entries with a null texture. Dropping a page's entries leaves
    // it right, because those have a texture; line_run raises it on insertion and zeroes it when
    // it purges them.
    size_t plain_lines = 0;                          // runs entries with nothing placed

    void begin_frame() {
        glyph_pages.layout.begin_frame();
        line_pages.layout.begin_frame();
    }
    // Marks the page as drawn in this frame, which keeps it from being emptied until the next one.
    // A texture from neither pool is ignored.
    void use(const Texture* t) {
        if (int i = glyph_pages.index_of(t); i >= 0) glyph_pages.layout.use(i);
        else if (int j = line_pages.index_of(t); j >= 0) line_pages.layout.use(j);
    }
    // Drops what sat on an emptied page; lists that drew it are made again.
    void cleared(const PagePool& pool, int page) {
        const Texture* t = pool.pages[size_t(page)].get();
        // Entries must go along with the page: a later hit would otherwise give coordinates that
        // now hold another glyph.
        if (&pool == &glyph_pages) std::erase_if(glyphs, [t](const auto& kv) { return kv.second.texture == t; });
        else std::erase_if(runs, [t](const auto& kv) { return kv.second.texture == t; });
        ++restarts;
        // The release store pairs with the acquire load in atlas_generation, which takes no lock.
        published_generation.store(++generation, std::memory_order_release);
    }
    // Stale entries are dropped before the new spot is handed out. When no spot is found, texture
    // is null, yet a page may still have been emptied.
    bool place(PagePool& pool, int w, int h, const Texture*& texture, int& x, int& y) {
        int page = -1, cleared_page = -1;
        bool ok = pool.place(w, h, page, x, y, cleared_page);
        if (cleared_page >= 0) cleared(pool, cleared_page);
        texture = ok ? pool.pages[size_t(page)].get() : nullptr;
        return ok;
    }
};

Atlas& atlas() {
    static Atlas a;
    return a;
}

// Keyed by normalised path. The pointers are weak, so the cache does not keep a font alive; an
// expired entry is replaced on the next load.
std::map<std::string, std::weak_ptr<FontFace>>& face_cache() {
    static std::map<std::string, std::weak_ptr<FontFace>> c;
    return c;
}

std::shared_ptr<FontFace> make_face(std::string bytes, std::string_view name, bool is_fallback);

// Made once and held for the life of the program. The result is not null even when the file is
// missing, so callers check ft or loaded.
std::shared_ptr<FontFace> fallback_face() {
    static std::shared_ptr<FontFace> f = [] {
        std::string bytes = io::read_file(Font::FALLBACK_PATH, MAX_FONT_BYTES).value_or("");
        auto face = make_face(std::move(bytes), "DejaVu Sans", true);
        if (!face->loaded) log::error(strf("font: the fallback font %s is missing; text will not be drawn", Font::FALLBACK_PATH));
        return face;
    }();
    return f;
}

// Returns a face object in every case; loaded says whether FreeType could use the bytes.
std::shared_ptr<FontFace> make_face(std::string bytes, std::string_view name, bool is_fallback) {
    auto face = std::make_shared<FontFace>();
    face->name = std::string(name);
    face->bytes = std::move(bytes);
    face->id = next_face_id++;
    std::lock_guard lock(font_mutex());
    if (library() && !face->bytes.empty()) {
        FT_Face ft = nullptr;
        // FreeType keeps this pointer rather than copying, so the bytes are moved into the face
        // first and must not be changed afterwards.
        if (FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(face->bytes.data()),
                               FT_Long(face->bytes.size()), 0, &ft) == 0) {
            // Bitmap-only fonts are turned away: glyphs are drawn from outlines at whatever size
            // is asked, and face_metrics divides by units_per_EM.
            if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0) {
                face->ft = ft;
                face->loaded = true;
                FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
                if (ft->family_name && *ft->family_name && name.empty()) face->name = ft->family_name;
            } else {
                FT_Done_Face(ft);
            }
        }
    }
    // The fallback gets none of its own. fallback_face is still initialising its static when it
    // makes that face, and asking for it here would enter the same initialisation again.
    if (!is_fallback) face->fallback = fallback_face();
    return face;
}

// The face to use for a font that failed: the fallback itself, named after the request.
std::shared_ptr<FontFace> stand_in(std::string_view what) {
    log::warn_once(strf("font: cannot use %.*s; drawing with DejaVu Sans", int(what.size()), what.data()));
    return fallback_face();
}

// FreeType's 26.6 fixed point, in 64ths: 12.5 becomes 800. The floor of 64 lifts smaller sizes to
// one unit, so 0.3 (19) becomes 64.
FT_F26Dot6 size_26_6(double size_units) {
    return std::max<FT_F26Dot6>(64, FT_F26Dot6(std::lround(size_units * 64.0)));
}

// At 72 dpi a point is one pixel, so the size in units is the em in pixels.
void set_size(FT_Face ft, double size_units) { FT_Set_Char_Size(ft, 0, size_26_6(size_units), 72, 72); }

// Enough for every size and script a game shows; past it the lookups start over.
constexpr size_t MAX_FOUND = 8192;

}  // namespace

// Recursive because holders call each other: line_run keeps it while calling glyph_bitmap, which
// takes it again.
std::recursive_mutex& font_mutex() {
    static std::recursive_mutex m;
    return m;
}

void atlas_begin_frame() {
    std::lock_guard lock(font_mutex());
    atlas().begin_frame();
}

void atlas_drawn(const Texture* page) {
    std::lock_guard lock(font_mutex());
    atlas().use(page);
}

bool is_atlas_page(const Texture* t) {
    std::lock_guard lock(font_mutex());
    return atlas().glyph_pages.index_of(t) >= 0 || atlas().line_pages.index_of(t) >= 0;
}

AtlasUse atlas_use() {
    std::lock_guard lock(font_mutex());
    const Atlas& a = atlas();
    AtlasUse u;
    u.glyph_pages = int(a.glyph_pages.pages.size());
    u.line_pages = int(a.line_pages.pages.size());
    // Remembered lines without a picture are left out of the count.
    u.lines = a.runs.size() - a.plain_lines;
    u.glyphs = a.glyphs.size();
    for (const PagePool* pool : {&a.glyph_pages, &a.line_pages})
        for (const auto& t : pool->pages) u.bytes += t->image().rgba.size();
    return u;
}

uint64_t atlas_generation() {
    return published_generation.load(std::memory_order_acquire);
}

// The whole pixel size to rasterise at: size 12 at 1.5 pixels per unit gives 18. A ppu that is not
// positive counts as 1, and the result is held to 1..512, so larger text is drawn from a 512 px
// bitmap.
int raster_size(double size, double ppu) {
    double px = size * (ppu > 0 ? ppu : 1.0);
    return std::clamp(int(std::lround(px)), 1, 512);
}

FontMetrics face_metrics(const FontFace& face, double size) {
    FontMetrics m;
    if (!face.ft) return m;
    // Font units to canvas units. With 2048 units per em at size 32, an ascender of 1536 gives 24
    // and a descender of -512 gives 8; its sign is turned because FreeType counts below the
    // baseline as negative.
    double k = size / face.ft->units_per_EM;
    m.ascent = face.ft->ascender * k;
    m.descent = -face.ft->descender * k;
    m.line_height = face.ft->height * k;
    // Keeps consecutive lines from overlapping: in that example a height of 1800 units gives about
    // 28.1 and is raised to 32.
    if (m.line_height < m.ascent + m.descent) m.line_height = m.ascent + m.descent;
    return m;
}

// Replaces out with one entry per decoded character, pens running from 0. The outline plays no
// part; callers add its reach.
void layout_line(const FontFace& face, std::string_view text, double size, std::vector<LineGlyph>& out) {
    std::lock_guard lock(font_mutex());
    out.clear();
    double pen = 0;
    // Sizing a face costs more than reading an advance: each face is sized
    // once a line (the lock keeps anyone else from resizing it meanwhile).
    const FontFace* sized[2] = {nullptr, nullptr};
    const FT_F26Dot6 s26 = size_26_6(size);
    // The size fills the upper half of the 64-bit key, so a larger one would lose bits and match
    // another size; such text is laid out without the cache.
    const bool cacheable = s26 < (FT_F26Dot6(1) << 31);
    if (face.found.size() > MAX_FOUND) face.found.clear();
    for (size_t i = 0; i < text.size();) {
        DecodedChar d = utf8_decode_at(text, i);
        i += d.length;
        LineGlyph g;
        g.code_point = d.code_point;
        g.byte_offset = d.offset;
        g.byte_length = d.length;
        g.pen = pen;
        if (d.code_point == '\n' || d.code_point == '\r') {
            out.push_back(g);
            continue;
        }
        // Size 16 is 1024 in 26.6, so 'A' is stored under 1024 << 32 | 65.
        const uint64_t key = uint64_t(s26) << 32 | uint32_t(d.code_point);
        if (cacheable) {
            if (auto it = face.found.find(key); it != face.found.end()) {
                const FontFace::Found& f = it->second;
                g.face = f.face;
                g.index = f.index;
                g.advance = f.advance;
                g.fallback = f.fallback;
                g.missing = f.missing;
                pen += g.advance;
                out.push_back(g);
                continue;
            }
        }
        const FontFace* use = nullptr;
        uint32_t index = 0;
        // Index 0 is FreeType's missing glyph, so a result of 0 sends the search on to the
        // fallback.
        if (face.ft) index = FT_Get_Char_Index(face.ft, d.code_point);
        if (index) use = &face;
        else if (face.fallback && face.fallback->ft &&
                 (index = FT_Get_Char_Index(face.fallback->ft, d.code_point)) != 0) {
            use = face.fallback.get();
            g.fallback = true;
        } else {
            g.missing = true;
            // The missing-glyph box comes from the face itself if it is open, otherwise from the
            // fallback. With neither, the character has no face and no advance.
            use = face.ft ? &face : (face.fallback && face.fallback->ft ? face.fallback.get() : nullptr);
            index = 0;
        }
        g.face = use;
        g.index = index;
        if (use) {
            if (sized[0] != use && sized[1] != use) {
                set_size(use->ft, size);
                sized[sized[0] ? 1 : 0] = use;
            }
            FT_Fixed adv = 0;
            // The advance is 16.16 fixed point: 655360 is 10 units. Without hinting it is not
            // rounded to whole pixels, so widths grow smoothly with size.
            if (FT_Get_Advance(use->ft, index, FT_LOAD_NO_HINTING, &adv) == 0) g.advance = adv / 65536.0;
        }
        if (cacheable) face.found[key] = {g.face, g.index, g.advance, g.fallback, g.missing};
        pen += g.advance;
        out.push_back(g);
    }
}

namespace {

// 1.5 px becomes 96. Negative values give 0 and the largest is 4096, which is 64 px.
int outline_64ths(double outline_px) { return std::clamp(int(std::lround(outline_px * 64.0)), 0, 64 * 64); }

// The raw bytes of everything that shapes the picture: 8 for size and outline, then 12 per glyph,
// so three glyphs make a 44-byte key.
std::string line_run_key(const std::vector<RunGlyph>& glyphs, int raster_px, int outline64) {
    std::string key;
    key.reserve(8 + glyphs.size() * 12);
    auto put = [&](uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(uint32_t(raster_px));
    put(uint32_t(outline64));
    for (const RunGlyph& g : glyphs) {
        put(g.face ? g.face->id : 0);
        put(g.index);
        put(uint32_t(g.pen));
    }
    return key;
}

}  // namespace

// Finds or makes one picture of a whole line. False means the caller draws glyph by glyph; out
// then has no texture.
bool line_run(const std::vector<RunGlyph>& glyphs, int raster_px, double outline_px, LineRun& out) {
    // A line wider than this is drawn glyph by glyph rather than crowd a page.
    constexpr int MAX_RUN_WIDTH = 1024;
    std::lock_guard lock(font_mutex());
    out = LineRun{};
    if (glyphs.size() < 2) return false;
    const int outline64 = outline_64ths(outline_px);
    Atlas& a = atlas();
    std::string key = line_run_key(glyphs, raster_px, outline64);
    if (auto it = a.runs.find(key); it != a.runs.end()) {
        out = it->second;
        // A remembered plain line: it was judged not worth a picture before.
        if (!out.texture) return false;
        a.line_pages.layout.use(a.line_pages.index_of(out.texture));
        return true;
    }
    const uint64_t restarts = a.restarts;
    struct Part { GlyphBitmap bm; int pen; };
    std::vector<Part> parts;
    parts.reserve(glyphs.size());
    // x0 and x1 span the bitmaps across; top is the greatest height above the baseline and bottom
    // the greatest depth below it. Bitmaps with top 10 and height 12, and top 7 and height 10,
    // give top 10, bottom 3 and a picture 13 high.
    int x0 = 0, x1 = 0, top = 0, bottom = 0;
    for (const RunGlyph& g : glyphs) {
        if (!g.face) continue;
        GlyphBitmap bm = glyph_bitmap(*g.face, g.index, raster_px, outline_px);
        if (bm.w == 0) continue;
        if (!bm.texture) return false;  // not on a page this frame: glyph by glyph, and tried again
        int l = g.pen + bm.left, r = l + bm.w;
        if (parts.empty()) { x0 = l; x1 = r; top = bm.top; bottom = bm.h - bm.top; }
        else { x0 = std::min(x0, l); x1 = std::max(x1, r); top = std::max(top, bm.top); bottom = std::max(bottom, bm.h - bm.top); }
        parts.push_back({bm, g.pen});
    }
    // A page emptied while the glyphs were made may have taken earlier ones
    // away; the caller draws glyph by glyph and its lists are made again anyway.
    if (a.restarts != restarts) return false;
    const int w = x1 - x0, h = top + bottom;
    if (parts.size() < 2 || w <= 0 || h <= 0 || w > MAX_RUN_WIDTH || h > ATLAS_PAGE_SIZE - 2) {
        // Not worth a picture: remembered, so it is not tried again.
        if (a.plain_lines >= MAX_PLAIN_LINES) {
            // Only the plain entries go; finished pictures stay. The count restarts with them.
            std::erase_if(a.runs, [](const auto& kv) { return kv.second.texture == nullptr; });
            a.plain_lines = 0;
        }
        // out is still empty here, and its null texture is what marks the line as plain.
        if (a.runs.emplace(std::move(key), out).second) ++a.plain_lines;
        return false;
    }
    const Texture* page = nullptr;
    int ox = 0, oy = 0;
    if (!a.place(a.line_pages, w, h, page, ox, oy)) return false;
    // Emptying a line page leaves the glyphs (on their own pages) in place.
    out.texture = page;
    out.x = ox;
    out.y = oy;
    out.w = w;
    out.h = h;
    out.left = x0;
    out.top = top;
    // Overlapping glyphs combine as drawing them one over the other would.
    Texture& dst_tex = *a.line_pages.pages[size_t(a.line_pages.index_of(page))];
    Image& img = dst_tex.edit_image();
    const size_t stride = size_t(img.width) * 4;
    for (const Part& p : parts) {
        const Image& from = p.bm.texture->image();
        const size_t from_stride = size_t(from.width) * 4;
        // Where the glyph's top left lands on the page. With x0 = -1, pen 9 and left 1 it starts
        // 11 columns in; with top 10 for the line and 7 for the glyph, 3 rows down.
        const int dx = out.x + p.pen + p.bm.left - x0, dy = out.y + top - p.bm.top;
        for (int r = 0; r < p.bm.h; ++r) {
            // Offset 3 is the alpha byte. Only coverage is combined; the colour bytes stay white.
            const uint8_t* src = &from.rgba[size_t(p.bm.y + r) * from_stride + size_t(p.bm.x) * 4 + 3];
            uint8_t* dst = &img.rgba[size_t(dy + r) * stride + size_t(dx) * 4 + 3];
            for (int c = 0; c < p.bm.w; ++c, src += 4, dst += 4) {
                if (!*src) continue;
                // Computes d + s - d * s / 255 with a rounded division done by shifts, so the sum
                // cannot pass 255. For 128 over 128: t is 16512, the product term 64, the result
                // 192.
                unsigned t = unsigned(*dst) * *src + 128u;
                *dst = uint8_t(*dst + *src - ((t + (t >> 8)) >> 8));
            }
        }
    }
    dst_tex.touch_rect(out.x, out.y, w, h);
    a.runs[key] = out;
    return true;
}

// Finds or makes one glyph's bitmap. A result with a width but no texture was measured but found
// no room; a width of 0 means nothing to draw.
GlyphBitmap glyph_bitmap(const FontFace& face, uint32_t index, int raster_px, double outline_px) {
    std::lock_guard lock(font_mutex());
    GlyphBitmap none;
    if (!face.ft) return none;
    int outline64 = outline_64ths(outline_px);
    GlyphKey key{face.id, index, raster_px, outline64};
    Atlas& a = atlas();
    if (auto it = a.glyphs.find(key); it != a.glyphs.end()) {
        // A hit counts as use, so the page is not emptied while this frame still needs it.
        if (it->second.texture) a.glyph_pages.layout.use(a.glyph_pages.index_of(it->second.texture));
        return it->second;
    }

    // Leaves the shared face at this size, which is harmless to layout_line because it sizes a
    // face itself before reading advances.
    FT_Set_Pixel_Sizes(face.ft, 0, FT_UInt(raster_px));
    if (FT_Load_Glyph(face.ft, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        // Failures are remembered as blank, so a broken glyph is not loaded again for each draw.
        a.glyphs[key] = none;
        return none;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face.ft->glyph, &glyph) != 0) {
        a.glyphs[key] = none;
        return none;
    }
    if (outline64 > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(library(), &stroker) == 0) {
            // The value is the stroke's radius, hence the reach beyond the edge and not the full
            // width. The last argument of FT_Glyph_Stroke frees the unstroked glyph and puts the
            // stroked one in its place.
            FT_Stroker_Set(stroker, outline64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_Stroke(&glyph, stroker, 1);
            FT_Stroker_Done(stroker);
        }
    }
    GlyphBitmap out;
    bool keep = true;
    // On success the outline is freed and glyph becomes the bitmap; on failure it stays the
    // outline. Either way one glyph remains for FT_Done_Glyph below.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap& bm = bg->bitmap;
        out.left = bg->left;
        out.top = bg->top;
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int w = int(bm.width), h = int(bm.rows);
            // Set before a spot is sought, so ink_bounds can measure a glyph that finds no room.
            out.w = w;
            out.h = h;
            // Starts inside out, so a bitmap without coverage leaves ix1 at 0 and the ink box
            // unset. The end is exclusive: ink in columns 2 to 6 gives 2 and 7.
            int ix0 = w, iy0 = h, ix1 = 0, iy1 = 0;
            for (int r = 0; r < h; ++r) {
                // A negative pitch means the rows are stored bottom up. With 10 rows and a pitch
                // of -16, the top row is at offset 144.
                const uint8_t* src = bm.buffer + (bm.pitch >= 0 ? r * bm.pitch : (h - 1 - r) * -bm.pitch);
                for (int c = 0; c < w; ++c)
                    if (src[c]) {
                        ix0 = std::min(ix0, c); ix1 = std::max(ix1, c + 1);
                        iy0 = std::min(iy0, r); iy1 = std::max(iy1, r + 1);
                    }
            }
            if (ix1 > ix0) { out.ink_x0 = ix0; out.ink_y0 = iy0; out.ink_x1 = ix1; out.ink_y1 = iy1; }
            const Texture* page = nullptr;
            int ox = 0, oy = 0;
            if (a.place(a.glyph_pages, w, h, page, ox, oy)) {
                out.texture = page;
                out.x = ox;
                out.y = oy;
                Texture& tex = *a.glyph_pages.pages[size_t(a.glyph_pages.index_of(page))];
                Image& img = tex.edit_image();
                for (int r = 0; r < h; ++r) {
                    const uint8_t* src = bm.buffer + (bm.pitch >= 0 ? r * bm.pitch : (h - 1 - r) * -bm.pitch);
                    uint8_t* dst = &img.rgba[(size_t(out.y + r) * img.width + out.x) * 4];
                    for (int c = 0; c < w; ++c) dst[c * 4 + 3] = src[c];
                }
                tex.touch_rect(out.x, out.y, w, h);
            } else {
                // No room this frame (every page drawn from in it), or larger
                // than a page: measured, not drawn, and tried again when next asked.
                keep = false;
            }
        }
    }
    FT_Done_Glyph(glyph);
    // Stored after placing, because placing may erase entries from this same map.
    if (keep) a.glyphs[key] = out;
    return out;
}

}  // namespace detail

using detail::FontFace;

const char* Font::FALLBACK_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Font::Font() { *this = default_font(); }

Font Font::load(const std::filesystem::path& path) {
    // Normalising lets "a/../b.ttf" and "b.ttf" share one face.
    std::string key = path.lexically_normal().string();
    {
        std::lock_guard lock(detail::font_mutex());
        auto& cache = detail::face_cache();
        if (auto it = cache.find(key); it != cache.end())
            if (auto f = it->second.lock()) return Font(f);
    }
    auto bytes = io::read_file(path, detail::MAX_FONT_BYTES);
    // Failed loads are not cached, so the next request tries the file again.
    if (!bytes) return stand_in_font(detail::stand_in(key + " (missing or unreadable)"));
    auto face = detail::make_face(std::move(*bytes), path.stem().string(), false);
    if (!face->loaded) return stand_in_font(detail::stand_in(key + " (not a font)"));
    std::lock_guard lock(detail::font_mutex());
    detail::face_cache()[key] = face;
    return Font(face);
}

Font Font::from_memory(std::string bytes, std::string_view name) {
    // Not cached: loading the same bytes twice gives two faces, and the two fonts compare unequal.
    auto face = detail::make_face(std::move(bytes), name, false);
    if (!face->loaded) return stand_in_font(detail::stand_in(std::string(name) + " (not a font)"));
    return Font(face);
}

// The default constructor calls this, and the mutex is not recursive, so nothing reached from here
// may default-construct a Font. load and stand_in_font build theirs from a face.
Font Font::default_font() {
    static std::mutex m;
    static std::string cached_path;
    static Font* cached = nullptr;  // never freed: fonts outlive every item that draws
    std::lock_guard lock(m);
    std::string p = io::packaged("assets/fonts/nunito.ttf").string();
    // The packaged path is asked for on each call; if it has changed, the stored font is replaced,
    // while copies handed out earlier keep their old face.
    if (!cached || p != cached_path) {
        Font f = load(p);
        if (!cached) cached = new Font(f);
        else *cached = f;
        cached_path = p;
    }
    return *cached;
}

Font Font::fallback_font() { return Font(detail::fallback_face()); }

// The failure is marked on the handle because the fallback face is shared: fallback_font itself
// still reports loaded. Equality looks at the face alone, so a failed font equals the fallback.
Font Font::stand_in_font(std::shared_ptr<detail::FontFace> face) {
    Font f(std::move(face));
    f.failed_ = true;
    return f;
}

const std::string& Font::name() const { return face_->name; }
bool Font::loaded() const { return face_->loaded && !failed_; }

FontMetrics Font::metrics(double size) const {
    std::lock_guard lock(detail::font_mutex());
    const FontFace* f = face_->ft ? face_.get() : face_->fallback.get();
    return f ? detail::face_metrics(*f, size) : FontMetrics{};
}

TextMetrics Font::measure(std::string_view text, double size, double outline) const {
    TextMetrics m;
    outline = outline_reach(outline);
    FontMetrics fm = metrics(size);
    m.ascent = fm.ascent + outline;
    m.descent = fm.descent + outline;
    m.height = m.ascent + m.descent;
    // Blank text still has the line's height. Written as !(size > 0) so that NaN is turned away
    // too.
    if (text.empty() || !(size > 0)) return m;
    thread_local std::vector<detail::LineGlyph> line;
    detail::layout_line(*face_, text, size, line);
    double w = 0;
    // Pens add up, so the last glyph's end is the line's width. Advances of 10 and 12 with an
    // outline of 4 (reach 2) give 22 + 4 = 26.
    for (auto& g : line) w = g.pen + g.advance;
    m.width = w + 2 * outline;
    return m;
}

std::vector<ShapedGlyph> Font::shape(std::string_view text, double size, double outline) const {
    std::vector<ShapedGlyph> out;
    if (!(size > 0)) return out;
    std::vector<detail::LineGlyph> line;
    detail::layout_line(*face_, text, size, line);
    outline = outline_reach(outline);
    for (auto& g : line)
        out.push_back({g.code_point, g.byte_offset, g.byte_length, g.pen + outline, g.advance, g.fallback, g.missing});
    return out;
}

Rect2 Font::ink_bounds(std::string_view text, double size, double outline) const {
    if (text.empty() || !(size > 0)) return {};
    outline = outline_reach(outline);
    std::vector<detail::LineGlyph> line;
    detail::layout_line(*face_, text, size, line);
    int raster = detail::raster_size(size, 1.0);
    // Pixels per unit after rounding the size: 12.4 is rasterised at 12, and dividing by k brings
    // the result back to units.
    double k = raster / size;
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (auto& g : line) {
        if (!g.face) continue;
        detail::GlyphBitmap bm = detail::glyph_bitmap(*g.face, g.index, raster, outline * k);
        if (bm.w == 0 || bm.ink_x1 <= bm.ink_x0) continue;
        // The same placement as drawing at scale 1 (see tessellate).
        double pen = std::round((outline + g.pen) * k);
        // Rows count down from the bitmap's top and bm.top counts up from the baseline, so ink in
        // row 1 of a bitmap with top 10 starts at -9 pixels.
        double x0 = (pen + bm.left + bm.ink_x0) / k, y0 = (bm.ink_y0 - bm.top) / k;
        double x1 = (pen + bm.left + bm.ink_x1) / k, y1 = (bm.ink_y1 - bm.top) / k;
        if (!any) { l = x0; t = y0; r = x1; b = y1; any = true; }
        else { l = std::min(l, x0); t = std::min(t, y0); r = std::max(r, x1); b = std::max(b, y1); }
    }
    return any ? Rect2{l, t, r - l, b - t} : Rect2{};
}

bool Font::has_glyph(char32_t cp) const {
    std::lock_guard lock(detail::font_mutex());
    return face_->ft && FT_Get_Char_Index(face_->ft, cp) != 0;
}

// The fallback face has no fallback itself, so for it the answer is that of has_glyph.
bool Font::can_draw(char32_t cp) const {
    if (has_glyph(cp)) return true;
    std::lock_guard lock(detail::font_mutex());
    auto& fb = face_->fallback;
    return fb && fb->ft && FT_Get_Char_Index(fb->ft, cp) != 0;
}

}  // namespace pz
