#pragma once
// JourneyScreen: the current generation's world map and level list, mounted
// by the interface layer over the whole screen on the pages "worlds" and
// "levels". The layer hands it the hub, which of the two it is, the safe
// area and the level list's scroll memory (one map for the whole run, which
// the screen reads and writes), and tells it which world to focus; the
// screen reports every world the player focuses on the map.
#include <map>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Game;

class JourneyScreen : public Control {
public:
    JourneyScreen() : Control("Journey") {}
    Game* game = nullptr;
    bool levels_page = false;
    Rect2 safe_rect;
    std::map<int, double>* scroll_memory = nullptr;

    // The world shown focused when the screen opens.
    virtual void focus(int world) { focused = world; }
    // The graphics settings changed: follow them.
    virtual void configure() {}
    int focused = -1;

    Signal<int> world_focused;
};

}  // namespace pz
