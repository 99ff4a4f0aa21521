/*
 * Checks the Image type and the PNG, JPEG, WebP and SVG functions with pictures built in memory,
 * some of them damaged or declaring huge sizes on purpose. Helpers make the inputs: pattern gives
 * varied pixels, png_header_only and with_jpeg_size forge dimensions, and encode_jpeg calls
 * libjpeg directly. Pixels are compared as 32-bit values with red in the top byte and alpha in the
 * lowest. Failure tests mostly expect two things together, an empty image and exactly one log
 * line, which a LogCapture alive during the call collects.
 */
#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <jpeglib.h>
#include <webp/encode.h>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "log_capture.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// A small picture with every channel varying, some pixels see-through.
Image pattern(int w, int h) {
    Image img = Image::blank(w, h);
    // Channels wrap at 256: at x = 7 red is 7 * 37 = 259, which leaves 3 after the shift drops the
    // high bits. Column 0 is opaque, and the other columns take their alpha from x * 29 + y.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set_pixel(x, y, uint32_t(x * 37) << 24 | uint32_t(y * 53 & 0xff) << 16 | uint32_t((x ^ y) * 11 & 0xff) << 8 |
                                    uint32_t(x == 0 ? 255 : (x * 29 + y) & 0xff));
    return img;
}

// Bitwise CRC-32 as PNG chunks need it, starting from all ones and inverted at the end.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    // The bytes must be unsigned; a negative char would be sign-extended and disturb the upper
    // bits of the CRC.
    for (unsigned char c : bytes) {
        crc ^= c;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 100000 is written as 00 01 86 a0.
void put_be32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char(v >> s));
}

// A PNG made of its signature, a header chunk declaring `w` × `h` RGBA, and an end chunk.
std::string png_header_only(uint32_t w, uint32_t h) {
    std::string out = "\x89PNG\r\n\x1a\n";
    // The chunk type is part of this string because a PNG checksum covers type and data but not
    // the length field. The length is therefore written separately as 13, for two 4-byte sizes and
    // five more bytes.
    std::string ihdr = "IHDR";
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    // The explicit length keeps the trailing zero bytes, at which a plain literal would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    put_be32(out, 13);
    out += ihdr;
    put_be32(out, crc32(ihdr));
    put_be32(out, 0);
    out += "IEND";
    put_be32(out, crc32("IEND"));
    return out;
}

// Builds a JPEG of one flat colour, so that a decoded pixel can be predicted closely despite lossy
// compression.
std::string encode_jpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, so that has to be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer address and size are final only after jpeg_finish_compress. libjpeg leaves the
    // buffer to the caller, so it is copied here and freed below.
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

// Rewrites the frame header's size in place.
std::string with_jpeg_size(std::string jpeg, uint16_t w, uint16_t h) {
    size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    // The marker takes two bytes, the segment length two and the sample precision one, which puts
    // the height at offset 5 and the width at 7, high byte first. A size of 60000 is stored as EA
    // 60.
    jpeg[sof + 5] = char(h >> 8), jpeg[sof + 6] = char(h);
    jpeg[sof + 7] = char(w >> 8), jpeg[sof + 8] = char(w);
    return jpeg;
}

// Splits a packed pixel into its channels so that a failure shows which one is off. A tolerance of
// 0 demands an exact match.
void expect_rgba_near(uint32_t got, int r, int g, int b, int a, int tol, const char* where) {
    EXPECT_NEAR(int(got >> 24), r, tol) << where;
    EXPECT_NEAR(int(got >> 16 & 0xff), g, tol) << where;
    EXPECT_NEAR(int(got >> 8 & 0xff), b, tol) << where;
    EXPECT_NEAR(int(got & 0xff), a, tol) << where;
}

TEST(Image, PixelsOutsideAreZeroAndIgnored) {
    Image img = Image::blank(3, 2, 0x11223344);
    EXPECT_EQ(img.rgba.size(), 24u);
    EXPECT_EQ(img.pixel(2, 1), 0x11223344u);
    img.set_pixel(1, 0, 0xaabbccdd);
    EXPECT_EQ(img.pixel(1, 0), 0xaabbccddu);
    // Four bytes per pixel in row order, so pixel (1, 0) starts at index 4.
    EXPECT_EQ(img.rgba[4], 0xaa) << "bytes are R, G, B, A in order";
    // One point just past each of the four edges; writes there are dropped and reads give 0.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}}) {
        img.set_pixel(x, y, 0xffffffff);
        EXPECT_EQ(img.pixel(x, y), 0u);
    }
    EXPECT_TRUE(Image::blank(0, 5).empty());
    EXPECT_TRUE(Image::blank(-3, 5).empty());
    EXPECT_TRUE(Image::blank(io::MAX_IMAGE_SIDE + 1, 1).empty());
}

