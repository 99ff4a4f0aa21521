// The world map, the level list of a world and the level preview.
#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/io/json.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "screens/journey_progress.hpp"
#include "screens/ui_icon.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// The map, the level list and the preview all derive their progress here, so they judge stars and
// locks from the same saved data and level count.
JourneyProgress progress_of(const Game& g) { return JourneyProgress(g.store.data, static_cast<int>(g.levels.size())); }

// An index outside the worlds takes the colour of the nearest end: -1 gives the first world's,
// WORLD_COUNT the last one's. PALETTE must therefore hold at least WORLD_COUNT entries.
Color world_color(int w) { return Color::hex(Game::PALETTE[static_cast<size_t>(std::clamp(w, 0, Game::WORLD_COUNT - 1))]); }

}  // namespace

// ---- world map ----------------------------------------------------------------------------------------------

void Interface::_build_worlds() {
    Game* g = game;
    header("Peta Dunia");
    // The column count is chosen while building, so a change of content_width across 1100 shows
    // only once the page is built again.
    auto* grid = stack->add<GridContainer>(content_width >= 1100 ? 3 : 2);
    grid->set_separation(16, 16);
    grid->set_mouse_filter(MouseFilter::Ignore);
    grid->set_v_size_flags(SIZE_EXPAND_FILL);
    const JourneyProgress progress = progress_of(*game);
    for (int w = 0; w < Game::WORLD_COUNT; ++w) {
        const bool open = progress.world_open(w);
        const auto [stars, done] = progress.world_progress(w);
        VBoxContainer* c = panel(grid, 8);
        // panel() hands back the inner column, and the frame to be styled is its parent. The cast
        // is unchecked, so panel() must keep placing the column directly inside a PanelContainer;
        // the level list relies on the same nesting.
        auto* frame = static_cast<PanelContainer*>(c->parent());
        frame->set_name(strf("World%d", w));
        frame->set_panel_style(card_style(INK.with_alpha(0.94f), open ? world_color(w) : PURE.darkened(0.3f), 20));
        HBoxContainer* top = row(c, 10);
        Label* badge = label(strf("DUNIA %02d", w + 1), top, 18);
        badge->set_font(display_);
        badge->set_font_color(open ? world_color(w) : SOFT);
        spacer(top, true, false);
        if (!open) top->add<UiIcon>("lock", SOFT, Vec2{26, 26});
        Label* name = title_label(JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(w)]), c, 30);
        name->set_autowrap(true);
        Label* desc = label(Game::WORLD_DESC[static_cast<size_t>(w)], c, 18, WHITE, true);
        desc->set_font_color(SOFT);
        HBoxContainer* st = row(c, 8);
        st->add<UiIcon>("star", GOLD, Vec2{26, 26})->set_v_size_flags(SIZE_SHRINK_CENTER);
        // The totals are literals: six levels a world with three stars each make 18. The level
        // list uses the same six for its index range, so a change to the world size has to reach
        // both.
        label(strf("%d / 18 bintang   \xE2\x80\xA2   %d / 6 level selesai", stars, done), st, 18)
            ->set_v_size_flags(SIZE_SHRINK_CENTER);
        // selected_world is written before the page switch because _build_levels reads it to
        // decide which world to list.
        Button* go = button(open ? "MASUK" : "Terkunci", c, [g, w] {
            g->selected_world = w;
            g->show_levels();
        }, progress.shows_as_current(w));
        _compact(go, 60);
        // The handler is attached even for a closed world; the disabled state is what keeps it
        // from being entered through this button.
        go->set_disabled(!open);
        go->set_name(strf("EnterWorld%d", w));
    }
}

// ---- level list ----------------------------------------------------------------------------------------------

