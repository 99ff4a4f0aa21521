/*
 * Builds complete sound files as byte strings, so a test can hand them to a decoder without
 * touching the disk. The WAV side collects sample bytes first and writes the header afterwards,
 * because two header fields need the data size. The Ogg side pushes the same sine through the
 * encoder in blocks, moving packets into pages and pages into the result. Both tones use the same
 * frequency, amplitude and frame count.
 */
#pragma once
// Sounds made in memory for the tests: WAV in any sample layout the engine
// reads, and Ogg Vorbis through the encoder library.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pz::test {

// Low byte first, as RIFF requires; bits above the sixteenth are dropped.
inline void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A WAV whose samples are `samples` (interleaved, -1..1), stored as `bits`
// integers or as 32-bit floats.
inline std::string wav_of(const std::vector<double>& samples, int channels, int rate, int bits = 16,
                          bool floats = false) {
    // With `floats` set, `bits` must be passed as 32: four bytes go out per sample regardless,
    // while the header is computed from `bits`.
    std::string data;
    for (double x : samples) {
        if (floats) {
            float f = static_cast<float>(x);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            put32(data, u);
            continue;
        }
        // Full scale is symmetric: at 16 bits, 1 becomes 32767 and -1 becomes -32767. Nothing
        // clamps, so the input must stay in range.
        int64_t full = static_cast<int64_t>(std::llround(x * ((1LL << (bits - 1)) - 1)));
        // 8-bit WAV is unsigned with silence at 128, so -1 is stored as 1 and 1 as 255.
        if (bits == 8) data += static_cast<char>(static_cast<uint8_t>(full + 128));
        for (int b = 0; b < bits / 8 && bits > 8; ++b) data += static_cast<char>((full >> (8 * b)) & 0xff);
    }
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    put32(w, static_cast<uint32_t>(36 + data.size()));
    w += "WAVE";
    w += "fmt ";
    put32(w, 16);
    put16(w, floats ? 3 : 1);
    put16(w, static_cast<uint32_t>(channels));
    put32(w, static_cast<uint32_t>(rate));
    put32(w, static_cast<uint32_t>(rate * channels * bits / 8));
    put16(w, static_cast<uint32_t>(channels * bits / 8));
    put16(w, static_cast<uint32_t>(bits));
    w += "data";
    put32(w, static_cast<uint32_t>(data.size()));
    return w + data;
}

// `seconds` of a quiet 440 Hz tone.
inline std::string tone_wav(double seconds, int rate = 22050, int channels = 1) {
    auto frames = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<double> s(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[i * channels + c] = 0.25 * std::sin(i * 2 * M_PI * 440.0 / rate);
    return wav_of(s, channels, rate);
}

inline std::string tone_ogg(double seconds, int rate = 22050, int channels = 1) {
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) return {};
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    // The three headers must lead the stream in this order, and the flush below ends their page so
    // that audio starts on a fresh one.
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page og;
    auto page = [&] {
        out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
        out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
    };
    while (ogg_stream_flush(&os, &og)) page();
    // Takes every block the encoder has ready; pageout yields only full pages, so a remainder
    // waits in `os` for the final flush.
    auto drain = [&] {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) page();
            }
        }
    };
    long frames = std::lround(seconds * rate);
    for (long at = 0; at < frames;) {
        long n = std::min(1024L, frames - at);
        float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buf[c][i] = 0.25f * static_cast<float>(std::sin((at + i) * 2 * M_PI * 440.0 / rate));
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
        at += n;
    }
    // Zero samples mark the end of the input, which releases the blocks the encoder still holds
    // back.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace pz::test
