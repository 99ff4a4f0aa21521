#pragma once
// Texture loader of the game (placeholder until the world pictures exist):
// every request counts as finished and failed, so loading pages never wait
// and levels still start.
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/canvas/texture.hpp"
#include "engine/core/node.hpp"

namespace pz {

class AssetDepot : public Node {
public:
    AssetDepot() : Node("AssetDepot") {}
    void request(const std::vector<std::string>& paths);
    // 0..1 over the paths; an empty list is 1.
    double progress(const std::vector<std::string>& paths) const;
    // The texture when loaded; null otherwise.
    TexturePtr texture_ready(const std::string& path);
    bool has(const std::string& path) const { return false; }

private:
    std::unordered_set<std::string> asked_;
};

}  // namespace pz
