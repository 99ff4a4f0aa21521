// The lobby's dialogs: their texts and cards, one dialog at a time, and every
// way of closing one rebuilds the lobby once.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/page_rig.hpp"

namespace pz {
namespace {

using Rig = testing::PageRig;

// Siblings of one name are numbered ("Shade", "Shade2"): counted by prefix.
int count_named(const Node* n, const std::string& name) {
    // rfind with start 0 matches only at the beginning, so this is a prefix test. The node itself
    // counts as well as everything below it, and a longer name that starts alike is included.
    int c = n->name().rfind(name, 0) == 0 ? 1 : 0;
    for (const auto& ch : n->children()) c += count_named(ch.get(), name);
    return c;
}

TEST(LobbyDialogs, CurrencyRowsAndModeCards) {
    Rig rig;
    Game& g = rig.g();
    g.show_menu();
    rig.ui().open_currency_info();
    EXPECT_EQ(rig.ui().modal_kind, "currency");
    for (const char* t : {"MATA UANG", "Semua bisa didapat gratis dengan bermain", "COIN", "TOKEN", "DIAMOND",
                          "Dapat dari: Level, peti bintang, hadiah harian", "Untuk: Spin Hoki (50 = 1 putaran)",
                          "Untuk: Skin LEGEND & MYTHIC, emote, suara langka"})
        EXPECT_TRUE(rig.shows(t)) << t;

    // The best stage is set before the dialog opens because its text is made from it. The currency
    // dialog is still open at this point, so the single shade shows that opening one dialog
    // removes the other.
    g.store.data.endless_best = 0;
    rig.ui().open_modes();
    EXPECT_EQ(rig.ui().modal_kind, "modes");
    EXPECT_EQ(count_named(&rig.ui(), "Shade"), 1) << "the currency dialog made way";
    EXPECT_FALSE(rig.shows("MATA UANG"));
    EXPECT_TRUE(rig.shows("Rekor stage 0  \xE2\x80\xA2  level acak tak berujung"));
    EXPECT_TRUE(rig.shows("2-4 pemain  \xE2\x80\xA2  satu WiFi/hotspot yang sama"));
    EXPECT_FALSE(rig.shows("BALAP ONLINE")) << "the online race stays hidden in this build";
    EXPECT_EQ(count_named(rig.ui().find_child("ModalColumn", true), "ModeCard"), 2);
}

TEST(LobbyDialogs, EveryWayOfClosingRebuildsOnce) {
    enum class How { Tutup, Escape, Back };
    for (How how : {How::Tutup, How::Escape, How::Back}) {
        // Three ways of closing times three dialogs give nine runs, each with a fresh rig so that
        // no count carries over.
        for (auto open : {&Interface::open_currency_info, &Interface::open_activities, &Interface::open_modes}) {
            Rig rig;
            Game& g = rig.g();
            g.show_menu();
            (rig.ui().*open)();
            const std::string kind = rig.ui().modal_kind;
            SCOPED_TRACE(kind + " " + std::to_string(static_cast<int>(how)));
            // The count is taken after the dialog has opened, so a rebuild caused by opening is
            // not charged to the closing.
            const int before = rig.ui().rebuild_count();
            if (how == How::Tutup) {
                rig.press("TUTUP");
            } else if (how == How::Escape) {
                InputEvent e = InputEvent::key_event(Key::Escape, true);
                g._input(e);
            } else {
                g._on_back_request();
            }
            // One frame passes before the checks, so a rebuild put off to the next frame is
            // counted too, and a second one would show as before + 2.
            rig.run(1);
            EXPECT_EQ(rig.ui().modal_kind, "");
            EXPECT_EQ(rig.ui().rebuild_count(), before + 1);
            EXPECT_EQ(g.page, "menu");
            EXPECT_EQ(count_named(&rig.ui(), "Shade"), 0);
        }
    }
}

TEST(LobbyDialogs, EntriesLeaveTheDialogBehind) {
    {
        Rig rig;
        rig.g().show_menu();
        rig.ui().open_activities();
        rig.press("PRESTASI");
        EXPECT_EQ(rig.g().page, "statistics");
        EXPECT_EQ(rig.ui().modal_kind, "");
        EXPECT_EQ(count_named(&rig.ui(), "Shade"), 0);
    }
    {
        Rig rig;
        Game& g = rig.g();
        g.show_menu();
        // The count is read before the card is pressed, to show that entering the mode adds
        // exactly one run.
        const int64_t runs = g.store.data.endless_runs;
        rig.ui().open_modes();
        ASSERT_NE(rig.ui().find_child("ModeCard", true), nullptr);
        // find_child() returns the first match, which is the card of the endless mode.
        dynamic_cast<Button*>(rig.ui().find_child("ModeCard", true))->activate();
        EXPECT_EQ(g.level_index, Game::ENDLESS_BASE);
        EXPECT_EQ(g.page, "game");
        EXPECT_EQ(g.store.data.endless_runs, runs + 1);
        EXPECT_EQ(rig.ui().modal_kind, "");
    }
    {
        Rig rig;
        rig.g().show_menu();
        rig.ui().open_modes();
        Node* column = rig.ui().find_child("ModalColumn", true);
        ASSERT_NE(column, nullptr);
        int seen = 0;
        // The second card carries a numbered name, so it is found by position. The && raises seen
        // only for children whose name starts with "ModeCard", and other children of the column do
        // not shift the count.
        for (const auto& c : column->children())
            if (c->name().rfind("ModeCard", 0) == 0 && ++seen == 2) dynamic_cast<Button*>(c.get())->activate();
        EXPECT_EQ(rig.g().page, "coop");
    }
    // The daily offers replace the activities dialog: one shade remains, and
    // closing goes back to the lobby, not to the activities.
    for (const char* entry : {"HADIAH HARIAN", "MISI HARIAN", "SPIN HOKI"}) {
        SCOPED_TRACE(entry);
        Rig rig;
        rig.g().show_menu();
        rig.ui().open_activities();
        rig.press(entry);
        EXPECT_NE(rig.ui().modal_kind, "activities");
        EXPECT_EQ(count_named(&rig.ui(), "Shade"), 1);
        // If the activities dialog were still waiting underneath, closing would bring it back and
        // modal_kind would not be empty.
        rig.ui().close_dialog();
        rig.run(1);
        EXPECT_EQ(rig.ui().modal_kind, "");
        EXPECT_EQ(rig.g().page, "menu");
    }
}

}  // namespace
}  // namespace pz
