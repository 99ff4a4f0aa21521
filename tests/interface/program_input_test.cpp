// The real program on an X server of its own, driven by X events from
// xdotool as a player's mouse would: clicks walk lobby → settings → back;
// then, from a record with 1,000 coins, the collection: a card swaps the
// stage, the skin preview steps and closes, a coin skin is bought, a drag on
// the card list scrolls and presses nothing, and the dressing room tries and
// buys a cap; the daily spin from the lobby's activities; a settings slider
// dragged, a frame cap picked, a typed name saved and an achievement claimed;
// and the intro skipped once it was seen. Each step's page comes from the
// log and its picture from the program's own screenshot key; the records are
// read back from progress.json.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "screens/catalog.hpp"
#include "shell/progress.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "interface/interface.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "interface/page_rig.hpp"
#include "interface/x_server.hpp"

namespace pz {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::read_file;
using testing::spawn;

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The program and its own X server; everything it writes stays in a temporary folder.
struct Program {
    fs::path dir = fs::temp_directory_path() / ("pz-input-" + std::to_string(getpid()));
    fs::path log = dir / "log.txt", shots = dir / "shots", home = dir / "home";
    fs::path out;
    pid_t xvfb = -1, game = -1;

    Program() {
        fs::remove_all(dir);
        fs::create_directories(shots);
        fs::create_directories(home);
        const char* o = std::getenv("PZ_TEST_OUTPUT");
        out = (o && *o ? fs::path(o) : dir) / "interface";
        fs::create_directories(out);
    }
    ~Program() {
        stop(game);
        stop(xvfb);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    bool start_server() {
        xvfb = testing::start_x_server(dir / "xvfb.txt");
        return xvfb > 0;
    }
    fs::path save_file() const { return home / "pipolozan" / "progress.json"; }
    Json saved() const {
        auto j = io::read_json_file(save_file());
        return j ? *j : Json::object();
    }
    void start_game(const std::string& path) {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("ZEMP_CAPTURE_DIR", shots.c_str(), 1);
        game = spawn({path}, log);
    }
    std::vector<std::string> pages() const {
        std::vector<std::string> out;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[info] page: ", 0) == 0) out.push_back(line.substr(13));
        return out;
    }
    std::string page() const {
        auto p = pages();
        return p.empty() ? "" : p.back();
    }
    bool wait_page(const std::string& want, double seconds = 10) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (page() == want) return true;
        return false;
    }
    // The text after `prefix` on the last log line that has it, or "".
    std::string last_line(const std::string& prefix) const {
        std::string found;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);)
            if (const size_t at = line.find(prefix); at != std::string::npos) found = line.substr(at + prefix.size());
        return found;
    }
    bool wait_line(const std::string& prefix, const std::string& want, double seconds = 10) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            if (last_line(prefix) == want) return true;
        return false;
    }
    int xdo(const std::string& args) { return testing::xdo(args); }
    void click(int x, int y) {
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 click 1");
        std::this_thread::sleep_for(100ms);
    }
    // The program's screenshot key; the picture is kept under `name`.
    std::optional<Image> shot(const std::string& name) {
        const fs::path p = shots / "screenshot.png";
        std::error_code ec;
        fs::remove(p, ec);
        xdo("key F12");
        for (int i = 0; i < 100 && !fs::exists(p); ++i) std::this_thread::sleep_for(30ms);
        std::this_thread::sleep_for(100ms);
        if (!fs::exists(p)) return std::nullopt;
        fs::copy_file(p, out / ("input_" + name + ".png"), fs::copy_options::overwrite_existing, ec);
        Image img = io::load_image(p);
        if (img.empty()) return std::nullopt;
        return img;
    }
    // Shots until one shows what `ok` asks for, or `seconds` pass: the last
    // one taken. A loaded machine answers late, so waits are for what is seen.
    template <class Ok>
    std::optional<Image> shot_until(const std::string& name, Ok ok, double seconds = 15) {
        std::optional<Image> img;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
            if (auto next = shot(name)) {
                img = std::move(next);
                if (ok(*img)) break;
            }
        return img;
    }
    // The saved record once `ok` holds for it, or as it stands after `seconds`.
    template <class Ok>
    Json saved_when(Ok ok, double seconds = 10) {
        Json r = saved();
        for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             !ok(r) && std::chrono::steady_clock::now() < end; r = saved())
            std::this_thread::sleep_for(100ms);
        return r;
    }
};

// Each test starts the program named by PZ_PROGRAM.
class ProgramInput : public ::testing::Test {
protected:
    void SetUp() override {
        const char* p = std::getenv("PZ_PROGRAM");
        ASSERT_TRUE(p && *p) << "PZ_PROGRAM names the program";
        path = p;
        if (!testing::x_tools_present()) GTEST_SKIP() << "xdotool and Xvfb come with tools/setup";
    }
    std::string path;
};

int channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xff); }
bool near(uint32_t v, uint32_t rgb, int tol) {
    return std::abs(channel(v, 24) - static_cast<int>(rgb >> 16)) <= tol &&
           std::abs(channel(v, 16) - static_cast<int>((rgb >> 8) & 0xff)) <= tol &&
           std::abs(channel(v, 8) - static_cast<int>(rgb & 0xff)) <= tol;
}

Control* shown_with(Node* n, const std::string& text);

// Where the settings, profile and activities controls stand on a 1280 × 720
// window, taken from a headless hub in the same state (layout is the same
// with and without a window).
struct FormSpots {
    Vec2 gear, back, sixty, chip, field, save, activities, prestasi;
};

std::optional<FormSpots> find_form_spots() {
    testing::PageRig rig;
    Game& g = rig.g();
    Interface& ui = rig.ui();
    auto centre = [](Control* c) { return c ? c->screen_rect().center() : Vec2{-1, -1}; };
    auto named = [&](const std::string& n) { return dynamic_cast<Control*>(ui.find_child(n, true)); };
    FormSpots s;
    rig.run(3);
    s.gear = centre(named("SettingsButton"));
    s.chip = centre(named("ProfileChip"));
    s.activities = centre(named("ActivitiesTile"));
    ui.open_activities();
    rig.run(2);
    s.prestasi = centre(shown_with(&ui, "PRESTASI"));
    ui._dismiss_modal();
    g.show_settings();
    for (int i = 0; i < 10 && ui.settings_building; ++i) rig.run(1);
    rig.run(2);
    s.back = centre(named("Back"));
    s.sixty = centre(ui._graphics_chips["graphics_fps"]["60"].get());
    g.show_profile();
    rig.run(3);
    s.field = centre(named("NameField"));
    s.save = centre(named("SaveName"));
    for (Vec2 v : {s.gear, s.back, s.sixty, s.chip, s.field, s.save, s.activities, s.prestasi})
        if (v.x < 0) return std::nullopt;
    return s;
}

TEST_F(ProgramInput, ClicksWalkTheLobbyAndTheSettings) {
    const std::optional<FormSpots> spots = find_form_spots();
    ASSERT_TRUE(spots) << "the headless layout lacks a control";
    const FormSpots& at = *spots;
    Program p;
    ASSERT_TRUE(p.start_server()) << "no X server";
    p.start_game(path);
    ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
    std::this_thread::sleep_for(800ms);
    auto lobby = p.shot("1_lobby");
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->width, 1280);

    // The gear at the top right, then the back button at the top left.
    p.click(static_cast<int>(at.gear.x), static_cast<int>(at.gear.y));
    ASSERT_TRUE(p.wait_page("settings")) << p.page();
    std::this_thread::sleep_for(600ms);
    auto settings = p.shot("2_settings");
    ASSERT_TRUE(settings);
    // The header's back button, the page's first ordinary button, stands in violet.
    EXPECT_TRUE(near(settings->pixel(64, 60), 0x9a7cf5, 10)) << std::hex << settings->pixel(64, 60);
    p.click(static_cast<int>(at.back.x), static_cast<int>(at.back.y));
    ASSERT_TRUE(p.wait_page("menu")) << p.page();
    std::this_thread::sleep_for(600ms);
    auto again = p.shot("3_lobby_again");
    ASSERT_TRUE(again);
    EXPECT_FALSE(near(again->pixel(64, 60), 0x9a7cf5, 10)) << "the settings page is still up";

    // And on to the collection, where the headless lobby puts its button.
    Vec2 koleksi{-1, -1};
    {
        testing::PageRig rig;
        rig.run(3);
        if (Control* c = shown_with(&rig.ui(), "KOLEKSI")) koleksi = c->screen_rect().center();
    }
    ASSERT_GE(koleksi.x, 0);
    p.click(static_cast<int>(koleksi.x), static_cast<int>(koleksi.y));
    ASSERT_TRUE(p.wait_page("store")) << p.page();
    std::this_thread::sleep_for(800ms);
    auto store = p.shot("4_collection");
    ASSERT_TRUE(store);
    const std::vector<std::string> walked = p.pages();
    const std::vector<std::string> want = {"menu", "settings", "menu", "store"};
    ASSERT_GE(walked.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(walked.end() - 4, walked.end()), want) << read_file(p.log);
}

// ---- the collection and the dressing room ------------------------------------------------------------

// Where things stand on a 1280 × 720 window: taken from a headless hub in
// the same state, since layout is the same with and without a window.
struct Spots {
    Vec2 koleksi, card, card_stage, detail, next, back, coin_card, main, asik, room, coba, buy;
    Rect2 list, name;
    double knob_per_px = 0;  // the list's knob travel per unit of scroll
};

Control* shown_with(Node* n, const std::string& text) {
    if (auto* c = dynamic_cast<Control*>(n); c && !c->is_visible()) return nullptr;
    if (auto* l = dynamic_cast<Label*>(n); l && l->text() == text) return l;
    if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) return b;
    for (const auto& c : n->children())
        if (Control* x = shown_with(c.get(), text)) return x;
    return nullptr;
}

