#pragma once
// LevelTeaser: the level preview's picture. A small schematic map of a
// level's opening stretch (platforms, coins, stars, traps and the start)
// drawn from its record over the world's picture, with the rest of the level
// hidden behind a violet veil marked "???". It takes no pointer input.
#include <memory>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/io/json.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class AssetDepot;

class LevelTeaser : public Control {
public:
    static constexpr double MIN_SHOWN = 1250;   // level units shown at least
    static constexpr double SHOWN_SHARE = 0.43;  // ... or this share of a long level
    static constexpr double VEIL_FROM = 0.79;    // the veil covers the box from here
    static constexpr double PLAYFIELD = 720;
    static inline const Color SKY = Color::hex("cfe9ff");
    static inline const Color LIGHT = Color::hex("f4d28d");
    static inline const Color SAND = Color::hex("f4dfba");
    static inline const Color VEIL = Color::hex("8a6cff").with_alpha(0.7f);

    LevelTeaser();

    AssetDepot* depot = nullptr;
    std::shared_ptr<const Json> level;  // set before it enters the tree

    // The level length shown: the whole of a short level, else
    // max(MIN_SHOWN, SHOWN_SHARE of it).
    static double cutoff(double level_width);
    int world() const;
    // Where a level point lands in a box of `box` size.
    struct Mapping {
        double s = 0;
        Vec2 origin;
        Vec2 at(double x, double y) const { return {origin.x + x * s, origin.y + y * s}; }
    };
    Mapping mapping(Vec2 box) const;
    bool has_picture() const { return picture_ != nullptr; }

    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;
    void _size_changed() override { queue_redraw(); }

private:
    bool empty() const;
    std::string picture_path() const;
    TexturePtr picture_;
    Font font_;
};

}  // namespace pz
