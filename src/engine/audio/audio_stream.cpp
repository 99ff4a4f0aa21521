/*
 * Turns WAV or Ogg Vorbis bytes into an AudioStream and reads them back as interleaved 16-bit
 * frames. from_file() ends in from_bytes(), which picks a parser by the leading magic bytes; the
 * parser fills in channels, rate and frame count, or gives a reason that is logged before null is
 * returned. open_reader() then makes a reader with a position of its own. Readers share the
 * immutable bytes through a shared_ptr, so one may outlive the stream that made it.
 */
#include "engine/audio/audio_stream.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"

namespace pz {

namespace {

constexpr int MAX_CHANNELS = 2;
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 384000;

// Each byte passes through uint8_t because a plain char may be signed: 0x80 would otherwise widen
// to 0xFFFFFF80 and set all the higher bits. The caller must have checked that at + 3 is inside
// the string.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

void reject(std::string_view name, std::string_view why) {
    // A string_view need not end in a null byte, so the lengths are passed along for %.*s.
    log::warn(strf("audio: %.*s: %.*s; it stays silent", static_cast<int>(name.size()), name.data(),
                   static_cast<int>(why.size()), why.data()));
}

// ---- Ogg Vorbis over bytes in memory --------------------------------------------------------

struct MemoryFile {
    std::shared_ptr<const std::string> bytes;
    size_t pos = 0;
};

// Works like fread(): whole items only, 0 at the end. With 10 bytes left and a size of 4, at most
// 2 items are copied and pos moves by 8.
size_t mem_read(void* ptr, size_t size, size_t count, void* source) {
    auto* f = static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    size_t left = f->bytes->size() - f->pos;
    size_t n = std::min(count, left / size);
    std::memcpy(ptr, f->bytes->data() + f->pos, n * size);
    f->pos += n * size;
    return n;
}

// The position just past the last byte is a valid target, so seeking to the end and asking
// mem_tell() gives the size. A target outside the bytes leaves pos as it was.
int mem_seek(void* source, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->pos)
                                                                   : static_cast<ogg_int64_t>(f->bytes->size());
    ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(f->bytes->size())) return -1;
    f->pos = static_cast<size_t>(to);
    return 0;
}

// Streams are capped at MAX_BYTES (64 MiB), so the position fits even a 32-bit long.
long mem_tell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

// The null entry is the close callback: the shared_ptr owns the bytes, so ov_clear() has nothing
// to close.
const ov_callbacks MEMORY_CALLBACKS = {mem_read, mem_seek, nullptr, mem_tell};

// libvorbisfile keeps the address of file_ from open() on, so an opened reader must not be moved
// or copied; open_reader() therefore hands it out by unique_ptr.
class OggReader final : public PcmReader {
public:
    // False when the bytes do not open as Vorbis.
    bool open(std::shared_ptr<const std::string> bytes) {
        file_.bytes = std::move(bytes);
        open_ = ov_open_callbacks(&file_, &vf_, nullptr, 0, MEMORY_CALLBACKS) == 0;
        if (open_) {
            vorbis_info* info = ov_info(&vf_, -1);
            channels_ = info ? info->channels : 0;
        }
        return open_;
    }
    ~OggReader() override {
        if (open_) ov_clear(&vf_);
    }
    OggVorbis_File& vf() { return vf_; }

    int64_t read(int16_t* out, int64_t frames) override {
        if (!open_ || channels_ <= 0) return 0;
        int64_t done = 0;
        // Counts over one read() call: eight bad spots are skipped, the ninth ends the call with
        // the frames decoded so far.
        int errors = 0;
        while (done < frames) {
            int section = 0;
            // In bytes, 2 per sample: 100 stereo frames still missing ask for 400. ov_read() may
            // return less than asked, hence the loop.
            long want = static_cast<long>(std::min<int64_t>((frames - done) * channels_ * 2, 1 << 16));
            // The 0, 2, 1 ask for little-endian, 16-bit, signed samples.
            long got = ov_read(&vf_, reinterpret_cast<char*>(out + done * channels_), want, 0, 2, 1, &section);
            if (got == 0) break;
            if (got < 0) {
                // A hole in the data: skip it, but give up on a stream that keeps failing.
                if (++errors > 8) break;
                continue;
            }
            vorbis_info* info = ov_info(&vf_, section);
            if (!info || info->channels != channels_) break;  // a chained stream of another shape: stop
            done += got / (2 * channels_);
        }
        return done;
    }
    bool seek(int64_t frame) override { return open_ && ov_pcm_seek(&vf_, frame) == 0; }

private:
    MemoryFile file_;
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 0;
};

