/*
 * Plays the game's music, effects, animal voices and footsteps, and decides at each moment which
 * of them may sound. Music runs on two slots that crossfade: set_context() records the wanted
 * context, loads it if needed and picks a slot, and step() then moves the fade, the gate and any
 * pending switch forward once per frame. Effects and voices start at once from pools of players
 * and are cut, not faded, when they are no longer allowed. The pause, focus, mute and volume state
 * feeds the *_allowed() checks that all these paths consult. After shutdown() nothing starts
 * again, even if the node enters a tree once more.
 */
#include "shell/audio_director.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "engine/loader/loader.hpp"
#include "shell/progress_record.hpp"

namespace pz {

namespace {

// Biggest music file read whole on the main thread.
constexpr size_t MAX_MUSIC_BYTES = 32u << 20;

// Turns a linear gain into decibels: 0.5 gives about -6 dB and 0.0001 gives -80 dB. Anything
// smaller becomes SILENT_DB, which also keeps log10 away from zero.
double db_of(double linear) { return linear < 0.0001 ? AudioDirector::SILENT_DB : 20.0 * std::log10(linear); }

// Eases a fade at both ends for r in 0..1: 0.25 gives 0.156, 0.5 gives 0.5. Callers must clamp r
// first, as the curve turns back outside that range.
double smoothstep(double r) { return r * r * (3.0 - 2.0 * r); }

bool in_list(const std::string& s, const auto& list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return s == x; });
}

}  // namespace

std::string AudioDirector::first_choice_music(const std::string& c) { return "assets/music_v12/" + c + ".ogg"; }
std::string AudioDirector::second_choice_music(const std::string& c) { return "assets/audio_v2/music_" + c + ".ogg"; }
std::string AudioDirector::effect_file(const std::string& n) { return "assets/audio_v2/sfx_" + n + ".wav"; }
std::string AudioDirector::voice_file(const std::string& s) { return "assets/animal_voices/" + s + ".wav"; }
bool AudioDirector::is_context(const std::string& c) { return in_list(c, MUSIC_CONTEXTS); }
bool AudioDirector::is_one_shot(const std::string& c) { return in_list(c, ONE_SHOTS); }

AudioDirector::AudioDirector() : Node("AudioDirector"), rng_(fnv1a32("audio_director")) {
    // Menus and dialogs keep their music and sounds while the game is paused.
    set_process_mode(ProcessMode::Always);
    set_process(true);
    Input::main().focus_changed.connect(this, [this](bool f) { set_focus(f); });
}

AudioDirector::~AudioDirector() = default;

// A loader set from outside wins; otherwise one with a single thread is created at first need.
// Since results are looked up by path in whichever loader this returns, changing `loader` while
// loads_ has entries would look for them in the wrong place.
ThreadedLoader& AudioDirector::the_loader() {
    if (loader) return *loader;
    if (!own_loader_) own_loader_ = std::make_unique<ThreadedLoader>(1);
    return *own_loader_;
}

// ---- settings ------------------------------------------------------------------------------------

void AudioDirector::configure(const Json& s) {
    if (!s.is_object()) return;
    // A missing key or one of the wrong type leaves the current value, so a partial document
    // changes only what it names. Numbers are clamped, 1.7 becoming 1.0; a NaN would pass through
    // clamp unchanged, hence the separate test that turns it into silence.
    auto volume = [&](const char* key, double& into) {
        auto it = s.find(key);
        if (it == s.end() || !it->is_number()) return;
        const double v = it->get<double>();
        into = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    };
    auto flag = [&](const char* key, bool& into) {
        auto it = s.find(key);
        if (it != s.end() && it->is_boolean()) into = it->get<bool>();
    };
    volume("master_volume", vol_.master);
    volume("music_volume", vol_.music);
    volume("sfx_volume", vol_.sfx);
    volume("voice_volume", vol_.voice);
    flag("mute", vol_.mute);
    flag("music", vol_.music_on);
    flag("sound", vol_.sound);
    // Effects and voices that are now forbidden stop here, without waiting for the next frame.
    // Music switched off by its flag isn't stopped: step() closes the gate and pauses it.
    if (!effects_allowed()) stop_effects();
    if (!voices_allowed()) stop_voices();
    apply_volumes();
}

