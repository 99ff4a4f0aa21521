#pragma once
// Emotes and soundboard sounds: the class-level tables, and one bubble that
// floats over a hero for 2.4 s.
#include <array>
#include <string>
#include <string_view>

#include "engine/canvas/canvas_item.hpp"
#include "engine/core/node.hpp"

namespace pz {

struct EmoteRow {
    std::string_view id, label;
    int tokens, diamonds;
};

class Emotes : public CanvasItem {
public:
    static constexpr double LIFE = 2.4;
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
    static EmoteRow info(std::string_view id);
    static bool is_sound_id(std::string_view id);
    // Plays "assets/soundboard/<id>.wav" once under `parent`; nothing when the
    // id is not a plain name or the file is missing.
    static void play(Node* parent, const std::string& id, double volume_db = -2.0);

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
