// The profile page (name, level, a record in numbers and the nine avatar
// borders) and the local leaderboard against friends met in co-op and five
// computer rivals. Both read the record at build time and rebuild after a change.
#include <algorithm>
#include <cctype>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "heroes/avatar_frame.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/touch_scroll.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// Limits both the input field and the stored name, so the two must keep using the same constant.
constexpr int NAME_POINTS = 14;

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). An accented letter stored as
// C3 A9 counts once, though it takes two bytes.
size_t code_points(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The first `n` code points of valid UTF-8.
std::string first_points(std::string_view s, size_t n) {
    size_t seen = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the point after the last wanted one, so no character is
            // split. For the bytes 61 C3 A9 62 and n = 2 it stops at index 3 and returns the first
            // three bytes. A shorter string comes back whole.
            if (seen == n) break;
            ++seen;
        }
    }
    return std::string(s.substr(0, i));
}

// Strips just these six ASCII characters from both ends; spaces inside stay, and a string of
// nothing but spaces becomes empty.
std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

const Color PLAYER_FILL = Color::hex("fff3c4");
const Color ROW_FILL = Color::hex("fffaf0");
const Color PODIUM_EDGE = Color::hex("ffc93c");
const Color ROW_EDGE = Color::hex("eadff7");

}  // namespace

// An empty result means the name is refused, and callers test for that instead of an error code.
std::string Interface::profile_name_from(std::string_view typed) {
    // Cleaned as a peer's name is, trimmed, then cut: the length test sees what would be stored.
    std::string name = first_points(trimmed(record::clean_name(typed)), NAME_POINTS);
    // The cut can leave a space at the end: thirteen letters, a space and more text are cut to
    // fourteen points, the last a space, and this second trim leaves thirteen.
    name = trimmed(name);
    // Counts characters, not bytes, so a single accented letter is refused even though its size is
    // two.
    return code_points(name) >= 2 ? name : "";
}

// A refused name skips the save and goes straight to the rebuild. A failed save returns early, so
// neither the sound nor the rebuild happens.
void Interface::_save_profile_name(const std::string& typed) {
    const std::string name = profile_name_from(typed);
    if (!name.empty()) {
        game->store.data.profile_name = name;
        if (!game->store.save_progress()) {
            _not_saved();
            return;
        }
        game->sound("buy");
    }
    // A refused name gives way to the stored one.
    rebuild();
}

