/*
 * Decodes PNG, JPEG, WebP and SVG into straight 8-bit RGBA pixels and encodes such pixels as PNG
 * or lossless WebP. decode_image picks the decoder from the leading bytes, and load_image feeds it
 * from a file; SVG has its own entry points because the caller chooses the output size. Decoders
 * check the declared size against the shared limits before they allocate the pixel buffer.
 * Failures are logged and give an empty image, an empty string or false, so callers test the
 * result.
 */
#include "engine/io/image.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstring>

#include <cairo.h>
#include <jpeglib.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"

namespace pz {

// The colour is packed as 0xRRGGBBAA: 0xFF800040 becomes the bytes FF 80 00 40, independent of the
// machine's byte order. A size out of range gives an empty image.
Image Image::blank(int w, int h, uint32_t rgba) {
    Image img;
    if (w <= 0 || h <= 0 || w > io::MAX_IMAGE_SIDE || h > io::MAX_IMAGE_SIDE ||
        int64_t(w) * h > io::MAX_IMAGE_PIXELS)
        return img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * size_t(h) * 4);
    const uint8_t px[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    for (size_t i = 0; i < img.rgba.size(); i += 4) std::memcpy(&img.rgba[i], px, 4);
    return img;
}

// Rows are stored top to bottom without padding: in an image 4 wide, pixel (2, 1) starts at byte
// (1 * 4 + 2) * 4 = 24. Outside the image the result is 0, the same as a transparent black pixel.
uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    // Width and height are set separately from the buffer, so its real length is checked too.
    if (i + 4 > rgba.size()) return 0;
    return uint32_t(rgba[i]) << 24 | uint32_t(rgba[i + 1]) << 16 | uint32_t(rgba[i + 2]) << 8 | rgba[i + 3];
}

void Image::set_pixel(int x, int y, uint32_t value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    if (i + 4 > rgba.size()) return;
    rgba[i] = uint8_t(value >> 24);
    rgba[i + 1] = uint8_t(value >> 16);
    rgba[i + 2] = uint8_t(value >> 8);
    rgba[i + 3] = uint8_t(value);
}

