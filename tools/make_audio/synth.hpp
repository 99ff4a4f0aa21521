#pragma once
// The game's own synthesiser: oscillators, envelopes, noise, filters, a few
// instruments and a step sequencer. It turns a readable recipe (a recipe of
// layers for an effect or a voice, a score for a music context) into float
// samples; the caller writes them as WAV or Ogg Vorbis.
//
// Everything is deterministic: noise and humanising come from seeded Rngs,
// so the same recipe gives the same samples on every run and machine.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace audio_gen {

constexpr int RATE = 44100;

struct Rendered {
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
    bool loop = false;
    double level_db = -18;  // the RMS the recipe asked for
};

// Reads and renders a recipe. Throws RecipeError (naming the field) on a bad recipe.
Rendered render_recipe(const nlohmann::json& recipe);

// The RMS in dBFS of the sounding part: from the first to the last sample above
// -60 dBFS (the whole file for a loop).
double sounding_rms_db(const std::vector<float>& s, int channels, bool whole);

}  // namespace audio_gen
