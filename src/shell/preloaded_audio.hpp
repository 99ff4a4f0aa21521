#pragma once
// The sounds and music the splash warm-up loaded, kept by the hub for the
// whole run under their packaged paths, so that whoever plays them later
// takes the decoded stream from memory instead of reading the file again.
#include <map>
#include <memory>
#include <string>

namespace pz {

class AudioStream;

class PreloadedAudio {
public:
    // Keeps `stream` under `path` ("assets/audio_v2/sfx_coin.wav"); a null stream is not kept.
    void keep(const std::string& path, std::shared_ptr<AudioStream> stream);
    // The stream kept under `path`, or null.
    std::shared_ptr<AudioStream> find(const std::string& path) const;
    size_t size() const { return streams_.size(); }

private:
    std::map<std::string, std::shared_ptr<AudioStream>, std::less<>> streams_;
};

}  // namespace pz
