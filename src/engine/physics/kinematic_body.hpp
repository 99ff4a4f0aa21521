#pragma once
// KinematicBody: a capsule moved by code with move_and_slide(). Up is -y.
//
// Slide: the body moves by velocity × dt; at each contact it stops there and
// the rest of the motion slides along the surface. The velocity loses only
// its component into the surface, by the kind of contact: a floor (normal
// within floor_max_angle of up) removes downward speed and keeps vx, a
// ceiling removes upward speed, a wall removes the speed into it and keeps vy.
// A body resting on a flat floor stands exactly on it: its capsule's lowest
// point on the floor's top (y = top + 2 for the default capsule).
//
// Floor snap: a body that was on the floor, and does not move upward in this
// step, looks down by floor_snap_length after its slide and, finding a floor
// within that drop, moves onto it: it keeps contact down steps and small
// drops of up to floor_snap_length.
//
// Rounded corners (a ledge, a step, the underside of a platform's edge): the
// capsule is exact, so its round ends roll over corners.
//   - Standing at a ledge, the body keeps its floor while the corner touches
//     its lower half circle within floor_max_angle of straight below, i.e.
//     while its centre is no more than radius × sin(floor_max_angle) (9.9 px)
//     past the edge; its feet then sink along the curve by at most
//     radius × (1 - cos(floor_max_angle)) (4.1 px). Further out the corner is
//     too steep to stand on: the snap rolls the body down off it (a few px
//     outward) onto a floor within its reach, and with none there the body
//     slips off and falls.
//   - A step whose top lies within 4.1 px above the feet is a floor to the
//     curve: the body rides up onto it. A taller one is a wall: a body on the
//     floor is stopped by it (it never climbs or hops over it), a body in the
//     air slides round the corner.
//   - A rising head that catches a corner with its side slides round it and
//     keeps rising; a corner more than 45° towards the top is a ceiling.
//   - A gap narrower than the body is a notch: resting on a corner too steep
//     to stand on alone, braced by a wall or corner on the other side, the
//     body is on the floor there (floor normal straight up).
//
// Push-out (deterministic): at the start of every move_and_slide() and in the
// world's end_tick(), a solid that overlaps the body pushes it out to
// touching: along the solid's own travel of the last tick when it moved (a
// moving block shoves the body ahead of it), otherwise by the shortest way
// (ties going up, then left, right, down). Solids are taken in handle order,
// in up to four passes; a body still overlapping after that is squeezed()
// (caught between solids) until a later push-out frees it.
//
// Carrying: in end_tick() a body whose last slide ended on the floor of a
// solid that moved is moved by the same travel (blocked by other solids as
// a slide would be), before anything else looks at it.
//
// A frozen body is left where it is by end_tick(): neither carried nor
// pushed (it is put right by its next move_and_slide()).
//
// Drawing: draw_position(fraction) interpolates between the positions of the
// last two ends of tick; teleport() shows the body at its new place at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/capsule.hpp"
#include "engine/physics/physics_world.hpp"

namespace pz {

enum class ContactKind : uint8_t { Floor, Wall, Ceiling };

struct SlideContact {
    SolidId solid;
    Vec2 normal;    // out of the solid
    Vec2 position;  // the body's position at the contact
    ContactKind kind = ContactKind::Floor;
};

class KinematicBody {
public:
    explicit KinematicBody(PhysicsWorld* world = nullptr);
    ~KinematicBody();
    KinematicBody(const KinematicBody&) = delete;
    KinematicBody& operator=(const KinematicBody&) = delete;

    // Detaches from the old world and attaches to the new one (null: none).
    void set_world(PhysicsWorld* world);
    PhysicsWorld* world() const { return world_; }

    // ---- settings -----------------------------------------------------------
    Capsule shape;
    uint32_t collision_layer = 1;
    uint32_t collision_mask = 1;
    double floor_snap_length = 8.0;
    double floor_max_angle = PI / 4.0;
    int max_slides = 4;
    bool frozen = false;

    // ---- state ----------------------------------------------------------------
    Vec2 velocity;
    Vec2 position() const { return position_; }
    // Moves the body without a sweep; it is drawn travelling there over the next tick.
    void set_position(Vec2 p);
    // Puts the body at `p`, shown there at once; its contacts are forgotten.
    void teleport(Vec2 p);
    void reset_interpolation();
    Vec2 draw_position(double fraction) const;

    // One step: push-out, slide by velocity × dt, floor snap. Without a world
    // the body just moves.
    void move_and_slide(double dt);
    // Whether moving by `motion` from here would meet a solid.
    bool test_move(Vec2 motion) const;

    // ---- what the last step met --------------------------------------------------
    bool is_on_floor() const { return on_floor_; }
    bool is_on_wall() const { return on_wall_; }
    bool is_on_ceiling() const { return on_ceiling_; }
    Vec2 floor_normal() const { return floor_normal_; }
    Vec2 wall_normal() const { return wall_normal_; }
    SolidId floor_solid() const { return floor_solid_; }
    bool squeezed() const { return squeezed_; }
    const std::vector<SlideContact>& contacts() const { return contacts_; }
    // The 26 × 42 box standing on the feet, for overlap tests of game objects.
    Rect2 body_box() const;

    // Called by the world's end_tick().
    void end_tick();

private:
    struct Hit;
    Hit cast(Vec2 motion, int64_t exclude_slot) const;
    void slide(Vec2 motion, bool record, bool grounded, int64_t exclude_slot);
    void snap();
    void settle_in_notch();
    void push_out();
    void record(const Hit& h);
    void clear_contacts();
    void settle_on_face(const Hit& h);
    ContactKind classify(Vec2 n) const;

    PhysicsWorld* world_ = nullptr;
    std::weak_ptr<const void> world_alive_;
    Vec2 position_;
    Vec2 draw_prev_, draw_cur_;
    bool has_snapshot_ = false;
    bool on_floor_ = false, on_wall_ = false, on_ceiling_ = false, squeezed_ = false;
    Vec2 floor_normal_, wall_normal_;
    SolidId floor_solid_;
    std::vector<SlideContact> contacts_;
    mutable std::vector<uint32_t> scratch_;
};

}  // namespace pz