void AudioDirector::configure(const Settings& settings) {
    // A JSON document cannot hold a non-finite number; the rule for it applies here.
    Json j = record::settings_to_json(settings);
    for (const char* k : {"master_volume", "music_volume", "sfx_volume", "voice_volume"}) {
        const double v = j[k].get<double>();
        if (!std::isfinite(v)) j[k] = 0.0;
    }
    configure(j);
}

// The conditions shared by all sound. Outside a tree nothing may play, and a paused tree silences
// everything even though this node itself keeps processing.
bool AudioDirector::base_allowed() const {
    if (shut_down_ || paused_ || !focused_ || vol_.mute || vol_.master <= 0.0) return false;
    const SceneTree* t = tree();
    return t && !t->is_paused();
}

bool AudioDirector::music_allowed() const { return base_allowed() && vol_.music_on && vol_.music > 0.0; }
bool AudioDirector::effects_allowed() const { return base_allowed() && vol_.sound && vol_.sfx > 0.0; }
bool AudioDirector::voices_allowed() const { return base_allowed() && vol_.sound && vol_.voice > 0.0; }

// ---- players -------------------------------------------------------------------------------------

void AudioDirector::ensure_players() {
    // The first slot's player stands for the whole set, so repeated calls add nothing. The
    // footstep player isn't part of it; play_step() makes that one when it is first needed, which
    // is why other methods test step_ for null.
    if (slots_[0].player || shut_down_) return;
    for (int i = 0; i < 2; ++i) {
        slots_[i].player = add<MusicPlayer>(i == 0 ? "MusicA" : "MusicB");
        slots_[i].player->set_volume_db(SILENT_DB);
    }
    for (int i = 0; i < SFX_VOICES; ++i) sfx_.push_back(add<SoundPlayer>(strf("SFX%02d", i)));
    for (int i = 0; i < ANIMAL_VOICES; ++i) voices_.push_back(add<SoundPlayer>(strf("Voice%02d", i)));
}

void AudioDirector::stop_effects() {
    for (AudioPlayer* p : sfx_) p->stop();
    if (step_) step_->stop();
}

void AudioDirector::stop_voices() {
    for (AudioPlayer* p : voices_) p->stop();
}

// A paused player still counts as playing(), so this wakes tracks that were paused midway and
// leaves stopped ones alone. set_context() relies on the same thing to recognise a paused track as
// current.
void AudioDirector::resume_music() {
    if (!music_allowed()) return;
    for (Slot& s : slots_)
        if (s.player && s.player->playing() && s.player->is_paused()) s.player->resume();
}

// ---- music ---------------------------------------------------------------------------------------

const std::shared_ptr<AudioStream>& AudioDirector::cached_music(const std::string& context) const {
    // A static empty pointer gives the returned reference something lasting to refer to when the
    // context isn't cached.
    static const std::shared_ptr<AudioStream> none;
    auto it = music_cache_.find(context);
    return it == music_cache_.end() ? none : it->second;
}

void AudioDirector::set_context(const std::string& context) {
    if (!is_context(context) || shut_down_) return;
    const bool same = context == desired_;
    // Stored before the tree check, so a context chosen early is picked up by _enter_tree().
    desired_ = context;
    if (!is_inside_tree()) return;
    ensure_players();
    // Not loaded yet: the music playing goes on, and finish_load() calls back here once the stream
    // is cached, provided the context is still the desired one.
    if (!music_cache_.count(context)) {
        _request_music(context);
        return;
    }
    const Slot& act = slots_[active_];
    // The same context again is ignored only if it is already playing or waiting to start.
    // Comparing names alone would swallow the call from finish_load(), where the context is the
    // desired one but has no slot yet.
    if (same && (pending_ == context || (pending_.empty() && act.context == context && act.player->playing()))) return;
    // The wanted track may still be fading out in the other slot. Turning the fade round keeps its
    // position instead of restarting it, and drops any switch that was waiting.
    for (int i = 0; i < 2; ++i) {
        if (slots_[i].context == context && slots_[i].player->playing()) {
            active_ = i;
            pending_.clear();
            pending_slot_ = -1;
            fade(i == 0 ? 1 : 0, i == 1 ? 1 : 0, CROSSFADE_SECONDS);
            return;
        }
    }
    const int incoming = slots_[active_].player->playing() ? 1 - active_ : active_;
    const Slot& in = slots_[incoming];
    // Both slots can be audible when contexts change quickly. If A is at 0.7 and B at 0.3 when C
    // is asked for, A's slot is first faded to 0 while B rises to 1, and step() then starts C in
    // the freed slot. Reusing the slot at once would cut A off audibly; at 0.02 or below the cut
    // is accepted.
    if (in.mix > 0.02 && in.player->playing()) {
        pending_ = context;
        pending_slot_ = incoming;
        fade(incoming == 0 ? 0 : 1, incoming == 1 ? 0 : 1, SWITCH_FADE_SECONDS);
        return;
    }
    start_track(incoming, context);
}

