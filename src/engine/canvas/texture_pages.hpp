#pragma once
// Where small pictures sit on a few shared texture pages: the GL canvas's
// pages of small pictures, and the glyph atlas's pages. Software GL pays for
// every sampler a draw could read, and a draw per texture costs more than
// the pixels of a small sprite, so small pictures share a few large pages
// and most of a frame samples one texture.
//
// Shelf packing; every picture keeps a one-texel gutter (its edge repeated)
// so linear filtering at its border reads only its own colours, as
// clamp-to-edge would. Each page starts with a small white block that
// untextured geometry samples when it is drawn together with pictures.
// Freed spots are not reused: a full set of pages clears the one least
// recently drawn (never one drawn in the current frame) and its pictures
// are placed again when next drawn.
#include <cstdint>
#include <vector>

namespace pz {

class TexturePages {
public:
    struct Spot {
        int page = -1;
        int x = 0, y = 0;  // the picture's first texel; the gutter lies around it
    };
    static constexpr int WHITE_SIDE = 4;  // texels, gutter included, at (0, 0)

    TexturePages(int page_size, int max_pages, int max_side);

    int page_size() const { return size_; }
    int page_count() const { return int(pages_.size()); }
    // Whether a w × h picture is one that pages take.
    bool fits(int w, int h) const { return w > 0 && h > 0 && w <= max_side_ && h <= max_side_; }

    // Starts a frame: pages drawn from now on are kept until the next one.
    void begin_frame() { ++frame_; }
    // A spot for a w × h picture, or page -1 when it must stay on its own.
    // `cleared` is the page emptied to make room (its pictures lost their
    // spots), or -1.
    Spot place(int w, int h, int& cleared);
    // The page is drawn from in this frame.
    void use(int page);

private:
    struct Shelf {
        int y = 0, h = 0, x = 0;
    };
    struct Page {
        std::vector<Shelf> shelves;
        int bottom = 0;
        uint64_t used = 0;  // last frame drawn from
    };
    bool place_on(Page& p, int w, int h, Spot& out);
    void reset(Page& p);

    int size_, max_pages_, max_side_;
    uint64_t frame_ = 1;
    std::vector<Page> pages_;
};

}  // namespace pz
