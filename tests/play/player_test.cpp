// The player body in scripted ticks with exact figures: jumps, coyote time
// and the jump buffer, running and braking, landings, deaths, celebrations,
// the frame step's timers and respawns.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/physics_world_node.hpp"
#include "play/player.hpp"

namespace pz {
namespace {

// Drives the player body by hand and compares its state with exact numbers. Level separates the
// two clocks the body lives on: tick runs a physics step, which moves the body and counts coyote
// time and the jump buffer, while frame runs the frame step, which counts reactions, squash,
// footsteps and the death. A test that runs one without the other shows which clock a value
// belongs to. Signals and sound hooks are recorded in Level's counters and lists. The last tests
// put the body into a real SceneTree to check input order and drawing between ticks.
constexpr double DT = 1.0 / 60.0;

// A level without a tree: the player's tick, then the world's end of tick,
// as the tree runs them.
struct Level {
    // Declared before player so that it is destroyed after it; the player keeps a pointer to this
    // world.
    PhysicsWorld world;
    ZempPlayer player;
    std::vector<std::string> deaths;
    std::vector<double> pitches;
    int landed = 0, jumped = 0, steps = 0;

    // The handlers capture this, so a Level has to stay where it was built and must not be copied
    // or moved.
    Level() {
        player.set_physics_world(&world);
        player.died.connect([this](std::string reason) { deaths.push_back(reason); });
        player.landed.connect([this] { ++landed; });
        player.jumped.connect([this] { ++jumped; });
        player.voice = [this](double pitch) { pitches.push_back(pitch); };
        player.step_sound = [this] { ++steps; };
    }
    void tick() {
        player._physics_process(DT);
        world.end_tick();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // Runs no physics: the body does not move and its floor state stays as the last tick left it.
    void frame(double dt) { player._process(dt); }
    // Ground from y 560 and the player standing on it, its landing done.
    void stand(double x = 500, Rect2 ground = {0, 560, 3000, 200}) {
        world.add_static(ground);
        // Resting feet lie 2 px below the ground's top, because the capsule ends 2 px above the
        // body's position. Ground at 560 gives 562.
        player.reset_at({x, ground.top() + 2});
        // The first tick finds the floor, the second is the one that starts on it and handles the
        // landing. With one tick was_on_floor would still be false.
        ticks(2);
        ASSERT_TRUE(player.is_on_floor());
        ASSERT_TRUE(player.was_on_floor());
        // Drops the landing counted just now, so tests count from zero.
        landed = jumped = 0;
    }
};

// ---- jumps ------------------------------------------------------------------------

struct ApexCase {
    const char* what;
    bool held;
    double rise;
};

TEST(PlayerJump, TapAndHeldJumpsReachTheirApexTickByTick) {
    // Tick by tick, with gravity added before the move: a held jump rises
    // 129.7 px (the continuous figure would be 124.3), a tap 43.3 px.
    for (ApexCase c : {ApexCase{"tap", false, 43.3}, ApexCase{"held", true, 129.7}}) {
        SCOPED_TRACE(c.what);
        Level l;
        l.stand();
        // y grows downward, so the highest point is the smallest y and the rise is start - top.
        const double start = l.player.position().y;
        l.player.jump_held = c.held;
        l.player.request_jump();
        l.tick();
        EXPECT_EQ(l.jumped, 1);
        // The take-off tick adds no gravity. A released button already costs 4760 / 60 = 79.33 on
        // that tick, so a tap leaves at -570.67.
        EXPECT_EQ(l.player.velocity.y, c.held ? -650.0 : -650.0 + 4760.0 / 60.0);
        double top = l.player.position().y;
        for (int i = 0; i < 120 && !l.player.is_on_floor(); ++i) {
            l.tick();
            top = std::min(top, l.player.position().y);
        }
        // Held, the speed falls by 1700 / 60 = 28.33 a tick from 650, and the 23 rising ticks add
        // up to 7781.7 / 60 = 129.7 px. A tap rises at 570.67, 463, 355.33, 247.67 and then loses
        // gravity alone, in all 2598 / 60 = 43.3 px.
        EXPECT_NEAR(start - top, c.rise, 0.3);
        EXPECT_TRUE(l.player.is_on_floor());
        // The button is still held in the second case, yet touching down starts no new jump: a
        // jump needs a request, not a held button.
        EXPECT_EQ(l.jumped, 1);
    }
}

TEST(PlayerJump, AJumpStretchesAndLaunchesTheFigure) {
    Level l;
    l.stand();
    l.player.request_jump();
    l.player.jump_held = true;
    l.tick();
    EXPECT_EQ(l.player.squash(), -0.7);
    EXPECT_EQ(l.player.launch(), 0.07);
    EXPECT_EQ(l.player.figure_squash(), 0.55);  // posed compressed while launching
    // The jump uses up both timers, otherwise the next tick could jump again on the same request.
    EXPECT_EQ(l.player.coyote(), 0.0);
    EXPECT_EQ(l.player.jump_buffer(), 0.0);
    l.frame(0.05);
    EXPECT_NEAR(l.player.squash(), -0.4, 1e-12);  // decays by 6 a second
    EXPECT_NEAR(l.player.launch(), 0.02, 1e-12);
    l.frame(0.05);
    // 0.02 s was left and the step takes 0.05; the timer stops at exactly zero. From here
    // figure_squash shows the real squash again.
    EXPECT_EQ(l.player.launch(), 0.0);
    EXPECT_NEAR(l.player.figure_squash(), -0.1, 1e-12);
    l.frame(0.05);
    // The third step could take 0.3 from a remaining 0.1, so the stretch must stop at zero and not
    // turn into a squash.
    EXPECT_EQ(l.player.squash(), 0.0);
}

TEST(PlayerJump, FallSpeedNeverPassesTheCap) {
    Level l;
    // High enough that 180 ticks at up to 17.5 px end well above y 1300, below which the body dies
    // and its speed is cleared.
    l.player.reset_at({500, -3000});
    double fastest = 0;
    for (int i = 0; i < 180; ++i) {
        l.tick();
        fastest = std::max(fastest, l.player.velocity.y);
        ASSERT_LE(l.player.velocity.y, 1050.0);
    }
    EXPECT_EQ(fastest, 1050.0);
}

struct CoyoteCase {
    // Counted from 1, where tick 1 is the first that starts with the body off the floor.
    int request_before_airborne_tick;
    bool jumps;
};

TEST(PlayerJump, CoyoteTimeAllowsAJumpUntilTheSixthAirborneTick) {
    // Coyote time is 0.11 s, or 6.6 ticks. On the sixth airborne tick 0.11 - 0.1 = 0.01 s remains,
    // on the seventh nothing does.
    for (CoyoteCase c : {CoyoteCase{1, true}, CoyoteCase{6, true}, CoyoteCase{7, false}}) {
        SCOPED_TRACE(testing::Message() << "request before airborne tick " << c.request_before_airborne_tick);
        Level l;
        l.stand(470, {0, 560, 500, 200});  // a ledge at x 500 over a deep drop
        int airborne = 0, jumped_on = 0;
        for (int i = 0; i < 60 && airborne < 20; ++i) {
            l.player.axis = 1.0;
            l.player.jump_held = true;
            if (!l.player.is_on_floor()) {
                // Counted before the tick runs, so airborne is the number of the tick about to
                // happen and the request lands just ahead of it.
                ++airborne;
                if (airborne == c.request_before_airborne_tick) l.player.request_jump();
            }
            int before = l.jumped;
            l.tick();
            if (l.jumped > before) jumped_on = airborne;
        }
        EXPECT_EQ(l.jumped, c.jumps ? 1 : 0);
        if (c.jumps) {
            EXPECT_EQ(jumped_on, c.request_before_airborne_tick);
        }
    }
}

struct BufferCase {
    int ticks_before_landing;
    bool jumps_on_landing;
};

TEST(PlayerJump, ABufferedRequestJumpsOnTheFirstFloorTick) {
    // Find the first floor tick of a drop onto the ground.
    auto first_floor_tick = [] {
        Level l;
        l.world.add_static({0, 560, 3000, 200});
        l.player.reset_at({500, 300});
        for (int t = 0; t < 200; ++t) {
            if (l.player.is_on_floor()) return t;
            l.tick();
        }
        return -1;
    };
    const int floor_tick = first_floor_tick();
    // Rejects the -1 and makes sure that the earliest request, 8 ticks before the floor tick, has
    // a tick to fall on.
    ASSERT_GT(floor_tick, 10);
    // The buffer holds 0.14 s, or 8.4 ticks, and the floor tick itself counts. A request 7 ticks
    // ahead has used 8 ticks and has 0.0067 s left; one 8 ticks ahead has used 9 and is gone.
    for (BufferCase c : {BufferCase{1, true}, BufferCase{7, true}, BufferCase{8, false}}) {
        SCOPED_TRACE(testing::Message() << "request " << c.ticks_before_landing << " ticks before the floor tick");
        Level l;
        l.world.add_static({0, 560, 3000, 200});
        l.player.reset_at({500, 300});
        int jumped_at = -1;
        // The drop repeats the one measured above from the same start, so floor_tick holds here
        // too as long as the request does nothing in the air.
        for (int t = 0; t < floor_tick + 10; ++t) {
            if (t == floor_tick - c.ticks_before_landing) l.player.request_jump();
            int before = l.jumped;
            l.tick();
            if (l.jumped > before && jumped_at < 0) jumped_at = t;
        }
        EXPECT_EQ(jumped_at, c.jumps_on_landing ? floor_tick : -1);
    }
}

TEST(PlayerJump, TheReleaseClipCutsEveryRiseEvenInLowGravity) {
    struct ClipCase {
        const char* what;
        bool held;
        double gravity_scale;
        bool in_air;
        double vy_before, vy_after;
    };
    // What a rise loses per tick while the button is up: 79.33 px/s. Gravity comes on top in the
    // air, 28.33 at full scale, so -470 becomes -362.33. gravity_scale halves the gravity part but
    // not the clip.
    const double clip = 4760.0 / 60.0;
    // The clip brings a rise down to 240 and no further: -250 + 79.33 would be -170.67, but the
    // result is -240. At -200 there is nothing to cut.
    const ClipCase cases[] = {
        {"a spring on the floor, released", false, 1.0, false, -830, -830 + clip},
        {"a spring on the floor, held", true, 1.0, false, -830, -830},
        {"a stomp bounce in the air", false, 1.0, true, -470, -470 + 1700.0 / 60 + clip},
        {"low gravity clips at the full rate", false, 0.5, true, -470, -470 + 850.0 / 60 + clip},
        {"the clip stops at -240", false, 1.0, false, -250, -240},
        {"a slow rise is not clipped", false, 1.0, false, -200, -200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level l;
        if (c.in_air) {
            l.player.reset_at({500, 300});
            l.tick();
        } else {
            l.stand();
        }
        l.player.jump_held = c.held;
        l.player.gravity_scale = c.gravity_scale;
        // Written after the set-up ticks, the way a spring or a stomp sets the speed from outside;
        // no jump request is involved.
        l.player.velocity.y = c.vy_before;
        l.tick();
        EXPECT_NEAR(l.player.velocity.y, c.vy_after, 1e-9);
    }
}

// ---- running ------------------------------------------------------------------------

TEST(PlayerRun, SensitivityScalesTheRateWithinItsClamp) {
    struct SensCase {
        double sensitivity, vx;
    };
    // The base gain is 40 px/s per tick. Sensitivity is held between 0.7 and 1.3, so 2.0 gives the
    // same 52 as 1.3, and 0.5 the same 28 as 0.7.
    for (SensCase c : {SensCase{2.0, 52}, SensCase{1.3, 52}, SensCase{1.0, 40}, SensCase{0.7, 28}, SensCase{0.5, 28}}) {
        SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity);
        Level l;
        l.stand();
        l.player.sensitivity = c.sensitivity;
        l.player.axis = 1.0;
        l.tick();
        EXPECT_NEAR(l.player.velocity.x, c.vx, 1e-9);
    }
}

TEST(PlayerRun, ReleasingBrakesAndTurningAccelerates) {
    struct BrakeCase {
        const char* what;
        double axis;
        double per_tick;
    };
    // A stick at 0.01 counts as released and brakes by 50 a tick. At -0.03 it counts as pushed and
    // gains the full 40, not a share of it.
    for (BrakeCase c : {BrakeCase{"released", 0.0, -50}, BrakeCase{"inside the dead zone", 0.01, -50},
                        BrakeCase{"turning", -1.0, -40}, BrakeCase{"turning gently", -0.03, -40}}) {
        SCOPED_TRACE(c.what);
        Level l;
        l.stand();
        l.player.velocity.x = 320;
        // Three ticks leave at least 170 px/s, so the braking never reaches zero and each step
        // shows its full size.
        for (int i = 1; i <= 3; ++i) {
            l.player.axis = c.axis;
            l.tick();
            EXPECT_NEAR(l.player.velocity.x, 320 + i * c.per_tick, 1e-9);
        }
    }
}

TEST(PlayerRun, FacingFollowsTheStickPastItsDeadZoneAndReverseControlsSwapBoth) {
    struct FacingCase {
        const char* what;
        double axis;
        bool reverse;
        double facing;
        double vx_sign;
    };
    // Moving and turning have separate thresholds: -0.03 moves the body but keeps it facing right,
    // -0.06 does both. Reversed controls flip the stick before either is worked out.
    const FacingCase cases[] = {
        {"left", -1.0, false, -1.0, -1},
        {"a nudge left moves but does not turn", -0.03, false, 1.0, -1},
        {"just past the turn threshold", -0.06, false, -1.0, -1},
        {"right while reversed goes left", 1.0, true, -1.0, -1},
        {"left while reversed goes right", -1.0, true, 1.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level l;
        l.stand();
        ASSERT_EQ(l.player.facing(), 1.0);
        l.player.reverse_controls = c.reverse;
        l.player.axis = c.axis;
        l.tick();
        EXPECT_EQ(l.player.facing(), c.facing);
        EXPECT_EQ(signd(l.player.velocity.x), c.vx_sign);
        // The position is checked along with the speed, so the input must take effect within the
        // same tick.
        EXPECT_EQ(signd(l.player.position().x - 500), c.vx_sign);
    }
}

TEST(PlayerRun, OutOfRangeInputIsBounded) {
    Level l;
    l.stand();
    // Without a bound on the stick the top speed would scale with it; 60 ticks are far more than
    // the 8 needed to reach 320.
    l.player.axis = 40.0;
    l.ticks(60);
    EXPECT_EQ(l.player.velocity.x, 320.0);
    l.player.axis = std::nan("");
    l.player.sensitivity = std::nan("");
    l.tick();
    // 320 - 50 is one tick of braking. It also shows that the NaN sensitivity did not spread into
    // the speed, as NaN equals nothing.
    EXPECT_EQ(l.player.velocity.x, 270.0);  // a broken stick reads as released
}

// ---- landings ---------------------------------------------------------------------

TEST(PlayerLanding, LandedNeedsMoreThanAShortHop) {
    struct HopCase {
        double height;  // above the resting height
        int airborne_ticks;
        int landed;
    };
    // Gravity moves a falling body 0.47, 1.42, 2.83 and 4.72 px in total over its first four
    // ticks. A 1 px drop thus ends on tick 2, too short to count as a landing, and a 4 px drop on
    // tick 4, which counts.
    for (HopCase c : {HopCase{1, 2, 0}, HopCase{4, 4, 1}}) {
        SCOPED_TRACE(testing::Message() << c.height << " px drop");
        Level l;
        l.world.add_static({0, 560, 3000, 200});
        l.player.reset_at({500, 562 - c.height});
        int airborne = 0;
        while (!l.player.is_on_floor() && airborne < 20) {
            ++airborne;
            l.tick();
        }
        EXPECT_EQ(airborne, c.airborne_ticks);
        l.tick();  // the first floor tick
        EXPECT_EQ(l.landed, c.landed);
        // More ticks on the floor must neither report a late landing nor repeat the first one.
        l.ticks(10);
        EXPECT_EQ(l.landed, c.landed);
        EXPECT_EQ(l.player.position().y, 562);
    }
}

TEST(PlayerLanding, SquashGrowsWithThePeakFall) {
    struct SquashCase {
        double fall_speed, squash;
    };
    // The figures fit 0.55 + speed / 1000 with a ceiling of 1.35: 300 gives 0.85, 560 gives 1.11,
    // and 800 and above stay at 1.35.
    for (SquashCase c : {SquashCase{300, 0.85}, SquashCase{560, 1.11}, SquashCase{800, 1.35}, SquashCase{1000, 1.35}}) {
        SCOPED_TRACE(testing::Message() << "falling at " << c.fall_speed);
        Level l;
        l.world.add_static({0, 560, 3000, 200});
        l.player.reset_at({500, 400});
        l.player.gravity_scale = 0.0;  // a steady fall at exactly this speed
        l.player.velocity.y = c.fall_speed;
        while (!l.player.is_on_floor()) l.tick();
        // Touching the floor does not squash yet. The landing is worked out on the tick that
        // starts on the floor, which also clears the peak for the next fall.
        l.tick();
        EXPECT_NEAR(l.player.squash(), c.squash, 1e-12);
        EXPECT_EQ(l.player.peak_fall(), 0.0);
    }
}

TEST(PlayerLanding, ALongFastFallTumblesAndLandsIntoARecovery) {
    Level l;
    l.world.add_static({0, 560, 3000, 200});
    l.player.reset_at({500, -200});
    int ticks_in_air = 0;
    while (!l.player.is_tumbling()) {
        l.tick();
        ++ticks_in_air;
        // Keeps the loop finite if the tumble never starts.
        ASSERT_LT(ticks_in_air, 60);
    }
    EXPECT_GT(l.player.air_time(), 0.5);
    EXPECT_EQ(l.player.move_state(), ZempPlayer::MoveState::Tumbling);
    EXPECT_EQ(l.player.pose_state(), "tumble");
    while (!l.player.is_on_floor()) l.tick();
    // The first floor tick turns the tumble into the recovery and sets the squash to its ceiling.
    l.tick();
    EXPECT_FALSE(l.player.is_tumbling());
    EXPECT_EQ(l.player.recover_time(), 0.45);
    EXPECT_EQ(l.player.squash(), 1.35);
    EXPECT_EQ(l.landed, 1);
    EXPECT_EQ(l.player.pose_state(), "recover");
    // Eight steps take 0.40 of the 0.45 s, the ninth takes the rest.
    for (int i = 0; i < 8; ++i) l.frame(0.05);
    EXPECT_GT(l.player.recover_time(), 0.0);
    l.frame(0.05);
    EXPECT_NEAR(l.player.recover_time(), 0.0, 1e-12);
}

// ---- held bodies -------------------------------------------------------------------------

TEST(PlayerHeld, FrozenOrDyingTicksStopTheBodyAndKeepItsTimers) {
    Level l;
    l.stand();
    // Has to come before frozen is set, because a frozen body drops requests.
    l.player.request_jump();
    l.player.frozen = true;
    l.player.velocity = {200, -830};  // a spring under a frozen body does nothing
    const Vec2 at = l.player.position();
    l.ticks(5);
    EXPECT_EQ(l.player.velocity, Vec2(0, 0));
    EXPECT_EQ(l.player.position(), at);
    // Still the full 0.14 s after five ticks: a held tick clears the speed but counts down neither
    // the buffer nor the coyote time.
    EXPECT_EQ(l.player.jump_buffer(), 0.14);
    EXPECT_EQ(l.player.coyote(), 0.11);
    EXPECT_EQ(l.player.move_state(), ZempPlayer::MoveState::Held);
    EXPECT_EQ(l.player.life_state(), ZempPlayer::LifeState::Frozen);
    l.player.frozen = false;  // the request made before the pause still jumps
    l.player.jump_held = true;
    l.tick();
    EXPECT_EQ(l.jumped, 1);
    EXPECT_EQ(l.player.velocity.y, -650);

    // A fresh body for the opposite case, where the request arrives during the hold and must leave
    // no trace afterwards.
    Level d;
    d.stand();
    d.player.frozen = true;
    d.player.request_jump();  // dropped, not kept
    EXPECT_EQ(d.player.jump_buffer(), 0.0);
    // Unfrozen first so that the second dropped request is down to the death.
    d.player.frozen = false;
    d.player.die("Kena duri!");
    d.player.request_jump();
    EXPECT_EQ(d.player.jump_buffer(), 0.0);
    d.player.velocity = {0, -470};
    d.tick();
    EXPECT_EQ(d.player.velocity, Vec2(0, 0));
    EXPECT_EQ(d.jumped, 0);
}

TEST(PlayerHeld, AHeldBodyIsNotCarriedByItsFloor) {
    Level l;
    SolidId lift = l.world.add_animatable({0, 560, 1000, 40});
    l.player.reset_at({500, 562});
    l.ticks(2);
    ASSERT_TRUE(l.player.is_on_floor());
    l.player.frozen = true;
    for (int i = 0; i < 10; ++i) {
        // The floor moves ahead of the body's tick, so a free body is carried on that same tick.
        l.world.move_by(lift, {3, 0});
        l.tick();
    }
    EXPECT_EQ(l.player.position(), Vec2(500, 562));
    l.player.frozen = false;
    for (int i = 0; i < 10; ++i) {
        l.world.move_by(lift, {3, 0});
        l.tick();
    }
    // Ten free ticks at 3 px make 30. The 30 px the floor slid during the freeze are not caught
    // up, or the body would be at 560.
    EXPECT_EQ(l.player.position(), Vec2(530, 562));
}

// ---- death and celebration ----------------------------------------------------------------

TEST(PlayerDeath, DiedIsReportedOnceFromTheFrameStepAndARespawnThereTakesAtOnce) {
    Level l;
    l.stand();
    double opacity_at_report = -1;
    bool dying_in_handler = false;
    // A second handler beside the recording one in Level. It reads the state before reset_at wipes
    // it, since both values belong to the dying body.
    l.player.died.connect([&](std::string) {
        opacity_at_report = l.player.sprite_opacity();
        dying_in_handler = l.player.is_dying();
        l.player.reset_at({100, 562});  // the hub respawns inside the emission
    });
    l.player.die("Kena duri!");
    EXPECT_TRUE(l.player.frozen);
    EXPECT_EQ(l.player.death_count, 1);
    EXPECT_EQ(l.pitches, std::vector<double>{0.78});
    EXPECT_EQ(l.player.pose_state(), "death");
    l.ticks(30);  // ticks count nothing while dying
    // Death time belongs to the frame step, so 30 physics ticks leave it at zero.
    EXPECT_EQ(l.player.death_time(), 0.0);
    // The death is still unreported at 0.24 s and is reported by the step that reaches 0.36 s.
    l.frame(0.12);
    l.frame(0.12);
    EXPECT_TRUE(l.deaths.empty());
    EXPECT_EQ(l.player.life_state(), ZempPlayer::LifeState::Dying);
    l.frame(0.12);
    ASSERT_EQ(l.deaths, std::vector<std::string>{"Kena duri!"});
    EXPECT_TRUE(dying_in_handler);
    // The figure fades as it dies: 0.28 is 1 - 2 * 0.36.
    EXPECT_NEAR(opacity_at_report, 0.28, 1e-9);
    // The rest of that frame step already saw a living body.
    EXPECT_FALSE(l.player.is_dying());
    EXPECT_EQ(l.player.sprite_opacity(), 1.0);
    EXPECT_NE(l.player.pose_state(), "death");
    // The drawn position has to jump with the respawn too, or the figure would show for a while at
    // the place of death.
    EXPECT_EQ(l.player.CanvasItem::position(), Vec2(100, 562));
    // Another 1.2 s of frames would bring a second report if the respawn had left the old death
    // running.
    for (int i = 0; i < 10; ++i) l.frame(0.12);
    EXPECT_EQ(l.deaths.size(), 1u);
}

TEST(PlayerDeath, AReportedDeathWithoutARespawnStaysDead) {
    Level l;
    l.stand();
    l.player.die();
    // Half a second, well past the report, and no handler here calls reset_at. The body then waits
    // in Dead, where a further die neither counts nor reports.
    for (int i = 0; i < 30; ++i) l.frame(DT);
    EXPECT_EQ(l.deaths, std::vector<std::string>{""});
    EXPECT_EQ(l.player.life_state(), ZempPlayer::LifeState::Dead);
    l.player.die("again");
    for (int i = 0; i < 30; ++i) l.frame(DT);
    EXPECT_EQ(l.deaths.size(), 1u);
    EXPECT_EQ(l.player.death_count, 1);
}

TEST(PlayerDeath, BelowTheDeepFallLineTheBodyDiesByItself) {
    Level l;
    l.player.reset_at({500, 1200});
    // Physics ticks alone start this death. Falling the 100 px from 1200 to the line takes about
    // 21 ticks, so 60 is ample.
    for (int i = 0; i < 60 && !l.player.is_dying(); ++i) l.tick();
    ASSERT_TRUE(l.player.is_dying());
    EXPECT_GT(l.player.position().y, 1300);
    EXPECT_EQ(l.player.death_reason(), "Jatuh ke jurang!");
    EXPECT_EQ(l.player.death_count, 1);
    EXPECT_EQ(l.player.velocity, Vec2(0, 0));
}

TEST(PlayerDeath, DieAndCelebrateExcludeEachOther) {
    Level l;
    l.stand();
    // Whichever comes first wins: a trap after the finish costs no life, and a finish after a
    // death neither plays the voice nor ends the dying.
    l.player.celebrate();
    EXPECT_EQ(l.pitches, std::vector<double>{1.0});
    l.player.die("late trap");
    EXPECT_FALSE(l.player.is_dying());
    EXPECT_EQ(l.player.death_count, 0);
    EXPECT_EQ(l.player.life_state(), ZempPlayer::LifeState::Celebrating);
    EXPECT_EQ(l.player.pose_state(), "win");

    Level d;
    d.stand();
    d.player.die("first");
    d.player.celebrate();
    d.player.die("second");
    EXPECT_FALSE(d.player.is_celebrating());
    EXPECT_EQ(d.player.death_count, 1);
    EXPECT_EQ(d.player.death_reason(), "first");
    EXPECT_EQ(d.pitches, std::vector<double>{0.78});
}

TEST(PlayerDeath, TheVoiceRespectsItsCooldownExceptForDeathAndFinish) {
    Level l;
    l.stand();
    l.player.surprise();
    l.player.surprise();  // within 0.9 s: shows again, stays silent
    EXPECT_EQ(l.pitches, std::vector<double>{1.25});
    EXPECT_EQ(l.player.surprise_time(), 0.65);
    l.player.die();       // a death right after a surprise still speaks
    EXPECT_EQ(l.pitches, (std::vector<double>{1.25, 0.78}));
    // The respawn clears the death, without which celebrate would be ignored. It does not clear
    // the voice's cooldown, so the next line still tests speaking through it.
    l.player.reset_at({500, 562});
    l.player.celebrate();  // and so does a finish
    EXPECT_EQ(l.pitches, (std::vector<double>{1.25, 0.78, 1.0}));
    // 0.95 s outlasts the 0.9 s cooldown, so the cooldown is no longer what would keep the next
    // surprise silent.
    l.frame(0.95);
    l.player.voice = nullptr;
    l.player.surprise();   // no hook: nothing to call
    EXPECT_EQ(l.pitches.size(), 3u);
}

TEST(PlayerDeath, AngerStartsWithTheRespawnAfterTheThirdDeath) {
    Level l;
    l.stand();
    // Anger is decided inside reset_at from the death count, so a respawn is needed for it to
    // start at all.
    l.player.died.connect([&](std::string) { l.player.reset_at({500, 562}); });
    std::vector<double> anger;
    for (int death = 1; death <= 4; ++death) {
        l.player.die();
        // Stops on the frame that respawns the body, before later frames could count the anger
        // down. anger[2] is therefore the full time after the third death.
        for (int i = 0; i < 30 && l.player.is_dying(); ++i) l.frame(DT);
        anger.push_back(l.player.anger_time());
    }
    EXPECT_EQ(anger[0], 0.0);
    EXPECT_EQ(anger[1], 0.0);
    EXPECT_NEAR(anger[2], 2.2, 1e-12);
    EXPECT_NEAR(anger[3], 2.2, 1e-12);
}

// ---- the frame step -----------------------------------------------------------------------

TEST(PlayerFrame, ReactionTimesCountDownInTheFrameStep) {
    struct TimerCase {
        const char* what;
        double seconds;
        // Plain function pointers, so the lambdas in the table must not capture anything.
        double (*read)(const ZempPlayer&);
        void (*start)(ZempPlayer&);
        const char* pose;
    };
    const TimerCase cases[] = {
        {"surprise", 0.65, [](const ZempPlayer& p) { return p.surprise_time(); }, [](ZempPlayer& p) { p.surprise(); },
         "surprise"},
        {"a named pose by default", 1.2, [](const ZempPlayer& p) { return p.pose_time(); },
         [](ZempPlayer& p) { p.play_pose("hello"); }, "hello"},
        {"anger", 2.2, [](const ZempPlayer& p) { return p.anger_time(); },
         [](ZempPlayer& p) {
             // Anger has no call of its own; three deaths on record and a respawn start it.
             p.death_count = 3;
             p.reset_at(p.position());
         },
         "angry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level l;
        l.stand();
        c.start(l.player);
        // These ticks also settle the body on the floor again after the anger case's reset_at, so
        // the pose is not that of a fall.
        l.ticks(3);  // physics ticks count none of them
        EXPECT_NEAR(c.read(l.player), c.seconds, 1e-12);
        EXPECT_EQ(l.player.pose_state(), c.pose);
        // Rounded because a quotient such as 0.65 / 0.05 may come out just under 13, and a plain
        // cast would then lose a frame.
        int frames = static_cast<int>(std::lround(c.seconds / 0.05));
        for (int i = 0; i < frames - 1; ++i) l.frame(0.05);
        EXPECT_NEAR(c.read(l.player), 0.05, 1e-9);
        l.frame(0.05);
        EXPECT_LE(c.read(l.player), 1e-9);
        // Repeated subtraction can leave a tiny remainder, so one more step is needed before the
        // timer is compared with exactly zero.
        l.frame(0.05);
        EXPECT_EQ(c.read(l.player), 0.0);
        EXPECT_EQ(l.player.pose_state(), "idle");
    }
}

TEST(PlayerFrame, PoseStatesFollowTheirOrder) {
    Level l;
    l.stand();
    l.player.play_pose("hello", 1.1);
    EXPECT_EQ(l.player.pose_state(), "hello");
    l.player.axis = 1.0;
    l.ticks(2);  // 80 px/s: running hides the emote
    EXPECT_EQ(l.player.pose_state(), "run");
    l.player.axis = 0.0;
    // Braking takes 50 a tick, so 80 goes to 30 and then to 0. No frame step runs in this test, so
    // the emote's 1.1 s stay whole and it can show again.
    l.ticks(2);  // stopped before the time ran out: it shows again
    EXPECT_EQ(l.player.pose_state(), "hello");
    l.player.velocity.y = -500;
    // Held so that the release clip does not cut the rise.
    l.player.jump_held = true;
    l.tick();
    EXPECT_EQ(l.player.pose_state(), "jump");
    // The jump tick left the body 8.3 px up and this one drops it about 3.8, so it is still in the
    // air when the pose is read.
    l.player.velocity.y = 200;
    l.tick();
    EXPECT_EQ(l.player.pose_state(), "fall");
}

TEST(PlayerFrame, FootstepsPaceTheRunOnTheFloorOnly) {
    Level l;
    l.stand();
    // Standing must not use up the wait: it stays at 0.05 s, so a run that starts later still
    // waits that long for its first step.
    l.frame(0.025);  // standing: the next step waits 0.05 s
    l.player.velocity.x = 320;
    l.player.axis = 1.0;
    l.tick();
    l.frame(0.025);
    EXPECT_EQ(l.steps, 0);
    l.frame(0.025);
    EXPECT_EQ(l.steps, 1);  // 0.05 s after running started
    // Ten steps make 0.25 s, just short of the 0.27 s between footsteps at full speed.
    for (int i = 0; i < 10; ++i) l.frame(0.025);
    EXPECT_EQ(l.steps, 1);
    l.frame(0.025);          // 0.275 s later: the next step at 0.27
    EXPECT_EQ(l.steps, 2);
    l.player.velocity.y = -600;
    l.player.jump_held = true;
    l.tick();                // in the air
    for (int i = 0; i < 20; ++i) l.frame(0.025);
    EXPECT_EQ(l.steps, 2);
    // In the air the wait goes back to 0.05 s, as when standing, so the first step after landing
    // comes quickly.
    EXPECT_EQ(l.player.step_time(), 0.05);
}

// ---- respawn ----------------------------------------------------------------------------------

// Every number the body keeps, by name.
std::map<std::string, double> numbers(const ZempPlayer& p) {
    // Flags are stored as 0 or 1 so that one loop can compare them all. A new field on the body is
    // covered by the respawn tests once it is listed here.
    return {
        {"velocity.x", p.velocity.x}, {"velocity.y", p.velocity.y}, {"axis", p.axis},
        {"jump_held", p.jump_held}, {"frozen", p.frozen}, {"reverse_controls", p.reverse_controls},
        {"gravity_scale", p.gravity_scale}, {"sensitivity", p.sensitivity}, {"death_count", double(p.death_count)},
        {"dying", p.is_dying()}, {"death_time", p.death_time()}, {"death_emitted", p.death_emitted()},
        {"celebrating", p.is_celebrating()}, {"coyote", p.coyote()}, {"jump_buffer", p.jump_buffer()},
        {"squash", p.squash()}, {"was_on_floor", p.was_on_floor()}, {"surprise_time", p.surprise_time()},
        {"anger_time", p.anger_time()}, {"air_time", p.air_time()}, {"peak_fall", p.peak_fall()},
        {"tumble", p.is_tumbling()}, {"recover_time", p.recover_time()}, {"launch", p.launch()},
        {"pose_time", p.pose_time()}, {"facing", p.facing()}, {"voice_cd", p.voice_cooldown()},
        {"time", p.time()}, {"tint.g", p.modulate().g}, {"visible", p.is_visible()},
    };
}

// What reset_at sets; everything else in numbers() must stay as it was.
std::map<std::string, double> reset_values(int death_count) {
    // The names must match those in numbers exactly; a name that is not found there is never
    // compared. death_count is absent because a respawn keeps it, and the anger depends on it.
    return {
        {"velocity.x", 0}, {"velocity.y", 0}, {"axis", 0}, {"jump_held", 0}, {"frozen", 0},
        {"reverse_controls", 0}, {"gravity_scale", 1}, {"dying", 0}, {"death_time", 0}, {"death_emitted", 0},
        {"celebrating", 0}, {"coyote", 0}, {"jump_buffer", 0}, {"squash", 0}, {"was_on_floor", 0},
        {"surprise_time", 0}, {"anger_time", death_count >= 3 ? 2.2 : 0.0}, {"air_time", 0}, {"tint.g", 1},
        {"visible", 1},
    };
}

// Takes a snapshot, resets, and checks every number against either its reset value or its old one.
// The caller should first move the fields off their defaults, or a kept value and a reset one look
// the same.
void expect_reset(ZempPlayer& p, Vec2 point) {
    const auto before = numbers(p);
    const std::string pose = p.pose_name();
    p.reset_at(point);
    const auto after = numbers(p);
    const auto reset = reset_values(p.death_count);
    for (const auto& [name, value] : after) {
        SCOPED_TRACE(name);
        auto r = reset.find(name);
        EXPECT_EQ(value, r != reset.end() ? r->second : before.at(name));
    }
    EXPECT_EQ(p.pose_name(), pose);
    EXPECT_EQ(p.position(), point);
    // Fraction 0 is the start of the glide between ticks, so the previous position must have moved
    // as well.
    EXPECT_EQ(p.draw_position(0.0), point);
    EXPECT_EQ(p.CanvasItem::position(), point);
    // The floor is not assumed even at a resting height; the next tick has to find it.
    EXPECT_FALSE(p.is_on_floor());
}

TEST(PlayerRespawn, ResetAtRestoresItsListAndLeavesTheRest) {
    {
        SCOPED_TRACE("standing with a jump queued");
        Level l;
        // Gives the body's running time a value other than zero, so that losing it in the reset
        // would show.
        l.frame(0.3);
        l.stand();
        l.player.axis = -1.0;
        l.tick();  // faces left
        l.player.play_pose("hello", 5.0);
        l.player.surprise();
        // Placed ahead of frozen below, since a frozen body would drop the request and leave the
        // buffer empty.
        l.player.request_jump();
        l.player.axis = 0.7;
        l.player.jump_held = true;
        l.player.reverse_controls = true;
        l.player.gravity_scale = 0.5;
        l.player.sensitivity = 1.2;
        l.player.frozen = true;
        // From three deaths on the reset starts the anger, so this case expects 2.2 s while the
        // other two expect none.
        l.player.death_count = 3;
        l.player.set_modulate(Color(1, 0.3f, 0.3f, 1));
        l.player.hide();
        ASSERT_TRUE(l.player.was_on_floor());
        expect_reset(l.player, {100, 562});
    }
    {
        SCOPED_TRACE("tumbling after a jump");
        Level l;
        l.stand();
        l.player.velocity.y = 1050;  // a hard landing first: recovery and squash
        l.player.reset_at({500, 300});
        // The drop of 262 px ends on tick 33, after 0.55 s, so 40 ticks also take in the floor
        // tick that starts the recovery.
        l.ticks(40);
        ASSERT_GT(l.player.recover_time(), 0.0);
        l.player.jump_held = true;
        l.player.request_jump();
        l.tick();
        ASSERT_EQ(l.player.launch(), 0.07);
        // Moves the body without the clearing that reset_at does, and gives it room to fall for 50
        // ticks.
        l.player.set_position({500, -2000});
        l.ticks(50);
        ASSERT_TRUE(l.player.is_tumbling());
        expect_reset(l.player, {200, 562});
    }
    {
        SCOPED_TRACE("after a reported death");
        Level l;
        l.stand();
        l.player.celebrate();
        // Ends the celebration, during which die would be ignored.
        l.player.reset_at({500, 562});
        l.player.die("x");
        // No handler respawns the body, so it stays dead with the report flag set, and the reset
        // has to clear that flag.
        for (int i = 0; i < 30; ++i) l.frame(DT);
        ASSERT_TRUE(l.player.death_emitted());
        expect_reset(l.player, {300, 562});
    }
}

// ---- in the tree --------------------------------------------------------------------------

// Stands in for the hub: its tick runs before the body's and writes the input.
class FakeHub : public Node {
public:
    // Not owned; null until the test has added the player, and the tick skips the input as long as
    // it is.
    ZempPlayer* player = nullptr;
    double stick = 0.0;
    FakeHub() : Node("Game") { set_physics_process(true); }
    void _physics_process(double) override {
        // Fed on every tick, so a change to stick reaches the body on the next one without further
        // calls.
        if (player) player->feed({stick, false, false});
    }
};

TEST(PlayerInTree, FindsItsWorldTakesTheHubsInputAndDrawsBetweenTicks) {
    FakeClock clock;
    SceneTree tree(clock);
    auto* hub = tree.root()->add<FakeHub>();
    auto* world_node = hub->add<Node>("World");
    // Added ahead of the player, which looks for its physics world in the tree around it and
    // already has it when the check below runs.
    auto* physics = world_node->add<PhysicsWorldNode>();
    physics->world().add_static({0, 560, 3000, 200});
    auto* player = world_node->add<ZempPlayer>();
    hub->player = player;
    EXPECT_EQ(player->physics_world(), &physics->world());
    EXPECT_EQ(player->name(), "Player");
    EXPECT_EQ(player->z_index(), 10);
    player->reset_at({500, 562});
    tree.step(DT);
    tree.step(DT);
    ASSERT_TRUE(player->is_on_floor());
    hub->stick = 1.0;
    tree.step(DT);
    EXPECT_NEAR(player->velocity.x, 40, 1e-9);  // moved on the tick its input was written
    for (int i = 0; i < 30; ++i) tree.step(DT);
    const Vec2 last = player->position();
    // The drawn figure lies between the last two tick positions. Half a tick in, it is still
    // behind the body's real position, hence the smaller x.
    tree.step(DT * 0.5);  // half a tick: no tick runs, the figure glides on
    const double f = tree.interpolation_fraction();
    ASSERT_NEAR(f, 0.5, 1e-6);
    EXPECT_EQ(player->position(), last);
    EXPECT_EQ(player->CanvasItem::position(), player->draw_position(f));
    EXPECT_LT(player->CanvasItem::position().x, last.x);
    player->teleport({1500, 562});
    EXPECT_EQ(player->CanvasItem::position(), Vec2(1500, 562));
    // Brings the fraction to three quarters, still without a tick. A teleport that moved just one
    // end of the glide would show the figure sliding in from the old place.
    tree.step(DT * 0.25);
    EXPECT_EQ(player->CanvasItem::position(), Vec2(1500, 562));
}

TEST(PlayerBody, CollidesWithLayerOneOnlyAndOffersItsBox) {
    Level l;
    // Layer 4 shares no bit with the body's mask of 1, so the fall ends on the lower floor and not
    // at 502.
    l.world.add_static({0, 500, 3000, 20}, 4);  // not a level solid: fallen through
    l.world.add_static({0, 560, 3000, 200}, 1);
    l.player.reset_at({500, 400});
    l.ticks(60);
    EXPECT_EQ(l.player.position().y, 562);
    // This box is 26 px wide and reaches down to the feet at 562. The collision capsule checked
    // below is 28 px wide and ends at 560, so the two are not interchangeable.
    EXPECT_EQ(l.player.body_box(), Rect2(487, 520, 26, 42));
    EXPECT_EQ(l.player.body().collision_layer, 2u);
    EXPECT_EQ(l.player.body().collision_mask, 1u);
    Rect2 b = l.player.body().shape.bounds(l.player.position());
    EXPECT_EQ(b, Rect2(486, 518, 28, 42));  // the capsule: x -14..14, y -44..-2
}

}  // namespace
}  // namespace pz
