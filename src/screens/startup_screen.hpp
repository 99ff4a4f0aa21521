#pragma once
// StartupScreen: the title screen that follows the studio intro (family
// artwork over a paw pattern, a status card while the hub warms its caches)
// and, in level mode, the screen shown while a level's world picture loads
// (the level's card, the hero running, a back button). Both show one tip.
// It only presents: the hub decides the progress, the note and when it goes.
//
// Everything sits on a 1280 x 720 design canvas fitted into the safe area.
#include <functional>
#include <string>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Button;
class Game;
class Label;
class Logo;

class StartupScreen : public Control {
public:
    static constexpr Vec2 DESIGN{1280, 720};
    static constexpr const char* TIPS[4] = {
        "Tahan tombol lompat untuk melompat lebih tinggi.",
        "Sentuh dua rune untuk membuka gerbang.",
        "Checkpoint menyimpan titik kembali di level.",
        "Kumpulkan tiga bintang di setiap level.",
    };
    static constexpr const char* PAW_PATTERN = "assets/startup/paw_pattern.png";
    static constexpr const char* FAMILY = "assets/startup/family.png";
    static inline const Rect2 PAW_REGION{{17, 10}, {481, 326}};
    static inline const Rect2 FAMILY_REGION{{99, 46}, {759, 297}};

    // The title screen shows the first tip; a level always the same one.
    static const char* tip_for(bool level_mode, int level);
    // "50%" of 0.5; fractions are dropped (0.999 is "99%").
    static std::string percent_text(double progress);
    // The design canvas in the safe area: its scale and top-left corner.
    struct Fit {
        double scale = 1;
        Vec2 origin;
        Rect2 map(Rect2 design) const { return {origin + design.position * scale, design.size * scale}; }
    };
    static Fit fit(Rect2 safe);

    StartupScreen();

    Game* game = nullptr;
    bool level_mode = false;
    Rect2 safe_rect;  // set by the host before the screen enters the tree
    // Makes the running hero inside `parent` (level mode); the host owns the
    // preview's render profile and its pause list.
    std::function<Control*(Control* parent)> make_hero;

    // Brings the card up to date with the hub's fields; cheap when nothing changed.
    void update_progress(double dt = 0);
    // Follows a new safe area.
    void relayout(Rect2 safe);

    Label* note() const { return note_; }
    Label* percent() const { return percent_; }
    Label* tip() const { return tip_; }
    Control* bar() const { return bar_; }
    Control* card() const { return card_; }
    Button* back() const { return back_; }
    Control* hero() const { return hero_; }
    Logo* logo() const { return logo_; }
    const TexturePtr& world_picture() const { return world_; }
    double shown_progress() const { return shown_; }
    const Fit& current_fit() const { return fit_; }
    int level_index() const { return index_; }

    void _enter_tree() override;
    void _draw() override;

private:
    void build();
    void draw_bar();
    Label* text(Control* parent, const std::string& t, const Font& f, double size, Color c);
    void place(Control* c, Rect2 design);

    Font display_, body_;
    bool built_ = false;
    Fit fit_;
    int index_ = -1, world_index_ = 0;
    TexturePtr paws_, family_, world_;
    Control *card_ = nullptr, *bar_ = nullptr, *hero_ = nullptr, *hero_box_ = nullptr;
    Label *note_ = nullptr, *percent_ = nullptr, *tip_ = nullptr, *world_name_ = nullptr, *level_text_ = nullptr;
    Button* back_ = nullptr;
    Logo* logo_ = nullptr;
    double shown_ = -1;
    bool shown_active_ = false;
    std::string shown_note_;
    double dot_clock_ = 0;
    int dot_tick_ = -1;
};

}  // namespace pz
