// The online race's screens headless: the map reel's spin, the reel dialog's
// countdown to the race, the race page following the client, and the results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "engine/net/memory_transport.hpp"
#include "engine/ui/line_edit.hpp"
#include "heroes/avatar_frame.hpp"
#include "interface/celebration.hpp"
#include "interface/gacha_reel.hpp"
#include "interface/page_rig.hpp"
#include "multiplayer/net_online.hpp"
#include "multiplayer/race_protocol.hpp"
#include "play/player.hpp"

namespace pz {
namespace {

// ---- the reel alone -----------------------------------------------------------------------------------------------

struct Reel {
    GachaReel reel;
    int landings = 0;
    explicit Reel(int count, int target, double width = 932) {
        // The names count from one and the indices from zero, so target 4 is "Nama 5".
        for (int i = 0; i < count; ++i) reel.names.push_back(strf("Nama %d", i + 1));
        reel.target = target;
        reel.set_size({width, 170});
        // The slot holds this object's address, so a Reel has to stay where it was made. It counts
        // landings rather than setting a flag, so that a second one would show.
        reel.landed.connect([this] { ++landings; });
    }
    void frames(int n) {
        // Drives the reel by hand in steps of a sixtieth of a second, with no scene tree behind
        // it.
        for (int i = 0; i < n; ++i) reel._process(1.0 / 60);
    }
    const draw::Text* text(const std::string& s) {
        // Brings the list up to date first, because frames() moves the reel without drawing it.
        // The text must match in full; if no entry does, the result is null.
        reel.update_draw_list();
        for (const draw::Text* t : reel.draw_list().all<draw::Text>())
            if (t->text == s) return t;
        return nullptr;
    }
};

TEST(GachaReel, ThirtyNamesLandOnTheTargetAfterThreePasses) {
    Reel r(30, 4);
    // The strip only ever moves forward, and by the end it has passed the
    // list three times and four cards more.
    double last = -1;
    // Samples on past the landing, so the check that the strip does not move back also covers the
    // time when it stands still.
    for (double at = 0; at <= 3.3; at += 0.01) {
        const double off = r.reel.offset(at);
        EXPECT_GE(off, last) << at;
        last = off;
    }
    // 3 * 30 + 4 = 94 cards of 260 px each, 24440 px in all.
    EXPECT_DOUBLE_EQ(r.reel.offset(GachaReel::DUR), (3 * 30 + 4) * 260.0);
    // Long after the end the offset is still the same, so a late frame cannot push the strip past
    // its target.
    EXPECT_DOUBLE_EQ(r.reel.offset(99), (3 * 30 + 4) * 260.0);

    r.frames(191);  // 3.183 s
    EXPECT_EQ(r.landings, 0);
    EXPECT_FALSE(r.reel.has_landed());
    // 193 frames are 3.217 s, so the landing lies between that and the 3.183 s above.
    r.frames(2);
    EXPECT_EQ(r.landings, 1);
    r.frames(60);
    EXPECT_EQ(r.landings, 1) << "lands once";

    ASSERT_TRUE(r.reel.centre_slot());
    // Slots are counted from the start of the spin and not within the list. Slot 94 is three
    // passes of 30 and four more, which index_of brings back to index 4.
    EXPECT_EQ(*r.reel.centre_slot(), 94);
    EXPECT_EQ(r.reel.index_of(94), 4);
    const draw::Text* number = r.text("LEVEL 05");
    ASSERT_NE(number, nullptr);
    // The position is the left end of the text, so half its measured width is added to reach the
    // middle. That has to fall on the middle of the 932 px wide reel.
    const double mid = number->position.x + number->font.string_width(number->text, number->size) / 2;
    EXPECT_NEAR(mid, 932 / 2.0, 0.5);
    const draw::Text* name = r.text("Nama 5");
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->position.x + name->font.string_width(name->text, name->size) / 2, 932 / 2.0, 0.5);
    // y grows downwards, so the name stands below the number.
    EXPECT_GT(name->position.y, number->position.y);
}

TEST(GachaReel, CardsPointersAndSlotIndices) {
    Reel r(30, 4);
    // Slot indices wrap both ways, and a card is tinted by its world.
    EXPECT_EQ(r.reel.index_of(-1), 29);
    // -3 + 30 = 27. The remainder operator alone would give -3 in C++, which is no index into the
    // names; slots left of the first card need this.
    EXPECT_EQ(r.reel.index_of(-3), 27);
    EXPECT_EQ(r.reel.index_of(64), 4);
    // 200 frames are 3.33 s, so the reel has landed and the target card stands in the centre.
    r.frames(200);
    r.reel.update_draw_list();
    const DrawList& list = r.reel.draw_list();
    // The centre card: world 0 green at 95 % with a 5 px white edge; the others at 60 % with 2 px.
    int solid = 0, faint = 0, wide_edges = 0;
    // The cards are told apart by how they are drawn: filled ones by their opacity, outlines by
    // their width. The opacity is a float, so it is compared with a small tolerance.
    for (const draw::Rect* rect : list.all<draw::Rect>()) {
        if (rect->filled) {
            if (std::abs(rect->color.a - 0.95f) < 1e-3) ++solid;
            if (std::abs(rect->color.a - 0.6f) < 1e-3) ++faint;
        } else if (rect->width == 5) {
            ++wide_edges;
        }
    }
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(wide_edges, 1);
    // The centre card's slot takes 130 px on either side of 466, which leaves 336 px each way. At
    // 260 px a card that is one whole card and part of a second.
    EXPECT_EQ(faint, 4) << "932 px show the centre card and two on each side";
    // A second pass for the colour alone; the opacity is set to 1 because the expected colour has
    // none of its own.
    for (const draw::Rect* rect : list.all<draw::Rect>())
        if (rect->filled && std::abs(rect->color.a - 0.95f) < 1e-3)
            EXPECT_EQ(rect->color.with_alpha(1), Color::hex("72d65f"));
    // The two magenta pointers on the centre line, at the top and the bottom.
    std::vector<const draw::Polygon*> pointers;
    // Only polygons of a single colour, this magenta, count as pointers; others in the list are
    // ignored.
    for (const draw::Polygon* p : list.all<draw::Polygon>())
        if (p->colors.size() == 1 && p->colors[0] == Color::hex("ff3d9a")) pointers.push_back(p);
    ASSERT_EQ(pointers.size(), 2u);
    // The third point is the tip. 932 / 2 = 466 puts both on the centre line, 22 px from the top
    // and, with a height of 170, at 170 - 22 = 148 for the lower one.
    EXPECT_EQ(pointers[0]->points[2], (Vec2{466, 22}));
    EXPECT_EQ(pointers[1]->points[2], (Vec2{466, 148}));
    EXPECT_DOUBLE_EQ(pointers[0]->points[1].x - pointers[0]->points[0].x, 32);

    // Mid-spin, where two cards meet under the pointer, none is lit.
    GachaReel& reel = r.reel;
    // Puts the landed reel back to the start by hand. With no offset, slot 0 stands exactly in the
    // centre.
    reel.t = 0;
    EXPECT_EQ(reel.centre_slot(), std::optional<int>(0));
    Reel between(30, 0);
    between.reel.target = 0;
    // Offset of half a card: the gap between slot 0 and slot 1 sits on the centre line.
    for (double at = 0; at < 3.2; at += 0.0005) {
        // Half of the 260 px between two cards is 130. The steps of half a millisecond are needed
        // because the strip moves fast here: a coarse step could jump over the narrow gap and stop
        // on the next card.
        if (between.reel.offset(at) >= 130) {
            between.reel.t = at;
            break;
        }
    }
    EXPECT_FALSE(between.reel.centre_slot());
}

// ---- the reel dialog over the hub ---------------------------------------------------------------------------------

// The hub's race client joins servers on an in-memory network only: nothing
// is looked up or sent anywhere.
void use_memory(NetOnline& n, MemoryNetwork& network, Clock& clock) {
    // Clock and network are shared and not copied, so several clients and a server given the same
    // pair can meet and see the same time.
    n.clock = &clock;
    n.links.lookup = nullptr;
    n.links.join = [&network](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
        // A join that fails hands back null in place of a transport.
        if (!t->connect(address, port)) return nullptr;
        return t;
    };
    n.links.host = [&network](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, race_protocol(), s);
        // The server listens at this address whatever it is asked for, so this is what a test has
        // to type to reach it.
        if (!t->listen("10.0.0.1", port)) {
            error = 98;
            return nullptr;
        }
        return t;
    };
}

