#pragma once
// LegacySpeciesFace: the older face rig of the classic animals that are not
// cats (18 panda, 19 fox, 20 duck, 21 penguin, 22 frog, 23 koala). A head
// sculpted from per-species formulas, ears for three of them, eye and mouth
// images on patches that follow the head's front, and sculpted bills for the
// duck and the penguin. The builder still adds the body, tail and clothes.
#include <array>
#include <string>

#include "heroes/legacy_face.hpp"

namespace pz {

class LegacySpeciesFace : public LegacyFace {
public:
    static constexpr int FIRST = 18, LAST = 23;
    static constexpr const char* INK = "2e222b";

    struct Head {
        double sx, sy, sz;
    };
    struct Patch {
        double x, y, w, h;
    };
    static const std::array<Head, 6> HEADS;
    static const std::array<Patch, 6> EYES;
    static const std::array<Patch, 6> MOUTHS;  // zero size for the billed species
    static const std::array<const char*, 6> IRIS;

    static bool covers(int id) { return id >= FIRST && id <= LAST; }

    void build(AnimalModel& figure, const std::string& fur, const std::string& cream) override;

    // ---- the head's formulas (id 18 to 23) ---------------------------------------------
    static double _head_width(double y, int id);
    static double _head_lift(double x, double y, int id);
    static double _snout(double x, double y, int id);
    static glm::vec3 _head_point_for(double a, double b, int id);
    static double _front_depth(double x, double y, int id);
    static Color _head_paint(const glm::vec3& p, int id, Color fur, Color cream);
    static bool has_ears(int id) { return id == 18 || id == 19 || id == 23; }
    static glm::vec3 _ear_point_for(double a, double b, int id);
    static Color _ear_paint(const glm::vec3& p, int id, Color fur);
    static bool has_bill(int id) { return id == 20 || id == 21; }
    static glm::vec3 _bill_point(double a, double b, int id, const std::string& state);
    static Color _bill_paint(const glm::vec3& p, int id, const std::string& state);
    // A patch of the head's front, `lift` above it.
    static Mesh::Ptr _surface_patch(glm::vec2 centre, glm::vec2 size, int id, double lift, int columns, int rows);
    static std::string _species_eye_art(int id, const std::string& state);
    static std::string _species_mouth_art(int id, const std::string& state);

    static std::shared_ptr<const Profile> species_profile(int id, const std::string& fur, const std::string& cream);

private:
    static std::shared_ptr<Profile> make_species_profile(int id, Color fur, Color cream);
};

}  // namespace pz