// Builds two columns: the player's card with a fixed minimum width, and the border grid that takes
// the rest. Nothing here updates in place; each action saves the record and then rebuilds the
// page.
void Interface::_build_profile() {
    Game* g = game;
    ProgressStore& store = game->store;
    // 1.
    header("Profil Pemain");
    message_line(stack);
    const ProgressRecord& d = store.data;
    // 2.
    HBoxContainer* cols = row(stack, 22);
    cols->set_name("ProfileRow");
    cols->set_v_size_flags(SIZE_EXPAND_FILL);
    // 3.
    VBoxContainer* me = panel(cols, 10);
    // `panel` returns the inner column, while the visible card is its parent. Name, minimum size
    // and size flags belong on the card, since the row lays out that node.
    auto* left = static_cast<Control*>(me->parent());
    left->set_name("ProfileCard");
    left->set_custom_minimum_size({360, 0});
    // Fill without expand, so the spare width of the row goes to the border column.
    left->set_h_size_flags(SIZE_FILL);
    auto* avatar = me->add<AvatarFrame>();
    avatar->set_name("Avatar");
    avatar->set_border(d.border);
    avatar->set_custom_minimum_size({170, 170});
    avatar->set_h_size_flags(SIZE_SHRINK_CENTER);
    // Sets the texture at once if the portrait is cached; otherwise it arrives through the
    // rendered signal.
    _bind_portrait(avatar, d.skin);
    auto* field = me->add<LineEdit>(store.profile_name());
    field->set_name("NameField");
    field->set_max_length(NAME_POINTS);
    field->set_alignment(HAlign::Center);
    field->set_font(display_font());
    field->set_font_size(26);
    field->set_font_color(WHITE);
    field->set_custom_minimum_size({0, 54});
    StyleBoxFlat box = _style(PURE, Color::hex("eadff7"), 10);
    box.set_shadow_size(0);
    StyleBoxFlat focused = box;
    // Copied after the shadow is removed, so the focused box differs from the normal one only in
    // its edge colour.
    focused.set_border_color(LIME);
    field->set_style(box, focused);
    // The button's callback outlives this function, so it holds a reference it can test. If the
    // field is gone it passes an empty text, which is refused like any name that is too short.
    NodeRef<LineEdit> field_ref(field);
    Button* save = button("SIMPAN NAMA", me, [this, field_ref] {
        _save_profile_name(field_ref.alive() ? field_ref->text() : "");
    }, true);
    save->set_name("SaveName");
    _compact(save, 54);
    const int64_t level = store.player_level();
    // The last figure is the XP still needed: the total for the next level minus the XP held. If
    // the next level began at 500, a player with 420 would see 80.
    Label* lv = label(strf("LEVEL %lld  \xE2\x80\xA2  %lld XP  \xE2\x80\xA2  %lld XP lagi", static_cast<long long>(level),
                           static_cast<long long>(d.xp),
                           static_cast<long long>(ProgressStore::level_xp(level + 1) - d.xp)),
                      me, 16, SOFT, true);
    lv->set_name("LevelLine");
    const double run = store.full_run_time();
    // The values are formatted into strings here, so the loop below can treat all rows alike. A
    // full run time of zero or less means there is no complete run to show.
    const std::pair<const char*, std::string> lines[] = {
        {"Bintang", strf("%lld / 90", static_cast<long long>(store.total_stars()))},
        {"Level tamat", strf("%lld / 30", static_cast<long long>(d.completed))},
        {"Waktu tamat 30 level", run > 0 ? Game::_time(run) : "belum tamat"},
        {"Rekor Tanpa Batas", strf("stage %lld", static_cast<long long>(d.endless_best))},
        {"Co-op tamat", std::to_string(d.coop_clears)},
        {"Kekayaan", std::to_string(store.wealth())},
    };
    for (const auto& [name, value] : lines) {
        HBoxContainer* r = row(me, 10);
        Label* n = label(name, r, 16, SOFT);
        n->set_h_size_flags(SIZE_EXPAND_FILL);
        Label* v = label(value, r, 17, WHITE);
        v->set_name("Value");
    }
    // 4.
    auto* right = cols->add<VBoxContainer>(10);
    right->set_name("Borders");
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right->set_v_size_flags(SIZE_EXPAND_FILL);
    right->set_mouse_filter(MouseFilter::Ignore);
    Label* heading = label("BINGKAI AVATAR", right, 18, LIME);
    heading->set_font(display_font());
    GridContainer* grid = scroll_grid(240);
    // The grid is made on the page stack (so its scroll is remembered) and moved into the column.
    Node* scroll = grid->parent();
    // Moves the whole scroll container, not just the grid. Ownership passes from the stack to the
    // column in one expression, and `grid` stays valid because the node itself is moved.
    right->add_child(stack->remove_child(scroll));
    // One texture serves all the cards, since they show the same skin and differ only in the
    // border.
    const TexturePtr portrait = avatar->texture;
    for (int i = 0; i < static_cast<int>(ProgressStore::BORDERS.size()); ++i) {
        const BorderDef& def = ProgressStore::BORDERS[static_cast<size_t>(i)];
        const bool open = store.border_unlocked(i);
        const bool worn = d.border == i;
        VBoxContainer* c = panel(grid, 6);
        auto* frame = static_cast<Control*>(c->parent());
        frame->set_name(strf("Border%d", i));
        frame->set_custom_minimum_size({200, 190});
        auto* mini = c->add<AvatarFrame>();
        mini->set_border(i);
        mini->set_texture(portrait);
        mini->set_animate(d.settings.motion);  // not bound to the portrait queue, which sets it for the others
        mini->set_custom_minimum_size({100, 100});
        mini->set_h_size_flags(SIZE_SHRINK_CENTER);
        Label* name = title_label(std::string(def.name), c, 20);
        name->set_h_align(HAlign::Center);
        // A locked border shows its note in place of an action, so the button also tells what the
        // note says about that border.
        const std::string text = !open ? std::string(def.note) : worn ? "DIPAKAI" : "PAKAI";
        // `i` is captured by value because the press comes long after the loop has ended. The
        // callback does not test the unlock itself; it relies on the button being disabled for
        // locked borders.
        Button* b = button(text, c, [this, g, i] {
            g->store.data.border = i;
            if (!g->store.save_progress()) {
                _not_saved();
                return;
            }
            g->sound("equip");
            rebuild();
        }, worn);
        b->set_name("UseBorder");
        b->set_custom_minimum_size({0, 48});
        b->set_font_size(open ? 20 : 14);
        b->set_disabled(!open);
    }
}

// ---- leaderboard --------------------------------------------------------------------------------------------

