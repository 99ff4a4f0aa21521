// The victory pages: the current card beside the celebrating hero, the older
// dialog, and the special victory of endless and co-op stages.
#include <algorithm>
#include <cmath>
#include <random>

#include "engine/canvas/camera_2d.hpp"
#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/celebration.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "multiplayer/net_coop.hpp"
#include "play/player.hpp"
#include "screens/ui_icon.hpp"
#include "screens/ui_v126_fx.hpp"
#include "shell/level_catalog.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// Builds the pages shown after a cleared stage from the state Game holds at that moment.
// _victory_card makes the current card with its own veil and camera framing, while _victory_legacy
// opens a modal, after first passing races to _race_results and generated stages to
// _victory_special. The forms share _reward_row, and the two for ordinary levels also share
// victory_title and _victory_world. Their buttons keep a plain Game pointer and call back into it:
// level_index is read at the press, the world at the build.
constexpr const char* CHEERS[] = {"Keren banget!", "Hebat!", "Kamu jago!", "Luar biasa!", "Mantap!"};
// Indices count from 0, so this is the level shown as 30.
constexpr int LAST_LEVEL = 29;  // the troll king's level

Rng& cheer_rng() {
    // Seeded once, on the first call, and kept for later ones, so successive cheers come from one
    // running sequence.
    static Rng rng(static_cast<uint64_t>(std::random_device{}()));
    return rng;
}

std::string victory_title(int index) {
    // The title is drawn anew on each call, so a rebuilt page may show another cheer. The 4 is the
    // last index of CHEERS; the list and this bound have to change together.
    return index >= LAST_LEVEL ? "RAJA TROLL TUMBANG!" : CHEERS[cheer_rng().randi_range(0, 4)];
}

// Hub services that later parts of the game add; until then the dialog
// falls back to what this build can do.
template <class N>
bool room_host(N& net) {
    // This has to stay a template: the branch not taken is dropped uncompiled only because net's
    // type depends on N. In a plain function a missing is_host() would be a compile error. Without
    // that member, the peer with id 1 counts as host.
    if constexpr (requires { net.is_host(); }) return net.is_host();
    else return net.my_id() == 1;
}
// A template for the same reason as room_host: g.net and G::COOP_BASE depend on G, so the test for
// next_stage() is settled at compile time.
template <class G>
void next_coop_stage(G& g) {
    if constexpr (requires { g.net->next_stage(); }) g.net->next_stage();
    else g.start_coop(g.coop_seed, g.level_index - G::COOP_BASE + 1);
}

}  // namespace

// ---- shared pieces --------------------------------------------------------------------------------

int Interface::_victory_world() const {
    // The sources are tried in order: the record of the level being played, then the level list by
    // index, then the world last selected. Each result is clamped to 0..WORLD_COUNT - 1, so
    // _victory_card can index WORLDS with it.
    const int index = game->level_index;
    if (game->current && !game->current->empty()) return std::clamp(record_world(*game->current), 0, Game::WORLD_COUNT - 1);
    if (index >= 0 && index < static_cast<int>(game->levels.size()))
        return std::clamp(game->levels[static_cast<size_t>(index)].world, 0, Game::WORLD_COUNT - 1);
    return std::clamp(game->selected_world, 0, Game::WORLD_COUNT - 1);
}

// Adds coins, tokens and time in one row and returns the first two labels so that _victory_card
// can animate them. The labels belong to the row; the returned pointers must not be kept longer
// than the card. dark_ink chooses between the two label styles.
std::array<Label*, 2> Interface::_reward_row(Node* parent, double gap, double size, bool dark_ink) {
    HBoxContainer* rewards = row(parent, gap);
    rewards->set_name("Rewards");
    rewards->set_alignment(BoxAlign::Center);
    std::array<Label*, 2> amounts{};
    // The order matters: the loop hands back the labels of the first two entries, so the clock has
    // to stay last.
    const struct {
        const char* icon;
        Color colour;
        std::string text;
    } items[] = {{"coin", COIN, strf("+%lld", static_cast<long long>(game->last_reward))},
                 {"token", TOKEN, strf("+%lld", static_cast<long long>(game->last_tokens))},
                 {"clock", WHITE, Game::_time(game->elapsed)}};
    for (size_t i = 0; i < 3; ++i) {
        HBoxContainer* r = row(rewards, 8);
        // The icon is 6 larger than the text, so text of 30 gets an icon of 36.
        r->add<UiIcon>(items[i].icon, items[i].colour, Vec2{size + 6, size + 6})->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* l = dark_ink ? _v6_label(items[i].text, r, size) : title_label(items[i].text, r, size);
        l->set_v_size_flags(SIZE_SHRINK_CENTER);
        if (i < 2) amounts[i] = l;
    }
    return amounts;
}

