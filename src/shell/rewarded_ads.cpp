/*
 * Passes one advert request at a time to the attached plug-in and turns the signals it sends back
 * into one outcome for the game. request() records the id in `pending`, a reward signal only sets
 * `received`, and the closing signal turns both into `earned` and `finished`. Signals whose id is
 * not the pending one are dropped, which is how cancel() works without telling the plug-in.
 * _process() ends the request when the plug-in has been freed.
 */
#include "shell/rewarded_ads.hpp"

#include "engine/core/log.hpp"

namespace pz {

bool RewardedAds::configure(RewardedAdAdapter* adapter) {
    if (pending != -1) {
        log::warn("adverts: a plug-in cannot be attached while an advert is showing");
        return false;
    }
    if (!adapter || adapter->is_queued_for_deletion()) {
        log::warn("adverts: no live plug-in to attach");
        return false;
    }
    if (provider_.alive()) {
        log::warn("adverts: a plug-in is attached already");
        return false;
    }
    provider_ = NodeRef<RewardedAdAdapter>(adapter);
    attached_ = true;
    adapter->reward_earned.connect(this, [this](int id) { _on_reward_earned(id); });
    adapter->closed.connect(this, [this](int id) { _on_closed(id); });
    adapter->failed.connect(this, [this](int id) { _on_failed(id); });
    if (Signal<>* s = adapter->availability_signal()) s->connect(this, [this] { availability_changed.emit(); });
    // A plug-in freed mid-advert is noticed on the next frame.
    set_process(true);
    availability_changed.emit();
    return true;
}

bool RewardedAds::is_ready() const {
    RewardedAdAdapter* p = provider_.get();
    return pending == -1 && p && !p->is_queued_for_deletion() && p->is_ready();
}

bool RewardedAds::request(int request_id) {
    if (!is_ready()) return false;
    // Set before the call below, so a plug-in that reports back from inside show_rewarded()
    // already finds its id pending.
    pending = request_id;
    received = false;
    provider_->show_rewarded(request_id);
    return true;
}

void RewardedAds::cancel() {
    pending = -1;
    received = false;
}

void RewardedAds::_on_reward_earned(int id) {
    if (pending == -1 || id != pending || received) return;
    received = true;
}

void RewardedAds::_on_closed(int id) {
    if (pending == -1 || id != pending) return;
    // Copied and cleared before the signals go out, so a handler already sees no advert pending
    // and may request the next one.
    const bool rewarded = received;
    pending = -1;
    received = false;
    if (rewarded) earned.emit(id);
    finished.emit(id, rewarded);
    availability_changed.emit();
}

void RewardedAds::_on_failed(int id) {
    if (pending == -1 || id != pending) return;
    // A reward reported before the failure is dropped here, so `finished` carries false and
    // `earned` stays silent.
    received = false;
    _on_closed(id);
}

void RewardedAds::_process(double) {
    if (!attached_ || provider_.alive()) return;
    // The plug-in is gone: an advert it was showing can never report back,
    // so it ends as not rewarded instead of leaving its button loading.
    attached_ = false;
    provider_.reset();
    set_process(false);
    if (pending == -1) {
        availability_changed.emit();
        return;
    }
    const int id = pending;
    pending = -1;
    received = false;
    log::warn("adverts: the plug-in went away during an advert; it ends unrewarded");
    finished.emit(id, false);
    availability_changed.emit();
}

}  // namespace pz
