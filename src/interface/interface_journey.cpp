// The journey pages the layer builds itself: the older world map and levels
// page (under --legacy-ui) and the level preview of both generations.
#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/io/json.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/avatar_pin.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/journey_progress.hpp"
#include "screens/lazy_texture.hpp"
#include "screens/level_teaser.hpp"
#include "screens/route_map.hpp"
#include "screens/ui_icon.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// Builds three linked pages out of kit widgets: a world card leads to that world's six stops, a
// stop leads to its preview, and the preview asks the game to start the level. The pages share no
// state of their own; the choice travels through `selected_world` and `preview_level_index` on the
// game, and progress is read from `store.data` at build time. World w covers the level indices 6w
// to 6w + 5. Indices count from zero, while stars and best times are keyed by the level number,
// one higher, written as a string.
JourneyProgress progress_of(const Game& g) { return JourneyProgress(g.store.data, static_cast<int>(g.levels.size())); }

// A world outside the range takes the colour of the nearest valid one, so the palette index always
// stays in bounds; world_name clamps the same way.
Color world_color(int w) { return Color::hex(Game::PALETTE[static_cast<size_t>(std::clamp(w, 0, Game::WORLD_COUNT - 1))]); }

std::string world_name(int w) {
    return JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(std::clamp(w, 0, Game::WORLD_COUNT - 1))]);
}

// The `stars` entry of level number `number`, 0 when there is none.
int stars_of(const Game& g, int number) {
    // The key is the plain decimal number, so level 7 is looked up as "7", not as the "07" its
    // button shows.
    auto it = g.store.data.stars.find(std::to_string(number));
    return it == g.store.data.stars.end() ? 0 : it->second;
}

}  // namespace

// ---- avatar pin --------------------------------------------------------------------------------------------------

AvatarPin::AvatarPin() : Control("AvatarPin") {
    // The pin hangs over the level buttons, so it must let clicks through to them.
    set_mouse_filter(MouseFilter::Ignore);
    set_size({WIDTH, HEIGHT});
}

// Paints back to front: shadow, pointer, pink disc, cream disc. The pointer's upper corners lie 22
// below the centre and 16 to each side, inside the disc of radius 33, so the disc hides the seam.
// The tip at 50 sticks out 17 below the rim, and the cream disc of 29 leaves a pink ring 4 wide.
void AvatarPin::_draw() {
    const Vec2 c = head();
    draw_circle(c + Vec2{0, 4}, 33, Color::hex("2a1a4a").with_alpha(0.25f));
    const Color pink = Color::hex("ff5c8a");
    draw_colored_polygon({c + Vec2{-16, 22}, c + Vec2{16, 22}, c + Vec2{0, 50}}, pink, true);
    draw_circle(c, 33, pink);
    draw_circle(c, 29, Color::hex("fff8ec"));
}

// ---- older world map -----------------------------------------------------------------------------------------------

void Interface::_build_worlds() {
    Game* g = game;
    header("Peta Dunia");
    GridContainer* grid = scroll_grid(215);
    // scroll_grid gives null when there is no `stack` to build into.
    if (!grid) return;
    const int unlocked = game->store.data.unlocked;
    for (int w = 0; w < Game::WORLD_COUNT; ++w) {
        // A world opens together with its first level: world 1 needs `unlocked` of at least 7,
        // world 2 at least 13.
        const bool open = unlocked > 6 * w;
        VBoxContainer* c = panel(grid, 8);
        // panel() returns the column inside the card, so the card itself is reached through the
        // parent. The cast holds only as long as panel() wraps its column in a PanelContainer.
        auto* frame = static_cast<PanelContainer*>(c->parent());
        frame->set_name(strf("World%d", w));
        frame->set_custom_minimum_size({175, 0});
        auto* box = c->add<Control>("Picture");
        box->set_mouse_filter(MouseFilter::Ignore);
        // The picture covers the box and keeps its proportions, so it can be larger than the box;
        // clipping cuts off the overhang.
        box->set_clip_contents(true);
        box->set_custom_minimum_size({0, 100});
        box->set_h_size_flags(SIZE_EXPAND_FILL);
        auto* pic = box->add<LazyTexture>(game->assets, strf("assets/world_previews/world_%d.webp", w));
        pic->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        pic->set_ignore_texture_size(true);
        pic->set_stretch_mode(TextureRect::Stretch::KeepAspectCovered);
        Label* name = title_label(world_name(w), c, 28);
        name->set_name("WorldName");
        name->set_font_color(WHITE);
        int stars = 0;
        // Runs over level numbers, not indices: world 2 adds up 13 to 18. Six levels of three
        // stars make the 18 in the text.
        for (int n = 6 * w + 1; n <= 6 * w + 6; ++n) stars += stars_of(*game, n);
        _icon_value(c, "star", strf("%d / 18", stars), 26)->set_name("Stars");
        spacer(c);
        // `w` is captured by value because the loop moves on. The world is stored before
        // show_levels, since _build_levels reads it from the game.
        Button* play = button(open ? "MAIN" : "", c, [g, w] {
            g->selected_world = w;
            g->show_levels();
        }, true);
        play->set_name(strf("Play%d", w));
        play->set_disabled(!open);
        if (!open) {
            auto* lock = play->add<UiIcon>("lock", SOFT, Vec2{40, 40});
            lock->set_anchors_preset(LayoutPreset::Center);
            lock->set_offsets(-20, -26, 20, 14);
        }
    }
}

