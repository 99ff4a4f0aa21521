#pragma once
// A rewarded-video plug-in of the tests: it meets the contract and reports
// exactly what the test tells it to.
#include <vector>

#include "shell/rewarded_ad_adapter.hpp"

namespace pz::testing {

class ScriptedAdPlugin final : public RewardedAdAdapter {
public:
    explicit ScriptedAdPlugin(bool reports_availability = true)
        : RewardedAdAdapter("ScriptedAdPlugin"), reports_(reports_availability) {}

    bool ready = true;
    std::vector<int> shown;  // every request id it was asked to show
    Signal<> availability;

    bool is_ready() const override { return ready; }
    void show_rewarded(int request_id) override { shown.push_back(request_id); }
    Signal<>* availability_signal() override { return reports_ ? &availability : nullptr; }

    int last() const { return shown.empty() ? -1 : shown.back(); }
    // The viewer watches the last advert to the end.
    void watch_to_the_end() {
        reward_earned.emit(last());
        closed.emit(last());
    }

private:
    bool reports_;
};

}  // namespace pz::testing
