/*
 * Keeps the bus volumes and mutes and makes voices of two kinds: one heard through SFML, one that
 * only counts frame time. Both answer the same calls and fold positions past a loop's end with the
 * same arithmetic, so a player need not know which it holds. SFML reads samples on its own thread,
 * which has to be stopped before a voice's reader or buffer is replaced. Switching devices changes
 * the generation number and the kind of voice made next; voices already handed out stay as they
 * are until their holder replaces them.
 */
#include "engine/audio/audio_server.hpp"

#include <SFML/Audio/SoundStream.hpp>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/log.hpp"

namespace pz {

namespace {

// Indexed by the AudioBus value in both directions, so the order must follow the enum.
constexpr std::array<std::string_view, 3> BUS_NAMES = {"Master", "Music", "SFX"};

// Loop settings as a voice took them at its start.
struct LoopSpan {
    bool on = false;
    int64_t begin = 0, end = 0;

    // Taken as a copy, so the streaming thread works from fixed values. An empty or reversed span
    // counts as no loop, which also keeps the divisor in fold() above zero.
    static LoopSpan of(const AudioStream& s) {
        LoopSpan l;
        l.on = s.loop() && s.loop_end() > s.loop_begin();
        l.begin = s.loop_begin();
        l.end = s.loop_end();
        return l;
    }
    // Where `linear` frames of playback from the start land in the stream.
    double fold(double linear) const {
        // What lies before the loop's begin is passed once. With a loop from 1000 to 3000, linear
        // frame 3500 lands on 1500, and 7200 on 1000 + 4200 mod 2000 = 1200.
        if (!on || linear < static_cast<double>(end)) return linear;
        double span = static_cast<double>(end - begin);
        return static_cast<double>(begin) + std::fmod(linear - static_cast<double>(end), span);
    }
};

// Plays nothing; the position moves with the frame time it is given.
class NullVoice final : public AudioVoice {
public:
    void start(std::shared_ptr<AudioStream> stream, int64_t from_frame) override {
        stream_ = std::move(stream);
        ended_ = false;
        paused_ = false;
        playing_ = stream_ != nullptr;
        if (!stream_) return;
        loop_ = LoopSpan::of(*stream_);
        frame_ = static_cast<double>(std::clamp<int64_t>(from_frame, 0, stream_->frames()));
        // Starting at the very end, or on an empty stream, ends a stream without loop at once.
        check_end();
    }
    void set_paused(bool paused) override { paused_ = paused; }
    void stop() override {
        playing_ = false;
        ended_ = false;
    }
    void set_gain(double) override {}
    void set_pitch(double pitch) override { pitch_ = pitch; }
    void advance(double dt) override {
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // times.
        if (!playing_ || paused_ || !(dt > 0.0) || !std::isfinite(dt)) return;
        // At 44100 Hz and pitch 2, half a second moves 0.5 * 2 * 44100 = 44100 frames.
        frame_ = loop_.fold(frame_ + dt * pitch_ * stream_->sample_rate());
        check_end();
    }
    double position() const override {
        return stream_ ? frame_ / stream_->sample_rate() : 0.0;
    }
    bool ended() const override { return ended_; }

private:
    void check_end() {
        // The tolerance absorbs the rounding of frame times that add up to the duration.
        if (!loop_.on && frame_ >= static_cast<double>(stream_->frames()) - 1e-6 * stream_->sample_rate()) {
            // Snapped to the full length, so the final position is the exact duration and not a
            // rounded sum.
            frame_ = static_cast<double>(stream_->frames());
            playing_ = false;
            ended_ = true;
        }
    }

    std::shared_ptr<AudioStream> stream_;
    LoopSpan loop_;
    double frame_ = 0.0;
    double pitch_ = 1.0;
    bool playing_ = false, paused_ = false, ended_ = false;
};

// A voice on the real device: SFML pulls the samples on its streaming thread.
// The main thread touches the reader only while that thread is stopped.
class SfmlVoice final : public AudioVoice, private sf::SoundStream {
public:
    // Members are destroyed before base classes, so leaving the stop to the base destructor would
    // come too late.
    ~SfmlVoice() override {
        // Joins the streaming thread before the reader it reads goes away.
        sf::SoundStream::stop();
    }

