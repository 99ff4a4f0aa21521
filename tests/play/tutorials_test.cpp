// Lessons at level starts, with the packaged levels, a fresh record and the
// real hub: which lessons a level teaches, how the dialog carries them, and
// that a confirmed lesson never comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "play/endless_gen.hpp"
#include "play/tutorial_diagram.hpp"
#include "play/tutorials.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

using testing::PlayRig;

// The ordinary game (tutorials on), taken off its start-up road at once.
struct LessonRig {
    PlayRig p{Json(), {}};
    Game& g = *p.g;
    Tutorials& t = *g.tutorials;

    LessonRig() { g.show_menu(); }
    // Starts level `index` and lets its first frames play.
    void start(int index) {
        g.start_level(index);
        p.run(3);
    }
    std::string lesson_text() const {
        auto* l = dynamic_cast<Label*>(g.ui->find_child("LessonText", true));
        return l ? l->text() : "<none>";
    }
    double lesson_size() const {
        auto* l = dynamic_cast<Label*>(g.ui->find_child("LessonText", true));
        return l ? l->font_size() : -1;
    }
    bool diagram() const { return g.ui->find_child("TutorialDiagram", true) != nullptr; }
    void press(const std::string& text) {
        Button* b = g.ui->find_button(text);
        ASSERT_NE(b, nullptr) << "no button " << text;
        b->activate();
    }
    void confirm() {
        press("SIAP, AYO MAIN!");
        p.run(1);
    }
    // Every lesson but those named is confirmed already.
    void seen_all_but(std::vector<std::string> keep) {
        for (const auto& l : Tutorials::LESSONS)
            if (std::find(keep.begin(), keep.end(), l.key) == keep.end()) g.store.data.tutorials.insert(l.key);
    }
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Tutorials, TheFirstLevelsTeachTheirLessons) {
    {
        SCOPED_TRACE("level 1: the controls alone, with the diagram");
        LessonRig r;
        r.start(0);
        EXPECT_TRUE(r.g.paused);
        EXPECT_EQ(r.g.ui->modal_kind, "tutorial");
        EXPECT_EQ(r.t.current_id, "controls");
        EXPECT_EQ(r.t.current_keys, std::vector<std::string>{"controls"});
        EXPECT_TRUE(r.t.current_diagram);
        EXPECT_TRUE(r.p.shows("Cara bermain"));
        EXPECT_EQ(r.lesson_text(), Tutorials::lesson("controls")->text);
        EXPECT_EQ(r.lesson_size(), 26);
        ASSERT_TRUE(r.diagram());
        EXPECT_EQ(dynamic_cast<TutorialDiagram*>(r.g.ui->find_child("TutorialDiagram", true))->mechanic, "controls");
    }
    {
        SCOPED_TRACE("level 2: the controls and the rune gate in one list, no diagram");
        LessonRig r;
        r.start(1);
        EXPECT_EQ(r.t.current_keys, (std::vector<std::string>{"controls", "objective_0"}));
        EXPECT_TRUE(r.p.shows("Sebelum mulai"));
        const std::string text = r.lesson_text();
        EXPECT_EQ(text.rfind("- Cara bermain: ", 0), 0u) << text;
        EXPECT_NE(text.find("\n\n- Rune pembuka gerbang: "), std::string::npos) << text;
        EXPECT_FALSE(r.diagram());
        EXPECT_EQ(r.lesson_size(), 22);
    }
    {
        SCOPED_TRACE("level 10: two reverse zones, one lesson");
        LessonRig r;
        r.start(9);
        EXPECT_EQ(r.t.current_keys, (std::vector<std::string>{"controls", "objective_1", "reverse_control"}));
        EXPECT_EQ(occurrences(r.lesson_text(), "Zona arah terbalik"), 1u);
    }
}

TEST(Tutorials, AConfirmedLessonNeverReturns) {
    LessonRig r;
    Game& g = r.g;
    r.start(0);
    const int writes = r.p.writes;
    r.confirm();
    EXPECT_EQ(g.store.data.tutorials.count("controls"), 1u);
    EXPECT_FALSE(g.paused);
    EXPECT_EQ(g.ui->modal_kind, "");
    EXPECT_FALSE(r.t.has_current());
    EXPECT_TRUE(r.t.current_keys.empty());
    // One queued save, written about 1.2 s later.
    r.p.run_seconds(1.0);
    EXPECT_EQ(r.p.writes, writes);
    r.p.run_seconds(0.4);
    EXPECT_EQ(r.p.writes, writes + 1);
    EXPECT_TRUE(r.p.saved()["tutorials"].value("controls", false));

    // Level 1 again, an endless stage and a co-op stage without specials teach nothing.
    for (int index : {0, Game::ENDLESS_BASE, Game::COOP_BASE}) {
        SCOPED_TRACE(index);
        r.start(index);
        EXPECT_FALSE(g.paused);
        EXPECT_FALSE(r.t.has_current());
    }

    // Endless stage 4 can draw a reverse zone: its lesson shows there, once.
    r.seen_all_but({"reverse_control"});
    uint32_t seed = 1;
    auto has_reverse = [](const Json& level) {
        for (const Json& t : level.value("traps", Json::array()))
            if (json_str(t, "kind") == "reverse_control") return true;
        return false;
    };
    while (seed < 500 && !has_reverse(EndlessGen::generate(4, seed))) ++seed;
    ASSERT_LT(seed, 500u) << "no seed draws a reverse zone at stage 4";
    g.endless_seed = seed;
    r.start(Game::ENDLESS_BASE + 4);
    EXPECT_EQ(r.t.current_id, "reverse_control");
    EXPECT_TRUE(r.p.shows("Zona arah terbalik"));
    r.confirm();
    r.start(Game::ENDLESS_BASE + 4);
    EXPECT_FALSE(r.t.has_current());
}

