// Pickups and the level's completion: coins with their combo, stars, bonus
// pieces and stomps pay through here, with their floating texts; the finish
// pays the clear of the mode and opens the victory page.
#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/font.hpp"
#include "engine/core/log.hpp"
#include "interface/interface.hpp"
#include "multiplayer/net_coop.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "shell/audio_director.hpp"
#include "shell/main.hpp"

namespace pz {

namespace {

constexpr double FLOAT_SECONDS = 0.65, FLOAT_RISE = 36.0;
constexpr double FLOAT_FADE_FROM = 0.35, FLOAT_FADE_SECONDS = 0.3;
constexpr double FLOAT_OUTLINE = 5.0;
constexpr int FLOAT_Z = 50;
constexpr double COMBO_PITCH_STEP = 0.07, COMBO_PITCH_MAX = 0.5;

// A short text in the world (a 160 × 24 label centred on its point) that
// rises and fades, or stands still, and then removes itself.
class FloatingText : public CanvasItem {
public:
    FloatingText(std::string text, Color colour, double size, bool animate)
        : CanvasItem("FloatText"), text_(std::move(text)), colour_(colour), size_(size), animate_(animate) {
        set_z_index(FLOAT_Z);
        set_process(true);
        set_meta("text", text_);
    }

    void _enter_tree() override { origin_ = position(); }

    void _process(double dt) override {
        age_ += std::max(0.0, dt);
        if (animate_) {
            const double k = std::min(1.0, age_ / FLOAT_SECONDS);
            const double out = 1.0 - std::pow(1.0 - k, 3.0);  // cubic, easing out
            set_position(origin_ - Vec2{0, FLOAT_RISE * out});
            const double fade = std::clamp((age_ - FLOAT_FADE_FROM) / FLOAT_FADE_SECONDS, 0.0, 1.0);
            set_modulate(Color(1, 1, 1, static_cast<float>(1.0 - fade)));
        }
        if (age_ >= FLOAT_SECONDS) queue_free();
    }

    void _draw() override {
        static const Font font = Font::default_font();
        const double width = font.string_width(text_, size_, FLOAT_OUTLINE);
        const FontMetrics m = font.metrics(size_);
        // Centred on the point, as in its 160 × 24 box.
        const Vec2 baseline{-width / 2 + FLOAT_OUTLINE, (m.ascent - m.descent) / 2};
        draw_string(font, baseline, text_, size_, colour_, FLOAT_OUTLINE, Color::white());
    }

private:
    std::string text_;
    Color colour_;
    double size_;
    bool animate_;
    Vec2 origin_;
    double age_ = 0.0;
};

}  // namespace

// ---- pickups ----------------------------------------------------------------------------------------

void Game::pickup(const std::string& kind, int index, Vec2 at) {
    if (kind != "coin" && kind != "star") return;
    if (kind == "star") {
        stars += 1;
        collected_stars[index] = true;
        _feedback(at, FeedbackEvent::STAR);
        _float_text(at - Vec2{0, 30}, "★ BINTANG!", Color::hex("b47116"), 17, feedback_level >= 0);
        if (ui) ui->pulse_gameplay_star(std::clamp(stars - 1, 0, 2));
    } else {
        if (replay_run) {
            // A replay pays at the finish, one coin per coin taken.
            replay_coins[index] = true;
        } else if (level_index >= ENDLESS_BASE) {
            _endless_coin();
            queue_save();
        } else if (store.collect_coin(level_index + 1, index)) {
            queue_save();
        }
        _feedback(at, FeedbackEvent::COIN);
        // The combo: a chain of coins less than 1.2 s apart.
        _combo = elapsed - _combo_time < COMBO_WINDOW ? _combo + 1 : 1;
        _combo_time = elapsed;
        if (audio) audio->next_pitch = 1.0 + std::min(COMBO_PITCH_MAX, (_combo - 1) * COMBO_PITCH_STEP);
        if (_combo % 3 == 0) {
            store.data.coins += 1;
            queue_save();
            _float_text(at - Vec2{0, 20}, strf("COMBO x%d", _combo), Color::hex("ff4f86"), 18);
        }
        store.quest_add("coin");
    }
    for (Node* n : trap_nodes)
        if (auto* t = dynamic_cast<Trap*>(n)) t->on_collect(kind, index);
    sound(kind);
}

void Game::pickup_token(int index, Vec2 at) {
    store.data.token_picked.insert(strf("%d:%d", level_index + 1, index));
    store.data.coins += BONUS_COIN;
    queue_save();
    burst(at, Color::hex("ffd369"), 14);
    _float_text(at - Vec2{0, 24}, strf("+%d COIN!", BONUS_COIN), Color::hex("f59a00"), 17);
    sound("star");
}

void Game::stomp(Vec2 at) {
    quest("stomp");
    store.data.coins += STOMP_COINS;
    store.data.stomps += 1;
    _float_text(at - Vec2{0, 30}, "MANTAP! +5 COIN", Color::hex("ff9a3c"), 16);
}

bool Game::_endless_coin() {
    store.data.coins += 1;
    return true;
}

void Game::_float_text(Vec2 at, const std::string& text, Color colour, double font_size, bool animate) {
    if (!world) return;
    auto label = std::make_unique<FloatingText>(text, colour, font_size, animate);
    label->set_position(at);
    world->add_child(std::move(label));
}

std::string Game::_star_string(int count) {
    count = std::clamp(count, 0, 3);
    std::string s;
    for (int i = 0; i < 3; ++i) s += i < count ? "★" : "☆";
    return s;
}

// ---- completion ----------------------------------------------------------------------------------------

void Game::complete_level() {
    if (!playing || paused || exhausted) return;
    // 1.
    playing = false;
    page = "complete";
    complete_zoom = world_camera ? world_camera->zoom().x : 0.0;
    if (player) player->celebrate();
    // 2-4.
    const int64_t coins_before = store.data.coins, tokens_before = store.data.tokens;
    store.quest_add("clear");
    store.data.coins += static_cast<int64_t>(replay_coins.size());
    replay_coins.clear();
    // 5. Every mode saves at once, and that save carries whatever was queued.
    store.cancel_pending_save();
    if (level_index >= COOP_BASE) {
        const int stage = net ? std::max(0, net->stage) : 0;
        store.data.coins += 40 + 5 * stage;
        store.data.tokens += 5;
        store.data.coop_clears += 1;
        store.add_xp(80);
        store.save_progress();
    } else if (level_index >= ENDLESS_BASE) {
        const int st = level_index - (ENDLESS_BASE - 1);
        store.data.coins += 10 + 3 * st;
        store.data.tokens += 2;
        store.data.endless_best = std::max<int64_t>(store.data.endless_best, st);
        store.add_xp(25 + 2 * st);
        store.save_progress();
        endless_lives = std::min(MAX_LIVES, lives + 1);
    } else if (!store.complete(level_index + 1, stars, elapsed)) {
        // The clear stays in memory; a queued save tries the disk again.
        log::warn(strf("level %d: the clear could not be saved; trying again shortly", level_index + 1));
        store.queue_save();
    }
    // 6. What the completion itself paid, for the victory dialog.
    last_reward = store.data.coins - coins_before;
    last_tokens = store.data.tokens - tokens_before;
    // 7.
    sound("win");
    if (audio) audio->set_context("victory");
    if (player) _feedback(player->position() - Vec2{0, 66}, FeedbackEvent::CLEAR);
    // 8.
    apply_performance();
    if (ui) ui->rebuild();
}

}  // namespace pz