// The race page on a rig of its own. The base is built first, so the game and its race client
// exist by the time the constructor body connects that client to the network.
struct RacePage : testing::PageRig {
    MemoryNetwork network;
    RacePage() { use_memory(net(), network, clock); }
    NetOnline& net() { return *g().online; }
    // Puts a match into the client without any server. roster(3) gives the ids 10, 11 and 12 with
    // the skins 24 to 26 and the borders 0 to 2. The map and the order list must be filled
    // together, since the order holds the keys of the map.
    void roster(int players) {
        net().roster.clear();
        net().roster_order.clear();
        for (int i = 0; i < players; ++i) {
            PlayerInfo p;
            p.name = strf("Pemain %d", i + 1);
            p.skin = 24 + i;
            p.border = i;
            net().roster[10 + i] = p;
            net().roster_order.push_back(10 + i);
        }
        // The race starts after the reel only while this is set; a test below clears it and
        // expects no start.
        net().in_match = true;
    }
    // The captions of the shown buttons, in the order in which the texts are listed. Tests compare
    // the whole list, so a button too many fails as well as one missing.
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        for (const std::string& t : ui().shown_texts())
            if (ui().find_button(t)) out.push_back(t);
        return out;
    }
    Label* named(const std::string& name) { return dynamic_cast<Label*>(ui().find_child(name, true)); }
    std::string line() {
        Label* l = named("GachaLine");
        // A missing label gives a word that no label shows, so it cannot be mistaken for an empty
        // line.
        return l ? l->text() : "<none>";
    }
};

