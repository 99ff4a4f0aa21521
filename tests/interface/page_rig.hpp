#pragma once
// A hub in its lobby (straight from the command line, tutorials off) with
// helpers to press the interface's buttons and read what it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "multiplayer/emotes.hpp"
#include "shell/audio_director.hpp"
#include "shell/game_fixture.hpp"

namespace pz::testing {

struct PageRig : GameRig {
    explicit PageRig(std::vector<std::string> args = {"--test-host"}) : GameRig(std::move(args)) {}
    Game& g() { return *game; }
    Interface& ui() { return *game->ui; }
    Button* button(const std::string& text) { return ui().find_button(text); }
    void press(const std::string& text) {
        Button* b = button(text);
        ASSERT_NE(b, nullptr) << "no button " << text;
        b->activate();
    }
    std::string text_of(const char* ref) {
        auto* l = dynamic_cast<Label*>(ui().ref(ref));
        return l ? l->text() : "<none>";
    }
    bool shows(const std::string& text) {
        auto t = ui().shown_texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // The HUD of a level page without building a level.
    void hud(int level_index, bool race = false) {
        g().level_index = level_index;
        g().race_mode = race;
        g().page = "game";
        ui().rebuild();
    }
    void start_first_level() {
        game->start_level(0);
        ASSERT_TRUE(game->playing) << "level 1 did not start";
        ASSERT_EQ(game->page, "game");
    }
    int bubbles() const {
        int n = 0;
        for (const auto& c : game->world->children())
            if (dynamic_cast<Emotes*>(c.get())) ++n;
        return n;
    }
    bool played(const std::string& name) const {
        const auto& p = game->audio->played;
        return std::any_of(p.begin(), p.end(), [&](const AudioDirector::Played& x) { return x.name == name; });
    }
};

}  // namespace pz::testing
