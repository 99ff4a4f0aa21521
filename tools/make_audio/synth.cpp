/*
 * Turns a parsed recipe into float samples, in one of two ways picked by its type. A sound mixes
 * oscillator layers into a mono buffer; a score is first expanded into a list of timed notes,
 * which are then played, panned and sent through echo and reverb into a stereo buffer. Both ways
 * validate the whole recipe before rendering and finish with offset removal and levelling. Random
 * values come from one seeded generator passed down by reference, so the order in which layers and
 * notes are rendered is part of the result.
 */
#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/core/rng.hpp"
#include "recipe_reader.hpp"

namespace audio_gen {

namespace {

constexpr double PI = 3.14159265358979323846;
// Final peaks stay under this (-1.9 dBFS), leaving room for the Ogg encoder's overshoot.
constexpr double CEILING = 0.80;

// ---- building blocks ---------------------------------------------------------------------------------------

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// The reader has already limited the text to WAVES, so the fallback stands for "sine".
Wave wave_from(const std::string& s) {
    if (s == "square") return Wave::Square;
    if (s == "triangle") return Wave::Triangle;
    if (s == "saw") return Wave::Saw;
    if (s == "noise") return Wave::Noise;
    return Wave::Sine;
}

// Band-limits the steps of saw and square waves, so high notes do not whistle.
double poly_blep(double t, double dt) {
    // Just after the wrap the correction climbs from -1 to 0. With dt 0.01 and phase 0.005, t
    // becomes 0.5 and the result is -0.25, which lifts a saw from -0.99 to -0.74.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the wrap it climbs from 0 to 1, the mirror of the case above: phase 0.995 gives
    // 0.25 and lowers the saw from 0.99 to 0.74. A dt of 0 enters neither branch, so nothing is
    // divided by zero.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// phase is counted in cycles from 0 to 1 and carries over between calls, so each voice needs its
// own Osc. next() gives the value at the current phase and then advances. Noise ignores the phase
// and takes one number from rng per call.
struct Osc {
    double phase = 0;
    double next(Wave w, double freq, double duty, pz::Rng& rng) {
        // Staying below 0.5 keeps the pitch under half the sample rate and the two correction
        // zones of poly_blep from overlapping.
        const double dt = std::clamp(freq / RATE, 0.0, 0.49);
        double v = 0;
        switch (w) {
            case Wave::Sine: v = std::sin(2 * PI * phase); break;
            case Wave::Saw: v = 2 * phase - 1 - poly_blep(phase, dt); break;
            case Wave::Square: {
                // The wave rises at phase 0 and falls at phase duty, and each edge gets its own
                // correction.
                v = phase < duty ? 1.0 : -1.0;
                v += poly_blep(phase, dt);
                // Shifts the phase so that the falling edge lands on 0: with duty 0.25, phase 0.25
                // becomes 1.0 and wraps to 0.
                v -= poly_blep(std::fmod(phase + 1.0 - duty, 1.0), dt);
                // The mean is 2 * duty - 1. For duty 0.25 that is -0.5, so the levels move from 1
                // and -1 to 1.5 and -0.5, and the pulse peaks above 1.
                v -= 2 * duty - 1;  // a narrow pulse is not centred on zero
                break;
            }
            // Runs from 1 at phase 0 to -1 at phase 0.5 and back. It has corners but no steps, so
            // it goes without poly_blep.
            case Wave::Triangle: v = 4 * std::fabs(phase - 0.5) - 1; break;
            case Wave::Noise: v = rng.randf() * 2 - 1; break;
        }
        phase += dt;
        if (phase >= 1) phase -= std::floor(phase);
        return v;
    }
};

enum class FilterType { None, Lowpass, Highpass, Bandpass };

FilterType filter_from(const std::string& s) {
    if (s == "lowpass") return FilterType::Lowpass;
    if (s == "highpass") return FilterType::Highpass;
    if (s == "bandpass") return FilterType::Bandpass;
    return FilterType::None;
}

// State-variable filter in trapezoidal form: stable under fast cutoff sweeps.
struct Svf {
    double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
    // Changes the coefficients and leaves the state ic1 and ic2 alone, so the cutoff can move in
    // the middle of a sound. It must run before the first tick(), because a1 to a3 start at zero;
    // the callers do so at sample 0.
    void set(double fc, double q) {
        // The tangent below grows without bound toward half the sample rate, so the cutoff stops
        // at 19,845 Hz; a recipe's 20,000 is lowered to that.
        fc = std::clamp(fc, 10.0, 0.45 * RATE);
        const double g = std::tan(PI * fc / RATE);
        // k is the damping: a higher q gives a smaller k and a sharper resonance.
        k = 1.0 / std::max(0.1, q);
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // One step gives the band-pass value v1 and the low-pass value v2 together; the high-pass is
    // what remains of the input after both are taken out. The state advances for every type, so
    // the type only picks the output.
    double tick(FilterType type, double v0) {
        const double v3 = v0 - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        switch (type) {
            case FilterType::Lowpass: return v2;
            case FilterType::Bandpass: return v1;
            case FilterType::Highpass: return v0 - k * v1 - v2;
            case FilterType::None: break;
        }
        return v0;
    }
};

// Attack, decay to sustain, hold, release over the last `release` seconds of `length`.
double adsr(double t, double length, double a, double d, double s, double r) {
    // With a 0.002, d 0.05 and s 0.7, the level at t 0.027 is half way through the decay: 1 - 0.3
    // * 0.5 = 0.85.
    double e;
    if (t < a) e = t / a;
    else if (t < a + d) e = 1 - (1 - s) * ((t - a) / d);
    else e = s;
    // The release scales whatever level has been reached, so it also closes a sound still in its
    // attack or decay. It lies inside length: with s 0.7 and r 0.02, 0.01 s before the end gives
    // 0.35.
    const double left = length - t;
    if (left < r) e *= std::max(0.0, left / r);
    return std::max(0.0, e);
}

// MIDI 69 is 440 Hz and 12 steps double the pitch, so 60 gives about 261.6 Hz.
double midi_freq(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Peaks above the knee bend smoothly toward the ceiling instead of clipping.
double soft_limit(double x) {
    // The knee lies at 0.48 and leaves 0.32 of room. An input of 1.0 becomes 0.48 + 0.32 *
    // tanh(1.625), about 0.776. The tanh starts with slope 1, so the curve has no kink at the
    // knee.
    const double knee = 0.6 * CEILING;
    const double a = std::fabs(x);
    if (a <= knee) return x;
    const double room = CEILING - knee;
    return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

// Works on interleaved samples without regard to channels. An empty range gives 0 and not a
// division by zero.
double rms_of(const std::vector<float>& s, size_t from, size_t to) {
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Brings the sounding part to `level_db` RMS with peaks under the ceiling.
void normalise(std::vector<float>& s, int channels, bool whole, double level_db) {
    // Decibels to amplitude: -20 gives 0.1.
    const double target = std::pow(10.0, level_db / 20.0);
    // The limiter takes some level away whenever peaks reach the knee, so the gain is measured
    // again and applied up to four times, each pass closing part of the gap.
    for (int pass = 0; pass < 4; ++pass) {
        const double now = std::pow(10.0, sounding_rms_db(s, channels, whole) / 20.0);
        // Silence is left as it is, since a gain from a near-zero level would be enormous.
        if (now <= 1e-9) return;
        const double gain = target / now;
        for (float& v : s) v = static_cast<float>(soft_limit(v * gain));
    }
}

// Follows half a cosine down, and the last frame is multiplied by 0. All channels of a frame share
// one gain, and a buffer shorter than the fade is faded over its whole length.
void fade_out(std::vector<float>& s, int channels, double seconds) {
    const size_t frames = s.size() / channels;
    const size_t n = std::min(frames, static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < n; ++i) {
        const double g = 0.5 + 0.5 * std::cos(PI * double(i + 1) / double(n));
        for (int c = 0; c < channels; ++c) s[(frames - n + i) * channels + c] *= static_cast<float>(g);
    }
}

// A straight ramp whose first frame is 0, so the sound starts from silence.
void fade_in(std::vector<float>& s, int channels, double seconds) {
    const size_t frames = s.size() / channels;
    const size_t n = std::min(frames, static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) s[i * channels + c] *= static_cast<float>(double(i) / double(n));
}

// One-pole high-pass at about 20 Hz: removes the offset a sweep or a pulse leaves.
void dc_block(std::vector<float>& s, int channels) {
    // r comes to about 0.99715. The filter passes changes and lets a constant die away: for steady
    // input s[i] - x1 is 0 and y shrinks by r on each sample.
    const double r = 1.0 - 2 * PI * 20.0 / RATE;
    for (int c = 0; c < channels; ++c) {
        double x1 = 0, y1 = 0;
        for (size_t i = c; i < s.size(); i += channels) {
            const double y = s[i] - x1 + r * y1;
            // The input is saved before its slot is overwritten with the output, because the next
            // sample needs the unfiltered value.
            x1 = s[i];
            y1 = y;
            s[i] = static_cast<float>(y);
        }
    }
}

// ---- effects and voices: a recipe of layers ------------------------------------------------------------------

const std::vector<std::string> WAVES = {"sine", "square", "triangle", "saw", "noise"};
const std::vector<std::string> FILTERS = {"none", "lowpass", "highpass", "bandpass"};

// Times are in seconds, freq, notes and the cutoffs in Hz, and vib_depth in semitones. When notes
// has entries, freq and freq_end are not used.
struct Layer {
    Wave wave = Wave::Sine;
    double start = 0, length = 0.1, freq = 440, freq_end = 440;
    std::vector<double> notes;  // Hz, stepped evenly over the layer
    double duty = 0.5, vib_rate = 0, vib_depth = 0, trem_rate = 0, trem_depth = 0;
    double attack = 0.002, decay = 0.05, sustain = 0.7, release = 0.02, gain = 1, drive = 0;
    FilterType filter = FilterType::None;
    double cutoff = 2000, cutoff_end = 2000, q = 0.707;
};

// Reads and checks one layer without rendering. freq is read before freq_end, and cutoff before
// cutoff_end, because the first is the default of the second: freq 880 alone gives a steady 880
// Hz.
Layer read_layer(RecipeReader& r, double total) {
    Layer l;
    l.wave = wave_from(r.choice("wave", "sine", WAVES));
    l.start = r.number("start", 0, 0, total);
    l.length = r.required_number("length", 0.001, total);
    // The small allowance absorbs rounding: 0.1 + 0.2 comes out slightly above 0.3 in doubles and
    // would otherwise be refused.
    if (l.start + l.length > total + 1e-9) RecipeReader::fail(r.field("length"), "runs past the sound's length");
    l.freq = r.number("freq", 440, 10, 20000);
    l.freq_end = r.number("freq_end", l.freq, 10, 20000);
    l.notes = r.numbers("notes", 10, 20000);
    l.duty = r.number("duty", 0.5, 0.05, 0.95);
    l.vib_rate = r.number("vibrato_rate", 0, 0, 60);
    l.vib_depth = r.number("vibrato_depth", 0, 0, 12);
    l.trem_rate = r.number("tremolo_rate", 0, 0, 200);
    l.trem_depth = r.number("tremolo_depth", 0, 0, 1);
    l.attack = r.number("attack", 0.002, 0.0005, 5);
    l.decay = r.number("decay", 0.05, 0.001, 10);
    l.sustain = r.number("sustain", 0.7, 0, 1);
    l.release = r.number("release", 0.02, 0.001, 10);
    l.gain = r.number("gain", 1, 0, 4);
    l.drive = r.number("drive", 0, 0, 20);
    // A filter object without a type is a low-pass, while a layer without the object stays
    // unfiltered.
    if (auto f = r.sub("filter")) {
        l.filter = filter_from(f->choice("type", "lowpass", FILTERS));
        l.cutoff = f->number("cutoff", 2000, 20, 20000);
        l.cutoff_end = f->number("cutoff_end", l.cutoff, 20, 20000);
        l.q = f->number("q", 0.707, 0.3, 30);
        f->finish();
    }
    r.finish();
    return l;
}

// Adds the layer onto what out already holds, so layers mix by being rendered in turn. The second
// loop condition drops a sample that rounding may put past the end.
void render_layer(const Layer& l, std::vector<float>& out, pz::Rng& rng) {
    Osc osc;
    Svf svf;
    const size_t first = static_cast<size_t>(std::llround(l.start * RATE));
    const size_t n = static_cast<size_t>(std::llround(l.length * RATE));
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double t = double(i) / RATE, u = t / l.length;
        double f;
        // With three notes, u 0.5 gives index 1, the second note. The min guards the last index.
        // Without notes the pitch glides by equal ratios: from 440 to 880, the middle is about 622
        // Hz and not 660.
        if (!l.notes.empty()) f = l.notes[std::min(l.notes.size() - 1, static_cast<size_t>(u * l.notes.size()))];
        else f = l.freq * std::pow(l.freq_end / l.freq, u);
        // Dividing by 12 turns semitones into octaves, so a depth of 12 swings one octave up and
        // down.
        if (l.vib_depth > 0) f *= std::pow(2.0, l.vib_depth * std::sin(2 * PI * l.vib_rate * t) / 12.0);
        double v = osc.next(l.wave, f, l.duty, rng);
        // Dividing by tanh(1 + drive) keeps an input of 1 at 1, so more drive changes the shape
        // and not the peak.
        if (l.drive > 0) v = std::tanh(v * (1 + l.drive)) / std::tanh(1 + l.drive);
        if (l.filter != FilterType::None) {
            // The coefficients need tan and pow, so they are renewed every 16 samples, about 0.36
            // ms; i = 0 takes this branch, which gives the filter its first values.
            if (i % 16 == 0) svf.set(l.cutoff * std::pow(l.cutoff_end / l.cutoff, u), l.q);
            v = svf.tick(l.filter, v);
        }
        v *= adsr(t, l.length, l.attack, l.decay, l.sustain, l.release);
        // The gain moves between 1 and 1 - trem_depth: a depth of 0.5 swings between full and half
        // level.
        if (l.trem_depth > 0) v *= 1 - l.trem_depth * 0.5 * (1 + std::sin(2 * PI * l.trem_rate * t));
        out[first + i] += static_cast<float>(v * l.gain);
    }
}

// The echo settings and layers are all read before any sample is made, so a mistake in the last
// layer is reported before work starts. Layers draw noise from one generator in their listed
// order, so adding a noise layer changes the noise of those after it.
Rendered render_sound(RecipeReader& r) {
    Rendered out;
    const double length = r.required_number("length", 0.02, 5);
    out.level_db = r.number("level_db", -18, -40, -6);
    pz::Rng rng(static_cast<uint64_t>(r.integer("seed", 1, 0, 1 << 30)));
    double echo_delay = 0, echo_feedback = 0, echo_mix = 0;
    if (auto e = r.sub("echo")) {
        echo_delay = e->required_number("delay", 0.01, 1);
        echo_feedback = e->number("feedback", 0.3, 0, 0.9);
        echo_mix = e->number("mix", 0.3, 0, 1);
        e->finish();
    }
    std::vector<Layer> layers;
    for (RecipeReader& lr : r.objects("layers")) layers.push_back(read_layer(lr, length));
    if (layers.empty()) RecipeReader::fail("layers", "must list at least one layer");
    r.finish();

    out.samples.assign(static_cast<size_t>(std::llround(length * RATE)), 0.0f);
    for (const Layer& l : layers) render_layer(l, out.samples, rng);
    // A given delay is at least 0.01, so 0 stands for no echo.
    if (echo_delay > 0) {
        const size_t d = static_cast<size_t>(echo_delay * RATE);
        std::vector<float> wet(out.samples.size(), 0.0f);
        // wet feeds on itself d samples earlier, which makes the repeats. With feedback and mix at
        // 0.3, they arrive at 0.3, 0.09 and 0.027 of the dry sound. The buffer keeps the recipe's
        // length, so later repeats are cut.
        for (size_t i = d; i < wet.size(); ++i) wet[i] = static_cast<float>(out.samples[i - d] + echo_feedback * wet[i - d]);
        for (size_t i = 0; i < wet.size(); ++i) out.samples[i] += static_cast<float>(echo_mix * wet[i]);
    }
    // The offset goes first, or it would count as loudness in normalise(). The fades come last so
    // that both ends really touch zero.
    dc_block(out.samples, 1);
    normalise(out.samples, 1, false, out.level_db);
    fade_in(out.samples, 1, 0.0008);
    fade_out(out.samples, 1, 0.012);
    return out;
}

// ---- music: a score for the step sequencer ---------------------------------------------------------------------

const std::vector<std::string> INSTRUMENTS = {"lead",  "flute", "bell",   "pluck", "marimba", "bass",
                                              "heavy_bass", "pad", "organ", "brass", "kick",   "snare",
                                              "hat", "open_hat", "clap", "tom", "crash"};

// These names must match entries of INSTRUMENTS. The answer decides whether a part has to use
// 'hits' or one of the other two keys.
bool is_drum(const std::string& i) {
    return i == "kick" || i == "snare" || i == "hat" || i == "open_hat" || i == "clap" || i == "tom" || i == "crash";
}

// time and dur are in seconds. gain, pan, echo and reverb are copied from the part, while vel is
// set for each note.
struct Note {
    std::string instrument;
    double time = 0, dur = 0, midi = 60, vel = 1, gain = 1, pan = 0, echo = 0, reverb = 0;
};

// One note of an instrument, mono, from its start.
enum class Ins { lead, flute, bell, pluck, marimba, bass, heavy_bass, pad, organ, brass, kick, snare, hat, open_hat, clap, tom, crash };

// Casts the position in INSTRUMENTS to Ins, so the list and the enum must keep the same order:
// "bell" is entry 2 in both.
Ins instrument_of(const std::string& name) {
    for (size_t i = 0; i < INSTRUMENTS.size(); ++i)
        if (INSTRUMENTS[i] == name) return static_cast<Ins>(i);
    return Ins::lead;
}

// Renders one note into a buffer of its own, with fresh oscillators and filter, so notes do not
// disturb each other except through the shared rng. Pan and sends are left to the caller; velocity
// and gain are applied here.
std::vector<float> play_note(const Note& n, pz::Rng& rng) {
    // Looked up once per note: the sample loop below only compares numbers.
    const Ins ins = instrument_of(n.instrument);
    const double f = midi_freq(n.midi);
    // Struck instruments ring for a minimum time whatever the note's length, so a 0.1 s bell lasts
    // 1.2 s. Drums have a fixed length and ignore dur. The others last dur plus the release rel.
    double rel = 0.08, len;
    if (ins == Ins::bell || ins == Ins::marimba || ins == Ins::pluck) len = std::max(n.dur, ins == Ins::bell ? 1.2 : 0.5);
    else if (ins == Ins::kick) len = 0.32;
    else if (ins == Ins::snare || ins == Ins::clap) len = 0.2;
    else if (ins == Ins::hat) len = 0.05;
    else if (ins == Ins::open_hat) len = 0.25;
    else if (ins == Ins::tom) len = 0.3;
    else if (ins == Ins::crash) len = 1.2;
    else {
        if (ins == Ins::pad) rel = 0.3;
        len = n.dur + rel;
    }
    // The extra sample keeps the buffer from being empty.
    std::vector<float> out(static_cast<size_t>(len * RATE) + 1, 0.0f);
    Osc o1, o2, o3, o4;
    Svf svf;
    // The envelope's length includes the release, so for sustained instruments it reaches zero
    // where the buffer ends.
    const double sus_len = n.dur + rel;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / RATE;
        double v = 0;
        if (ins == Ins::lead) {
            // The vibrato waits 0.15 s, so short notes stay straight; its depth is 0.12 of a
            // semitone.
            const double vib = t > 0.15 ? 0.12 * std::sin(2 * PI * 5.5 * t) : 0.0;
            const double ff = f * std::pow(2.0, vib / 12);
            // The second square is about 7 cents sharp, so the two drift against each other: at
            // 440 Hz they beat a little under twice a second.
            v = 0.7 * o1.next(Wave::Square, ff, 0.25, rng) + 0.3 * o2.next(Wave::Square, ff * 1.004, 0.5, rng);
            if (i % 16 == 0) svf.set(4200, 0.8);
            v = svf.tick(FilterType::Lowpass, v) * adsr(t, sus_len, 0.005, 0.12, 0.55, rel);
        } else if (ins == Ins::flute) {
            const double vib = t > 0.1 ? 0.18 * std::sin(2 * PI * 5 * t) : 0.0;
            const double ff = f * std::pow(2.0, vib / 12);
            v = 0.8 * o1.next(Wave::Triangle, ff, 0.5, rng) + 0.25 * o2.next(Wave::Sine, ff * 2, 0.5, rng);
            v *= adsr(t, sus_len, 0.025, 0.1, 0.8, rel);
        } else if (ins == Ins::bell) {
            // Two-operator FM: a bright strike that mellows as the index falls.
            const double index = 2.2 * std::exp(-t * 6);
            const double m = std::sin(2 * PI * f * 3.5 * t);
            // The phases come straight from t, since the pitch is fixed. The last factor is a 2 ms
            // ramp that avoids a click at the start.
            v = std::sin(2 * PI * f * t + index * m) * std::exp(-t * 3.2) * std::min(1.0, t / 0.002);
        } else if (ins == Ins::marimba) {
            // The partial at four times the pitch fades about three times as fast as the
            // fundamental, which leaves a hard strike and a soft tail.
            v = (std::sin(2 * PI * f * t) * std::exp(-t * 7) + 0.35 * std::sin(2 * PI * f * 4 * t) * std::exp(-t * 22)) *
                std::min(1.0, t / 0.002);
        } else if (ins == Ins::pluck) {
            v = o1.next(Wave::Saw, f, 0.5, rng) + 0.5 * o2.next(Wave::Square, f * 0.5, 0.5, rng);
            // The cutoff falls from 5000 Hz toward 600, and is near 1685 after 0.1 s, so the tone
            // darkens as it fades.
            if (i % 16 == 0) svf.set(600 + 4400 * std::exp(-t * 14), 1.2);
            v = svf.tick(FilterType::Lowpass, v) * std::exp(-t * 6) * std::min(1.0, t / 0.002);
        } else if (ins == Ins::bass) {
            v = 0.8 * o1.next(Wave::Triangle, f, 0.5, rng) + 0.35 * o2.next(Wave::Square, f, 0.5, rng);
            if (i % 16 == 0) svf.set(700 + 900 * std::exp(-t * 10), 0.9);
            v = svf.tick(FilterType::Lowpass, v) * adsr(t, sus_len, 0.004, 0.15, 0.7, rel);
        } else if (ins == Ins::heavy_bass) {
            v = o1.next(Wave::Saw, f, 0.5, rng) + o2.next(Wave::Saw, f * 1.007, 0.5, rng) + 0.6 * o3.next(Wave::Sine, f * 0.5, 0.5, rng);
            // Saturating before the low-pass lets the filter tame the harmonics that the tanh
            // adds.
            v = std::tanh(v * 1.8);
            if (i % 16 == 0) svf.set(380 + 1500 * std::exp(-t * 9), 1.4);
            v = svf.tick(FilterType::Lowpass, v) * adsr(t, sus_len, 0.004, 0.2, 0.8, rel);
        } else if (ins == Ins::pad) {
            // The two saws sit about 8 cents below and above the pitch, so the chorus stays
            // centred on it. 2.6 is the sum of the three weights.
            v = (o1.next(Wave::Saw, f * 0.9954, 0.5, rng) + o2.next(Wave::Saw, f * 1.0046, 0.5, rng) +
                 0.6 * o3.next(Wave::Triangle, f * 2, 0.5, rng)) / 2.6;
            if (i % 16 == 0) svf.set(1700, 0.7);
            v = svf.tick(FilterType::Lowpass, v) * adsr(t, sus_len, 0.09, 0.3, 0.8, rel);
        } else if (ins == Ins::organ) {
            v = (o1.next(Wave::Sine, f, 0.5, rng) + 0.5 * o2.next(Wave::Sine, f * 2, 0.5, rng) +
                 0.3 * o3.next(Wave::Sine, f * 3, 0.5, rng) + 0.15 * o4.next(Wave::Sine, f * 4, 0.5, rng)) / 1.7;
            // The second factor wavers between 0.8 and 1.0 six times a second.
            v *= adsr(t, sus_len, 0.008, 0.05, 0.9, rel) * (0.9 + 0.1 * std::sin(2 * PI * 6 * t));
        } else if (ins == Ins::brass) {
            v = o1.next(Wave::Saw, f, 0.5, rng) + 0.5 * o2.next(Wave::Saw, f * 1.003, 0.5, rng);
            // The cutoff opens from 500 Hz to about 2900 in the first 60 ms and then sinks slowly,
            // so the note swells in brightness as well as in level.
            if (i % 16 == 0) svf.set(500 + 2600 * std::min(1.0, t / 0.06) * (0.7 + 0.3 * std::exp(-t * 4)), 1.0);
            v = svf.tick(FilterType::Lowpass, v) * adsr(t, sus_len, 0.02, 0.1, 0.8, rel) * 0.7;
        } else if (ins == Ins::kick) {
            // The pitch drops from 158 Hz toward 48 and does not depend on the note. The noise in
            // the next line is a click that has mostly gone after 10 ms.
            const double ff = 48 + 110 * std::exp(-t * 30);
            v = o1.next(Wave::Sine, ff, 0.5, rng) * std::exp(-t * 9) + 0.25 * o2.next(Wave::Noise, 0, 0.5, rng) * std::exp(-t * 300);
            v *= std::min(1.0, t / 0.001);
        } else if (ins == Ins::snare) {
            double nz = o1.next(Wave::Noise, 0, 0.5, rng);
            if (i % 16 == 0) svf.set(3200, 0.6);
            nz = svf.tick(FilterType::Bandpass, nz) * 1.6;
            // Under the noise lies a short tone that falls from 247 Hz to 190 and fades faster
            // than the noise does.
            v = (nz * std::exp(-t * 18) + 0.5 * o2.next(Wave::Sine, 190 * (1 + 0.3 * std::exp(-t * 40)), 0.5, rng) * std::exp(-t * 25)) *
                std::min(1.0, t / 0.001);
        } else if (ins == Ins::clap) {
            double nz = o1.next(Wave::Noise, 0, 0.5, rng);
            if (i % 16 == 0) svf.set(1500, 1.2);
            nz = svf.tick(FilterType::Bandpass, nz) * 2.2;
            // The first 30 ms are cut into three bursts, each 6 ms at full level and 4 ms at 0.3,
            // like several hands not quite together.
            const double bursts = t < 0.03 ? (std::fmod(t, 0.01) < 0.006 ? 1.0 : 0.3) : 1.0;
            v = nz * bursts * std::exp(-t * 20) * std::min(1.0, t / 0.001);
        } else if (ins == Ins::hat || ins == Ins::open_hat || ins == Ins::crash) {
            double nz = o1.next(Wave::Noise, 0, 0.5, rng);
            if (i % 16 == 0) svf.set(ins == Ins::crash ? 5000 : 7500, 0.7);
            nz = svf.tick(FilterType::Highpass, nz);
            // The rates suit the lengths set above: the hat (70 over 0.05 s) and the open hat (14
            // over 0.25 s) both end near 3% of their start.
            const double k = ins == Ins::hat ? 70 : ins == Ins::open_hat ? 14 : 3.5;
            v = nz * std::exp(-t * k) * std::min(1.0, t / 0.0007) * (ins == Ins::crash ? 0.8 : 0.6);
        } else if (ins == Ins::tom) {
            // Starts half as high again as its pitch and settles: MIDI 45 falls from 165 Hz toward
            // 110.
            const double ff = f * (1 + 0.5 * std::exp(-t * 20));
            v = o1.next(Wave::Sine, ff, 0.5, rng) * std::exp(-t * 10) * std::min(1.0, t / 0.001);
        }
        out[i] = static_cast<float>(v * n.vel * n.gain);
    }
    // The last milliseconds close softly, so a cut note never clicks.
    fade_out(out, 1, 0.004);
    return out;
}

struct Chord {
    int root = 0;  // pitch class
    std::vector<int> tones;  // semitones above the root
};

// Splits the text into letter, optional sharp or flat, and quality. "F#m7" gives root 6 and tones
// 0, 3, 7 and 10; in "Bb" the b is a flat, so the result is a major chord on 10.
Chord parse_chord(const std::string& s, const std::string& field) {
    static const std::map<char, int> PC = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (s.empty() || !PC.count(s[0])) RecipeReader::fail(field, "'" + s + "' is not a chord");
    Chord c;
    c.root = PC.at(s[0]);
    size_t i = 1;
    // A flat adds 11 and not -1, so the remainder stays within 0 to 11: "Cb" gives 11.
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) c.root = (c.root + (s[i] == '#' ? 1 : 11)) % 12, ++i;
    static const std::map<std::string, std::vector<int>> Q = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},     {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},  {"sus2", {0, 2, 7}},  {"sus4", {0, 5, 7}},  {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},       {"6", {0, 4, 7, 9}},  {"add9", {0, 4, 7, 14}}, {"5", {0, 7, 12}}};
    // The rest must match a quality exactly, and nothing left over means major.
    auto q = Q.find(s.substr(i));
    if (q == Q.end()) RecipeReader::fail(field, "'" + s + "' is not a chord");
    c.tones = q->second;
    return c;
}

// "C5", "F#4", "Bb3" as a MIDI number, or -1.
int parse_note(const std::string& s) {
    static const std::map<char, int> PC = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (s.size() < 2 || !PC.count(s[0])) return -1;
    // "C5" gives (5 + 1) * 12 + 0 = 72 and "Bb3" gives 4 * 12 + 10 = 58. Here pc may be -1: "Cb4"
    // is 59, the B below.
    int pc = PC.at(s[0]);
    size_t i = 1;
    if (s[i] == '#' || s[i] == 'b') pc += s[i] == '#' ? 1 : -1, ++i;
    // Exactly one octave digit must remain. The size is tested first, so "C#" is refused before
    // s[i] is looked at. The lowest result is 11 for "Cb0", so -1 cannot be mistaken for a note.
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return -1;
    return (s[i] - '0' + 1) * 12 + pc;
}

// Bar signs separate tokens just as spaces do and are not checked against the real bars: "C5 - |
// E5 ." gives four tokens.
std::vector<std::string> tokens_of(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '|')) ++i;
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '|') ++j;
            if (j > i) out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