// Rounds down, so a running count does not show a coin too early: 57.9 reads +57. The count ends
// on the full amount, which then shows exactly.
void Interface::_set_count(double x, Label* l) {
    if (l) l->set_text(strf("+%lld", static_cast<long long>(std::floor(x))));
}

void Interface::_count_up(Label* l, int64_t amount, double delay, double dur) {
    if (!l) return;
    // The row was built with the final amount in place. Setting 0 at once keeps that amount from
    // showing during the delay.
    _set_count(0, l);
    // The animation belongs to the label: leaving the card early ends it with
    // the label, and nothing writes to a freed one.
    auto t = l->create_tween();
    t->tween_interval(delay);
    t->tween_method<double>([this, l](double v) { _set_count(v, l); }, 0.0, static_cast<double>(amount), dur);
}

// ---- current card --------------------------------------------------------------------------------

void Interface::_victory_card() {
    modal_kind = "victory";
    Game* g = game;
    const int index = game->level_index;
    const bool last = index >= LAST_LEVEL;
    const bool motion = _motion();
    const int world = _victory_world();
    const Rect2 s = safe_rect();
    const Vec2 full = viewport() ? viewport()->visible_size() : s.end();
    // The card takes 36 percent of the usable width, held between 400 and 540. A width of 1280
    // from x = 0 gives w = 460.8 and a left edge at 1280 - 24 - 460.8 = 795.2.
    const double w = std::clamp(0.36 * s.size.x, 400.0, 540.0);
    const double card_left = s.end().x - 24 - w;

    // 2. A light veil behind the card only.
    auto* veil = add<Panel>();
    veil->set_name("VictoryVeil");
    veil->set_panel_style(StyleBoxFlat(Color::hex("8a6cff").with_alpha(0.18f)));
    veil->set_mouse_filter(MouseFilter::Ignore);
    veil->set_position({card_left - 36, 0});
    // The veil starts 36 left of the card and runs to the edge of the full view, not of the safe
    // rect. In the 1280 example that is from 759.2, a width of 520.8. The max keeps the width from
    // going negative.
    veil->set_size({std::max(0.0, full.x - (card_left - 36)), full.y});

    // 3. Frame the hero in the free area left of the card.
    _frame_victory_camera(s, w, motion);

    // 4. The card.
    auto* card = add<PanelContainer>();
    card->set_name("VictoryCard");
    StyleBoxFlat face = ui_v126_fx::card(Color(1, 1, 1, 0.96f), ui_v126_fx::SUN, 34, 4);
    face.set_content_margin(SIDE_LEFT, 26);
    face.set_content_margin(SIDE_RIGHT, 26);
    face.set_content_margin(SIDE_TOP, 20);
    face.set_content_margin(SIDE_BOTTOM, 22);
    card->set_panel_style(face);
    card->set_mouse_filter(MouseFilter::Stop);
    const Vec2 home{card_left, s.top() + 24};
    card->set_position(home);
    // The 48 is the gap of 24 above the card, set in home, plus the same below: a safe height of
    // 720 gives a card of 672.
    card->set_size({w, std::max(0.0, s.size.y - 48)});
    // The veil and the card are siblings, not one inside the other, so both have to be listed as
    // roots of this modal.
    modal_roots = {NodeRef<Node>(veil), NodeRef<Node>(card)};

    auto* col = card->add<VBoxContainer>(10);
    col->set_name("VictoryColumn");
    col->set_mouse_filter(MouseFilter::Ignore);
    Label* title = _v6_label(victory_title(index), col, 44, LIME);
    title->set_name("VictoryTitle");
    title->set_h_align(HAlign::Center);
    title->set_autowrap(true);
    // The name comes from the level list, so an index outside the list gets no subtitle.
    if (index >= 0 && index < static_cast<int>(game->levels.size())) {
        Label* sub = _v6_label(strf("Level %d  \xE2\x80\xA2  %s", index + 1,
                                    to_title_case(game->levels[static_cast<size_t>(index)].name).c_str()),
                               col, 18, SOFT, false);
        sub->set_h_align(HAlign::Center);
    }
    auto* burst = col->add<ui_v126_fx::StarBurst>();
    burst->set_name("VictoryStars");
    burst->earned = std::clamp(game->stars, 0, 3);
    burst->motion = motion;
    burst->set_custom_minimum_size({0, 118});
    // The glints follow feedback_level, not the motion setting: 6 from level 2 up, 4 at level 1,
    // otherwise none.
    burst->glints = game->feedback_level >= 2 ? 6 : game->feedback_level == 1 ? 4 : 0;

    const std::array<Label*, 2> amounts = _reward_row(col, 22, 30, true);
    // Without motion the labels keep the final amounts _reward_row gave them. With it both counts
    // start at 0.53 seconds and end together at 1.01.
    if (motion) {
        _count_up(amounts[0], game->last_reward, 0.53, 0.48);
        _count_up(amounts[1], game->last_tokens, 0.53, 0.48);
    }
    // Best times are keyed by the level number as text, counted from 1: index 4 looks up "5". A
    // level without an entry gets no record line.
    if (auto it = game->store.data.best_times.find(std::to_string(index + 1)); it != game->store.data.best_times.end()) {
        HBoxContainer* rec = row(col, 8);
        rec->set_name("VictoryRecord");
        rec->set_alignment(BoxAlign::Center);
        rec->add<UiIcon>("trophy", SUN, Vec2{28, 28})->set_v_size_flags(SIZE_SHRINK_CENTER);
        _v6_label(strf("Rekor  %s", Game::_time(it->second).c_str()), rec, 22)->set_v_size_flags(SIZE_SHRINK_CENTER);
    }
    int world_stars = 0;
    // A world spans six levels, numbered from 1: world 2 covers 13 to 18. Levels without an entry
    // add nothing, and with each one clamped to 3 the sum stays within the 18 shown below.
    for (int n = world * 6 + 1; n <= world * 6 + 6; ++n)
        if (auto it = game->store.data.stars.find(std::to_string(n)); it != game->store.data.stars.end())
            world_stars += std::clamp(it->second, 0, 3);
    Label* world_line = _v6_label(strf("%s  \xE2\x80\xA2  \xE2\x98\x85 %d / 18", to_title_case(Game::WORLDS[static_cast<size_t>(world)]).c_str(),
                                       world_stars),
                                  col, 20, SOFT, false);
    world_line->set_name("VictoryWorld");
    world_line->set_h_align(HAlign::Center);
    if (game->stars < 3) {
        // A negative star count is treated as 0, so the number of stars still missing is at most
        // 3.
        Label* hidden = _v6_label(strf("Masih ada %d bintang tersembunyi di level ini!", 3 - std::max(0, game->stars)), col,
                                  17, Color::hex("ff6f91"), false);
        hidden->set_name("VictoryHidden");
        hidden->set_h_align(HAlign::Center);
        hidden->set_autowrap(true);
    }
    spacer(col, false, true);
    // After the last level there is no next index to start, so the main button leads to the world
    // map instead.
    Button* next = last ? button("PETA DUNIA", col, [g] { g->show_worlds(); }, true)
                        : button("LANJUT  \xE2\x96\xB6", col, [g] { g->start_level(g->level_index + 1); }, true);
    next->set_name("VictoryNext");
    next->set_custom_minimum_size({0, 86});
    next->set_font_size(34);
    HBoxContainer* r = row(col, 14);
    Button* again = button("ULANGI", r, [g] { g->start_level(g->level_index); });
    _paint(again, ui_v126_fx::LILAC.darkened(0.12f));
    _compact(again, 68);
    // world is fixed when the card is built and stored before show_levels() is called, so the
    // level page finds the cleared level's world selected.
    Button* map = button("PETA", r, [g, world] {
        g->selected_world = world;
        g->show_levels();
    });
    _paint(map, ui_v126_fx::SKY.darkened(0.18f));
    _compact(map, 68);

    // 5. Entrance: a short fade with a slide from the right.
    if (motion) {
        // The card is made transparent and shifted now, because the tweens wait 0.08 seconds;
        // without this it would stand fully visible in its final place until they begin.
        card->set_modulate(Color(1, 1, 1, 0));
        card->set_position(home + Vec2{28, 0});
        auto t = card->create_tween();
        // The fade and the slide run side by side: the fade ends at 0.28 seconds, the slide at
        // 0.39. The steps can hold the plain card pointer because the tween belongs to the card.
        t->set_parallel(true);
        t->tween_property<double>([card](double a) { card->set_modulate(Color(1, 1, 1, static_cast<float>(a))); }, 0.0, 1.0,
                                  0.20)
            .set_delay(0.08);
        t->tween_property<Vec2>([card](Vec2 p) { card->set_position(p); }, home + Vec2{28, 0}, home, 0.31)
            .set_delay(0.08)
            .set_trans(Trans::Cubic)
            .set_ease(Ease::Out);
    }
}