std::optional<Spots> find_spots() {
    testing::PageRig rig;
    Game& g = rig.g();
    Interface& ui = rig.ui();
    g.store.data.coins = 1000;
    auto centre = [&](Control* c) { return c ? c->screen_rect().center() : Vec2{-1, -1}; };
    auto named = [&](const std::string& n) { return dynamic_cast<Control*>(ui.find_child(n, true)); };
    Spots s;
    rig.run(3);
    s.koleksi = centre(shown_with(&ui, "KOLEKSI"));
    g.show_store();
    rig.run(3);
    s.card = centre(named("Card30"));
    s.list = named("CardList")->screen_rect();
    if (auto* list = dynamic_cast<ScrollContainer*>(named("CardList")); list && list->max_scroll_vertical() > 0) {
        const ScrollBar* bar = list->v_scroll_bar();
        s.knob_per_px = (bar->size().y - bar->grabber_rect().size.y) / list->max_scroll_vertical();
    }
    s.name = ui.showroom_refs.name->screen_rect();
    s.card_stage = centre(ui.showroom_refs.stage.get());
    dynamic_cast<Button*>(named("Card30"))->activate();
    s.detail = centre(named("ShowroomDetail"));
    s.room = centre(named("ToWardrobe"));
    ui.open_skin_preview(30);
    rig.run(2);
    s.next = centre(named("PreviewNext"));
    ui.open_skin_preview(31);
    rig.run(2);
    s.back = centre(named("PreviewBack"));
    ui._dismiss_modal();
    s.coin_card = centre(named("Card3"));
    dynamic_cast<Button*>(named("Card3"))->activate();
    s.main = centre(named("ShowroomMain"));
    g.buy_skin(3);
    rig.run(2);
    s.asik = centre(shown_with(&ui, "ASIIIK!"));
    g.show_wardrobe();
    rig.run(3);
    s.coba = centre(ui.wardrobe_buttons.at("cap").get());
    s.buy = centre(ui.trial_buy.get());
    for (Vec2 v : {s.koleksi, s.card, s.detail, s.next, s.back, s.coin_card, s.main, s.asik, s.room, s.coba, s.buy})
        if (v.x < 0) return std::nullopt;
    if (s.knob_per_px <= 0) return std::nullopt;
    return s;
}

std::string xy(Vec2 v) { return std::to_string(static_cast<int>(v.x)) + " " + std::to_string(static_cast<int>(v.y)); }

// How far the picture inside `r` moved up from `a` to `b`, searched from `least` to `most` px.
int shift_up(const Image& a, const Image& b, const Rect2& r, int most, int least = 0) {
    int best = -1;
    double best_err = 1e18;
    const int x0 = static_cast<int>(r.left()) + 10, x1 = static_cast<int>(r.right()) - 30;
    const int y0 = static_cast<int>(r.top()) + 10, y1 = static_cast<int>(r.bottom()) - 10;
    for (int d = std::max(0, least); d <= most; ++d) {
        double err = 0;
        int n = 0;
        for (int y = y0; y + d < y1; y += 2)
            for (int x = x0; x < x1; x += 3, ++n) {
                const uint32_t p = b.pixel(x, y), q = a.pixel(x, y + d);
                for (int sh : {24, 16, 8}) err += std::abs(channel(p, sh) - channel(q, sh));
            }
        if (n < 2000) break;
        if (err / n < best_err) best_err = err / n, best = d;
    }
    return best;
}

// The top of the list's pink knob in its scroll bar, or -1.
int knob_top(const Image& img, const Rect2& list) {
    for (int y = static_cast<int>(list.top()); y < static_cast<int>(list.bottom()); ++y)
        for (int x = static_cast<int>(list.right()) - 22; x < static_cast<int>(list.right()) - 6; ++x)
            if (near(img.pixel(x, y), 0xe28fac, 30)) return y;
    return -1;
}

int changed_in(const Image& a, const Image& b, const Rect2& r) {
    int n = 0;
    for (int y = static_cast<int>(r.top()); y < static_cast<int>(r.bottom()); ++y)
        for (int x = static_cast<int>(r.left()); x < static_cast<int>(r.right()); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y) >> 8, 12)) ++n;
    return n;
}

