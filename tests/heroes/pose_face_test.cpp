// Posing and the face without a display: the signs of the poses from global
// positions, springs and spins, calm mode, and the blink and glance rhythm
// from a seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math.hpp"
#include "hero_fixture.hpp"

namespace pz {
namespace {

// The figures here show the primitive face: a classic skin is built under
// "--legacy-models" (otherwise it wears its face rig, tested on its own).
std::unique_ptr<AnimalModel> built(int id, const Outfit& clothes = {}) {
    // Hero skins are built with the arguments as they are. For the others the guard object below
    // lives until the figure is finished, so the flag covers the whole build and nothing after it.
    if (id >= AnimalModel::FIRST_HERO_SKIN) return test::built(id, clothes);
    test::HeroArgs args({"--legacy-models"});
    return test::built(id, clothes);
}

// A point in the arm's own space, 0.36 below the shoulder pivot, given for the arm on the +x side.
const glm::vec3 PAW{0.05f, -0.36f, 0.04f};

// Mirrors x for arm 0 and takes the point through the arm's transforms, so the tests judge where
// the paw ends up and not which sign an angle has.
glm::vec3 paw(const AnimalModel& m, int i) {
    glm::vec3 p = PAW;
    p.x = i == 0 ? -PAW.x : PAW.x;
    return m.arms[size_t(i)]->to_global(p);
}

// Poses are driven by springs that carry over from call to call, so a pose is reached by running
// it for a while. Forty frames are two thirds of a second.
void run(AnimalModel& m, const std::string& state, int frames, double t0 = 0.0, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) m.pose(t0 + i * dt, state, 0.0, 0.0, dt);
}

TEST(PoseSigns, HelloWavesTheSidePlusArmAboveItsShoulder) {
    for (int id : {0, 18, 30}) {
        SCOPED_TRACE(id);
        auto m = built(id);
        run(*m, "hello", 40);
        const glm::vec3 s1 = m->arms[1]->global_position(), s0 = m->arms[0]->global_position();
        // In the figure's space y grows upward, unlike in the level, so above the shoulder means a
        // larger y.
        EXPECT_GE(paw(*m, 1).y - s1.y, 0.2f);
        EXPECT_GT(paw(*m, 1).x, 0.0f) << "on the +x side";
        EXPECT_LT(paw(*m, 0).y, s0.y);
    }
}

TEST(PoseSigns, JumpSpreadsBothPawsOutward) {
    auto idle = built(0), jump = built(0);
    run(*idle, "idle", 40);
    run(*jump, "jump", 40);
    // Arm 0 lies on the -x side, so absolute values make outward positive for both arms.
    for (int i : {0, 1}) EXPECT_GE(std::abs(paw(*jump, i).x) - std::abs(paw(*idle, i).x), 0.12f) << i;
}

TEST(PoseSigns, RunLiftsTheFeetInTurn) {
    auto m = built(36);
    // The resting heights are read before the first pose, while the feet are still where the build
    // put them.
    const float rest0 = m->feet[0]->position().y, rest1 = m->feet[1]->position().y;
    int lift0 = 0, lift1 = 0, both = 0;
    for (int i = 0; i < 120; ++i) {
        m->pose(i / 60.0, "run", 0, 0, 1.0 / 60);
        // A foot counts as lifted only when it is more than 0.05 above its rest, so small
        // movements near the ground do not count as both feet being up.
        const bool up0 = m->feet[0]->position().y - rest0 > 0.05f, up1 = m->feet[1]->position().y - rest1 > 0.05f;
        lift0 += up0;
        lift1 += up1;
        both += up0 && up1;
    }
    EXPECT_GT(lift0, 10);
    EXPECT_GT(lift1, 10);
    EXPECT_EQ(both, 0) << "never both feet up at once";
}

TEST(PoseSigns, ZuzuWinPumpsTheFistHigh) {
    test::HeroArgs legacy({"--legacy-models"});  // the primitive paw
    // The helper adds the flag only below the first hero skin, so this test sets it itself and
    // keeps the guard alive through the build.
    auto m = built(24);
    run(*m, "win", 40);
    EXPECT_GE(paw(*m, 1).y - m->arms[1]->global_position().y, 0.25f);
}

TEST(PoseSigns, DeathTurnsTheRigAndTurnsBackByAtMostHalfATurn) {
    auto m = built(0);
    std::vector<float> yaws;
    for (int i = 0; i < 90; ++i) {
        m->pose(i / 60.0, "death", 0, 0, 1.0 / 60);
        yaws.push_back(m->rig->rotation().y);
    }
    double moved = 0;
    // Each step is wrapped to the short way round: from 3.1 to -3.1 counts as about 0.08 and not
    // as 6.2. Without this, a jump at the wrap would pass for real turning.
    for (size_t i = 1; i < yaws.size(); ++i) moved += std::abs(wrapd(double(yaws[i]) - yaws[i - 1], -PI, PI));
    EXPECT_GT(moved, 5.0) << "the rig keeps turning";
    const float at_end = m->rig->rotation().y;
    double back = 0;
    float prev = at_end;
    for (int i = 0; i < 240; ++i) {
        // Time goes on from 1.5 s, where the 90 death frames ended.
        m->pose(1.5 + i / 60.0, "idle", 0, 0, 1.0 / 60);
        // Signed and not wrapped, so the sum is the rig's net way from the end of the death to its
        // rest. Unwinding whole turns would push it beyond pi.
        back += m->rig->rotation().y - prev;
        prev = m->rig->rotation().y;
    }
    EXPECT_LE(std::abs(back), PI + 1e-3);
    EXPECT_NEAR(m->rig->rotation().y, -0.18, 0.05) << "settles at the rest turn";
}

TEST(PoseSprings, SubStepsAndWrappedSpin) {
    AnimalModel m;
    // The springs need no built figure. They are kept by name, and the first call under a name
    // sets its value.
    EXPECT_EQ(m._sp("k", 2.0, 0.05, 100, 10), 2.0) << "a new spring starts at its target";
    // Three sub-steps of a 0.05 s call, by hand.
    double p = 2.0, v = 0.0;
    // The call's 0.05 s is split into steps of about 0.0167 s.
    const double h = 0.05 / 3;
    for (int i = 0; i < 3; ++i) {
        // The speed is updated first and the position then uses the new speed. The first step
        // gives v = -200 * 0.0167 = -3.33 and p = 2 - 0.056 = 1.944; the other order would miss
        // the 1e-12 tolerance.
        v += ((0.0 - p) * 100 - v * 10) * h;
        p += v * h;
    }
    EXPECT_NEAR(m._sp("k", 0.0, 0.05, 100, 10), p, 1e-12);
    EXPECT_NEAR(m._spv("k"), v, 1e-12);
    EXPECT_EQ(m._spv("none"), 0.0);
    // A spin beyond pi is shown wrapped; the wrap jump leaves no velocity.
    EXPECT_NEAR(m._spin(3.0, 0.02), 3.0, 1e-12);
    // 3.3 lies past pi and is shown as about -2.98.
    EXPECT_NEAR(m._spin(3.3, 0.02), 3.3 - 2 * PI, 1e-12);
    EXPECT_EQ(m._spv("spin"), 0.0) << "the jump across the wrap is not a speed";
    // The two terms of 2 pi cancel, so the input is 3.4, shown as about -2.88.
    EXPECT_NEAR(m._spin(3.4 - 2 * PI + 2 * PI, 0.02), 3.4 - 2 * PI, 1e-12);
    // Both values now lie on the same side of the wrap, so the speed is real again: 0.1 in 0.02 s
    // is 5 per second.
    EXPECT_NEAR(m._spv("spin"), 0.1 / 0.02, 1e-9);
}

TEST(PoseStates, CardOnAPlainFigureIsIdleAndTapStatesLackTheActs) {
    // Zuzu's wave act at t where (t + 0.7 * 24) mod 6 is inside the act.
    const double t = 4.5 - std::fmod(0.7 * 24, 6.0) + 6.0;
    // With id 24 the offset is 16.8, so t comes to 5.7 and (5.7 + 16.8) mod 6 is 4.5.
    auto idle = built(24), card = built(24), tap = built(24);
    // Counts down so that the last pose falls exactly on t, after a run-up of 1.5 s in which the
    // springs can follow the act.
    for (int i = 90; i >= 0; --i) {
        idle->pose(t - i / 60.0, "idle");
        card->pose(t - i / 60.0, "card");
        tap->pose(t - i / 60.0, "zuzu_tap");
    }
    EXPECT_FLOAT_EQ(idle->arms[1]->rotation().z, card->arms[1]->rotation().z);
    EXPECT_GT(idle->arms[1]->rotation().z, 2.0f) << "the act raised the arm";
    EXPECT_LT(tap->arms[1]->rotation().z, 0.5f) << "no act in a tap state";
}

TEST(PoseStates, DeltaClampAndNonFiniteInputs) {
    // Four fresh figures, one pose each: a delta of 0 must match 0.001 and a delta of 1.0 must
    // match 0.05, the two ends of the accepted range.
    auto a = built(30), b = built(30), c = built(30), d = built(30);
    a->pose(0.3, "run", 0, 0, 0.0);
    b->pose(0.3, "run", 0, 0, 0.001);
    c->pose(0.3, "run", 0, 0, 1.0);
    d->pose(0.3, "run", 0, 0, 0.05);
    EXPECT_EQ(a->rig->position().y, b->rig->position().y);
    EXPECT_EQ(c->rig->position().y, d->rig->position().y);
    auto e = built(30);
    // Time, both pose values and the delta are all unusable here. One NaN let into a spring would
    // stay there and spoil each later pose.
    e->pose(NAN, "run", NAN, INFINITY, NAN);
    for (const Pivot* p : {e->rig, e->head, e->arms[0], e->feet[1], e->tail}) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(p->rotation()[k]));
            EXPECT_TRUE(std::isfinite(p->position()[k]));
            EXPECT_TRUE(std::isfinite(p->scale()[k]));
        }
    }
}

