/*
 * Keeps a picture's pixels in memory and records what a renderer still has to upload. Pixel
 * changes raise version_ and grow a single dirty rectangle, which take_dirty hands over and clears
 * in one step. set_native puts an outside GL texture in the image's place, and its size then
 * stands in for the image's until 0 is passed. Destruction reports the id to one process-wide
 * hook, guarded by a mutex.
 */
#include "engine/canvas/texture.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/core/log.hpp"

namespace pz {

namespace {
std::atomic<uint64_t> next_id{1};
std::mutex hook_mutex;
std::function<void(uint64_t)>& release_hook() {
    static std::function<void(uint64_t)> h;
    return h;
}
}  // namespace

Texture::Texture() : id_(next_id++) {}

Texture::~Texture() {
    // The hook runs with hook_mutex held, so it must neither destroy a Texture nor call
    // set_release_hook: both lock this non-recursive mutex again.
    std::lock_guard lock(hook_mutex);
    if (release_hook()) release_hook()(id_);
}

void Texture::set_release_hook(std::function<void(uint64_t)> hook) {
    std::lock_guard lock(hook_mutex);
    release_hook() = std::move(hook);
}

std::shared_ptr<Texture> Texture::from_image(Image image, TextureFilter filter, bool mipmaps) {
    auto t = std::make_shared<Texture>();
    t->filter_ = filter;
    t->mipmaps_ = mipmaps;
    t->update(std::move(image));
    return t;
}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& path, TextureFilter filter, bool mipmaps) {
    Image img = io::load_image(path);
    if (img.empty()) {
        log::warn_once(strf("texture: cannot use %s", path.string().c_str()));
        return nullptr;
    }
    return from_image(std::move(img), filter, mipmaps);
}

void Texture::update(Image image) {
    // A buffer that doesn't match its stated size becomes the empty image, so a 2 × 2 picture
    // needs exactly 16 bytes. The row arithmetic in update_region relies on this.
    if (image.empty() || image.rgba.size() != size_t(image.width) * image.height * 4) image = Image{};
    image_ = std::move(image);
    width_ = image_.width;
    height_ = image_.height;
    native_ = 0;
    // A default Dirty has whole set, so the next upload takes everything; the size may have
    // changed.
    dirty_ = Dirty{};
    ++version_;
}

void Texture::update_region(int x, int y, const Image& part) {
    if (part.empty() || image_.empty()) return;
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width_, x + part.width), y1 = std::min(height_, y + part.height);
    if (x1 <= x0 || y1 <= y0) return;
    for (int row = y0; row < y1; ++row) {
        // Skips the part's clipped rows and columns. A part 5 wide at x = -2 gives x0 = 0 and x1 =
        // 3, so three pixels are copied from its column 2 on.
        const uint8_t* src = &part.rgba[(size_t(row - y) * part.width + (x0 - x)) * 4];
        uint8_t* dst = &image_.rgba[(size_t(row) * width_ + x0) * 4];
        std::memcpy(dst, src, size_t(x1 - x0) * 4);
    }
    touch_rect(x0, y0, x1 - x0, y1 - y0);
}

void Texture::touch(int first_row, int row_count) {
    if (row_count < 0) row_count = height_ - first_row;
    touch_rect(0, first_row, width_, row_count);
}

void Texture::touch_rect(int x, int y, int w, int h) {
    ++version_;
    if (dirty_.whole) return;  // a whole upload is owed already
    int x0 = std::clamp(x, 0, width_), x1 = std::clamp(x + w, 0, width_);
    int y0 = std::clamp(y, 0, height_), y1 = std::clamp(y + h, 0, height_);
    if (x1 <= x0 || y1 <= y0) return;
    // Only one rectangle is kept, so a new one is merged into the box around both: columns 0..2
    // and 8..10 become 0..10.
    if (dirty_.row_count > 0 && dirty_.col_count > 0) {
        x0 = std::min(x0, dirty_.first_col);
        x1 = std::max(x1, dirty_.first_col + dirty_.col_count);
        y0 = std::min(y0, dirty_.first_row);
        y1 = std::max(y1, dirty_.first_row + dirty_.row_count);
    }
    dirty_.first_col = x0;
    dirty_.col_count = x1 - x0;
    dirty_.first_row = y0;
    dirty_.row_count = y1 - y0;
}

Texture::Dirty Texture::take_dirty() {
    Dirty d = dirty_;
    // whole must be false here, since Dirty{} would ask for a full upload again.
    dirty_ = Dirty{0, 0, false, 0, 0};
    return d;
}

void Texture::set_filter(TextureFilter f) {
    // Only the sampling counter moves; the pixels owe no upload.
    if (f != filter_) { filter_ = f; ++sampling_version_; }
}

void Texture::set_mipmaps(bool on) {
    if (on != mipmaps_) { mipmaps_ = on; ++sampling_version_; ++version_; dirty_ = Dirty{}; }
}

Texture::NativeRect Texture::native_rect_for(int width, int height, int x, int y, int full_width, int full_height) {
    NativeRect r;
    // A rectangle that fits the full texture, else the whole texture is the picture.
    if (full_width > 0 && full_height > 0 && x >= 0 && y >= 0 && width > 0 && height > 0 &&
        x <= full_width - width && y <= full_height - height &&
        (x != 0 || y != 0 || full_width != width || full_height != height)) {
        // A 64 × 32 picture at (16, 0) in a 128 × 64 texture gives u0 = 0.125, v0 = 0, su = 0.5
        // and sv = 0.5.
        r.u0 = float(x) / float(full_width);
        r.v0 = float(y) / float(full_height);
        r.su = float(width) / float(full_width);
        r.sv = float(height) / float(full_height);
    }
    return r;
}

void Texture::set_native(uint32_t gl_name, int width, int height, int x, int y, int full_width, int full_height) {
    native_ = gl_name;
    native_rect_ = NativeRect{};
    if (gl_name != 0) {
        width_ = std::max(0, width);
        height_ = std::max(0, height);
        native_rect_ = native_rect_for(width_, height_, x, y, full_width, full_height);
    } else {
        // Back on the image, its own size returns and a whole upload is owed.
        width_ = image_.width;
        height_ = image_.height;
        dirty_ = Dirty{};
    }
    ++version_;
}

}  // namespace pz
