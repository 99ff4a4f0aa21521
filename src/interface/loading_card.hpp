#pragma once
// LoadingCard: the title screen (page "splash") and the level loading screen
// (page "loading"). It paints the night-sky backdrop and keeps the status
// card (note, percentage, bar) in step with the hub's loading fields; the
// interface builds its texts and buttons into it.
#include <string>

#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class Game;
class Label;

class LoadingCard : public Control {
public:
    static constexpr const char* TIPS[4] = {
        "Tahan tombol lompat untuk melompat lebih tinggi.",
        "Sentuh dua rune untuk membuka gerbang.",
        "Checkpoint menyimpan titik kembali di level.",
        "Kumpulkan tiga bintang di setiap level.",
    };
    // The tip of the title screen (-1) or of a level: the same level always shows the same tip.
    static const char* tip_for(int level);
    // "50%" of 0.5; the moving dots ("•", "••", "•••") while indeterminate.
    static std::string percent_text(double progress);

    LoadingCard();
    Game* game = nullptr;
    bool level_mode = false;
    bool motion = true;
    int world = 0;       // the level's world (level mode)
    TexturePtr picture;  // its world picture, drawn on the left half once loaded

    // Parts the interface made; the card keeps them current.
    void bind(Label* note, Label* percent, Control* bar);
    // Reads the hub's loading fields; cheap when nothing changed.
    void update_progress(double dt = 0);
    double shown_progress() const { return shown_; }

    void _draw() override;

private:
    void draw_bar();
    NodeRef<Label> note_, percent_;
    NodeRef<Control> bar_;
    double shown_ = -1;
    bool shown_active_ = false;
    std::string shown_note_;
    double dot_clock_ = 0;
    int dot_tick_ = -1;
};

}  // namespace pz
