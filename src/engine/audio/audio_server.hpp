#pragma once
// AudioServer: the output device and the buses.
//
// Device: the null device unless open_device() is called and a real one
// opens. The null device plays nothing and keeps every player's state on the
// tree's clock, so timing rules hold in tests and on a headless server, which
// never asks for a device. open_device() probes the system first, so a machine
// without sound gets one log line and the null device, never an abort.
//
// Buses: Master, Music and SFX, each with a volume in dB (0 dB unless the game
// sets one; the engine applies no setting of its own) and a mute switch.
// Music and SFX feed Master. A player's linear gain is the product of its own,
// its bus's and the Master's (their dB add up).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/audio/audio_stream.hpp"

namespace pz {

enum class AudioBus : uint8_t { Master, Music, SFX, Count };

std::string_view bus_name(AudioBus bus);  // "Master", "Music", "SFX"
std::optional<AudioBus> bus_from_name(std::string_view name);

// At or below this a volume is silence.
constexpr double SILENT_DB = -80.0;
constexpr double MAX_DB = 24.0;
// 10^(dB/20); 0 at SILENT_DB or below; NaN counts as silence.
double db_to_linear(double db);
// 20·log10(x); SILENT_DB below 0.0001 (and for anything not a number).
double linear_to_db(double linear);

// One playing sound on a device. Players own theirs.
class AudioVoice {
public:
    virtual ~AudioVoice() = default;
    // Starts `stream` at `from_frame`, taking its loop settings as they are now.
    virtual void start(std::shared_ptr<AudioStream> stream, int64_t from_frame) = 0;
    virtual void set_paused(bool paused) = 0;
    virtual void stop() = 0;
    virtual void set_gain(double linear) = 0;
    virtual void set_pitch(double pitch) = 0;
    // The null voice's clock (the player's frame time); a real voice ignores it.
    virtual void advance(double dt) = 0;
    virtual double position() const = 0;  // seconds into the stream
    // A stream without loop that has played to its end.
    virtual bool ended() const = 0;
};

class AudioServer {
public:
    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // The one the players use.
    static AudioServer& main();

    // The real device when the system has one, else the null device (one log
    // line). True when real.
    bool open_device();
    void use_null_device();
    bool has_device() const { return real_; }
    // Whether the system would give a device now (opens and closes it; no SFML involved).
    static bool probe_device();
    // Changes whenever the device does; players make new voices then.
    uint64_t device_generation() const { return generation_; }
    std::unique_ptr<AudioVoice> make_voice() const;

    void set_bus_volume_db(AudioBus bus, double db);  // clamped to [SILENT_DB, MAX_DB]; NaN is 0 dB
    double bus_volume_db(AudioBus bus) const;
    void set_bus_mute(AudioBus bus, bool mute);
    bool is_bus_mute(AudioBus bus) const;
    // The linear gain of a bus on its way out, Master included; 0 when it or Master is muted.
    double bus_gain(AudioBus bus) const;
    // Every bus back to 0 dB, unmuted.
    void reset_buses();

private:
    struct BusState {
        double db = 0.0;
        bool mute = false;
    };
    BusState buses_[static_cast<int>(AudioBus::Count)];
    bool real_ = false;
    uint64_t generation_ = 0;
};

}  // namespace pz