TEST(PoseStates, CalmCutsBounceAndHeadButNotTheArms) {
    auto full = built(0), calm = built(0);
    const double t = 0.37;
    full->pose(t, "win");
    // The switch is static and so shared by all figures. It is turned off again right after the
    // one pose, before any check, so that it cannot leak into other tests.
    AnimalModel::calm = true;
    calm->pose(t, "win");
    AnimalModel::calm = false;
    // Fresh springs show their targets: the bounce is cut to 30 %, the arms stay whole.
    EXPECT_NEAR(calm->rig->position().y, 0.3 * full->rig->position().y, 1e-6);
    EXPECT_NEAR(calm->head->rotation().z, 0.3 * full->head->rotation().z, 1e-6);
    EXPECT_FLOAT_EQ(calm->arms[1]->rotation().z, full->arms[1]->rotation().z);
}

TEST(PoseStates, WingsFlapDirectlyAndTheEffectGroupTurns) {
    auto m = built(29, {{"wings", "fairy"}});
    ASSERT_EQ(m->wing_pivots.size(), 2u);
    ASSERT_NE(m->fx_node, nullptr);
    const double t = 0.8;
    m->pose(t, "run");
    // The wings follow the time directly, without a spring, so a single pose is exact: 0.24 *
    // sin(7.2) is about 0.19.
    const double flap = 0.24 * std::sin(9 * t);
    EXPECT_NEAR(m->wing_pivots[0]->rotation().y, -(0.22 + flap), 1e-6);
    EXPECT_NEAR(m->wing_pivots[1]->rotation().z, 0.55 * flap, 1e-6);
    EXPECT_NEAR(m->fx_node->rotation().y, 0.9 * t, 1e-6);
    EXPECT_NEAR(m->fx_node->position().y, 0.05 * std::sin(2.2 * t), 1e-6);
    // The same moment in another state: the roll drops to zero in one call, which a sprung value
    // would not do.
    m->pose(t, "death");
    EXPECT_EQ(m->wing_pivots[1]->rotation().z, 0.0f);
}

