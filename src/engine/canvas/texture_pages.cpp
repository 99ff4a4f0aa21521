/*
 * Packs small pictures onto shared square pages and tells the caller where each one landed. place
 * tries the existing pages in order, then opens a new one up to the limit, then empties the page
 * with the oldest frame stamp and names it in cleared. The stamps come from begin_frame and use,
 * so a page that is drawn from without a use call may be emptied too early.
 */
#include "engine/canvas/texture_pages.hpp"

#include <algorithm>

namespace pz {

TexturePages::TexturePages(int page_size, int max_pages, int max_side)
    : size_(std::max(page_size, WHITE_SIDE * 2)),
      max_pages_(std::max(max_pages, 0)),
      max_side_(std::clamp(max_side, 0, size_ - 2)) {}

void TexturePages::reset(Page& p) {
    p.shelves.clear();
    p.bottom = 0;
    // The white block: a 2 × 2 picture with its gutter.
    Spot white;
    // place_on adds the gutter back, so this takes the 4 × 4 texels at (0, 0). It must come first
    // on the empty page to land there.
    place_on(p, WHITE_SIDE - 2, WHITE_SIDE - 2, white);
}

bool TexturePages::place_on(Page& p, int w, int h, Spot& out) {
    int W = w + 2, H = h + 2;
    if (W > size_ || H > size_) return false;
    // The lowest shelf that takes it without wasting much height.
    Shelf* best = nullptr;
    for (Shelf& s : p.shelves) {
        // With H = 10 only shelves 10 to 17 high qualify (10 + 3 + 4), so low pictures don't use
        // up tall shelves.
        if (s.h < H || s.x + W > size_ || s.h > H + H / 3 + 4) continue;
        if (!best || s.h < best->h) best = &s;
    }
    if (!best) {
        if (p.bottom + H > size_) return false;
        p.shelves.push_back({p.bottom, H, 0});
        p.bottom += H;
        best = &p.shelves.back();
    }
    out.x = best->x + 1;
    out.y = best->y + 1;
    best->x += W;
    return true;
}

TexturePages::Spot TexturePages::place(int w, int h, int& cleared) {
    cleared = -1;
    Spot s;
    if (!fits(w, h)) return s;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (place_on(pages_[i], w, h, s)) {
            s.page = int(i);
            use(s.page);
            return s;
        }
    }
    if (int(pages_.size()) < max_pages_) {
        pages_.emplace_back();
        reset(pages_.back());
        if (place_on(pages_.back(), w, h, s)) {
            s.page = int(pages_.size() - 1);
            use(s.page);
        }
        return s;
    }
    // Every page is full: empty the one drawn longest ago, unless that was this frame.
    int victim = -1;
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Spots handed out in this frame may still be drawn from. When every page is in use, the
        // result keeps page -1.
        if (pages_[i].used == frame_) continue;
        if (victim < 0 || pages_[i].used < pages_[size_t(victim)].used) victim = int(i);
    }
    if (victim < 0) return s;
    reset(pages_[size_t(victim)]);
    cleared = victim;
    if (place_on(pages_[size_t(victim)], w, h, s)) {
        s.page = victim;
        use(s.page);
    }
    return s;
}

void TexturePages::use(int page) {
    if (page >= 0 && page < int(pages_.size())) pages_[size_t(page)].used = frame_;
}

}  // namespace pz