// Moves the camera so that the hero stands in the middle of the space left of the card. Without a
// camera or a player it does nothing, and the card still appears.
void Interface::_frame_victory_camera(const Rect2& s, double card_w, bool motion) {
    Camera2D* cam = game->world_camera;
    if (!cam || !game->player) return;
    const Vec2 view = viewport() ? viewport()->visible_size() : s.end();
    // From the zoom the level was cleared at, so a rebuild frames the same shot.
    double base = game->complete_zoom > 0 ? game->complete_zoom : cam->zoom().x;
    // The zoom is a divisor below, so a zero, negative or non-finite base is replaced by 1.
    if (!std::isfinite(base) || base <= 0) base = 1.0;
    const double z = base * 1.18;
    // The middle of the free area: a safe width of 1280 from x = 0 with a card of 460.8 gives
    // 397.6.
    const double screen_x = s.left() + (s.size.x - card_w - 24) / 2;
    const Vec2 p = game->player->position();
    // Screen distances are divided by the zoom to become world distances. In that example, with a
    // view of 1280 by 720 and z = 1.18, the camera goes (397.6 - 640) / 1.18, about 205, to the
    // right of the hero, who so appears left of centre. It also goes 61 + 20 = 81 above him, which
    // puts him below the middle.
    const Vec2 target{p.x - (screen_x - view.x / 2) / z, p.y - 0.1 * view.y / z - 20};
    if (!motion) {
        cam->set_zoom(z);
        cam->set_position(target);
        return;
    }
    // The start is taken from where the camera is now, so the move begins without a jump.
    const Vec2 from = cam->position();
    const double from_z = cam->zoom().x;
    // This tween is created on the interface, not on the camera, so the camera may be gone while
    // it runs; each step checks the reference first.
    NodeRef<Camera2D> ref(cam);
    auto t = create_tween();
    t->tween_method<double>([ref, from, target, from_z, z](double k) {
        if (Camera2D* c = ref.get()) {
            c->set_zoom(from_z + (z - from_z) * k);
            c->set_position(from.lerp(target, k));
        }
    }, 0.0, 1.0, 0.7)
        .set_trans(Trans::Cubic)
        .set_ease(Ease::Out);
}