// Schroeder reverb: four damped combs and two all-passes per side.
struct Reverb {
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
        // store is a low-pass inside the feedback path, so high tones die out before low ones. Its
        // weights add up to 1, so the loop gain stays at 0.8 and the ring decays.
        float tick(float in) {
            const float out = buf[pos];
            store = out * 0.7f + store * 0.3f;
            buf[pos] = in + store * 0.8f;
            pos = (pos + 1) % buf.size();
            return out;
        }
    };
    struct Allpass {
        std::vector<float> buf;
        size_t pos = 0;
        // The oldest sample is read before its slot is overwritten, so the buffer's length is the
        // delay.
        float tick(float in) {
            const float b = buf[pos];
            buf[pos] = in + b * 0.5f;
            pos = (pos + 1) % buf.size();
            return b - in;
        }
    };
    Comb combs[2][4];
    Allpass aps[2][2];
    // The buffers must not be empty, since tick() takes the remainder by their size. The second
    // side's delays are 23 samples longer, which makes the two outputs differ for the same input
    // and gives width.
    Reverb() {
        const int cl[4] = {1116, 1188, 1277, 1356}, al[2] = {556, 441};
        for (int s = 0; s < 2; ++s) {
            for (int k = 0; k < 4; ++k) combs[s][k].buf.assign(cl[k] + 23 * s, 0.0f);
            for (int k = 0; k < 2; ++k) aps[s][k].buf.assign(al[k] + 23 * s, 0.0f);
        }
    }
    // The four combs run side by side on the input and the all-passes one after the other on their
    // sum; 0.25 averages the combs.
    void tick(float in, float& l, float& r) {
        float o[2];
        for (int s = 0; s < 2; ++s) {
            float sum = 0;
            for (auto& c : combs[s]) sum += c.tick(in);
            for (auto& a : aps[s]) sum = a.tick(sum);
            o[s] = sum * 0.25f;
        }
        l = o[0];
        r = o[1];
    }
};

