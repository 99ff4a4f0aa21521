#include "play/world_art_v126.hpp"

namespace pz {

WorldGrade* WorldArt::make_grade(Node* parent, int world) {
    auto* g = parent->add<WorldGrade>();
    g->world = world;
    g->grade_enabled = grade_enabled;
    return g;
}

}  // namespace pz
