#pragma once
// A scene tree on a fake clock with an asset depot, and small pictures of the
// test's own in a folder of the data home: for pieces that get their pictures
// from the depot a frame or more after they ask.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "shell/asset_depot.hpp"

namespace pz::testing {

class DepotTest : public ::testing::Test {
protected:
    // Pictures go to `folder` under the data home, `width` × `height` of one blue.
    DepotTest(std::string folder, int width, int height)
        : dir_(io::user_dir() / folder), width_(width), height_(height) {}

    void SetUp() override {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        tree_ = std::make_unique<SceneTree>(clock_);
        depot_ = tree_->root()->add<AssetDepot>();
    }
    void TearDown() override {
        tree_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::string picture(const std::string& name) {
        std::filesystem::path p = dir_ / (name + ".png");
        io::save_png(Image::blank(width_, height_, 0x336699ffu), p);
        return p.string();
    }
    // Frames of 1/60 s, each after the loader has finished what was asked.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            depot_->loader().wait_all();
            clock_.advance(1.0 / 60);
            tree_->step(1.0 / 60);
        }
    }

    FakeClock clock_;
    std::filesystem::path dir_;
    std::unique_ptr<SceneTree> tree_;
    AssetDepot* depot_ = nullptr;

private:
    int width_, height_;
};

}  // namespace pz::testing
