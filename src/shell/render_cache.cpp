/*
 * Serves character portraits by skin id from memory first, then from PNG files, and renders one
 * through a temporary character view when neither has it. File names end in a tag hashed from the
 * model selections and the figure sources, so changed inputs lead to a different path and the
 * portrait is rendered anew. Entering the tree queues a sweep that deletes portraits with another
 * tag. Rendering is a task spread over several frames; the busy map makes later requests for the
 * same id wait, and the texture map is where callers find the result. Failed lookups and failed
 * renders both show up as a null texture.
 */
#include "shell/render_cache.hpp"

#include <algorithm>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/io/digest.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "heroes/cat_view.hpp"
#include "shell/main.hpp"
#include "shell/portrait_sources.hpp"

namespace pz {

namespace {

// Mesh files and packed face art are far below this; a bigger file is not ours.
constexpr size_t MAX_SOURCE_BYTES = 64u << 20;

}  // namespace

RenderCache::RenderCache() : Node("RenderCache") {}
RenderCache::~RenderCache() = default;

void RenderCache::_enter_tree() {
    call_deferred([this] { prune_stale(); });
}

// ---- the version tag -----------------------------------------------------------------------------------

std::vector<std::string> RenderCache::model_words() {
    // The words are hashed in this order, so switching one hero's figure changes the tag and with
    // it the path of every portrait, not just that hero's.
    return {
        CatView::approved_zuzu_enabled() ? "approved_cp6" : "cp4_rollback",
        CatView::approved_dudi_enabled() ? "dudi_cp8" : "dudi_cp7_rollback",
        CatView::approved_ruv_enabled() ? "ruv_cp9" : "ruv_cp8_rollback",
        CatView::approved_dodi_enabled() ? "dodi_cp10" : "dodi_cp9_rollback",
        CatView::approved_viva_enabled() ? "viva_cp11" : "viva_cp10_rollback",
    };
}

// The order is part of the tag: moving, adding or removing a contributing entry changes the hash
// and makes all stored portraits stale.
const std::vector<std::string>& RenderCache::fingerprint_order() {
    // Code components by name (their build-time digests), packaged files by path.
    static const std::vector<std::string> order = {
        "cat_model", "legacy_face", "legacy_animal_face", "legacy_kitty_face",
        "assets/legacy_kitty/geometry.res", "assets/legacy_kitty/expressions.svg", "assets/legacy_kitty/coats.png",
        "cat_view", "render_cache", "data/models/zuzu_v126.json",
        "zuzu_reference_model", "data/models/zuzu_reference_m1.json",
        "dudi_cute_model", "data/models/dudi_cp8.json",
        "ruv_cute_model", "data/models/ruv_cp9.json",
        "dodi_cute_model", "data/models/dodi_cp10.json",
        "viva_cute_model", "data/models/viva_cp11.json",
        "data/models/dudi_v126.json", "data/models/ruv_v126.json", "data/models/dodi_v126.json",
        "data/models/viva_v126.json",
    };
    return order;
}

std::vector<std::string> RenderCache::fingerprint_sources() {
    std::vector<std::string> out;
    for (const std::string& name : fingerprint_order()) {
        // A slash marks a packaged file, as in "data/models/ruv_cp9.json"; a name without one,
        // such as "cat_view", is looked up in the component table, and an empty digest there adds
        // nothing.
        if (name.find('/') == std::string::npos) {
            for (const auto& e : portrait_sources::ENTRIES)
                if (name == e.component && e.md5[0] != '\0') out.emplace_back(e.md5);
            continue;
        }
        const io::fs::path path = io::packaged(name);
        if (path.empty() || !io::file_exists(path)) continue;
        if (auto bytes = io::read_file(path, MAX_SOURCE_BYTES)) out.push_back(std::move(*bytes));
        else log::warn_once("portrait cache: " + name + " cannot be read; it is left out of the tag");
    }
    return out;
}

std::string RenderCache::tag_of(const std::vector<std::string>& model_words, const std::vector<std::string>& sources) {
    std::string all = std::to_string(VERSION);
    for (const auto& w : model_words) all += w;
    for (const auto& s : sources) all += s;
    // With VERSION 126 the result is "126_" plus the first ten hex digits of the MD5, whose input
    // itself starts with "126".
    return strf("%d_%s", VERSION, io::md5_hex(all).substr(0, 10).c_str());
}

std::string RenderCache::compute_version_tag() { return tag_of(model_words(), fingerprint_sources()); }

std::string RenderCache::version_tag() {
    // Initialised once, so paths stay the same for the whole run even if a model selection changes
    // later; compute_version_tag would then give a different answer.
    static const std::string tag = compute_version_tag();
    return tag;
}

// ---- files ----------------------------------------------------------------------------------------------

std::filesystem::path RenderCache::dir() { return io::user_dir() / DIR; }

std::filesystem::path RenderCache::path_for(int id) {
    // Id 7 gives "animal_07_v126_" followed by the ten hex digits and ".png". prune_stale relies
    // on this prefix and ending, so the two must change together.
    return dir() / strf("animal_%02d_v%s.png", id, version_tag().c_str());
}

// A folder that does not exist yet is not blocked, since render creates it before writing.
bool RenderCache::dir_blocked() const {
    std::error_code ec;
    return std::filesystem::exists(dir(), ec) && !std::filesystem::is_directory(dir(), ec);
}

void RenderCache::prune_stale() {
    std::error_code ec;
    const io::fs::path d = dir();
    if (!std::filesystem::exists(d, ec)) return;
    if (dir_blocked()) {
        log::warn_once("portrait cache: " + d.string() + " is not a folder; portraits last this run only");
        return;
    }
    const std::string keep = "_v" + version_tag() + ".png";
    for (const auto& e : std::filesystem::directory_iterator(d, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("animal_", 0) != 0) continue;
        // Compares the end of the name with the current tag. A leftover ".png.tmp" from an
        // interrupted write ends differently, so it is deleted even when its tag is current.
        if (name.size() >= keep.size() && name.compare(name.size() - keep.size(), keep.size(), keep) == 0) continue;
        if (!io::remove_file(e.path())) log::warn("portrait cache: could not delete " + name);
    }
}

// ---- portraits ------------------------------------------------------------------------------------------

bool RenderCache::usable(const Image& image) {
    if (image.width != SIZE || image.height != CatView::height_for(SIZE)) return false;
    // Alpha is the fourth byte of each RGBA pixel, hence the start at 3 and the step of 4; one
    // pixel that is not fully transparent is enough.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 0) return true;
    return false;
}

// Const for callers, yet it fills the mutable map on a successful load. A miss is not remembered,
// so each further call for that id checks the disk again until a portrait exists.
TexturePtr RenderCache::texture(int id) const {
    if (auto it = textures.find(id); it != textures.end()) return it->second;
    const io::fs::path path = path_for(id);
    if (dir_blocked() || !io::file_exists(path)) return nullptr;
    Image image = io::load_image(path);
    // A file that does not decode or has the wrong size is rendered again.
    if (!usable(image)) return nullptr;
    TexturePtr t = Texture::from_image(std::move(image));
    textures[id] = t;
    return t;
}

// Keeps the order and any duplicates of the input.
std::vector<int> RenderCache::missing(const std::vector<int>& ids) const {
    std::vector<int> out;
    for (int id : ids)
        if (!texture(id)) out.push_back(id);
    return out;
}

TaskHandle RenderCache::request(int id) { return start_task(render(id)); }

Task RenderCache::render(int id) {
    // Counted before any early return, so requests answered from memory or by another render are
    // included; views_made counts the views actually built.
    ++render_calls;
    requested.push_back(id);
    if (texture(id)) co_return;
    // One render per id: a second request waits for the first.
    if (_busy.count(id)) {
        while (_busy.count(id)) co_await next_frame();
        // The waiter does not retry: if the first render failed, this one ends without a portrait
        // too.
        co_return;
    }
    // Without a display a view reads back nothing: no view is built.
    if (game && game->host.is_headless()) co_return;
    // Nothing suspends between the busy check and this line, so two tasks cannot both pass it for
    // one id. The early returns above come before it and leave no entry behind.
    _busy[id] = true;
    auto* view = add<CatView>("PortraitView");
    ++views_made;
    view->setup(id, Outfit{}, SIZE);
    // Painted eyes and the older face rigs show their still card face.
    if (AnimalModel* cat = view->cat; cat && (cat->has_atlas_eyes() || cat->legacy_face)) cat->pose(0.5, "card_still");
    view->set_update_mode(UpdateMode::Always);
    co_await next_frame();
    co_await frame_drawn();
    co_await frame_drawn();
    // Read only after the awaited frames have been drawn, and before the view is queued for
    // deletion.
    Image image = view->read_back();
    view->queue_free();
    // Cleared before the usability check so that a failed render also releases its waiters. No
    // await follows, so a waiter resumes only after the texture has been stored.
    _busy.erase(id);
    // A broken render (nothing at all, or every pixel transparent) is not kept.
    if (!usable(image)) co_return;
    // Encoded first, because the next line moves the pixels out of the image.
    std::string png = io::encode_png(image);
    TexturePtr t = Texture::from_image(std::move(image));
    textures[id] = t;
    const io::fs::path path = path_for(id);
    if (dir_blocked()) {
        log::warn_once("portrait cache: " + dir().string() + " is not a folder; portraits last this run only");
    } else {
        // Written beside it and moved into place, so a cut-off write never
        // leaves a half portrait under the real name.
        const io::fs::path tmp = path.string() + ".tmp";
        if (png.empty() || !io::make_dirs(dir()) || !io::write_file_synced(tmp, png) || !io::rename_file(tmp, path)) {
            io::remove_file(tmp);
            log::warn(strf("portrait cache: portrait %d could not be stored; it is rendered again next run", id));
        }
    }
    // Emitted even when the file could not be written, since the texture is held in memory; not
    // emitted for portraits already held, waiting requests or failed renders.
    rendered.emit(id);
}

void RenderCache::render(int id, std::function<void(TexturePtr)> done) { start_task(_render_then(id, std::move(done))); }

Task RenderCache::_render_then(int id, std::function<void(TexturePtr)> done) {
    co_await wait(request(id));
    // A render always ends on a later frame, even when the portrait was held.
    co_await next_frame();
    // The task returns no value, so the result is looked up again; after a failed or headless
    // render this passes null.
    if (done) done(texture(id));
}

}  // namespace pz
