// The statistics page "Prestasi": four summary tiles, the star chest card
// and the nineteen achievements with three medal tiers each. Every count is
// read from the record at build time; a claim goes through the store, which
// pays each tier once.
#include <algorithm>
#include <cmath>

#include "engine/core/tween.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/range.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/reward_art.hpp"
#include "screens/touch_scroll.hpp"
#include "screens/ui_icon.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

namespace {

// Builds the achievements page from the player's record and handles its two kinds of claim.
// _build_statistics lays out the tiles, then _goal_card, then one _achievement_card for each entry
// that _achievements works out from the ACHIEVEMENTS table and the record. The cards keep no
// progress of their own: a press goes to _claim_achievement or _claim_chest, which asks the store
// first, then checks _saved_or_noted, and then rebuilds the page so the new state is read afresh.
// The celebration comes last in both.
const Color GREEN = Color::hex("1fc99a");
const Color TRACK = Color::hex("ece6f7");
const Color CARD_FILL = Color::hex("fffaf0");
const Color CARD_EDGE = Color::hex("eadff7");
const Color READY_FILL = Color::hex("fff3c4");
// Bronze, silver and gold.
const std::array<Color, 3> MEDALS = {Color::hex("cd8a4a"), Color::hex("c3cbe0"), Color::hex("ffc93c")};

// tiers[i] is the goal for medal i and rewards[i] the coins it pays, bronze first. The goals have
// to rise from left to right, because _achievements counts the goals met and the card uses that
// count as the index of the next tier.
struct AchievementDef {
    const char* id;
    const char* title;
    const char* task;
    std::array<int64_t, 3> tiers, rewards;
};

// Cards are drawn in this order. An id has to match a branch of value_of in _achievements and is
// also the key into ach_claimed, so after a rename the tiers claimed under the old name look
// unclaimed. The 19 has to equal the number of rows: with fewer, the leftover entries would hold
// null pointers, and strings are built from these fields.
const std::array<AchievementDef, 19> ACHIEVEMENTS = {{
    {"explorer", "Penjelajah", "Tamatkan level", {6, 18, 30}, {50, 120, 300}},
    {"stars", "Pemburu Bintang", "Kumpulkan bintang", {30, 60, 90}, {60, 150, 300}},
    {"stomp", "Injak Kepala", "Injak musuh", {10, 50, 150}, {40, 100, 250}},
    {"coins", "Tukang Koin", "Ambil koin di level", {100, 300, 600}, {40, 100, 250}},
    {"collector", "Kolektor", "Miliki hewan", {5, 12, 24}, {60, 150, 400}},
    {"fall", "Pantang Menyerah", "Jatuh lalu bangkit", {50, 200, 500}, {30, 80, 200}},
    {"loyal", "Pemain Setia", "Menit bermain", {30, 120, 300}, {50, 120, 300}},
    {"endless", "Pelari Abadi", "Capai stage Tanpa Batas", {5, 15, 30}, {60, 150, 400}},
    {"coop", "Bestie Sejati", "Tamatkan level co-op", {1, 5, 15}, {50, 150, 300}},
    {"spin", "Hoki Terus", "Putar Spin Hoki", {5, 25, 75}, {30, 80, 200}},
    {"chest", "Pemburu Peti", "Buka peti bintang", {1, 3, 6}, {50, 120, 300}},
    {"rich", "Calon Sultan", "Total kekayaan", {1000, 5000, 20000}, {50, 150, 500}},
    {"plevel", "Naik Level", "Level pemain", {5, 15, 30}, {50, 150, 400}},
    {"mythic", "Kolektor Mythic", "Miliki skin MYTHIC", {1, 3, 5}, {100, 250, 600}},
    {"outfit", "Fashionista", "Miliki kostum", {5, 15, 30}, {40, 100, 250}},
    {"quest", "Rajin Misi", "Klaim misi harian", {5, 30, 100}, {40, 120, 300}},
    {"streak", "Absen Rajin", "Hadiah harian beruntun", {3, 7, 14}, {40, 100, 250}},
    {"perfect", "Tanpa Cela", "Level dengan 3 bintang", {5, 15, 30}, {60, 150, 350}},
    {"speed", "Kilat", "Tamat level di bawah 40 detik", {3, 10, 20}, {50, 120, 300}},
}};

StyleBoxFlat rounded(Color fill, double radius) {
    StyleBoxFlat s(fill);
    s.set_corner_radius_all(radius);
    s.set_anti_aliased(true);
    return s;
}

// Returns the new bar, which the parent owns, so that the caller can rename it or lay a label over
// it. The corner radius is half the height: a bar 30 high gets corners of 15 and so fully round
// ends.
ProgressBar* bar(Node* parent, double height, double max, double value, Color fill) {
    auto* b = parent->add<ProgressBar>();
    b->set_name("Bar");
    b->set_custom_minimum_size({0, height});
    b->set_h_size_flags(SIZE_EXPAND_FILL);
    b->set_mouse_filter(MouseFilter::Ignore);
    // A max of 0 or less still gives a range of 0 to 1, so the range is not empty.
    b->set_range(0, std::max(1.0, max), 0);
    b->set_value(value);
    b->set_background_style(rounded(TRACK, height / 2));
    b->set_fill_style(rounded(fill, height / 2));
    return b;
}

}  // namespace

