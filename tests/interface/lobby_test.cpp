// Both lobbies headless: their figures and texts, the activities dot, cycling
// through the owned heroes, taps, the greeting and the settling sway, the
// ambience under a dialog, the column fade, and the three lobby dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input_event.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/lobby_hero_stage.hpp"
#include "heroes/mascot_showroom_ui.hpp"
#include "heroes/zuzu_tap_reactions.hpp"
#include "interface/interface.hpp"
#include "interface/page_rig.hpp"
#include "play/backdrop.hpp"
#include "screens/lobby_fx.hpp"
#include "shell/graphics_options.hpp"

namespace pz {
namespace {

using Rig = testing::PageRig;
// Drives the lobby without a window: a test writes the player's state to store.data, calls
// show_menu so that the page is built from it, then presses buttons or emits taps and advances
// frames. Results are read from label texts, the current page, the hero's mode and the audio log.
// That log keeps growing, so tests clear it before they count sounds. A rebuild replaces the
// widgets, so pointers to the hero have to be fetched again after show_menu or _cycle_skin. Each
// Rig is a game of its own, which keeps the cases of a table apart.
const std::string DOT = "  \xE2\x80\xA2  ";

Label* label_named(Interface& ui, const char* name) { return dynamic_cast<Label*>(ui.find_child(name, true)); }
std::string text_named(Interface& ui, const char* name) {
    Label* l = label_named(ui, name);
    // A missing label yields a marker text, so the comparison fails with a readable message and no
    // null pointer is followed.
    return l ? l->text() : "<none>";
}
// The reference is renewed when the page is built; a pointer kept from before a rebuild belongs to
// the old stage.
CosmeticPreview* hero(Interface& ui) { return dynamic_cast<CosmeticPreview*>(ui.ref("lobby_hero")); }
Button* named_button(Interface& ui, const char* name) { return dynamic_cast<Button*>(ui.find_child(name, true)); }
// Siblings of one name are numbered ("Shade", "Shade2"): counted by prefix.
int count_named(const Node* n, const std::string& name) {
    // rfind with position 0 matches only at the start of the name, so "CornerDot2" counts for
    // "CornerDot". The node passed in is counted too and must not be null.
    int c = n->name().rfind(name, 0) == 0 ? 1 : 0;
    for (const auto& ch : n->children()) c += count_named(ch.get(), name);
    return c;
}
// The first button whose own text or one of whose labels reads `text`.
Button* button_showing(Node& root, const std::string& text) {
    // Searches the whole subtree for a label with exactly this text; part of a longer text does
    // not match. It is a std::function because the lambda calls itself.
    std::function<bool(Node*)> says = [&](Node* n) {
        if (auto* l = dynamic_cast<Label*>(n); l && l->text() == text) return true;
        for (const auto& ch : n->children())
            if (says(ch.get())) return true;
        return false;
    };
    std::function<Button*(Node*)> walk = [&](Node* n) -> Button* {
        // A button is tested before its children, so the outer one wins when buttons are nested.
        // The walk goes depth first and stops at the first match.
        if (auto* b = dynamic_cast<Button*>(n); b && (b->text() == text || says(b))) return b;
        for (const auto& ch : n->children())
            if (Button* b = walk(ch.get())) return b;
        return nullptr;
    };
    return walk(&root);
}
// "meow" plays the equipped species' voice.
int meows(const Rig& rig) {
    // Counts every sound since the log was last cleared whose name starts with "voice:", whatever
    // the species.
    const auto& p = rig.game->audio->played;
    return static_cast<int>(
        std::count_if(p.begin(), p.end(), [](const AudioDirector::Played& x) { return x.name.rfind("voice:", 0) == 0; }));
}
// Nothing waits to be claimed: the gift taken today, no quest done, the spin used.
void nothing_ready(Game& g) {
    g.store.data.gift_day = g.store.today();
    // Stamped with the game's own clock, the one the rig advances, and not with the machine's
    // time. Call this before show_menu, as the dot is settled when the page is built.
    g.store.data.last_free_spin = static_cast<int64_t>(g.clock.unix_time());
}

// Rigs of the older generation.
struct LegacyRig : Rig {
    LegacyRig() : Rig({"--test-host", "--legacy-ui"}) {}
};

TEST(LobbyFigures, LevelWorldCompactAndPlayButton) {
    struct Case {
        int64_t unlocked;
        double safe_h, content_w;
        int level, world;
        bool compact;
        double width, height, title;
    };
    const Case cases[] = {
        {0, 720, 1000, 1, 1, true, 440, 88, 38},   {1, 759, 1300, 1, 1, true, 520, 88, 38},
        {7, 760, 1560, 7, 2, false, 620, 100, 42}, {13, 900, 1184, 13, 3, false, 473.6, 100, 42},
        {30, 720, 2000, 30, 5, true, 620, 88, 38}, {99, 720, 600, 30, 5, true, 440, 88, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        // The rows agree with these rules: the level is held to 1..30, a world has six levels, and
        // the width is 40% of the content held to 440..620. Level 13 gives 12 / 6 + 1 = world 3; a
        // content width of 1184 gives 473.6, while 1000 gives 400 and is raised to 440.
        const Interface::LobbyLayout l = Interface::lobby_layout(c.unlocked, 30, c.safe_h, c.content_w);
        EXPECT_EQ(l.unlocked, c.level);
        EXPECT_EQ(l.world, c.world);
        EXPECT_EQ(l.compact, c.compact);
        EXPECT_NEAR(l.play_width, c.width, 1e-9);
        EXPECT_EQ(l.play_height, c.height);
        EXPECT_EQ(l.play_title, c.title);
    }
}

TEST(Lobby, ShowsTheCurrentLevelAndWorldInBothGenerations) {
    struct Case {
        int64_t unlocked;
        const char* play;
        const char* adventure;
        const char* older;  // the older lobby's adventure sub-line
    };
    const Case cases[] = {
        {0, "Level 01  \xE2\x80\xA2  Gerbang Reruntuhan", "Dunia 1  \xE2\x80\xA2  \xE2\x98\x85 0 / 90",
         "Pilih level  \xE2\x80\xA2  Moonlit Ruins"},
        {7, "Level 07  \xE2\x80\xA2  Pabrik Roda Gigi", "Dunia 2  \xE2\x80\xA2  \xE2\x98\x85 0 / 90",
         "Pilih level  \xE2\x80\xA2  Clockwork Madness"},
        {13, nullptr, "Dunia 3  \xE2\x80\xA2  \xE2\x98\x85 0 / 90", "Pilih level  \xE2\x80\xA2  Haunted Catacombs"},
        {99, nullptr, "Dunia 5  \xE2\x80\xA2  \xE2\x98\x85 0 / 90", "Pilih level  \xE2\x80\xA2  The Troll Kingdom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        {
            // The inner block ends this game before the older generation's game is created.
            Rig rig;
            rig.g().store.data.unlocked = c.unlocked;
            rig.g().show_menu();
            if (c.play) EXPECT_EQ(text_named(rig.ui(), "PlayLevel"), c.play);
            // An unlocked value beyond the last level shows as level 30. Only the first eight
            // characters are compared, which leaves the place name out.
            if (c.unlocked == 99) EXPECT_EQ(text_named(rig.ui(), "PlayLevel").substr(0, 8), "Level 30");
            EXPECT_TRUE(rig.shows(c.adventure));
        }
        {
            LegacyRig rig;
            rig.g().store.data.unlocked = c.unlocked;
            rig.g().show_menu();
            EXPECT_TRUE(rig.shows(c.older));
        }
    }
}

TEST(Lobby, PlayStartsTheCurrentLevelAndTheEntriesLeadOn) {
    Rig rig;
    Game& g = rig.g();
    g.store.data.unlocked = 3;
    g.show_menu();
    Button* play = dynamic_cast<Button*>(rig.ui().ref("play_now"));
    ASSERT_NE(play, nullptr);
    play->activate();
    rig.run_seconds(0.5);
    // Half a second may or may not be enough to finish loading, so both pages are accepted.
    EXPECT_TRUE(g.page == "loading" || g.page == "game") << g.page;
    // loading_level counts from zero while unlocked counts from one: level 3 is index 2.
    EXPECT_EQ(g.loading_level, 2);

    struct Entry {
        const char* text;  // a nav title or a tile caption
        const char* page;
    };
    const Entry entries[] = {{"PETUALANGAN", "level_preview"}, {"KOLEKSI", "store"},   {"TOKO", "shop"},
                             {"PERINGKAT", "leaderboard"},     {"PETA DUNIA", "worlds"}, {"GANTI", "store"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text);
        // Each entry leaves the menu, so each gets a fresh rig, which already starts on the lobby.
        Rig r;
        Button* b = button_showing(r.ui(), e.text);
        ASSERT_NE(b, nullptr);
        b->activate();
        EXPECT_EQ(r.g().page, e.page);
        // Every page has its way back to the lobby.
        auto* back = dynamic_cast<Button*>(r.ui().find_child("Back", true));
        // The level preview is left out of the way-back check, so this has to come before the
        // assert on the pointer.
        if (std::string(e.page) == "level_preview") continue;
        ASSERT_NE(back, nullptr) << e.page;
        back->activate();
        EXPECT_EQ(r.g().page, "menu") << e.page;
    }
    // The profile chip, the plus buttons and the gear.
    struct Named {
        const char* name;
        const char* page;
    };
    for (const Named n : {Named{"ProfileChip", "profile"}, Named{"Plus", "coin_shop"}, Named{"SettingsButton", "settings"}}) {
        SCOPED_TRACE(n.name);
        Rig r;
        Button* b = named_button(r.ui(), n.name);
        ASSERT_NE(b, nullptr);
        b->activate();
        EXPECT_EQ(r.g().page, n.page);
    }
}

TEST(Lobby, TheActivitiesDotShowsWhenAnythingWaits) {
    struct Case {
        bool gift, quest, spin;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
                          {true, true, true}};
    for (bool legacy : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(legacy ? "older " : "") + std::to_string(c.gift) + std::to_string(c.quest) +
                         std::to_string(c.spin));
            Rig rig(legacy ? std::vector<std::string>{"--test-host", "--legacy-ui"}
                           : std::vector<std::string>{"--test-host"});
            Game& g = rig.g();
            // Everything is marked as used first and the waiting things are put back one by one;
            // in the other order this call would undo the case.
            nothing_ready(g);
            if (c.gift) g.store.data.gift_day = "";
            if (c.quest) g.store.quest_add("clear", 2);
            if (c.spin) g.store.data.last_free_spin = 0;
            g.show_menu();
            Button* tile = named_button(rig.ui(), "ActivitiesTile");
            ASSERT_NE(tile, nullptr);
            // Only direct children of the tile are searched here, so the dot has to hang on the
            // tile itself.
            const bool dot = tile->find_child("CornerDot", false) != nullptr;
            EXPECT_EQ(dot, c.gift || c.quest || c.spin);
            // The dialog is checked once, in the current generation with all three waiting: it
            // must then carry one dot for each. Counting by prefix matters, since the later dots
            // may get numbered names.
            if (legacy || !(c.gift && c.quest && c.spin)) continue;
            rig.ui().open_activities();
            EXPECT_EQ(count_named(rig.ui().find_child("Activities", true), "CornerDot"), 3);
        }
    }
}

TEST(Lobby, ArrowsCycleThroughTheOwnedHeroesInListOrder) {
    struct Case {
        std::vector<int> owned;
        int equipped, step, want;
    };
    // The ends wrap: from 24 a step forward gives 0, and from 0 a step back gives 24. Reversing
    // the owned list changes nothing, because the order comes from the skin list. An equipped skin
    // that is not owned, here 5, acts like the first place: forward gives 1, back gives 24.
    const Case cases[] = {
        {{0, 1, 17, 24}, 24, 1, 0},  {{0, 1, 17, 24}, 24, -1, 17}, {{24, 17, 1, 0}, 24, 1, 0},
        {{24, 17, 1, 0}, 24, -1, 17}, {{0, 1, 17, 24}, 5, 1, 1},   {{0, 1, 17, 24}, 5, -1, 24},
        // Ids the list lacks are skipped, and a skin owned twice counts once.
        {{0, 999, 24, 24, -3}, 24, 1, 0}, {{0, 999, 24, 24, -3}, 0, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.equipped) + " step " + std::to_string(c.step));
        Rig rig;
        Game& g = rig.g();
        g.store.data.owned = c.owned;
        g.store.data.skin = c.equipped;
        g.show_menu();
        rig.ui()._cycle_skin(c.step);
        EXPECT_EQ(g.store.data.skin, c.want);
        EXPECT_TRUE(rig.played("equip"));
        EXPECT_EQ(g.page, "menu");
    }
    // One owned skin: the arrows do nothing at all.
    Rig rig;
    Game& g = rig.g();
    g.store.data.owned = {24};
    g.store.data.skin = 24;
    g.show_menu();
    rig.run(2);
    g.audio->played.clear();
    const int before = rig.ui().rebuild_count();
    std::error_code ec;
    // The save file is removed before the press, so its presence afterwards would prove a write.
    // The error_code form does not throw, and a file that is already missing is no error.
    std::filesystem::remove(g.store.save_path, ec);
    named_button(rig.ui(), "NextHero")->activate();
    EXPECT_FALSE(std::filesystem::exists(g.store.save_path)) << "nothing was saved";
    EXPECT_EQ(g.store.data.skin, 24);
    EXPECT_FALSE(rig.played("equip"));
    EXPECT_EQ(meows(rig), 0);
    EXPECT_EQ(rig.ui().rebuild_count(), before);
    // A save may be put off until later, so the missing file alone would not prove that nothing
    // was asked for.
    EXPECT_FALSE(g.store.save_pending());
}

