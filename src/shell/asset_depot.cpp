#include "shell/asset_depot.hpp"

namespace pz {

void AssetDepot::request(const std::vector<std::string>& paths) {
    for (const auto& p : paths) asked_.insert(p);
}

double AssetDepot::progress(const std::vector<std::string>& paths) const {
    if (paths.empty()) return 1.0;
    double sum = 0;
    for (const auto& p : paths) sum += asked_.count(p) ? 1.0 : 0.0;
    return sum / static_cast<double>(paths.size());
}

TexturePtr AssetDepot::texture_ready(const std::string& path) {
    asked_.insert(path);
    return nullptr;
}

}  // namespace pz