// Feeds the "perfect" achievement; an entry counts once its stored stars are 3 or more.
int Interface::_count_perfect() const {
    int n = 0;
    for (const auto& [level, stars] : game->store.data.stars)
        if (stars >= 3) ++n;
    return n;
}

int Interface::_count_fast() const {
    int n = 0;
    for (const auto& [level, seconds] : game->store.data.best_times)
        if (seconds > 0 && seconds < 40.0) ++n;
    return n;
}

// Joins each table row with the player's value, the number of tiers that value reaches and the
// number already claimed. With 350 entries in picked, the coins row (100, 300, 600) gets a reached
// of 2; if ach_claimed holds 1 for it, the second tier is the one open to claim.
std::vector<Interface::AchievementStatus> Interface::_achievements() const {
    ProgressStore& store = game->store;
    const ProgressRecord& d = store.data;
    auto value_of = [&](std::string_view id) -> int64_t {
        if (id == "explorer") return d.completed;
        if (id == "stars") return store.total_stars();
        if (id == "stomp") return d.stomps;
        // This value, like those for "collector", "chest" and "outfit", is the size of a
        // collection in the record, not a separate counter.
        if (id == "coins") return static_cast<int64_t>(d.picked.size());
        if (id == "collector") return static_cast<int64_t>(d.owned.size());
        if (id == "fall") return d.deaths;
        // Seconds become whole minutes, rounded down: 1799 seconds give 29, one short of the first
        // goal of 30. A negative playtime counts as 0.
        if (id == "loyal") return static_cast<int64_t>(std::max(0.0, d.playtime) / 60.0);
        if (id == "endless") return d.endless_best;
        if (id == "coop") return d.coop_clears;
        if (id == "spin") return d.spin_count;
        if (id == "chest") return static_cast<int64_t>(d.chests.size());
        if (id == "rich") return store.wealth();
        if (id == "plevel") return store.player_level();
        if (id == "mythic") return store.mythic_count();
        if (id == "outfit") return static_cast<int64_t>(d.owned_items.size());
        if (id == "quest") return d.quests_done;
        if (id == "streak") return d.best_login_streak;
        if (id == "perfect") return _count_perfect();
        if (id == "speed") return _count_fast();
        // An id without a branch above stays at 0. As the lowest goal in the table is 1, its card
        // would show no progress and offer no claim.
        return 0;
    };
    std::vector<AchievementStatus> out;
    out.reserve(ACHIEVEMENTS.size());
    for (const AchievementDef& a : ACHIEVEMENTS) {
        AchievementStatus s;
        s.id = a.id;
        s.title = a.title;
        s.task = a.task;
        s.value = value_of(a.id);
        s.tiers = a.tiers;
        s.rewards = a.rewards;
        // Meeting a goal exactly is enough: 30 stars reach the first tier of "stars".
        for (int64_t goal : a.tiers)
            if (goal <= s.value) ++s.reached;
        auto it = d.ach_claimed.find(s.id);
        // No entry means nothing claimed. The clamp matters because _achievement_card uses this
        // number as an array index, where a negative count would turn into a huge one.
        s.claimed = it == d.ach_claimed.end() ? 0 : static_cast<int>(std::clamp<int64_t>(it->second, 0, 3));
        out.push_back(std::move(s));
    }
    return out;
}