// ---- older levels page -------------------------------------------------------------------------------------------------

void Interface::_build_levels() {
    Game* g = game;
    const int w = std::clamp(game->selected_world, 0, Game::WORLD_COUNT - 1);
    const ProgressRecord& d = game->store.data;
    const int u = d.unlocked;
    const int count = static_cast<int>(game->levels.size());
    // The back button goes to the world map here; without this action header() would go to the
    // menu.
    header(world_name(w), [g] { g->show_worlds(); });

    auto* map = stack->add<RouteMap>();
    map->set_custom_minimum_size({0, 280});
    map->set_h_size_flags(SIZE_EXPAND_FILL);
    map->set_v_size_flags(SIZE_EXPAND_FILL);
    // Counts the open levels past this world's first one. With u = 9, world 1 gives 9 - 6 - 1 = 2,
    // and world 0 is capped at 6.
    map->unlocked = std::clamp(u - 6 * w - 1, 0, 6);
    map->biome = w;
    map->motion = d.settings.motion;

    // The layout callback runs after this function has returned, so it holds references that can
    // turn null instead of raw pointers.
    std::vector<NodeRef<Control>> stops;
    for (int j = 0; j < 6; ++j) {
        const int i = 6 * w + j;
        // `unlocked` may run past the end of the level list, so the index must exist as well. A
        // stop without a level stays locked and has a blank name plate.
        const bool open = i < u && i < count;
        auto* stop = map->add<VBoxContainer>(4);
        stop->set_name(strf("Stop%02d", i + 1));
        stop->set_mouse_filter(MouseFilter::Ignore);
        stop->set_size({170, 160});
        Button* b = button(open ? strf("%02d", i + 1) : "", stop, [g, i] { g->show_level_preview(i); }, true);
        b->set_name(strf("Level%02d", i + 1));
        b->set_custom_minimum_size({100, 100});
        b->set_h_size_flags(SIZE_SHRINK_CENTER);
        b->set_font_size(34);
        // The level opened last, index u - 1, gets SUN and the earlier ones a pale tint. This
        // replaces the paint button() has just applied; the radius of 50 suits the 100 by 100
        // face.
        if (open) _paint(b, i == u - 1 ? SUN : Color::hex("e9e4f2"), true, 50);
        else _paint(b, SUN, true, 50);
        // A locked stop shows the Disabled face from _paint, whose fill does not depend on the
        // tint passed above.
        b->set_disabled(!open);
        if (!open) {
            auto* lock = b->add<UiIcon>("lock", SOFT, Vec2{40, 40});
            lock->set_anchors_preset(LayoutPreset::Center);
            lock->set_offsets(-20, -20, 20, 20);
        }
        auto* plate = stop->add<PanelContainer>();
        plate->set_name("NamePlate");
        plate->set_mouse_filter(MouseFilter::Ignore);
        plate->set_h_size_flags(SIZE_SHRINK_CENTER);
        StyleBoxFlat ps(Color::hex("3a2a5c").with_alpha(0.86f));
        ps.set_border_width_all(1);
        ps.set_border_color(Color(1, 1, 1, 0.6f));
        ps.set_corner_radius_all(10);
        ps.set_content_margin(SIDE_LEFT, 10);
        ps.set_content_margin(SIDE_RIGHT, 10);
        ps.set_content_margin(SIDE_TOP, 2);
        ps.set_content_margin(SIDE_BOTTOM, 3);
        plate->set_panel_style(ps);
        const std::string name = i < count ? JourneyProgress::display_name(game->levels[static_cast<size_t>(i)].name) : "";
        Label* nl = label(name, plate, 19, Color::hex("fff3d6"));
        nl->set_outline_color(WHITE);
        nl->set_outline_size(4);
        nl->set_h_align(HAlign::Center);
        Label* st = label(Game::_star_string(stars_of(*game, i + 1)), stop, 22, open ? SUN : Color::hex("8b97a8"));
        st->set_name("Stars");
        st->set_outline_color(WHITE);
        st->set_outline_size(4);
        st->set_h_align(HAlign::Center);
        stops.emplace_back(stop);
    }
    // The pin appears only in worlds the player has reached: with u = 9 worlds 0 and 1 have one,
    // while world 2 would need u to be at least 13.
    if (u - 1 >= 6 * w) {
        auto* pin = map->add<AvatarPin>();
        Control* face = preview(pin, d.skin, false);
        if (face) {
            face->set_custom_minimum_size({56, 56});
            face->set_position({6, 5});
            face->set_size({56, 56});
        }
        map->pin = NodeRef<Control>(pin);
    }
    NodeRef<RouteMap> mref(map);
    // Captures copies of the references, so it can outlive this call. The points are recomputed
    // first because the stops are placed on them.
    auto relayout = [mref, stops] {
        RouteMap* m = mref.get();
        if (!m) return;
        m->points = RouteMap::zigzag(m->size());
        for (size_t j = 0; j < stops.size() && j < m->points.size(); ++j)
            if (Control* s = stops[j].get()) {
                // Puts the centre of the round button on the route point: 85 is half the stop's
                // width and 50 half the button's height. A point at (300, 200) puts the stop at
                // (215, 150), and the button fills x 250 to 350 and y 150 to 250.
                s->set_position(m->points[j] - Vec2{85, 50});
                s->set_size({170, 160});
            }
        m->_place_pin();
        m->queue_redraw();
    };
    // The zigzag depends on the map's real size, so the stops are placed whenever that size
    // changes, not while the page is built.
    map->resized.connect(map, relayout);

    HBoxContainer* foot = row(stack, 14);
    spacer(foot, true, false);
    // Picks the newest open level, held inside the shown world: with u = 9, world 1 gives index 8
    // and the finished world 0 gives its last level, index 5.
    const int target = std::clamp(u - 1, 6 * w, 6 * w + 5);
    Button* play = button("MAIN", foot, [g, target] { g->show_level_preview(target); }, true);
    play->set_name("Play");
    play->set_h_size_flags(SIZE_FILL);
    play->set_custom_minimum_size({240, 96});
    play->set_font_size(34);
}