TEST(Lobby, TapsGreetOrReactAndAreIgnoredUnderADialog) {
    // A classic skin on the older models has no tap reactions: it greets.
    Rig rig({"--test-host", "--legacy-models"});
    Game& g = rig.g();
    g.store.data.skin = 0;
    // The options are raised before the build so that the lobby's air runs; the test needs it
    // running to see the push a tap gives.
    g.set_graphics_option(std::string(GraphicsOptions::QUALITY_KEY), "high");
    g.set_graphics_option(std::string(GraphicsOptions::EFFECTS_KEY), "rich");
    g.set_graphics_option(std::string(GraphicsOptions::BACKGROUND_KEY), "high");
    g.show_menu();
    rig.run(2);
    CosmeticPreview* p = hero(rig.ui());
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->supports_tap_reactions());
    auto* air = dynamic_cast<LobbyFx*>(rig.ui().find_child("LobbyFx", false));
    ASSERT_NE(air, nullptr);
    ASSERT_TRUE(air->running());
    g.audio->played.clear();

    p->model_tapped.emit();
    EXPECT_EQ(p->mode, "hello");
    EXPECT_EQ(meows(rig), 1);
    // Read straight after the tap with no frame in between, so the push has not begun to fade and
    // can be compared exactly.
    EXPECT_NEAR(air->bias().x, 5.4, 1e-9);
    EXPECT_NEAR(air->bias().y, -4, 1e-9);
    rig.run_seconds(0.5);
    p->model_tapped.emit();  // within the greeting: nothing
    EXPECT_EQ(meows(rig), 1);
    // Together with the half second above this makes 0.75 s, by which the greeting must be over.
    // The ignored second tap must not have prolonged it.
    rig.run_seconds(0.25);
    EXPECT_EQ(p->mode, "idle");

    // Under a dialog nothing answers.
    rig.ui().open_currency_info();
    p->model_tapped.emit();
    EXPECT_EQ(p->mode, "idle");
    // The log was not cleared since the first greeting, so 1 means that the tap under the dialog
    // added nothing.
    EXPECT_EQ(meows(rig), 1);
    rig.ui().close_dialog();

    // Motion off: no greeting and no sound.
    g.store.data.settings.motion = false;
    g.show_menu();
    rig.run(2);
    // The page was rebuilt by show_menu, so the old pointer no longer stands for the hero on
    // screen.
    p = hero(rig.ui());
    g.audio->played.clear();
    p->model_tapped.emit();
    EXPECT_EQ(p->mode, "idle");
    EXPECT_EQ(meows(rig), 0);
}