TEST(Tutorials, RacesAndTheTestHostShowNothing) {
    {
        SCOPED_TRACE("a race");
        LessonRig r;
        r.g._race_start = true;
        r.g.race_mode = true;
        r.start(0);
        r.g._race_start = false;
        EXPECT_FALSE(r.t.enabled);
        EXPECT_FALSE(r.t.has_current());
        EXPECT_NE(r.g.ui->modal_kind, "tutorial");
    }
    {
        SCOPED_TRACE("--test-host");
        PlayRig p;
        p.start(0);
        p.run(3);
        EXPECT_FALSE(p.g->tutorials->enabled);
        EXPECT_FALSE(p.g->tutorials->has_current());
        EXPECT_FALSE(p.g->paused);
    }
}

TEST(Tutorials, ConfirmingResumesThePlayerAsItWasFrozen) {
    {
        LessonRig plain;
        plain.start(0);
        ASSERT_TRUE(plain.t.has_current());
        plain.t.acknowledge();
        EXPECT_FALSE(plain.p.player().frozen);
        EXPECT_TRUE(plain.p.player().is_physics_processing());
    }
    LessonRig r;
    r.start(0);
    ASSERT_TRUE(r.t.has_current());
    EXPECT_TRUE(r.p.player().frozen);
    EXPECT_FALSE(r.p.player().is_physics_processing());
    // Frozen for a reason of its own before the pause: it stays frozen.
    r.g.frozen_before_pause = true;
    r.t.acknowledge();
    EXPECT_FALSE(r.g.paused);
    EXPECT_TRUE(r.p.player().frozen);
    EXPECT_TRUE(r.p.player().is_physics_processing());
    // Without a lesson on screen acknowledge does nothing.
    r.g.pause_game();
    r.t.acknowledge();
    EXPECT_TRUE(r.g.paused);
}

TEST(Tutorials, ARestartLooksAgainARespawnDoesNot) {
    LessonRig r;
    Game& g = r.g;
    r.start(0);
    ASSERT_TRUE(r.t.has_current());
    // A resize rebuilds the page with the pause dialog; resuming from it leaves the lesson unconfirmed.
    g.ui->rebuild();
    r.t.current_id.clear();
    g.resume_game();
    r.p.run(2);
    EXPECT_TRUE(g.store.data.tutorials.empty());
    // "ULANGI" of the pause dialog starts the level clock again: it looks again.
    g.pause_game();
    r.press("ULANGI");
    r.p.run(3);
    EXPECT_EQ(r.t.current_id, "controls");
    r.confirm();
    // Now only the rune lesson is left on level 2; a respawn there looks no more.
    r.start(1);
    ASSERT_EQ(r.t.current_id, "objective_0");
    EXPECT_TRUE(r.t.current_diagram);
    g.store.data.tutorials.erase("controls");  // would be taught again by a new check
    r.t.acknowledge();
    g.kill_player("x");
    r.p.finish_death();
    r.p.run(5);
    EXPECT_FALSE(r.t.has_current());
    EXPECT_FALSE(g.paused);
}

TEST(Tutorials, TheLessonHoldsThroughQuitEscapeAndHazards) {
    LessonRig r;
    Game& g = r.g;
    r.start(0);
    ASSERT_EQ(g.ui->modal_kind, "tutorial");
    // Escape is used up by the lesson.
    r.p.tap_key(Key::Escape);
    r.p.run(1);
    EXPECT_EQ(g.ui->modal_kind, "tutorial");
    EXPECT_TRUE(g.paused);
    // A hazard behind the lesson costs nothing.
    g.kill_player("x");
    EXPECT_EQ(g.lives, Game::MAX_LIVES);
    // A quit over it, then "BATAL": the same lesson again.
    g.request_quit();
    EXPECT_EQ(g.ui->modal_kind, "quit");
    r.press("BATAL");
    EXPECT_EQ(g.ui->modal_kind, "tutorial");
    EXPECT_TRUE(g.paused);
    EXPECT_TRUE(r.p.shows("Cara bermain"));
    EXPECT_TRUE(r.diagram());
    r.confirm();
    EXPECT_FALSE(g.paused);
}

TEST(Tutorials, KeysAndSavedMarksTheTableDoesNotKnow) {
    // A key without a lesson is left out of the list.
    bool diagram = true;
    const auto text = Tutorials::lesson_text({"controls", "no_such_lesson", "boss"}, diagram);
    EXPECT_FALSE(diagram);
    EXPECT_EQ(occurrences(text[1], "- "), 2u) << text[1];
    EXPECT_EQ(Tutorials::lesson("no_such_lesson"), nullptr);
    // Unknown saved marks are kept, and the known ones still count.
    LessonRig r;
    r.g.store.data.tutorials = {"jump", "controls"};
    r.start(0);
    EXPECT_FALSE(r.t.has_current());
    r.g.store.queue_save();
    r.p.run_seconds(1.5);
    EXPECT_TRUE(r.p.saved()["tutorials"].value("jump", false));
}

}  // namespace
}  // namespace pz
