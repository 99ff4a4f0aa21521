#pragma once
// Collectible: a coin or a star lying in a level. This class keeps what the
// hub gives it (kind, index, info, place) and draws itself; noticing the
// player and fleeing come with the pickup rules.
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"

namespace pz {

class Game;

class Collectible : public CanvasItem {
public:
    Collectible() : CanvasItem("Collectible") {}

    std::string kind = "coin";  // "coin" or "star"
    int index = 0;              // place in the record's `coins` or `stars`
    Game* game = nullptr;
    bool collected = false;
    double t = 0.0;
    Json info = Json::object();  // the coin's `coin_meta` entry; empty for stars
    Vec2 origin;
    bool fleeing = false;

    void setup(const std::string& pickup_kind, int pickup_index, Game* owner, const Json& meta, Vec2 at);
    bool is_star() const { return kind == "star"; }
    // The bobbing centre where it is taken.
    Vec2 centre() const;

    void _draw() override;
};

}  // namespace pz