TEST(Lobby, APressAndReleaseOnTheHeroIsOneTapAndADragIsNone) {
    Rig rig;
    rig.g().store.data.skin = 24;
    rig.g().show_menu();
    rig.run(2);
    CosmeticPreview* p = hero(rig.ui());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->on_lobby_podium());
    ASSERT_TRUE(p->supports_tap_reactions());
    int taps = 0;
    // This listener is added beside the lobby's own, so the test sees both how often the hero
    // reports a tap and how the lobby answers.
    p->model_tapped.connect(p, [&] { ++taps; });
    // Through the tree's routing, as the platform delivers them, at the hero's middle.
    const Vec2 mid = p->size() * 0.5;
    // Takes a point in the hero's own coordinates and converts it to the viewport. Fingers carry
    // no mouse button, so the button argument counts only for the mouse pointer.
    auto send = [&](InputEventKind k, int pointer, Vec2 local, MouseButton b = MouseButton::Left) {
        InputEvent e =
            InputEvent::pointer_event(k, pointer, p->to_viewport(local), pointer == MOUSE_POINTER ? b : MouseButton::None);
        rig.tree->deliver_input(e);
    };
    struct Case {
        const char* what;
        int pointer;
        Vec2 release;  // from the press
        MouseButton button;
        bool cancel;
        int taps;
    };
    const Case cases[] = {{"mouse tap", MOUSE_POINTER, {4, -2}, MouseButton::Left, false, 1},
                          {"finger tap", 0, {0, 0}, MouseButton::None, false, 1},
                          {"drag", MOUSE_POINTER, {40, 0}, MouseButton::Left, false, 0},
                          {"right button", MOUSE_POINTER, {0, 0}, MouseButton::Right, false, 0},
                          {"cancelled touch", 1, {0, 0}, MouseButton::None, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A tap during a running reaction is ignored, and a leftover reaction would also make the
        // drag case look like a tap.
        rig.run_seconds(1.0);  // any reaction has ended
        taps = 0;
        rig.g().audio->played.clear();
        send(InputEventKind::PointerPress, c.pointer, mid, c.button);
        // A small slip still counts as a tap: {4, -2} is about 4.5 units long, while the 40 units
        // of the drag case do not pass.
        if (c.release.length() > 0) send(InputEventKind::PointerMove, c.pointer, mid + c.release, c.button);
        if (c.cancel) send(InputEventKind::PointerCancel, c.pointer, mid);
        // The release is sent even after a cancel, to prove that a cancelled press cannot turn
        // into a tap later.
        send(InputEventKind::PointerRelease, c.pointer, mid + c.release, c.button);
        EXPECT_EQ(taps, c.taps);
        // The lobby answers each tap once: one reaction, one sound.
        EXPECT_EQ(meows(rig), c.taps);
        EXPECT_EQ(p->reactions()->active, c.taps == 1);
    }
}