// ---- WAV ------------------------------------------------------------------------------------

class WavReader final : public PcmReader {
public:
    WavReader(std::shared_ptr<const std::string> bytes, size_t data_offset, int64_t frames, int channels,
              int bits, bool float_samples)
        : bytes_(std::move(bytes)), offset_(data_offset), frames_(frames), channels_(channels),
          bits_(bits), float_(float_samples) {}

    int64_t read(int16_t* out, int64_t frames) override {
        // Near the end n shrinks to what is left, and at the end it is 0, so p stays inside the
        // sample bytes parse_wav() counted.
        int64_t n = std::clamp<int64_t>(frames_ - cursor_, 0, frames);
        const int bytes_per_sample = bits_ / 8;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes_->data()) + offset_ +
                        cursor_ * channels_ * bytes_per_sample;
        for (int64_t i = 0; i < n * channels_; ++i, p += bytes_per_sample) out[i] = sample(p);
        cursor_ += n;
        return n;
    }
    bool seek(int64_t frame) override {
        // frame == frames_ is allowed: it means the end, and the next read() returns 0.
        if (frame < 0 || frame > frames_) return false;
        cursor_ = frame;
        return true;
    }

private:
    int16_t sample(const uint8_t* p) const {
        if (float_) {
            float f;
            std::memcpy(&f, p, 4);  // little-endian hosts only, like the rest of the engine
            // clamp() would let a NaN through, and lround() has no defined result for it.
            // Infinities become silence here as well.
            if (!std::isfinite(f)) f = 0.0f;
            return static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        }
        switch (bits_) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -32768, 128 gives 0, 255
            // gives 32512.
            case 8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
            case 16: return static_cast<int16_t>(p[0] | p[1] << 8);
            // p[0] is the lowest byte and is dropped, which leaves the top 16 of the 24 bits.
            case 24: return static_cast<int16_t>(p[1] | p[2] << 8);
            default: return static_cast<int16_t>(p[2] | p[3] << 8);  // 32-bit: the top 16 bits
        }
    }

    std::shared_ptr<const std::string> bytes_;
    size_t offset_;
    int64_t frames_;
    int channels_, bits_;
    bool float_;
    int64_t cursor_ = 0;
};

}  // namespace

