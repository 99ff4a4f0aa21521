// make_audio RECIPE OUT [RECIPE OUT ...]: renders each sound recipe (assets/audio/)
// and writes it as mono 16-bit WAV (.wav) or stereo Ogg Vorbis (.ogg) at
// 44,100 Hz. The same recipe gives the same bytes on every run: noise is seeded
// and the Ogg serial comes from the file's name.
//
// A bad recipe (unknown field, a value out of range, a score whose loop is not
// a whole number of frames) fails with the file and the field named.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "recipe_reader.hpp"
#include "synth.hpp"

namespace fs = std::filesystem;
using namespace audio_gen;

namespace {

// Clamping before scaling keeps the cast in range. The scale is symmetric: 1.0 gives 32767 and
// -1.0 gives -32767, so -32768 does not occur.
int16_t to_pcm(float v) {
    const double x = std::round(std::clamp(static_cast<double>(v), -1.0, 1.0) * 32767.0);
    return static_cast<int16_t>(x);
}

// Writes the low byte first whatever the host's byte order, as RIFF needs: 44,100 is 0xAC44 and
// comes out as 44 AC 00 00.
void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_u16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}

// Builds a 44-byte header followed by the samples. The first size field counts what follows it, 36
// header bytes plus the data: one mono sample gives data 2, a size of 38 and a file of 46 bytes.
std::string wav_bytes(const Rendered& r) {
    const uint32_t data = static_cast<uint32_t>(r.samples.size() * 2);
    std::string s = "RIFF";
    put_u32(s, 36 + data);
    s += "WAVEfmt ";
    put_u32(s, 16);
    // Format tag 1 means plain PCM.
    put_u16(s, 1);
    put_u16(s, static_cast<uint16_t>(r.channels));
    put_u32(s, RATE);
    // Bytes per second, then bytes per frame: mono gives 88,200 and 2. Both must agree with the 16
    // bits per sample written after them.
    put_u32(s, RATE * 2 * r.channels);
    put_u16(s, static_cast<uint16_t>(2 * r.channels));
    put_u16(s, 16);
    s += "data";
    put_u32(s, data);
    for (float v : r.samples) put_u16(s, static_cast<uint16_t>(to_pcm(v)));
    return s;
}

// Appends a whole Ogg stream to out: the three Vorbis header packets first, flushed to pages of
// their own so that audio starts on a fresh page, then the encoded blocks. Returns false when the
// encoder does not accept the channel count, rate and quality.
bool ogg_bytes(const Rendered& r, uint32_t serial, std::string& out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // 0.4 is a quality for variable bitrate, not a bitrate.
    if (vorbis_encode_init_vbr(&vi, r.channels, RATE, 0.4f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "make_audio");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page og;
    // libogg owns the page's memory and reuses it, so each page is copied out before the next call
    // on the stream.
    auto take = [&](ogg_page& p) {
        out.append(reinterpret_cast<const char*>(p.header), p.header_len);
        out.append(reinterpret_cast<const char*>(p.body), p.body_len);
    };
    while (ogg_stream_flush(&os, &og)) take(og);

    // The encoder reads floats in whatever blocks it is given; the samples are
    // quantised to 16 bits first, so the Ogg carries what the WAV path would.
    const size_t frames = r.samples.size() / r.channels;
    const size_t chunk = 4096;
    bool eos = false;
    // When pos reaches the end, n becomes 0 and the zero-length write tells the encoder that the
    // input is over. 10,000 frames go in as 4096, 4096, 1808 and then 0.
    for (size_t pos = 0; !eos;) {
        const size_t n = std::min(chunk, frames - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < r.channels; ++c) buf[c][i] = to_pcm(r.samples[(pos + i) * r.channels + c]) / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        // One write may yield no block or several, and the same holds for packets per block and
        // pages per packet, so each stage is drained before more input goes in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    take(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // If the final drain gave no page marked as the last one, what is left is flushed and the
        // loop is ended here; otherwise it would keep writing zero-length input.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) take(og);
            eos = true;
        }
    }
    // Torn down from the users to what they use: the block refers to the analysis state, and that
    // state refers to vi, which goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

// Writes a neighbour file ending in .tmp and renames it over the target, so a write that fails
// half way leaves an earlier output untouched. Staying in the same folder keeps the rename within
// one file system.
bool write_atomic(const fs::path& out, const std::string& bytes) {
    std::error_code ec;
    // A failure here is not tested, because opening the temporary file then fails and returns
    // false.
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    const fs::path tmp = out.string() + ".tmp";
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    fs::rename(tmp, out, ec);
    return !ec;
}

int make_one(const fs::path& spec_path, const fs::path& out) {
    std::ifstream in(spec_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_audio: %s: cannot be read\n", spec_path.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error comes back as a discarded value, which is tested
    // next.
    nlohmann::json recipe = nlohmann::json::parse(text.str(), nullptr, false);
    if (recipe.is_discarded()) {
        std::fprintf(stderr, "make_audio: %s: not valid JSON\n", spec_path.c_str());
        return 1;
    }
    Rendered r;
    try {
        r = render_recipe(recipe);
    } catch (const RecipeError& e) {
        std::fprintf(stderr, "make_audio: %s: %s\n", spec_path.c_str(), e.what());
        return 1;
    }
    // The channel count tells the two recipe types apart, mono for a sound and stereo for a score,
    // and must fit the extension. The comparison is case-sensitive, so ".WAV" ends in the last
    // branch.
    const std::string ext = out.extension().string();
    std::string bytes;
    if (ext == ".wav") {
        if (r.channels != 1) {
            std::fprintf(stderr, "make_audio: %s: a score is music and is written as .ogg\n", spec_path.c_str());
            return 1;
        }
        bytes = wav_bytes(r);
    } else if (ext == ".ogg") {
        if (r.channels != 2) {
            std::fprintf(stderr, "make_audio: %s: a sound is written as .wav\n", spec_path.c_str());
            return 1;
        }
        // The serial is hashed from the file name without its folder, so writing to another folder
        // gives the same bytes.
        if (!ogg_bytes(r, pz::fnv1a32(out.filename().string()), bytes)) {
            std::fprintf(stderr, "make_audio: %s: the Vorbis encoder refused the stream\n", spec_path.c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr, "make_audio: %s: write .wav or .ogg\n", out.c_str());
        return 1;
    }
    if (!write_atomic(out, bytes)) {
        std::fprintf(stderr, "make_audio: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc includes the program's name, so complete pairs make it odd: two pairs give 5.
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: make_audio RECIPE OUT [RECIPE OUT ...]\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    // The first failure ends the run, and outputs already written stay in place.
    for (int i = 1; i + 1 < argc; i += 2)
        if (int rc = make_one(argv[i], argv[i + 1])) return rc;
    if (std::getenv("MAKE_AUDIO_TIME")) {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("make_audio: %d files in %.2f s\n", (argc - 1) / 2, s);
    }
    return 0;
}