TEST(HeroStage, OutsideTheLobbyThePawsPodiumStandsUnderTheFeet) {
    Rig rig;
    Game& g = rig.g();
    g.page = "shop";
    // The page name is set by hand and the page rebuilt, so the stage below is built under a page
    // other than the menu.
    rig.ui().rebuild();
    struct Case {
        Vec2 area;
    };
    for (const Case c : {Case{{400, 300}}, Case{{400, 900}}, Case{{900, 280}}}) {
        SCOPED_TRACE(c.area.y);
        auto* holder = rig.ui().add<Control>("Holder");
        holder->set_position({0, 0});
        holder->set_size(c.area);
        const Interface::V6Stage st = rig.ui()._v6_stage(holder, 30, false);
        ASSERT_NE(st.paws, nullptr);
        // The stage fills the holder, whose size is the case's area. The frames that follow let
        // the layout settle and the hero's view appear before they are measured.
        st.area->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        rig.run(3);
        auto* paws = dynamic_cast<Showroom*>(st.paws);
        ASSERT_NE(paws, nullptr);
        ASSERT_NE(st.preview->view(), nullptr);
        // The cast avoids whole-number division, and the lower bound of 1 keeps a view without
        // width from dividing by zero.
        const double hr = double(st.preview->view()->height()) / std::max(1, st.preview->view()->width());
        const Rect2 pic = LobbyHeroStage::preview_picture(st.preview->size(), hr, 0);
        // The feet are taken at 89% of the picture's height, as a share of the stage, and held to
        // 0.50..0.88. A picture with its top at 60 and a height of 200 in a stage 300 high gives
        // (60 + 178) / 300, about 0.79.
        const double want = std::clamp((pic.top() + 0.89 * pic.size.y) / st.area->size().y, 0.50, 0.88);
        EXPECT_NEAR(paws->podium_y, want, 1e-6);
        EXPECT_GE(paws->podium_y, 0.5);
        EXPECT_LE(paws->podium_y, 0.88);
        EXPECT_FALSE(paws->large);
        holder->queue_free();
        // queue_free acts later, so a frame is run to let the holder go before the next case adds
        // another of the same name.
        rig.run(1);
    }
    // The lobby's stage has the large paws and the hero decoration instead.
    g.show_menu();
    rig.run(2);
    auto* lobby_paws = dynamic_cast<Showroom*>(rig.ui().find_child("HeroStage", true)->child(0));
    ASSERT_NE(lobby_paws, nullptr);
    EXPECT_TRUE(lobby_paws->large);
    EXPECT_NE(rig.ui()._lobby_hero.get(), nullptr);
}

