/*
 * Keeps rectangular solids in reusable slots and finds them through a hash grid of square cells.
 * Adding a solid fills a slot and registers it in the cells it covers; candidates() collects slots
 * from those cells, and the area and capsule queries narrow that list with exact tests. Moves and
 * switches only mark a slot and queue it in pending_; end_tick() applies the queue, then lets the
 * attached bodies react. Code that changes a rectangle must refresh the grid afterwards, or
 * queries can miss the solid.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/kinematic_body.hpp"

namespace pz {

namespace {

constexpr int32_t CELL_LIMIT = 1 << 28;  // far beyond any level; keeps keys in range
constexpr int64_t MAX_QUERY_CELLS = 256;  // larger areas scan every solid instead
// One past what cell_of() can return, so no ordinary cell shares its key.
constexpr int32_t OVERFLOW_CELL = CELL_LIMIT + 1;  // holds solids too vast for the grid

// Rounds down so that negatives work: 300 gives 2, -1 gives -1. The first test is negated so that
// NaN also ends at the lower limit. Solids and query areas clamp alike, so a solid beyond the
// limit still shares the border cell with a query there.
int32_t cell_of(double v) {
    double c = std::floor(v / PhysicsWorld::CELL_SIZE);
    if (!(c > -CELL_LIMIT)) return -CELL_LIMIT;
    if (c > CELL_LIMIT) return CELL_LIMIT;
    return static_cast<int32_t>(c);
}

// The inner casts stop a negative cy from sign-extending over the cx half: (1, -1) becomes
// 0x00000001FFFFFFFF.
uint64_t cell_key(int32_t cx, int32_t cy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Finite, with a size that is never negative.
Rect2 sane(const Rect2& r) {
    Rect2 a = Rect2{finite_or(r.position.x, 0.0), finite_or(r.position.y, 0.0), finite_or(r.size.x, 0.0),
                    finite_or(r.size.y, 0.0)}
                  .abs();
    return a;
}

Vec2 sane(Vec2 v) { return {finite_or(v.x, 0.0), finite_or(v.y, 0.0)}; }

// Edges count: a rectangle ending at x = 128 touches one starting there.
bool touches(const Rect2& a, const Rect2& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

}  // namespace

PhysicsWorld::PhysicsWorld() : alive_(std::make_shared<int>(0)) {}

PhysicsWorld::~PhysicsWorld() {
    // A copy, because set_world() may lead to detach(), which edits bodies_ during the loop.
    std::vector<KinematicBody*> bodies = bodies_;
    for (KinematicBody* b : bodies) b->set_world(nullptr);
}

SolidId PhysicsWorld::add_static(const Rect2& rect, uint32_t layer, uint32_t mask) {
    return add(rect, layer, mask, SolidKind::Static);
}

SolidId PhysicsWorld::add_animatable(const Rect2& rect, uint32_t layer, uint32_t mask) {
    return add(rect, layer, mask, SolidKind::Animatable);
}

// Takes the last freed slot, or grows slots_ and stamp_ together so that both stay indexable by
// slot. Raising the generation makes handles to the former solid stale: after {3, 1} is removed,
// the next solid there is {3, 2}.
SolidId PhysicsWorld::add(const Rect2& rect, uint32_t layer, uint32_t mask, SolidKind kind) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
        stamp_.push_back(0);
    }
    Slot& s = slots_[index];
    uint32_t gen = s.generation + 1;
    s = Slot{};
    s.generation = gen;
    s.rect = sane(rect);
    s.prev_position = s.rect.position;
    s.layer = layer;
    s.mask = mask;
    s.kind = kind;
    s.alive = true;
    grid_insert(index);
    ++live_count_;
    return {index, gen};
}

bool PhysicsWorld::remove(SolidId id) {
    Slot* s = get(id);
    if (!s) return false;
    grid_erase(id.index);
    s->alive = false;
    // An index left in pending_ does no harm: end_tick() skips a dead slot, and add() resets a
    // reused one.
    s->has_target = false;
    s->pending_enabled = -1;
    free_.push_back(id.index);
    --live_count_;
    return true;
}

void PhysicsWorld::clear() {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        // Dead slots are already in free_; listing them twice would hand one slot to two solids.
        if (slots_[i].alive) {
            slots_[i].alive = false;
            free_.push_back(i);
        }
    }
    grid_.clear();
    pending_.clear();
    live_count_ = 0;
}

// The pointer aims into slots_, so it holds only until add() grows the vector.
PhysicsWorld::Slot* PhysicsWorld::get(SolidId id) {
    if (id.index >= slots_.size()) return nullptr;
    Slot& s = slots_[id.index];
    return (s.alive && s.generation == id.generation) ? &s : nullptr;
}

const PhysicsWorld::Slot* PhysicsWorld::get(SolidId id) const {
    return const_cast<PhysicsWorld*>(this)->get(id);
}

int64_t PhysicsWorld::slot_of(SolidId id) const { return get(id) ? static_cast<int64_t>(id.index) : -1; }

bool PhysicsWorld::contains(SolidId id) const { return get(id) != nullptr; }

SolidKind PhysicsWorld::kind(SolidId id) const {
    const Slot* s = get(id);
    return s ? s->kind : SolidKind::Static;
}

Rect2 PhysicsWorld::rect(SolidId id) const {
    const Slot* s = get(id);
    return s ? s->rect : Rect2{};
}

bool PhysicsWorld::is_enabled(SolidId id) const {
    const Slot* s = get(id);
    return s && s->enabled;
}

uint32_t PhysicsWorld::layer(SolidId id) const {
    const Slot* s = get(id);
    return s ? s->layer : 0;
}

uint32_t PhysicsWorld::mask(SolidId id) const {
    const Slot* s = get(id);
    return s ? s->mask : 0;
}

void PhysicsWorld::set_layers(SolidId id, uint32_t layer, uint32_t mask) {
    if (Slot* s = get(id)) {
        s->layer = layer;
        s->mask = mask;
    }
}

void PhysicsWorld::set_tag(SolidId id, uint64_t tag) {
    if (Slot* s = get(id)) s->tag = tag;
}

uint64_t PhysicsWorld::tag(SolidId id) const {
    const Slot* s = get(id);
    return s ? s->tag : 0;
}

void PhysicsWorld::place(SolidId id, Vec2 top_left) {
    Slot* s = get(id);
    if (!s) return;
    s->rect.position = sane(top_left);
    // With both positions equal, drawing does not glide from the old place.
    s->prev_position = s->rect.position;
    s->has_target = false;
    grid_update(id.index);
}

void PhysicsWorld::set_size(SolidId id, Vec2 size) {
    Slot* s = get(id);
    if (!s) return;
    s->rect = sane(Rect2{s->rect.position, size});
    grid_update(id.index);
}

bool PhysicsWorld::move_to(SolidId id, Vec2 top_left) {
    Slot* s = get(id);
    if (!s || s->kind != SolidKind::Animatable) return false;
    // Queued only when neither a move nor a switch is waiting, so this test must come before the
    // flags change.
    if (!s->has_target && s->pending_enabled < 0) pending_.push_back(id.index);
    s->target = sane(top_left);
    s->has_target = true;
    return true;
}

bool PhysicsWorld::move_by(SolidId id, Vec2 delta) {
    const Slot* s = get(id);
    if (!s) return false;
    // Builds on a queued target: two calls with (3, 0) in one tick move the solid by 6.
    Vec2 from = s->has_target ? s->target : s->rect.position;
    return move_to(id, from + delta);
}

void PhysicsWorld::set_enabled(SolidId id, bool on) {
    Slot* s = get(id);
    if (!s) return;
    if (!s->has_target && s->pending_enabled < 0) pending_.push_back(id.index);
    s->pending_enabled = on ? 1 : 0;
}

void PhysicsWorld::set_pushes_out(SolidId id, bool on) {
    if (Slot* s = get(id)) s->pushes_out = on;
}

bool PhysicsWorld::pushes_out(SolidId id) const {
    const Slot* s = get(id);
    return s && s->pushes_out;
}

Vec2 PhysicsWorld::travel(SolidId id) const {
    const Slot* s = get(id);
    return s ? s->travel : Vec2{};
}

Vec2 PhysicsWorld::draw_position(SolidId id, double fraction) const {
    const Slot* s = get(id);
    if (!s) return {};
    return s->prev_position.lerp(s->rect.position, clampd(fraction, 0.0, 1.0));
}

// All queued changes land before any body runs, so each body sees the solids in their new places.
// A solid moved from x = 100 to 104 gets travel 4 and prev_position 100, and is drawn at 102 for
// fraction 0.5.
void PhysicsWorld::end_tick() {
    // Last tick's travel is spent; only the moves asked in this one count.
    for (Slot& s : slots_) {
        if (!s.alive) continue;
        s.travel = {};
        s.prev_position = s.rect.position;
    }
    for (uint32_t i : pending_) {
        Slot& s = slots_[i];
        if (!s.alive) continue;
        if (s.pending_enabled >= 0) s.enabled = s.pending_enabled == 1;
        s.pending_enabled = -1;
        if (s.has_target) {
            s.travel = s.target - s.rect.position;
            s.rect.position = s.target;
            s.has_target = false;
            grid_update(i);
        }
    }
    pending_.clear();
    std::vector<KinematicBody*> bodies = bodies_;
    for (KinematicBody* b : bodies) {
        // If one body's end_tick() leads to another being detached, the search skips that one
        // without touching its pointer.
        if (std::find(bodies_.begin(), bodies_.end(), b) != bodies_.end()) b->end_tick();
    }
    ++ticks_;
}

bool PhysicsWorld::usable(const Slot& s, uint32_t mask) const {
    return s.alive && s.enabled && (s.layer & mask) != 0 && s.rect.has_area();
}

void PhysicsWorld::candidates(const Rect2& area_in, uint32_t mask, std::vector<uint32_t>& out) const {
    out.clear();
    Rect2 area = sane(area_in);
    int32_t cx0 = cell_of(area.left()), cx1 = cell_of(area.right());
    int32_t cy0 = cell_of(area.top()), cy1 = cell_of(area.bottom());
    int64_t cells = (int64_t(cx1) - cx0 + 1) * (int64_t(cy1) - cy0 + 1);
    // A direct scan replaces a long run of hash lookups: with 10 slots, a query over more than 56
    // cells scans. The count is 64-bit because each clamped axis can span about 2^29 cells.
    if (cells > MAX_QUERY_CELLS || cells > static_cast<int64_t>(slots_.size()) * 4 + 16) {
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            if (usable(slots_[i], mask) && touches(slots_[i].rect, area)) out.push_back(i);
        }
        return;
    }
    // Each grid query has its own stamp, so a solid spanning several cells is tested once. On wrap
    // to 0 the old stamps are wiped, since they could equal a new one. This writes mutable
    // members, so two queries must not run at the same time.
    if (++stamp_now_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        stamp_now_ = 1;
    }
    auto visit = [&](uint64_t key) {
        auto it = grid_.find(key);
        if (it == grid_.end()) return;
        for (uint32_t i : it->second) {
            if (stamp_[i] == stamp_now_) continue;
            stamp_[i] = stamp_now_;
            if (usable(slots_[i], mask) && touches(slots_[i].rect, area)) out.push_back(i);
        }
    };
    for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx) visit(cell_key(cx, cy));
    visit(cell_key(OVERFLOW_CELL, OVERFLOW_CELL));
    // Cells yield slots in no useful order; sorting matches the result of the direct scan above.
    std::sort(out.begin(), out.end());
}

std::vector<SolidId> PhysicsWorld::intersect_rect(const Rect2& area, uint32_t mask) const {
    std::vector<uint32_t> found;
    std::vector<SolidId> out;
    Rect2 a = sane(area);
    if (!a.has_area()) return out;
    candidates(a, mask, found);
    for (uint32_t i : found) {
        // candidates() lets bare edge contact through; this test filters it out.
        if (slots_[i].rect.intersects(a)) out.push_back(slot_id(i));
    }
    return out;
}

bool PhysicsWorld::capsule_free(const Capsule& c, Vec2 feet, uint32_t mask, SolidId ignore) const {
    std::vector<uint32_t> found;
    candidates(c.bounds(feet), mask, found);
    for (uint32_t i : found) {
        // The default ignore has an index no slot reaches, so it excludes nothing.
        if (slot_id(i) == ignore) continue;
        if (capsule_rect_overlap(c, feet, slots_[i].rect)) return false;
    }
    return true;
}

void PhysicsWorld::grid_insert(uint32_t slot) {
    Slot& s = slots_[slot];
    s.cx0 = cell_of(s.rect.left());
    s.cx1 = cell_of(s.rect.right());
    s.cy0 = cell_of(s.rect.top());
    s.cy1 = cell_of(s.rect.bottom());
    int64_t cells = (int64_t(s.cx1) - s.cx0 + 1) * (int64_t(s.cy1) - s.cy0 + 1);
    if (cells > (1 << 16)) {
        // A vast solid lives in one overflow cell that every query scans.
        s.cx0 = s.cx1 = s.cy0 = s.cy1 = OVERFLOW_CELL;
    }
    for (int32_t cy = s.cy0; cy <= s.cy1; ++cy)
        for (int32_t cx = s.cx0; cx <= s.cx1; ++cx) grid_[cell_key(cx, cy)].push_back(slot);
}

void PhysicsWorld::grid_erase(uint32_t slot) {
    Slot& s = slots_[slot];
    // Walks the stored cells, not the rectangle, which may have changed by now. Emptied cells are
    // dropped so that a travelling solid leaves no trail of entries.
    for (int32_t cy = s.cy0; cy <= s.cy1; ++cy) {
        for (int32_t cx = s.cx0; cx <= s.cx1; ++cx) {
            auto it = grid_.find(cell_key(cx, cy));
            if (it == grid_.end()) continue;
            std::erase(it->second, slot);
            if (it->second.empty()) grid_.erase(it);
        }
    }
    // An empty range, so erasing again visits nothing.
    s.cx0 = s.cy0 = 0;
    s.cx1 = s.cy1 = -1;
}

void PhysicsWorld::grid_update(uint32_t slot) {
    Slot& s = slots_[slot];
    // A solid in the overflow cell never matches here, so each update reinserts it and it can
    // return to ordinary cells after shrinking.
    if (cell_of(s.rect.left()) == s.cx0 && cell_of(s.rect.right()) == s.cx1 && cell_of(s.rect.top()) == s.cy0 &&
        cell_of(s.rect.bottom()) == s.cy1)
        return;
    grid_erase(slot);
    grid_insert(slot);
}

// A body listed twice would run twice per tick, so repeats are ignored, as is null.
void PhysicsWorld::attach(KinematicBody* body) {
    if (body && std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end()) bodies_.push_back(body);
}

void PhysicsWorld::detach(KinematicBody* body) { std::erase(bodies_, body); }

SolidHandle::SolidHandle(PhysicsWorld* world, SolidId id) : world_(world), id_(id) {
    if (world) alive_ = world->alive_token();
}

SolidHandle::SolidHandle(SolidHandle&& o) noexcept : world_(o.world_), alive_(std::move(o.alive_)), id_(o.id_) {
    // Otherwise the source's destructor would remove the solid now owned here.
    o.world_ = nullptr;
    o.id_ = {};
}

SolidHandle& SolidHandle::operator=(SolidHandle&& o) noexcept {
    if (this != &o) {
        // Removes the solid held so far; the self-assignment test keeps this from destroying the
        // one being moved.
        reset();
        world_ = o.world_;
        alive_ = std::move(o.alive_);
        id_ = o.id_;
        o.world_ = nullptr;
        o.id_ = {};
    }
    return *this;
}

// The raw pointer cannot tell that the world is gone; the expired token can.
PhysicsWorld* SolidHandle::world() const { return (world_ && !alive_.expired()) ? world_ : nullptr; }

void SolidHandle::reset() {
    if (PhysicsWorld* w = world()) w->remove(id_);
    world_ = nullptr;
    alive_.reset();
    id_ = {};
}

}  // namespace pz
