#pragma once
// The contract a rewarded-video plug-in meets to be attached to the game's
// advert adapter (`RewardedAds::configure`). The plug-in lives in the scene
// tree like any node; the adapter only holds a weak reference to it.
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class RewardedAdAdapter : public Node {
public:
    explicit RewardedAdAdapter(std::string name = "RewardedAdAdapter") : Node(std::move(name)) {}

    // An advert can be shown now.
    virtual bool is_ready() const = 0;
    // Shows an advert for this request; the outcome comes back as the signals below.
    virtual void show_rewarded(int request_id) = 0;
    // Readiness may have changed. Optional: a plug-in that never reports it returns null.
    virtual Signal<>* availability_signal() { return nullptr; }

    Signal<int> reward_earned;  // the viewer earned the reward of this request
    Signal<int> closed;         // the advert of this request closed
    Signal<int> failed;         // the advert was not shown or broke off
};

}  // namespace pz