// ---- older dialog --------------------------------------------------------------------------------

void Interface::_victory_legacy() {
    // Races and the generated stages have pages of their own in both generations.
    if (game->race_mode) return _race_results();
    // _victory_special splits what passes here into co-op and endless by COOP_BASE. Races have to
    // be turned away first, as this test looks at the index alone.
    if (game->level_index >= Game::ENDLESS_BASE) return _victory_special();
    modal_kind = "victory";
    Game* g = game;
    const int index = game->level_index;
    const bool last = index >= LAST_LEVEL;
    const bool motion = _motion();
    const int world = _victory_world();
    VBoxContainer* col = _modal(victory_title(index), "", 560);
    Label* stars = title_label(Game::_star_string(game->stars), col, 54);
    stars->set_name("VictoryStars");
    stars->set_font_color(SUN);
    stars->set_h_align(HAlign::Center);
    if (motion) {
        NodeRef<Label> ref(stars);
        // Grows about its centre once laid out, with an overshoot.
        auto t = stars->create_tween();
        // The label has no laid-out size yet while the page is being built, so the pivot is set
        // again at each step from the current size.
        t->tween_method<double>([ref](double k) {
            if (Label* l = ref.get()) {
                l->set_pivot_offset(l->size() / 2);
                l->set_scale(Vec2{k, k});
            }
        }, 0.2, 1.0, 0.55)
            .set_delay(0.15)
            .set_trans(Trans::Back)
            .set_ease(Ease::Out);
        // The small scale is set at once, because the tween waits 0.15 seconds and the stars would
        // stand at full size until then.
        stars->set_scale({0.2, 0.2});
        add<Confetti>();
    }
    // The returned labels are not used here: this dialog shows the final amounts without counting
    // up.
    _reward_row(col, 28, 32, false);
    if (last) {
        button("PETA DUNIA", col, [g] { g->show_worlds(); }, true);
    } else {
        button("LANJUT", col, [g] { g->start_level(g->level_index + 1); }, true);
    }
    HBoxContainer* r = row(col, 14);
    _compact(button("ULANGI", r, [g] { g->start_level(g->level_index); }), 68);
    _compact(button("PETA", r, [g, world] {
        g->selected_world = world;
        g->show_levels();
    }), 68);
}

