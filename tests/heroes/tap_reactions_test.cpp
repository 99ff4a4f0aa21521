// Tap reactions: the cycle, dropped taps, the reduced-motion scale, the
// resting last frame and the face windows, for every scheduler class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "heroes/dodi_cute_model.hpp"
#include "heroes/dodi_tap_reactions.hpp"
#include "heroes/dudi_tap_reactions.hpp"
#include "engine/core/math.hpp"
#include "heroes/hero_fixture.hpp"
#include "heroes/legacy_face.hpp"
#include "heroes/ruv_tap_reactions.hpp"
#include "heroes/viva_tap_reactions.hpp"
#include "heroes/zuzu_tap_reactions.hpp"

namespace pz {
namespace {

// Runs the tap schedulers on real figures through prepare_face, pose and apply, in that order, and
// checks what apply lays over the pose. Since the pose moves the same joints, the tests take their
// values between pose and apply and compare only the difference. A table pairs a skin with its
// scheduler and the state name handed to pose. The first tests run over that whole table; the
// later ones check single classes against timings, or against formulas in u, the fraction of a
// reaction's duration that has passed.
struct Family {
    const char* name;
    int skin;
    const char* state;
    // Gives a new scheduler with its cycle at the start, held by the base class so that one test
    // body can drive them all.
    std::function<std::unique_ptr<ZuzuReactions>()> make;
};

// Skin 3 is a classic figure, but it runs on Zuzu's scheduler and state name.
const Family FAMILIES[] = {
    {"zuzu", 25, "zuzu_tap", [] { return std::make_unique<ZuzuReactions>(); }},
    {"classic", 3, "zuzu_tap", [] { return std::make_unique<ZuzuReactions>(); }},
    {"dudi", 31, "dudi_tap", [] { return std::make_unique<DudiReactions>(); }},
    {"ruv", 37, "ruv_tap", [] { return std::make_unique<RuvReactions>(); }},
    {"dodi", 43, "dodi_tap", [] { return std::make_unique<DodiReactions>(); }},
    {"viva", 49, "viva_tap", [] { return std::make_unique<VivaReactions>(); }},
};

// One reacting frame as the preview runs it; returns the rig, head and arm 0 rotations + rig position.
glm::vec3 frame(ZuzuReactions& r, AnimalModel& f, const char* state, double t, double dt, bool reduced,
                glm::vec3* head = nullptr, glm::vec3* arm = nullptr, glm::vec3* rig_scale = nullptr) {
    // This comes first because it moves the reaction's clock on by dt and sets the figure's blink
    // fields before the pose runs with the same dt.
    r.prepare_face(f, dt);
    const std::string mood = f.mood;
    // The happy mood is lent to the pose only. It is put back before apply, so the figure's own
    // mood is what apply and the next frame find.
    f.mood = "happy";
    f.pose(t, state, 0.0, 0.0, dt);
    f.mood = mood;
    // Taken after the pose and before apply: if the pose rolls the head by 0.05 and apply adds
    // -0.13, the caller gets -0.13.
    const glm::vec3 rest_head = f.head->rotation(), rest_arm = f.arms[0]->rotation(), rest_rig = f.rig->position();
    const glm::vec3 rest_scale = f.rig->scale();
    r.apply(f, reduced);
    if (head) *head = f.head->rotation() - rest_head;
    if (arm) *arm = f.arms[0]->rotation() - rest_arm;
    // Scale is compared as a ratio, so 1 on an axis means that the reaction left it alone.
    if (rig_scale) *rig_scale = f.rig->scale() / rest_scale;
    return f.rig->position() - rest_rig;
}

TEST(TapReactions, TapsCycleAndATapDuringOneIsDropped) {
    for (const Family& fam : FAMILIES) {
        SCOPED_TRACE(fam.name);
        auto r = fam.make();
        test::HeroArgs args;
        auto fig = test::built(fam.skin);
        std::vector<int> played;
        for (int tap = 0; tap < 4; ++tap) {
            ASSERT_TRUE(r->start());
            played.push_back(r->index);
            double t = 0;
            // At most 60 frames, one second, are run. A reaction that is still active by then
            // fails the check after the loop.
            for (int i = 0; i < 60 && r->active; ++i, t += 1.0 / 60) {
                // Frame 18 is at 18 / 60 = 0.3 s. The refused tap must not move the cycle on
                // either, or the list of played reactions would skip a number.
                if (i == 18) EXPECT_FALSE(r->start()) << "a tap 0.3 s in is dropped";
                frame(*r, *fig, fam.state, t, 1.0 / 60, false);
            }
            EXPECT_FALSE(r->active);
            EXPECT_EQ(r->index, -1);
        }
        EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 0}));
        auto fresh = fam.make();
        EXPECT_TRUE(fresh->start(1));
        EXPECT_EQ(fresh->index, 1);
        fresh->cancel();
        EXPECT_TRUE(fresh->start());
        EXPECT_EQ(fresh->index, 2) << "a requested reaction moves the cycle on";
        fresh->cancel();
        // After reaction 2 the cycle would go on with 0, so a 2 here can only come from the
        // argument 9 being cut to the last reaction.
        EXPECT_TRUE(fresh->start(9));
        EXPECT_EQ(fresh->index, 2) << "clamped";
    }
}