TEST(Lobby, AHeroSkinReactsOncePerReaction) {
    Rig rig;
    Game& g = rig.g();
    g.store.data.skin = 24;
    g.show_menu();
    rig.run(2);
    CosmeticPreview* p = hero(rig.ui());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->supports_tap_reactions());
    g.audio->played.clear();
    p->model_tapped.emit();
    const int first = meows(rig);
    // Only an upper limit, so a reaction without a sound passes too. The second tap is therefore
    // compared with this count and not with 1.
    EXPECT_LE(first, 1);
    p->model_tapped.emit();  // the reaction still runs
    EXPECT_EQ(meows(rig), first);
    EXPECT_EQ(p->mode, "idle") << "a hero skin never greets";
}

TEST(Lobby, CyclingGreetsAndSettlesTheHero) {
    Rig rig;
    Game& g = rig.g();
    g.show_menu();
    rig.run(2);
    rig.ui()._cycle_skin(1);
    rig.run(1);
    CosmeticPreview* p = hero(rig.ui());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mode, "hello");
    // One frame after the change the sway has barely begun to ease back, hence the wider
    // tolerance. The lean follows the direction: a step forward gives a negative angle, a step
    // back a positive one.
    EXPECT_NEAR(p->scale().x, 0.972, 0.002);
    EXPECT_NEAR(p->rotation(), -0.025, 0.001);
    // The sway ends sooner than the greeting: the hero is upright after 0.3 s, while the return to
    // idle is checked only half a second later.
    rig.run_seconds(0.3);
    EXPECT_NEAR(p->scale().x, 1.0, 1e-9);
    EXPECT_NEAR(p->rotation(), 0.0, 1e-9);
    rig.run_seconds(0.5);
    EXPECT_EQ(p->mode, "idle");
    EXPECT_FALSE(rig.ui().greet_next) << "the build consumed it";

    // A dialog during the sway leaves the hero upright at once.
    rig.ui()._cycle_skin(-1);
    rig.run_seconds(0.1);
    p = hero(rig.ui());
    EXPECT_LT(p->scale().x, 1.0);
    EXPECT_GT(p->rotation(), 0.0);
    rig.ui().open_modes();
    // No frame runs between opening the dialog and this check, so opening itself must reset the
    // hero. The check after another 0.3 s shows that the stopped sway does not write to the scale
    // again.
    EXPECT_EQ(p->scale().x, 1.0);
    EXPECT_EQ(p->rotation(), 0.0);
    rig.run_seconds(0.3);
    EXPECT_EQ(p->scale().x, 1.0);

    // Motion off: no greeting, no sway.
    rig.ui().close_dialog();
    g.store.data.settings.motion = false;
    // No show_menu is needed after changing the setting, since cycling rebuilds the page itself.
    rig.ui()._cycle_skin(1);
    rig.run(1);
    p = hero(rig.ui());
    EXPECT_EQ(p->mode, "idle");
    EXPECT_EQ(p->scale().x, 1.0);
}