// Where the second pass of a rendered loop is cut, as frames before its
// downbeat. The music is periodic there, so any cut joins smoothly; but the
// downbeat is much louder than the tail before it, so a cut right at it would
// make the first and the last moments of the file differ. The cut moves back
// into the last bar until the 50 ms on each side of it have about one level.
int64_t seam_offset(const std::vector<float>& dry, int64_t song) {
    // At 44,100 Hz the window is 2205 frames and the search moves in steps of 220, about 5 ms. The
    // small constant in the logarithm keeps digital silence at a finite -200 dB.
    const int64_t window = RATE / 20, step = RATE / 200;
    auto rms_db = [&](int64_t from) {
        double sum = 0;
        for (int64_t i = from * 2; i < (from + window) * 2; ++i) sum += double(dry[i]) * dry[i];
        return 10 * std::log10(sum / double(window * 2) + 1e-20);
    };
    int64_t best = 0;
    double best_gap = 1e9;
    // Searches back over at most half the song, which keeps both cut points inside the rendered
    // audio.
    for (int64_t lead = 0; lead < song / 2; lead += step) {
        // After the cut: the file's first 50 ms; before it: the file's last 50 ms.
        const double gap = std::fabs(rms_db(song - lead) - rms_db(2 * song - lead - window));
        // Takes the first cut with a gap under 0.75 dB; when there is none, the smallest gap found
        // wins.
        if (gap < best_gap) best = lead, best_gap = gap;
        if (gap < 0.75) break;
    }
    return best;
}