// ---- the face -------------------------------------------------------------------------------

TEST(Face, BlinksAndGlancesKeepTheirRhythmOverTenThousandSeconds) {
    auto m = built(1);
    // A fixed seed makes the shares measured below repeat from run to run.
    m->rng.seed(2024);
    const double dt = 1.0 / 30;
    std::vector<double> starts;
    std::vector<int> lengths;
    int glances = 0, choices = 0;
    double prev_blink = m->_blink_t, prev_glance_t = m->_glance_t;
    int run_len = 0;
    for (int i = 0; i < 300000; ++i) {
        const double t = i * dt;
        m->pose(t, "idle", 0, 0, dt);
        // The timers run down between events, so a rise from one frame to the next marks a new
        // start.
        if (m->_blink_t > prev_blink) starts.push_back(t);
        // The frame on which the timer runs out is counted too. 0.13 s is 3.9 steps of 1/30 s, so
        // a blink measures a whole number of steps near that, within one step.
        if (m->_blink_t > 0 || (prev_blink > 0 && m->_blink_t <= 0)) ++run_len;
        if (m->_blink_t <= 0 && run_len > 0) {
            lengths.push_back(run_len);
            run_len = 0;
        }
        if (m->_glance_t > prev_glance_t) {
            ++choices;
            // A zero glance is also a choice, to look straight ahead; only the others add to the
            // count.
            glances += m->_glance != glm::vec2(0.0f);
        }
        prev_blink = m->_blink_t;
        prev_glance_t = m->_glance_t;
    }
    // With gaps of at most 4.6 s, 10,000 s hold about 2,170 blinks or more.
    ASSERT_GT(starts.size(), 2000u);
    for (int len : lengths) EXPECT_NEAR(len * dt, 0.13, dt + 1e-9) << "a blink holds the lid shut for 0.13 s";
    int doubles = 0;
    for (size_t i = 1; i < starts.size(); ++i) {
        const double gap = starts[i] - starts[i - 1];
        // A gap of about 0.28 s is the second half of a double blink; any other must lie in the
        // normal range. Both allow one step of rounding.
        if (std::abs(gap - 0.28) <= dt + 1e-9) ++doubles;
        else EXPECT_TRUE(gap >= 1.8 - dt - 1e-9 && gap <= 4.6 + dt + 1e-9) << gap;
    }
    const double share = double(doubles) / double(starts.size() - 1);
    EXPECT_NEAR(share, 0.18, 0.02);
    EXPECT_NEAR(double(glances) / choices, 0.7, 0.03);
}

