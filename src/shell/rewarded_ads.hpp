#pragma once
// Rewarded-advert adapter. Without an advertising plug-in (none exists on
// desktop) no advert is ever ready and nothing is offered.
#include <functional>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace pz {

class RewardedAds : public Node {
public:
    RewardedAds() : Node("RewardedAds") {}
    bool is_ready() const { return false; }
    // Drops a pending request, if any.
    void cancel() { pending = -1; }
    int pending = -1;

    Signal<int> earned;               // request id
    Signal<int, bool> finished;       // request id, rewarded
    Signal<bool> availability_changed;
};

}  // namespace pz
