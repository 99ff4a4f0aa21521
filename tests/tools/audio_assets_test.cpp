// The generated sounds and music, decoded with the game's own readers (the
// WAV reader and libvorbisfile) and held to the levels, lengths and seams the
// game needs; the generator is deterministic and refuses bad recipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;

// Builds one table that pairs packaged sounds with their source recipes, and uses it twice: the
// first test decodes the packaged files and reduces their samples to a Measure, the second runs
// the generator on the recipes again and compares the bytes. The group of an asset decides its
// expected format, channel count, length and loudness, and whether silence at its ends counts
// towards its RMS. The third test needs no table: it feeds the generator small recipes with one
// mistake and reads its exit code and messages.
enum class Group { Loop, OneShot, Effect, Voice, Step };

struct Asset {
    std::string rel;   // packaged path
    std::string recipe;  // source recipe, relative to assets/audio/
    Group group;
};

// A name here yields both music_<name>.ogg and music/<name>.json, so adding one needs a recipe and
// a packaged file, or the first two tests fail.
const char* const CONTEXTS[] = {"menu", "world0", "world1", "world2", "world3", "world4", "danger",
                                "boss", "victory", "death", "race", "coop", "endless"};
const char* const EFFECTS[] = {"meow", "jump", "land", "coin", "star", "trap", "saw", "spike", "death0",
                               "death1", "death2", "checkpoint", "buy", "equip", "win", "ui", "boss"};
const char* const VOICES[] = {"bunny", "panda", "fox", "duck", "penguin", "frog", "koala", "bear"};
// Clips and voices keep their bare names as file names. The repeat test writes everything into one
// flat folder, so a name must not stand in both lists, while "meow" may also be an effect because
// that file is sfx_meow.wav.
const char* const CLIPS[] = {"honk", "boing", "wkwk", "meow", "badumtss", "prrt", "airhorn", "sirene", "pop"};

// The lists give 13 + 17 + 8 + 1 + 9 = 48 assets.
std::vector<Asset> all_assets() {
    std::vector<Asset> out;
    for (const char* c : CONTEXTS) {
        // The names are turned into std::string because == on two char pointers would compare
        // addresses, not text.
        const bool once = std::string(c) == "victory" || std::string(c) == "death";
        out.push_back({strf("assets/audio_v2/music_%s.ogg", c), strf("music/%s.json", c), once ? Group::OneShot : Group::Loop});
    }
    for (const char* e : EFFECTS) out.push_back({strf("assets/audio_v2/sfx_%s.wav", e), strf("sfx/%s.json", e), Group::Effect});
    for (const char* v : VOICES) out.push_back({strf("assets/animal_voices/%s.wav", v), strf("voices/%s.json", v), Group::Voice});
    out.push_back({"assets/sfx_v125/step.wav", "footstep/step.json", Group::Step});
    for (const char* c : CLIPS) out.push_back({strf("assets/soundboard/%s.wav", c), strf("soundboard/%s.json", c), Group::Effect});
    return out;
}

