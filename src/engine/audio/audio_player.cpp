/*
 * Drives one voice from the audio server on behalf of a tree node. The voice is made at the first
 * play and made anew when the server's device generation has changed. A caller's pause and a hold
 * by the tree are kept apart, and the voice runs only when neither is set. Each processed frame
 * renews the gain, advances the voice and checks for its end, so bus changes reach a playing sound
 * there.
 */
#include "engine/audio/audio_player.hpp"

#include <algorithm>
#include <cmath>

namespace pz {

AudioPlayer::AudioPlayer(std::string name, AudioBus bus) : Node(std::move(name)), bus_(bus) {
    // Menus, the pause music and dialog sounds play while the game is paused.
    set_process_mode(ProcessMode::Always);
    set_process(true);
}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::set_stream(std::shared_ptr<AudioStream> stream) {
    stop();
    stream_ = std::move(stream);
    // stop() has just noted a position in the old stream, which means nothing in the new one.
    stopped_at_ = 0.0;
}

void AudioPlayer::ensure_voice() {
    AudioServer& server = AudioServer::main();
    if (!voice_ || voice_generation_ != server.device_generation()) {
        voice_ = server.make_voice();
        voice_generation_ = server.device_generation();
    }
}

void AudioPlayer::play(double from_seconds) {
    if (!stream_) {
        playing_ = paused_ = false;
        return;
    }
    if (!std::isfinite(from_seconds)) from_seconds = 0.0;
    from_seconds = std::clamp(from_seconds, 0.0, stream_->duration());
    ensure_voice();
    playing_ = true;
    paused_ = false;
    // The voice may be new and know neither pitch nor gain, so both are set before it starts.
    voice_->set_pitch(pitch_);
    sync_gain();
    voice_->start(stream_, std::llround(from_seconds * stream_->sample_rate()));
    // Starting leaves the voice unpaused; a player held by the tree must be silenced again.
    apply_hold();
}

void AudioPlayer::pause() {
    if (!playing_) return;
    paused_ = true;
    apply_hold();
}

void AudioPlayer::resume() {
    if (!playing_) return;
    paused_ = false;
    apply_hold();
}

void AudioPlayer::stop() {
    if (voice_ && playing_) {
        // Read before stopping: the SFML voice reports 0 once stopped.
        stopped_at_ = voice_->position();
        voice_->stop();
    }
    playing_ = paused_ = false;
}

double AudioPlayer::position() const {
    return playing_ && voice_ ? voice_->position() : stopped_at_;
}

void AudioPlayer::seek(double seconds) {
    if (!std::isfinite(seconds)) return;
    if (!playing_) {
        stopped_at_ = stream_ ? std::clamp(seconds, 0.0, stream_->duration()) : 0.0;
        return;
    }
    bool was_paused = paused_;
    // play() clears the pause, so it is put back afterwards.
    play(seconds);
    if (was_paused) pause();
}

void AudioPlayer::set_volume_db(double db) {
    volume_db_ = std::isnan(db) ? 0.0 : std::clamp(db, SILENT_DB, MAX_DB);
    sync_gain();
}

void AudioPlayer::set_pitch(double pitch) {
    pitch_ = (std::isnan(pitch) || pitch <= 0.0) ? 1.0 : std::clamp(pitch, 0.01, 16.0);
    if (voice_) voice_->set_pitch(pitch_);
}

void AudioPlayer::set_bus(AudioBus bus) {
    bus_ = bus < AudioBus::Count ? bus : AudioBus::Master;
    sync_gain();
}

double AudioPlayer::effective_gain() const {
    return db_to_linear(volume_db_) * AudioServer::main().bus_gain(bus_);
}

void AudioPlayer::sync_gain() {
    if (voice_) voice_->set_gain(effective_gain());
}

void AudioPlayer::apply_hold() {
    // Lifting one reason leaves the voice paused while the other still holds.
    if (voice_ && playing_) voice_->set_paused(paused_ || held_);
}

void AudioPlayer::_enter_tree() {
    held_ = !can_process();
    apply_hold();
}

void AudioPlayer::_exit_tree() {
    held_ = true;
    apply_hold();
}

void AudioPlayer::_notification(int what) {
    if (what == NOTIFY_PAUSED || what == NOTIFY_UNPAUSED) {
        held_ = !is_inside_tree() || !can_process();
        apply_hold();
    }
}

void AudioPlayer::_process(double dt) {
    if (!playing_ || !voice_) return;
    if (voice_generation_ != AudioServer::main().device_generation()) {
        // The device changed under a playing sound: go on from the same place on the new one.
        double at = voice_->position();
        // Saved along with the position because play() resets the flag and replaces the voice.
        bool was_paused = paused_;
        play(at);
        if (was_paused) pause();
    }
    sync_gain();
    voice_->advance(dt);
    if (voice_->ended()) {
        // State is settled before the signal, so a handler that calls play() is not undone.
        stopped_at_ = voice_->position();
        playing_ = paused_ = false;
        finished.emit();  // last: a handler may free this player
    }
}

}  // namespace pz