TEST(Face, ABlinkClosesTheLids) {
    auto m = built(1);
    // Makes a blink due by the first pose without waiting for the random rhythm; the second pose
    // then looks at the lids inside it.
    m->_next_blink = 0.01;
    m->pose(0.1, "idle", 0, 0, 1.0 / 30);
    m->pose(0.13, "idle", 0, 0, 1.0 / 30);
    EXPECT_GT(m->_face.lid, 0.8);
    EXPECT_TRUE(m->lids[0].pivot->is_visible());
    EXPECT_FALSE(m->look_nodes[0]->is_visible()) << "the iris hides behind a shut lid";

}

TEST(Face, StateExpressionsAndMoods) {
    struct Case {
        int skin;
        const char* state;
        const char* mouth;
        bool arcs;
    };
    for (const Case c : {Case{0, "run", "grin", false}, Case{0, "jump", "open", false}, Case{0, "fall", "o", false},
                         Case{0, "win", "wide", true}, Case{0, "death", "o", false}, Case{34, "run", "grin", false},
                         Case{31, "angry", "grin", false}}) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.skin));
        auto m = built(c.skin);
        for (int i = 0; i < 30; ++i) m->pose(i / 30.0, c.state, 0, 0, 1.0 / 30);
        EXPECT_EQ(m->_mouth_now, c.mouth);
        // The remembered name alone would not prove that the mouth is shown, so the node is
        // checked as well. at() throws if the figure has no such mouth.
        EXPECT_TRUE(m->mouths.at(c.mouth)->is_visible());
        EXPECT_EQ(m->happy_arcs[0]->is_visible(), c.arcs);
        EXPECT_EQ(m->happy_arcs[1]->is_visible(), c.arcs);
    }
    // Smug idle lifts one brow and drops the other; a run cancels it.
    auto smug = built(33);
    ASSERT_EQ(smug->mood, "smug");
    for (int i = 0; i < 60; ++i) smug->pose(i / 30.0, "idle", 0, 0, 1.0 / 30);
    EXPECT_GT(smug->brow_pivots[1]->position().y - smug->brow_pivots[0]->position().y, 0.04f);
    // The time goes on from 2 s, where the 60 idle steps of 1/30 s ended, so the brows level out
    // from the smug pose and not from a fresh one.
    for (int i = 0; i < 60; ++i) smug->pose(2 + i / 30.0, "run", 0, 0, 1.0 / 30);
    EXPECT_NEAR(smug->brow_pivots[1]->position().y, smug->brow_pivots[0]->position().y, 1e-4);
}

TEST(Face, SleepyKoalaHalfClosesItsLids) {
    // The cat is the control: posed alike, it must keep its lids open.
    auto koala = built(23), cat = built(1);
    for (int i = 0; i < 30; ++i) {
        koala->_next_blink = cat->_next_blink = 100;  // no blinks in the way
        koala->pose(i / 30.0, "idle", 0, 0, 1.0 / 30);
        cat->pose(i / 30.0, "idle", 0, 0, 1.0 / 30);
    }
    EXPECT_NEAR(koala->_face.lid, 0.55, 0.02);
    EXPECT_NEAR(koala->_face.tilt, -0.08, 0.01);
    EXPECT_LT(cat->_face.lid, 0.05);
}

TEST(Face, DucksHaveNoMouthToChange) {
    auto duck = built(20);
    // Jump opens the mouth of other figures, so it would reach for one here; with no mouths the
    // current name has to stay empty.
    for (int i = 0; i < 10; ++i) duck->pose(i / 30.0, "jump", 0, 0, 1.0 / 30);
    EXPECT_TRUE(duck->mouths.empty());
    EXPECT_EQ(duck->_mouth_now, "");
}

}  // namespace
}  // namespace pz