void AudioDirector::start_track(int i, const std::string& context) {
    Slot& s = slots_[i];
    s.player->stop();
    s.player->set_stream(music_cache_.at(context));
    s.player->set_volume_db(SILENT_DB);
    s.context = context;
    // Must come before fade(), which takes the current mix as its starting point; otherwise the
    // new track would begin at the old one's level.
    s.mix = 0;
    s.player->play();
    // Started and paused straight away, so a track chosen while music is forbidden waits at its
    // beginning until resume_music() wakes it.
    if (!music_allowed()) s.player->pause();
    active_ = i;
    pending_.clear();
    pending_slot_ = -1;
    fade(i == 0 ? 1 : 0, i == 1 ? 1 : 0, CROSSFADE_SECONDS);
}

// Starts from the present mixes, not from 0 or 1, so a fade that interrupts another makes no jump
// in volume.
void AudioDirector::fade(double to0, double to1, double seconds) {
    slots_[0].from = slots_[0].mix;
    slots_[1].from = slots_[1].mix;
    slots_[0].to = to0;
    slots_[1].to = to1;
    fade_elapsed_ = 0;
    fade_duration_ = seconds;
}

void AudioDirector::_request_music(const std::string& context) {
    if (!is_context(context) || shut_down_) return;
    // Cached, loading and failed contexts all end here, so asking for the same context repeatedly
    // starts one load at most.
    if (music_cache_.count(context) || loads_.count(context) || failed_.count(context)) return;
    const std::string first = first_choice_music(context);
    if (io::file_exists(io::packaged(first))) {
        std::shared_ptr<AudioStream> s;
        if (auto bytes = io::read_file(io::packaged(first), MAX_MUSIC_BYTES)) s = AudioStream::from_bytes(std::move(*bytes), first);
        // Decoded whole now, so a file that breaks halfway is found before it plays.
        if (s && s->format() == AudioFormat::OggVorbis &&
            s->decode_all().size() == static_cast<size_t>(s->frames() * s->channels())) {
            finish_load(context, s, true);
            return;
        }
        log::warn("music \"" + context + "\": " + first + " does not decode; trying the packaged one");
    }
    const std::string second = second_choice_music(context);
    if (preloaded) {
        if (std::shared_ptr<AudioStream> s = preloaded(second)) {
            finish_load(context, s, true);
            return;
        }
    }
    if (!io::file_exists(io::packaged(second))) {
        fail(context, "no music file");
        return;
    }
    if (!the_loader().request(second, LoadKind::Sound)) {
        fail(context, "the loader refused " + second);
        return;
    }
    loads_[context] = second;
}

void AudioDirector::poll_loads() {
    if (loads_.empty()) return;
    ThreadedLoader& ld = the_loader();
    // Outcomes are collected first and handled after the loop, so that fail() and finish_load(),
    // which can lead back into set_context(), run when loads_ is no longer being walked and the
    // finished entries are gone.
    std::vector<std::pair<std::string, std::shared_ptr<AudioStream>>> done;
    std::vector<std::pair<std::string, std::string>> failed;
    for (auto it = loads_.begin(); it != loads_.end();) {
        const LoadStatus st = ld.status(it->second);
        if (st == LoadStatus::Loading) {
            ++it;
            continue;
        }
        std::optional<LoadResult> r = ld.take(it->second);
        // The warm-up shares the loader: when it took the result first, it keeps the stream.
        std::shared_ptr<AudioStream> kept = !r && preloaded ? preloaded(it->second) : nullptr;
        if (kept) done.emplace_back(it->first, kept);
        else if (r && r->status == LoadStatus::Loaded && r->sound) done.emplace_back(it->first, r->sound);
        else failed.emplace_back(it->first, r ? r->error : "the load was lost");
        it = loads_.erase(it);
    }
    for (auto& [context, why] : failed) fail(context, why);
    for (auto& [context, stream] : done) finish_load(context, stream, false);
}

