#include "shell/audio_director.hpp"

#include <algorithm>
#include <cmath>

#include "shell/progress_record.hpp"

namespace pz {

namespace {
double volume(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
}  // namespace

void AudioDirector::configure(const Settings& s) {
    master_volume = volume(s.master_volume);
    music_volume = volume(s.music_volume);
    sfx_volume = volume(s.sfx_volume);
    voice_volume = volume(s.voice_volume);
    mute = s.mute;
    music_on = s.music;
    sound_on = s.sound;
}

void AudioDirector::set_context(const std::string& c) {
    if (shut_down) return;
    if (c != context) contexts.push_back(c);
    context = c;
}

void AudioDirector::play_sfx(const std::string& name) {
    if (shut_down) return;
    played.push_back({name, next_pitch});
    next_pitch = 1.0;
}

void AudioDirector::play_voice(const std::string& species, double pitch) {
    if (shut_down) return;
    played.push_back({"voice:" + species, pitch});
}

void AudioDirector::play_step() {
    if (shut_down) return;
    played.push_back({"step", 1.0});
}

void AudioDirector::set_paused(bool p) { paused = p; }
void AudioDirector::set_focus(bool f) { focused = f; }
void AudioDirector::shutdown() { shut_down = true; }

}  // namespace pz