    void start(std::shared_ptr<AudioStream> stream, int64_t from_frame) override {
        // The streaming thread has to be out before the reader, buffer and loop below are
        // replaced.
        sf::SoundStream::stop();
        started_ = false;
        stream_ = std::move(stream);
        reader_ = stream_ ? stream_->open_reader() : nullptr;
        if (!reader_) return;
        loop_ = LoopSpan::of(*stream_);
        rate_ = stream_->sample_rate();
        channels_ = stream_->channels();
        // A twentieth of a second per chunk, but at least 512 frames: 2205 at 44100 Hz, while 8000
        // Hz would give 400 and gets 512.
        chunk_frames_ = std::max(512, rate_ / 20);
        buffer_.assign(static_cast<size_t>(chunk_frames_ * channels_), 0);
        initialize(static_cast<unsigned>(channels_), static_cast<unsigned>(rate_));
        cursor_ = 0;
        started_ = true;
        play();
        from_frame = std::clamp<int64_t>(from_frame, 0, stream_->frames());
        // Frame 22050 at 44100 Hz becomes 500000 microseconds, which onSeek() turns back into
        // 22050. Both divisions round down, so a position can land one frame early.
        if (from_frame > 0) setPlayingOffset(sf::microseconds(from_frame * 1000000 / rate_));
    }
    void set_paused(bool paused) override {
        if (!started_) return;
        if (paused && getStatus() == sf::SoundSource::Playing) pause();
        // Only a paused stream is resumed; play() on one that has run out would start it over.
        if (!paused && getStatus() == sf::SoundSource::Paused) play();
    }
    void stop() override {
        started_ = false;
        sf::SoundStream::stop();
    }
    // Players set these every frame; the device hears only changes.
    void set_gain(double linear) override {
        // SFML's full volume is 100, so a gain of 0.5 becomes 50. The cap applies to the product
        // of player, bus and Master gains.
        auto volume = static_cast<float>(std::clamp(linear, 0.0, db_to_linear(MAX_DB)) * 100.0);
        if (volume != volume_) setVolume(volume_ = volume);
    }
    void set_pitch(double pitch) override {
        if (static_cast<float>(pitch) != pitch_) setPitch(pitch_ = static_cast<float>(pitch));
    }
    void advance(double) override {}
    double position() const override {
        if (!started_ || rate_ <= 0) return 0.0;
        // The device's offset runs on through the loops, so it is folded back into the stream
        // here.
        double linear = static_cast<double>(getPlayingOffset().asMicroseconds()) * rate_ / 1e6;
        return loop_.fold(linear) / rate_;
    }
    // started_ is cleared by stop(), so only a stream that stopped by itself counts as ended.
    bool ended() const override { return started_ && getStatus() == sf::SoundSource::Stopped; }

private:
    // Runs on SFML's streaming thread and fills one chunk, across the loop seam if need be. With a
    // loop from 1000 to 3000, a chunk of 2205 and the cursor at 2500, it reads 500 frames, seeks
    // to 1000 and reads 1705 more, leaving the cursor at 2705. Returning false ends the stream
    // after the samples already filled.
    bool onGetData(Chunk& data) override {
        int64_t filled = 0;
        bool more = true;
        while (filled < chunk_frames_) {
            if (loop_.on && cursor_ >= loop_.end) {
                if (!reader_->seek(loop_.begin)) { more = false; break; }
                cursor_ = loop_.begin;
            }
            int64_t want = chunk_frames_ - filled;
            // Stops the read at the loop's end, so no frame beyond it is heard.
            if (loop_.on) want = std::min(want, loop_.end - cursor_);
            int64_t got = reader_->read(buffer_.data() + filled * channels_, want);
            if (got <= 0) { more = false; break; }
            cursor_ += got;
            filled += got;
        }
        data.samples = buffer_.data();
        // SFML counts samples over all channels, not frames.
        data.sampleCount = static_cast<std::size_t>(filled * channels_);
        return more && filled > 0;
    }
    void onSeek(sf::Time offset) override {
        int64_t frame = std::max<int64_t>(0, offset.asMicroseconds() * rate_ / 1000000);
        // The cursor moves only if the reader did, so the two stay in step.
        if (reader_ && reader_->seek(frame)) cursor_ = frame;
    }

