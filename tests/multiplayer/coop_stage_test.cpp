// The co-op stage objects against a fake room and hub, and the other
// players' bodies in a real level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/physics_world.hpp"
#include "engine/canvas/sprite_2d.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "heroes/cat_view.hpp"
#include "multiplayer/coop_objects.hpp"
#include "multiplayer/net_coop.hpp"
#include "multiplayer/remote_player.hpp"
#include "play/player.hpp"
#include "shell/play_fixture.hpp"

namespace pz {
namespace {

constexpr double DT = 1.0 / 60.0;

// ---- stage objects -----------------------------------------------------------------------------

// What the objects asked of the room, and the hub's side.
struct FakeStage {
    int my_id = 2;
    std::vector<std::string> asked;
    std::map<int, Vec2> bodies;
    bool playing = true;
    Vec2 hero{100, 560};
    bool on_floor = true;
    std::vector<std::string> toasts;
    double toast_left = 0;
    std::vector<std::string> sounds;
    PhysicsWorld physics;
    CoopObjects objects;

    FakeStage() {
        CoopStageHooks& h = objects.hooks;
        h.my_id = [this] { return my_id; };
        h.request_key = [this] { asked.push_back("key"); };
        h.drop_key = [this] { asked.push_back("drop"); };
        h.deliver_key = [this] { asked.push_back("deliver"); };
        h.report_reached = [this] { asked.push_back("reached"); };
        h.report_button = [this](bool on) { asked.push_back(on ? "button on" : "button off"); };
        h.body_position = [this](int peer, Vec2& at) {
            auto it = bodies.find(peer);
            if (it == bodies.end()) return false;
            at = it->second;
            return true;
        };
        h.hero = [this](Vec2& feet, bool& floor) {
            if (!playing) return false;
            feet = hero;
            floor = on_floor;
            return true;
        };
        h.toast = [this](const std::string& t, double s) {
            toasts.push_back(t);
            toast_left = s;
        };
        h.toast_left = [this] { return toast_left; };
        h.sound = [this](const std::string& s) { sounds.push_back(s); };
        objects.physics = &physics;
        objects.configure(Json::parse(R"({"key": [300, 500], "button": [600, 560, 80], "gate": [800, 400, 40, 160],
                                         "cliffs": [[1000, 300]]})"),
                          {1200, 560});
        objects._enter_tree();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            objects.step(DT);
            toast_left = std::max(0.0, toast_left - DT);
        }
    }
    int count(const std::string& what) const { return static_cast<int>(std::count(asked.begin(), asked.end(), what)); }
};

TEST(CoopObjects, ReadsTheLayoutAndLeavesOutWhatIsMalformed) {
    FakeStage s;
    EXPECT_EQ(s.objects.key_home, Vec2(300, 500));
    EXPECT_EQ(s.objects.button_rect, Rect2(600, 546, 80, 14));
    EXPECT_EQ(s.objects.gate_rect, Rect2(800, 400, 40, 160));
    EXPECT_EQ(s.physics.rect(s.objects.gate_solid()), Rect2(800, 400, 40, 160));
    EXPECT_EQ(s.physics.layer(s.objects.gate_solid()), 1u);

    CoopObjects bad;
    bad.configure(Json::parse(R"({"key": [1, "x"], "button": [600, 560], "gate": [800, 400, 40, null]})"), {});
    EXPECT_FALSE(bad.has_key);
    EXPECT_FALSE(bad.has_button);
    EXPECT_FALSE(bad.has_gate);
    bad.configure(Json::array(), {});  // not even an object
    EXPECT_FALSE(bad.has_key);
}

TEST(CoopObjects, TheButtonCountsFeetOnTheFloorOnly) {
    FakeStage s;
    s.hero = {640, 555};
    s.on_floor = false;  // jumping over it
    s.frames(10);
    EXPECT_TRUE(s.asked.empty());
    s.on_floor = true;
    s.frames(1);
    EXPECT_EQ(s.asked, (std::vector<std::string>{"button on"}));
    s.frames(10);  // a change goes once
    s.hero = {590, 560};  // beside it, not on it
    s.frames(1);
    EXPECT_EQ(s.asked.back(), "button off");
    // 10 px above and 4 px below the button's top still count; sideways does not widen.
    for (auto [y, inside] : {std::pair{536.0, true}, {535.0, false}, {564.0, true}, {565.0, false}}) {
        s.asked.clear();
        s.objects.my_button = false;
        s.hero = {600, y};
        s.frames(10);
        EXPECT_EQ(s.count("button on"), inside ? 1 : 0) << y;
    }
}