TEST(Lobby, ADialogHoldsTheAmbienceAndClosingResumesIt) {
    Rig rig;
    Game& g = rig.g();
    g.set_graphics_option(std::string(GraphicsOptions::QUALITY_KEY), "high");
    g.set_graphics_option(std::string(GraphicsOptions::BACKGROUND_KEY), "high");
    g.show_menu();
    rig.run(10);
    auto* air = dynamic_cast<LobbyFx*>(rig.ui().find_child("LobbyFx", false));
    ASSERT_NE(air, nullptr);
    // Directly behind the page's safe margin.
    EXPECT_EQ(air->index() + 1, rig.ui().safe->index());
    EXPECT_TRUE(g.backdrop->lobby_overlay);
    ASSERT_TRUE(air->running());
    // The three dialogs are given as member function pointers, so one LobbyFx goes through three
    // rounds of holding and resuming.
    for (auto open : {&Interface::open_currency_info, &Interface::open_activities, &Interface::open_modes}) {
        (rig.ui().*open)();
        const double held = air->elapsed();
        rig.run(60);
        // Compared for equality: 60 frames, a full second, must not move the air's clock at all.
        EXPECT_EQ(air->elapsed(), held) << rig.ui().modal_kind;
        // Dismissed without a rebuild, the same air runs on from where it stood.
        rig.ui()._dismiss_modal();
        rig.run(6);
        // Six frames at 60 per second add 0.1 s to the held time. A jump by the whole time spent
        // under the dialog would fail here.
        EXPECT_NEAR(air->elapsed(), held + 6 / 60.0, 1e-6);
    }
}

