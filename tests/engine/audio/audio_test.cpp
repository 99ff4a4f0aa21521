/*
 * Checks decoding, playback timing, looping, volume and device fallback by driving players in a
 * scene tree that is stepped by hand. On the null device a sound advances with the time given to
 * tree.step(), so positions and finish times can be worked out beforehand and compared closely.
 * The audio server is one shared object, so the fixture puts it back to the null device and
 * default buses around each test. Broken input is built by patching bytes of a good WAV, and the
 * log is captured to count the lines it causes. Only the last test opens a real device and steps
 * the tree by the wall clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/audio/test_sounds.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/file.hpp"

namespace pz {
namespace {

// Collects log lines for the length of a test.
class LogCapture {
public:
    LogCapture() {
        // The sink holds `this`, so the destructor must put the old one back before `lines` goes
        // away.
        old_ = log::set_sink([this](log::Level, std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { log::set_sink(old_); }
    std::vector<std::string> lines;

private:
    log::Sink old_;
};

// Gives each test its own tree on a fake clock. The destructor body runs before the members are
// destroyed, so the server is switched back while players left in the tree still exist.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() : tree(clock) {
        AudioServer::main().use_null_device();
        AudioServer::main().reset_buses();
    }
    ~AudioTest() override {
        AudioServer::main().use_null_device();
        AudioServer::main().reset_buses();
    }
    // Runs frames of 1/60 s until `seconds` of tree time have passed.
    void run_for(double seconds) {
        // Rounded to whole frames, since a product such as 0.45 * 60 may fall just short of 27 and
        // a plain cast would then lose a frame.
        int frames = static_cast<int>(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i) tree.step(1.0 / 60.0);
    }

    // Declared before the tree, which is constructed with it and must be destroyed first.
    FakeClock clock;
    SceneTree tree;
};

// A failed decode is recorded as a test failure, but the null stream is still returned to the
// caller.
std::shared_ptr<AudioStream> tone(double seconds, int rate = 22050) {
    auto s = AudioStream::from_bytes(test::tone_wav(seconds, rate), "tone");
    EXPECT_TRUE(s);
    return s;
}

TEST_F(AudioTest, NullDevicePlaysForTheDurationOverPitchThenFinishesOnce) {
    struct Case {
        double seconds, pitch, lasts;
    };
    // The expected time is the length divided by the pitch: 0.5 s at pitch 2 lasts 0.25 s, at
    // pitch 0.5 a full second. One third of a second is exactly 20 frames, which catches a
    // rounding error that would end the sound a frame late or early.
    for (Case c : {Case{0.5, 1.0, 0.5}, Case{0.5, 2.0, 0.25}, Case{0.5, 0.5, 1.0}, Case{1.0 / 3.0, 1.0, 1.0 / 3.0}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch);
        auto* p = tree.root()->add<SoundPlayer>();
        p->set_stream(tone(c.seconds));
        p->set_pitch(c.pitch);
        int finished = 0;
        double finished_at = -1.0;
        p->finished.connect([&] {
            ++finished;
            // Taken inside the handler, so it is the tree time of the frame that ended the sound.
            finished_at = tree.time();
        });
        double start = tree.time();
        p->play();
        EXPECT_TRUE(p->playing());
        // Frame by frame: playing until the duration has passed, finished in the frame that reaches it.
        while (tree.time() - start < c.lasts + 1.0) tree.step(1.0 / 60.0);
        EXPECT_EQ(finished, 1);
        // An end is noticed on a frame, so it may come up to one frame late; the next check allows
        // no early end beyond rounding.
        EXPECT_NEAR(finished_at - start, c.lasts, 1.0 / 60.0 + 1e-9);
        EXPECT_GE(finished_at - start, c.lasts - 1e-9);
        EXPECT_FALSE(p->playing());
        // The position counts seconds of the stream and not of the tree: at pitch 2 it ends at 0.5
        // although only 0.25 s passed.
        EXPECT_NEAR(p->position(), c.seconds, 1e-9);
        // Freed within the round, because its handler refers to this round's local variables.
        p->free_now();
    }
}

TEST_F(AudioTest, HalfSecondSoundOnTreeTime) {
    auto* p = tree.root()->add<SoundPlayer>();
    p->set_stream(tone(0.5));
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    p->play();
    run_for(0.25);
    EXPECT_TRUE(p->playing());
    EXPECT_NEAR(p->position(), 0.25, 1e-6);
    // 15 frames have run and 14 more follow, so the sound stands at frame 29 of 30, one short of
    // its end.
    run_for(0.25 - 1.0 / 60.0);
    EXPECT_TRUE(p->playing());
    EXPECT_EQ(finished, 0);
    run_for(1.0 / 60.0);
    EXPECT_FALSE(p->playing());
    EXPECT_EQ(finished, 1);
    // Long after the end, to show that the signal is not sent again.
    run_for(2.0);
    EXPECT_EQ(finished, 1);
}

// A player left in its default mode plays through a paused tree, while one set to Pausable holds
// its position and plays its whole length after the pause.
TEST_F(AudioTest, PlayersRunWhileTheTreeIsPausedUnlessToldOtherwise) {
    auto* always = tree.root()->add<SoundPlayer>("Always");
    auto* pausable = tree.root()->add<SoundPlayer>("Pausable");
    pausable->set_process_mode(ProcessMode::Pausable);
    for (auto* p : {always, pausable}) {
        p->set_stream(tone(0.5));
        p->play();
    }
    tree.set_paused(true);
    run_for(1.0);
    EXPECT_FALSE(always->playing());
    EXPECT_TRUE(pausable->playing());
    EXPECT_NEAR(pausable->position(), 0.0, 1e-9);
    tree.set_paused(false);
    // The full half second is still needed, as none of the sound was used up during the pause.
    run_for(0.5);
    EXPECT_FALSE(pausable->playing());
}

TEST_F(AudioTest, PauseResumeStopAndSeek) {
    auto* p = tree.root()->add<MusicPlayer>();
    p->set_stream(tone(1.0));
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    // About 45 microseconds at this rate, which is the most that rounding a start to a sample may
    // shift a position.
    const double FRAME = 1.0 / 22050;  // starting points land on whole sample frames

    // The start offset adds to the time played: 0.25 + 0.25 gives 0.5.
    p->play(0.25);
    run_for(0.25);
    EXPECT_NEAR(p->position(), 0.5, FRAME);
    p->pause();
    run_for(1.0);
    // A paused player still counts as playing; is_paused() is what tells the two states apart.
    EXPECT_TRUE(p->playing());
    EXPECT_TRUE(p->is_paused());
    EXPECT_NEAR(p->position(), 0.5, FRAME);
    p->resume();
    run_for(0.25);
    EXPECT_NEAR(p->position(), 0.75, FRAME);
    p->seek(0.1);
    EXPECT_NEAR(p->position(), 0.1, FRAME);
    p->stop();
    EXPECT_FALSE(p->playing());
    // Stopping keeps the last position, here the one just set by seek().
    EXPECT_NEAR(p->position(), 0.1, FRAME);
    run_for(2.0);
    EXPECT_EQ(finished, 0);  // a stop is not an end
    // Starting points outside the stream are clamped; play restarts unpaused.
    p->pause();
    p->play(-5.0);
    EXPECT_FALSE(p->is_paused());
    EXPECT_NEAR(p->position(), 0.0, 1e-9);
    p->play(99.0);
    // Clamped to the end of the stream, the sound has nothing left to play, so a single frame
    // finishes it.
    run_for(1.0 / 60.0);
    EXPECT_EQ(finished, 1);
    // A new stream stops the old one without finishing it.
    p->play();
    p->set_stream(tone(0.2));
    EXPECT_FALSE(p->playing());
    run_for(1.0);
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioTest, LoopPointsWrapAndNeverFinish) {
    // At 1000 samples a second a loop point is a time in milliseconds, and the 0.5 s tone has 500
    // frames.
    const int rate = 1000;
    struct Case {
        const char* name;
        int64_t begin, end;
        double after, position;
    };
    const std::vector<Case> cases = {
        {"whole stream", 0, 500, 1.2, 0.2},
        {"inner span", 100, 300, 1.0, 0.2},   // 0..0.3, then 0.1..0.3 again and again
        {"tail span", 400, 500, 0.45, 0.45},  // before the end nothing wraps
        {"tail span wrapped", 400, 500, 0.77, 0.47},
        {"reversed means whole", 300, 100, 0.7, 0.2},
    };
    // The start plays once up to the loop end, and only the span repeats after that. For the
    // wrapped tail, 0.77 s is 0.5 s to the end plus 0.27 s in a span of 0.1 s, which leaves 0.07 s
    // past 0.4, so 0.47.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = tone(0.5, rate);
        s->set_loop(true);
        s->set_loop_points(c.begin, c.end);
        auto* p = tree.root()->add<SoundPlayer>();
        int finished = 0;
        p->finished.connect([&] { ++finished; });
        p->set_stream(s);
        p->play();
        // Frames of 1/100 s keep the positions exact in thousandths.
        int frames = static_cast<int>(std::lround(c.after * 100));
        for (int i = 0; i < frames; ++i) tree.step(0.01);
        EXPECT_TRUE(p->playing());
        EXPECT_NEAR(p->position(), c.position, 1e-6);
        EXPECT_EQ(finished, 0);
        p->free_now();
    }
}

// Loop settings belong to the copy, so looping one leaves the stream it came from as it was.
// Points outside the sound are pulled to its bounds, here 0 and 500.
TEST_F(AudioTest, LoopSettingsArePerCopyAndClamped) {
    auto s = tone(0.5, 1000);
    auto looped = s->copy();
    looped->set_loop(true);
    looped->set_loop_points(-10, 10000);
    EXPECT_FALSE(s->loop());
    EXPECT_EQ(looped->loop_begin(), 0);
    EXPECT_EQ(looped->loop_end(), 500);
    EXPECT_EQ(looped->frames(), s->frames());
}

TEST_F(AudioTest, BusAndPlayerDecibels) {
    struct Conv {
        double db, linear;
    };
    // From -80 dB down the gain is exactly zero, and NaN gives zero too, so a bad value mutes
    // instead of spreading through the mix.
    for (Conv c : {Conv{0, 1}, Conv{-6.0206, 0.5}, Conv{-20, 0.1}, Conv{6.0206, 2.0}, Conv{-80, 0}, Conv{-200, 0},
                   Conv{std::nan(""), 0}})
        EXPECT_NEAR(db_to_linear(c.db), c.linear, 1e-4) << c.db;
    // The way back has the same floor: 0.00009 would be about -80.9 dB and comes out as -80, as do
    // zero, negative numbers and NaN.
    for (Conv c : {Conv{0, 1}, Conv{-20, 0.1}, Conv{-80, 0.00009}, Conv{-80, 0}, Conv{-80, -1}, Conv{-80, std::nan("")}})
        EXPECT_NEAR(linear_to_db(c.linear), c.db, 1e-4) << c.linear;
    EXPECT_NEAR(linear_to_db(0.85), 20 * std::log10(0.85), 1e-9);

    AudioServer& a = AudioServer::main();
    for (AudioBus b : {AudioBus::Master, AudioBus::Music, AudioBus::SFX}) {
        EXPECT_EQ(a.bus_volume_db(b), 0.0) << bus_name(b);  // nothing set: 0 dB
        EXPECT_EQ(a.bus_gain(b), 1.0);
    }
    a.set_bus_volume_db(AudioBus::Master, -6.0206);
    a.set_bus_volume_db(AudioBus::Music, -6.0206);
    // Music passes through its own bus and Master, 0.5 * 0.5, while SFX here is lowered by Master
    // alone.
    EXPECT_NEAR(a.bus_gain(AudioBus::Music), 0.25, 1e-4);
    EXPECT_NEAR(a.bus_gain(AudioBus::SFX), 0.5, 1e-4);
    EXPECT_NEAR(a.bus_gain(AudioBus::Master), 0.5, 1e-4);
    // Two quiet stages multiply: far below -80 dB together is still not cut to zero by a sum.
    a.set_bus_volume_db(AudioBus::Master, -50);
    a.set_bus_volume_db(AudioBus::Music, -40);
    // The sum is -90 dB, about 0.00003. Converting that sum in one go would hit the -80 dB floor
    // and give zero, so the stages must be converted first and multiplied after.
    EXPECT_NEAR(a.bus_gain(AudioBus::Music), std::pow(10.0, -90.0 / 20.0), 1e-9);
    a.set_bus_volume_db(AudioBus::Master, 0);
    a.set_bus_mute(AudioBus::Music, true);
    EXPECT_EQ(a.bus_gain(AudioBus::Music), 0.0);
    EXPECT_EQ(a.bus_gain(AudioBus::SFX), 1.0);
    a.set_bus_mute(AudioBus::Music, false);
    // Muting Music left SFX alone, but muting Master silences it, since Master's gain is a factor
    // of the other buses.
    a.set_bus_mute(AudioBus::Master, true);
    EXPECT_EQ(a.bus_gain(AudioBus::SFX), 0.0);
    a.set_bus_mute(AudioBus::Master, false);
    a.set_bus_volume_db(AudioBus::SFX, 500);
    EXPECT_EQ(a.bus_volume_db(AudioBus::SFX), MAX_DB);
    // NaN falls back to 0 dB as a bus volume, unlike in db_to_linear(), where it means silence.
    a.set_bus_volume_db(AudioBus::SFX, std::nan(""));
    EXPECT_EQ(a.bus_volume_db(AudioBus::SFX), 0.0);

    auto* sfx = tree.root()->add<SoundPlayer>();
    auto* music = tree.root()->add<MusicPlayer>();
    a.set_bus_volume_db(AudioBus::Music, -20);
    sfx->set_volume_db(-6.0206);
    music->set_volume_db(-6.0206);
    EXPECT_NEAR(sfx->effective_gain(), 0.5, 1e-4);
    // The player's 0.5 times the 0.1 of the Music bus; the SFX player above is not touched by that
    // bus.
    EXPECT_NEAR(music->effective_gain(), 0.05, 1e-4);
    sfx->set_volume_db(-1000);
    EXPECT_EQ(sfx->volume_db(), SILENT_DB);
    EXPECT_EQ(sfx->effective_gain(), 0.0);

    EXPECT_EQ(bus_from_name("Music"), AudioBus::Music);
    // Bus names are matched with their case, and an unknown one gives no value instead of a
    // default bus.
    EXPECT_FALSE(bus_from_name("music").has_value());
}

TEST_F(AudioTest, PitchOutsideItsRange) {
    auto* p = tree.root()->add<SoundPlayer>();
    struct Case {
        double in, out;
    };
    // Zero, negative and NaN pitches fall back to 1, while positive ones outside the range go to
    // the nearer limit, 0.01 or 16.
    for (Case c : {Case{1.5, 1.5}, Case{0, 1}, Case{-2, 1}, Case{std::nan(""), 1}, Case{1000, 16}, Case{0.001, 0.01}}) {
        p->set_pitch(c.in);
        EXPECT_EQ(p->pitch(), c.out) << c.in;
    }
}

TEST_F(AudioTest, WavSampleLayoutsDecodeToTheSameSamples) {
    // Both full-scale ends are included, where a conversion to 16 bits could overflow. Six values
    // on two channels make three frames.
    const std::vector<double> samples = {0.0, 0.5, -0.5, 1.0, -1.0, 0.25};
    struct Case {
        int bits;
        bool floats;
        int tolerance;
    };
    // One 8-bit step spans 256 steps of 16-bit output, hence the wider tolerance for that layout.
    for (Case c : {Case{16, false, 1}, Case{8, false, 256}, Case{24, false, 1}, Case{32, false, 1}, Case{32, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.floats ? " float" : " int"));
        auto s = AudioStream::from_bytes(test::wav_of(samples, 2, 8000, c.bits, c.floats));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->format(), AudioFormat::Wav);
        EXPECT_EQ(s->channels(), 2);
        EXPECT_EQ(s->frames(), 3);
        auto pcm = s->decode_all();
        ASSERT_EQ(pcm.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(pcm[i], samples[i] * 32767, c.tolerance) << i;
    }
}

TEST_F(AudioTest, OggVorbisFromBytesAndFromFile) {
    std::string ogg = test::tone_ogg(0.5, 22050, 2);
    ASSERT_FALSE(ogg.empty());
    auto s = AudioStream::from_bytes(ogg, "tone.ogg");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->format(), AudioFormat::OggVorbis);
    EXPECT_EQ(s->channels(), 2);
    EXPECT_EQ(s->sample_rate(), 22050);
    EXPECT_NEAR(s->duration(), 0.5, 1e-3);
    auto pcm = s->decode_all();
    EXPECT_EQ(static_cast<int64_t>(pcm.size()), s->frames() * 2);
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // Vorbis is lossy, so the peak may be off by 0.05 of full scale: about 8192, give or take
    // 1638.
    EXPECT_NEAR(peak, 0.25 * 32767, 0.05 * 32767);
    // Seeking a reader lands where asked.
    auto r = s->open_reader();
    ASSERT_TRUE(r->seek(11025));
    std::vector<int16_t> rest(static_cast<size_t>(s->frames()) * 2);
    EXPECT_EQ(r->read(rest.data(), s->frames()), s->frames() - 11025);

    auto path = std::filesystem::path(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "/tmp") /
                "tone.ogg";
    ASSERT_TRUE(io::write_file_synced(path, ogg));
    auto f = AudioStream::from_file(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->frames(), s->frames());

    // The null device times Ogg just as WAV.
    auto* p = tree.root()->add<MusicPlayer>();
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    p->set_stream(f);
    p->play();
    run_for(0.45);
    EXPECT_EQ(finished, 0);
    // 27 frames have run, and 6 more carry the time to 0.55 s, past the end at 0.5.
    run_for(0.1);
    EXPECT_EQ(finished, 1);
}

// Overwrites four bytes in little-endian order, as WAV stores its numbers: 0xFFFFFFF0 becomes F0
// FF FF FF. The string is taken by value, so the caller's good sound stays intact for the next
// case.
std::string with_u32(std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}
// The two-byte form: 12 is stored as 0C 00.
std::string with_u16(std::string s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xff);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
}

TEST_F(AudioTest, MissingOrMalformedSoundsGiveOneLineAndSilence) {
    const std::string good = test::tone_wav(0.1, 8000);
    // Offsets in the canonical header: 22 channels, 24 rate, 32 block size, 34 bits, 40 data size.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"text", "hello, this is not a sound"},
        {"header only", good.substr(0, 12)},
        {"no data chunk", good.substr(0, 36)},
        {"zero channels", with_u16(good, 22, 0)},
        {"nine channels", with_u16(good, 22, 9)},
        {"zero rate", with_u32(good, 24, 0)},
        {"block size lies", with_u16(good, 32, 7)},
        {"12-bit samples", with_u16(good, 34, 12)},
        {"compressed format", with_u16(good, 20, 2)},
        {"empty data", with_u32(good.substr(0, 44), 40, 0)},
        {"chunk size past the end", with_u32(good, 16, 0xFFFFFFF0u)},
        {"Ogg signature and junk", "OggS" + std::string(200, '\x5a')},
        {"truncated Ogg", test::tone_ogg(0.2).substr(0, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the count below holds only the lines of this one sound.
        LogCapture logs;
        auto s = AudioStream::from_bytes(c.bytes, c.name);
        EXPECT_FALSE(s);
        EXPECT_EQ(logs.lines.size(), 1u);
    }
    // A data chunk that claims more than there is plays what there is.
    {
        auto s = AudioStream::from_bytes(with_u32(good, 40, 0x7FFFFFFFu));
        ASSERT_TRUE(s);
        // 0.1 s at 8000 samples a second is 800 frames, whatever the header claims.
        EXPECT_EQ(s->frames(), 800);
    }
    LogCapture logs;
    EXPECT_FALSE(AudioStream::from_file("/nonexistent/sound.wav"));
    EXPECT_EQ(logs.lines.size(), 1u);

    // A player given nothing stays silent and finishes nothing.
    auto* p = tree.root()->add<SoundPlayer>();
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    p->set_stream(nullptr);
    p->play();
    // play() without a stream does not start, so there is no end to report either.
    EXPECT_FALSE(p->playing());
    run_for(0.5);
    EXPECT_EQ(finished, 0);
}

// Uses queue_free(), so the player outlives the signal it is still sending. Afterwards `p` may no
// longer be used, which is why the last check asks the tree.
TEST_F(AudioTest, APlayerFreedByItsFinishedHandler) {
    auto* p = tree.root()->add<SoundPlayer>();
    p->set_stream(tone(0.1));
    int finished = 0;
    p->finished.connect([&] {
        ++finished;
        p->queue_free();
    });
    p->play();
    run_for(0.5);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(tree.root()->child_count(), 0);
}

// The real device when the machine has one (as under ALSOFT_DRIVERS=null),
// otherwise the fallback: either way nothing aborts and timing holds.
TEST_F(AudioTest, DeviceIsOpenedOnlyWhenAskedAndFallsBackSafely) {
    AudioServer& a = AudioServer::main();
    // Probed first, so the same test fits machines with and without a device and knows which
    // result to expect.
    bool available = AudioServer::probe_device();
    LogCapture logs;
    uint64_t before = a.device_generation();
    EXPECT_EQ(a.open_device(), available);
    EXPECT_EQ(a.has_device(), available);
    if (!available) {
        // The fallback is reported in one line, and the generation stays put because no device was
        // opened.
        EXPECT_EQ(logs.lines.size(), 1u);
        EXPECT_EQ(a.device_generation(), before);
        return;
    }
    EXPECT_NE(a.device_generation(), before);

    // On the real device time is the device's: step the tree with the wall clock.
    auto* p = tree.root()->add<SoundPlayer>();
    auto* looped = tree.root()->add<SoundPlayer>();
    p->set_stream(tone(0.2));
    auto loop_stream = tone(0.1);
    loop_stream->set_loop(true);
    looped->set_stream(loop_stream);
    int finished = 0, looped_finished = 0;
    p->finished.connect([&] { ++finished; });
    looped->finished.connect([&] { ++looped_finished; });
    auto start = std::chrono::steady_clock::now();
    p->play();
    looped->play();
    auto last = start;
    double elapsed = 0;
    // Bounded to 5 s, so a device that never finishes the sound fails the test instead of hanging
    // it.
    while (finished == 0 && elapsed < 5.0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto now = std::chrono::steady_clock::now();
        // Steps by the time really passed, since a 10 ms sleep may last longer.
        tree.step(std::chrono::duration<double>(now - last).count());
        last = now;
        elapsed = std::chrono::duration<double>(now - start).count();
    }
    EXPECT_EQ(finished, 1);
    // Below the sound's 0.2 s on purpose, leaving room for the device's own timing.
    EXPECT_GE(elapsed, 0.15);
    EXPECT_TRUE(looped->playing());
    EXPECT_EQ(looped_finished, 0);
    EXPECT_GE(looped->position(), 0.0);
    // The loop is 0.1 s long, so the position must have wrapped to stay under it while the other
    // sound played for 0.2 s.
    EXPECT_LT(looped->position(), 0.1 + 1e-6);
    // Back to the null device mid-sound: the player goes on from where it was.
    a.use_null_device();
    tree.step(0.01);
    EXPECT_TRUE(looped->playing());
    looped->stop();
}

}  // namespace
}  // namespace pz