// ---- level preview ----------------------------------------------------------------------------------------------

void Interface::_build_level_preview() {
    Game* g = game;
    const int index = game->preview_level_index;
    // Leaves before anything is added, so a bad index produces neither header nor body.
    if (index < 0 || index >= static_cast<int>(game->levels.size())) return;
    const LevelIndexEntry& entry = game->levels[static_cast<size_t>(index)];
    // Low screens get a smaller title and a lower play button.
    const bool compact = safe_rect().size.y < 790;
    header(strf("Level %d", index + 1), [g] { g->show_levels(); });
    HBoxContainer* body = row(stack, 20);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    // The teaser: the level's platforms on its world's sky, framed in the world's colour.
    auto* ratio = body->add<AspectRatioContainer>();
    ratio->set_h_size_flags(SIZE_EXPAND_FILL);
    ratio->set_stretch_ratio(1.25);
    ratio->set_mouse_filter(MouseFilter::Ignore);
    auto* frame = ratio->add<PanelContainer>();
    StyleBoxFlat fs = card_style(Color(1, 1, 1, 0.95f), world_color(entry.world), 16);
    fs.set_border_width_all(5);
    fs.set_content_margin_all(6);
    frame->set_panel_style(fs);
    frame->set_mouse_filter(MouseFilter::Ignore);
    auto* teaser = frame->add<LevelTeaser>();
    teaser->set_name("Teaser");
    teaser->set_clip_contents(true);
    teaser->depot = game->assets;
    teaser->level = game->get_level(index);

    VBoxContainer* info = body->add<VBoxContainer>(8);
    info->set_mouse_filter(MouseFilter::Ignore);
    info->set_h_size_flags(SIZE_EXPAND_FILL);
    Label* name = title_label(JourneyProgress::display_name(entry.name), info, compact ? 40 : 48);
    name->set_name("LevelName");
    name->set_font_color(LIME);
    name->set_autowrap(true);
    HBoxContainer* st = row(info, 8);
    // earned_stars takes the index counted from zero, while the record lookup below uses the
    // number: index 4 is stored under "5".
    const int earned = progress_of(*game).earned_stars(index);
    for (int k = 0; k < 3; ++k) st->add<UiIcon>("star", k < earned ? SUN : Color(0.6f, 0.58f, 0.75f, 0.45f), Vec2{54, 54});
    auto best = game->store.data.best_times.find(std::to_string(index + 1));
    // The record row exists only once a time has been stored for this level.
    if (best != game->store.data.best_times.end()) {
        HBoxContainer* rec = row(info, 8);
        rec->add<UiIcon>("clock", WHITE, Vec2{30, 30})->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* t = label(strf("Rekor  %s", Game::_time(best->second).c_str()), rec, 26);
        t->set_name("Record");
        t->set_v_size_flags(SIZE_SHRINK_CENTER);
    }
    spacer(info);
    Button* play = button("MAIN", info, [g, index] { g->request_start_level(index); }, true);
    play->set_name("Play");
    play->set_font_size(36);
    play->set_custom_minimum_size({0, compact ? 84.0 : 96.0});
    // Registers the button under a fixed key, so a later build of this page replaces the entry.
    hud_refs["play"] = NodeRef<Control>(play);
}

}  // namespace pz
