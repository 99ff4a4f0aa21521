// The automated checks: the smoke test (--qa) that builds, runs and resets
// every story level, and the gameplay check (--qa126) that proves
// reachability, movement, touch, jumping, checkpoints, respawn and saving.
// Both drive the real game code (level building, the touch table, the kill
// path, the progress store) and end through the clean quit.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"
#include "interface/interface.hpp"
#include "play/jump_model.hpp"
#include "play/player.hpp"
#include "play/trap.hpp"
#include "play/tutorials.hpp"
#include "shell/main.hpp"
#include "shell/progress_record.hpp"

namespace pz {

namespace {

// Both the reachability envelope in _qa_point_ok and the measured jump in _run_qa126 use this one
// rise, so a change to the jump model moves the two checks together.
constexpr double QA_RISE = jump_model::RISE;  // ~124.3 px

// The smoke test's finger on the right pad.
constexpr int QA_SMOKE_POINTER = 1000;

const char* yes(bool b) { return b ? "true" : "false"; }

std::string point_text(Vec2 p) { return strf("(%g, %g)", p.x, p.y); }

// Malformed entries are dropped, so an index into the result can differ from the index in the
// record. The start platform and the reachable set both index this filtered list and must not be
// applied to the raw JSON.
std::vector<Rect2> record_platforms(const Json& record) {
    std::vector<Rect2> out;
    for (const Json& p : json_arr(record, "platforms"))
        if (p.is_array() && p.size() >= 4 && is_number(p[0]) && is_number(p[1]) && is_number(p[2]) && is_number(p[3]))
            out.push_back({as_num(p[0]), as_num(p[1]), as_num(p[2]), as_num(p[3])});
    return out;
}

// Anything but an array gives an empty list. Bad points are dropped and the rest close up: for
// [[10,20],"x",[30,40]] the caller names the last point star2, although it is third in the record.
std::vector<Vec2> record_points(const Json& list) {
    std::vector<Vec2> out;
    if (!list.is_array()) return out;
    for (const Json& p : list)
        if (p.is_array() && p.size() >= 2 && is_number(p[0]) && is_number(p[1])) out.push_back({as_num(p[0]), as_num(p[1])});
    return out;
}

}  // namespace

// ---- the smoke test --------------------------------------------------------------------------------

Task Game::_run_qa() {
    // Each co_await hands control back to the game, which may remove the player meanwhile. That is
    // why player is tested again after the waits instead of being kept in a local.
    SceneTree* t = tree();
    int passed = 0;
    std::string failure;
    // An index without levels has nothing to build: that is a failed setup too.
    if (levels.empty()) failure = "Scene setup failed";
    // The failure text doubles as the loop condition, so the first failed level ends the run and
    // an empty index never enters the loop.
    for (int i = 0; failure.empty() && i < static_cast<int>(levels.size()); ++i) {
        start_level(i);
        co_await wait(t->physics_frame);
        co_await wait(t->physics_frame);
        if (!player || trap_nodes.size() < 3) {
            failure = strf("Scene setup failed (level %d)", i + 1);
            break;
        }
        // Read after two physics ticks, so this is where the player stands by then, not the spawn
        // point of the record.
        const Vec2 spawn = player->position();
        // The axis through the touch table, as a finger on the right pad gives it.
        touch[QA_SMOKE_POINTER] = "right";
        // Thirty physics ticks with the finger held, about half a second at 60 per second. The
        // loop ends early if the player goes away, and the test below reports that as the same
        // failure as a non-finite position.
        for (int k = 0; k < 30 && player; ++k) co_await wait(t->physics_frame);
        touch.erase(QA_SMOKE_POINTER);
        if (!player || !std::isfinite(player->position().x) || !std::isfinite(player->position().y)) {
            failure = strf("Non-finite physics (level %d)", i + 1);
            break;
        }
        player->reset_at(spawn);
        // reset() is called on each trap, even after one has missed its origin; back only
        // remembers that a miss happened. Nodes in trap_nodes that are not a Trap are passed over.
        bool back = true;
        for (Node* n : trap_nodes)
            if (auto* trap = dynamic_cast<Trap*>(n)) {
                trap->reset();
                back = back && trap->position().distance_to(trap->origin) < 1e-6;
            }
        if (!back) {
            failure = strf("Trap reset (level %d)", i + 1);
            break;
        }
        // Reached only when every check of the level held. A failure at level 8 therefore still
        // prints a count of 7 below the FAIL line.
        ++passed;
    }
    if (!failure.empty()) qa_print("ZEMP_QA FAIL " + failure);
    qa_print(strf("ZEMP_QA scene_load_and_reset=%d/30", passed));
    qa_print("ZEMP_QA NOTE: this smoke check does not prove complete routes or Android input.");
    // A failed check is a failed run.
    shutdown(failure.empty() ? 0 : 1);
}

// The line is kept in qa_lines as well as printed, and the flush puts it out at once, so the
// output is not held in a buffer if the process ends abruptly.
void Game::qa_print(const std::string& line) {
    qa_lines.push_back(line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ---- the gameplay check: helpers ----------------------------------------------------------------------

void Game::_qa_note(const std::string& verdict, const std::string& check, const std::string& detail) {
    // The verdict string is the counter's key, created at zero on first use. _run_qa126 reads back
    // "PASS", "WARN" and "FAIL", so a verdict spelled otherwise would be printed but left out of
    // the result and the exit code.
    _qa_counts[verdict] += 1;
    qa_print(strf("QA126 %s %s %s", verdict.c_str(), check.c_str(), detail.c_str()));
}

// Turns the flag per platform from the jump model into the indices of the platforms that can be
// reached, in ascending order. They are valid only for the same platforms list.
std::set<int> Game::_qa_reachable_set(const std::vector<Rect2>& platforms, int start) {
    std::set<int> reached;
    const std::vector<bool> seen = jump_model::reachable(platforms, start);
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i]) reached.insert(static_cast<int>(i));
    return reached;
}

// True if one reachable platform serves the point. With pad the point must lie on the top edge: at
// most 4 px past either side and less than 10 px from it in height. Otherwise it must lie in the
// jump envelope. Y grows downwards, so for a top at 600 and a radius of 33 the envelope runs from
// about 418.7 (600 - 24 - 124.3 - 33) to 612, and reaches 150 px past both sides.
bool Game::_qa_point_ok(const std::vector<Rect2>& platforms, const std::set<int>& reachable, Vec2 point, double radius,
                        bool pad) {
    for (int i : reachable) {
        if (i < 0 || i >= static_cast<int>(platforms.size())) continue;
        const Rect2& p = platforms[static_cast<size_t>(i)];
        if (pad) {
            if (point.x >= p.left() - 4 && point.x <= p.right() + 4 && std::abs(point.y - p.top()) < 10) return true;
        } else if (point.x >= p.left() - 150 && point.x <= p.right() + 150 && point.y >= p.top() - 24 - QA_RISE - radius &&
                   point.y <= p.top() + 12) {
            return true;
        }
    }
    return false;
}

Task Game::_qa_wait(double secs) {
    SceneTree* t = tree();
    // Time is counted in physics ticks at 60 per second, so the wait follows the simulation and
    // not the wall clock: 0.25 s is 15 ticks. Even a wait of zero gives one tick.
    const int ticks = std::max(1, static_cast<int>(std::lround(secs * 60.0)));
    for (int i = 0; i < ticks; ++i) co_await wait(t->physics_frame);
}

Task Game::_qa_begin(int index) {
    SceneTree* t = tree();
    start_level(index);
    co_await wait(t->physics_frame);
    // The lesson of a level start shows in the frame step after the first tick.
    co_await next_frame();
    // The dialog and the lesson are closed first and the run state is set afterwards, so the level
    // is running whatever those two calls leave behind.
    if (ui && !ui->modal_kind.empty()) ui->_dismiss_modal();
    if (tutorials) tutorials->acknowledge();
    playing = true;
    paused = false;
    if (player) {
        player->frozen = false;
        player->set_physics_process(true);
        player->set_process(true);
    }
    // No finger from an earlier check may steer the new level. The 15 ticks that follow pass
    // before the caller reads its first position.
    touch.clear();
    co_await wait(start_task(_qa_wait(0.25)));
}

// ---- the gameplay check ----------------------------------------------------------------------------------

Task Game::_run_qa126() {
    SceneTree* t = tree();
    // 1. Every level open; the tutorial stays on and each lesson is confirmed as a level begins.
    store.data.unlocked = 30;
    // 2. Warm-up, so that first-load costs stay out of the measurements.
    if (!levels.empty()) {
        co_await wait(start_task(_qa_begin(0)));
        co_await wait(start_task(_qa_wait(1.0)));
    }
    // 3. Every story level.
    for (int index = 0; index < static_cast<int>(levels.size()); ++index) {
        const std::string tag = strf("L%02d", index + 1);
        LevelRecordPtr rec = get_level(index);
        const Json empty = Json::object();
        // level refers either into rec or to empty, so both must stay alive for the whole
        // iteration, across its waits. A missing record, or one that is not an object, is treated
        // as an empty one.
        const Json& level = (rec && rec->is_object()) ? *rec : empty;
        const std::vector<Rect2> plats = record_platforms(level);

        // A. Reachability without physics.
        Vec2 spawn;
        const bool has_spawn = record_point(level, "spawn", spawn);
        // -1 stands for a missing spawn as well as for one that is on no platform; only the
        // message tells them apart. Without a start there is no graph to search, and the physics
        // checks of this level are skipped too.
        const int start = has_spawn ? _bot_on(plats, spawn) : -1;
        if (start < 0) {
            _qa_note("FAIL", tag + " spawn",
                     has_spawn ? strf("spawn %s is not on a platform", point_text(spawn).c_str()) : "spawn is missing");
            continue;
        }
        // These kinds can carry the player further than the plain jumps of the graph. One of them
        // in the level is enough to turn missed targets from a FAIL into a WARN, which does not
        // affect the exit code.
        bool aids = false;
        for (const Json& trap : json_arr(level, "traps")) {
            const std::string kind = json_str(trap, "kind");
            aids = aids || kind == "spring_trap" || kind == "gravity_zone" || kind == "teleport_trap" || kind == "moving_block";
        }
        const std::set<int> reach = _qa_reachable_set(plats, start);
        struct Target {
            std::string name;
            Vec2 at;
            double radius;
            bool pad;
            bool flag;  // the finish and the checkpoints: stood on, or within the envelope by 6 px
        };
        std::vector<Target> targets;
        Vec2 p;
        // The finish is required: when it is absent, a NaN point takes its place, fails the
        // isfinite test below and is listed as missed. An absent checkpoint simply adds no target.
        if (record_point(level, "finish", p)) targets.push_back({"finish", p, 48, false, true});
        else targets.push_back({"finish", Vec2{NAN, NAN}, 48, false, true});
        if (record_point(level, "checkpoint", p)) targets.push_back({"checkpoint", p, 48, false, true});
        if (record_point(level, "checkpoint2", p)) targets.push_back({"checkpoint2", p, 48, false, true});
        const Json& obj = json_obj(level, "objective");
        const bool pad_mode = json_str(obj, "mode") == "pad";
        int k = 0;
        for (Vec2 at : record_points(json_arr(obj, "points")))
            targets.push_back({strf("objective%d", ++k), at, 39, pad_mode, false});
        k = 0;
        for (Vec2 at : record_points(json_arr(level, "stars"))) targets.push_back({strf("star%d", ++k), at, 33, false, false});
        std::vector<std::string> missed;
        for (const Target& tg : targets) {
            // The order matters: a point that is not finite must fail here, and both branches
            // below run only while ok still holds.
            bool ok = std::isfinite(tg.at.x);
            if (ok && tg.flag) ok = _qa_point_ok(plats, reach, tg.at, 0, true) || _qa_point_ok(plats, reach, tg.at, 6, false);
            else if (ok) ok = _qa_point_ok(plats, reach, tg.at, tg.radius, tg.pad);
            if (!ok) missed.push_back(tg.name);
        }
        std::string names;
        for (const auto& n : missed) names += (names.empty() ? "" : ", ") + n;
        if (!missed.empty() && !aids) _qa_note("FAIL", tag + " reachability", "unreachable: " + names);
        else if (!missed.empty()) _qa_note("WARN", tag + " reachability", "needs spring/gravity/teleport (not simulated): " + names);
        else
            _qa_note("PASS", tag + " reachability",
                     strf("%zu targets reachable from spawn (%zu/%zu platforms in graph)", targets.size(), reach.size(),
                          plats.size()));

        // B. Movement and touch on the spawn ground, with real physics.
        co_await wait(start_task(_qa_begin(index)));
        if (!player) {
            _qa_note("FAIL", tag + " move+touch", "no player after the level start");
            continue;
        }
        // Traps and encounters stop processing, so that the walk and the jump measure the player
        // and not a hit or a push. Nothing here switches them on again; the next level start
        // builds on _qa_begin.
        for (Node* n : trap_nodes) n->set_process(false), n->set_physics_process(false);
        for (Node* n : encounter_nodes) n->set_process(false), n->set_physics_process(false);
        // Collected over both the walk and the jump. Under a reduced gravity_scale the rise cannot
        // be held against QA_RISE, so the jump check then asks only for a quick response.
        bool gravity_weak = false;
        {
            const Vec2 from = player->position();
            // The first tick at which the player moves right, or -1 if that never happens. A pass
            // needs it within 3 ticks, more than 60 px of travel and a drop of no more than 60 px,
            // so sliding off the spawn ground does not count as walking.
            int response = -1;
            touch[1001] = "right";
            for (int tick = 1; tick <= 30 && player; ++tick) {
                co_await wait(t->physics_frame);
                // The loop condition is tested only before the next tick, so a player lost during
                // this wait has to be caught here, before it is read.
                if (!player) break;
                gravity_weak = gravity_weak || player->gravity_scale < 1.0;
                if (response < 0 && player->velocity.x > 1.0) response = tick;
            }
            touch.erase(1001);
            if (!player) {
                _qa_note("FAIL", tag + " move+touch", "the player went away");
                continue;
            }
            const Vec2 to = player->position();
            const int moved = static_cast<int>(std::lround(to.x - from.x));
            const bool fell = to.y - from.y > 60;
            if (response >= 1 && response <= 3 && moved > 60 && !fell)
                _qa_note("PASS", tag + " move+touch",
                         strf("touch->move in %d physics frame(s), moved %d px, on ground %s", response, moved,
                              yes(player->is_on_floor())));
            else
                _qa_note("FAIL", tag + " move+touch", strf("response=%d frames moved=%d px fell=%s", response, moved, yes(fell)));
        }
        // With the finger lifted, 24 ticks let the walk die down before the standing height is
        // taken for the jump.
        co_await wait(start_task(_qa_wait(0.4)));
        if (!player) continue;
        if (player->is_on_floor()) {
            const double y0 = player->position().y;
            // Up is the smaller y, so the highest point is the minimum seen and the rise is y0 -
            // top.
            double top = y0;
            int response = -1;
            bool ceiling = false;
            touch[1002] = "jump";
            player->request_jump();
            for (int tick = 1; tick <= 70 && player; ++tick) {
                co_await wait(t->physics_frame);
                if (!player) break;
                gravity_weak = gravity_weak || player->gravity_scale < 1.0;
                if (response < 0 && player->velocity.y < -1.0) response = tick;
                top = std::min(top, player->position().y);
                ceiling = ceiling || player->is_on_ceiling();
                // The first ticks are exempt because the player may still be on the floor before
                // take-off; a response of up to 3 ticks is allowed. Without this the loop could
                // end before the jump began.
                if (tick > 5 && player->is_on_floor()) break;
            }
            touch.erase(1002);
            const int rise = static_cast<int>(std::lround(y0 - top));
            const int expected = static_cast<int>(std::lround(QA_RISE));
            const bool quick = response >= 1 && response <= 3;
            // With a model rise of about 124.3 px, a measured 110 passes and 100 does not, unless
            // gravity was weak. A short jump is then still accepted by the next branch if the head
            // met a ceiling. A slow response fails in either case.
            if (quick && (std::abs(y0 - top - QA_RISE) <= 18 || gravity_weak))
                _qa_note("PASS", tag + " jump", strf("touch->jump in %d frame(s), rise %d px (physics %d)", response, rise, expected));
            else if (quick && ceiling)
                _qa_note("PASS", tag + " jump",
                         strf("touch->jump in %d frame(s); head hit a ceiling at %d px (low overhang at this spot - collision works)",
                              response, rise));
            else
                _qa_note("FAIL", tag + " jump",
                         strf("response=%d rise=%d expected=%d ceiling=%s", response, rise, expected, yes(ceiling)));
        } else {
            _qa_note("WARN", tag + " jump", "not on ground after walking (start area slope/gap), jump not measured");
        }

        // C. Checkpoint and respawn, only with a checkpoint.
        Vec2 cp;
        // The jump loop may have ended because the player went away, so it is tested again before
        // the checkpoint part uses it.
        if (!player || !record_point(level, "checkpoint", cp)) continue;
        // The player is put straight onto the checkpoint, and the 12 ticks after it give the game
        // time to register the touch itself.
        player->reset_at(cp);
        co_await wait(start_task(_qa_wait(0.2)));
        if (!player) continue;
        // The flag alone is not enough: the stored point must also match this checkpoint to within
        // 1 px, because the respawn is measured against cp.
        const bool taken = checkpoint_used && checkpoint.distance_to(cp) <= 1.0;
        const int lives_before = lives;
        kill_player("QA126 respawn");
        double waited = 0;
        // Waits until the player is neither frozen nor dying, for about 4 simulated seconds at
        // most, so a respawn that never ends becomes a FAIL and not a hang. A return after 72
        // ticks is reported as 1.2s.
        while (waited < 4.0 && player && (player->frozen || player->is_dying())) {
            co_await wait(t->physics_frame);
            waited += 1.0 / 60.0;
        }
        if (!player) {
            _qa_note("FAIL", tag + " checkpoint+respawn", "the player went away");
            continue;
        }
        const Vec2 at = player->position();
        const bool back = !player->frozen && !player->is_dying() && at.distance_to(cp) <= 40;
        // Unlike the smoke test, nothing here calls reset() on the traps: they have to be back at
        // their origins through the kill and respawn alone.
        bool traps_reset = true;
        for (Node* n : trap_nodes)
            if (auto* trap = dynamic_cast<Trap*>(n)) traps_reset = traps_reset && trap->position().distance_to(trap->origin) <= 0.5;
        // Exactly one life must be gone, so a death counted twice fails as surely as one not
        // counted, and the level must still be in play.
        if (taken && back && lives_before - lives == 1 && traps_reset && playing)
            _qa_note("PASS", tag + " checkpoint+respawn",
                     strf("respawned at checkpoint after %.1fs, lives %d->%d, traps reset", waited, lives_before, lives));
        else
            _qa_note("FAIL", tag + " checkpoint+respawn",
                     strf("taken=%s back=%s pos=%s lives %d->%d traps_reset=%s playing=%s", yes(taken), yes(back),
                          point_text(at).c_str(), lives_before, lives, yes(traps_reset), yes(playing)));
        // Control is tested from the respawn position even if the check above failed, so one run
        // can report both results. In 18 ticks the player must gain more than 20 px.
        const double x0 = at.x;
        touch[1003] = "right";
        co_await wait(start_task(_qa_wait(0.3)));
        touch.erase(1003);
        if (player && player->position().x - x0 > 20) _qa_note("PASS", tag + " no-softlock", "player controllable after respawn");
        else _qa_note("FAIL", tag + " no-softlock", "player did not move after respawn");
    }
    touch.clear();

    // 4. D, saving, on a file of its own beside the check's record.
    _qa_save_check();

    // 5. The verdict.
    qa_print(strf("QA126 RESULT pass=%d warn=%d fail=%d", _qa_counts["PASS"], _qa_counts["WARN"], _qa_counts["FAIL"]));
    qa_print("QA126 NOTE: traps/enemies are paused during the movement checks; Android touch hardware still needs a device test.");
    // Only FAIL makes the run fail; warnings are printed but leave the exit code at 0.
    shutdown(_qa_counts["FAIL"] > 0 ? 1 : 0);
}

// Four stores take turns on a test file: the first writes, the second reloads, the third loads
// after the main file is broken, and the fourth reads the backup directly as the reference. The
// game's own store is not used.
void Game::_qa_save_check() {
    const io::fs::path path = io::user_file("qa126_save.json");
    const io::fs::path skins = io::packaged("data/skins.json");
    // The file, its backup, its temporary, and the copies a store keeps of a broken file.
    auto remove_all = [&] {
        for (const char* suffix : {"", ".bak", ".tmp"}) io::remove_file(path.string() + suffix);
        // With an error_code, a directory that cannot be opened gives an empty loop instead of an
        // exception. The rfind at position 0 is a test for names that begin with the prefix.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(path.parent_path(), ec))
            if (e.path().filename().string().rfind(path.filename().string() + ".unreadable", 0) == 0) io::remove_file(e.path());
    };
    // Both records are compared after going through text and back, so a value held in memory takes
    // the same JSON form as one read from disk. Text that does not parse becomes a null value.
    auto as_text = [](const ProgressRecord& r) {
        auto j = io::parse_json(record::to_json(r).dump());
        return j ? *j : Json();
    };
    // Clears what an interrupted earlier run may have left, which the first store would otherwise
    // load as its starting record.
    remove_all();
    {
        ProgressStore first(path, clock, skins);
        first.load_progress();
        first.complete(1, 2, 41.5);
        first.complete(2, 3, 52.25);
        first.data.coins = 345;
        first.save_progress();
        // Level 3 is completed after the explicit save above, while level 2 is already in it. A
        // backup one save behind the main file would thus still hold the 3 stars of level 2, which
        // is what the recovery check looks for.
        first.complete(3, 1, 60.0);
        first.save_progress();
        // The writes must be finished before the second store opens the same file, or it could
        // read an older state.
        first.wait_for_saves();

        ProgressStore second(path, clock, skins);
        second.load_progress();
        const ProgressRecord& r = second.data;
        // at() throws on a missing key, so count() is asked first. The fallbacks of 0 stars and -1
        // seconds cannot satisfy the test below, so a lost entry ends as a FAIL.
        const int l2 = r.stars.count("2") ? r.stars.at("2") : 0;
        const double t2 = r.best_times.count("2") ? r.best_times.at("2") : -1;
        const bool same = as_text(first.data) == as_text(r);
        const std::string detail = strf("unlocked %d, stars L2=%d, coins %lld", r.unlocked, l2, static_cast<long long>(r.coins));
        if (same && l2 == 3 && r.unlocked >= 4 && std::abs(t2 - 52.25) <= 0.001) _qa_note("PASS", "save reload", detail);
        else _qa_note("FAIL", "save reload", detail + (same ? "" : " (the reloaded record differs)"));

        // A crash in mid-write leaves a broken main file: the backup must carry the record.
        io::write_file_synced(path, "{ broken save");
        ProgressStore third(path, clock, skins);
        third.load_progress();
        ProgressStore fourth(path.string() + ".bak", clock, skins);
        fourth.load_progress();
        const int l2b = third.data.stars.count("2") ? third.data.stars.at("2") : 0;
        const std::string detail2 =
            strf("loaded from .bak: stars L2=%d coins %lld", l2b, static_cast<long long>(third.data.coins));
        if (as_text(third.data) == as_text(fourth.data) && l2b == 3) _qa_note("PASS", "save corruption recovery", detail2);
        else _qa_note("FAIL", "save corruption recovery", detail2);
        // Any save these two stores still have under way must end before the files are removed, or
        // it could create them anew after the cleanup.
        third.wait_for_saves();
        fourth.wait_for_saves();
    }
    // The block above has ended, so all four stores are destroyed before their files go.
    remove_all();
}

}  // namespace pz
