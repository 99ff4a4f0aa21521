#include "heroes/cosmetic_fx.hpp"

#include <cmath>

namespace pz {

Fx::Fx() : CanvasItem("CosmeticFx") {}

void Fx::animate(double t, bool run, bool jump, double direction) {
    clock = std::isfinite(t) ? t : clock;
    running = run;
    jumping = jump;
    facing = direction < 0.0 ? -1.0 : 1.0;
    ++animations_;
    queue_redraw();
}

std::string Fx::item(std::string_view slot) const {
    auto it = outfit.find(slot);
    return it == outfit.end() || it->second.empty() ? "none" : it->second;
}

}  // namespace pz
