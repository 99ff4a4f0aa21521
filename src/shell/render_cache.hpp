#pragma once
// RenderCache: the portraits of the 54 skins, each rendered once through a
// character view, stored as a PNG in the per-user folder and read from there
// on every later start. Every file name carries a version tag that changes
// whenever anything shaping a portrait changes (the model selections, the
// figure code, the mesh files), so an old portrait never shows after an
// update; files of another tag are deleted at the next idle moment.
//
// The interface uses two forms of a render: the task form (`render`, awaited
// by the warm-up and the background job) and the callback form, which a
// fake cache of the tests overrides.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/canvas/texture.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/task.hpp"
#include "engine/io/image.hpp"

namespace pz {

class Game;

class RenderCache : public Node {
public:
    static constexpr const char* DIR = "render_cache";
    static constexpr int VERSION = 126;
    static constexpr int SIZE = 320;  // the view's width; portraits are 320 x 400

    RenderCache();
    ~RenderCache() override;
    Game* game = nullptr;

    // Portraits held in this run, by skin id.
    mutable std::map<int, TexturePtr> textures;
    // Skins whose portrait is rendering now.
    std::map<int, bool> _busy;
    // A portrait has just been rendered (and stored, when the folder allows).
    Signal<int> rendered;

    // ---- the version tag ---------------------------------------------------------------------
    // "126_" and ten hex digits; computed on first use, then kept for the run.
    static std::string version_tag();
    // The tag computed afresh from the current model selections and sources.
    static std::string compute_version_tag();
    // The tag of the given inputs: the version, the model words, then each
    // source's bytes in order (absent sources are left out by the caller).
    static std::string tag_of(const std::vector<std::string>& model_words, const std::vector<std::string>& sources);
    // One word per hero: which of its figures is in force.
    static std::vector<std::string> model_words();
    // The fingerprint sources in their order: a code component's build-time
    // digest, or a packaged file's bytes; absent ones are skipped.
    static std::vector<std::string> fingerprint_sources();
    // Packaged files that take part, in their place among the components.
    static const std::vector<std::string>& fingerprint_order();

    // ---- files -----------------------------------------------------------------------------------
    static std::filesystem::path dir();
    static std::filesystem::path path_for(int id);
    // Deletes "animal_" files of any other tag; other files stay.
    void prune_stale();

    // ---- portraits -------------------------------------------------------------------------------
    // The portrait from memory, else from its file (then kept), else none.
    virtual TexturePtr texture(int id) const;
    TexturePtr portrait(int id) const { return texture(id); }
    // The ids, in the order given, with no portrait; those found are loaded.
    std::vector<int> missing(const std::vector<int>& ids) const;
    // Renders and stores the portrait of `id` when it has none; concurrent
    // requests for one id share one render. Owned by the cache.
    Task render(int id);
    // Starts render(id) as a task of the cache.
    TaskHandle request(int id);
    // The callback form: `done` gets the portrait or none once the render ends.
    virtual void render(int id, std::function<void(TexturePtr)> done);

    // A picture is usable as a portrait: the right size and not wholly transparent.
    static bool usable(const Image& image);

    int render_calls = 0;
    std::vector<int> requested;  // every id asked for, in order
    int views_made = 0;          // character views built for renders

    void _enter_tree() override;

private:
    Task _render_then(int id, std::function<void(TexturePtr)> done);
    // The folder cannot hold portraits (a file is in its place): they last the run.
    bool dir_blocked() const;
};

}  // namespace pz