void Interface::_build_levels() {
    Game* g = game;
    // Only the local copy is clamped, which keeps the table lookups below in range; selected_world
    // itself stays as it was.
    const int w = std::clamp(game->selected_world, 0, Game::WORLD_COUNT - 1);
    header(JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(w)]), [g] { g->show_worlds(); });
    Label* tag = label(Game::WORLD_DESC[static_cast<size_t>(w)], stack, 20);
    tag->set_font_color(SOFT);
    auto* grid = stack->add<GridContainer>(3);
    grid->set_separation(16, 16);
    grid->set_mouse_filter(MouseFilter::Ignore);
    grid->set_v_size_flags(SIZE_EXPAND_FILL);
    const JourneyProgress progress = progress_of(*game);
    const int count = static_cast<int>(game->levels.size());
    // World w owns the indices from w * 6 up to w * 6 + 5, so world 2 lists 12 to 17. With only 15
    // levels loaded it stops after 14, and a world past the end of the list gives an empty grid.
    for (int i = w * 6; i < w * 6 + 6 && i < count; ++i) {
        // At most one of the three flags below is true. A level with none of them is open but
        // neither finished nor next, and falls to the last branch of each colour and text choice.
        const LevelState state = progress.level_state(i);
        const bool locked = state == LevelState::Locked;
        const bool done = state == LevelState::Completed;
        const bool current = state == LevelState::Current;
        VBoxContainer* c = panel(grid, 6);
        auto* frame = static_cast<PanelContainer*>(c->parent());
        frame->set_name(strf("Card%02d", i + 1));
        Color fill = locked ? Color::hex("202543") : done ? Color::hex("21435a") : current ? Color::hex("473964") : Color::hex("262e62");
        Color edge = locked ? Color::hex("414977") : done ? Color::hex("6bb9b0") : current ? SUN : Color::hex("5a69a6");
        StyleBoxFlat face = card_style(fill.with_alpha(0.96f), edge, 18);
        // card_style has already set a border of 3, so this must come after it.
        if (current) face.set_border_width_all(4);
        frame->set_panel_style(face);
        HBoxContainer* top = row(c, 10);
        Label* num = title_label(strf("%02d", i + 1), top, 30);
        num->set_font_color(current ? SUN : world_color(w));
        Label* hint = label(locked ? "Terkunci" : done ? "Selesai" : current ? "Level berikutnya" : "Tersedia", top, 17);
        hint->set_font_color(locked ? SOFT : done ? Color::hex("9ae9d3") : current ? SUN : SOFT);
        hint->set_v_size_flags(SIZE_SHRINK_CENTER);
        hint->set_h_size_flags(SIZE_EXPAND_FILL);
        if (locked) top->add<UiIcon>("lock", SOFT, Vec2{24, 24})->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* name = label(JourneyProgress::display_name(game->levels[static_cast<size_t>(i)].name), c, 22, WHITE, true);
        name->set_font_color(locked ? SOFT : WHITE);
        HBoxContainer* st = row(c, 6);
        const int earned = progress.earned_stars(i);
        // Stars fill from the left: with two earned, k = 0 and 1 are gold and k = 2 is dim.
        for (int k = 0; k < 3; ++k) st->add<UiIcon>("star", k < earned ? GOLD : Color::hex("4a5480"), Vec2{26, 26});
        // The index is captured by value, since the loop variable is gone by the time the button
        // is pressed.
        Button* open = button(locked ? "Terkunci" : "BUKA", c, [g, i] { g->show_level_preview(i); }, current);
        open->set_name(strf("Level%02d", i + 1));
        _compact(open, 54);
        open->set_disabled(locked);
        // The tooltip takes its state word from the hint label, so the two cannot disagree. The
        // temporary strings behind c_str() live until the end of this statement, long enough for
        // strf to format them.
        open->set_tooltip_text(strf("%s \xC2\xB7 %s", JourneyProgress::display_name(game->levels[static_cast<size_t>(i)].name).c_str(),
                                    hint->text().c_str()));
    }
}

// ---- level preview ----------------------------------------------------------------------------------------------

