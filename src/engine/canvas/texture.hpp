#pragma once
// Texture: a picture the canvas draws. Always made from (and kept as) an
// Image in memory, so sizes, caches and layout work the same without a
// window; the windowed backend uploads it on first use and again after each
// update. A texture rendered by the GPU itself (an off-screen 3D view) names
// its GL texture instead.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/io/image.hpp"

namespace pz {

enum class TextureFilter : uint8_t { Nearest, Linear };

class Texture {
public:
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static std::shared_ptr<Texture> from_image(Image image, TextureFilter filter = TextureFilter::Linear,
                                               bool mipmaps = false);
    // A packaged or absolute picture file; null (and one log line) when it cannot be read.
    static std::shared_ptr<Texture> load(const std::filesystem::path& path,
                                         TextureFilter filter = TextureFilter::Linear, bool mipmaps = false);

    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {double(width_), double(height_)}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    const Image& image() const { return image_; }

    // Replaces the picture (the size may change).
    void update(Image image);
    // Copies `part` into the picture at (x, y), clipped to it.
    void update_region(int x, int y, const Image& part);
    // Changes the picture in place; call touch() afterwards with the changed rows.
    Image& edit_image() { return image_; }
    void touch(int first_row = 0, int row_count = -1);
    // The same for a rectangle of the picture: only it goes up again.
    void touch_rect(int x, int y, int w, int h);

    TextureFilter filter() const { return filter_; }
    void set_filter(TextureFilter f);
    bool mipmaps() const { return mipmaps_; }
    void set_mipmaps(bool on);

    // A GL texture owned by someone else (off-screen views); 0 switches back to the image.
    // The picture (width x height) may lie at (x, y) in a larger GL texture of
    // full_width x full_height (0: the picture's own size).
    void set_native(uint32_t gl_name, int width, int height, int x = 0, int y = 0, int full_width = 0,
                    int full_height = 0);
    uint32_t native() const { return native_; }
    // Where the picture lies in the native texture, in its coordinates 0..1.
    struct NativeRect {
        float u0 = 0, v0 = 0, su = 1, sv = 1;
        bool whole() const { return u0 == 0 && v0 == 0 && su == 1 && sv == 1; }
    };
    const NativeRect& native_rect() const { return native_rect_; }
    // The rectangle set_native keeps for these numbers.
    static NativeRect native_rect_for(int width, int height, int x, int y, int full_width, int full_height);

    // For renderers: a unique id, a counter bumped by every change of the
    // pixels or the sampling, and the rows changed since the last upload.
    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    uint64_t sampling_version() const { return sampling_version_; }
    // The changed rectangle (columns and rows) since the last upload.
    struct Dirty {
        int first_row = 0, row_count = 0;
        bool whole = true;
        int first_col = 0, col_count = 0;
    };
    Dirty take_dirty();

    // A renderer that keeps GPU copies learns here when a texture goes away
    // (called from the destructor, on any thread).
    static void set_release_hook(std::function<void(uint64_t id)> hook);

private:
    Image image_;
    int width_ = 0, height_ = 0;
    TextureFilter filter_ = TextureFilter::Linear;
    bool mipmaps_ = false;
    uint32_t native_ = 0;
    NativeRect native_rect_;
    uint64_t id_;
    uint64_t version_ = 1, sampling_version_ = 1;
    Dirty dirty_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace pz