TEST(GachaDialog, CountsDownAndStartsTheRaceFiveAndAHalfSecondsAfterTheSpin) {
    RacePage p;
    p.g().show_online();
    p.roster(3);
    p.ui().open_gacha(4);
    EXPECT_EQ(p.ui().modal_kind, "gacha");
    EXPECT_TRUE(p.shows("GACHA MAP!"));
    EXPECT_TRUE(p.shows("3 pemain siap balapan"));
    EXPECT_EQ(p.named("GachaLine")->text(), "Memutar...");
    auto* reel = dynamic_cast<GachaReel*>(p.ui().find_child("GachaReel", true));
    ASSERT_NE(reel, nullptr);
    ASSERT_EQ(reel->names.size(), 30u);
    // The reel is given the real level names; index 4 is the same level that the race must start
    // below.
    EXPECT_EQ(reel->names[4], "Jembatan Sunyi");
    EXPECT_EQ(reel->target, 4);
    // One avatar per racer, in the server's order, each in its border.
    std::vector<int> borders;
    // The ids follow from roster(3). Collecting the borders in this order lets one comparison
    // check that each racer has his own.
    for (int id : {10, 11, 12}) {
        auto* f = dynamic_cast<AvatarFrame*>(p.ui().find_child(strf("Racer%d", id), true));
        ASSERT_NE(f, nullptr) << id;
        borders.push_back(f->border);
        EXPECT_EQ(f->size().x, 76);
    }
    EXPECT_EQ(borders, (std::vector<int>{0, 1, 2}));

    // Times are seconds since the reel opened. The samples lie inside each text's span and not on
    // its edges; the last three are 0.6 s apart, one for each number of the countdown.
    struct Step {
        double at;
        const char* line;
    } steps[] = {
        {3.15, "Memutar..."},        {3.25, "MAP: Jembatan Sunyi!"}, {3.85, "MULAI DALAM 3..."},
        {4.45, "MULAI DALAM 2..."}, {5.05, "MULAI DALAM 1..."},
    };
    double now = 0;
    for (const Step& s : steps) {
        // The table holds absolute times, so only the difference to the last one is run: 3.15 s
        // first, then 0.10, then 0.60.
        p.run_seconds(s.at - now);
        now = s.at;
        EXPECT_EQ(p.line(), s.line) << s.at;
        EXPECT_EQ(p.g().page, "online") << s.at;
    }
    EXPECT_TRUE(p.played("win"));
    // Still on the race page at 5.45 s and in the game at 5.55 s, which places the start within a
    // tenth of a second around 5.5.
    p.run_seconds(5.45 - now);
    EXPECT_EQ(p.g().page, "online");
    p.run_seconds(0.1);
    EXPECT_EQ(p.g().page, "game");
    EXPECT_TRUE(p.g().race_mode);
    EXPECT_EQ(p.g().level_index, 4);
    EXPECT_EQ(p.ui().modal_kind, "");
}