TEST(CoopObjects, AnOpenGateStaysOpenAndLetsEveryoneThrough) {
    FakeStage s;
    EXPECT_TRUE(s.physics.is_enabled(s.objects.gate_solid()));
    s.objects.gate_changed(true);
    EXPECT_TRUE(s.physics.is_enabled(s.objects.gate_solid()));  // from the next step on
    s.physics.end_tick();
    EXPECT_FALSE(s.physics.is_enabled(s.objects.gate_solid()));
    EXPECT_EQ(s.toasts, (std::vector<std::string>{"Gerbang terbuka!"}));
    EXPECT_EQ(s.sounds, (std::vector<std::string>{"checkpoint"}));
    s.hero = {300, 300};  // nobody on the button
    s.frames(30);
    s.physics.end_tick();
    EXPECT_FALSE(s.physics.is_enabled(s.objects.gate_solid()));
}

TEST(CoopObjects, TheKeyIsAskedForOnlyAtHomeAndFollowsItsCarrier) {
    FakeStage s;
    s.hero = {300, 540};  // within 44 px of 20 px below the key
    s.frames(60);
    // Unanswered, asked again every 0.25 s, not every frame.
    EXPECT_GE(s.count("key"), 4);
    EXPECT_LE(s.count("key"), 5);
    s.asked.clear();
    // Another player has it: walking over the key does nothing, and it floats over that body.
    s.bodies[3] = {700, 560};
    s.objects.key_changed(3);
    s.frames(30);
    EXPECT_TRUE(s.asked.empty());
    EXPECT_EQ(s.objects.key_pos, Vec2(700, 482));
    // Its body leaves the stage: the key stays where it was last drawn.
    s.bodies.erase(3);
    s.frames(5);
    EXPECT_EQ(s.objects.key_pos, Vec2(700, 482));
    // Home again for everybody, then it is this phone's: over the own hero.
    s.objects.key_changed(0);
    EXPECT_EQ(s.objects.key_pos, s.objects.key_home);
    s.objects.key_changed(2);
    EXPECT_EQ(s.toasts.back(), "Kamu bawa KUNCI! Antar ke pintu.");
    EXPECT_EQ(s.sounds.back(), "star");
    s.hero = {500, 560};
    s.frames(1);
    EXPECT_EQ(s.objects.key_pos, Vec2(500, 482));
}

TEST(CoopObjects, TheCarrierDyingDropsTheKey) {
    FakeStage s;
    s.objects.key_changed(2);
    s.objects.on_player_died();
    EXPECT_EQ(s.asked, (std::vector<std::string>{"drop"}));
    s.asked.clear();
    s.objects.key_changed(0);
    s.objects.on_player_died();  // no longer the carrier: nothing to drop
    EXPECT_TRUE(s.asked.empty());
}

TEST(CoopObjects, TheDoorWithoutTheKeyHintsAndReportsNothing) {
    FakeStage s;
    s.toast_left = 2.0;  // a fresh toast stands
    for (int i = 0; i < 120; ++i) {
        s.objects.on_finish();
        s.frames(1);
    }
    EXPECT_TRUE(s.asked.empty());
    // Only once the standing toast has less than 0.5 s left, then again as each one runs low.
    ASSERT_EQ(s.toasts.size(), 1u);
    EXPECT_EQ(s.toasts[0], "Pintu terkunci. Bawa KUNCI emas ke sini!");
}

