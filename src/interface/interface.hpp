#pragma once
// The interface layer: builds the page the hub names, the HUD and the
// dialogs. This first form draws each page plainly; the toolkit-built pages
// replace it page by page.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Game;
class QvrIntro;

class Interface : public CanvasItem {
public:
    Interface();
    Game* game = nullptr;  // set before it enters the tree

    // Frees the current page and builds the one named by game->page.
    void rebuild();
    // Removes every control and dialog and forgets the page's widgets.
    void clear();
    void update_loading();
    void reveal_startup_loading();
    void apply_preview_graphics() {}
    // Closes a closable dialog; see the page rules. False when none is open.
    bool close_dialog();
    std::string modal_kind;
    void _dismiss_modal();
    void open_tutorial(const std::string& key, const std::vector<std::string>& lesson, bool diagram = true);
    void unlock_effect();
    void open_quit_dialog();
    void game_over(const std::string& reason);
    void refresh_ad_state(const std::string& note = "");
    void pulse_gameplay_star(int index);

    std::string message;  // shown by the shop pages
    std::optional<std::array<double, 4>> safe_override;
    // Action name -> the pad's rectangle on screen (viewport units); empty outside the HUD.
    std::map<std::string, Rect2> control_rects;

    QvrIntro* intro() const { return intro_; }
    int rebuild_count() const { return rebuilds_; }

    void _draw() override;

private:
    QvrIntro* intro_ = nullptr;
    int rebuilds_ = 0;
    std::string exclaim_;
    double exclaim_until_ = 0;
};

}  // namespace pz