TEST(GachaDialog, TheRaceStartsOnTimeWhateverHappensToTheReel) {
    // What happens one second into the spin, while the countdown to the race is already due.
    enum class Then { Nothing, Resized, BackToLobby, Reopened, ServerGone };
    struct Case {
        const char* name;
        Then then;
        bool starts;
        // Expected level, compared only where the race starts, so the -1 of the last case is not
        // looked at.
        int level;
    } cases[] = {
        {"untouched", Then::Nothing, true, 4},
        {"resized at 1 s", Then::Resized, true, 4},
        {"back to the lobby at 1 s", Then::BackToLobby, true, 4},
        {"a newer match's reel at 1 s", Then::Reopened, true, 7},
        {"the match gone at 1 s", Then::ServerGone, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RacePage p;
        p.g().show_online();
        p.roster(2);
        p.ui().open_gacha(4);
        p.run_seconds(1.0);
        switch (c.then) {
            case Then::Nothing: break;
            case Then::Resized:
                p.host.view.set_window_size(1600, 720);
                // Gives the interface two frames to react to the new window size before the reel
                // is looked for.
                p.run(2);
                break;
            case Then::BackToLobby: p.g()._on_back_request(); break;
            case Then::Reopened: p.ui().open_gacha(7); break;
            case Then::ServerGone: p.net().in_match = false; break;
        }
        // In both cases the reel's node is gone from the page, and the race still has to begin.
        // The countdown therefore must not depend on the node being there.
        if (c.then == Then::Resized || c.then == Then::BackToLobby)
            EXPECT_EQ(p.ui().find_child("GachaReel", true), nullptr) << "the reel is gone";
        const bool reopened = c.then == Then::Reopened;
        // 1.0 + 4.4 = 5.4 s, just short of the start. A reel opened at 1 s has its own full time
        // to run, so that case waits 5.4 s from there, which also takes it past the moment when
        // the first reel would have started its race.
        p.run_seconds(reopened ? 5.4 : 4.4);  // just before the start of the reel in charge
        EXPECT_NE(p.g().page, "game");
        // Now 5.55 s after the opening of the reel in charge, just past the start.
        p.run_seconds(0.15);
        EXPECT_EQ(p.g().page == "game", c.starts);
        if (c.starts) EXPECT_EQ(p.g().level_index, c.level);
        p.run_seconds(2);  // the first reel's countdown, when replaced, starts nothing more
        if (c.starts) EXPECT_EQ(p.g().level_index, c.level);
    }
}

// ---- the race page ------------------------------------------------------------------------------------------------

TEST(OnlinePage, ControlsFollowTheClient) {
    RacePage p;
    // Set before the page is shown, since its figures are filled in when it is built.
    p.g().store.data.races = 7;
    p.g().store.data.race_wins = 2;
    p.g().show_online();
    EXPECT_TRUE(p.shows("Balap Online"));
    EXPECT_TRUE(p.shows("ALAMAT SERVER"));
    EXPECT_TRUE(p.shows("STATISTIK BALAP"));
    for (const char* t : {"Balapan", "7", "Juara 1", "2", "Level pemain"}) EXPECT_TRUE(p.shows(t)) << t;
    auto* field = dynamic_cast<LineEdit*>(p.ui().ref("online_address"));
    ASSERT_NE(field, nullptr);
    // Only the frame of the hint is checked, the beginning and the word between two examples, so
    // the examples themselves may change.
    EXPECT_EQ(field->placeholder().rfind("mis. ", 0), 0u);
    EXPECT_NE(field->placeholder().find(" atau "), std::string::npos);

    // Client states and what the page must make of them. The button follows the connection and the
    // spinner follows the queue, which the last row shows: connected but not queued still offers
    // BATAL, without a spinner.
    struct State {
        const char* name;
        bool connected, in_queue;
        const char* status;
        const char* button;
        bool spinner;
    } states[] = {
        {"idle", false, false, "", "CARI LAWAN", false},
        {"connecting", false, false, "Menghubungkan ke server...", "CARI LAWAN", false},
        {"queued", true, true, "Mencari lawan acak...  (3 di antrean)", "BATAL", true},
        {"connected, not queued", true, false, "Koneksi ke server putus.", "BATAL", false},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        p.net().connected = s.connected;
        p.net().in_queue = s.in_queue;
        p.net().status = s.status;
        // Setting the fields alone does not redraw the page. The signal asks for it, and the frame
        // after it carries it out.
        p.net().changed.emit();
        p.run(1);
        EXPECT_EQ(p.text_of("online_status"), s.status);
        EXPECT_EQ(p.buttons(), (std::vector<std::string>{s.button}));
        EXPECT_EQ(p.ui().find_child("Searching", true) != nullptr, s.spinner);
    }
}

TEST(OnlinePage, ATypedAddressSurvivesTheRebuildsOfOneFrameAndIsSavedBySearching) {
    RacePage p;
    p.g().show_online();
    auto* field = dynamic_cast<LineEdit*>(p.ui().ref("online_address"));
    ASSERT_NE(field, nullptr);
    // The field has the focus and the text is put in at the caret, as with typing. The store
    // already holds the address before any rebuild or search, as the check below shows.
    field->grab_focus();
    field->insert_text_at_caret("203.0.113.9");
    // The text has 11 characters, so column 5 is neither its start nor its end. A rebuild that put
    // the caret at either one would be noticed.
    field->set_caret_column(5);
    EXPECT_EQ(p.g().store.data.server_addr, "203.0.113.9");
    const int before = p.ui().rebuild_count();
    // Four signals within one frame must lead to a single rebuild.
    for (int i = 0; i < 4; ++i) p.net().changed.emit();
    p.run(1);
    EXPECT_EQ(p.ui().rebuild_count(), before + 1);
    auto* again = dynamic_cast<LineEdit*>(p.ui().ref("online_address"));
    ASSERT_NE(again, nullptr);
    // The rebuild made a new field, so the old pointer must not be used from here on. Text, focus
    // and caret have to be carried over to the new one, or the player would lose his place in the
    // middle of typing.
    EXPECT_NE(again, field);
    EXPECT_EQ(again->text(), "203.0.113.9");
    EXPECT_TRUE(again->has_focus());
    EXPECT_EQ(again->caret_column(), 5);

    // Over an open dialog the page stays as it is.
    p.ui().open_gacha(0);
    // Counted with the dialog already open, so that opening it is not taken for a rebuild caused
    // by the client.
    const int with_dialog = p.ui().rebuild_count();
    p.net().changed.emit();
    p.run(1);
    EXPECT_EQ(p.ui().rebuild_count(), with_dialog);
    EXPECT_EQ(p.ui().modal_kind, "gacha");
    p.ui()._dismiss_modal();

    // Elsewhere the client's changes rebuild nothing.
    p.g().show_menu();
    const int in_lobby = p.ui().rebuild_count();
    p.net().changed.emit();
    p.run(1);
    EXPECT_EQ(p.ui().rebuild_count(), in_lobby);

    p.g().show_online();
    p.press("CARI LAWAN");
    // The raw text of the file is searched. A file that cannot be read counts as empty, which
    // fails the check below.
    const std::string saved = io::read_file(io::user_file("progress.json")).value_or("");
    EXPECT_NE(saved.find("203.0.113.9"), std::string::npos);
}

TEST(OnlinePage, BackKeepsTheConnectionAndTheQueue) {
    RacePage p;
    p.g().show_online();
    p.net().connected = true;
    p.net().in_queue = true;
    p.net().changed.emit();
    p.run(1);
    auto* back = dynamic_cast<Button*>(p.ui().find_child("Back", true));
    ASSERT_NE(back, nullptr);
    back->activate();
    EXPECT_EQ(p.g().page, "menu");
    // Leaving by the back button only changes the page. The results page's KE LOBI is different:
    // that one cancels the race client.
    EXPECT_TRUE(p.net().in_queue);
    EXPECT_TRUE(p.net().connected);
}

// ---- the results --------------------------------------------------------------------------------------------------

RaceResult row(int id, double time, const char* name) {
    // A row as the server would send it. A negative time stands for a racer who did not finish,
    // and skin and border follow from the id: id 2 has skin 26 and border 2.
    RaceResult r;
    r.id = id;
    r.time = time;
    r.name = name;
    r.skin = 24 + id;
    r.border = id;
    return r;
}

TEST(RaceResults, FourRacersOneUnfinished) {
    RacePage p;
    p.g().race_mode = true;
    p.g().last_reward = 10;
    // The finishers come by time and the unfinished racer last. The own place of 0 means no place,
    // which is what changes the title.
    p.net().results = {row(2, 71.4, "Ani"), row(3, 75.0, "Budi"), row(4, 80.2, "Cici"), row(1, -1, "Kamu")};
    p.net().my_place = 0;
    for (bool current : {true, false}) {
        SCOPED_TRACE(current ? "current generation" : "older generation");
        // The page exists in two forms, chosen by this flag, and both must show the same content.
        // The rebuild below is needed for the change to take effect.
        p.ui().ui_v126 = current;
        p.g().page = "complete";
        p.ui().rebuild();
        EXPECT_EQ(p.ui().modal_kind, "victory");
        EXPECT_TRUE(p.shows("BELUM FINIS..."));
        EXPECT_TRUE(p.shows("Hasil balapan"));
        EXPECT_FALSE(p.shows("BALAP SELESAI!"));
        const char* marks[] = {"#1", "#2", "#3", "-"};
        // 71.4 s are one minute and 11 s, shown without the fraction. The negative time gives
        // words in place of a clock.
        const char* times[] = {"01:11", "01:15", "01:20", "tidak finis"};
        for (int i = 0; i < 4; ++i) {
            Node* line = p.ui().find_child(strf("Row%d", i + 1), true);
            ASSERT_NE(line, nullptr);
            // Collects the labels of a row only: place, name and time. The portrait sits between
            // the first two as child 1 and is no label, so it is checked on its own below.
            std::vector<std::string> texts;
            for (const auto& c : line->children())
                if (auto* l = dynamic_cast<Label*>(c.get())) texts.push_back(l->text());
            ASSERT_EQ(texts.size(), 3u);
            EXPECT_EQ(texts[0], marks[i]);
            EXPECT_EQ(texts[2], times[i]);
            auto* mark = dynamic_cast<Label*>(line->child(0));
            // Only the first row's place is in the sun colour; the others are white.
            EXPECT_EQ(mark->font_color(), i == 0 ? look::SUN : look::WHITE);
            auto* frame = dynamic_cast<AvatarFrame*>(line->child(1));
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->border, p.net().results[static_cast<size_t>(i)].border);
        }
        EXPECT_TRUE(p.shows("+10"));
        EXPECT_EQ(p.buttons(), (std::vector<std::string>{"MAIN LAGI", "KE LOBI"}));
        EXPECT_EQ(p.ui().find_child("Confetti", true), nullptr) << "no win, no confetti";
    }
}