// Lays an icon over the button's face without making room for it in the text. The caller makes
// that room by starting the text with spaces, as the claim button does.
void Interface::_price_icon(Button* b, const std::string& kind) {
    if (!b) return;
    auto* ic = b->add<UiIcon>(kind, UiIcon::DEFAULT_COLOR, Vec2{32, 32});
    ic->set_name("PriceIcon");
    // The offsets below are measured from the centre: -38 to -6 across and -19 to 13 down give a
    // box of 32 by 32, the icon's own size, sitting 3 above the middle line.
    ic->set_anchors_preset(LayoutPreset::Center);
    // Just left of the centre, where the eight spaces stand.
    ic->set_offsets(-38, -19, -6, 13);
}

// The calls that add to stack run in page order, so moving one of them moves its block on the
// page.
void Interface::_build_statistics() {
    // 1.
    header("Prestasi");
    message_line(stack);
    const ProgressRecord& d = game->store.data;
    // 2.
    struct Tile {
        const char* icon;
        const char* name;
        std::string value;
        const char* colour;
    };
    // The values become text here, so the tiles show the record as it stood at the build. The
    // level tile reads unlocked while the "explorer" achievement reads completed, so the two
    // numbers can differ.
    const Tile tiles[] = {
        {"map", "Level", strf("%d/30", d.unlocked), "1fc99a"},
        {"star", "Bintang", strf("%lld/90", static_cast<long long>(game->store.total_stars())), "ffb020"},
        {"cat", "Hewan", strf("%zu/%zu", d.owned.size(), game->skins.size()), "ff8a3c"},
        {"clock", "Waktu main", Game::_time(d.playtime), "2fb8ff"},
    };
    HBoxContainer* tiles_row = row(stack, 14);
    tiles_row->set_name("Tiles");
    for (const Tile& t : tiles) {
        const Color c = Color::hex(t.colour);
        // A white rim on three sides; the bottom edge is the tile's own colour, darker.
        auto* rim = tiles_row->add<PanelContainer>();
        rim->set_name("Tile");
        // The rim's radius of 22 less its margin of 3 gives the 19 used for the face, which keeps
        // the two curves parallel. Change one of the three and the others have to follow.
        StyleBoxFlat outer = rounded(PURE, 22);
        outer.set_content_margin(SIDE_LEFT, 3);
        outer.set_content_margin(SIDE_RIGHT, 3);
        outer.set_content_margin(SIDE_TOP, 3);
        outer.set_content_margin(SIDE_BOTTOM, 0);
        outer.set_shadow_color(Color(0.45f, 0.3f, 0.6f, 0.2f));
        outer.set_shadow_size(8);
        outer.set_shadow_offset({0, 4});
        rim->set_panel_style(outer);
        rim->set_h_size_flags(SIZE_EXPAND_FILL);
        rim->set_mouse_filter(MouseFilter::Ignore);
        auto* face = rim->add<PanelContainer>();
        face->set_name("Face");
        StyleBoxFlat inner = rounded(c, 19);
        inner.set_border_width(SIDE_BOTTOM, 8);
        inner.set_border_color(c.darkened(0.25f));
        inner.set_content_margin(SIDE_LEFT, 14);
        inner.set_content_margin(SIDE_RIGHT, 14);
        inner.set_content_margin(SIDE_TOP, 10);
        inner.set_content_margin(SIDE_BOTTOM, 10);
        face->set_panel_style(inner);
        face->set_mouse_filter(MouseFilter::Ignore);
        HBoxContainer* r = row(face, 12);
        auto* ic = r->add<UiIcon>(t.icon, PURE, Vec2{52, 52});
        ic->set_v_size_flags(SIZE_SHRINK_CENTER);
        auto* col = r->add<VBoxContainer>(0);
        col->set_mouse_filter(MouseFilter::Ignore);
        col->set_v_size_flags(SIZE_SHRINK_CENTER);
        col->set_h_size_flags(SIZE_EXPAND_FILL);
        // The name is drawn at size 20 and the value at 36. The size also picks the outline below:
        // 36 gets 8, 20 gets 5.
        for (const auto& [text, size] : {std::pair<std::string, double>{t.name, 20}, {t.value, 36}}) {
            Label* l = title_label(text, col, size);
            l->set_font_color(PURE);
            l->set_outline_color(c.darkened(0.4f));
            l->set_outline_size(size >= 30 ? 8 : 5);
            l->set_overrun(TextOverrun::Clip);
        }
    }
    // The chest card stands between the tiles and the list.
    _goal_card(stack);
    // 3.
    GridContainer* grid = scroll_grid(520);
    // Above a content width of 1000 the cards stand in two columns; at exactly 1000 there is still
    // one.
    grid->set_columns(content_width > 1000 ? 2 : 1);
    for (const AchievementStatus& s : _achievements()) _achievement_card(grid, s);
}

