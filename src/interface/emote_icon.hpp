#pragma once
// EmoteIcon: the drawn icon of one emote or soundboard id, centred in the
// control at the size of its shorter side. It ignores touches, so it can sit
// inside a button. The emote bar and the emote shop use it.
#include <string>

#include "engine/ui/control.hpp"

namespace pz {

class EmoteIcon : public Control {
public:
    explicit EmoteIcon(std::string icon_id = "hi");

    const std::string& id() const { return id_; }
    void set_id(std::string icon_id);

    void _draw() override;

private:
    std::string id_;
};

}  // namespace pz