TEST_F(ProgramInput, TheCollectionAndTheDressingRoomByMouse) {
    const std::optional<Spots> spots = find_spots();
    ASSERT_TRUE(spots) << "the headless layout lacks a control";
    const Spots& s = *spots;
    Program p;
    // A record with 1,000 coins.
    fs::create_directories(p.save_file().parent_path());
    {
        std::ofstream rec(p.save_file());
        rec << R"({"version": 2, "coins": 1000, "intro_seen": true})";
    }
    ASSERT_TRUE(p.start_server()) << "no X server";
    p.start_game(path);
    ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
    std::this_thread::sleep_for(800ms);
    p.click(static_cast<int>(s.koleksi.x), static_cast<int>(s.koleksi.y));
    ASSERT_TRUE(p.wait_page("store")) << p.page();
    std::this_thread::sleep_for(800ms);
    auto store = p.shot("c1_showroom");
    ASSERT_TRUE(store);
    const size_t pages = p.pages().size();

    // A card: the stage swaps, the page is not built again.
    const Rect2 stage{s.card_stage - Vec2{60, 60}, {120, 120}};
    p.click(static_cast<int>(s.card.x), static_cast<int>(s.card.y));
    auto picked = p.shot_until("c2_card", [&](const Image& i) { return changed_in(*store, i, stage) > 1500; });
    ASSERT_TRUE(picked);
    EXPECT_GT(changed_in(*store, *picked, stage), 1500) << "the stage did not swap";
    EXPECT_EQ(p.pages().size(), pages);

    // "DETAIL", "›", "KEMBALI".
    // The shade darkens the header's plates; the hero and the cards below move by themselves.
    const Rect2 plates{{700, 60}, {400, 45}};
    p.click(static_cast<int>(s.detail.x), static_cast<int>(s.detail.y));
    auto dialog = p.shot_until("c3_detail", [&](const Image& i) { return changed_in(*picked, i, plates) > 4000; });
    ASSERT_TRUE(dialog);
    EXPECT_GT(changed_in(*picked, *dialog, plates), 4000) << "no dialog";
    // Let its opening settle before the step is compared with it.
    std::this_thread::sleep_for(700ms);
    dialog = p.shot("c3_detail");
    ASSERT_TRUE(dialog);
    const Rect2 card_box{{300, 120}, {680, 480}};
    p.click(static_cast<int>(s.next.x), static_cast<int>(s.next.y));
    auto stepped = p.shot_until("c4_next", [&](const Image& i) { return changed_in(*dialog, i, card_box) > 500; });
    ASSERT_TRUE(stepped);
    EXPECT_GT(changed_in(*dialog, *stepped, card_box), 500) << "no step";
    p.click(static_cast<int>(s.back.x), static_cast<int>(s.back.y));
    auto closed = p.shot_until("c5_closed", [&](const Image& i) { return changed_in(*picked, i, plates) < 200; });
    ASSERT_TRUE(closed);
    EXPECT_LT(changed_in(*picked, *closed, plates), 200) << "the dialog stayed";
    EXPECT_EQ(p.page(), "store");

    // An affordable coin skin: its main button, then "ASIIIK!".
    // Each press waits for the page to show the last one's outcome: the main
    // button of a card not yet taken would buy another skin.
    p.click(static_cast<int>(s.coin_card.x), static_cast<int>(s.coin_card.y));
    ASSERT_TRUE(p.shot_until("c6_coin_card", [&](const Image& i) { return changed_in(*closed, i, s.name) > 30; }));
    p.click(static_cast<int>(s.main.x), static_cast<int>(s.main.y));
    auto unlock = p.shot_until("c6_unlock", [&](const Image& i) { return changed_in(*closed, i, plates) > 4000; });
    ASSERT_TRUE(unlock);
    EXPECT_GT(changed_in(*closed, *unlock, plates), 4000) << "no unlock dialog";
    std::this_thread::sleep_for(500ms);
    p.click(static_cast<int>(s.asik.x), static_cast<int>(s.asik.y));
    Json r = p.saved_when([](const Json& j) { return j.value("skin", -1) == 3; });
    EXPECT_EQ(r.value("skin", -1), 3);
    const auto owned = r.value("owned", std::vector<int>{});
    EXPECT_NE(std::find(owned.begin(), owned.end(), 3), owned.end());
    EXPECT_EQ(r.value("coins", -1), 820);
    // The dialog gone: the plates right of the coins are as before it.
    const Rect2 right_plates{{850, 60}, {250, 45}};
    auto bought = p.shot_until("c7_bought", [&](const Image& i) { return changed_in(*closed, i, right_plates) < 200; });
    ASSERT_TRUE(bought);

    // A press that wanders 5 px still presses: the card's skin takes the stage.
    p.xdo("mousemove " + xy(s.card) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + xy(s.card + Vec2{3, 4}) +
          " sleep 0.05 mouseup 1");
    auto wandered = p.shot_until("c7_wandered", [&](const Image& i) { return changed_in(*bought, i, s.name) > 30; });
    ASSERT_TRUE(wandered);
    EXPECT_GT(changed_in(*bought, *wandered, s.name), 30) << "the wandering press did not select";
    bought = wandered;

    // A 40 px drag that starts on a card scrolls the list and presses nothing.
    // The list is read while the finger still holds it: a loaded machine may
    // bunch the rest and the lift into one frame, which reads as a flick.
    const Vec2 grab{s.list.center().x, s.list.top() + 0.6 * s.list.size.y};
    std::string drag = "mousemove " + xy(grab) + " sleep 0.05 mousedown 1";
    for (int i = 1; i <= 4; ++i) drag += " sleep 0.1 mousemove " + xy(grab - Vec2{0, 10.0 * i});
    p.xdo(drag);
    auto held = p.shot_until("c8_dragged", [&](const Image& i) { return shift_up(*bought, i, s.list, 120) >= 34; });
    ASSERT_TRUE(held);
    EXPECT_NEAR(shift_up(*bought, *held, s.list, 120), 40, 6) << "the list does not follow the finger";
    p.xdo("mouseup 1");
    std::this_thread::sleep_for(1500ms);
    auto dragged = p.shot("c8_let_go");
    ASSERT_TRUE(dragged);
    EXPECT_LT(changed_in(*bought, *dragged, s.name), 30) << "a card was pressed";
    EXPECT_EQ(p.saved().value("skin", -1), 3);

    // A flick glides on past where the finger let go (how far depends on the
    // frame rate the server gives the program, so only "on" is asked).
    std::string flick = "mousemove " + xy(grab) + " sleep 0.05 mousedown 1";
    for (int i = 1; i <= 10; ++i) flick += " sleep 0.008 mousemove " + xy(grab - Vec2{0, 15.0 * i});
    flick += " mouseup 1";
    p.xdo(flick);
    // Until the knob has moved and rests: the glide runs on the program's clock.
    const int let_go = knob_top(*dragged, s.list);
    int last_knob = -2;
    auto glided = p.shot_until("c9_flicked", [&](const Image& i) {
        const int k = knob_top(i, s.list);
        const bool resting = k == last_knob && k != let_go;
        last_knob = k;
        return resting;
    });
    ASSERT_TRUE(glided);
    // The knob tells roughly how far (to a knob pixel, some 10 px of
    // scroll); the cards repeat every row, so the picture, matched near that,
    // tells it exactly while the two pictures still overlap.
    const int k0 = knob_top(*bought, s.list), k1 = knob_top(*held, s.list), k3 = knob_top(*glided, s.list);
    ASSERT_GE(k0, 0);
    ASSERT_GT(k1, k0) << "the knob does not show the drag";
    const int rough = static_cast<int>((k3 - let_go) / s.knob_per_px);
    const int moved = rough < 380 ? shift_up(*dragged, *glided, s.list, rough + 60, rough - 60) : rough;
    // Past the finger's 150 px: a loaded machine gives the program slow
    // frames and so a slow flick, but it still glides.
    EXPECT_GT(moved, 150 + 8) << "the flick did not glide: " << rough << " by the knob";
    EXPECT_EQ(p.page(), "store");

    // The dressing room: "COBA" on the cap, then buy it.
    p.click(static_cast<int>(s.room.x), static_cast<int>(s.room.y));
    ASSERT_TRUE(p.wait_page("wardrobe")) << p.page();
    auto room = p.shot_until("c10_room", [&](const Image& i) { return changed_in(*glided, i, s.list) > 20000; });
    ASSERT_TRUE(room);
    std::this_thread::sleep_for(800ms);
    room = p.shot("c10_room");
    ASSERT_TRUE(room);
    p.click(static_cast<int>(s.coba.x), static_cast<int>(s.coba.y));
    // "COBA" turns to "DICOBA".
    const Rect2 coba_box{s.coba - Vec2{25, 10}, {50, 20}};
    ASSERT_TRUE(p.shot_until("c10_tried", [&](const Image& i) { return changed_in(*room, i, coba_box) > 50; }));
    std::this_thread::sleep_for(300ms);
    p.click(static_cast<int>(s.buy.x), static_cast<int>(s.buy.y));
    r = p.saved_when([](const Json& j) { return j.value("coins", -1) == 780; });
    ASSERT_TRUE(p.shot("c11_worn"));
    const auto items = r.value("owned_items", std::vector<std::string>{});
    EXPECT_NE(std::find(items.begin(), items.end(), "hat:cap"), items.end());
    EXPECT_EQ(r.value("outfit", Json::object()).value("hat", std::string()), "cap");
    EXPECT_EQ(r.value("coins", -1), 780);
}