TEST(CoopObjects, OneSecondAtTheDoorSendsAFewDeliveriesThenTheArrival) {
    FakeStage s;
    s.objects.key_changed(2);
    s.hero = {1200, 560};
    for (int i = 0; i < 60; ++i) {
        s.objects.on_finish();
        s.frames(1);
    }
    EXPECT_GE(s.count("deliver"), 4);
    EXPECT_LE(s.count("deliver"), 5);
    s.asked.clear();
    s.objects.key_changed(-1);
    EXPECT_EQ(s.toasts.back(), "Pintu terbuka! Semua masuk ke pintu bareng-bareng!");
    // Still standing there: the arrival goes once.
    for (int i = 0; i < 30; ++i) {
        s.objects.on_finish();
        s.frames(1);
    }
    EXPECT_EQ(s.asked, (std::vector<std::string>{"reached"}));
    EXPECT_EQ(s.toasts.back(), "Tunggu teman masuk pintu...");
    // Dying, or walking more than 90 px away, takes it back: it reports again on return.
    s.objects.on_player_died();
    s.objects.on_finish();
    s.hero = {1291, 560};
    s.frames(1);
    s.hero = {1200, 560};
    s.objects.on_finish();
    s.objects.on_finish();
    EXPECT_EQ(s.count("reached"), 3);
    s.objects.reached_changed(1, 2);
    EXPECT_EQ(s.objects.count_text, "1 / 2 di pintu");
}

TEST(CoopObjects, ARestartedStageTakesUpTheRoomsState) {
    NetCoop net;
    net.active = true;
    net.in_game = true;
    net.key_holder = -1;
    net.gate_open = true;
    net.reached_count = 1;
    net.reached_total = 2;
    PhysicsWorld physics;
    CoopObjects objects;
    objects.physics = &physics;
    objects.configure(nullptr, &net, Json::parse(R"({"key": [300, 500], "button": [600, 560, 80], "gate": [800, 400, 40, 160]})"));
    objects._enter_tree();
    EXPECT_EQ(objects.holder, -1);
    EXPECT_TRUE(objects.gate_open);
    EXPECT_FALSE(physics.is_enabled(objects.gate_solid()));
    EXPECT_EQ(objects.count_text, "1 / 2 di pintu");
    // A fresh stage of a room that has heard nothing yet starts from the first state.
    net.key_holder = 0;
    net.gate_open = false;
    net.reached_count = 0;
    CoopObjects fresh;
    fresh.configure(nullptr, &net, Json::object());
    EXPECT_EQ(fresh.holder, 0);
    EXPECT_FALSE(fresh.gate_open);
    EXPECT_TRUE(fresh.count_text.empty());
}

// ---- remote bodies -----------------------------------------------------------------------------

TEST(RemoteBody, GlidesEasedAndJumpsWhenFarOff) {
    // 100 px off at rest: 1 - e^(-16/60) of the way in one tick.
    const Vec2 a = RemotePlayer::step_toward({0, 0}, {100, 0}, DT);
    EXPECT_NEAR(100 - a.x, 76.59, 0.005);
    EXPECT_NEAR(1 - std::exp(-16 * DT), 0.2341, 0.00005);
    // Farther than 260 px it is placed there at once.
    EXPECT_EQ(RemotePlayer::step_toward({0, 0}, {300, 0}, DT), Vec2(300, 0));
    EXPECT_LT(RemotePlayer::step_toward({0, 0}, {260, 0}, DT).x, 100);
    RemotePlayer b;
    b.level_width = 1600;
    EXPECT_EQ(b.clamp_report({-9000, 9000}), Vec2(-512, 2048));
    EXPECT_EQ(b.clamp_report({9000, -9000}), Vec2(2112, -2048));
    b.display_name = "Pipo";
    EXPECT_EQ(b.tag_text(), "Pipo");
    b.holding_key = true;
    EXPECT_EQ(b.tag_text(), "Pipo  [KUNCI]");
}

// A flat level with the own hero and bodies added by the test.
struct BodyRig : testing::PlayRig {
    BodyRig() : PlayRig(Json::array({flat()})) { start(); }
    static Json flat() {
        Json l = testing::small_level();
        l["traps"] = Json::array();
        l["coins"] = Json::array();
        l["platforms"] = Json::array({Json::array({0, 560, 1600, 240})});
        return l;
    }
    RemotePlayer* body(int peer, Vec2 at) {
        auto b = std::make_unique<RemotePlayer>();
        b->peer_id = peer;
        b->display_name = "Pipo";
        b->physics = &g->level_physics->world();
        b->set_position(at);
        return static_cast<RemotePlayer*>(g->world->add_child(std::move(b)));
    }
};