// Recipes are read from the source tree, not the package. Without PZ_SOURCE_DIR the tests must run
// from the root of that tree.
fs::path source_dir() {
    const char* s = std::getenv("PZ_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(".");
}

// Full scale 1.0 gives 0 dB and 0.5 about -6 dB. Silence gives -200 instead of minus infinity, so
// differences between levels stay finite.
double db(double x) { return x <= 0 ? -200.0 : 20 * std::log10(x); }

struct Measure {
    // Levels are in dB relative to full scale. The mean is a plain sample value and shows a
    // constant offset of the wave.
    double seconds = 0, rms_db = 0, peak_db = 0, mean = 0;
    double first_sound = 0;      // seconds to the first sample above -40 dBFS
    double tail_5ms_db = 0;      // peak of the last 5 ms
    double tail_100ms_db = 0;    // peak of the last 0.1 s
    double seam_jump = 0, jump_p999 = 0;  // a loop's last-to-first step against its own steps
    // RMS of the first and the last 50 ms, compared to see that a loop does not fade in or out.
    double head_rms_db = 0, end_rms_db = 0;
};

// Takes interleaved samples at 44100 Hz and needs at least one frame, since the seam reads the
// first and the last. With `whole` the RMS covers everything; otherwise it covers only the span
// from the first to the last audible frame, so that a short sound is not rated quieter for its
// silent tail.
Measure measure(const std::vector<int16_t>& pcm, int channels, bool whole) {
    Measure m;
    const size_t frames = pcm.size() / channels;
    m.seconds = double(frames) / 44100.0;
    auto at = [&](size_t f, int c) { return pcm[f * channels + c] / 32768.0; };
    double peak = 0, sum = 0;
    // These start values stand for "nothing audible": in a silent file the range stays from
    // `frames` to 1, which is empty, and rms() answers -200.
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const double v = at(f, c);
            peak = std::max(peak, std::fabs(v));
            sum += v;
            // 0.001 is -60 dBFS, a lower bar than the 0.01 used for the first sound below. Either
            // channel can widen the span.
            if (std::fabs(v) > 0.001) first = std::min(first, f), last = std::max(last, f);
        }
    m.peak_db = db(peak);
    m.mean = sum / double(pcm.size());
    auto rms = [&](size_t from, size_t to) {
        double s = 0;
        for (size_t f = from; f < to; ++f)
            for (int c = 0; c < channels; ++c) s += at(f, c) * at(f, c);
        return to > from ? db(std::sqrt(s / double((to - from) * channels))) : -200.0;
    };
    m.rms_db = whole ? rms(0, frames) : rms(first, last + 1);
    // Looks at the first channel only. A file that never gets above the threshold counts as
    // sounding at its very end, and so fails the limit on late starts.
    size_t sounding = 0;
    while (sounding < frames && std::fabs(at(sounding, 0)) <= 0.01) ++sounding;
    m.first_sound = double(sounding) / 44100.0;
    auto tail_peak = [&](double seconds) {
        double p = 0;
        // The min keeps the unsigned subtraction from wrapping when the sound is shorter than the
        // tail asked for. 5 ms is 220 frames.
        for (size_t f = frames - std::min(frames, size_t(seconds * 44100)); f < frames; ++f)
            for (int c = 0; c < channels; ++c) p = std::max(p, std::fabs(at(f, c)));
        return db(p);
    };
    m.tail_5ms_db = tail_peak(0.005);
    m.tail_100ms_db = tail_peak(0.1);
    std::vector<double> jumps;
    jumps.reserve(pcm.size());
    for (size_t f = 1; f < frames; ++f)
        for (int c = 0; c < channels; ++c) jumps.push_back(std::fabs(at(f, c) - at(f - 1, c)));
    std::sort(jumps.begin(), jumps.end());
    // The 99.9th percentile rather than the largest step, so a few sharp attacks do not loosen the
    // seam limit: of 10001 sorted steps it takes index 9990 and ignores the ten above.
    m.jump_p999 = jumps.empty() ? 0 : jumps[static_cast<size_t>(0.999 * double(jumps.size() - 1))];
    for (int c = 0; c < channels; ++c) m.seam_jump = std::max(m.seam_jump, std::fabs(at(0, c) - at(frames - 1, c)));
    const size_t n50 = std::min(frames, size_t(0.05 * 44100));
    m.head_rms_db = rms(0, n50);
    m.end_rms_db = rms(frames - n50, frames);
    return m;
}

// The 16-bit PCM tag and width of a WAV header, read directly.
bool is_pcm16(const std::string& bytes) {
    // The fixed offsets below hold only when the "fmt " chunk comes straight after the 12-byte
    // RIFF header, so any other layout is refused.
    if (bytes.size() < 44 || bytes.compare(12, 4, "fmt ") != 0) return false;
    // WAV numbers are little-endian. The casts keep a byte of 128 or more from being sign-extended
    // into the upper bits.
    const int tag = static_cast<unsigned char>(bytes[20]) | static_cast<unsigned char>(bytes[21]) << 8;
    const int bits = static_cast<unsigned char>(bytes[34]) | static_cast<unsigned char>(bytes[35]) << 8;
    return tag == 1 && bits == 16;
}

