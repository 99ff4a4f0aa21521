#pragma once
// A hub playing a level of the test's own (or a packaged one), with helpers
// to step it, feed it input and read what it played, saved and drew.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/io/file.hpp"
#include "interface/interface.hpp"
#include "play/player.hpp"
#include "shell/audio_director.hpp"
#include "shell/game_fixture.hpp"
#include "shell/level_fixture.hpp"

namespace pz::testing {

struct PlayRig {
    // `levels`: the story levels of the package (numbered from 01); null
    // keeps the packaged ones.
    explicit PlayRig(const Json& levels = Json(), std::vector<std::string> args = {"--test-host"}) {
        if (!levels.is_null()) data.set_levels(levels);
        rig = std::make_unique<GameRig>(std::move(args));
        g = rig->game;
        // Every save of the progress record is counted (each writes its
        // temporary file once), on whichever thread writes it.
        g->store.set_writer([this](const std::filesystem::path& path, std::string_view bytes) {
            if (path.filename() == g->store.save_path.filename().string() + ".tmp") ++writes;
            return io::write_file_synced(path, bytes);
        });
    }

    DataRoot data;
    std::unique_ptr<GameRig> rig;
    Game* g = nullptr;
    std::atomic<int> writes{0};

    void start(int index = 0) {
        g->start_level(index);
        rig->run(1);
    }
    // Saves handed to the store's writer thread are on the disk when a run returns.
    void run(int frames) {
        rig->run(frames);
        g->store.wait_for_saves();
    }
    void run_seconds(double s) {
        rig->run_seconds(s);
        g->store.wait_for_saves();
    }
    ZempPlayer& player() const { return *g->player; }

    // Puts the player's feet at `at` (shown there at once) and lets one tick see it.
    void place(Vec2 at) {
        g->player->teleport(at);
        g->player->velocity = {};
        run(1);
    }
    // Runs until the death pose has ended (the respawn or the out-of-lives state).
    void finish_death() {
        for (int i = 0; i < 120 && g->player && g->player->is_dying() && !g->exhausted; ++i) run(1);
    }

    // Effect names played, in order; `prefix` keeps only those that start with it.
    std::vector<std::string> sounds(const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (const auto& p : g->audio->played)
            if (p.name.rfind(prefix, 0) == 0) out.push_back(p.name);
        return out;
    }
    int count_sound(const std::string& name) const {
        auto s = sounds();
        return static_cast<int>(std::count(s.begin(), s.end(), name));
    }
    double last_pitch(const std::string& name) const {
        for (auto it = g->audio->played.rbegin(); it != g->audio->played.rend(); ++it)
            if (it->name == name) return it->pitch;
        return -1;
    }

    // The saved record as it is on disk now.
    Json saved() const {
        auto j = io::read_json_file(g->store.save_path);
        return j ? *j : Json::object();
    }

    // Input as the platform delivers it (dispatched with the next frame).
    static void key(Key k, bool down) { Input::main().push_key(k, down); }
    static void tap_key(Key k) {
        key(k, true);
        key(k, false);
    }
    static void finger(InputEventKind kind, int index, Vec2 at) { Input::main().push_touch(kind, index, at); }

    // The centre of a HUD pad on screen.
    Vec2 pad_centre(const std::string& action) const {
        auto r = g->ui->control_rect(action);
        return r ? r->center() : Vec2{-1, -1};
    }

    // Texts the interface shows now.
    bool shows(const std::string& text) const {
        auto t = g->ui->shown_texts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
};

// Children of the world of one type, in tree order.
template <class T>
std::vector<T*> world_nodes(const Game& g) {
    std::vector<T*> out;
    for (const auto& c : g.world->children())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// Texts floating in the world now.
inline std::vector<std::string> floating_texts(const Game& g) {
    std::vector<std::string> out;
    for (const auto& c : g.world->children())
        if (c->has_meta("text") && !c->is_queued_for_deletion()) out.push_back(c->get_meta<std::string>("text"));
    return out;
}

}  // namespace pz::testing
