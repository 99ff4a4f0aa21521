/*
 * Moves a capsule body through a world's solids by casting its motion, stopping at the first
 * contact and sliding the remainder along the surface. move_and_slide() forgets the old contacts,
 * pushes the body out of overlaps, slides, then looks for a floor below or a notch that holds it
 * up. Each contact recorded on the way sets the floor, wall and ceiling flags, and the floor solid
 * kept there is what end_tick() later uses to carry the body. The world pointer is paired with a
 * weak token, which is checked before the world is used because the world can be destroyed first.
 */
#include "engine/physics/kinematic_body.hpp"

#include <cmath>

#include "engine/physics/overlap.hpp"

namespace pz {

namespace {

constexpr double TOUCH = 1e-6;   // a gap this small is a contact
// Between TOUCH and DEEP of overlap the sweep still treats the solid as a contact at t = 0, so
// rounding residue cannot let a body fall through its floor.
constexpr double DEEP = 5e-3;    // deeper overlaps are the push-out's, not the sweep's
constexpr double GRAZE = 1e-9;   // motion along a surface (per unit of motion) is no contact
constexpr double TIE = 1e-12;
constexpr int PUSH_PASSES = 4;
constexpr int64_t NO_SLOT = -1;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }
Vec2 finite_or_zero(Vec2 v) { return {finite_or_zero(v.x), finite_or_zero(v.y)}; }

}  // namespace

struct KinematicBody::Hit {
    bool hit = false;
    // Starts beyond any real fraction (0 to 1), so the first accepted contact always replaces it.
    double t = 2.0;
    Vec2 normal;
    bool flat = false;
    double into = 0.0;  // motion direction · normal: the more negative, the more head-on
    int64_t slot = NO_SLOT;
};

KinematicBody::KinematicBody(PhysicsWorld* world) { set_world(world); }

KinematicBody::~KinematicBody() { set_world(nullptr); }

void KinematicBody::set_world(PhysicsWorld* world) {
    // An expired token means the old world is gone and the pointer dangles, so detaching is
    // skipped.
    if (world_ && !world_alive_.expired()) world_->detach(this);
    world_ = world;
    world_alive_ = world ? world->alive_token() : std::weak_ptr<const void>{};
    if (world) world->attach(this);
    clear_contacts();
}

// Contacts and draw positions stay as they were; the next end_tick() picks the new position up for
// drawing.
void KinematicBody::set_position(Vec2 p) { position_ = finite_or_zero(p); }

void KinematicBody::teleport(Vec2 p) {
    position_ = finite_or_zero(p);
    clear_contacts();
    squeezed_ = false;
    reset_interpolation();
}

void KinematicBody::reset_interpolation() {
    draw_prev_ = draw_cur_ = position_;
    has_snapshot_ = true;
}

Vec2 KinematicBody::draw_position(double fraction) const {
    if (!has_snapshot_) return position_;
    return draw_prev_.lerp(draw_cur_, clampd(finite_or_zero(fraction), 0.0, 1.0));
}

Rect2 KinematicBody::body_box() const { return pz::body_box(position_); }

// Leaves squeezed_ alone: push_out() and teleport() reset that one.
void KinematicBody::clear_contacts() {
    on_floor_ = on_wall_ = on_ceiling_ = false;
    floor_normal_ = wall_normal_ = {};
    floor_solid_ = {};
    contacts_.clear();
}

// Compares the normal's vertical part with the cosine of the limit. At 45° that is about 0.707:
// (0.6, -0.8) is a floor, (0.8, -0.6) a wall. The 1e-9 keeps a normal exactly at the limit from
// flipping to a wall by rounding.
ContactKind KinematicBody::classify(Vec2 n) const {
    double c = std::cos(floor_max_angle);
    if (-n.y >= c - 1e-9) return ContactKind::Floor;
    if (n.y >= c - 1e-9) return ContactKind::Ceiling;
    return ContactKind::Wall;
}

void KinematicBody::move_and_slide(double dt) {
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    velocity = finite_or_zero(velocity);
    if (world_ && world_alive_.expired()) world_ = nullptr;
    if (!world_) {
        clear_contacts();
        position_ += velocity * dt;
        return;
    }
    // Both flags are read before the steps below overwrite their sources: clear_contacts() drops
    // on_floor_, and a ceiling hit in slide() zeroes an upward velocity, which would let a jump
    // snap back to the floor.
    bool was_on_floor = on_floor_;
    bool rising = velocity.y < 0.0;
    clear_contacts();
    // Has to precede the slide, since cast() ignores solids overlapped deeper than DEEP.
    push_out();
    Vec2 motion = finite_or_zero(velocity * dt);
    slide(motion, true, was_on_floor, NO_SLOT);
    if (was_on_floor && !on_floor_ && !rising && floor_snap_length > 0.0) snap();
    if (!on_floor_ && velocity.y >= 0.0) settle_in_notch();
}

bool KinematicBody::test_move(Vec2 motion) const {
    if (!world_ || world_alive_.expired()) return false;
    return cast(finite_or_zero(motion), NO_SLOT).hit;
}

