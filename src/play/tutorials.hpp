#pragma once
// In-level lessons, each taught once per saved game: the controls, the
// world's gate objective and six special mechanics. At a level start the
// lessons the player has not confirmed yet pause the level and open the
// tutorial dialog; its button confirms them into the progress record.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/node.hpp"

namespace pz {

class Game;

class Tutorials : public Node {
public:
    struct Lesson {
        const char* key;
        const char* title;
        const char* text;
    };
    static const std::array<Lesson, 12> LESSONS;
    // Trap and encounter kinds with a lesson of their own; the rest teach themselves by their look.
    static constexpr std::array<const char*, 6> SPECIAL = {"reverse_control", "gravity_zone", "teleport_trap",
                                                           "reveal_platform", "timed_door", "boss"};
    static const Lesson* lesson(std::string_view key);
    static bool special(std::string_view kind);

    Tutorials() : Node("Tutorials") { set_process(true); }

    Game* game = nullptr;
    bool enabled = true;
    std::string current_id;                 // the key of the lesson on screen, "" when none
    std::vector<std::string> current_text;  // what the dialog shows: [title, text]
    bool current_diagram = false;           // ...with the animated diagram (a single lesson)
    std::vector<std::string> current_keys;  // every lesson the open dialog covers
    double last_elapsed = 999.0;            // the hub's `elapsed` at the previous frame
    bool start_seen = false;                // this level start has been looked at

    bool has_current() const { return !current_id.empty(); }
    // Confirms the open lesson; nothing without one.
    void acknowledge();
    // The lessons of the level in play that the player has not confirmed, in teaching order.
    std::vector<std::string> pending_keys() const;
    // The dialog's lesson for these keys: [title, text]; `diagram` is set for a single lesson.
    static std::vector<std::string> lesson_text(const std::vector<std::string>& keys, bool& diagram);
    // Opens the dialog of the lesson on screen again (after a cancelled quit).
    void reopen();

    void _process(double dt) override;
};

}  // namespace pz