// Where the road to the wheel stands on a 1280 × 720 window, from a headless
// hub as the collection's spots are: the lobby's activities tile, "SPIN HOKI"
// in its dialog, and the wheel's main button and "TUTUP", the latter once a
// prize shows as well.
struct SpinSpots {
    Vec2 activities, spin, go, close, close_after;
};

std::optional<SpinSpots> find_spin_spots() {
    testing::PageRig rig;
    Game& g = rig.g();
    Interface& ui = rig.ui();
    auto centre = [](Control* c) { return c ? c->screen_rect().center() : Vec2{-1, -1}; };
    // The prize at once: the wheel's turn is only for the eye.
    g.store.data.settings.motion = false;
    SpinSpots s;
    rig.run(3);
    s.activities = centre(dynamic_cast<Control*>(ui.find_child("ActivitiesTile", true)));
    ui.open_activities();
    rig.run(2);
    Control* spin = shown_with(&ui, "SPIN HOKI");
    s.spin = centre(spin);
    if (auto* b = dynamic_cast<Button*>(spin)) b->activate();
    rig.run(2);
    if (ui.modal_kind != "spin") return std::nullopt;
    s.go = centre(ui._spin_ctl.go.get());
    s.close = centre(ui._spin_ctl.close.get());
    if (Button* go = ui._spin_ctl.go.get()) go->activate();
    rig.run(2);
    s.close_after = centre(ui._spin_ctl.close.get());
    for (Vec2 v : {s.activities, s.spin, s.go, s.close, s.close_after})
        if (v.x < 0) return std::nullopt;
    return s;
}