TEST(TapReactions, ReducedMotionScalesTheBodyButNotTheSmile) {
    for (const Family& fam : FAMILIES) {
        for (int reaction = 0; reaction < 3; ++reaction) {
            SCOPED_TRACE(std::string(fam.name) + " " + std::to_string(reaction));
            test::HeroArgs args;
            glm::vec3 full_head, soft_head, full_arm, soft_arm;
            std::string full_mouth, soft_mouth;
            glm::vec3 brow_full, brow_soft;
            for (bool reduced : {false, true}) {
                // Both passes get their own figure and scheduler, so no clock, blink or face state
                // carries over from the full pass to the reduced one.
                auto fig = test::built(fam.skin);
                auto r = fam.make();
                r->start(reaction);
                glm::vec3 head, arm;
                // The middle of the reaction, in one step (the body moves as in idle; t fixed).
                frame(*r, *fig, fam.state, 0.0, ZuzuReactions::DURATIONS[size_t(reaction)] * 0.45, reduced, &head, &arm);
                (reduced ? soft_head : full_head) = head;
                (reduced ? soft_arm : full_arm) = arm;
                (reduced ? soft_mouth : full_mouth) = fig->_mouth_now;
            }
            for (int k = 0; k < 3; ++k) {
                // Reduced motion keeps 22 % of each offset: a head roll of 0.10 becomes 0.022. The
                // mouth is compared unscaled further down, because the smile is not treated as
                // motion.
                EXPECT_NEAR(soft_head[k], full_head[k] * 0.22, 1e-3 + 1e-6) << k;
                EXPECT_NEAR(soft_arm[k], full_arm[k] * 0.22, 1e-3) << k;
            }
            EXPECT_EQ(soft_mouth, full_mouth);
        }
    }
}

TEST(TapReactions, TheLastFrameRestsAndShowsTheRestingMouth) {
    for (const Family& fam : FAMILIES) {
        SCOPED_TRACE(fam.name);
        test::HeroArgs args;
        for (int reaction = 0; reaction < 3; ++reaction) {
            auto fig = test::built(fam.skin);
            auto r = fam.make();
            r->start(reaction);
            glm::vec3 head, arm, scale;
            // One step of 5 s lands far beyond the end of any reaction. The offsets must come out
            // as nothing there instead of running on past the end of their curves.
            const glm::vec3 lift = frame(*r, *fig, fam.state, 0.0, 5.0, false, &head, &arm, &scale);
            EXPECT_FALSE(r->active);
            EXPECT_NEAR(glm::length(lift), 0.0f, 1e-5);
            EXPECT_NEAR(glm::length(head), 0.0f, 1e-5);
            EXPECT_NEAR(glm::length(arm), 0.0f, 1e-5);
            EXPECT_NEAR(glm::length(scale - glm::vec3(1.0f)), 0.0f, 1e-5);
            EXPECT_EQ(fig->_mouth_now, fig->base_mouth);
        }
    }
}

TEST(TapReactions, BaseBlinkWindowAndDodiWink) {
    test::HeroArgs args;
    auto fig = test::built(25);
    ZuzuReactions r;
    r.start(0);
    // No blink is running, but an ordinary one is due in 0.1 s. The pose is not called in this
    // part, so any change to the two fields comes from prepare_face.
    fig->_blink_t = 0.0;
    fig->_next_blink = 0.1;
    r.prepare_face(*fig, 0.12);
    EXPECT_EQ(fig->_blink_t, 0.0) << "not yet at 0.12 s";
    // The clock now stands at 0.12 + 0.02 = 0.14 s, and the reaction's own blink has begun. The
    // ordinary one is pushed back to at least 1.2 s, so that it does not follow at once.
    r.prepare_face(*fig, 0.02);
    EXPECT_GE(fig->_blink_t, 0.055);
    EXPECT_GE(fig->_next_blink, 1.2);

    DodiModel dodi;
    dodi.build(43);
    DodiReactions d;
    d.start(0);
    // Each point is a time since the tap and the bounds for the wink there: 0 is open and 1 shut.
    // The eye is fully shut from 0.18 to 0.27 s, and the points at 0.13 and 0.35 s catch it on the
    // way.
    struct Point {
        double at, lo, hi;
    } points[] = {{0.05, 0, 0}, {0.13, 0.2, 0.8}, {0.18, 1, 1}, {0.27, 1, 1}, {0.35, 0.2, 0.8}, {0.43, 0, 0}};
    double at = 0;
    for (const Point& p : points) {
        // An ordinary blink is put in progress before each step. It has to be cleared every time,
        // even at 0.05 and 0.43 s where the wink itself is open.
        dodi._blink_t = 0.3;
        // prepare_face takes a step, not a time, so the gap since the last point is passed: 0.05,
        // then 0.08, then 0.05 and so on.
        d.prepare_face(dodi, p.at - at);
        at = p.at;
        EXPECT_GE(dodi.tap_wink, p.lo - 1e-9) << p.at;
        EXPECT_LE(dodi.tap_wink, p.hi + 1e-9) << p.at;
        EXPECT_EQ(dodi._blink_t, 0.0) << "no ordinary blink during the wink";
        EXPECT_GE(dodi._next_blink, 1.0);
    }
}