    std::shared_ptr<AudioStream> stream_;
    std::unique_ptr<PcmReader> reader_;
    std::vector<int16_t> buffer_;
    LoopSpan loop_;
    int rate_ = 0, channels_ = 0, chunk_frames_ = 0;
    int64_t cursor_ = 0;
    float volume_ = 100.0f, pitch_ = 1.0f;  // as SFML starts them
    bool started_ = false;
};

}  // namespace

std::string_view bus_name(AudioBus bus) {
    auto i = static_cast<size_t>(bus);
    return i < BUS_NAMES.size() ? BUS_NAMES[i] : std::string_view("Master");
}

std::optional<AudioBus> bus_from_name(std::string_view name) {
    for (size_t i = 0; i < BUS_NAMES.size(); ++i) {
        if (BUS_NAMES[i] == name) return static_cast<AudioBus>(i);
    }
    return std::nullopt;
}

double db_to_linear(double db) {
    // At or below the silence level the gain is exactly zero, not a tiny remainder.
    if (!(db > SILENT_DB)) return 0.0;  // NaN lands here too
    return std::pow(10.0, std::min(db, MAX_DB) / 20.0);
}

double linear_to_db(double linear) {
    // 0.0001 is -80 dB. Zero, negative values and NaN fail the comparison too, so they never reach
    // the logarithm.
    if (!(linear >= 0.0001)) return SILENT_DB;
    return std::min(20.0 * std::log10(linear), MAX_DB);
}

AudioServer::AudioServer() = default;
AudioServer::~AudioServer() = default;

AudioServer& AudioServer::main() {
    static AudioServer server;
    return server;
}

bool AudioServer::probe_device() {
    // Asked of OpenAL directly: SFML reports a missing device only by printing
    // an error for every sound it is then asked to play.
    void* lib = dlopen("libopenal.so.1", RTLD_NOW | RTLD_LOCAL);
    // A missing library counts as a missing device.
    if (!lib) return false;
    using OpenFn = void* (*)(const char*);
    using CloseFn = char (*)(void*);
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "alcOpenDevice"));
    auto close = reinterpret_cast<CloseFn>(dlsym(lib, "alcCloseDevice"));
    bool ok = false;
    if (open && close) {
        if (void* device = open(nullptr)) {
            ok = true;
            close(device);
        }
    }
    // Comes last, as the two function pointers may not be called once the library is unloaded.
    dlclose(lib);
    return ok;
}

bool AudioServer::open_device() {
    if (real_) return true;
    if (!probe_device()) {
        log::warn("audio: no output device; sounds keep time without being heard");
        return false;
    }
    real_ = true;
    // Players compare this number with the one they stored and remake their voice when it differs.
    // Calls that change nothing return earlier, so they cause no restarts.
    ++generation_;
    return true;
}

void AudioServer::use_null_device() {
    if (!real_) return;
    real_ = false;
    ++generation_;
}

std::unique_ptr<AudioVoice> AudioServer::make_voice() const {
    if (real_) return std::make_unique<SfmlVoice>();
    return std::make_unique<NullVoice>();
}

void AudioServer::set_bus_volume_db(AudioBus bus, double db) {
    if (bus >= AudioBus::Count) return;
    // Clamping would let NaN through, so it is replaced first.
    if (std::isnan(db)) db = 0.0;
    buses_[static_cast<int>(bus)].db = std::clamp(db, SILENT_DB, MAX_DB);
}

double AudioServer::bus_volume_db(AudioBus bus) const {
    return bus < AudioBus::Count ? buses_[static_cast<int>(bus)].db : 0.0;
}

void AudioServer::set_bus_mute(AudioBus bus, bool mute) {
    if (bus < AudioBus::Count) buses_[static_cast<int>(bus)].mute = mute;
}

bool AudioServer::is_bus_mute(AudioBus bus) const {
    return bus < AudioBus::Count && buses_[static_cast<int>(bus)].mute;
}

// Multiplies the bus's own gain by the Master's: both at -20 dB give 0.1 * 0.1 = 0.01. The Master
// itself is counted once, and its mute silences the other buses. Muting leaves the stored volume
// alone, so unmuting brings it back.
double AudioServer::bus_gain(AudioBus bus) const {
    if (bus >= AudioBus::Count) bus = AudioBus::Master;
    const BusState& master = buses_[static_cast<int>(AudioBus::Master)];
    if (master.mute) return 0.0;
    double gain = db_to_linear(master.db);
    if (bus != AudioBus::Master) {
        const BusState& own = buses_[static_cast<int>(bus)];
        if (own.mute) return 0.0;
        gain *= db_to_linear(own.db);
    }
    return gain;
}

void AudioServer::reset_buses() {
    for (auto& b : buses_) b = BusState{};
}

}  // namespace pz
