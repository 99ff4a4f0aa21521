/*
 * Loads images on loader threads and turns them into a bounded cache of textures. A path goes from
 * request() into the pending list, poll_loads() moves it each frame into the cache or the failed
 * set, and texture_ready() hands it out and marks it as recently used. order_ must list exactly
 * the keys of resources_, and pending_ and pending_set_ must change together, since lookups use
 * one and the frame's work the other.
 */
#include "shell/asset_depot.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/loader/loader.hpp"

namespace pz {

AssetDepot::AssetDepot() : Node("AssetDepot"), loader_(std::make_unique<ThreadedLoader>(2)) {
    // Loads finish even while the tree is paused: the pause dialog can show posters.
    set_process_mode(ProcessMode::Always);
}

// Defined here because the header only forward-declares ThreadedLoader, and unique_ptr needs the
// complete type to delete it.
AssetDepot::~AssetDepot() {
    if (loader_) loader_->shutdown();
}

void AssetDepot::_enter_tree() { set_process(true); }

void AssetDepot::request(const std::string& path) {
    if (resources_.count(path) || pending_set_.count(path) || failed_.count(path)) return;
    if (!loader_->request(path, LoadKind::Image)) {
        log::warn_once("texture load refused: " + path.substr(0, 200));
        failed_.insert(path);
        return;
    }
    pending_.push_back(path);
    pending_set_.insert(path);
}

void AssetDepot::request(const std::vector<std::string>& paths) {
    for (const auto& p : paths) request(p);
}

TexturePtr AssetDepot::texture_ready(const std::string& path) {
    auto it = resources_.find(path);
    if (it == resources_.end()) {
        request(path);
        return nullptr;
    }
    touch(path);
    return it->second;
}

double AssetDepot::progress(const std::vector<std::string>& paths) const {
    if (paths.empty()) return 1.0;
    double sum = 0.0;
    for (const auto& p : paths) {
        // Two paths, one cached and one half loaded, give (1 + 0.95 × 0.5) / 2 = 0.7375.
        if (resources_.count(p) || failed_.count(p)) sum += 1.0;
        else if (pending_set_.count(p)) sum += PENDING_SHARE * std::clamp(loader_->progress(p), 0.0, 1.0);
    }
    return sum / static_cast<double>(paths.size());
}

void AssetDepot::_process(double) { poll_loads(); }

void AssetDepot::poll_loads() {
    int taken = 0;
    // The index moves on only past loads still running; after an erase the next path already
    // stands at i. Failures don't count towards the per-frame limit.
    for (size_t i = 0; i < pending_.size() && taken < TAKE_PER_FRAME;) {
        // A copy, because the erase below destroys the element while the path is still needed.
        const std::string path = pending_[i];
        LoadStatus st = loader_->status(path);
        if (st == LoadStatus::Loading) {
            ++i;
            continue;
        }
        std::optional<LoadResult> r = loader_->take(path);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        pending_set_.erase(path);
        const bool good = r && r->status == LoadStatus::Loaded && r->image && r->image->width > 0 &&
                          r->image->height > 0;
        if (!good) {
            // Missing files are expected until the art exists; one line per path.
            log::warn_once("texture failed: " + path.substr(0, 200) +
                           (r && !r->error.empty() ? " (" + r->error.substr(0, 200) + ")" : std::string()));
            failed_.insert(path);
            continue;
        }
        resources_[path] = Texture::from_image(*r->image);
        order_.push_back(path);
        ++taken;
    }
    // With 24 cached and 2 just taken, the two at the front go.
    while (static_cast<int>(order_.size()) > LIMIT) {
        resources_.erase(order_.front());
        order_.pop_front();
    }
}

void AssetDepot::touch(const std::string& path) {
    auto it = std::find(order_.begin(), order_.end(), path);
    if (it != order_.end()) order_.erase(it);
    order_.push_back(path);
}

void AssetDepot::_exit_tree() {
    // No loader thread may still be working for us once we are gone.
    for (const auto& p : pending_) loader_->wait(p);
    for (const auto& p : pending_) loader_->take(p);
    pending_.clear();
    pending_set_.clear();
    resources_.clear();
    order_.clear();
}

}  // namespace pz