TEST(TapReactions, ClassicSkinsWithAFaceRigReactWithZuzusPoses) {
    test::HeroArgs args;
    // The base rig, a tabby, the masked ninja, two other animals with ears and the duck without.
    struct Case { int id; size_t ears; };
    // The envelope e is 0 at both ends of a reaction and 1 in the middle; at u = 0.4 it is
    // sin(72°) squared, about 0.905.
    const double u = 0.4, e = std::pow(std::sin(PI * u), 2);
    // The hop fills only the part from u = 0.20 to 0.75. At 0.4 it is about 0.827, which gives a
    // lift of 0.14 * 0.827 = 0.116.
    const double hop = std::pow(std::sin(PI * (u - 0.20) / 0.55), 2);
    for (Case c : {Case{0, 2}, Case{17, 2}, Case{7, 2}, Case{3, 2}, Case{18, 2}, Case{20, 0}}) {
        for (int reaction = 0; reaction < 3; ++reaction) {
            SCOPED_TRACE(std::to_string(c.id) + " reaction " + std::to_string(reaction));
            auto fig = test::built(c.id);
            ASSERT_NE(fig->legacy_face, nullptr);
            ASSERT_EQ(fig->ears.size(), c.ears);
            ZuzuReactions r;
            ASSERT_TRUE(r.start(reaction));
            // A single step of this length puts the clock exactly at u, whatever the reaction's
            // duration.
            const double dt = ZuzuReactions::DURATIONS[size_t(reaction)] * u;
            r.prepare_face(*fig, dt);
            fig->mood = "happy";
            fig->pose(0.0, "zuzu_tap", 0.0, 0.0, dt);
            const glm::vec3 head = fig->head->rotation(), arm = fig->arms[0]->rotation(), rig = fig->rig->position();
            std::vector<glm::vec3> ears;
            for (Pivot* ear : fig->ears) ears.push_back(ear->rotation());
            // The second argument is left to its default, which has to mean full motion, as the
            // offsets below are not scaled down.
            r.apply(*fig);
            const glm::vec3 dh = fig->head->rotation() - head, da = fig->arms[0]->rotation() - arm;
            const float lift = fig->rig->position().y - rig.y;
            // Zuzu's offsets, with the finishing smile's nod (the smile is full at 0.4).
            if (reaction == 0) {
                EXPECT_NEAR(dh.z, -0.13 * e, 1e-5);
                EXPECT_NEAR(dh.x, -0.031, 1e-5);
                // The loop does nothing for the figure without ears. At u = 0.4 the wave is
                // sin(PI), so the expected ear turn is practically 0.
                for (size_t k = 0; k < ears.size(); ++k)
                    EXPECT_NEAR(fig->ears[k]->rotation().x - ears[k].x, std::sin(2.5 * PI * u) * e * 0.13,
                                1e-5);
            } else if (reaction == 1) {
                EXPECT_NEAR(lift, 0.14 * hop, 1e-5);
                EXPECT_NEAR(dh.x, -0.04 * hop - 0.031, 1e-5);
            } else {
                EXPECT_NEAR(dh.z, 0.14 * e, 1e-5);
                // The tilt and the smile's nod work against each other here: 0.045 * 0.905 - 0.031
                // leaves about 0.010.
                EXPECT_NEAR(dh.x, 0.045 * e - 0.031, 1e-5);
                EXPECT_NEAR(da.z, -0.25 * e, 1e-5);
                EXPECT_NEAR(da.x, -0.16 * e, 1e-5);
            }
            // The rig's face: the open smile during the tap (the ninja has none and smiles with its eyes).
            if (c.id == 3) {
                EXPECT_TRUE(fig->mouths.empty());
                EXPECT_EQ(fig->legacy_face->eye_state, "happy");
            } else {
                EXPECT_EQ(fig->_mouth_now, "happy_soft");
                // The mouth shapes are separate nodes, so it is not enough to record the new name:
                // one has to be shown and the other hidden.
                EXPECT_TRUE(fig->mouths.at("happy_soft")->is_visible());
                EXPECT_FALSE(fig->mouths.at("card_soft")->is_visible());
            }
        }
    }
}