KinematicBody::Hit KinematicBody::cast(Vec2 motion, int64_t exclude_slot) const {
    Hit best;
    double len = motion.length();
    // Written as a negation so that a NaN length is rejected too.
    if (!(len > 0.0)) return best;
    Rect2 area = shape.bounds(position_).merge(shape.bounds(position_ + motion)).grow(1e-3);
    world_->candidates(area, collision_mask, scratch_);
    for (uint32_t slot : scratch_) {
        if (static_cast<int64_t>(slot) == exclude_slot) continue;
        const Rect2& r = world_->slot_rect(slot);
        Hit h;
        h.slot = slot;
        double gap = capsule_rect_gap(shape, position_, r);
        if (gap <= TOUCH) {
            if (gap < -DEEP) continue;  // inside: left to the push-out
            h.t = 0.0;
            h.normal = capsule_rect_normal(shape, position_, r);
            h.flat = h.normal.x == 0.0 || h.normal.y == 0.0;
        } else {
            CapsuleHit ch;
            if (!capsule_rect_sweep(shape, position_, motion, r, &ch)) continue;
            h.t = ch.t;
            h.normal = ch.normal;
            h.flat = ch.flat;
        }
        h.into = motion.dot(h.normal) / len;
        // Without this a body resting on a floor could not walk: motion (5, 0) against normal (0,
        // -1) gives 0 and passes, while (5, 2) gives about -0.37 and is a contact.
        if (h.into >= -GRAZE) continue;
        h.hit = true;
        // Earliest first; at the same moment the most head-on, then the lowest handle.
        if (h.t < best.t - TIE || (h.t <= best.t + TIE && h.into < best.into - TIE)) best = h;
    }
    return best;
}

void KinematicBody::settle_on_face(const Hit& h) {
    // A face contact sits exactly on the face, so a resting body keeps the
    // same height tick after tick.
    const Rect2& r = world_->slot_rect(static_cast<uint32_t>(h.slot));
    // Default capsule: 7 + 14 = 21, so on a top at y = 100 the position becomes 100 - 21 + 23 =
    // 102.
    double reach = shape.half_segment() + shape.radius;
    if (h.normal.y < 0.0) position_.y = r.top() - reach - shape.centre_y;
    else if (h.normal.y > 0.0) position_.y = r.bottom() + reach - shape.centre_y;
    else if (h.normal.x < 0.0) position_.x = r.left() - shape.radius;
    else if (h.normal.x > 0.0) position_.x = r.right() + shape.radius;
}

// Expects position_ to be at the contact already. A later floor or wall in the same step replaces
// the earlier normal and solid, so the last one met is kept.
void KinematicBody::record(const Hit& h) {
    ContactKind kind = classify(h.normal);
    SolidId id = world_->slot_id(static_cast<uint32_t>(h.slot));
    contacts_.push_back({id, h.normal, position_, kind});
    switch (kind) {
        case ContactKind::Floor:
            on_floor_ = true;
            floor_normal_ = h.normal;
            floor_solid_ = id;
            break;
        case ContactKind::Wall:
            on_wall_ = true;
            wall_normal_ = h.normal;
            break;
        case ContactKind::Ceiling:
            on_ceiling_ = true;
            break;
    }
}

// With rec false the body moves but its velocity and contacts stay untouched, as carrying needs.
// Motion left after the last permitted slide is dropped.
void KinematicBody::slide(Vec2 motion, bool rec, bool grounded, int64_t exclude_slot) {
    Vec2 prev_n;
    bool have_prev = false;
    int slides = std::max(1, max_slides);
    for (int i = 0; i < slides; ++i) {
        double len = motion.length();
        if (len <= 1e-12) return;
        Hit h = cast(motion, exclude_slot);
        if (!h.hit) {
            position_ += motion;
            return;
        }
        position_ += motion * h.t;
        if (h.flat) settle_on_face(h);
        ContactKind kind = classify(h.normal);
        if (rec) {
            record(h);
            if (kind == ContactKind::Floor && velocity.y > 0.0) velocity.y = 0.0;
            if (kind == ContactKind::Ceiling && velocity.y < 0.0) velocity.y = 0.0;
            if (kind == ContactKind::Wall && velocity.x * h.normal.x < 0.0) velocity.x = 0.0;
        }
        if (kind == ContactKind::Floor) grounded = true;
        // On the floor a wall stops the body level: it never climbs the curve of a step.
        Vec2 n = (kind == ContactKind::Wall && grounded) ? Vec2{signd(h.normal.x), 0.0} : h.normal;
        // Motion (10, 4) meeting a flat floor at t = 0.5 leaves (5, 2); removing the part into the
        // normal (0, -1) gives (5, 0).
        Vec2 rest = motion * (1.0 - h.t);
        double d = rest.dot(n);
        if (d < 0.0) rest -= n * d;
        // Sliding back into the surface just left means a crease: stop there.
        if (have_prev && rest.dot(prev_n) < -TIE * len) rest = {};
        prev_n = n;
        have_prev = true;
        motion = rest;
    }
}