TEST(ImagePng, EncodeDecodeRoundTripIsExact) {
    const Image src = pattern(37, 23);
    const std::string png = io::encode_png(src);
    ASSERT_FALSE(png.empty());
    const Image back = io::decode_image(png);
    ASSERT_EQ(back.width, 37);
    ASSERT_EQ(back.height, 23);
    // Colour must survive even where alpha is 0, as at pixel (17, 19), where 17 * 29 + 19 = 512
    // wraps to 0. Storing colour multiplied by alpha would lose it.
    EXPECT_EQ(back.rgba, src.rgba);

    const fs::path p = fs::path(std::getenv("XDG_DATA_HOME")) / "pattern.png";
    ASSERT_TRUE(io::save_png(src, p));
    EXPECT_EQ(io::load_image(p).rgba, src.rgba);

    test::LogCapture log;
    EXPECT_EQ(io::encode_png(Image{}), "");
    Image wrong = src;
    // One byte short: 37 * 23 * 4 is 3404, so 3403 are left.
    wrong.rgba.pop_back();
    EXPECT_EQ(io::encode_png(wrong), "") << "pixel count disagrees with the size";
    EXPECT_FALSE(io::save_png(src, fs::path(std::getenv("XDG_DATA_HOME")) / "no-folder" / "x.png"));
}

TEST(ImageDecode, DeclaredSizesBeyondTheLimitsAreRefused) {
    struct Case {
        uint32_t w, h;
    };
    // The last two would fit in memory; only the limits refuse them.
    const Case cases[] = {{100000, 100000}, {0x7fffffff, 1}, {uint32_t(io::MAX_IMAGE_SIDE) + 1, 1}, {8192, 8193}};
    for (const Case& c : cases) {
        test::LogCapture log;
        Image img = io::decode_image(png_header_only(c.w, c.h), "crafted.png");
        EXPECT_TRUE(img.empty());
        EXPECT_TRUE(img.rgba.empty());
        ASSERT_EQ(log.lines.size(), 1u) << c.w << "x" << c.h;
        // These files hold no pixel data and could not decode anyway, so the wording of the log
        // line is what shows that the declared size was the reason.
        EXPECT_NE(log.lines[0].find("refused"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("crafted.png"), std::string::npos) << log.lines[0];
    }
    test::LogCapture log;
    EXPECT_TRUE(io::decode_image(with_jpeg_size(encode_jpeg(16, 16, 0, 0, 0), 60000, 60000)).empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("refused"), std::string::npos) << log.lines[0];
}

TEST(ImageDecode, JpegAndWebp) {
    Image jpeg = io::decode_image(encode_jpeg(24, 16, 200, 30, 60));
    ASSERT_EQ(jpeg.width, 24);
    ASSERT_EQ(jpeg.height, 16);
    // JPEG has no alpha, so pixels come back opaque; the tolerance of 4 allows for compression
    // loss.
    expect_rgba_near(jpeg.pixel(5, 5), 200, 30, 60, 255, 4, "jpeg");
    {
        // A cut-off file still shows what arrived, and says it is damaged.
        const std::string full = encode_jpeg(64, 64, 10, 200, 10);
        test::LogCapture log;
        // FF DA starts the scan. Its header takes 14 bytes for three colour components, so keeping
        // 20 leaves just six bytes of picture data.
        const size_t scan = full.find("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos);
        Image cut = io::decode_image(full.substr(0, scan + 20), "cut.jpg");
        EXPECT_EQ(cut.width, 64);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("cut.jpg"), std::string::npos) << log.lines[0];
    }

    const Image src = pattern(5, 3);
    uint8_t* out = nullptr;
    size_t size = WebPEncodeLosslessRGBA(src.rgba.data(), src.width, src.height, src.width * 4, &out);
    ASSERT_GT(size, 0u);
    // The encoder's buffer is copied before WebPFree releases it.
    const std::string webp(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    Image back = io::decode_image(webp);
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    // Lossless WebP may drop the colour of fully clear pixels; compare the rest.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            if (src.pixel(x, y) & 0xff) {
                EXPECT_EQ(back.pixel(x, y), src.pixel(x, y)) << x << "," << y;
            }
}

TEST(ImageDecode, BrokenInputGivesEmptyImageAndOneLine) {
    const std::string png = io::encode_png(pattern(40, 40));
    const std::string webp_head = "RIFF\x20\x00\x00\x00WEBPVP8 ";
    // Offset 20 in the PNG is the height: 8 bytes of signature, 4 of length, 4 of type and 4 of
    // width come first. Unlike the cut JPEG above, a PNG cut in half must give no picture at all.
    const std::string cases[] = {
        "",
        "not an image at all",
        png.substr(0, 8),
        png.substr(0, png.size() / 2),
        std::string(png).replace(20, 4, "XXXX"),  // header checksum no longer matches
        "\xFF\xD8\xFF\xE0 garbage",
        webp_head,
    };
    for (const std::string& bytes : cases) {
        test::LogCapture log;
        Image img = io::decode_image(bytes, "broken");
        EXPECT_TRUE(img.empty()) << bytes.size();
        EXPECT_EQ(log.lines.size(), 1u) << bytes.size();
    }
    test::LogCapture log;
    // The failed read must not be followed by a second complaint about empty data.
    EXPECT_TRUE(io::load_image(fs::path(std::getenv("XDG_DATA_HOME")) / "missing.png").empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("missing.png"), std::string::npos);
}

TEST(ImageSvg, HalfOpaqueRedComesBackStraight) {
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
        <rect width="10" height="10" fill="#ff0000" fill-opacity="0.5"/></svg>)";
    Image img = io::rasterize_svg(svg, 16, 16);
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 16);
    // Straight alpha keeps red at 255, where premultiplied output would give about 128. The
    // expected alpha is half of 255, rounded up.
    for (auto [x, y] : {std::pair{0, 0}, {8, 8}, {15, 15}}) expect_rgba_near(img.pixel(x, y), 255, 0, 0, 128, 1, "square");
}

