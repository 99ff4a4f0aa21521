#pragma once
// AudioPlayer: a node that plays one stream on a bus. SoundPlayer and
// MusicPlayer are the same player starting on the SFX and the Music bus.
//
// Players keep running while the tree is paused (their process mode is Always
// unless the game sets another; a player that then stops with the tree also
// holds its sound). On the null device the position moves with the tree's
// frame time, times the pitch: a stream without loop "plays" for its duration
// ÷ pitch, then `finished` is emitted once and playing() turns false. A
// looping stream never finishes.
//
// A player without a stream (a sound that was missing or malformed) plays
// nothing and emits nothing; the stream's loading already logged why.
#include <memory>
#include <string>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class AudioPlayer : public Node {
public:
    explicit AudioPlayer(std::string name = "AudioPlayer", AudioBus bus = AudioBus::SFX);
    ~AudioPlayer() override;

    // Stops what plays; null clears the stream.
    void set_stream(std::shared_ptr<AudioStream> stream);
    const std::shared_ptr<AudioStream>& stream() const { return stream_; }

    // (Re)starts from `from_seconds` (clamped into the stream), unpaused.
    void play(double from_seconds = 0.0);
    // A paused player still counts as playing; resume() goes on where it was.
    void pause();
    void resume();
    bool is_paused() const { return paused_; }
    void stop();
    bool playing() const { return playing_; }

    double position() const;  // seconds into the stream (where it stopped or finished, too)
    void seek(double seconds);  // while playing; otherwise it sets where play(position()) would start

    void set_volume_db(double db);  // clamped to [SILENT_DB, MAX_DB]; NaN is 0 dB
    double volume_db() const { return volume_db_; }
    void set_pitch(double pitch);  // clamped to 0.01..16; NaN, 0 or negative is 1
    double pitch() const { return pitch_; }
    void set_bus(AudioBus bus);
    AudioBus bus() const { return bus_; }

    // The linear gain it plays at now: its own, its bus's and the Master's.
    double effective_gain() const;

    Signal<> finished;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;
    void _notification(int what) override;

private:
    void ensure_voice();
    void apply_hold();
    void sync_gain();

    std::shared_ptr<AudioStream> stream_;
    std::unique_ptr<AudioVoice> voice_;
    uint64_t voice_generation_ = 0;
    AudioBus bus_;
    double volume_db_ = 0.0;
    double pitch_ = 1.0;
    double stopped_at_ = 0.0;  // position while no voice runs
    bool playing_ = false;
    bool paused_ = false;
    bool held_ = false;  // out of the tree, or stopped with a paused tree
};

class SoundPlayer : public AudioPlayer {
public:
    explicit SoundPlayer(std::string name = "SoundPlayer") : AudioPlayer(std::move(name), AudioBus::SFX) {}
};

class MusicPlayer : public AudioPlayer {
public:
    explicit MusicPlayer(std::string name = "MusicPlayer") : AudioPlayer(std::move(name), AudioBus::Music) {}
};

}  // namespace pz
