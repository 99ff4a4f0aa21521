#pragma once
// LegacyKittyFace: the older face rig of the classic tabby cats (skins 2 to
// 16). Head, ears, tail, eyes, mouth and stripes are items of a packaged mesh
// library fitted to the classic head, so hats and glasses sit as they always
// did; the coats come from a packaged sheet of tiles and the expressions from
// a packaged image atlas. When the library cannot be used, these skins keep
// the builder's primitive head.
#include <array>
#include <memory>
#include <string>

#include "heroes/cat_model.hpp"
#include "heroes/legacy_face.hpp"

namespace pz {

class LegacyKittyFace : public LegacyFace {
public:
    static constexpr int FIRST = 2, LAST = 16;
    static constexpr const char* GEOMETRY = "assets/legacy_kitty/geometry.res";
    static constexpr const char* EXPRESSIONS = "assets/legacy_kitty/expressions.svg";
    static constexpr const char* COATS = "assets/legacy_kitty/coats.png";

    // The library's items, in its index order.
    enum Item { HEAD, EAR, TAIL, EYES, HIGH_EYES, SINGLE_EYE, MOUTH, MARKINGS, MASKED_HEAD, ITEM_COUNT };
    static constexpr std::array<const char*, ITEM_COUNT> ITEMS = {
        "HEAD", "EAR", "TAIL", "EYES", "HIGH_EYES", "SINGLE_EYE", "MOUTH", "MARKINGS", "MASKED_HEAD"};

    // Eye sets by palette (the rest, 4, 9 and 10, use set 1) and the skins with tabby stripes.
    static constexpr std::array<int, 4> AMBER = {2, 5, 8, 14};
    static constexpr std::array<int, 8> COOL = {3, 6, 7, 11, 12, 13, 15, 16};
    static constexpr std::array<int, 3> STRIPED = {5, 8, 14};
    // The expression atlas is rasterised at this size: 4 x 4 cells of 128 pixels.
    static constexpr int ATLAS_SIZE = 512;

    static bool covers(int id) { return id >= FIRST && id <= LAST; }
    static int eye_set(int id);
    static bool striped(int id);
    // The eye item a figure shows: one eye under an eye patch, set high on 3 and 12.
    static Item eyes_item(const AnimalModel& figure);

    // What every kitty figure shares, made once from the packaged files.
    struct Library {
        std::array<Mesh::Ptr, ITEM_COUNT> items;
        std::array<std::shared_ptr<const Profile>, 3> expression_sets;  // eyes by state, per eye set
        std::map<std::string, Material::Ptr, std::less<>> lips;         // by mouth state
        Material::Ptr tabby;
        std::array<Material::Ptr, LAST - FIRST + 1> coats;  // by id - 2
    };
    // Reads and checks the three files (relative to the data root); null with
    // the reason in `error` when one is missing or damaged.
    static std::shared_ptr<const Library> load_library(const std::string& geometry, const std::string& expressions,
                                                       const std::string& coats, std::string& error);
    // The packaged library, loaded on first use; null (with one log line) when it cannot be used.
    static std::shared_ptr<const Library> library();
    // Loads the class's library again, from these files (tests).
    static void _reload(const std::string& geometry = GEOMETRY, const std::string& expressions = EXPRESSIONS,
                        const std::string& coats = COATS);

    // An atlas cell: the central three quarters of cell (column, row).
    static Material::Ptr _cell(std::shared_ptr<const Image> atlas, int column, int row);
    // The coat of tile t (id - 2) of the sheet.
    static Material::Ptr _coat(std::shared_ptr<const Image> sheet, int tile);

    void build(AnimalModel& figure, const std::string& fur, const std::string& cream) override;

private:
    std::shared_ptr<const Library> _library;  // kept while the figure's parts use it
};

}  // namespace pz
