/*
 * Dresses figures of skins 2 to 16 with meshes and materials from one shared library, read from
 * three packaged files. The first request loads that library under a lock, and every later one
 * gets the same result, including a null left by a failed load. Building picks a coat, an
 * expression set and mesh items by skin id, hangs them on the figure's head and tail pivots, and
 * ends with open eyes and the soft card mouth. Without a library it returns before touching the
 * figure.
 */
#include "heroes/legacy_kitty_face.hpp"

#include <algorithm>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/image.hpp"
#include "engine/io/paths.hpp"
#include "engine/view3d/node3d.hpp"

namespace pz {

namespace {

// An SVG document larger than this is not an expression atlas.
constexpr size_t MAX_ATLAS_BYTES = 1u << 20;

template <size_t N>
bool among(const std::array<int, N>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// `loaded` is kept apart from `library` because null is a valid outcome: testing the pointer alone
// would read the files and log the warning again for each new figure.
struct Slot {
    std::mutex lock;
    bool loaded = false;
    std::shared_ptr<const LegacyKittyFace::Library> library;
};

Slot& slot() {
    static Slot s;
    return s;
}

}  // namespace

// The result is both an index into `expression_sets` and the atlas row of those eyes: 14 gives 0,
// 9 gives 1, 3 gives 2. Ids outside 2 to 16 also fall through to 1, so `build` checks `covers`
// first.
int LegacyKittyFace::eye_set(int id) {
    if (among(AMBER, id)) return 0;
    if (among(COOL, id)) return 2;
    return 1;
}

bool LegacyKittyFace::striped(int id) { return among(STRIPED, id); }

LegacyKittyFace::Item LegacyKittyFace::eyes_item(const AnimalModel& figure) {
    const int id = figure.skin_id;
    // The baked glasses serve as the fallback only for a figure with an empty look; a figure with
    // a look falls back to "none".
    const std::string glasses =
        figure.choice("glasses", figure.look.empty() ? AnimalModel::baked_item(id, "glasses") : "none");
    // The patch is tested before the skin id, so skins 3 and 12 also change to the single eye
    // under a patch.
    if (glasses == "eyepatch") return SINGLE_EYE;
    return id == 3 || id == 12 ? HIGH_EYES : EYES;
}

// ---- materials ---------------------------------------------------------------------------

Material::Ptr LegacyKittyFace::_cell(std::shared_ptr<const Image> atlas, int column, int row) {
    auto m = Material::make(Color::white());
    m->albedo_texture = std::move(atlas);
    // A part's texture square lands on the middle three quarters of a
    // quarter-sized cell: the cell's margin of 1/32 is never sampled.
    m->uv_scale = {0.1875f, 0.1875f};
    // Example: column 3, row 1 starts at (0.78125, 0.28125) and ends at (0.96875, 0.46875). In the
    // 512-pixel atlas that is x 400 to 496 of a cell spanning 384 to 512, so 16 pixels stay free
    // on each side.
    m->uv_offset = {float(column) * 0.25f + 0.03125f, float(row) * 0.25f + 0.03125f};
    m->unshaded = true;
    m->alpha_scissor = true;
    m->alpha_scissor_threshold = 0.37f;
    m->cull = CullMode::None;
    // Mipmaps average neighbouring pixels; the unsampled margin gives the smaller levels some room
    // before an adjacent cell mixes in.
    m->filter = MaterialFilter::LinearMipmap;
    m->texture_repeat = false;
    return m;
}

// Tiles count along the rows from the first one. Skin 14 is tile 12, so column 0, row 3 and offset
// (0, 0.75). Unlike an atlas cell, a coat uses its whole tile with no margin.
Material::Ptr LegacyKittyFace::_coat(std::shared_ptr<const Image> sheet, int tile) {
    auto m = Material::make(Color::white());
    m->albedo_texture = std::move(sheet);
    m->uv_scale = {0.25f, 0.25f};
    m->uv_offset = {float(tile % 4) * 0.25f, float(tile / 4) * 0.25f};
    m->filter = MaterialFilter::Linear;
    m->texture_repeat = false;
    m->roughness = 0.79f;
    m->specular = 0.22f;
    return m;
}

// ---- the library -------------------------------------------------------------------------

std::shared_ptr<const LegacyKittyFace::Library> LegacyKittyFace::load_library(const std::string& geometry,
                                                                              const std::string& expressions,
                                                                              const std::string& coats,
                                                                              std::string& error) {
    // Filled step by step and returned only when every check has passed; the first failure sets
    // `error` and returns null, so callers never see a half-filled library.
    auto lib = std::make_shared<Library>();
    // The meshes, through the hero mesh loader and all its checks.
    const MeshModel model = AnimalModel::_load_v126(geometry);
    if (model.empty()) {
        error = geometry + ": " + AnimalModel::_v126_error;
        return nullptr;
    }
    // Meshes are looked up by name but stored by index, so `ITEMS` and the `Item` enum must keep
    // the same order. Texture coordinates are required because the materials made below all pick a
    // part of a larger image.
    for (int k = 0; k < ITEM_COUNT; ++k) {
        auto it = model.meshes.find(ITEMS[size_t(k)]);
        if (it == model.meshes.end() || !it->second || it->second->arrays().uvs.empty()) {
            error = geometry + ": no item " + ITEMS[size_t(k)] + " with texture coordinates";
            return nullptr;
        }
        lib->items[size_t(k)] = it->second;
    }
    // The expressions: the atlas must rasterise.
    const auto svg_path = io::packaged(expressions);
    // An unresolved path skips the read, and both cases end in the same empty optional and
    // message.
    const auto text = svg_path.empty() ? std::nullopt : io::read_file(svg_path, MAX_ATLAS_BYTES);
    if (!text) {
        error = expressions + ": missing or too large";
        return nullptr;
    }
    auto atlas = std::make_shared<const Image>(io::rasterize_svg(*text, ATLAS_SIZE, ATLAS_SIZE));
    if (atlas->empty()) {
        error = expressions + ": does not rasterise";
        return nullptr;
    }
    // The coats: a sheet of 4 x 4 square tiles.
    const auto png_path = io::packaged(coats);
    if (png_path.empty() || !io::file_exists(png_path)) {
        error = coats + ": missing";
        return nullptr;
    }
    auto sheet = std::make_shared<const Image>(io::load_image(png_path));
    // The empty test is needed by itself, since a 0 x 0 image would pass the other two. A width
    // divisible by 4 puts the quarter offsets of `_coat` on whole pixels.
    if (sheet->empty() || sheet->width != sheet->height || sheet->width % 4 != 0) {
        error = coats + ": not a sheet of 4 x 4 square tiles";
        return nullptr;
    }
    // Rows 0 to 2 are the eye sets, with columns in `EYE_STATES` order; row 3 holds the three
    // mouths in `MOUTH_STATES` order and then the stripes. Reordering either list would therefore
    // show the wrong image. These profiles carry eye materials only.
    for (int row = 0; row < 3; ++row) {
        auto set = std::make_shared<Profile>();
        for (int col = 0; col < 4; ++col) set->eyes[EYE_STATES[size_t(col)]] = _cell(atlas, col, row);
        lib->expression_sets[size_t(row)] = std::move(set);
    }
    for (int col = 0; col < 3; ++col) lib->lips[MOUTH_STATES[size_t(col)]] = _cell(atlas, col, 3);
    lib->tabby = _cell(atlas, 3, 3);
    for (int t = 0; t < int(lib->coats.size()); ++t) lib->coats[size_t(t)] = _coat(sheet, t);
    return lib;
}

namespace {

std::shared_ptr<const LegacyKittyFace::Library> load_or_say(const std::string& geometry, const std::string& expressions,
                                                            const std::string& coats) {
    std::string error;
    auto lib = LegacyKittyFace::load_library(geometry, expressions, coats, error);
    if (!lib)
        log::warn("hero figures: the classic cats' face library cannot be used (" + error +
                  "); skins 2 to 16 get primitive heads");
    return lib;
}

}  // namespace

// Loading happens while the lock is held, so a second thread waits for the first result and does
// not read the files again.
std::shared_ptr<const LegacyKittyFace::Library> LegacyKittyFace::library() {
    Slot& s = slot();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.loaded) {
        // Set before the load, so that a failed attempt is not repeated, even one that ends in an
        // exception.
        s.loaded = true;
        s.library = load_or_say(GEOMETRY, EXPRESSIONS, COATS);
    }
    return s.library;
}

// The files are read before the lock is taken, so `library` callers wait only for the swap. A
// failed reload stores null. Figures built earlier keep the old library through their own pointer.
void LegacyKittyFace::_reload(const std::string& geometry, const std::string& expressions, const std::string& coats) {
    auto lib = load_or_say(geometry, expressions, coats);
    Slot& s = slot();
    std::lock_guard<std::mutex> hold(s.lock);
    s.loaded = true;
    s.library = std::move(lib);
}

// ---- building ----------------------------------------------------------------------------

void LegacyKittyFace::build(AnimalModel& figure, const std::string&, const std::string&) {
    // The coat carries the fur and cream; the colours given are not used.
    _library = library();
    if (!_library || !covers(figure.skin_id)) return;
    const Library& lib = *_library;
    const int id = figure.skin_id;
    _profile = lib.expression_sets[size_t(eye_set(id))];
    // The index is in range only because of the `covers` check above: id 16 gives 14, the last of
    // 15 coats.
    const Material::Ptr& coat = lib.coats[size_t(id - FIRST)];
    Pivot* head = figure.head;
    _part(head, lib.items[id == 3 ? MASKED_HEAD : HEAD], coat, HEAD_NAME);
    if (figure.tail) _part(figure.tail, lib.items[TAIL], coat, "KittyTail");
    // Both ears use one mesh; only the pivots are mirrored. Side -1 sits at x -0.45 with a roll of
    // +0.18, and it enters `ears` first.
    for (int side : {-1, 1}) {
        const float s = float(side);
        Pivot* e = head->add_pivot(side < 0 ? "EarL" : "EarR", {0.45f * s, 0.43f, 0.0f});
        e->set_rotation({0, 0, -0.18f * s});
        figure.ears.push_back(e);
        _part(e, lib.items[EAR], coat, "KittyEar");
    }
    // One part carries whatever eyes the chosen item has, so `_eyes` gets a single entry.
    _eyes.push_back(_part(head, lib.items[eyes_item(figure)], _profile->eyes.at("open"), "KittyEyes"));
    if (striped(id)) _part(head, lib.items[MARKINGS], lib.tabby, "KittyTabby");
    // The mouth states share one mesh here and differ only in material.
    if (id != 3) {
        std::map<std::string, Mesh::Ptr, std::less<>> meshes;
        for (const char* st : MOUTH_STATES) meshes[st] = lib.items[MOUTH];
        add_mouths(figure, head, "KittyMouth_", meshes, lib.lips);
    } else {
        // The mask covers the mouth: no mouth part at all.
        figure.base_mouth = "card_soft";
        // Both mouth fields are set by hand because `add_mouths`, which sets them for the other
        // skins, is skipped.
        figure._mouth_now = "card_soft";
    }
    // Must name the material given to the eyes above, because `set_eyes` does nothing for a state
    // it believes is already shown.
    eye_state = "open";
}

}  // namespace pz