// The wheel as a player reaches it: lobby, AKTIVITAS, SPIN HOKI, the free
// spin. The prize is on the disk once, it is the one the card names, and the
// dialog opened again asks for tokens.
TEST_F(ProgramInput, TheDailySpinFromTheLobbyIsSavedOnceAndNamedByTheCard) {
    const std::optional<SpinSpots> spots = find_spin_spots();
    ASSERT_TRUE(spots) << "the headless layout lacks a control";
    const SpinSpots& at = *spots;
    auto click = [](Program& p, Vec2 v) { p.click(static_cast<int>(v.x), static_cast<int>(v.y)); };
    Program p;
    ASSERT_TRUE(p.start_server()) << "no X server";
    p.start_game(path);
    ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
    std::this_thread::sleep_for(800ms);
    const fs::path save = p.save_file();
    const fs::path skin_list = io::packaged("data/skins.json");
    SystemClock clock;
    ProgressStore earlier(save, clock, skin_list);
    earlier.load_progress();
    const ProgressRecord before = earlier.data;

    // A dialog's button is pressed once its face differs from what lay under
    // it and holds still: a loaded machine opens a dialog late and slowly.
    const auto wait_up = [&](const std::string& name, const Image& under, Vec2 spot) {
        const Rect2 face{spot - Vec2{30, 8}, {60, 16}};
        std::optional<Image> last;
        const auto up = [&](const Image& i) {
            const bool still = last && changed_in(*last, i, face) <= 10;
            last = i;
            return still && changed_in(under, i, face) > 300;
        };
        const std::optional<Image> img = p.shot_until(name, up);
        return img && up(*img);
    };
    const auto open_wheel = [&](const Image& lobby) {
        click(p, at.activities);
        ASSERT_TRUE(wait_up("spin_0_activities", lobby, at.spin)) << "no activities dialog";
        click(p, at.spin);
    };
    auto lobby = p.shot("spin_0_lobby");
    ASSERT_TRUE(lobby);
    open_wheel(*lobby);
    ASSERT_TRUE(p.wait_line("spin dialog: ", "PUTAR GRATIS (HARIAN)")) << read_file(p.log);
    ASSERT_TRUE(wait_up("spin_1_open", *lobby, at.go)) << "no wheel";
    const double pressed = clock.unix_time();
    click(p, at.go);
    // The wheel turns on the program's clock: its card, however late.
    for (auto end = std::chrono::steady_clock::now() + 20s;
         p.last_line("spin shown: ").empty() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    auto prize = p.shot("spin_2_prize");
    ASSERT_TRUE(prize);
    const std::string title = p.last_line("spin shown: ");
    ASSERT_FALSE(title.empty()) << read_file(p.log);

    ProgressStore later(save, clock, skin_list);
    later.load_progress();
    const ProgressRecord& after = later.data;
    EXPECT_EQ(after.spin_count, before.spin_count + 1);
    EXPECT_NEAR(after.last_free_spin, pressed, 5.0);
    EXPECT_EQ(after.tokens, before.tokens);
    // One prize, and the card's.
    const int64_t coins = after.coins - before.coins;
    const size_t items = after.owned_items.size() - before.owned_items.size();
    const size_t skins = after.owned.size() - before.owned.size();
    ASSERT_EQ((coins != 0) + (items != 0) + (skins != 0), 1) << title;
    if (coins != 0) {
        EXPECT_EQ(title, "+" + std::to_string(coins) + " coin");
    } else if (items != 0) {
        ASSERT_EQ(items, 1u);
        const std::string& key = after.owned_items.back();
        const size_t colon = key.find(':');
        const CatalogItem* item =
            Catalog::item(std::string_view(key).substr(0, colon), std::string_view(key).substr(colon + 1));
        ASSERT_NE(item, nullptr) << key;
        EXPECT_EQ(title, item->name);
    } else {
        ASSERT_EQ(skins, 1u);
        std::string name = "Skin karakter";
        if (auto list = io::read_json_file(skin_list); list && list->is_array())
            for (const Json& row : *list)
                if (json_int(row, "id", -1) == after.owned.back()) name = json_str(row, "name");
        EXPECT_EQ(title, name);
    }

    click(p, at.close_after);
    // Gone once its main button is.
    const Rect2 go_face{at.go - Vec2{30, 8}, {60, 16}};
    lobby = p.shot_until("spin_0_lobby", [&](const Image& i) { return changed_in(*prize, i, go_face) > 300; });
    ASSERT_TRUE(lobby);
    ASSERT_GT(changed_in(*prize, *lobby, go_face), 300) << "the wheel stayed";
    EXPECT_EQ(p.page(), "menu");
    open_wheel(*lobby);
    EXPECT_TRUE(p.wait_line("spin dialog: ", "PUTAR  (50 TOKEN)")) << read_file(p.log);
    ASSERT_TRUE(wait_up("spin_3_reopened", *lobby, at.go)) << "no wheel";
}

// The first point, row by row from the top, of a colour within a box; (-1, -1) when none.
std::pair<int, int> find_colour(const Image& img, uint32_t rgb, int x0, int y0, int x1, int y1, int tol = 10) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (near(img.pixel(x, y), rgb, tol)) return {x, y};
    return {-1, -1};
}