// ---- special victory ---------------------------------------------------------------------------

void Interface::_victory_special() {
    modal_kind = "victory";
    Game* g = game;
    // Co-op is tested first and everything below COOP_BASE is taken as endless, so the caller has
    // to let through generated stages only.
    const bool coop = game->level_index >= Game::COOP_BASE;
    // Stages are shown counting from 1: index ENDLESS_BASE + 4 gives stage 5, and COOP_BASE itself
    // gives co-op stage 1.
    const int stage = coop ? game->level_index - (Game::COOP_BASE - 1) : game->level_index - (Game::ENDLESS_BASE - 1);
    VBoxContainer* col = _modal(coop ? strf("CO-OP %d BERES!", stage) : strf("STAGE %d LEWAT!", stage),
                                coop ? "Kerja sama yang mantap!"
                                     : strf("Rekor: stage %lld", static_cast<long long>(game->store.data.endless_best)),
                                560);
    // Special clears always rain confetti, whatever the motion setting.
    add<Confetti>();
    _reward_row(col, 28, 32, false);
    if (coop) {
        // The host gets the button that starts the next stage. A guest, or a page built without a
        // net object, gets the waiting line instead, but the button to leave is there for both.
        if (game->net && room_host(*game->net)) {
            button("STAGE BERIKUTNYA", col, [g] { next_coop_stage(*g); }, true);
        } else {
            Label* wait = label("Menunggu host memulai stage berikutnya...", col, 20, WHITE, true);
            wait->set_name("WaitForHost");
            wait->set_font_color(SOFT);
            wait->set_h_align(HAlign::Center);
        }
        button("KELUAR ROOM", col, [g] {
            // net is checked at the press and not at the build, as it may have changed in between.
            // The room is left before the menu opens.
            if (g->net) g->net->leave();
            g->show_menu();
        });
    } else {
        // The label names stage + 1 and the handler starts level_index + 1, which are the same
        // stage as long as level_index has not changed since the build.
        button(strf("LANJUT STAGE %d", stage + 1), col, [g] { g->start_level(g->level_index + 1); }, true);
        button("KE LOBI", col, [g] { g->show_menu(); });
    }
}

}  // namespace pz
