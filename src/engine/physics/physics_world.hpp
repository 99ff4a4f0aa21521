#pragma once
// PhysicsWorld: the solids of a level as plain data, usable with or without a
// scene tree. Solids are axis-aligned rectangles on collision layers; they are
// placed or moved by code and never pushed by anything.
//
// Two kinds:
//   static      - placed once (or re-placed at once with place()).
//   animatable  - moved with move_to(); the move is synchronised with the
//                 fixed tick: it takes effect in end_tick(), together with
//                 every other move of that tick, and a body standing on the
//                 solid is carried by the same travel there, so rider and
//                 floor never drift apart.
//
// Timing within one fixed tick: everything asked during the tick (moves,
// shapes switched on or off) is applied by end_tick(), which the owner calls
// once after all physics processing of the tick (PhysicsWorldNode does it on
// the tree's physics_frame). Queries during the tick see the world as the last
// end_tick() left it, whatever order the tick's nodes run in. Adding, removing,
// placing and resizing act at once: they are for building a level.
//
// end_tick() then, for every attached body: carries it with the floor it
// stands on, pushes it out of any solid that moved into it or appeared inside
// it (see KinematicBody), and records its position for drawing.
//
// A rectangle with no area (zero or non-finite size) never collides.
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/capsule.hpp"

namespace pz {

class KinematicBody;

constexpr uint32_t ALL_LAYERS = 0xFFFFFFFFu;

// A handle to one solid. A handle outlives its solid safely: every call with
// a stale handle is ignored or answers "none".
struct SolidId {
    uint32_t index = std::numeric_limits<uint32_t>::max();
    uint32_t generation = 0;
    bool valid() const { return index != std::numeric_limits<uint32_t>::max(); }
    bool operator==(const SolidId&) const = default;
};

enum class SolidKind : uint8_t { Static, Animatable };

class PhysicsWorld {
public:
    static constexpr double CELL_SIZE = 128.0;  // broad-phase grid

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- solids ----------------------------------------------------------
    // `layer`: the layers the solid is on; `mask`: the layers it would watch
    // (kept for the record; solids detect nothing).
    SolidId add_static(const Rect2& rect, uint32_t layer = 1, uint32_t mask = 0);
    SolidId add_animatable(const Rect2& rect, uint32_t layer = 1, uint32_t mask = 0);
    bool remove(SolidId id);
    void clear();  // every solid; attached bodies stay attached
    bool contains(SolidId id) const;
    int solid_count() const { return live_count_; }

    SolidKind kind(SolidId id) const;
    Rect2 rect(SolidId id) const;  // as applied by the last end_tick (or at once for place/resize)
    bool is_enabled(SolidId id) const;
    uint32_t layer(SolidId id) const;
    uint32_t mask(SolidId id) const;
    void set_layers(SolidId id, uint32_t layer, uint32_t mask);
    // A number of the owner's choosing (what game object this solid is).
    void set_tag(SolidId id, uint64_t tag);
    uint64_t tag(SolidId id) const;

    // At once, without carrying anything: building and resetting.
    void place(SolidId id, Vec2 top_left);
    void set_size(SolidId id, Vec2 size);
    // Synchronised motion of an animatable solid, applied by end_tick(); the
    // last target asked in a tick wins. False for a static or stale solid.
    bool move_to(SolidId id, Vec2 top_left);
    bool move_by(SolidId id, Vec2 delta);
    // Switches the shape on or off at the end of the current tick.
    void set_enabled(SolidId id, bool on);
    // A solid that does not push out a body overlapping it (on by default):
    // the body leaves it freely and is blocked by it again once apart.
    void set_pushes_out(SolidId id, bool on);
    bool pushes_out(SolidId id) const;
    // Motion applied to the solid by the last end_tick().
    Vec2 travel(SolidId id) const;
    // Top-left corner for drawing between the last two ticks.
    Vec2 draw_position(SolidId id, double fraction) const;

    // ---- the tick ----------------------------------------------------------
    void end_tick();
    uint64_t tick_count() const { return ticks_; }

    // ---- queries (enabled solids with area whose layer meets `mask`) -------
    // Solids sharing an area of positive size with `area`, in handle order.
    std::vector<SolidId> intersect_rect(const Rect2& area, uint32_t mask = ALL_LAYERS) const;
    bool capsule_free(const Capsule& c, Vec2 feet, uint32_t mask = ALL_LAYERS, SolidId ignore = {}) const;
    // Slots of solids whose rectangle touches or overlaps `area`, ascending,
    // into `out` (cleared first). For bodies and custom queries.
    void candidates(const Rect2& area, uint32_t mask, std::vector<uint32_t>& out) const;
    const Rect2& slot_rect(uint32_t slot) const { return slots_[slot].rect; }
    Vec2 slot_travel(uint32_t slot) const { return slots_[slot].travel; }
    bool slot_pushes_out(uint32_t slot) const { return slots_[slot].pushes_out; }
    SolidId slot_id(uint32_t slot) const { return {slot, slots_[slot].generation}; }
    // Slot of a live solid, or -1.
    int64_t slot_of(SolidId id) const;

    // ---- bodies ------------------------------------------------------------
    // KinematicBody attaches itself; bodies are visited in attaching order.
    void attach(KinematicBody* body);
    void detach(KinematicBody* body);
    const std::vector<KinematicBody*>& bodies() const { return bodies_; }

    std::weak_ptr<const void> alive_token() const { return alive_; }

private:
    struct Slot {
        Rect2 rect;
        Vec2 prev_position;  // for drawing
        Vec2 target;
        Vec2 travel;
        uint64_t tag = 0;
        uint32_t layer = 1, mask = 0;
        uint32_t generation = 0;
        int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;  // grid cells held
        SolidKind kind = SolidKind::Static;
        bool alive = false;
        bool enabled = true;
        bool has_target = false;
        bool pushes_out = true;
        int8_t pending_enabled = -1;  // -1 none, 0 off, 1 on
    };

    SolidId add(const Rect2& rect, uint32_t layer, uint32_t mask, SolidKind kind);
    Slot* get(SolidId id);
    const Slot* get(SolidId id) const;
    void grid_insert(uint32_t slot);
    void grid_erase(uint32_t slot);
    void grid_update(uint32_t slot);
    bool usable(const Slot& s, uint32_t mask) const;

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> grid_;
    std::vector<uint32_t> pending_;  // slots with a move or switch asked this tick
    mutable std::vector<uint32_t> stamp_;
    mutable uint32_t stamp_now_ = 0;
    std::vector<KinematicBody*> bodies_;
    std::shared_ptr<const void> alive_;
    uint64_t ticks_ = 0;
    int live_count_ = 0;
};

// A solid owned by a game object: removed from its world when the handle
// goes (and never touches a world that is already gone).
class SolidHandle {
public:
    SolidHandle() = default;
    SolidHandle(PhysicsWorld* world, SolidId id);
    SolidHandle(SolidHandle&& o) noexcept;
    SolidHandle& operator=(SolidHandle&& o) noexcept;
    SolidHandle(const SolidHandle&) = delete;
    SolidHandle& operator=(const SolidHandle&) = delete;
    ~SolidHandle() { reset(); }

    // The world while it lives, else null.
    PhysicsWorld* world() const;
    SolidId id() const { return id_; }
    explicit operator bool() const { return world() != nullptr && world()->contains(id_); }
    void reset();

private:
    PhysicsWorld* world_ = nullptr;
    std::weak_ptr<const void> alive_;
    SolidId id_;
};

}  // namespace pz