// The rightmost point of a colour on one row, or -1.
int last_on_row(const Image& img, uint32_t rgb, int y, int x0, int x1, int tol = 10) {
    int last = -1;
    for (int x = x0; x < x1; ++x)
        if (near(img.pixel(x, y), rgb, tol)) last = x;
    return last;
}

TEST_F(ProgramInput, SettingsNameAndAClaimReachTheSavedFile) {
    const std::optional<FormSpots> spots = find_form_spots();
    ASSERT_TRUE(spots) << "the headless layout lacks a control";
    const FormSpots& at = *spots;
    auto click = [](Program& p, Vec2 v) { p.click(static_cast<int>(v.x), static_cast<int>(v.y)); };
    Program p;
    // A player who owns five skins: "Kolektor" can pay its first tier.
    fs::create_directories(p.save_file().parent_path());
    {
        std::ofstream f(p.save_file());
        f << R"({"version": 2, "coins": 100, "owned": [0, 1, 17, 24, 2], "intro_seen": true})";
    }
    ASSERT_TRUE(p.start_server()) << "no X server";
    p.start_game(path);
    ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
    std::this_thread::sleep_for(800ms);

    // Settings: wheel down until the first slider ("Volume utama") shows, then
    // drag its knob to the left end of the track.
    click(p, at.gear);
    ASSERT_TRUE(p.wait_page("settings")) << p.page();
    std::this_thread::sleep_for(800ms);
    std::optional<Image> before;
    std::pair<int, int> fill{-1, -1};
    for (int notch = 0; notch < 12 && fill.second < 0; ++notch) {
        p.xdo("mousemove 640 500 click 5");
        std::this_thread::sleep_for(400ms);
        before = p.shot("8_settings_sliders");
        ASSERT_TRUE(before);
        // The track starts near x 460 and any volume above a few per cent fills its left end.
        fill = find_colour(*before, 0xff8fb1, 440, 170, 520, 600, 6);
    }
    ASSERT_GE(fill.second, 0) << "no slider came into view";
    // A notch the program takes late scrolls on after the shot: the slider is
    // where two shots in a row agree.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(300ms);
        auto again = p.shot("8_settings_sliders");
        ASSERT_TRUE(again);
        const auto at = find_colour(*again, 0xff8fb1, 440, 170, 520, 600, 6);
        before = again;
        if (at == fill) break;
        fill = at;
    }
    ASSERT_GE(fill.second, 0) << "the slider scrolled out of view";
    const int y = fill.second + 6;
    const int knob = last_on_row(*before, 0xff8fb1, y, fill.first, 1090, 6);
    ASSERT_GT(knob, fill.first + 100) << "85 % fills most of the track";
    p.xdo("mousemove " + std::to_string(knob + 24) + " " + std::to_string(y) + " sleep 0.1 mousedown 1 sleep 0.1");
    for (int x = knob; x > fill.first - 60; x -= 40) p.xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.03");
    p.xdo("sleep 0.1 mouseup 1");
    std::this_thread::sleep_for(300ms);
    auto dragged = p.shot("9_volume_dragged");
    ASSERT_TRUE(dragged);
    EXPECT_GT(changed_in(*before, *dragged, Rect2(1100, y - 20, 90, 40)), 0) << "the value label follows the slider";
    EXPECT_LT(last_on_row(*dragged, 0xff8fb1, y, fill.first + 30, 1090, 6), fill.first + 80) << "no fill is left";
    // The delayed save writes it 1.2 s after the change.
    const Json settings = json_obj(
        p.saved_when([](const Json& j) { return json_num(json_obj(j, "settings"), "master_volume", -1) == 0.0; }),
        "settings");
    EXPECT_NEAR(json_num(settings, "master_volume", -1), 0.0, 1e-9) << io::dump_json(settings);

    // Back to the top: the frame cap's "60 FPS" chip.
    for (int i = 0; i < 16; ++i) p.xdo("mousemove 640 500 click 4");
    std::this_thread::sleep_for(500ms);
    click(p, at.sixty);
    const auto chip_down = [&](const Image& i) {
        return near(i.pixel(static_cast<int>(at.sixty.x) - 55, static_cast<int>(at.sixty.y)), 0xffd47c, 10);
    };
    auto fps = p.shot_until("10_sixty_fps", chip_down);
    ASSERT_TRUE(fps);
    EXPECT_TRUE(chip_down(*fps)) << "the chip is down";
    EXPECT_EQ(json_str(json_obj(p.saved_when([](const Json& j) {
                                    return json_str(json_obj(j, "settings"), "graphics_fps") == "60";
                                }),
                                "settings"),
                       "graphics_fps"),
              "60");

    // Profile: a typed name saved with "SIMPAN NAMA".
    click(p, at.back);
    ASSERT_TRUE(p.wait_page("menu")) << p.page();
    std::this_thread::sleep_for(600ms);
    click(p, at.chip);
    ASSERT_TRUE(p.wait_page("profile")) << p.page();
    std::this_thread::sleep_for(800ms);
    click(p, at.field);
    p.xdo("key End key --repeat 20 --delay 20 BackSpace type --delay 40 'Zan Kecil'");
    std::this_thread::sleep_for(300ms);
    click(p, at.save);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(p.shot("11_profile_named"));
    EXPECT_EQ(json_str(p.saved_when([](const Json& j) { return json_str(j, "profile_name") == "Zan Kecil"; }),
                       "profile_name"),
              "Zan Kecil");

    // Statistics: "Kolektor" (5 of 5 skins) is the first claim in the left column.
    click(p, at.back);
    ASSERT_TRUE(p.wait_page("menu")) << p.page();
    std::this_thread::sleep_for(600ms);
    click(p, at.activities);
    std::this_thread::sleep_for(600ms);
    click(p, at.prestasi);
    ASSERT_TRUE(p.wait_page("statistics")) << p.page();
    std::this_thread::sleep_for(800ms);
    std::pair<int, int> claim{-1, -1};
    for (int notch = 0; notch < 12; ++notch) {
        auto img = p.shot("12_statistics");
        ASSERT_TRUE(img);
        claim = find_colour(*img, 0x1fc99a, 400, 380, 630, 600, 6);
        if (claim.second >= 0) break;
        p.xdo("mousemove 640 500 click 5");
        std::this_thread::sleep_for(400ms);
    }
    ASSERT_GE(claim.second, 0) << "no claim button came into view";
    const int64_t coins = json_int(p.saved(), "coins");
    p.click(claim.first + 20, claim.second + 30);
    const Json after =
        p.saved_when([](const Json& j) { return json_int(json_obj(j, "ach_claimed"), "collector") == 1; });
    ASSERT_TRUE(p.shot("13_kolektor_claimed"));
    EXPECT_EQ(json_int(json_obj(after, "ach_claimed"), "collector"), 1) << io::dump_json(after);
    EXPECT_EQ(json_int(after, "coins"), coins + 60);
    EXPECT_EQ(p.page(), "statistics");
}