namespace io {
namespace {

// Largest SVG text accepted; packaged artwork is far smaller.
constexpr size_t MAX_SVG_BYTES = 16u << 20;

// The sides are tested before the product, so the multiplication only runs on values already
// within the side limit.
bool size_allowed(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= MAX_IMAGE_SIDE && h <= MAX_IMAGE_SIDE && w * h <= MAX_IMAGE_PIXELS;
}

void refuse_size(std::string_view what, int64_t w, int64_t h) {
    log::warn(strf("%s: declared size %lldx%lld is refused", std::string(what).c_str(), static_cast<long long>(w),
                   static_cast<long long>(h)));
}

bool starts_with(std::string_view bytes, std::string_view sig) {
    return bytes.size() >= sig.size() && std::memcmp(bytes.data(), sig.data(), sig.size()) == 0;
}

// Reads a big-endian number, as PNG stores them: 00 00 01 00 gives 256. The caller guarantees four
// bytes from `at`; the uint8_t casts stop bytes above 127 from being sign-extended.
uint32_t be32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

Image decode_png(std::string_view bytes, std::string_view what) {
    // The header chunk comes first and holds the size; it is checked before
    // libpng reads on (and allocates).
    if (bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR" && !size_allowed(be32(bytes, 16), be32(bytes, 20))) {
        refuse_size(what, be32(bytes, 16), be32(bytes, 20));
        return {};
    }
    // libpng's simplified API requires a zeroed struct with the version filled in before the first
    // call.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        log::warn(strf("%s: not a readable PNG (%s)", std::string(what).c_str(), png.message));
        png_image_free(&png);
        return {};
    }
    // Checked again with libpng's own figures, since the buffer below is sized from these.
    if (!size_allowed(png.width, png.height)) {
        refuse_size(what, png.width, png.height);
        png_image_free(&png);
        return {};
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. It also makes
    // libpng convert palette, grey and 16-bit images to 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = int(png.width);
    img.height = int(png.height);
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
        log::warn(strf("%s: broken PNG data (%s)", std::string(what).c_str(), png.message));
        png_image_free(&png);
        return {};
    }
    png_image_free(&png);
    return img;
}

// `mgr` must stay the first member: libjpeg only holds a pointer to it, and the callbacks cast
// that pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool damaged;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit never to return, and its default ends the process. The message is
// formatted before the jump, so the landing point can log it.
void jpeg_fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Damaged data (a cut-off file, say) still decodes, with the rest filled grey;
// it is noted once per image instead of printed for every fault.
void jpeg_note(j_common_ptr cinfo, int level) {
    // Negative levels are warnings about corrupt data; the others are trace messages and are
    // dropped.
    if (level < 0) reinterpret_cast<JpegError*>(cinfo->err)->damaged = true;
}

// Kept free of objects with destructors: a decode error jumps back into it.
// The pixels go to `out`, which lives in the caller.
bool decode_jpeg_into(std::string_view bytes, std::string_view what, Image* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // The error manager is installed before jpeg_create_decompress, because that call can already
    // report an error.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    err.mgr.emit_message = jpeg_note;
    err.damaged = false;
    err.message[0] = '\0';
    // Returns 0 when first called and 1 when jpeg_fail jumps here, so this block is the exit for
    // every fatal libjpeg error below.
    if (setjmp(err.jump)) {
        log::warn(strf("%s: broken JPEG data (%s)", std::string(what).c_str(), err.message));
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The header alone gives the size, so an oversized image is refused before decompression
    // allocates its working memory.
    if (!size_allowed(cinfo.image_width, cinfo.image_height)) {
        refuse_size(what, cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg turns YCCK into CMYK but offers no conversion from CMYK to RGB, so those files are
    // decoded as CMYK and converted below. Either way there are four bytes a pixel, which lets one
    // buffer serve both.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t w = cinfo.output_width, h = cinfo.output_height;
    if (cinfo.output_components != 4 || !size_allowed(int64_t(w), int64_t(h))) {
        log::warn(strf("%s: unexpected JPEG output layout", std::string(what).c_str()));
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out->rgba.resize(w * h * 4);
    out->width = int(w);
    out->height = int(h);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each read advances output_scanline, so the row pointer is worked out anew from it every
        // time.
        JSAMPROW row = out->rgba.data() + size_t(cinfo.output_scanline) * w * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    if (err.damaged) log::warn(strf("%s: damaged JPEG data, decoded what was there", std::string(what).c_str()));
    // Adobe writes CMYK inverted; this is the usual conversion for such files.
    if (cmyk) {
        const bool inverted = cinfo.saw_Adobe_marker;
        for (size_t i = 0; i < out->rgba.size(); i += 4) {
            unsigned c = out->rgba[i], m = out->rgba[i + 1], y = out->rgba[i + 2], k = out->rgba[i + 3];
            // Brings plain CMYK to the inverted form, where 255 means no ink, so one formula
            // serves both kinds.
            if (!inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
            // With inverted values c = 200 and k = 128, red is 200 * 128 / 255 = 100. Plain values
            // 55 and 127 for the same colour give the same result after the inversion above.
            out->rgba[i] = uint8_t(c * k / 255);
            out->rgba[i + 1] = uint8_t(m * k / 255);
            out->rgba[i + 2] = uint8_t(y * k / 255);
            // This byte held black until now; CMYK has no transparency, so the pixel becomes
            // opaque.
            out->rgba[i + 3] = 255;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Owns the image the decoder fills, so pixels already written are dropped when decoding fails
// halfway.
Image decode_jpeg(std::string_view bytes, std::string_view what) {
    Image img;
    if (!decode_jpeg_into(bytes, what, &img)) return {};
    return img;
}

Image decode_webp(std::string_view bytes, std::string_view what) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int w = 0, h = 0;
    // Parses only the header, which gives the size before any pixels are decoded.
    if (!WebPGetInfo(data, bytes.size(), &w, &h)) {
        log::warn(strf("%s: not a readable WebP", std::string(what).c_str()));
        return {};
    }
    if (!size_allowed(w, h)) {
        refuse_size(what, w, h);
        return {};
    }
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * size_t(h) * 4);
    // Decodes straight into the image's buffer; the last argument is the row length in bytes,
    // without padding.
    if (!WebPDecodeRGBAInto(data, bytes.size(), img.rgba.data(), img.rgba.size(), w * 4)) {
        log::warn(strf("%s: broken WebP data", std::string(what).c_str()));
        return {};
    }
    return img;
}

}  // namespace

Image decode_image(std::string_view bytes, std::string_view what) {
    // Turns exceptions, such as std::bad_alloc from sizing a pixel buffer, into a warning and an
    // empty image.
    try {
        if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return decode_png(bytes, what);
        if (starts_with(bytes, "\xFF\xD8\xFF")) return decode_jpeg(bytes, what);
        // WebP sits in a RIFF container: bytes 4 to 7 hold a length that varies, so the tag is
        // looked for at byte 8. The length test keeps substr within range.
        if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP")
            return decode_webp(bytes, what);
        log::warn(strf("%s: %s", std::string(what).c_str(), bytes.empty() ? "no image data" : "unknown image format"));
    } catch (const std::exception& e) {
        log::warn(strf("%s: cannot decode (%s)", std::string(what).c_str(), e.what()));
    }
    return {};
}

Image load_image(const std::filesystem::path& path) {
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) {
        log::warn("cannot read image " + path.string() + " (missing, unreadable or too large)");
        return {};
    }
    // The path serves as the label in the decoders' warnings; the format comes from the content,
    // not the extension.
    return decode_image(*bytes, path.string());
}

namespace {

// Shared by rasterize_svg and load_svg, which differ only in the source of the text and in `what`,
// the label for warnings.
Image rasterize_svg_named(std::string_view svg_text, int width, int height, const std::string& what) {
    if (!size_allowed(width, height)) {
        refuse_size(what, width, height);
        return {};
    }
    if (svg_text.empty() || svg_text.size() > MAX_SVG_BYTES) {
        log::warn(strf("%s: document is %s", what.c_str(), svg_text.empty() ? "empty" : "too large"));
        return {};
    }
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg_text.data()), svg_text.size(), &error);
    if (!handle) {
        log::warn(strf("%s: cannot parse the document (%s)", what.c_str(), error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        return {};
    }
    // A new Cairo image surface starts fully transparent, so areas the document does not paint
    // stay so.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        log::warn(strf("%s: cannot make a %dx%d surface", what.c_str(), width, height));
        cairo_surface_destroy(surface);
        g_object_unref(handle);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    // The document's own preserveAspectRatio (centred, aspect kept by default) fits it here.
    RsvgRectangle viewport{0.0, 0.0, double(width), double(height)};
    gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    // The context and the handle are finished with whether or not rendering worked; the surface is
    // kept because its pixels are read below.
    cairo_destroy(cr);
    g_object_unref(handle);
    Image img;
    if (!ok) {
        log::warn(strf("%s: cannot render the document (%s)", what.c_str(), error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        return img;
    }
    // Cairo requires a flush before its pixel memory is read directly, so that pending drawing is
    // completed.
    cairo_surface_flush(surface);
    // Cairo keeps premultiplied native-endian ARGB words; the image wants straight RGBA bytes.
    const unsigned char* src = cairo_image_surface_get_data(surface);
    // Cairo chooses the row length and may pad it, so source rows are found by stride and target
    // rows by width.
    const int stride = cairo_image_surface_get_stride(surface);
    img.width = width;
    img.height = height;
    img.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(src + size_t(y) * size_t(stride));
        uint8_t* dst = img.rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, dst += 4) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            // A fully transparent pixel has no colour to recover, and the division below would be
            // by zero.
            if (a == 0) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
                continue;
            }
            // Undoes the premultiplication, with a / 2 added to round to nearest: c = 64 at a =
            // 128 gives (64 * 255 + 64) / 128 = 128. The cap keeps a component larger than its
            // alpha from wrapping around in the byte.
            auto unmul = [a](unsigned c) { return uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
            dst[0] = unmul((p >> 16) & 0xff);
            dst[1] = unmul((p >> 8) & 0xff);
            dst[2] = unmul(p & 0xff);
            dst[3] = uint8_t(a);
        }
    }
    cairo_surface_destroy(surface);
    return img;
}

}  // namespace

Image rasterize_svg(std::string_view svg_text, int width, int height) {
    return rasterize_svg_named(svg_text, width, height, "SVG");
}

Image load_svg(const std::filesystem::path& path, int width, int height) {
    // Passing the SVG limit here stops an oversized file at the read, before its text is held in
    // memory.
    std::optional<std::string> text = read_file(path, MAX_SVG_BYTES);
    if (!text) {
        log::warn("cannot read SVG " + path.string() + " (missing, unreadable or too large)");
        return {};
    }
    return rasterize_svg_named(*text, width, height, path.string());
}

std::string encode_png(const Image& image) {
    // The encoder is given no buffer length and trusts width and height, so a mismatch would make
    // it read past the pixels.
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        log::warn("PNG: nothing to encode (empty image or wrong pixel count)");
        return {};
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and only reports the needed size; the second call
    // fills a buffer of that size.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
        log::warn(strf("PNG: cannot encode (%s)", png.message));
        png_image_free(&png);
        return {};
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
        log::warn(strf("PNG: cannot encode (%s)", png.message));
        png_image_free(&png);
        return {};
    }
    png_image_free(&png);
    // The second call stores the number of bytes actually written in `size`, so the string is cut
    // to it.
    out.resize(size);
    return out;
}

std::string encode_webp(const Image& image) {
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        log::warn("WebP: nothing to encode (empty image or wrong pixel count)");
        return {};
    }
    uint8_t* data = nullptr;
    // The library's default lossless settings may change the colour of fully transparent pixels;
    // visible ones are kept exactly. The output is allocated by libwebp and must be released with
    // WebPFree.
    const size_t size = WebPEncodeLosslessRGBA(image.rgba.data(), image.width, image.height, image.width * 4, &data);
    if (size == 0 || !data) {
        log::warn("WebP: cannot encode");
        WebPFree(data);
        return {};
    }
    std::string out(reinterpret_cast<const char*>(data), size);
    WebPFree(data);
    return out;
}

bool save_png(const Image& image, const std::filesystem::path& path) {
    // Encoding is complete before the file is opened, so an image that cannot be encoded leaves an
    // existing file untouched.
    std::string bytes = encode_png(image);
    if (bytes.empty()) return false;
    if (!write_file_synced(path, bytes)) {
        log::warn("cannot write " + path.string());
        return false;
    }
    return true;
}

}  // namespace io
}  // namespace pz
