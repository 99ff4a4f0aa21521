// tools/hero_review on a display: it writes a screenshot with both previews
// drawn and names the class of each preview's figure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/image.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// Pixels of Zuzu's orange fur, lit or shaded, in columns x0..x1.
int orange(const Image& img, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = img.pixel(x, y);
            const int r = int(p >> 24), g = int((p >> 16) & 255u), b = int((p >> 8) & 255u);
            n += r > 170 && g > 90 && g < 200 && b < 120 && r - g > 40;
        }
    return n;
}

TEST(HeroReviewTool, WritesAScreenshotWithBothPreviewsDrawn) {
    const char* root = std::getenv("PZ_DATA_ROOT");
    const fs::path out = fs::path(root ? root : ".") / "test-output";
    fs::create_directories(out);
    struct Case { const char* name; const char* args; const char* line; };
    for (const Case& c : {Case{"hero_review.png", "", "before: plain, after: reference"},
                          Case{"hero_review_cp4.png", "--cp4-zuzu", "before: plain, after: plain"}}) {
        SCOPED_TRACE(c.name);
        const fs::path shot = out / c.name, log = out / (std::string(c.name) + ".log");
        fs::remove(shot);
        const std::string cmd =
            std::string(HERO_REVIEW) + " " + c.args + " --shot '" + shot.string() + "' > '" + log.string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::stringstream said;
        said << std::ifstream(log).rdbuf();
        EXPECT_NE(said.str().find(std::string("[review] ") + c.line), std::string::npos) << said.str();
        const Image img = io::load_image(shot);
        ASSERT_FALSE(img.empty());
        // The background at the corners; a figure in each half.
        for (int x : {2, img.width - 3})
            for (int y : {2, img.height - 3}) EXPECT_EQ(img.pixel(x, y) >> 8, 0xeef4f3u) << x << "," << y;
        EXPECT_GT(orange(img, 0, img.width / 2), 2000) << "the left figure";
        EXPECT_GT(orange(img, img.width / 2, img.width), 2000) << "the right figure";
    }
}

}  // namespace
}  // namespace pz