TEST(TapReactions, RuvAndVivaLayTheirOwnOffsets) {
    test::HeroArgs args;
    // 0.4 into each reaction, where the smile is full and nods the head by 0.031.
    const double u = 0.4, e = std::pow(std::sin(PI * u), 2), w = std::sin(3 * PI * u) * e;
    const double q = std::sin(2 * PI * u) * e, ear = std::sin(2 * PI * (u - 0.10)) * e;
    // g eases the arms up between u = 0.12 and 0.42. With t = 0.933 it is about 0.987, so Viva's
    // arms are almost fully raised; b, the hop, is about 0.81.
    const double t = (u - 0.12) / 0.30, g = t * t * (3 - 2 * t), b = std::pow(std::sin(PI * 0.25 / 0.70), 2);
    struct Case {
        const char* family;
        int reaction;
        // A 0 in the table says that the joint must not be moved by this reaction. The squash is a
        // ratio, so its resting value is 1.
        double head_roll, head_pitch, rig_roll, rig_squash_y, arm_pitch, arm_roll, ear_pitch, lift;
    };
    const Case cases[] = {
        {"ruv", 0, -0.065 * e, 0.025 * e - 0.031, 0, 1, 0, 0, 0.040 * ear, 0},
        {"ruv", 1, -0.045 * w, -0.031, 0.09 * w, 1 - 0.035 * q, 0, -0.12 * e, 0, 0},
        {"ruv", 2, 0.10 * e, 0.04 * e - 0.031, 0, 1, -2.05 * e, 0.10 * e, 0, 0},
        {"viva", 0, -0.065 * e, 0.02 * e - 0.031, 0, 1, 0, 0, 0.065 * ear, 0},
        {"viva", 1, -0.035 * w, -0.031, 0.075 * w, 1 - 0.032 * q, 0, 0, 0, 0},
        {"viva", 2, 0, -0.025 * b - 0.031, 0, 1, -1.55 * g, 0.36 * g, 0, 0.065 * b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " reaction " + std::to_string(c.reaction));
        // Each family name in the table must match an entry in FAMILIES, because the search result
        // is dereferenced straight away.
        const Family& fam = *std::find_if(std::begin(FAMILIES), std::end(FAMILIES),
                                          [&](const Family& f) { return std::string(f.name) == c.family; });
        auto fig = test::built(fam.skin);
        ASSERT_FALSE(fig->ears.empty());
        auto r = fam.make();
        ASSERT_TRUE(r->start(c.reaction));
        const double dt = ZuzuReactions::DURATIONS[size_t(c.reaction)] * u;
        r->prepare_face(*fig, dt);
        fig->mood = "happy";
        fig->pose(0.0, fam.state, 0.0, 0.0, dt);
        const glm::vec3 head0 = fig->head->rotation(), arm0 = fig->arms[0]->rotation(), ear0 = fig->ears[0]->rotation();
        const glm::vec3 rig0 = fig->rig->rotation(), at0 = fig->rig->position(), scale0 = fig->rig->scale();
        r->apply(*fig);
        const glm::vec3 head = fig->head->rotation() - head0, arm = fig->arms[0]->rotation() - arm0;
        EXPECT_NEAR(head.z, c.head_roll, 1e-5);
        EXPECT_NEAR(head.x, c.head_pitch, 1e-5);
        EXPECT_NEAR((fig->rig->rotation() - rig0).z, c.rig_roll, 1e-5);
        // The squash multiplies the scale the pose has set, so it is read as a ratio. For Ruv's
        // reaction 1 it is 1 - 0.035 * 0.53, about 0.981.
        EXPECT_NEAR(fig->rig->scale().y / scale0.y, c.rig_squash_y, 1e-5);
        EXPECT_NEAR(arm.x, c.arm_pitch, 1e-5);
        EXPECT_NEAR(arm.z, c.arm_roll, 1e-5);
        EXPECT_NEAR((fig->ears[0]->rotation() - ear0).x, c.ear_pitch, 1e-5);
        EXPECT_NEAR(fig->rig->position().y - at0.y, c.lift, 1e-5);
    }
}

}  // namespace
}  // namespace pz