// Draws the card in one of two forms. With a reached tier still unclaimed it is highlighted and
// ends in a claim button; otherwise it is plain and ends in three stars for the claimed tiers.
void Interface::_achievement_card(Node* parent, const AchievementStatus& s) {
    // 1.
    const bool claimable = s.reached > s.claimed;
    // 2.
    auto* card = parent->add<PanelContainer>();
    card->set_name("Ach_" + s.id);
    StyleBoxFlat face = _style(claimable ? READY_FILL : CARD_FILL, claimable ? SUN : CARD_EDGE, 18);
    face.set_border_width_all(claimable ? 4 : 3);
    card->set_panel_style(face);
    card->set_h_size_flags(SIZE_EXPAND_FILL);
    card->set_mouse_filter(MouseFilter::Pass);
    // 3.
    HBoxContainer* r = row(card, 16);
    // The medal gets the claimed count, not the reached one, so a tier waiting to be collected
    // does not show on it yet.
    auto* medal = r->add<Medal>(s.claimed);
    medal->set_custom_minimum_size({88, 96});
    medal->set_v_size_flags(SIZE_SHRINK_CENTER);
    // 4.
    auto* mid = r->add<VBoxContainer>(4);
    mid->set_name("Middle");
    mid->set_h_size_flags(SIZE_EXPAND_FILL);
    mid->set_v_size_flags(SIZE_SHRINK_CENTER);
    mid->set_mouse_filter(MouseFilter::Ignore);
    Label* title = title_label(s.title, mid, 28);
    title->set_overrun(TextOverrun::Clip);
    // The bar aims at the first tier not yet reached, and stays on the last once all three are.
    // For "coins", 350 gives reached 2 and the text 350 / 600; 700 gives reached 3, and the cap on
    // the next line shows 600 / 600.
    const int64_t target = s.tiers[static_cast<size_t>(std::min(s.reached, 2))];
    const int64_t shown = std::min(s.value, target);
    // The fill has the colour of the medal being worked towards: reached 2 gives gold. The test
    // also keeps a reached of 3 from indexing past the end of MEDALS.
    const Color fill = s.reached < 3 ? MEDALS[static_cast<size_t>(s.reached)] : GREEN;
    ProgressBar* b = bar(mid, 30, static_cast<double>(target), static_cast<double>(shown), fill);
    // The text is a child of the bar and fills its whole rectangle, so it lies over the bar and
    // adds no line to the column.
    Label* over = title_label(strf("%s  %lld / %lld", s.task.c_str(), static_cast<long long>(shown),
                                   static_cast<long long>(target)),
                              b, 18);
    over->set_name("BarText");
    over->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    over->set_h_align(HAlign::Center);
    over->set_v_align(VAlign::Center);
    // 5.
    if (claimable) {
        // The lowest unclaimed tier is offered, so tiers are paid one per press and in order. With
        // reached 3 and claimed 0 the button offers the first reward, and after the rebuild the
        // second. Being claimable means claimed is below reached, which is at most 3, so the index
        // is at most 2.
        const int tier = s.claimed;
        const int64_t reward = s.rewards[static_cast<size_t>(tier)];
        // The handler needs its own copy: s belongs to the temporary list in _build_statistics,
        // which is gone before the button can be pressed.
        const std::string id = s.id;
        Button* claim = button(strf("        +%lld", static_cast<long long>(reward)), r,
                               [this, id, tier, reward] { _claim_achievement(id, tier, reward); }, true);
        claim->set_name("Claim");
        _paint(claim, GREEN, true);
        claim->set_custom_minimum_size({150, 72});
        claim->set_font_size(26);
        claim->set_h_size_flags(SIZE_SHRINK_END);
        claim->set_v_size_flags(SIZE_SHRINK_CENTER);
        _price_icon(claim, "coin");
        // The deferred call runs later, when the button may no longer exist, so it goes through a
        // reference that is checked first.
        NodeRef<Button> ref(claim);
        // The pivot needs the laid-out size.
        call_deferred([this, ref] {
            if (Button* c = ref.get()) _pulse_forever(c, c->size() * 0.5, 1.06, 0.5);
        });
        // The button takes the place of the pips, so a claimable card ends here.
        return;
    }
    // 6.
    HBoxContainer* pips = row(r, 4);
    pips->set_name("Pips");
    pips->set_v_size_flags(SIZE_SHRINK_CENTER);
    for (int i = 0; i < 3; ++i) {
        // With two tiers claimed, the first two stars take bronze and silver and the third stays a
        // faint grey.
        const Color c = i < s.claimed ? MEDALS[static_cast<size_t>(i)] : Color(0.6f, 0.58f, 0.72f, 0.4f);
        pips->add<UiIcon>("star", c, Vec2{30, 30});
    }
}

