// pack_pictures [--opaque] IN.svg OUT WIDTH HEIGHT: rasterises a picture
// drawn as SVG into the packaged PNG or (OUT ending in .webp) lossless WebP. The same source gives the same bytes
// every run. With --opaque every pixel is laid over black, so a picture meant
// to fill the screen never lets what lies under it show through its edges.
// Fails (exit 1) when the source cannot be read or rasterised or the output
// cannot be written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/file.hpp"
#include "engine/io/image.hpp"

namespace {

int parse_side(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v <= 0 || v > pz::io::MAX_IMAGE_SIDE) return 0;
    return static_cast<int>(v);
}

void flatten_over_black(pz::Image& img) {
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const unsigned a = img.rgba[i + 3];
        for (size_t k = 0; k < 3; ++k) img.rgba[i + k] = static_cast<uint8_t>((img.rgba[i + k] * a + 127) / 255);
        img.rgba[i + 3] = 255;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool opaque = false;
    if (argc > 1 && std::string(argv[1]) == "--opaque") {
        opaque = true;
        ++arg;
    }
    if (argc - arg != 4) {
        std::fprintf(stderr, "usage: pack_pictures [--opaque] IN.svg OUT.png|OUT.webp WIDTH HEIGHT\n");
        return 2;
    }
    const std::filesystem::path in = argv[arg], out = argv[arg + 1];
    const int w = parse_side(argv[arg + 2]), h = parse_side(argv[arg + 3]);
    if (w == 0 || h == 0) {
        std::fprintf(stderr, "pack_pictures: the size %s x %s is not a picture size\n", argv[arg + 2], argv[arg + 3]);
        return 2;
    }
    const bool webp = out.extension() == ".webp";
    if (!webp && out.extension() != ".png") {
        std::fprintf(stderr, "pack_pictures: %s: the output is a .png or a .webp\n", out.c_str());
        return 2;
    }
    pz::Image img = pz::io::load_svg(in, w, h);
    if (img.empty()) {
        std::fprintf(stderr, "pack_pictures: cannot rasterise %s\n", in.c_str());
        return 1;
    }
    if (opaque) flatten_over_black(img);
    const std::string bytes = webp ? pz::io::encode_webp(img) : pz::io::encode_png(img);
    // Written beside and renamed, so a build never packages half a picture.
    const std::filesystem::path tmp = out.string() + ".tmp";
    if (out.has_parent_path()) pz::io::make_dirs(out.parent_path());
    if (bytes.empty() || !pz::io::write_file_synced(tmp, bytes) || !pz::io::rename_file(tmp, out)) {
        std::fprintf(stderr, "pack_pictures: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