TEST(Lobby, TheColumnsFadeInOnlyWithMotionAboveTierZeroAndNotAfterCycling) {
    struct Case {
        const char* quality;
        bool motion, cycled, fades;
    };
    const Case cases[] = {{"medium", true, false, true},
                          {"low", true, false, false},
                          {"medium", false, false, false},
                          {"medium", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + (c.motion ? "" : " still") + (c.cycled ? " cycled" : ""));
        Rig rig;
        Game& g = rig.g();
        g.set_graphics_option(std::string(GraphicsOptions::QUALITY_KEY), c.quality);
        g.store.data.settings.motion = c.motion;
        g.show_menu();
        // Lets the first build's fade finish, so that the alpha read below belongs to the second
        // build alone.
        rig.run_seconds(1);
        if (c.cycled) rig.ui()._cycle_skin(1);
        else g.show_menu();
        for (const char* col : {"NavColumn", "TileColumn"}) {
            auto* column = dynamic_cast<Control*>(rig.ui().find_child(col, true));
            ASSERT_NE(column, nullptr);
            // Read before any frame runs: a column that fades starts at exactly 0, one that does
            // not is at 1 from the start.
            EXPECT_EQ(column->alpha(), c.fades ? 0.0 : 1.0) << col;
        }
        // A quarter of a second must be enough for the fade to end; the columns that never faded
        // simply have to stay visible.
        rig.run_seconds(0.25);
        for (const char* col : {"NavColumn", "TileColumn"})
            EXPECT_NEAR(dynamic_cast<Control*>(rig.ui().find_child(col, true))->alpha(), 1.0, 1e-9) << col;
    }
}

TEST(Lobby, CompactBelowSevenHundredSixtyHigh) {
    for (const double h : {759.0, 760.0}) {
        SCOPED_TRACE(h);
        Rig rig;
        // The window is resized before show_menu, because the build chooses the compact form. 759
        // and 760 are the last compact height and the first full one.
        rig.host.view.set_window_size(1280, static_cast<int>(h));
        rig.g().show_menu();
        auto* play = dynamic_cast<Control*>(rig.ui().ref("play_now"));
        ASSERT_NE(play, nullptr);
        // The requested minimum size is set by the build, so this needs no frame for layout.
        EXPECT_EQ(play->custom_minimum_size().y, h < 760 ? 88 : 100);
        Label* title = label_named(rig.ui(), "PlayTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->font_size(), h < 760 ? 38 : 42);
    }
}

TEST(OlderLobby, PlateTellsRarityAndSpecies) {
    struct Case {
        int skin;
        const char* meta_start;
        const char* colour;
    };
    // Skins 0 and 20 differ in species but share the colour, while 24 has the species of 0 and
    // another colour: the colour follows the rarity, not the species.
    const Case cases[] = {{0, "Kucing  \xE2\x80\xA2  KLASIK", "ff9a3c"},
                          {20, "Bebek  \xE2\x80\xA2  KLASIK", "ff9a3c"},
                          {24, "Kucing  \xE2\x80\xA2  COMMON", "9aa3b5"},
                          // A skin the list lacks: no name, a classic cat.
                          {999, "Kucing  \xE2\x80\xA2  KLASIK", "ff9a3c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        LegacyRig rig;
        Game& g = rig.g();
        // Null for the id that the list lacks, which is why the name check at the end tests the
        // pointer first.
        const SkinEntry* e = g.skin_entry(c.skin);
        g.store.data.skin = c.skin;
        g.show_menu();
        Label* meta = label_named(rig.ui(), "SkinMeta");
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->text(), c.meta_start);
        EXPECT_EQ(meta->font_color().to_hex(), c.colour);
        auto* plate = dynamic_cast<PanelContainer*>(rig.ui().find_child("NamePlate", true));
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->panel_style().border_color().to_hex(), c.colour);
        EXPECT_EQ(text_named(rig.ui(), "SkinName"), e ? e->name : "");
    }
    // The current lobby's ribbon shows no name for it either.
    Rig rig;
    rig.g().store.data.skin = 999;
    rig.g().show_menu();
    EXPECT_EQ(text_named(rig.ui(), "SkinName"), "");
    // Unknown ids read as a nameless classic cat.
    EXPECT_EQ(Interface::species_name(9999), "Kucing");
    EXPECT_EQ(Interface::species_name(-1), "Kucing");
    EXPECT_EQ(Interface::species_name(40), "Panda");
}