struct AudioStreamAccess {
    // Reads the RIFF chunks; the data chunk's size is trusted only as far as the bytes go.
    static bool parse_wav(AudioStream& s, std::string& why) {
        const std::string& b = *s.bytes_;
        // The first chunk follows the 12 bytes of "RIFF", size and "WAVE" that from_bytes() has
        // checked.
        size_t at = 12;
        bool have_fmt = false;
        int format_tag = 0, block_align = 0;
        while (at + 8 <= b.size()) {
            uint32_t id = le32(b, at), size = le32(b, at + 4);
            size_t body = at + 8;
            size_t avail = b.size() - body;
            if (id == 0x20746d66u /* "fmt " */) {
                if (size < 16 || avail < 16) { why = "short format chunk"; return false; }
                format_tag = le16(b, body);
                s.channels_ = le16(b, body + 2);
                // Capped so that the cast cannot turn negative; a rate that large then fails the
                // MAX_RATE test.
                s.sample_rate_ = static_cast<int>(std::min<uint32_t>(le32(b, body + 4), 0x7fffffff));
                block_align = le16(b, body + 12);
                s.bits_ = le16(b, body + 14);
                // 0xFFFE marks the extensible format, whose real tag is in the first two bytes of
                // the sub-format field, 24 bytes into the chunk.
                if (format_tag == 0xFFFE && size >= 26 && avail >= 26) format_tag = le16(b, body + 24);
                have_fmt = true;
            } else if (id == 0x61746164u /* "data" */) {
                // The frame count is computed from the format fields, so they must have been read
                // by now.
                if (!have_fmt) { why = "data before format"; return false; }
                if (format_tag != 1 && format_tag != 3) { why = "not PCM"; return false; }
                s.float_samples_ = format_tag == 3;
                bool bits_ok = s.float_samples_ ? s.bits_ == 32
                                                : (s.bits_ == 8 || s.bits_ == 16 || s.bits_ == 24 || s.bits_ == 32);
                if (!bits_ok) { why = "unsupported sample size"; return false; }
                if (s.channels_ < 1 || s.channels_ > MAX_CHANNELS) { why = "unsupported channel count"; return false; }
                if (s.sample_rate_ < MIN_RATE || s.sample_rate_ > MAX_RATE) { why = "implausible sample rate"; return false; }
                // 16-bit stereo must give 2 * 16 / 8 = 4. As channels and bits have passed their
                // checks, this also keeps the divisor below from being zero.
                if (block_align != s.channels_ * s.bits_ / 8) { why = "inconsistent block size"; return false; }
                s.data_offset_ = body;
                // A size beyond the end of the file is cut to the bytes present, and a partial
                // last frame is dropped: size 1000 with 402 bytes left and 4-byte frames gives 100
                // frames.
                s.frames_ = static_cast<int64_t>(std::min<size_t>(size, avail) / block_align);
                return true;
            }
            // Chunks are padded to an even size.
            size_t next = body + static_cast<size_t>(size) + (size & 1u);
            // next <= at catches a sum that wrapped around where size_t has 32 bits, so each pass
            // moves forward.
            if (next <= at || next > b.size()) break;
            at = next;
        }
        why = have_fmt ? "no sample data" : "no format chunk";
        return false;
    }

    // The last page of a whole Ogg stream carries the end-of-stream flag; a
    // file cut off anywhere after its headers would otherwise play short.
    static bool ends_stream(const std::string& b) {
        if (b.size() < 27) return false;
        // An Ogg page takes at most 27 + 255 + 255 * 255 = 65307 bytes, so the start of the last
        // page lies within the final 64 KiB.
        const size_t from = b.size() > (1u << 16) ? b.size() - (1u << 16) : 0;
        for (size_t at = b.size() - 27;; --at) {
            if (b.compare(at, 4, "OggS") == 0) {
                const auto segments = static_cast<unsigned char>(b[at + 26]);
                // A page is a 27-byte header, one length byte per segment, then the segments. Two
                // segments of 255 and 10 bytes end at at + 27 + 2 + 265. "OggS" occurring by
                // chance inside sample data is passed over unless its computed end matches the
                // file's.
                size_t end = at + 27 + segments;
                for (unsigned i = 0; i < segments && at + 27 + i < b.size(); ++i)
                    end += static_cast<unsigned char>(b[at + 27 + i]);
                // The page that ends exactly at the end of the file is the last one.
                if (end == b.size()) return (static_cast<unsigned char>(b[at + 5]) & 0x04) != 0;
            }
            // Tested before --at, because at is unsigned and would wrap below 0 in a small file.
            if (at == from) return false;
        }
    }

