// The traps that fight back: the two enemy kinds (one rule, one look) and the
// troll king that guards a boss level's finish. Both are beaten by landing on
// them from above; everything else about them kills.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/overlap.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr const char* SHOT_REASON = "Proyektilnya selalu memberi jeda.";
constexpr const char* ENEMY_REASON = "Coba mendarat di kepala si penyamar.";
constexpr const char* BOSS_BODY_REASON = "Pijak kepala raja saat ia melayang rendah.";
constexpr const char* STRIKE_REASON = "Cahaya merah menandai serangan berikutnya.";
constexpr const char* BOSS_HIT_TOAST = "Raja Troll: %d / 3";
constexpr const char* BOSS_DOWN_TOAST = "Mahkotanya jatuh. Gerbang terbuka!";
const Color STOMP_BURST = Color::hex("ffcf71");
const Color BOSS_BURST = Color::hex("d7ff45");

}  // namespace

// ---- enemies -------------------------------------------------------------------------------------

void Trap::tick_enemy(const Tick& k) {
    // 1. Beaten: it stands, draws nothing and its shots are gone.
    if (spent) {
        bullets.clear();
        return;
    }
    // 2-3. It waits where it stands until the player comes near.
    if (k.near && !armed) activate();
    if (!armed) return;
    // 4. The warning: still, harmless.
    const Mode m = mode();
    phase += k.dt;
    warning = phase < (m == Mode::Sleep ? ENEMY_SLEEP_WARN : ENEMY_WARN);
    if (warning) return;
    // 5. Motion on the trap's clock, so a late waker joins mid-swing.
    move_enemy(k, m);
    // 6. A shooter fires 1.2 s after it sprang, then every 2.2 s.
    if (m == Mode::Shooter && phase > SHOT_FIRST + shots * SHOT_EVERY) {
        ++shots;
        const double dir = k.p.x < position().x ? -1.0 : 1.0;
        bullets.push_back({position() + Vec2{0, SHOT_DROP}, {dir * SHOT_SPEED, 0}, SHOT_LIFE});
    }
    // 7. Shots fly straight on; one that hits stays in flight.
    for (size_t i = bullets.size(); i-- > 0;) {
        Bullet& b = bullets[i];
        b.p += b.v * k.dt;
        b.life -= k.dt;
        const Rect2 square{b.p.x - SHOT_SIZE / 2, b.p.y - SHOT_SIZE / 2, SHOT_SIZE, SHOT_SIZE};
        if (rects_overlap(square, k.box)) kill(SHOT_REASON);
        if (b.life <= 0) bullets.erase(bullets.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // 8. Contact: a landing on its head beats it, anything else kills.
    if (k.player.frozen || !rects_overlap(rect(), k.box)) return;  // a shot has just killed

    if (k.player.velocity.y > STOMP_MIN_FALL && k.p.y < position().y + STOMP_TOP) {
        spent = true;
        bullets.clear();
        k.player.velocity.y = STOMP_BOUNCE;
        if (!game) return;
        game->stomp(position());
        game->burst(position(), STOMP_BURST);
        game->sound("trap");
    } else {
        kill(ENEMY_REASON);
    }
}

void Trap::move_enemy(const Tick& k, Mode m) {
    const double reach = range();
    switch (m) {
        case Mode::Chase: {
            const double x = move_toward(position().x, k.p.x, ENEMY_CHASE_SPEED * k.dt);
            set_position({std::clamp(x, origin.x - reach, origin.x + reach), position().y});
            break;
        }
        case Mode::Fly:
            set_position(origin + Vec2{std::sin(2 * t) * reach, -16 + std::sin(3 * t) * 12});
            break;
        case Mode::Rhythm: set_position({origin.x + std::sin(3.5 * t) * reach, origin.y}); break;
        case Mode::Sleep:
        case Mode::Shooter:
        case Mode::Ambush: set_position({origin.x + std::sin(1.6 * t) * reach, origin.y}); break;
    }
}

// ---- the boss ------------------------------------------------------------------------------------

Rect2 Trap::boss_head() const { return {position().x - 45, position().y - 44, 90, 22}; }
Rect2 Trap::boss_body() const { return {position().x - 42, position().y - 33, 84, 74}; }

double Trap::strike_period() const { return STRIKE_PERIOD - (BOSS_HP - hp) * STRIKE_PERIOD_STEP; }

std::vector<Rect2> Trap::strike_zones() const {
    std::vector<Rect2> zones;
    // Fixed on the ground: they do not follow the swing.
    for (int i = 0; i <= BOSS_HP - hp; ++i)
        zones.push_back({origin.x - STRIKE_LEFT + STRIKE_GAP * i, STRIKE_Y, STRIKE_W, STRIKE_H});
    return zones;
}

void Trap::tick_boss(const Tick& k) {
    if (hp <= 0) return;  // gone
    set_position(origin + Vec2{std::sin(BOSS_RATE_X * t) * BOSS_SWING_X, std::sin(BOSS_RATE_Y * t) * BOSS_SWING_Y});
    // A hit on the head.
    if (invincible <= 0 && k.player.velocity.y > BOSS_HIT_MIN_FALL && rects_overlap(boss_head(), k.box)) {
        --hp;
        invincible = BOSS_INVINCIBLE;
        k.player.velocity.y = BOSS_BOUNCE;
        if (!game) return;
        game->stomp(position());
        game->burst(position(), BOSS_BURST);
        game->sound("boss");
        game->toast(strf(BOSS_HIT_TOAST, hp));
        if (hp == 0) {
            game->boss_defeated = true;
            game->toast(BOSS_DOWN_TOAST);
        }
        return;
    }
    if (invincible <= 0 && rects_overlap(boss_body(), k.box)) kill(BOSS_BODY_REASON);
    // Ground strikes, also while it is invincible.
    const double c = std::fmod(t, strike_period());
    warning = c < STRIKE_WARN;
    if (c < STRIKE_WARN || c >= STRIKE_END) return;
    for (const Rect2& zone : strike_zones())
        if (rects_overlap(zone, k.box)) kill(STRIKE_REASON);
}

}  // namespace pz
