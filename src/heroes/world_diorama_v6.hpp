#pragma once
// WorldDioramaV6: the second generation of the world dioramas. Its own
// palettes and lights, a starry back plane and a scene of its own for each
// world (moon ruins, clock foundry, ghost cathedral, volcanoes, royal keep),
// built from the first generation's blocks.
#include "heroes/diorama.hpp"

namespace pz {

class WorldDioramaV6 : public Diorama {
public:
    WorldDioramaV6();
    void build(int index) override;

private:
    void moon_ruins();
    void clock_foundry();
    void ghost_cathedral();
    void volcanoes();
    void royal_keep();
};

}  // namespace pz