    static bool parse_ogg(AudioStream& s, std::string& why) {
        // Used only to read the headers and length; its destructor clears the decoder on every
        // return path, and playback opens a reader of its own.
        OggReader r;
        if (!r.open(s.bytes_)) { why = "not a Vorbis stream"; return false; }
        vorbis_info* info = ov_info(&r.vf(), -1);
        if (!info) { why = "no stream information"; return false; }
        s.channels_ = info->channels;
        s.sample_rate_ = static_cast<int>(info->rate);
        if (s.channels_ < 1 || s.channels_ > MAX_CHANNELS) { why = "unsupported channel count"; return false; }
        if (s.sample_rate_ < MIN_RATE || s.sample_rate_ > MAX_RATE) { why = "implausible sample rate"; return false; }
        ogg_int64_t total = ov_pcm_total(&r.vf(), -1);
        // ov_pcm_total() reports an error as a negative value, so this covers failure as well as
        // an empty stream.
        if (total <= 0) { why = "no sample data"; return false; }
        if (!ends_stream(*s.bytes_)) { why = "cut off before the end of the stream"; return false; }
        s.frames_ = total;
        return true;
    }
};

std::shared_ptr<AudioStream> AudioStream::from_file(const std::filesystem::path& path) {
    auto bytes = io::read_file(path, MAX_BYTES);
    if (!bytes) {
        reject(path.string(), "missing, unreadable or too large");
        return nullptr;
    }
    return from_bytes(std::move(*bytes), path.string());
}

std::shared_ptr<AudioStream> AudioStream::from_bytes(std::string bytes, std::string_view name) {
    if (bytes.size() > MAX_BYTES) {
        reject(name, "too large");
        return nullptr;
    }
    std::shared_ptr<AudioStream> s(new AudioStream());
    s->name_ = std::string(name);
    // Both tests must run before bytes is moved into the stream below.
    bool riff = bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
    bool ogg = bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0;
    s->bytes_ = std::make_shared<const std::string>(std::move(bytes));
    std::string why;
    bool ok = false;
    if (riff) {
        s->format_ = AudioFormat::Wav;
        ok = AudioStreamAccess::parse_wav(*s, why);
    } else if (ogg) {
        s->format_ = AudioFormat::OggVorbis;
        ok = AudioStreamAccess::parse_ogg(*s, why);
    } else {
        why = "neither WAV nor Ogg Vorbis";
    }
    if (ok && s->frames_ <= 0) {
        ok = false;
        why = "no sample data";
    }
    if (!ok) {
        reject(name, why);
        return nullptr;
    }
    // Looping covers the whole sound until set_loop_points() narrows it.
    s->loop_end_ = s->frames_;
    return s;
}

std::shared_ptr<AudioStream> AudioStream::copy() const {
    return std::shared_ptr<AudioStream>(new AudioStream(*this));
}

void AudioStream::set_loop_points(int64_t begin, int64_t end) {
    // Clamping comes before the comparison, so a range wholly past the end also falls back to the
    // whole stream. With 1000 frames, (200, 5000) becomes 200 to 1000, while (1500, 2000) becomes
    // 1000 to 1000 and so 0 to 1000.
    begin = std::clamp<int64_t>(begin, 0, frames_);
    end = std::clamp<int64_t>(end, 0, frames_);
    if (end <= begin) {
        begin = 0;
        end = frames_;
    }
    loop_begin_ = begin;
    loop_end_ = end;
}

// Null when the Vorbis decoder cannot be opened again; callers must check, as decode_all() does.
std::unique_ptr<PcmReader> AudioStream::open_reader() const {
    if (format_ == AudioFormat::Wav)
        return std::make_unique<WavReader>(bytes_, data_offset_, frames_, channels_, bits_, float_samples_);
    auto r = std::make_unique<OggReader>();
    if (!r->open(bytes_)) return nullptr;
    return r;
}

std::vector<int16_t> AudioStream::decode_all() const {
    std::vector<int16_t> out(static_cast<size_t>(frames_ * channels_));
    auto r = open_reader();
    if (!r) return {};
    int64_t done = 0;
    while (done < frames_) {
        int64_t got = r->read(out.data() + done * channels_, frames_ - done);
        if (got <= 0) break;
        done += got;
    }
    // Decoding may stop before frames_, so the unfilled tail is cut off.
    out.resize(static_cast<size_t>(done * channels_));
    return out;
}

}  // namespace pz
