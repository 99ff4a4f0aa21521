#pragma once
// Audio director (placeholder until the music and effects exist): it keeps
// the state that the game sets and a log of what it was asked to play, so
// tests can check the calls; it plays nothing.
#include <string>
#include <vector>

#include "engine/core/node.hpp"

namespace pz {

struct Settings;

class AudioDirector : public Node {
public:
    AudioDirector() : Node("AudioDirector") {}
    void configure(const Settings& settings);
    void set_context(const std::string& context);
    void play_sfx(const std::string& name);
    void play_voice(const std::string& species, double pitch = 1.0);
    void play_step();
    void set_paused(bool paused);
    void set_focus(bool focused);
    void shutdown();

    double next_pitch = 1.0;
    std::string context;
    bool paused = false, focused = true, shut_down = false;
    bool sound_on = true, music_on = true, mute = false;
    double master_volume = 0.85, music_volume = 0.65, sfx_volume = 0.85, voice_volume = 0.9;

    struct Played {
        std::string name;
        double pitch;
    };
    std::vector<Played> played;  // effects and voices, in order ("voice:cat")
    std::vector<std::string> contexts;
};

}  // namespace pz