// Works in stages: read the settings, expand the parts into notes, play the notes into a dry
// buffer and two sends, add echo and reverb, then cut and level. Errors in the score are raised
// before the first note is played.
Rendered render_score(RecipeReader& r) {
    Rendered out;
    out.channels = 2;
    const double bpm = r.required_number("bpm", 40, 240);
    const int beats = r.integer("beats", 4, 2, 7);
    const int steps = r.integer("steps", 4, 1, 8);
    const int bars = r.integer("bars", 16, 1, 64);
    out.loop = r.boolean("loop", true);
    out.level_db = r.number("level_db", -20, -40, -6);
    const double tail = r.number("tail", 0.6, 0.1, 4);
    const double swing = r.number("swing", 0, 0, 0.5);
    const double reverb_amount = r.number("reverb", 0.25, 0, 1);
    pz::Rng rng(static_cast<uint64_t>(r.integer("seed", 1, 0, 1 << 30)));
    const std::vector<std::string> chord_lines = r.texts("chords");

    // With 4 beats and 4 steps a bar has 16 steps, and at 120 bpm each lasts 0.125 s.
    const int bar_steps = beats * steps;
    const double step_len = 60.0 / bpm / steps;
    const double loop_frames_exact = bars * beats * 60.0 / bpm * RATE;
    const int64_t loop_frames = std::llround(loop_frames_exact);
    // A fraction of a frame would make the loop drift from the beat on each repeat. 16 bars of 4
    // at 120 bpm are exactly 1,411,200 frames, while 130 bpm gives 1,302,646.15 and is refused. A
    // score that does not loop may round.
    if (out.loop && std::fabs(loop_frames_exact - double(loop_frames)) > 1e-6)
        RecipeReader::fail("bpm", "does not give a whole number of frames per loop");

    // Chords: one entry per bar (cycling); an entry may hold several chords that share the bar.
    std::vector<std::vector<Chord>> chords;
    for (size_t i = 0; i < chord_lines.size(); ++i) {
        std::vector<Chord> in_bar;
        for (const std::string& t : tokens_of({chord_lines[i]})) in_bar.push_back(parse_chord(t, "chords[" + std::to_string(i) + "]"));
        if (in_bar.empty()) RecipeReader::fail("chords[" + std::to_string(i) + "]", "is empty");
        chords.push_back(in_bar);
    }
    auto chord_at = [&](int bar, int step) -> const Chord* {
        if (chords.empty()) return nullptr;
        const auto& in_bar = chords[bar % chords.size()];
        // Shares the bar evenly: with two chords in 16 steps, steps 0 to 7 give entry 0 and steps
        // 8 to 15 give entry 1.
        return &in_bar[std::min(in_bar.size() - 1, static_cast<size_t>(step * in_bar.size() / bar_steps))];
    };

    std::vector<Note> notes;
    int part_index = 0;
    for (RecipeReader& p : r.objects("parts")) {
        const std::string pf = "parts[" + std::to_string(part_index++) + "]";
        Note proto;
        proto.instrument = p.choice("instrument", "lead", INSTRUMENTS);
        proto.gain = p.number("gain", 0.5, 0, 2);
        proto.pan = p.number("pan", 0, -1, 1);
        proto.echo = p.number("echo", 0, 0, 1);
        proto.reverb = p.number("reverb", 0.5, 0, 1);
        const int octave = p.integer("octave", 4, 0, 7);
        const int transpose = p.integer("transpose", 0, -24, 24);
        const double legato = p.number("legato", 0.9, 0.1, 1.5);
        const int from_bar = p.integer("from_bar", 0, 0, bars - 1);
        // to_bar is exclusive and at least one past from_bar, so a part covers one bar or more.
        const int to_bar = p.integer("to_bar", bars, from_bar + 1, bars);
        const bool drum = is_drum(proto.instrument);
        std::vector<std::string> seq;
        std::string key;
        // has() does not mark a field as read, so the choice is settled here and just the chosen
        // key goes through texts().
        for (const char* k : {"notes", "pattern", "hits"})
            if (p.has(k)) {
                if (!key.empty()) RecipeReader::fail(pf + "." + k, "cannot stand beside '" + key + "'");
                key = k;
            }
        if (key.empty()) RecipeReader::fail(pf, "needs 'notes', 'pattern' or 'hits'");
        if ((key == "hits") != drum) RecipeReader::fail(pf + "." + key, drum ? "a drum plays 'hits'" : "only drums play 'hits'");
        if (key == "pattern" && chords.empty()) RecipeReader::fail(pf + ".pattern", "needs the score's 'chords'");
        seq = tokens_of(p.texts(key));
        p.finish();
        const std::string sf = pf + "." + key;
        // Whole bars keep the sequence on the bar line when it repeats: 32 steps of 16 over 8 bars
        // play four times.
        if (seq.empty() || seq.size() % bar_steps) RecipeReader::fail(sf, "has " + std::to_string(seq.size()) + " steps, not a whole number of bars of " + std::to_string(bar_steps));

        // Walk the steps; a tie lengthens the notes that sound.
        std::vector<size_t> sounding;
        const int total = (to_bar - from_bar) * bar_steps;
        for (int s = 0; s < total; ++s) {
            const std::string& tok = seq[s % seq.size()];
            // The sequence starts at from_bar, while chords follow the song's own bar number.
            const int bar = from_bar + s / bar_steps, step = s % bar_steps;
            double when = (bar * bar_steps + step) * step_len;
            // Odd steps come later by up to half a step; the even ones stay on the grid.
            if (step % 2 == 1) when += swing * step_len;
            if (tok == "-") {
                // With a legato of 0.9, "C5 - -" sounds for 2.9 steps. sounding holds indexes and
                // not pointers, since notes may move as it grows. A rest clears the list, so a tie
                // after a rest lengthens nothing.
                for (size_t k : sounding) notes[k].dur += step_len;
                continue;
            }
            sounding.clear();
            if (tok == ".") continue;
            std::vector<double> pitches;
            double vel = 0.8;
            if (drum) {
                if (tok == "x") vel = 0.75;
                else if (tok == "o") vel = 1.0;
                else if (tok == "g") vel = 0.4;  // a ghost note
                else RecipeReader::fail(sf, "'" + tok + "' is not a hit (x, o, g, ., -)");
                // Of the drums, the tom alone uses its pitch in play_note, so transpose matters
                // just for it; 60 is a filler for the rest.
                pitches.push_back(proto.instrument == "tom" ? 45 + transpose : 60);
            } else if (key == "notes") {
                // Works on a copy, so an error shows the token as written. A lone "!" leaves an
                // empty text, which parse_note refuses.
                std::string t = tok;
                if (t.back() == '!') vel = 1.0, t.pop_back();
                const int m = parse_note(t);
                if (m < 0) RecipeReader::fail(sf, "'" + tok + "' is not a note");
                pitches.push_back(m + transpose);
            } else {
                const Chord* c = chord_at(bar, step);
                // Octave 4 with root C and no transpose gives 60. Plain notes carry their own
                // octave, so the part's octave acts on patterns alone.
                const int base = (octave + 1) * 12 + c->root + transpose;
                // A degree the chord lacks wraps round an octave higher: "7" on a C triad asks for
                // index 3 of three tones and gets the root plus 12.
                auto tone = [&](size_t k) { return k < c->tones.size() ? c->tones[k] : c->tones[k % c->tones.size()] + 12; };
                static const std::map<std::string, int> DEG = {{"1", 0}, {"3", 1}, {"5", 2}, {"7", 3}};
                if (tok == "c") for (size_t k = 0; k < c->tones.size(); ++k) pitches.push_back(base + c->tones[k]);
                else if (DEG.count(tok)) pitches.push_back(base + tone(DEG.at(tok)));
                else if (tok == "8") pitches.push_back(base + 12);
                else if (tok == "10") pitches.push_back(base + 12 + tone(1));
                else if (tok == "12") pitches.push_back(base + 12 + tone(2));
                else if (tok == "-5") pitches.push_back(base - 12 + tone(2));
                else RecipeReader::fail(sf, "'" + tok + "' is not a chord tone (1 3 5 7 8 10 12 -5 c . -)");
            }
            for (double m : pitches) {
                Note n = proto;
                n.time = when;
                n.dur = step_len * legato;
                n.midi = m;
                // The small variation is drawn once, here, so both passes of a loop play a note at
                // the same velocity.
                n.vel = vel * (0.94 + 0.06 * rng.randf());
                // The index is taken before the push, so it is that of the note about to be added.
                sounding.push_back(notes.size());
                notes.push_back(n);
            }
        }
    }
    if (notes.empty()) RecipeReader::fail("parts", "must play at least one note");
    r.finish();

    // A loop plays twice and keeps the second pass, so that tails and echoes
    // of its end already ring into its start: the seam is part of the music.
    const int64_t song = std::llround(bars * beats * 60.0 / bpm * RATE);
    const int64_t frames = out.loop ? 2 * song : song + static_cast<int64_t>(tail * RATE);
    // dry holds two interleaved samples per frame, while the sends are mono with one, hence the
    // different sizes and indexes below.
    std::vector<float> dry(frames * 2, 0.0f), send(frames, 0.0f), echo_send(frames, 0.0f);
    const int passes = out.loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // The second pass replays the same list one song later. The generator runs on, so noise
        // differs between the passes while pitch and timing do not.
        for (const Note& n : notes) {
            const std::vector<float> v = play_note(n, rng);
            const int64_t at = std::llround(n.time * RATE) + pass * song;
            // Equal-power panning: the centre gives about 0.707 on each side and the far left
            // gives 1 and 0, so the squares add up to 1 at any position.
            const double lg = std::cos((n.pan + 1) * PI / 4), rg = std::sin((n.pan + 1) * PI / 4);
            for (size_t i = 0; i < v.size(); ++i) {
                const int64_t k = at + static_cast<int64_t>(i);
                if (k >= frames) break;  // a loop's start already holds the first pass's tails
                dry[k * 2] += static_cast<float>(v[i] * lg);
                dry[k * 2 + 1] += static_cast<float>(v[i] * rg);
                send[k] += static_cast<float>(v[i] * n.reverb);
                echo_send[k] += static_cast<float>(v[i] * n.echo);
            }
        }
    }
    // Echo: three steps late, ping-ponging between the sides.
    const int64_t ed = std::llround(3 * step_len * RATE);
    std::vector<float> el(frames, 0.0f), er(frames, 0.0f);
    for (int64_t i = 0; i < frames; ++i) {
        // The send enters on the left alone. A sound returns on the left after one delay, on the
        // right after two at 0.45, and on the left again after three at about 0.2.
        const float inl = i >= ed ? echo_send[i - ed] + 0.45f * er[i - ed] : 0.0f;
        const float inr = i >= ed ? 0.45f * el[i - ed] : 0.0f;
        el[i] = inl;
        er[i] = inr;
        dry[i * 2] += 0.5f * el[i];
        dry[i * 2 + 1] += 0.5f * er[i];
        // Must come before the reverb loop, so that the echoes get their share of the reverb too.
        send[i] += 0.3f * (el[i] + er[i]);
    }
    Reverb rev;
    for (int64_t i = 0; i < frames; ++i) {
        float l, rr;
        rev.tick(send[i] * 0.3f, l, rr);
        dry[i * 2] += static_cast<float>(reverb_amount * l);
        dry[i * 2 + 1] += static_cast<float>(reverb_amount * rr);
    }

    if (out.loop) {
        const int64_t lead = seam_offset(dry, song);
        // Takes exactly song frames starting lead before the second pass, so the last frame kept
        // is followed in the music by the first.
        out.samples.assign(dry.begin() + (song - lead) * 2, dry.begin() + (2 * song - lead) * 2);
        for (int c = 0; c < 2; ++c) {
            // The plain mean is removed in place of dc_block(), whose filter starts from zero and
            // would treat the two ends differently. One constant off every sample leaves the join
            // intact, and so does the sample-by-sample curve in normalise().
            double mean = 0;
            for (size_t i = c; i < out.samples.size(); i += 2) mean += out.samples[i];
            mean /= double(out.samples.size() / 2);
            for (size_t i = c; i < out.samples.size(); i += 2) out.samples[i] -= static_cast<float>(mean);
        }
        // The whole loop is measured, quiet ends included, and no fade follows, because a fade
        // would be heard at the seam.
        normalise(out.samples, 2, true, out.level_db);
    } else {
        out.samples = std::move(dry);
        dc_block(out.samples, 2);
        normalise(out.samples, 2, false, out.level_db);
        // Let the end ring out, then a short stretch of true silence.
        fade_out(out.samples, 2, std::min(tail, 0.6));
        // Added after levelling and fading, so the 0.15 s of silence does not affect either.
        out.samples.resize(out.samples.size() + static_cast<size_t>(0.15 * RATE) * 2, 0.0f);
    }
    return out;
}

}  // namespace

double sounding_rms_db(const std::vector<float>& s, int channels, bool whole) {
    size_t from = 0, to = s.size();
    if (!whole) {
        // About -60 dB. Without this trimming, a short sound with a long silent rest would measure
        // too quiet and be raised too far.
        const float th = 0.001f;
        while (from < to && std::fabs(s[from]) <= th) ++from;
        while (to > from && std::fabs(s[to - 1]) <= th) --to;
        // Widens the range to whole frames: in stereo, from 7 goes back to 6 and to 9 goes up to
        // 10.
        from -= from % channels;
        to += (channels - to % channels) % channels;
    }
    const double rms = rms_of(s, from, std::min(to, s.size()));
    // An all-silent buffer leaves an empty range and an RMS of 0, and the fixed floor avoids the
    // logarithm of zero.
    return rms < 1e-9 ? -180.0 : 20 * std::log10(rms);
}

Rendered render_recipe(const nlohmann::json& recipe) {
    RecipeReader r(recipe, "");
    // type is read through the same reader that is handed on, so the finish() in either renderer
    // already counts it as known.
    const std::string type = r.choice("type", "sound", {"sound", "score"});
    return type == "score" ? render_score(r) : render_sound(r);
}

}  // namespace audio_gen
