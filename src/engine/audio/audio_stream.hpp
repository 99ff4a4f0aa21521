#pragma once
// AudioStream: a sound as its encoded bytes (WAV or Ogg Vorbis) with its
// format checked up front, shared by every player that plays it. Samples are
// decoded while playing, through a PcmReader of one's own, so long music costs
// its file size and not its decoded size. Loop settings belong to the stream;
// a player takes them when it starts.
//
// Creating a stream never throws and never trusts the bytes: a missing file,
// an unknown format or a malformed header gives null and one log line.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pz {

enum class AudioFormat : uint8_t { Wav, OggVorbis };

// Interleaved signed 16-bit frames from one stream; each player has its own.
class PcmReader {
public:
    virtual ~PcmReader() = default;
    // Up to `frames` frames into `out` (frames × channels samples); fewer at the
    // end, 0 at the end or on a decoding error.
    virtual int64_t read(int16_t* out, int64_t frames) = 0;
    // To a frame from the start; false when it cannot.
    virtual bool seek(int64_t frame) = 0;
};

class AudioStream {
public:
    // Largest sound file accepted.
    static constexpr size_t MAX_BYTES = 64u << 20;

    static std::shared_ptr<AudioStream> from_file(const std::filesystem::path& path);
    // `name` only labels log lines.
    static std::shared_ptr<AudioStream> from_bytes(std::string bytes, std::string_view name = "sound");
    // The same sound with loop settings of its own (the bytes stay shared).
    std::shared_ptr<AudioStream> copy() const;

    AudioFormat format() const { return format_; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    int64_t frames() const { return frames_; }
    double duration() const { return static_cast<double>(frames_) / sample_rate_; }
    const std::string& name() const { return name_; }

    // Looping: from loop_end back to loop_begin, forever; off by default.
    bool loop() const { return loop_; }
    void set_loop(bool on) { loop_ = on; }
    int64_t loop_begin() const { return loop_begin_; }
    int64_t loop_end() const { return loop_end_; }
    // Frames, clamped into the stream; an empty or reversed range means the whole stream.
    void set_loop_points(int64_t begin, int64_t end);

    std::unique_ptr<PcmReader> open_reader() const;
    // Every frame at once (tests and tools; players read as they go).
    std::vector<int16_t> decode_all() const;

private:
    AudioStream() = default;
    friend struct AudioStreamAccess;

    std::shared_ptr<const std::string> bytes_;
    std::string name_;
    AudioFormat format_ = AudioFormat::Wav;
    int channels_ = 0;
    int sample_rate_ = 0;
    int64_t frames_ = 0;
    // WAV layout
    size_t data_offset_ = 0;
    int bits_ = 16;
    bool float_samples_ = false;

    bool loop_ = false;
    int64_t loop_begin_ = 0, loop_end_ = 0;
};

}  // namespace pz