// Clicks from 1 s into the studio intro on: the first start ever plays the
// intro to its end, a later start (the intro seen and saved) skips to its
// last 0.24 s. The program logs both on its own clock, which a loaded machine
// runs behind the wall clock.
TEST_F(ProgramInput, AClickSkipsTheIntroOnlyOnceItWasSeen) {
    Program p;
    ASSERT_TRUE(p.start_server()) << "no X server";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        std::error_code ec;
        fs::remove(p.log, ec);
        p.start_game(path);
        ASSERT_TRUE(p.wait_page("intro", 20)) << read_file(p.log);
        const auto shown = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(1000ms);
        for (auto end = shown + 30s; p.page() == "intro" && std::chrono::steady_clock::now() < end;) {
            p.click(640, 360);
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(p.wait_page("splash", 10)) << read_file(p.log);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
        const std::string skipped = p.last_line("intro: skipped at "), over = p.last_line("intro: over after ");
        ASSERT_FALSE(over.empty()) << read_file(p.log);
        const double lasted = std::stod(over);
        if (start == 0) {
            EXPECT_EQ(skipped, "") << "the first intro ever was skipped";
            EXPECT_GE(lasted, 2.85);
            // The program's clock never runs ahead of the wall clock.
            EXPECT_GT(wall, 2.7);
        } else {
            ASSERT_FALSE(skipped.empty()) << "no click skipped the intro\n" << read_file(p.log);
            const double at = std::stod(skipped);
            EXPECT_GT(at, 0.8) << "skipped before 0.8 s";
            // From the skip on, its last 0.24 s, give or take a frame.
            EXPECT_GE(lasted - at, 0.23);
            EXPECT_LE(lasted - at, 0.24 + 0.26);
        }
        // Let the title screen finish and the hub save that the intro was seen.
        ASSERT_TRUE(p.wait_page("menu", 30)) << read_file(p.log);
        stop(p.game);
        p.game = -1;
    }
}

}  // namespace
}  // namespace pz
