/*
 * Fills and reads a map from packaged path to shared stream; a second keep under one path replaces
 * the first.
 */
#include "shell/preloaded_audio.hpp"

#include "engine/audio/audio_stream.hpp"

namespace pz {

void PreloadedAudio::keep(const std::string& path, std::shared_ptr<AudioStream> stream) {
    if (stream) streams_[path] = std::move(stream);
}

std::shared_ptr<AudioStream> PreloadedAudio::find(const std::string& path) const {
    auto it = streams_.find(path);
    return it == streams_.end() ? nullptr : it->second;
}

}  // namespace pz
