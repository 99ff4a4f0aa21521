#pragma once
// Emotes and soundboard sounds. The class-level part (the two tables, the
// icons and the clips) serves the shop, the emote bar and the hub without an
// instance; an instance is one speech bubble that floats over a hero or a
// remote body for 2.4 s.
#include <array>
#include <string>
#include <string_view>

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/node.hpp"

namespace pz {

class SoundPlayer;

struct EmoteRow {
    std::string_view id, label;
    int tokens, diamonds;
};

class Emotes : public CanvasItem {
public:
    static constexpr double LIFE = 2.4;
    static constexpr int Z = 20;
    // Above its target's feet.
    static constexpr double LIFT = 105.0;
    // Clips sounding at once; a further one is not started.
    static constexpr int MAX_CLIPS = 8;
    static constexpr double SOUND_DB = -2.0, POP_DB = -8.0;

    static constexpr std::array<EmoteRow, 12> EMOTES = {{
        {"hi", "Halo!", 0, 0},     {"laugh", "Ngakak", 0, 0}, {"love", "Sayang", 0, 0},  {"angry", "Kesel!", 0, 0},
        {"cool", "Keren", 60, 0},  {"cry", "Nangis", 60, 0},  {"shock", "Kaget", 60, 0}, {"sleep", "Ngantuk", 80, 0},
        {"gg", "GG!", 0, 25},      {"fire", "Panas!", 0, 25}, {"crown", "Raja", 0, 40},  {"poop", "Iseng", 0, 30},
    }};
    static constexpr std::array<EmoteRow, 8> SOUNDS = {{
        {"honk", "Klakson Bebek", 0, 0}, {"boing", "Boing", 0, 0},   {"wkwk", "Wkwkwk", 50, 0},
        {"meow", "Meong!", 50, 0},       {"badumtss", "Ba Dum Tss", 0, 20}, {"prrt", "Prrrt", 0, 25},
        {"airhorn", "Terompet", 0, 30},  {"sirene", "Sirene", 0, 30},
    }};

    // The row of an emote or sound; [id, id, 0, 0] for an unknown id.
    static constexpr EmoteRow info(std::string_view id) {
        for (const auto& r : EMOTES)
            if (r.id == id) return r;
        for (const auto& r : SOUNDS)
            if (r.id == id) return r;
        return {id, id, 0, 0};
    }
    static constexpr bool is_sound_id(std::string_view id) {
        for (const auto& r : SOUNDS)
            if (r.id == id) return true;
        return false;
    }
    // An id of either table.
    static constexpr bool is_known_id(std::string_view id) {
        for (const auto& r : EMOTES)
            if (r.id == id) return true;
        return is_sound_id(id);
    }
    // Plays "assets/soundboard/<id>.wav" once under `parent`, outside the
    // audio director (the game's sound setting does not silence it). Only the
    // sound ids and "pop" have clips; anything else, a missing file, or
    // MAX_CLIPS already sounding plays nothing and returns null.
    static SoundPlayer* play(Node* parent, std::string_view id, double volume_db = SOUND_DB);
    // Clips started by play() that are still sounding.
    static int clips_playing();
    // The icon of `id` on `ci`, centred on `c`, for a box of side `s`.
    static void draw_icon(CanvasItem& ci, std::string_view id, Vec2 c, double s);

    // The bubble's look at an age: its pop-in scale, its opacity and the
    // radius of sound wave i (0..2).
    static double pop_scale(double age);
    static double fade(double age);
    static double wave_radius(double age, int i);

    Emotes();
    std::string kind;
    bool is_sound = false;
    NodeRef<CanvasItem> follow;
    double life = LIFE;
    double t = 0;

    void _process(double dt) override;
    void _draw() override;
};

}  // namespace pz
