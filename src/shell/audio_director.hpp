#pragma once
// The audio director: the one component that plays the game's music, sound
// effects and animal voices. The hub only names things ("world2", "coin",
// "fox"); the director finds and loads them, crossfades between two music
// players, keeps fixed pools of effect and voice players, and silences itself
// while the game is paused, has lost focus or is muted.
//
// Every player is made before play (two music, ten effect, three voice
// players; the footstep player at the first step), so nothing is allocated in
// the middle of a level. Volumes are recomputed every frame from the settings,
// so a slider change is heard in the next frame; the engine's buses stay at
// 0 dB.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/rng.hpp"
#include "engine/io/json.hpp"

namespace pz {

class AudioPlayer;
class AudioStream;
class ThreadedLoader;
struct Settings;

class AudioDirector : public Node {
public:
    static constexpr std::array<const char*, 13> MUSIC_CONTEXTS = {
        "menu", "world0", "world1", "world2", "world3", "world4", "danger",
        "boss", "victory", "death", "race", "coop", "endless"};
    static constexpr std::array<const char*, 2> ONE_SHOTS = {"victory", "death"};
    static constexpr std::array<const char*, 17> SFX_NAMES = {
        "meow", "jump", "land", "coin", "star", "trap", "saw", "spike", "death0",
        "death1", "death2", "checkpoint", "buy", "equip", "win", "ui", "boss"};

    static constexpr double CROSSFADE_SECONDS = 0.6;
    static constexpr double SILENT_DB = -80.0;
    static constexpr int SFX_VOICES = 10;
    static constexpr int ANIMAL_VOICES = 3;
    static constexpr int MUSIC_CACHE_LIMIT = 6;
    static constexpr double SWITCH_FADE_SECONDS = 0.08;  // an audible slot making way
    static constexpr double GATE_IN_SECONDS = 0.18;
    static constexpr double GATE_OUT_SECONDS = 0.08;
    static constexpr double STEP_GAIN = 0.32;  // footsteps sit under the effects

    static std::string first_choice_music(const std::string& context);   // read whole, decoded at once
    static std::string second_choice_music(const std::string& context);  // on the loader thread
    static std::string effect_file(const std::string& name);
    static std::string voice_file(const std::string& species);
    static constexpr const char* STEP_FILE = "assets/sfx_v125/step.wav";

    static bool is_context(const std::string& context);
    static bool is_one_shot(const std::string& context);

    AudioDirector();
    ~AudioDirector() override;

    // The game's loader; when none is given the director starts one of its own.
    ThreadedLoader* loader = nullptr;
    // Music the warm-up already loaded, by packaged path (null when it has not).
    std::function<std::shared_ptr<AudioStream>(const std::string& path)> preloaded;

    // Volumes that are numbers are clamped to 0..1 (not finite: 0); `mute`,
    // `music` and `sound` are taken when they are booleans; other keys and
    // values keep what was there.
    void configure(const Json& settings);
    void configure(const Settings& settings);

    void set_context(const std::string& context);
    void play_sfx(const std::string& name);
    double next_pitch = 1.0;  // of the next effect, then back to 1.0
    void play_voice(const std::string& species, double pitch = 1.0);
    void play_step();
    void set_paused(bool paused);
    void set_focus(bool focused);
    // Stops everything for good; safe to call again.
    void shutdown();

    // Starts loading a context's music unless it is cached, loading or failed.
    void _request_music(const std::string& context);

    bool music_allowed() const;
    bool effects_allowed() const;
    bool voices_allowed() const;

    Json debug_snapshot() const;

    // Read-only state for the hub and its tests.
    const std::string& desired() const { return desired_; }
    bool is_paused() const { return paused_; }
    bool is_focused() const { return focused_; }
    bool is_shut_down() const { return shut_down_; }
    bool has_failed(const std::string& context) const { return failed_.count(context) != 0; }
    bool is_cached(const std::string& context) const { return music_cache_.count(context) != 0; }
    bool is_loading(const std::string& context) const { return loads_.count(context) != 0; }
    int music_cache_size() const { return static_cast<int>(music_cache_.size()); }
    uint64_t sfx_accepted() const { return sfx_accepted_; }
    const std::string& slot_context(int slot) const { return slots_[slot].context; }
    double slot_mix(int slot) const { return slots_[slot].mix; }
    double gate() const { return gate_; }
    int active_slot() const { return active_; }
    const std::string& pending_context() const { return pending_; }
    AudioPlayer* music_player(int slot) const { return slots_[slot].player; }
    const std::vector<AudioPlayer*>& effect_players() const { return sfx_; }
    const std::vector<AudioPlayer*>& voice_players() const { return voices_; }  // oldest first
    AudioPlayer* step_player() const { return step_; }
    const std::shared_ptr<AudioStream>& cached_music(const std::string& context) const;

    // The effects and voices started, newest last (bounded): the QA trail
    // that the automated modes and the tests read.
    struct Played {
        std::string name;  // the effect played, or "voice:<species>"
        double pitch;
    };
    static constexpr size_t PLAYED_LIMIT = 256;
    std::vector<Played> played;

    // One frame of the director's work (the tree calls it; benches too).
    void step(double dt);

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

private:
    struct Slot {
        std::string context;
        double mix = 0, from = 0, to = 0;
        AudioPlayer* player = nullptr;
    };
    struct Volumes {
        double master = 0.85, music = 0.65, sfx = 0.9, voice = 0.9;
        bool mute = false, music_on = true, sound = true;
    };

    void ensure_players();
    bool base_allowed() const;
    void start_track(int slot, const std::string& context);
    void fade(double to0, double to1, double seconds);
    void poll_loads();
    void finish_load(const std::string& context, const std::shared_ptr<AudioStream>& stream, bool fresh);
    void fail(const std::string& context, const std::string& why);
    void trim_cache();
    void stop_effects();
    void stop_voices();
    void resume_music();
    void apply_volumes();
    void remember(const std::string& name, double pitch);
    ThreadedLoader& the_loader();
    std::shared_ptr<AudioStream> effect_stream(const std::string& name);

    Volumes vol_;
    Slot slots_[2];
    int active_ = 0;
    double fade_elapsed_ = 0, fade_duration_ = 0;
    std::string desired_, pending_;
    int pending_slot_ = -1;
    double gate_ = 0;
    bool paused_ = false, focused_ = true, shut_down_ = false;

    std::unordered_map<std::string, std::shared_ptr<AudioStream>> music_cache_;
    std::vector<std::string> music_order_;  // cached contexts, oldest first
    std::unordered_map<std::string, std::string> loads_;  // context -> path in flight
    std::unordered_set<std::string> failed_;
    std::unordered_map<std::string, std::shared_ptr<AudioStream>> sfx_cache_;
    std::unordered_map<std::string, std::shared_ptr<AudioStream>> voice_cache_;  // null: no voice at all
    std::shared_ptr<AudioStream> step_stream_;

    std::vector<AudioPlayer*> sfx_;
    std::vector<AudioPlayer*> voices_;
    AudioPlayer* step_ = nullptr;
    std::unique_ptr<ThreadedLoader> own_loader_;
    Rng rng_;
    int death_turn_ = 0;
    uint64_t sfx_accepted_ = 0;
};

}  // namespace pz
