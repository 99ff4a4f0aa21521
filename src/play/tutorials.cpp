/*
 * Once per level start this gathers the lessons the player has not confirmed, pauses the game and
 * shows them together in one dialog. The frame step decides when to look, `pending_keys()` picks
 * the keys, `lesson_text()` turns them into dialog text and `acknowledge()` stores the keys in the
 * progress data and resumes play. The `current_*` fields carry the open lesson between those
 * calls, and an empty `current_id` means that nothing is open.
 */
#include "play/tutorials.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "interface/interface.hpp"
#include "play/encounter.hpp"
#include "play/trap.hpp"
#include "shell/level_catalog.hpp"
#include "shell/main.hpp"

namespace pz {

// The keys tie this table to the rest: "controls" and "objective_<world>" are built in
// `pending_keys()`, the others must equal a trap or encounter kind listed in SPECIAL. Confirmed
// keys go into the progress data, so a renamed key counts as a new lesson and is shown again. The
// order here does not set the teaching order.
const std::array<Tutorials::Lesson, 12> Tutorials::LESSONS = {{
    {"controls", "Cara bermain",
     "Tahan tombol kiri atau kanan untuk berjalan. Tekan tombol lompat di kanan; tahan lebih lama untuk melompat "
     "lebih tinggi. Injak monster dari atas!"},
    {"objective_0", "Rune pembuka gerbang",
     "Lompat dan sentuh dua rune bercahaya. Indikator gerbang berubah menjadi OK setelah semuanya aktif."},
    {"objective_1", "Pelat daya — berdiri dan tahan",
     "Berdiri diam DI ATAS pelat biru sampai bar terisi. Biarkan tombol arah terlepas selama bar mengisi. Aktifkan "
     "kedua pelat untuk membuka gerbang."},
    {"objective_2", "Cahaya jiwa",
     "Sentuh tiga cahaya jiwa sambil melompat. Cahaya yang sudah terkumpul tetap tersimpan jika kamu jatuh."},
    {"objective_3", "Katup pendingin",
     "Berdiri diam di atas setiap pelat katup sampai indikator penuh. Kedua katup membuka gerbang; lantai lava tetap "
     "berbahaya."},
    {"objective_4", "Kunci kerajaan",
     "Ambil kedua kunci bercahaya di jalur lompatan. Gerbang baru terbuka setelah semua kunci terkumpul."},
    {"reverse_control", "Zona arah terbalik",
     "Di area ungu, kiri dan kanan bertukar fungsi. Lepas tombol sebentar, lalu gunakan arah yang berlawanan."},
    {"gravity_zone", "Zona gravitasi ringan",
     "Di zona ini lompatan lebih melayang. Jangan menahan arah terlalu lama agar tidak melewati pijakan."},
    {"teleport_trap", "Portal kejutan",
     "Portal memindahkanmu ke titik lain. Perhatikan tempat mendarat dan lepaskan arah sebelum masuk."},
    {"reveal_platform", "Pijakan rahasia",
     "Berhenti sebentar di tanah dekat area ini. Pijakan rahasia akan muncul setelah kamu berdiri diam."},
    {"timed_door", "Pintu berirama",
     "Pintu membuka dan menutup bergantian. Tunggu terbuka sebelum lewat; jangan berhenti di tengah."},
    {"boss", "Raja Troll",
     "Gunakan balkon untuk melompat ke kepalanya. Injak tiga kali, tunggu jeda setelah setiap serangan."},
}};

// The result points into the static table, so it stays valid; an unknown key gives null, which
// callers must check.
const Tutorials::Lesson* Tutorials::lesson(std::string_view key) {
    for (const Lesson& l : LESSONS)
        if (key == l.key) return &l;
    return nullptr;
}

// Comparing with a string_view compares the characters, not the addresses of the literals.
bool Tutorials::special(std::string_view kind) {
    return std::find(SPECIAL.begin(), SPECIAL.end(), kind) != SPECIAL.end();
}

std::vector<std::string> Tutorials::pending_keys() const {
    std::vector<std::string> keys;
    if (!game) return keys;
    const auto& seen = game->store.data.tutorials;
    // Drops confirmed keys and repeats, so a level with three timed doors asks for "timed_door"
    // once.
    auto want = [&](const std::string& key) {
        if (seen.count(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        // A key without a lesson is left out here, so it can never become `current_id` or be
        // stored as confirmed.
        if (!lesson(key)) {
            log::warn_once(strf("tutorials: no lesson for \"%s\"; skipped", key.c_str()));
            return;
        }
        keys.push_back(key);
    };
    want("controls");
    if (game->objective) {
        // Without a level record the objective lesson falls back to world 0, "objective_0".
        const int world = (game->current && !game->current->empty()) ? record_world(*game->current) : 0;
        want(strf("objective_%d", world));
    }
    // A mechanic counts wherever it stands in the level, however far away.
    for (Node* n : game->trap_nodes)
        if (auto* t = dynamic_cast<Trap*>(n); t && special(t->kind)) want(t->kind);
    // Encounters come after traps, which puts their lessons last in the dialog. The cast skips
    // nodes of another type.
    for (Node* n : game->encounter_nodes)
        if (auto* e = dynamic_cast<Encounter*>(n); e && special(e->kind)) want(e->kind);
    return keys;
}

std::vector<std::string> Tutorials::lesson_text(const std::vector<std::string>& keys, bool& diagram) {
    diagram = false;
    if (keys.empty()) return {};
    // A single lesson keeps its own title and gets the diagram; two or more are joined into one
    // list under a shared title.
    if (keys.size() == 1) {
        const Lesson* l = lesson(keys[0]);
        diagram = true;
        return {l ? l->title : "", l ? l->text : ""};
    }
    std::string text;
    for (const std::string& k : keys) {
        const Lesson* l = lesson(k);
        if (!l) continue;
        // Testing the text rather than the loop position keeps a skipped key from leaving a blank
        // gap at the start.
        if (!text.empty()) text += "\n\n";
        text += strf("- %s: %s", l->title, l->text);
    }
    return {"Sebelum mulai", text};
}

void Tutorials::_process(double) {
    // Returning before `last_elapsed` is touched keeps the old level's time across menus. After
    // leaving a level at 42 s, a new start at 0 s compares as 0 < 42 and resets `start_seen`.
    if (!enabled || !game || game->page != "game" || !game->playing || !game->player) return;
    // The level clock going back means a new level start (a respawn keeps it running).
    if (game->elapsed < last_elapsed) start_seen = false;
    last_elapsed = game->elapsed;
    // A paused start stays unseen, so the lessons wait for the first running frame.
    if (start_seen || game->paused) return;
    // Set even when nothing turns out to be pending, so the nodes are searched once per start and
    // not every frame.
    start_seen = true;
    std::vector<std::string> keys = pending_keys();
    if (keys.empty()) return;
    // The current fields must be filled before `reopen()`, which does nothing while `current_id`
    // is empty.
    current_keys = std::move(keys);
    current_id = current_keys.front();
    current_text = lesson_text(current_keys, current_diagram);
    game->pause_game();
    if (game->ui) {
        game->ui->_dismiss_modal();  // the pause dialog that pausing opened
        reopen();
    }
}

void Tutorials::reopen() {
    if (!has_current() || !game || !game->ui) return;
    game->ui->open_tutorial(current_id, current_text, current_diagram);
}

void Tutorials::acknowledge() {
    if (current_id.empty() || !game) return;
    // Confirms every lesson the dialog listed, not just the one in `current_id`, and does so
    // before the save is queued.
    for (const std::string& k : current_keys) game->store.data.tutorials.insert(k);
    current_keys.clear();
    game->queue_save();
    // Cleared before the dialog closes, so `has_current()` is already false while the dismissal
    // runs.
    current_id.clear();
    if (game->ui) game->ui->_dismiss_modal();
    game->resume_game();
}

}  // namespace pz
