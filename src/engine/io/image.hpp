#pragma once
// Images as CPU data: 8-bit RGBA, rows top to bottom, straight (not
// premultiplied) alpha. Decoders check the declared size before allocating.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pz {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    bool empty() const { return width <= 0 || height <= 0; }
    static Image blank(int w, int h, uint32_t rgba = 0);
    uint32_t pixel(int x, int y) const;  // 0xRRGGBBAA; 0 outside
    void set_pixel(int x, int y, uint32_t rgba);
};

namespace io {
// Largest width or height and pixel count a decoder accepts.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr int64_t MAX_IMAGE_PIXELS = 64LL * 1024 * 1024;

// PNG, JPEG or WebP by their signatures; an empty image (and one log line) on failure.
Image decode_image(std::string_view bytes, std::string_view what = "image");
Image load_image(const std::filesystem::path& path);
// An SVG document rasterised at width × height (aspect kept, centred).
Image rasterize_svg(std::string_view svg_text, int width, int height);
// An SVG file rasterised the same way; an empty image (and one log line naming
// the file) when it is missing, too large or malformed.
Image load_svg(const std::filesystem::path& path, int width, int height);
std::string encode_png(const Image& image);
// Lossless WebP: the same pixels give the same bytes every time.
std::string encode_webp(const Image& image);
bool save_png(const Image& image, const std::filesystem::path& path);
}  // namespace io

}  // namespace pz