TEST(ImageSvg, AspectIsKeptAndCentred) {
    // Twice as wide as tall: drawn into a square it fills the middle band only.
    const char* svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10">
        <rect width="20" height="10" fill="#0000ff"/></svg>)";
    // The scale is the smaller of 40 / 20 and 40 / 10, so 2. The drawing becomes 40 by 20 and
    // covers rows 10 to 29, which leaves rows 2 and 37 clear and rows 12 and 20 blue.
    Image img = io::rasterize_svg(svg, 40, 40);
    ASSERT_EQ(img.width, 40);
    EXPECT_EQ(img.pixel(20, 2) & 0xff, 0u) << "above the band";
    EXPECT_EQ(img.pixel(20, 37) & 0xff, 0u) << "below the band";
    expect_rgba_near(img.pixel(20, 20), 0, 0, 255, 255, 0, "middle");
    expect_rgba_near(img.pixel(0, 12), 0, 0, 255, 255, 0, "left edge of the band");
}

TEST(ImageSvg, FilesAreNamedInTheirOneLine) {
    const fs::path dir = fs::path(std::getenv("XDG_DATA_HOME"));
    ASSERT_TRUE(io::write_file_synced(dir / "good.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1">
        <rect width="1" height="1" fill="#00ff00"/></svg>)"));
    ASSERT_TRUE(io::write_file_synced(dir / "bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g>"));
    {
        test::LogCapture log;
        expect_rgba_near(io::load_svg(dir / "good.svg", 4, 4).pixel(2, 2), 0, 255, 0, 255, 0, "file");
        // Success must be silent, so that a log line means trouble.
        EXPECT_TRUE(log.lines.empty());
    }
    for (const char* name : {"bad.svg", "missing.svg"}) {
        test::LogCapture log;
        EXPECT_TRUE(io::load_svg(dir / name, 4, 4).empty()) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_NE(log.lines[0].find(name), std::string::npos) << log.lines[0];
    }
}

TEST(ImageSvg, BadDocumentsAndSizesGiveEmptyImageAndOneLine) {
    // This document is valid, so in the cases that use it only the requested size can be the cause
    // of failure.
    const char* ok = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"/>)";
    struct Case {
        const char* text;
        int w, h;
    };
    const Case cases[] = {
        {"", 8, 8},
        {"<svg", 8, 8},
        {"plain words", 8, 8},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>", 8, 8},
        {ok, 0, 8},
        {ok, 8, -1},
        {ok, io::MAX_IMAGE_SIDE + 1, 8},
        {ok, 10000, 10000},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps the count of one from mixing with lines of earlier cases.
        test::LogCapture log;
        EXPECT_TRUE(io::rasterize_svg(c.text, c.w, c.h).empty()) << c.text << " " << c.w << "x" << c.h;
        EXPECT_EQ(log.lines.size(), 1u) << c.text << " " << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace pz
