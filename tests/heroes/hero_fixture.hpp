#pragma once
// Helpers for looking at built figures: the pieces under a pivot by colour,
// and the command line the figures see.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "heroes/cat_model.hpp"
#include "shell/level_fixture.hpp"

namespace pz::test {

// Vertices of one shared full-detail sphere (20 segments, 10 rings).
constexpr size_t SPHERE_VERTICES = 21 * 11;

// The mesh pieces directly under `p`.
inline std::vector<const MeshNode*> pieces(const Node* p) {
    std::vector<const MeshNode*> out;
    if (!p) return out;
    for (const auto& c : p->children())
        if (auto* m = dynamic_cast<const MeshNode*>(c.get())) out.push_back(m);
    return out;
}

inline std::string color_of(const MeshNode* m) { return m->material()->albedo.to_hex(false); }

// The piece directly under `p` drawn in `color`, or null.
inline const MeshNode* piece_in(const Node* p, const std::string& color) {
    for (const MeshNode* m : pieces(p))
        if (color_of(m) == color) return m;
    return nullptr;
}

// How many shared spheres the piece of `color` under `p` was merged from (0 without one).
inline size_t spheres_in(const Node* p, const std::string& color) {
    const MeshNode* m = piece_in(p, color);
    return m ? m->mesh()->vertex_count() / SPHERE_VERTICES : 0;
}

// Every colour drawn under `root`, at any depth.
inline void collect_colors(const Node* root, std::set<std::string>& out) {
    for (const auto& c : root->children()) {
        if (auto* m = dynamic_cast<const MeshNode*>(c.get())) out.insert(color_of(m));
        collect_colors(c.get(), out);
    }
}

inline void collect_nodes(const Node* root, std::set<const Node*>& out) {
    out.insert(root);
    for (const auto& c : root->children()) collect_nodes(c.get(), out);
}

// A figure whose look record is edited before building.
struct Relooked : AnimalModel {
    std::function<void(SkinLook&)> edit;
    SkinLook _skin_look(int id) const override {
        SkinLook l = AnimalModel::_skin_look(id);
        if (edit) edit(l);
        return l;
    }
};

// The user arguments the figures and views see while it lives.
struct HeroArgs {
    explicit HeroArgs(std::vector<std::string> args = {}) { AnimalModel::set_user_arguments(std::move(args)); }
    ~HeroArgs() { AnimalModel::set_user_arguments({}); }
};

// A figure built outside any tree.
inline std::unique_ptr<AnimalModel> built(int id, const Outfit& clothes = {}) {
    auto m = std::make_unique<AnimalModel>();
    m->build(id, clothes);
    return m;
}

using LogLines = testing::LogCapture;

}  // namespace pz::test
