#pragma once
// The texture loader of the game: large pictures (world backdrops, world
// previews, menu posters) load on the loader's threads so the main loop never
// blocks on them. Finished loads are taken into a small cache, at most two
// per frame, and the least recently used textures are dropped beyond LIMIT.
// A failed load is remembered for the run and never tried again; for
// progress it counts as finished, so no waiting page hangs on a bad file.
//
// Paths are the callers' own strings (packaged paths such as
// "assets/scenery/world_0.png", or absolute ones), used as keys as given.
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/canvas/texture.hpp"
#include "engine/core/node.hpp"

namespace pz {

class ThreadedLoader;

class AssetDepot : public Node {
public:
    static constexpr int LIMIT = 24;                // textures kept in the cache
    static constexpr int TAKE_PER_FRAME = 2;        // finished loads taken into it per frame
    static constexpr double PENDING_SHARE = 0.95;   // a pending path never reports done

    AssetDepot();
    ~AssetDepot() override;

    // Starts a threaded load unless the path is cached, pending or failed.
    void request(const std::string& path);
    void request(const std::vector<std::string>& paths);
    // The cached texture, now the most recently used; otherwise starts its
    // load (as request) and gives null: callers poll again later.
    TexturePtr texture_ready(const std::string& path);
    // 0..1 over `paths`: a cached or failed path counts 1, a pending one 0.95 ×
    // the loader's fraction, one never asked for 0. An empty list is 1.
    double progress(const std::vector<std::string>& paths) const;

    bool has(const std::string& path) const { return resources_.count(path) != 0; }
    bool is_pending(const std::string& path) const { return pending_set_.count(path) != 0; }
    bool is_failed(const std::string& path) const { return failed_.count(path) != 0; }
    int cached_count() const { return static_cast<int>(resources_.size()); }
    int pending_count() const { return static_cast<int>(pending_.size()); }
    // Cached paths, least recently used first.
    const std::deque<std::string>& order() const { return order_; }
    ThreadedLoader& loader() { return *loader_; }

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

    // One frame's work, also for tests: take finished loads, then trim the cache.
    void poll_loads();

private:
    void touch(const std::string& path);

    std::unique_ptr<ThreadedLoader> loader_;
    std::unordered_map<std::string, TexturePtr> resources_;
    std::vector<std::string> pending_;  // in the order asked for
    std::unordered_set<std::string> pending_set_;
    std::unordered_set<std::string> failed_;
    std::deque<std::string> order_;
};

}  // namespace pz