// The tier and reward are those the card was built with. id refers to the string inside the
// pressed button's handler, so it must not be read after rebuild(), which may remove that button.
void Interface::_claim_achievement(const std::string& id, int tier, int64_t reward) {
    // 1. The store pays a tier once; a second press on the same card gets nothing.
    if (!game->store.claim_achievement(id, tier, reward)) return;
    // The check comes after the store has accepted the claim and before any sign of success: on
    // false there is no sound, rebuild or celebration.
    if (!_saved_or_noted()) return;
    // 2-4.
    game->sound("win");
    rebuild();
    static const char* const TITLES[] = {"MEDALI PERUNGGU!", "MEDALI PERAK!", "MEDALI EMAS!"};
    _celebrate(TITLES[std::clamp(tier, 0, 2)], strf("+%lld COIN", static_cast<long long>(reward)));
}

// ---- star chest -------------------------------------------------------------------------------------------

void Interface::_goal_card(Node* parent) {
    // 1-2.
    const int64_t stars = game->store.total_stars();
    // A result of 0 or less gives no card at all, and the grid then follows straight after the
    // tiles.
    const int chest = game->store.next_chest();
    if (chest <= 0) return;
    const bool ready = stars >= chest;
    // 3.
    auto* card = parent->add<PanelContainer>();
    card->set_name("ChestCard");
    StyleBoxFlat face = _style(Color(1, 0.99f, 0.95f, 0.95f), Color::hex("ffd27a"), 20);
    face.set_content_margin(SIDE_TOP, 10);
    face.set_content_margin(SIDE_BOTTOM, 10);
    face.set_content_margin(SIDE_LEFT, 14);
    face.set_content_margin(SIDE_RIGHT, 14);
    card->set_panel_style(face);
    // The minimum width is 40 percent of the content, up to 500: a width of 1000 gives 400, and
    // from 1250 on it stays at 500.
    card->set_custom_minimum_size({std::min(500.0, 0.4 * content_width), 0});
    card->set_h_size_flags(SIZE_SHRINK_CENTER);
    card->set_mouse_filter(MouseFilter::Pass);
    // 4.
    HBoxContainer* r = row(card, 14);
    auto* icon = r->add<UiIcon>("chest", SUN, Vec2{72, 72});
    icon->set_name("ChestIcon");
    icon->set_v_size_flags(SIZE_SHRINK_CENTER);
    if (ready && _motion()) {
        // The pivot is centred across the 72 wide icon but 10 below its middle, so the top of the
        // chest swings further than its base.
        icon->set_pivot_offset({36, 46});
        auto t = icon->create_tween();
        t->set_loops();
        NodeRef<Control> me(icon);
        auto turn = [me](double a) {
            if (Control* x = me.get()) x->set_rotation(a);
        };
        // The three turns take 0.54 seconds and the pause 0.9. Starting and ending at 0 lets the
        // loop repeat without a jump.
        t->tween_property<double>(turn, 0.0, 0.12, 0.18);
        t->tween_property<double>(turn, 0.12, -0.12, 0.18);
        t->tween_property<double>(turn, -0.12, 0.0, 0.18);
        t->tween_interval(0.9);
    }
    auto* col = r->add<VBoxContainer>(6);
    col->set_h_size_flags(SIZE_EXPAND_FILL);
    col->set_v_size_flags(SIZE_SHRINK_CENTER);
    col->set_mouse_filter(MouseFilter::Ignore);
    // Stars beyond the goal are not shown: 14 stars for a chest at 10 read 10 / 10 with a full
    // bar.
    const int64_t shown = std::min<int64_t>(stars, chest);
    HBoxContainer* count = _icon_value(col, "star", strf("%lld / %d", static_cast<long long>(shown), chest), 28);
    count->set_alignment(BoxAlign::Center);
    // The tint relies on the icon being the first child of the row. If it is something else the
    // cast gives null and the colour is left alone.
    if (auto* star = dynamic_cast<UiIcon*>(count->child(0))) star->set_color(SUN);
    ProgressBar* b = bar(col, 16, chest, static_cast<double>(shown), SUN);
    b->set_name("ChestBar");
    // The button is built even when the stars fall short and is disabled at the end instead. Its
    // handler carries the milestone this card was built for, which _claim_chest compares with the
    // store.
    Button* open = button("BUKA", r, [this, chest] { _claim_chest(chest); }, true);
    open->set_name("OpenChest");
    _paint(open, GREEN, true);
    open->set_custom_minimum_size({130, 64});
    open->set_font_size(26);
    open->set_h_size_flags(SIZE_SHRINK_END);
    open->set_v_size_flags(SIZE_SHRINK_CENTER);
    open->set_disabled(!ready);
}

// milestone is the chest the pressed card showed. Once that chest is open next_chest() gives
// another number, so a second tap with the old one returns early. A milestone of 0 or less skips
// the comparison and claims whichever chest is next.
void Interface::_claim_chest(int milestone) {
    // 1. One chest per press, in milestone order; nothing when the stars fall
    //    short, nor for a second tap on a card whose chest is already open.
    if (milestone > 0 && game->store.next_chest() != milestone) return;
    const std::string prize = game->store.claim_chest();
    // An empty prize means the store opened nothing, so the page stays as it is.
    if (prize.empty()) return;
    if (!_saved_or_noted()) return;
    // 2.
    game->sound("win");
    // prize is a local string, so it is still there for the celebration after the page has been
    // rebuilt.
    rebuild();
    _celebrate("PETI TERBUKA!", prize);
}

}  // namespace pz
