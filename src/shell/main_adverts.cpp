// Rewarded adverts as the hub routes them: a revive goes to the level's
// respawn, every other reward to the grant its caller supplied. Nothing is
// paid and nothing charged unless the plug-in reports the reward earned.
#include "engine/core/log.hpp"
#include "interface/interface.hpp"
#include "play/player.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"
#include "shell/rewarded_ads.hpp"

namespace pz {

namespace {
constexpr const char* REVIVE_NOT_EARNED = "Iklan belum selesai. Nyawa belum ditambahkan.";
constexpr const char* REVIVE_GRANTED = "+1 nyawa. Lanjut dari checkpoint!";
constexpr double REVIVE_HINT_SECONDS = 3.0;
}  // namespace

void Game::_connect_adverts() {
    // `earned` always comes before `finished` of the same request.
    ads->earned.connect(this, [this](int id) { _rewarded_revive(id); });
    ads->finished.connect(this, [this](int id, bool r) { _ad_finished(id, r); });
    ads->earned.connect(this, [this](int id) { _reward_router(id); });
    ads->finished.connect(this, [this](int id, bool r) { _reward_finished(id, r); });
    ads->availability_changed.connect(this, [this] {
        if (!exhausted || !ui) return;
        // The unrewarded note stays through this refresh; a used-up quota shows instead.
        ui->refresh_ad_state(store.ads_left() > 0 ? revive_note : std::string());
    });
}

bool Game::ads_available() const { return ads && ads->is_ready(); }

bool Game::request_revive_ad() {
    if (!exhausted || !playing || pending_revive_id != -1 || reward_busy || store.ads_left() <= 0) return false;
    revive_note.clear();
    pending_revive_id = ++revive_sequence;
    if (ads && ads->is_ready()) {
        if (ads->request(pending_revive_id)) {
            if (ui) ui->refresh_ad_state();
            return true;
        }
        pending_revive_id = -1;
        return false;
    }
    pending_revive_id = -1;
    if (ui) ui->refresh_ad_state();
    return false;
}

void Game::_rewarded_revive(int request_id) {
    if (request_id != pending_revive_id || pending_revive_id == -1 || !exhausted || !playing) return;
    pending_revive_id = -1;
    revive_note.clear();
    store.use_ad();
    queue_save();
    lives = 1;
    exhausted = false;
    paused = false;
    if (player) {
        player->set_process(true);
        player->set_physics_process(true);
    }
    _respawn("");  // back at the checkpoint, thawed
    if (audio) audio->set_paused(false);
    if (ui) ui->rebuild();
    toast(REVIVE_GRANTED, REVIVE_HINT_SECONDS);
    if (audio && !audio->is_focused()) pause_game();
}

void Game::_ad_finished(int request_id, bool) {
    if (request_id != pending_revive_id || pending_revive_id == -1) return;
    pending_revive_id = -1;
    revive_note = REVIVE_NOT_EARNED;
    if (ui) ui->refresh_ad_state(revive_note);
}

bool Game::request_reward_ad(const std::string& kind, std::function<void()> callback) {
    if (reward_busy || store.ads_left() <= 0) return false;
    // The day's quota is charged when the reward is granted, not when it is asked for.
    auto grant = [this, cb = std::move(callback)] {
        store.use_ad();
        queue_save();
        if (cb) cb();
    };
    if (ads && ads->is_ready()) {
        const int id = ++revive_sequence;
        reward_callbacks[id] = std::move(grant);
        if (ads->request(id)) {
            reward_busy = true;
            log::info(strf("adverts: reward advert %d for %s", id, kind.c_str()));
            return true;
        }
        reward_callbacks.erase(id);
    }
    return false;
}

void Game::_reward_router(int request_id) {
    auto it = reward_callbacks.find(request_id);
    if (it == reward_callbacks.end()) return;
    std::function<void()> grant = std::move(it->second);
    reward_callbacks.erase(it);
    reward_busy = false;
    grant();
}

void Game::_reward_finished(int request_id, bool) {
    auto it = reward_callbacks.find(request_id);
    if (it == reward_callbacks.end()) return;
    reward_callbacks.erase(it);
    reward_busy = false;
    if (ui) ui->rebuild();
}

void Game::_cancel_adverts() {
    if (ads) ads->cancel();
    pending_revive_id = -1;
    // The adapter reports nothing more for a cancelled request, so a grant
    // kept for it would keep every later reward advert refused.
    reward_callbacks.clear();
    reward_busy = false;
    revive_note.clear();
}

}  // namespace pz
