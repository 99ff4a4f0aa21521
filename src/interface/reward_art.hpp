#pragma once
// Two drawn pieces of the reward pages, neither taking the pointer: the
// achievement medal (grey, bronze, silver or gold, with ribbon tails; the
// gold one glows and so redraws every frame) and the currency art of the
// token exchange cards (a picture with two paler copies behind it).
#include <string>

#include "engine/ui/control.hpp"

namespace pz {

class Medal : public Control {
public:
    static Color disc_color(int tier);
    static Color ribbon_color(int tier);
    explicit Medal(int tier = 0);
    int tier = 0;  // 0 none, 1 bronze, 2 silver, 3 gold
    double t = 0;
    // The centre and radius of the disc for the widget's size.
    Vec2 centre() const;
    double radius() const;
    void _enter_tree() override;
    void _process(double dt) override;
    void _draw() override;
    void _size_changed() override { queue_redraw(); }
};

class ShopArt : public Control {
public:
    ShopArt(std::string kind = "coin", Color glow = Color::hex("ffc93c"));
    std::string kind;
    Color glow;
    void _draw() override;
    void _size_changed() override { queue_redraw(); }
};

}  // namespace pz