TEST(RaceResults, TitlesWhileWaitingAndOnceTheResultsArrive) {
    // A place of 0 while waiting means that it is not known yet, so the title carries no number.
    // Confetti goes with first place, before and after the results arrive, and also with motion
    // switched off.
    struct Case {
        const char* name;
        int place;
        bool arrived;
        const char* title;
        const char* subtitle;
        bool motion;
        bool confetti;
    } cases[] = {
        {"waiting, place unknown", 0, false, "FINIS!", "Menunggu pemain lain...", true, false},
        {"waiting, second", 2, false, "FINIS #2!", "Menunggu pemain lain...", true, false},
        {"waiting, first", 1, false, "FINIS #1!", "Menunggu pemain lain...", true, true},
        {"arrived, first", 1, true, "JUARA 1!", "Hasil balapan", true, true},
        {"arrived, first, motion off", 1, true, "JUARA 1!", "Hasil balapan", false, true},
        {"arrived, third", 3, true, "JUARA 3!", "Hasil balapan", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RacePage p;
        p.g().store.data.settings.motion = c.motion;
        p.g().race_mode = true;
        p.g().last_reward = 120;
        p.net().my_place = c.place;
        // An empty result list is what makes the page wait for the others.
        if (c.arrived) p.net().results = {row(1, 70, "Kamu"), row(2, 72, "Ani")};
        p.g().page = "complete";
        p.ui().rebuild();
        EXPECT_TRUE(p.shows(c.title));
        EXPECT_TRUE(p.shows(c.subtitle));
        EXPECT_EQ(p.ui().find_child("Confetti", true) != nullptr, c.confetti);
        if (c.arrived) {
            EXPECT_TRUE(p.shows("+120"));
            EXPECT_EQ(p.buttons(), (std::vector<std::string>{"MAIN LAGI", "KE LOBI"}));
        } else {
            // The reward and the buttons appear only with the results, so neither may be there
            // yet.
            EXPECT_TRUE(p.buttons().empty()) << "nothing to press while the others race";
            EXPECT_FALSE(p.shows("+120"));
            // The back request leads to the lobby.
            p.g()._on_back_request();
            EXPECT_EQ(p.g().page, "menu");
        }
    }
}

TEST(RaceResults, RaceAgainOrGoToTheLobby) {
    RacePage p;
    p.g().store.data.server_addr = "balap.example.net";
    p.g().race_mode = true;
    p.net().results = {row(1, 70, "Kamu")};
    p.net().my_place = 1;
    p.g().page = "complete";
    p.ui().rebuild();
    p.press("MAIN LAGI");
    EXPECT_EQ(p.g().page, "online");

    // Goes back to the results by hand, so that the second button can be tried on the same rig.
    p.g().page = "complete";
    p.ui().rebuild();
    // Gives the lobby button a running match to cancel; without it the check for false would pass
    // on its own.
    p.net().in_match = true;
    p.press("KE LOBI");
    EXPECT_EQ(p.g().page, "menu");
    EXPECT_FALSE(p.net().in_match) << "the race client was cancelled";
}

// The page, the reel and the results over the real client and the real
// server role: an empty address, a search, a match with a second phone, the
// race, the own finish first, then the results once the other has finished.
TEST(OnlineRace, FromTheSearchToTheResults) {
    RacePage p;
    NetOnline server;
    std::vector<std::string> lines;
    use_memory(server, p.network, p.clock);
    // Fixes the server's random choices. The test still reads the map from the client and does not
    // rely on a certain one.
    server.seed = 5;
    // Kept so that a failure further down can show the server's last line.
    server.log_line = [&](const std::string& l) { lines.push_back(l); };
    ASSERT_TRUE(server.start_server());
    // The other phone: a bare client that stands wherever `other_at` says.
    NetOnline other;
    use_memory(other, p.network, p.clock);
    Vec2 other_at{0, 0};
    double other_clock = 0;
    bool other_racing = false;
    other.hooks.my_info = [] {
        PlayerInfo i;
        i.name = "Sari";
        i.skin = 30;
        i.border = 3;
        return i;
    };
    other.hooks.map_ok = [](int) { return true; };
    // Gives the client its hero's state through the references. Until the race is on it returns
    // false, which means that there is no state to give.
    other.hooks.own_state = [&](Vec2& pos, Vec2& vel, double& face, std::string& st) {
        if (!other_racing) return false;
        pos = other_at;
        vel = {};
        face = 1;
        st = "idle";
        return true;
    };
    other.hooks.race_clock = [&] { return other_clock; };
    // Moves the hub, the other phone and the server on together, frame by frame. p.run alone
    // drives only the hub, so without this loop the other two would stand still and no search
    // would be answered.
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            p.run(1);
            other.step(1.0 / 60);
            server.step(0.0);
        }
    };

    p.g().show_online();
    // The address field is still empty, so the press must end in a message, with the page still
    // offering a search.
    p.press("CARI LAWAN");
    EXPECT_EQ(p.text_of("online_status"), "Isi alamat server dulu.");
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"CARI LAWAN"}));

    auto* field = dynamic_cast<LineEdit*>(p.ui().ref("online_address"));
    ASSERT_NE(field, nullptr);
    // The address at which use_memory lets a server listen.
    field->insert_text_at_caret("10.0.0.1");
    p.press("CARI LAWAN");
    // 12 frames for the connection and the server's answer; the number in the status line comes
    // from its queue.
    frames(0.2);
    EXPECT_EQ(p.text_of("online_status"), "Mencari lawan acak...  (1 di antrean)");
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"BATAL"}));
    EXPECT_NE(p.ui().find_child("Searching", true), nullptr);

    other.find_match("10.0.0.1");
    // Two wait more than 10 s (the fake clock counts whole milliseconds a frame).
    frames(10.6);
    ASSERT_TRUE(p.net().in_match) << p.net().status;
    EXPECT_EQ(p.ui().modal_kind, "gacha");
    EXPECT_TRUE(p.shows("2 pemain siap balapan"));
    EXPECT_EQ(p.net().status, "Lawan ditemukan! 2 pemain.");
    // The server chose the map. It is kept here because the level that starts must be this one.
    const int map = p.net().map_index;
    // The reel is already open, so 5.6 s reach past the start of the race at 5.5.
    frames(5.6);
    ASSERT_EQ(p.g().page, "game");
    EXPECT_TRUE(p.g().race_mode);
    EXPECT_EQ(p.g().level_index, map);
    ASSERT_NE(p.g().player, nullptr);
    ASSERT_TRUE(p.g().current);
    // The level stores its finish as a pair, x first and then y.
    const Json& fin = json_arr(*p.g().current, "finish");
    const Vec2 finish{fin[0].get<double>(), fin[1].get<double>()};

    // Both stand at the finish; the hub's hero reaches it first.
    other_racing = true;
    other_at = finish;
    // Puts the hero at the finish without playing the level, and the next line stops him so that
    // he does not drift away from it.
    p.g().player->teleport(finish);
    p.g().player->velocity = {};
    frames(0.5);
    p.net().on_finish();
    frames(0.3);
    // The other phone has not finished, so the page shows the own place and waits, with nothing to
    // press.
    EXPECT_EQ(p.g().page, "complete");
    EXPECT_TRUE(p.shows("FINIS #1!"));
    EXPECT_TRUE(p.shows("Menunggu pemain lain..."));
    EXPECT_TRUE(p.buttons().empty());
    EXPECT_NE(p.ui().find_child("Confetti", true), nullptr);

    // Read after the own finish but before the results. The 120 coins must come on top of this
    // figure, so they are paid when the results arrive and not at the finish line.
    const int64_t coins = p.g().store.data.coins;
    other_clock = 2.0;  // its race began when its own reel ended
    other.on_finish();
    frames(0.3);
    ASSERT_EQ(p.net().results.size(), 2u) << lines.back();
    EXPECT_TRUE(p.shows("JUARA 1!"));
    EXPECT_TRUE(p.shows("Hasil balapan"));
    // The name given by the other phone's my_info hook has travelled through the server into the
    // results.
    EXPECT_TRUE(p.shows("Sari"));
    EXPECT_TRUE(p.shows("+120"));
    EXPECT_EQ(p.g().store.data.coins, coins + 120);
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"MAIN LAGI", "KE LOBI"}));

    p.press("MAIN LAGI");
    frames(0.2);
    EXPECT_EQ(p.g().page, "online");
    // The button goes further than the page: it starts a new search with the address entered
    // before.
    EXPECT_TRUE(p.net().in_queue);
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"BATAL"}));
    p.press("BATAL");
    frames(0.2);
    // BATAL gives up the connection and not just the place in the queue, which brings the search
    // button back.
    EXPECT_FALSE(p.net().connected);
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"CARI LAWAN"}));
}

}  // namespace
}  // namespace pz