void Interface::_build_leaderboard() {
    // 1.
    header("Peringkat Lokal");
    // 2.
    Label* note = label("Kamu melawan pemain CPU di HP ini. Peringkat online menyusul saat server resmi siap.", stack, 18,
                        SOFT, true);
    note->set_h_align(HAlign::Center);
    // 3.
    struct Tab {
        const char* kind;
        const char* caption;
    };
    // The kinds are keys: they go to `board_tab`, to the store's `board` and to the value choice
    // at the end of the row loop. A new tab needs a branch there too, or it is shown as the speed
    // board.
    static const Tab TABS[] = {{"stars", "BINTANG TERBANYAK"},
                               {"speed", "TERCEPAT TAMAT"},
                               {"wealth", "PALING SULTAN"},
                               {"endless", "TANPA BATAS"}};
    HBoxContainer* tabs = row(stack, 10);
    tabs->set_name("BoardTabs");
    for (const Tab& t : TABS) {
        const std::string kind = t.kind;
        Button* b = button(t.caption, tabs, [this, kind] {
            // The choice lives in the member, not in the button, so it survives the rebuild that
            // then marks the new tab and reads its rows.
            board_tab = kind;
            rebuild();
        }, board_tab == kind);
        b->set_custom_minimum_size({0, 56});
        b->set_font_size(18);
    }
    // 4.
    GridContainer* grid = scroll_grid(900);
    grid->parent()->set_name("Board");
    static const Color PLACES[] = {Color::hex("e6a700"), Color::hex("8f9bb3"), Color::hex("c0703a")};
    int place = 0;
    // The rank is simply the position in the list the store returns. Nothing is sorted here, and
    // equal scores still get different numbers.
    for (const BoardRow& r : game->store.board(board_tab)) {
        ++place;
        auto* card = grid->add<PanelContainer>();
        card->set_name(r.me ? "MyRow" : strf("Row%d", place));
        // Fill and edge answer separate questions: the fill marks the player, the edge marks the
        // first three. The player in fifth place gets the player fill with the plain edge, and
        // still the thicker border.
        StyleBoxFlat face = _style(r.me ? PLAYER_FILL : ROW_FILL, place <= 3 ? PODIUM_EDGE : ROW_EDGE, 16);
        face.set_corner_radius_all(22);
        face.set_skew(0.06);
        face.set_border_width_all(r.me ? 4 : 2);
        card->set_panel_style(face);
        card->set_h_size_flags(SIZE_EXPAND_FILL);
        card->set_mouse_filter(MouseFilter::Pass);
        HBoxContainer* line = row(card, 14);
        Label* p = title_label(strf("#%d", place), line, 30);
        p->set_name("Place");
        p->set_custom_minimum_size({64, 0});
        // `place` starts at 1 and the table has three entries, so the test keeps the index within
        // 0 to 2.
        p->set_font_color(place <= 3 ? PLACES[place - 1] : SOFT);
        p->set_v_size_flags(SIZE_SHRINK_CENTER);
        auto* frame = line->add<AvatarFrame>();
        frame->set_name("RowAvatar");
        // A peer's border goes to the frame as it came; a skin the list lacks shows skin 0.
        frame->set_border(r.border);
        frame->set_custom_minimum_size({64, 64});
        frame->set_v_size_flags(SIZE_SHRINK_CENTER);
        // The skin is checked before binding because the portrait queue renders nothing for an
        // unknown id, which would leave the frame empty.
        _bind_portrait(frame, game->skin_entry(r.skin) ? r.skin : 0);
        auto* block = line->add<VBoxContainer>(0);
        block->set_h_size_flags(SIZE_EXPAND_FILL);
        block->set_v_size_flags(SIZE_SHRINK_CENTER);
        block->set_mouse_filter(MouseFilter::Ignore);
        // Long names are cut with an ellipsis inside this block, so they do not push the value on
        // the right out of the row.
        block->set_clip_contents(true);
        // The player's own mark wins over the friend mark when a row carries both flags.
        const char* mark = r.me ? "  (KAMU)" : r.is_friend ? "  \xE2\x80\xA2 TEMAN" : "";
        Label* name = title_label(r.name + mark, block, 22);
        name->set_name("Name");
        name->set_overrun(TextOverrun::Ellipsis);
        // Levels below 1 are shown as 1, so a row with level 0 reads LV 1.
        Label* lv = label(strf("LV %d", std::max(1, r.level)), block, 14, SOFT);
        lv->set_name("Level");
        std::string value;
        // The last branch is the speed board. It shows the total time if there is one, otherwise
        // the progress so far: with no time and 12 levels cleared the row reads "12 / 30 level".
        if (board_tab == "stars") value = strf("%lld \xE2\x98\x85", static_cast<long long>(r.stars));
        else if (board_tab == "wealth") value = std::to_string(r.wealth);
        else if (board_tab == "endless") value = strf("stage %lld", static_cast<long long>(r.endless));
        else value = r.full_time > 0 ? Game::_time(r.full_time) : strf("%lld / 30 level", static_cast<long long>(r.cleared));
        Label* v = title_label(value, line, 26);
        v->set_name("Value");
        v->set_font_color(LIME);
        v->set_v_size_flags(SIZE_SHRINK_CENTER);
    }
    // 5.
    label("Peringkat lokal: kamu, teman yang pernah Main Bareng, dan rival CPU. TERCEPAT = total waktu terbaik 30 level.",
          stack, 15, SOFT, true);
}

}  // namespace pz