TEST(RemoteBody, StandsIdleFacingRightAndIsASolidOnTheFloorLayer) {
    BodyRig r;
    RemotePlayer* b = r.body(2, {400, 560});
    r.run(10);
    EXPECT_EQ(b->position(), Vec2(400, 560));
    EXPECT_EQ(b->state, "idle");
    EXPECT_EQ(b->facing, 1.0);
    EXPECT_EQ(b->z_index(), 9);
    const PhysicsWorld& w = r.g->level_physics->world();
    EXPECT_EQ(w.rect(b->solid()), Rect2(386, 518, 28, 42));
    EXPECT_EQ(w.layer(b->solid()), 1u);
    EXPECT_EQ(w.mask(b->solid()), 0u);
    ASSERT_NE(b->sprite(), nullptr);
    EXPECT_NEAR(b->sprite()->scale().x, 0.55, 1e-12);
    EXPECT_EQ(b->sprite()->position(), Vec2(0, -44));
    ASSERT_NE(b->view(), nullptr);
    EXPECT_EQ(b->view()->width(), 160);
    EXPECT_EQ(b->view()->height(), 200);
}

TEST(RemoteBody, CarriesARiderLetsAHeroInsideWalkOutAndPassesThroughBodies) {
    BodyRig r;
    ZempPlayer& hero = r.player();
    RemotePlayer* b = r.body(2, {300, 400});
    r.run(2);
    r.place({300, 358});  // on its head
    r.run(20);
    ASSERT_TRUE(hero.is_on_floor());
    // On the body's top (358); the hero's capsule ends 2 px above its feet.
    EXPECT_NEAR(hero.position().y, 360, 0.5);
    // The body walks right at 100 px/s; reports every 0.05 s.
    auto walk = [&](double seconds, double& x) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            if (i % 3 == 0) b->push_state({x, 400}, {100, 0}, 1, "run");
            x += 100 * DT;
            r.run(1);
        }
    };
    double x = 300;
    walk(0.5, x);  // settles into the walk
    const double from = hero.position().x;
    walk(1.0, x);
    EXPECT_NEAR(hero.position().x - from, 100, 2);
    EXPECT_TRUE(hero.is_on_floor());

    // A body that comes onto the hero's place (every racer starts on one
    // spot) leaves the hero standing there, and the hero walks out of it.
    r.place({800, 560});
    RemotePlayer* c = r.body(3, {770, 560});
    c->push_state({800, 560}, {}, -1, "run");
    r.run(30);
    const double ground = hero.position().y;
    EXPECT_TRUE(hero.is_on_floor());
    EXPECT_NEAR(hero.position().x, 800, 0.5);
    r.key(Key::Right, true);
    r.run(30);
    r.key(Key::Right, false);
    r.run(1);
    EXPECT_GT(hero.position().x, 850);
    EXPECT_NEAR(hero.position().y, ground, 0.5);

    // Two bodies share a place without stopping each other.
    RemotePlayer* d = r.body(4, {1200, 560});
    RemotePlayer* e = r.body(5, {1300, 560});
    d->push_state({1300, 560}, {}, 1, "run");
    e->push_state({1200, 560}, {}, -1, "run");
    r.run(60);
    EXPECT_NEAR(d->position().x, 1300, 0.5);
    EXPECT_NEAR(e->position().x, 1200, 0.5);
}

TEST(RemoteBody, RendersAtMost24TimesASecondHoweverFastTheGameDraws) {
    BodyRig r;
    RemotePlayer* b = r.body(2, {400, 560});
    for (double fps : {144.0, 60.0, 30.0}) {
        r.rig->run(1, 1.0 / fps);
        const int before = b->renders;
        r.rig->run(static_cast<int>(fps * 2), 1.0 / fps);
        const double per_second = (b->renders - before) / 2.0;
        EXPECT_LE(per_second, 24.0) << fps;
        EXPECT_GE(per_second, fps >= 48 ? 20.0 : 14.0) << fps;
    }
}

}  // namespace
}  // namespace pz
