#pragma once
// Collectible: a coin or a star lying in a level. Every frame of play it
// watches the player body: a coin whose meta says so flees along x while the
// player is near, and the pickup is taken when the point 25 px above the
// player's feet comes within 33 px of its bobbing centre; it then hides and
// tells the hub, which pays. It draws itself: a spinning coin or a star.
#include <string>

#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"

namespace pz {

class Game;

class Collectible : public CanvasItem {
public:
    static constexpr double REACH = 33.0;        // from the probe to the bobbing centre
    static constexpr double PROBE_HEIGHT = 25.0; // above the feet
    static constexpr double BOB = 4.0, BOB_RATE = 3.0;
    // Fleeing coins, unless their meta says otherwise.
    static constexpr double FLEE_NOTICE = 115.0, FLEE_DISTANCE = 60.0, FLEE_SPEED = 82.0;
    static constexpr double FLEE_LIMIT = 4000.0;  // bounds any meta value

    Collectible();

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

    void _process(double dt) override;
    void _draw() override;

private:
    void flee(double player_x, double dt);
};

}  // namespace pz