TEST(OlderLobby, TapsPoseOrReactAndCyclingGreetsEvenWhenStill) {
    LegacyRig rig;
    Game& g = rig.g();
    g.store.data.skin = 20;
    g.show_menu();
    rig.run(2);
    CosmeticPreview* p = hero(rig.ui());
    ASSERT_NE(p, nullptr);
    Button* tap = named_button(rig.ui(), "StageTap");
    ASSERT_NE(tap, nullptr);
    g.audio->played.clear();
    tap->activate();
    // Which of the three poses a tap gives is left open, so the test accepts each of them.
    EXPECT_TRUE(p->mode == "hello" || p->mode == "win" || p->mode == "jump") << p->mode;
    EXPECT_EQ(meows(rig), 1);
    // The pose lasts 1.5 s; the small surplus puts the check just past its end.
    rig.run_seconds(1.55);
    EXPECT_EQ(p->mode, "idle");

    // A hero skin: one reaction, one "meow", however fast the taps come.
    g.store.data.skin = 24;
    g.show_menu();
    rig.run(2);
    p = hero(rig.ui());
    g.audio->played.clear();
    named_button(rig.ui(), "StageTap")->activate();
    named_button(rig.ui(), "StageTap")->activate();
    EXPECT_LE(meows(rig), 1);
    EXPECT_EQ(p->mode, "idle");

    // Motion off: no pulse, yet a change of hero still says hello for 1.5 s.
    g.store.data.settings.motion = false;
    g.show_menu();
    rig.run_seconds(0.4);
    // With motion on, the button would be close to 1.02 after 0.4 s, so an exact 1.0 proves that
    // the pulse is off.
    EXPECT_EQ(dynamic_cast<Control*>(rig.ui().ref("play_now"))->scale().x, 1.0);
    rig.ui()._cycle_skin(1);
    p = hero(rig.ui());
    EXPECT_EQ(p->mode, "hello");
    EXPECT_EQ(p->scale().x, 1.0);
    // The two checks close in on the 1.5 s greeting: still running at 1.4 s, over at 1.6 s.
    rig.run_seconds(1.4);
    EXPECT_EQ(p->mode, "hello");
    rig.run_seconds(0.2);
    EXPECT_EQ(p->mode, "idle");

    // A return due after its stage is gone touches nothing.
    rig.ui()._cycle_skin(1);
    // Replaces the stage while the greeting's return is still due. The wait of 1.6 s goes past
    // that moment, and the new hero must simply be idle.
    g.show_menu();
    rig.run_seconds(1.6);
    EXPECT_EQ(hero(rig.ui())->mode, "idle");
}

TEST(OlderLobby, ThePlayButtonPulsesWithMotion) {
    LegacyRig rig;
    rig.g().show_menu();
    auto* play = dynamic_cast<Control*>(rig.ui().ref("play_now"));
    ASSERT_NE(play, nullptr);
    // The pulse takes 0.75 s up to 1.04 and 0.75 s back to 1.0. A further 0.375 s is half of the
    // next rise, which gives 1 + 0.04 / 2 = 1.02.
    rig.run_seconds(0.75);
    EXPECT_NEAR(play->scale().x, 1.04, 0.002);
    rig.run_seconds(0.75);
    EXPECT_NEAR(play->scale().x, 1.0, 0.002);
    rig.run_seconds(0.375);
    EXPECT_NEAR(play->scale().x, 1.02, 0.002);
}

}  // namespace
}  // namespace pz
