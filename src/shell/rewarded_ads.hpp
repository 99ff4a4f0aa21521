#pragma once
// The game's adapter in front of a rewarded-video plug-in: one plug-in, one
// advert at a time, and whether the reward was earned before the advert
// closed. No plug-in exists on desktop builds, so there no advert is ever
// ready and nothing is offered.
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "shell/rewarded_ad_adapter.hpp"

namespace pz {

class RewardedAds : public Node {
public:
    RewardedAds() : Node("RewardedAds") {}

    // Attaches the plug-in. Refused while a request is pending, for a null or
    // dying plug-in, and when one is attached already.
    bool configure(RewardedAdAdapter* adapter);
    // No request pending, a live plug-in attached, and the plug-in ready.
    bool is_ready() const;
    // Shows an advert for `request_id`; false when not ready.
    bool request(int request_id);
    // Forgets the pending request; its later events are ignored.
    void cancel();

    RewardedAdAdapter* provider() const { return provider_.get(); }
    int pending = -1;       // the request being shown, -1 when none
    bool received = false;  // the reward of the pending request was earned

    Signal<> availability_changed;
    Signal<int> earned;          // the reward was earned and the advert is over
    Signal<int, bool> finished;  // the advert is over: request id, rewarded

    void _process(double dt) override;

private:
    void _on_reward_earned(int id);
    void _on_closed(int id);
    void _on_failed(int id);

    NodeRef<RewardedAdAdapter> provider_;
    bool attached_ = false;  // a plug-in was attached (it may be gone since)
};

}  // namespace pz