TEST(AudioAssets, EveryFileDecodesAndMeetsItsLevelsLengthsAndSeams) {
    // Keyed by the decoded samples, so two assets with the same sound are caught even if their
    // file bytes differ.
    std::set<std::vector<int16_t>> seen;
    std::printf("%-40s %8s %8s %8s\n", "file", "length", "RMS dB", "peak dB");
    for (const Asset& a : all_assets()) {
        SCOPED_TRACE(a.rel);
        const fs::path path = io::packaged(a.rel);
        auto bytes = io::read_file(path, 64u << 20);
        ASSERT_TRUE(bytes) << "missing";
        auto s = AudioStream::from_bytes(*bytes, a.rel);
        ASSERT_TRUE(s);
        const bool music = a.group == Group::Loop || a.group == Group::OneShot;
        EXPECT_EQ(s->sample_rate(), 44100);
        EXPECT_EQ(s->format(), music ? AudioFormat::OggVorbis : AudioFormat::Wav);
        EXPECT_EQ(s->channels(), music ? 2 : 1);
        if (!music) {
            EXPECT_TRUE(is_pcm16(*bytes));
        }
        const std::vector<int16_t> pcm = s->decode_all();
        // An assertion, because measure() divides the sample count by the channels and relies on
        // whole frames.
        ASSERT_EQ(pcm.size(), static_cast<size_t>(s->frames() * s->channels()));
        EXPECT_TRUE(seen.insert(pcm).second) << "decodes to the same samples as another file";
        const Measure m = measure(pcm, s->channels(), a.group == Group::Loop);
        std::printf("%-40s %7.3fs %8.2f %8.2f\n", a.rel.c_str(), m.seconds, m.rms_db, m.peak_db);

        EXPECT_LE(m.peak_db, -1.0);
        EXPECT_LT(std::fabs(m.mean), 0.005);
        const std::string name = fs::path(a.rel).stem().string();
        switch (a.group) {
            // The braces confine the recipe variables to this case; without them the later labels
            // would jump over their initialisation, which C++ forbids.
            case Group::Loop: {
                auto recipe = io::read_json_file(source_dir() / "assets/audio" / a.recipe);
                ASSERT_TRUE(recipe);
                const int bars = static_cast<int>(json_int(*recipe, "bars", 0));
                const int beats = static_cast<int>(json_int(*recipe, "beats", 4));
                const double bpm = (*recipe)["bpm"].get<double>();
                EXPECT_GE(bars, 8);
                EXPECT_LE(bars, 32);
                // 16 bars of 4 beats at 120 bpm last 32 s, which is 1411200 frames. The tiny
                // tolerance only absorbs floating-point error: a tempo that gives a fraction of a
                // frame cannot pass.
                const double exact = bars * beats * 60.0 / bpm * 44100.0;
                EXPECT_NEAR(double(s->frames()), exact, 1e-6) << "whole bars, exactly";
                EXPECT_GE(m.seconds, 20.0);
                EXPECT_LE(m.seconds, 70.0);
                EXPECT_NEAR(m.rms_db, -20.0, 3.0);
                // Going from the last sample back to the first must be no bigger a step than the
                // music itself makes, or the repeat would click.
                EXPECT_LE(m.seam_jump, m.jump_p999) << "the loop's seam jumps";
                EXPECT_NEAR(m.head_rms_db, m.end_rms_db, 3.0) << "the loop's ends differ in level";
                break;
            }
            case Group::OneShot:
                EXPECT_GE(m.seconds, 2.5);
                EXPECT_LE(m.seconds, 6.0);
                EXPECT_NEAR(m.rms_db, -20.0, 3.0);
                EXPECT_LT(m.tail_100ms_db, -60.0);
                break;
            case Group::Effect:
                EXPECT_GE(m.seconds, 0.03);
                EXPECT_LE(m.seconds, 2.0);
                EXPECT_NEAR(m.rms_db, -18.0, 6.0);
                // Tighter than the range of the group: the interface sound must be brief, the coin
                // fairly short, and the win sound long enough to register.
                if (a.rel == "assets/audio_v2/sfx_ui.wav") EXPECT_LE(m.seconds, 0.12);
                if (a.rel == "assets/audio_v2/sfx_coin.wav") EXPECT_LE(m.seconds, 0.35);
                if (a.rel == "assets/audio_v2/sfx_win.wav") EXPECT_GE(m.seconds, 0.8);
                break;
            case Group::Voice:
                EXPECT_GE(m.seconds, 0.25);
                EXPECT_LE(m.seconds, 0.9);
                EXPECT_NEAR(m.rms_db, -18.0, 4.0);
                break;
            case Group::Step:
                EXPECT_GE(m.seconds, 0.03);
                EXPECT_LE(m.seconds, 0.12);
                EXPECT_NEAR(m.rms_db, -26.0, 6.0);
                break;
        }
        // Loops are left out because their end has to run into their start at full level.
        if (a.group != Group::Loop) {
            EXPECT_LT(m.tail_5ms_db, -40.0) << "ends in silence";
        }
        if (!music) {
            EXPECT_LE(m.first_sound, 0.005) << "sounds at once";
        }
    }
    // The first-choice music folder is left to a later package.
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(io::packaged("assets/music_v12"), ec) || fs::is_empty(io::packaged("assets/music_v12"), ec));
}