void Interface::_build_level_preview() {
    Game* g = game;
    const int index = game->preview_level_index;
    // An index outside the list returns before the header is added, so this method adds nothing to
    // the page and leaves hud_refs untouched.
    if (index < 0 || index >= static_cast<int>(game->levels.size())) return;
    const LevelIndexEntry& entry = game->levels[static_cast<size_t>(index)];
    // Under 790 units of safe height the title drops from 48 to 40 and the play button from 96 to
    // 84.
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
    auto* teaser = frame->add<Control>("Teaser");
    teaser->set_mouse_filter(MouseFilter::Ignore);
    teaser->set_clip_contents(true);
    LevelRecordPtr record = game->get_level(index);
    // The draw handler outlives this method, so it holds a NodeRef that it checks on each draw,
    // and its own copies of the record pointer and world number instead of the local entry
    // reference.
    NodeRef<Control> tref(teaser);
    const int world = entry.world;
    teaser->draw.connect(teaser, [tref, record, world] {
        Control* t = tref.get();
        if (!t) return;
        // The size is read on each draw, so the sky and the level rescale with the frame; dot
        // radii, rim and flag stay in fixed units.
        const Vec2 sz = t->size();
        const Color sky = world_color(world);
        // The colours follow the corners clockwise from the top left, giving a vertical gradient
        // that is darkest at the top.
        t->draw_polygon({{0, 0}, {sz.x, 0}, {sz.x, sz.y}, {0, sz.y}},
                        {sky.darkened(0.72f), sky.darkened(0.72f), sky.darkened(0.4f), sky.darkened(0.4f)});
        t->draw_circle({sz.x * 0.82, sz.y * 0.2}, sz.y * 0.09, Color(1, 0.97, 0.85f, 0.8f));
        // Without a usable record the teaser still shows the sky and the pale disc drawn above.
        if (!record || !record->is_object()) return;
        // Horizontally the whole level; vertically from a little above its
        // highest platform down to the fall line, so the climbs show.
        const Json& plats = json_arr(*record, "platforms");
        // The cap bounds the work of a single redraw; platforms past the first 2000 are neither
        // measured nor drawn.
        const size_t n = std::min<size_t>(plats.size(), 2000);
        // The floor of 1 keeps the division in at() from meeting a zero or negative width.
        const double width = std::max(1.0, json_num(*record, "width", 3000.0));
        double top = 560;
        for (size_t i = 0; i < n; ++i) {
            const Json& p = plats[i];
            if (p.is_array() && p.size() >= 4 && is_number(p[1])) top = std::min(top, as_num(p[1]));
        }
        // Smaller y is higher. A highest platform at 200 gives a top of 60, while one above -400
        // counts as -400 and gives -540. As the search starts from 560, top is at most 420, so the
        // span down to 800 is never zero.
        top = std::max(-400.0, top) - 140;
        const double bottom = 800;
        // Maps level units to the control, each axis with its own scale. With width 3000, top 60
        // and a control of 600 by 300, the point (1500, 430) lands at (300, 150).
        auto at = [&](double x, double y) { return Vec2{x / width * sz.x, (y - top) / (bottom - top) * sz.y}; };
        const Color land = sky.lightened(0.1f), rim = sky.lightened(0.55f);
        for (size_t i = 0; i < n; ++i) {
            const Json& p = plats[i];
            if (!p.is_array() || p.size() < 4 || !is_number(p[0]) || !is_number(p[1]) || !is_number(p[2]) || !is_number(p[3]))
                continue;
            const double x = as_num(p[0]), y = as_num(p[1]), w = as_num(p[2]), h = as_num(p[3]);
            // Thin platforms count as at least 12 units high, and the lower edge is cut at 800. A
            // platform starting below that line would get a negative height, which the minimum of
            // 3 on the next line prevents, along with slivers too narrow to see.
            Vec2 a = at(x, y), b = at(x + w, std::min(bottom, y + std::max(h, 12.0)));
            Rect2 r{a, {std::max(2.0, b.x - a.x), std::max(3.0, b.y - a.y)}};
            t->draw_rect(r, land);
            t->draw_rect({r.position, {r.size.x, std::min(3.0, r.size.y)}}, rim);
        }
        // Entries that are not pairs of numbers are skipped but still count towards the limit. The
        // reference captures are fine because the lambda is used only within this draw call.
        auto dots = [&](const char* key, double radius, Color c, size_t limit) {
            const Json& list = json_arr(*record, key);
            for (size_t i = 0; i < std::min(list.size(), limit); ++i) {
                const Json& p = list[i];
                if (!p.is_array() || p.size() < 2 || !is_number(p[0]) || !is_number(p[1])) continue;
                t->draw_circle(at(as_num(p[0]), as_num(p[1])), radius, c);
            }
        };
        dots("coins", 2.5, Color::hex("ffd23c").with_alpha(0.8f), 400);
        dots("stars", 6, Color::white(), 16);
        Vec2 fin;
        const Json& f = json_arr(*record, "finish");
        if (f.is_array() && f.size() >= 2 && is_number(f[0]) && is_number(f[1])) {
            fin = at(as_num(f[0]), as_num(f[1]));
            // The flag stands on the finish point: a pole 34 units tall, with a pennant from its
            // tip that reaches 22 units to the right. These sizes do not scale with the level.
            t->draw_line(fin, fin - Vec2{0, 34}, Color::white(), 3);
            t->draw_colored_polygon({fin - Vec2{0, 34}, fin - Vec2{-22, 27}, fin - Vec2{0, 20}}, LIME);
        }
    });

    VBoxContainer* info = body->add<VBoxContainer>(8);
    info->set_mouse_filter(MouseFilter::Ignore);
    info->set_h_size_flags(SIZE_EXPAND_FILL);
    Label* name = title_label(JourneyProgress::display_name(entry.name), info, compact ? 40 : 48);
    name->set_name("LevelName");
    name->set_font_color(LIME);
    name->set_autowrap(true);
    // The level's world number comes from its index entry, so it is clamped before the name
    // lookup, as world_color does for the palette.
    Label* wn = label(JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(std::clamp(world, 0, Game::WORLD_COUNT - 1))]), info, 20);
    wn->set_font_color(SOFT);
    HBoxContainer* st = row(info, 8);
    const int earned = progress_of(*game).earned_stars(index);
    for (int k = 0; k < 3; ++k) st->add<UiIcon>("star", k < earned ? SUN : Color(0.6f, 0.58f, 0.75f, 0.45f), Vec2{54, 54});
    // Records are keyed by the one-based level number as text, so index 0 looks up "1". A level
    // without a record gets no row at all.
    auto best = game->store.data.best_times.find(std::to_string(index + 1));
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
    // Stored on each build, replacing an entry an earlier preview may have left under the same
    // key.
    hud_refs["play"] = NodeRef<Control>(play);
}

}  // namespace pz