void KinematicBody::snap() {
    Vec2 start = position_;
    Vec2 dir{0.0, 1.0};
    double budget = floor_snap_length;  // vertical drop still allowed
    for (int i = 0; i < std::max(2, max_slides) && budget > 1e-9; ++i) {
        // Scaled so the vertical part equals the remaining budget: with 8 left and dir (0.6, 0.8)
        // the cast is (6, 8).
        Vec2 motion = dir * (budget / dir.y);
        Hit h = cast(motion, NO_SLOT);
        if (!h.hit) break;
        position_ += motion * h.t;
        budget -= motion.y * h.t;
        if (classify(h.normal) == ContactKind::Floor) {
            if (h.flat) settle_on_face(h);
            record(h);
            if (velocity.y > 0.0) velocity.y = 0.0;
            return;
        }
        // A corner too steep to stand on: roll down along it.
        Vec2 rest = motion - h.normal * motion.dot(h.normal);
        // Gives up on directions that hardly descend, which also keeps dir.y above 0.2 for the
        // division above.
        if (rest.y <= 0.2 * rest.length()) break;
        dir = rest.normalized();
    }
    // No floor within the drop: undo any rolling, so a failed snap leaves no trace.
    position_ = start;
}

void KinematicBody::settle_in_notch() {
    // A corner too steep to stand on alone, braced by a wall or another
    // corner on the other side, holds the body up: a gap narrower than the
    // body is a notch to stand in, not a trap to hang in without a floor.
    world_->candidates(shape.bounds(position_).grow(1e-3), collision_mask, scratch_);
    int64_t left = NO_SLOT, right = NO_SLOT;
    Vec2 left_n, right_n;
    for (uint32_t slot : scratch_) {
        const Rect2& r = world_->slot_rect(slot);
        double gap = capsule_rect_gap(shape, position_, r);
        if (gap > TOUCH || gap < -DEEP) continue;
        Vec2 n = capsule_rect_normal(shape, position_, r);
        if (n.y > 1e-3) continue;  // from above: no support
        // Keeps the most upward-leaning normal on each side.
        if (n.x > 0.0 && (left < 0 || n.y < left_n.y)) { left = slot; left_n = n; }
        if (n.x < 0.0 && (right < 0 || n.y < right_n.y)) { right = slot; right_n = n; }
    }
    // Needs support on both sides, at least one leaning upward; two plain vertical walls hold
    // nothing. With (1, 0) on the left and (-0.8, -0.6) on the right, the right solid becomes the
    // floor.
    if (left < 0 || right < 0 || std::min(left_n.y, right_n.y) >= -1e-3) return;
    Hit h;
    h.slot = left_n.y <= right_n.y ? left : right;
    h.normal = {0.0, -1.0};
    record(h);
    if (velocity.y > 0.0) velocity.y = 0.0;
}

void KinematicBody::push_out() {
    squeezed_ = false;
    std::vector<uint32_t> found;
    bool moved = true;
    for (int pass = 0; pass < PUSH_PASSES && moved; ++pass) {
        moved = false;
        world_->candidates(shape.bounds(position_).grow(TOUCH), collision_mask, found);
        for (uint32_t slot : found) {
            if (!world_->slot_pushes_out(slot)) continue;
            const Rect2& r = world_->slot_rect(slot);
            if (capsule_rect_gap(shape, position_, r) >= -TOUCH) continue;
            // Applied at once, so the solids after this one are tested against the shifted
            // position; that is why further passes may be needed.
            position_ += capsule_rect_exit(shape, position_, r, world_->slot_travel(slot));
            moved = true;
        }
    }
    // A pass that moved nothing proves the body is free. Otherwise the last pass still shifted it,
    // and the overlaps are measured again.
    if (!moved) return;
    world_->candidates(shape.bounds(position_).grow(TOUCH), collision_mask, found);
    for (uint32_t slot : found) {
        if (!world_->slot_pushes_out(slot)) continue;
        if (capsule_rect_gap(shape, position_, world_->slot_rect(slot)) < -DEEP) squeezed_ = true;
    }
}

void KinematicBody::end_tick() {
    if (world_ && world_alive_.expired()) world_ = nullptr;
    if (world_ && !frozen) {
        int64_t slot = on_floor_ ? world_->slot_of(floor_solid_) : NO_SLOT;
        if (slot >= 0 && world_->is_enabled(floor_solid_)) {
            Vec2 travel = world_->slot_travel(static_cast<uint32_t>(slot));
            // The carrying solid is excluded so its own surface cannot block the ride.
            if (travel.x != 0.0 || travel.y != 0.0) slide(travel, false, true, slot);
        }
        push_out();
    }
    // The first tick has no earlier position to interpolate from, so both ends start at the
    // current one.
    if (!has_snapshot_) {
        reset_interpolation();
    } else {
        draw_prev_ = draw_cur_;
        draw_cur_ = position_;
    }
}

}  // namespace pz