// Runs make_audio; its exit code, with its messages in `out`.
int make_audio(const std::string& args, std::string* out = nullptr) {
    // The log is named after a hash of the arguments, so runs going on at once with different
    // arguments do not write over each other's messages.
    const fs::path log = io::user_dir() / strf("make_audio_%zu.log", std::hash<std::string>{}(args));
    fs::create_directories(log.parent_path());
    // Sending stderr after stdout puts both into the log. The quotes keep paths with spaces whole
    // for the shell.
    const int rc = std::system((std::string(MAKE_AUDIO) + " " + args + " > '" + log.string() + "' 2>&1").c_str());
    if (out) *out = io::read_file(log).value_or("");
    // system() returns a wait status, not the exit code. Anything but a normal exit becomes -1,
    // which matches neither the 0 nor the 1 the tests expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(AudioAssets, TheGeneratorWritesTheSameBytesOnEveryRun) {
    const fs::path dir = io::user_dir() / "again";
    fs::create_directories(dir);
    const std::vector<Asset> assets = all_assets();
    // Four at a time: the whole set again, in a few seconds.
    std::vector<std::thread> workers;
    // Sized before the threads start and never resized, so each worker can write its own element
    // without a lock.
    std::vector<int> codes(4, 0);
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            std::string args;
            // Worker 1 takes assets 1, 5, 9 and so on, twelve of the 48, and hands them to a
            // single run as pairs of recipe and output.
            for (size_t i = w; i < assets.size(); i += 4)
                args += " '" + (source_dir() / "assets/audio" / assets[i].recipe).string() + "' '" +
                        (dir / fs::path(assets[i].rel).filename()).string() + "'";
            codes[w] = make_audio(args);
        });
    for (auto& t : workers) t.join();
    // Checked before the files are compared, as the folder is not emptied first and could hold the
    // output of an earlier run.
    for (int c : codes) ASSERT_EQ(c, 0);
    for (const Asset& a : assets)
        EXPECT_EQ(io::read_file(dir / fs::path(a.rel).filename(), 64u << 20), io::read_file(io::packaged(a.rel), 64u << 20))
            << a.rel;
}

TEST(AudioAssets, ABadSpecFailsNamingItsFileAndField) {
    struct Case {
        const char* what;
        const char* recipe;
        const char* out;
        const char* message;  // part of the error
    };
    // The third text names the field to be blamed. For the layer past the end, 0.15 + 0.1 = 0.25
    // exceeds the length of 0.2, and the layer's length is named, not its start. At 131 bpm, 8
    // bars of 4 beats come to about 646351.15 frames, so the tempo is at fault.
    const Case cases[] = {
        {"an unknown field", R"({"type":"sound","length":0.2,"colour":"red","layers":[{"length":0.1}]})", "x.wav", "field 'colour'"},
        {"an unknown layer field", R"({"type":"sound","length":0.2,"layers":[{"length":0.1,"frq":3}]})", "x.wav", "field 'layers[0].frq'"},
        {"a frequency out of range", R"({"type":"sound","length":0.2,"layers":[{"length":0.1,"freq":90000}]})", "x.wav", "field 'layers[0].freq'"},
        {"a layer past the end", R"({"type":"sound","length":0.2,"layers":[{"start":0.15,"length":0.1}]})", "x.wav", "field 'layers[0].length'"},
        {"a wrong type", R"({"type":"sound","length":"long","layers":[{"length":0.1}]})", "x.wav", "field 'length'"},
        {"an unknown wave", R"({"type":"sound","length":0.2,"layers":[{"length":0.1,"wave":"sqare"}]})", "x.wav", "field 'layers[0].wave'"},
        {"a loop of broken frames", R"({"type":"score","bpm":131,"bars":8,"parts":[{"instrument":"kick","hits":"x . . ."}]})", "x.ogg", "field 'bpm'"},
        {"a pattern not in whole bars", R"({"type":"score","bpm":120,"bars":8,"chords":["C"],"parts":[{"instrument":"bass","pattern":"1 . 5"}]})", "x.ogg", "field 'parts[0].pattern'"},
        {"a bad note", R"({"type":"score","bpm":120,"bars":8,"steps":1,"parts":[{"instrument":"lead","notes":"C5 H2 . ."}]})", "x.ogg", "field 'parts[0].notes'"},
        {"an unknown instrument", R"({"type":"score","bpm":120,"bars":8,"parts":[{"instrument":"kazoo","notes":"C5"}]})", "x.ogg", "field 'parts[0].instrument'"},
        {"bars out of range", R"({"type":"score","bpm":120,"bars":99,"parts":[{"instrument":"kick","hits":"x"}]})", "x.ogg", "field 'bars'"},
    };
    const fs::path dir = io::user_dir() / "bad";
    fs::create_directories(dir);
    int i = 0;
    for (const Case& c : cases) {
        const fs::path recipe = dir / strf("case%d.json", i++);
        ASSERT_TRUE(io::write_file_synced(recipe, c.recipe));
        std::string out;
        // Exactly 1 is wanted: a crash, or a shell that cannot find the program, gives another
        // code and does not pass for a refusal.
        EXPECT_EQ(make_audio("'" + recipe.string() + "' '" + (dir / c.out).string() + "'", &out), 1) << c.what;
        EXPECT_NE(out.find(recipe.string()), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
        // A refused recipe must leave no output. The cases share the names x.wav and x.ogg, so a
        // file left by one would fail the later ones too.
        EXPECT_FALSE(fs::exists(dir / c.out)) << c.what;
    }
}

}  // namespace
}  // namespace pz