void AudioDirector::finish_load(const std::string& context, const std::shared_ptr<AudioStream>& loaded, bool fresh) {
    if (!loaded || loaded->frames() <= 0) {
        fail(context, "an empty stream");
        return;
    }
    // A copy of its own: the warm-up's or the loader's stream keeps its settings.
    std::shared_ptr<AudioStream> s = loaded->copy();
    const bool loop = !is_one_shot(context);
    s->set_loop(loop);
    if (loop) s->set_loop_points(0, s->frames());
    music_cache_[context] = s;
    music_order_.push_back(context);
    // A track that arrives after the player has moved on stays in the cache for later but doesn't
    // start.
    if (context != desired_) return;
    if (fresh) {
        // Loaded inside set_context: applied after the current step, not in the middle of it.
        call_deferred([this, context] {
            // Checked again because the desired context may have changed before the deferred call
            // runs.
            if (context == desired_) set_context(context);
        });
    } else {
        set_context(context);
    }
}

void AudioDirector::fail(const std::string& context, const std::string& why) {
    // The insert succeeds just the first time, which limits the warning to one per context.
    if (!failed_.insert(context).second) return;
    log::warn("music \"" + context + "\" is not available (" + why + "); the music playing goes on");
}

// Drops the tracks loaded earliest, skipping the desired one, the pending one and those held by a
// slot. The cache may therefore stay above its limit when everything left is in use; start_track()
// depends on this, since it fetches the pending stream with at().
void AudioDirector::trim_cache() {
    for (size_t i = 0; music_cache_.size() > static_cast<size_t>(MUSIC_CACHE_LIMIT) && i < music_order_.size();) {
        const std::string& c = music_order_[i];
        if (c == desired_ || c == pending_ || c == slots_[0].context || c == slots_[1].context) {
            ++i;
            continue;
        }
        // The cache entry goes first: c refers into music_order_ and is no longer valid after the
        // next line.
        music_cache_.erase(c);
        music_order_.erase(music_order_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- the frame -----------------------------------------------------------------------------------

void AudioDirector::_process(double dt) { step(dt); }

void AudioDirector::step(double dt) {
    if (shut_down_) return;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // 1. Loads and the cache.
    poll_loads();
    trim_cache();
    // 2-3. What may sound.
    const bool music_ok = music_allowed();
    if (!effects_allowed()) stop_effects();
    if (!voices_allowed()) stop_voices();
    if (music_ok) resume_music();
    // 4. The gate.
    if (music_ok) gate_ = std::min(1.0, gate_ + dt / GATE_IN_SECONDS);
    else gate_ = std::max(0.0, gate_ - dt / GATE_OUT_SECONDS);
    // 5. The fade.
    if (fade_duration_ > 0) {
        // The elapsed time stops at the duration, so a finished fade keeps yielding its target.
        // For a target of 0 the result is exactly 0, which the release of silent slots below
        // depends on.
        fade_elapsed_ = std::min(fade_duration_, fade_elapsed_ + dt);
        const double e = smoothstep(std::clamp(fade_elapsed_ / fade_duration_, 0.0, 1.0));
        for (Slot& s : slots_) s.mix = s.from + (s.to - s.from) * e;
    }
    // 6. A pending switch starts once its slot is silent.
    if (!pending_.empty() && pending_slot_ >= 0 && slots_[pending_slot_].mix < 0.001 && music_cache_.count(pending_))
        start_track(pending_slot_, pending_);
    // 7. Paused behind a closed gate; a silent inactive slot lets go of its track.
    for (int i = 0; i < 2; ++i) {
        Slot& s = slots_[i];
        if (!s.player) continue;
        if (gate_ <= 0 && !music_ok && s.player->playing()) s.player->pause();
        // The pending slot is spared, because its next track is about to start there.
        if (i != active_ && s.mix <= 0 && pending_slot_ != i && !s.context.empty()) {
            s.player->stop();
            s.player->set_stream(nullptr);
            s.context.clear();
        }
    }
    // 8. Volumes.
    apply_volumes();
}

void AudioDirector::apply_volumes() {
    const double m = vol_.master;
    for (Slot& s : slots_)
        if (s.player) s.player->set_volume_db(db_of(m * vol_.music * gate_ * s.mix));
    const double fx = effects_allowed() ? db_of(m * vol_.sfx) : SILENT_DB;
    for (AudioPlayer* p : sfx_) p->set_volume_db(fx);
    const double vx = voices_allowed() ? db_of(m * vol_.voice) : SILENT_DB;
    for (AudioPlayer* p : voices_) p->set_volume_db(vx);
    if (step_) step_->set_volume_db(effects_allowed() ? db_of(m * vol_.sfx * STEP_GAIN) : SILENT_DB);
}

// ---- effects, voices, steps ----------------------------------------------------------------------

std::shared_ptr<AudioStream> AudioDirector::effect_stream(const std::string& name) {
    auto it = sfx_cache_.find(name);
    if (it != sfx_cache_.end()) return it->second;
    const auto path = io::packaged(effect_file(name));
    if (!io::file_exists(path)) return nullptr;  // looked up again at its next use
    std::shared_ptr<AudioStream> s = AudioStream::from_file(path);
    if (s) sfx_cache_[name] = s;
    return s;
}

void AudioDirector::remember(const std::string& name, double pitch) {
    // Dropping the older half at once keeps the log bounded without shifting it on every new
    // entry.
    if (played.size() >= PLAYED_LIMIT) played.erase(played.begin(), played.begin() + PLAYED_LIMIT / 2);
    played.push_back({name, pitch});
}

void AudioDirector::play_sfx(const std::string& requested) {
    if (!is_inside_tree() || !effects_allowed()) return;
    std::string name = requested;
    // Successive deaths cycle through death0, death1 and death2.
    if (name == "death") name = strf("death%d", death_turn_++ % 3);
    else if (name == "victory") name = "win";
    else if (name == "purchase") name = "buy";
    ensure_players();
    std::shared_ptr<AudioStream> s = effect_stream(name);
    if (!s) return;
    auto free_player = std::find_if(sfx_.begin(), sfx_.end(), [](AudioPlayer* p) { return !p->playing(); });
    if (free_player == sfx_.end()) return;  // all ten busy: this one is dropped
    AudioPlayer* p = *free_player;
    p->set_stream(s);
    p->set_volume_db(db_of(vol_.master * vol_.sfx));
    // next_pitch holds for one accepted effect and then falls back to 1.0.
    p->set_pitch(next_pitch);
    remember(name, next_pitch);
    next_pitch = 1.0;
    p->play();
    ++sfx_accepted_;
}

void AudioDirector::play_voice(const std::string& requested, double pitch) {
    const std::string species = requested.empty() ? "cat" : requested;
    if (!is_inside_tree() || !voices_allowed()) return;
    ensure_players();
    auto it = voice_cache_.find(species);
    if (it == voice_cache_.end()) {
        std::shared_ptr<AudioStream> s;
        const auto own = io::packaged(voice_file(species));
        // A species without a usable file of its own falls back to the meow effect; "cat" goes
        // there directly.
        if (species != "cat" && io::file_exists(own)) s = AudioStream::from_file(own);
        if (!s) {
            const auto meow = io::packaged(effect_file("meow"));
            if (io::file_exists(meow)) s = AudioStream::from_file(meow);
        }
        it = voice_cache_.emplace(species, s).first;  // a missing voice is remembered too
    }
    if (!it->second) return;
    auto idle = std::find_if(voices_.begin(), voices_.end(), [](AudioPlayer* p) { return !p->playing(); });
    AudioPlayer* p = idle != voices_.end() ? *idle : voices_.front();  // else the one started longest ago
    p->set_stream(it->second);
    // A pitch of 1.0 lands between 0.96 and 1.04, so repeated calls don't sound identical.
    const double pv = pitch * rng_.randf_range(0.96, 1.04);
    p->set_pitch(pv);
    p->set_volume_db(db_of(vol_.master * vol_.voice));
    p->play();
    // Moving the player to the back keeps voices_ in order of starting, which is what makes
    // front() the oldest when none is idle.
    voices_.erase(std::find(voices_.begin(), voices_.end(), p));
    voices_.push_back(p);
    remember("voice:" + species, pv);
}

void AudioDirector::play_step() {
    if (!is_inside_tree() || !effects_allowed()) return;
    if (!step_stream_) {
        const auto path = io::packaged(STEP_FILE);
        if (!io::file_exists(path)) return;  // tried again at the next step
        step_stream_ = AudioStream::from_file(path);
        if (!step_stream_) return;
    }
    if (!step_) {
        step_ = add<SoundPlayer>("Step");
        step_->set_stream(step_stream_);
    }
    // One player serves all footsteps, so a new step cuts off the previous one instead of
    // overlapping it.
    step_->stop();
    step_->set_pitch(rng_.randf_range(0.88, 1.12));
    step_->set_volume_db(db_of(vol_.master * vol_.sfx * STEP_GAIN));
    step_->play();
}

// ---- pause, focus, the end -----------------------------------------------------------------------

void AudioDirector::set_paused(bool flag) {
    // The flag is set before resume_music(), which reads it through music_allowed(). On pausing,
    // that call does nothing and the music fades out through the gate in step().
    paused_ = flag;
    if (flag) {
        stop_effects();
        stop_voices();
    }
    resume_music();
}

void AudioDirector::set_focus(bool flag) {
    focused_ = flag;
    if (!flag) {
        stop_effects();
        stop_voices();
    }
    resume_music();
}

void AudioDirector::shutdown() {
    if (shut_down_) return;
    // Set before anything is released: set_context(), step() and ensure_players() return early
    // from now on, and so does a deferred set_context() that is still queued.
    shut_down_ = true;
    set_process(false);
    for (Slot& s : slots_) {
        if (s.player) {
            s.player->stop();
            s.player->set_stream(nullptr);
        }
        s.context.clear();
        s.mix = 0;
    }
    for (AudioPlayer* p : sfx_) p->set_stream(nullptr);
    for (AudioPlayer* p : voices_) p->set_stream(nullptr);
    if (step_) step_->set_stream(nullptr);
    ThreadedLoader& ld = the_loader();
    // Waits for each outstanding load and takes its result, so none of this node's requests is
    // left behind in a loader that others may share.
    for (auto& [context, path] : loads_) {
        ld.wait(path);
        ld.take(path);
    }
    loads_.clear();
    pending_.clear();
    pending_slot_ = -1;
    music_cache_.clear();
    music_order_.clear();
    sfx_cache_.clear();
}

void AudioDirector::_enter_tree() {
    if (shut_down_) return;
    ensure_players();
    if (!desired_.empty()) set_context(desired_);
}

void AudioDirector::_exit_tree() { shutdown(); }

Json AudioDirector::debug_snapshot() const {
    int sfx_active = 0, voice_active = 0;
    for (AudioPlayer* p : sfx_) sfx_active += p->playing();
    for (AudioPlayer* p : voices_) voice_active += p->playing();
    // Worked out from the settings as apply_volumes() does, not read from a player, so it is valid
    // even before the players exist.
    const double voice_db = voices_allowed() ? db_of(vol_.master * vol_.voice) : SILENT_DB;
    Json music_db = Json::array();
    for (const Slot& s : slots_) music_db.push_back(s.player ? s.player->volume_db() : SILENT_DB);
    return Json{
        {"voice_active", voice_active},
        {"voice_db", voice_db},
        {"context", desired_},
        {"slots", Json::array({slots_[0].context, slots_[1].context})},
        {"mix", Json::array({slots_[0].mix, slots_[1].mix})},
        {"gate", gate_},
        {"paused", paused_},
        {"focused", focused_},
        {"sfx_active", sfx_active},
        {"sfx_accepted", sfx_accepted_},
        {"music_cache", music_cache_.size()},
        {"sfx_cache", sfx_cache_.size()},
        {"settings", Json{{"master_volume", vol_.master}, {"music_volume", vol_.music}, {"sfx_volume", vol_.sfx},
                          {"voice_volume", vol_.voice}, {"mute", vol_.mute}, {"music", vol_.music_on},
                          {"sound", vol_.sound}}},
        {"music_db", music_db},
    };
}

}  // namespace pz
