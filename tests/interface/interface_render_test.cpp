// The interface's look under Xvfb: a gallery of every kit widget and effect,
// a sheet of every icon, and every router page at two window sizes. PNGs go
// to test-output/interface/; probes read their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sfml_backend.hpp"
#include "engine/canvas/render_fixture.hpp"
#include "interface/render_probe.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "play/player.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/image.hpp"
#include "engine/ui/ui.hpp"
#include "interface/celebration.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/ui_icon.hpp"
#include "screens/ui_v126_fx.hpp"
#include "shell/backend_host.hpp"
#include "shell/launch.hpp"
#include "shell/main.hpp"

namespace pz {
namespace {

using test::px;
using test::Rgba;
using testing::near;
using testing::show;

std::filesystem::path out_dir() { return testing::test_output("interface"); }

// A hub in a window of its own size (under Xvfb) on a fake clock.
struct Window : testing::WindowedGame {
    Window(int w, int h, std::vector<std::string> args) : WindowedGame(std::move(args), testing::fixed_window(w, h)) {}
    Image shot(const std::string& name) {
        run(1);
        Image img = backend.screenshot();
        io::save_png(img, out_dir() / (name + ".png"));
        return img;
    }
    Interface& ui() { return *game->ui; }
};

Control* frame_of(Control* c) { return dynamic_cast<Control*>(c->parent()); }

Rgba at(const Image& img, Vec2 p) { return px(img, static_cast<int>(p.x), static_cast<int>(p.y)); }

TEST(InterfaceLook, TheKitGallery) {
    Window w(1280, 720, {"--test-host"});
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    Interface& ui = w.ui();
    w.game->store.data.settings.motion = false;  // everything shows its final state
    w.game->page = "gallery";
    ui.rebuild();
    ui.header("Galeri");
    HBoxContainer* buttons = ui.row(ui.stack, 12);
    std::vector<Button*> ordinary;
    for (int i = 0; i < 5; ++i) ordinary.push_back(ui.button(std::to_string(i + 1), buttons, {}));
    Button* primary = ui.button("MAIN", buttons, {}, true);
    Button* off = ui.button("MATI", buttons, {});
    off->set_disabled(true);
    HBoxContainer* specials = ui.row(ui.stack, 12);
    ui.icon_button("settings", specials, {}, "Setelan");
    ui._side_button(specials, "map", "Peta", {}, look::TINTS[1]);
    ui._round_icon(specials, "trophy", {}, "Piala", look::TINTS[3]);
    Button* chosen = ui.button("Pilih", specials, {});
    ui._selected_button(chosen, true);
    Button* other = ui.button("Lain", specials, {});
    ui._selected_button(other, false);
    ui._corner_dot(other);
    for (Button* b : {chosen, other}) {
        b->set_h_size_flags(SIZE_FILL);
        b->set_custom_minimum_size({150, 96});
    }
    Button* mode = ui._mode_card(specials, "people", "Main Bareng", "Dua sampai empat", look::TINTS[2], {});
    mode->set_h_size_flags(SIZE_EXPAND_FILL);
    HBoxContainer* lower = ui.row(ui.stack, 12);
    lower->set_v_size_flags(SIZE_EXPAND_FILL);
    VBoxContainer* card = ui.panel(lower);
    frame_of(card)->set_custom_minimum_size({300, 0});
    Label* ink = ui.label("Kartu standar", card, 26);
    ui._icon_value(card, "coin", "1200");
    auto* burst = lower->add<ui_v126_fx::StarBurst>();
    burst->set_custom_minimum_size({220, 120});
    burst->set_v_size_flags(SIZE_SHRINK_CENTER);
    burst->earned = 2;
    burst->t = 5;
    auto* stage = lower->add<ui_v126_fx::HeroStage>();
    stage->set_custom_minimum_size({200, 200});
    stage->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* dizzy = lower->add<ui_v126_fx::DizzyStars>();
    dizzy->set_custom_minimum_size({120, 120});
    dizzy->t = 0.5;
    auto* paws = lower->add<PawSpinner>();
    paws->set_custom_minimum_size({190, 60});
    paws->t = 0.3;
    auto* confetti = ui.add<Confetti>();
    confetti->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    confetti->t = 1.5;
    w.run(3);
    const Image img = w.shot("kit_gallery");

    // The card: cream fill inside a white border.
    const Rect2 face = frame_of(card)->screen_rect();
    const Vec2 inside{face.left() + 10, face.center().y};
    EXPECT_TRUE(near(at(img, inside), look::INK, 6)) << show(at(img, inside));
    const Vec2 rim{face.left() + 1.5, face.center().y};
    EXPECT_TRUE(near(at(img, rim), look::PURE, 8)) << show(at(img, rim));
    // Ordinary buttons stand on an edge of their tint darkened 28 %; the
    // header's back button took the first tint.
    for (size_t i = 0; i < ordinary.size(); ++i) {
        const Color tint = look::TINTS[(i + 1) % 5];
        const Rect2 r = ordinary[i]->screen_rect();
        const Vec2 edge{r.left() + 30, r.bottom() - 4};
        EXPECT_TRUE(near(at(img, edge), tint.darkened(0.28f), 6)) << i << " " << show(at(img, edge));
        const Vec2 fill{r.left() + 14, r.top() + 20};
        EXPECT_TRUE(near(at(img, fill), tint, 6)) << i << " " << show(at(img, fill));
    }
    EXPECT_TRUE(near(at(img, {ordinary[4]->screen_rect().left() + 30, ordinary[4]->screen_rect().bottom() - 4}),
                     Color::hex("6f59b0"), 6));
    const Rect2 pr = primary->screen_rect();
    EXPECT_TRUE(near(at(img, {pr.left() + 14, pr.top() + 20}), look::SUN, 6));
    const Rect2 dr = off->screen_rect();
    EXPECT_TRUE(near(at(img, {dr.left() + 14, dr.top() + 20}), look::DISABLED_FILL, 6))
        << show(at(img, {dr.left() + 14, dr.top() + 20}));
    // The label is navy ink.
    const Rect2 lr = ink->screen_rect();
    int navy = 0;
    for (int y = static_cast<int>(lr.top()); y < static_cast<int>(lr.bottom()); ++y)
        for (int x = static_cast<int>(lr.left()); x < static_cast<int>(lr.right()); ++x)
            if (near(px(img, x, y), look::WHITE, 10)) ++navy;
    EXPECT_GT(navy, 40);
    // The settled burst shows gold in its two earned slots.
    const Rect2 br = burst->screen_rect();
    int gold = 0;
    for (int y = static_cast<int>(br.top()); y < static_cast<int>(br.bottom()); ++y)
        for (int x = static_cast<int>(br.left()); x < static_cast<int>(br.right()); ++x)
            if (near(px(img, x, y), Color::hex("ffd878"), 12)) ++gold;
    EXPECT_GT(gold, 200);
}

// The rest of the kit: each face of a raised button held on screen, the
// choice faces, the plates (with a plus button, compact), a rarity frame,
// the current generation's card, a free icon and a scroll grid.
TEST(InterfaceLook, TheKitGalleryOfFacesPlatesAndFrames) {
    Window w(1280, 720, {"--test-host"});
    ASSERT_TRUE(w.backend.is_open()) << "no window (is the test running under Xvfb?)";
    Interface& ui = w.ui();
    w.game->store.data.settings.motion = false;
    w.game->page = "gallery";
    ui.rebuild();
    const Color tint = look::TINTS[0];
    HBoxContainer* faces = ui.row(ui.stack, 12);
    struct Face {
        ButtonState state;
        Button* b;
    };
    std::vector<Face> held;
    for (ButtonState st : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed, ButtonState::Focus}) {
        Button* b = ui.button(st == ButtonState::Focus ? "FOKUS" : "TOMBOL", faces, {});
        ui._paint(b, tint);
        // The state's face stands in for the normal one, so the shot holds it.
        b->set_style(ButtonState::Normal, b->style(st));
        held.push_back({st, b});
    }
    Button* chosen = ui.button("YA", faces, {});
    ui._selected_button(chosen, true);
    Button* other = ui.button("TIDAK", faces, {});
    ui._selected_button(other, false);

    HBoxContainer* plates = ui.row(ui.stack, 12);
    PanelContainer* plus_plate = ui._currency_plate(plates, "coin", "1200", "", [] {});
    PanelContainer* compact = ui._currency_plate(plates, "diamond", "35", "", {}, true);
    ui._currency_plate(plates, "token", "240", "");
    UiIcon* free_icon = ui.put_icon(plates, "crown", {}, {48, 48});
    free_icon->set_custom_minimum_size({48, 48});

    HBoxContainer* cards = ui.row(ui.stack, 12);
    VBoxContainer* framed = ui.panel(cards);
    ui.label("Gratis", framed);
    ui._rarity(framed, 0);
    VBoxContainer* mythic = ui.panel(cards);
    ui.label("Mythic", mythic);
    ui._rarity(mythic, 999, "mythic");
    auto* v6 = cards->add<PanelContainer>();
    v6->set_panel_style(ui_v126_fx::card(Color(1, 1, 1, 0.96f), ui_v126_fx::SUN, 34, 4));
    v6->set_h_size_flags(SIZE_EXPAND_FILL);
    ui._v6_label("Kartu baru", v6, 28);
    GridContainer* grid = ui.scroll_grid(300);
    for (int i = 0; i < 8; ++i) ui.button("KARTU " + std::to_string(i + 1), grid, {});
    w.run(3);
    const Image img = w.shot("kit_gallery_faces");

    // Faces: fill a little inside the top left, bottom edge just above the bottom.
    struct Want {
        Color fill, edge;
        double edge_from_bottom;
    };
    auto want = [&](ButtonState st) -> Want {
        switch (st) {
            case ButtonState::Hover: return {tint.lightened(0.14f), tint.darkened(0.2f), 4};
            case ButtonState::Pressed: return {tint.darkened(0.1f), tint.darkened(0.3f), 1.5};
            default: return {tint, tint.darkened(0.28f), 4};
        }
    };
    for (const Face& f : held) {
        const Rect2 r = f.b->screen_rect();
        if (f.state == ButtonState::Focus) {
            // A ring of LIME with nothing filled inside.
            const Vec2 ring{r.left() + 30, r.top() + 1.5};
            EXPECT_TRUE(near(at(img, ring), look::LIME, 10)) << "focus " << show(at(img, ring));
            EXPECT_FALSE(near(at(img, {r.left() + 14, r.top() + 20}), tint, 30)) << "focus is filled";
            continue;
        }
        const Want k = want(f.state);
        const Vec2 fill{r.left() + 14, r.top() + 20}, edge{r.left() + 30, r.bottom() - k.edge_from_bottom};
        EXPECT_TRUE(near(at(img, fill), k.fill, 6)) << int(f.state) << " " << show(at(img, fill));
        EXPECT_TRUE(near(at(img, edge), k.edge, 6)) << int(f.state) << " " << show(at(img, edge));
    }
    // Pressed, the edge sinks to 3: 6 px above the bottom is already the fill.
    const Rect2 pr = held[2].b->screen_rect();
    EXPECT_TRUE(near(at(img, {pr.left() + 30, pr.bottom() - 6}), tint.darkened(0.1f), 6));
    EXPECT_TRUE(near(at(img, {chosen->screen_rect().left() + 14, chosen->screen_rect().top() + 20}), look::SUN, 6));
    EXPECT_TRUE(near(at(img, {other->screen_rect().left() + 14, other->screen_rect().top() + 20}),
                     Color::hex("8a6cff"), 6));

    // Plates: the dark fill, the plus button's teal, the coin accent's rim.
    const Rect2 pp = plus_plate->screen_rect();
    EXPECT_TRUE(near(at(img, {pp.left() + 5, pp.center().y}), Color::hex("282250"), 8))
        << show(at(img, {pp.left() + 5, pp.center().y}));
    EXPECT_TRUE(near(at(img, {pp.center().x, pp.bottom() - 1.5}), look::COIN, 10))
        << show(at(img, {pp.center().x, pp.bottom() - 1.5}));
    auto* plus = dynamic_cast<Control*>(plus_plate->find_child("Plus", true));
    ASSERT_NE(plus, nullptr);
    EXPECT_TRUE(near(at(img, {plus->screen_rect().left() + 4, plus->screen_rect().top() + 8}),
                     Color::hex("57c8a8"), 8));
    EXPECT_NEAR(compact->screen_rect().size.y, 43, 0.5);
    EXPECT_NEAR(plus_plate->screen_rect().size.y, 55, 0.5);

    // Rarity frames: a 6 px border of the frame colour round the cream card.
    const Rect2 fr = dynamic_cast<Control*>(framed->parent())->screen_rect();
    EXPECT_TRUE(near(at(img, {fr.left() + 3, fr.center().y}), Color::hex("1fc99a"), 8))
        << show(at(img, {fr.left() + 3, fr.center().y}));
    EXPECT_TRUE(near(at(img, {fr.left() + 12, fr.center().y}), look::INK, 6));
    const Rect2 mr = dynamic_cast<Control*>(mythic->parent())->screen_rect();
    EXPECT_TRUE(near(at(img, {mr.left() + 3, mr.center().y}), Color::hex("ff4fd8"), 8));
    // The current generation's card: its sun border.
    const Rect2 vr = v6->screen_rect();
    EXPECT_TRUE(near(at(img, {vr.right() - 2, vr.center().y}), ui_v126_fx::SUN, 10))
        << show(at(img, {vr.right() - 2, vr.center().y}));
    // The grid's cards stand in three columns at this width.
    EXPECT_EQ(grid->columns(), 3);
}

TEST(InterfaceLook, TheIconSheet) {
    SfmlBackend backend;
    ASSERT_TRUE(backend.is_open()) << "no window (is the test running under Xvfb?)";
    SceneTree tree;
    backend.attach(tree);
    backend.set_clear_color(Color(0, 0, 0, 1));
    std::vector<std::string> kinds(UiIcon::vector_kinds().begin(), UiIcon::vector_kinds().end());
    ASSERT_GE(kinds.size(), 32u);
    for (const char* c : {"coin", "diamond", "token", "no_such_icon"}) kinds.push_back(c);
    struct Placed {
        std::string kind;
        double side;
        UiIcon* icon;
        Color color;
    };
    std::vector<Placed> placed;
    const Color mint = Color::hex("8ddfc2");
    // Row 1 to 3: every kind at 32 px in 48 px cells; rows 4 on: 96 px in 112 px cells.
    double x = 8, y = 8;
    for (const std::string& k : kinds) {
        auto* i = tree.root()->add<UiIcon>(k, Color::hex("ffffff"), Vec2{32, 32});
        i->set_position({x, y});
        placed.push_back({k, 32, i, Color::hex("ffffff")});
        x += 48;
        if (x > 1230) x = 8, y += 48;
    }
    x = 8, y += 64;
    for (const std::string& k : kinds) {
        auto* i = tree.root()->add<UiIcon>(k, Color::hex("ffffff"), Vec2{96, 96});
        i->set_position({x, y});
        placed.push_back({k, 96, i, Color::hex("ffffff")});
        x += 112;
        if (x > 1180) x = 8, y += 112;
    }
    // The fixed-colour kinds again in another colour, and a wide icon.
    for (const char* k : {"chest", "gift"}) {
        auto* i = tree.root()->add<UiIcon>(k, mint, Vec2{96, 96});
        i->set_position({x, y});
        placed.push_back({k, 96, i, mint});
        x += 112;
    }
    auto* wide = tree.root()->add<UiIcon>("star", Color::hex("ffffff"), Vec2{100, 40});
    wide->set_position({x, y + 28});
    tree.step(1.0 / 60);
    Image img = backend.screenshot();
    io::save_png(img, out_dir() / "icon_sheet.png");

    auto box = [&](const Control* c, double pad = 4) {
        const Rect2 r = c->screen_rect();
        return test::ink_box(img, test::not_black, std::max(0, int(r.left() - pad)), std::max(0, int(r.top() - pad)),
                             int(r.right() + pad), int(r.bottom() + pad));
    };
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.kind + " " + std::to_string(int(p.side)));
        const Rect2 ink = box(p.icon);
        const Rect2 square = p.icon->screen_rect();
        if (p.kind == "no_such_icon") {
            EXPECT_EQ(ink.size.x, 0);
            continue;
        }
        ASSERT_GT(ink.size.x, 0);
        EXPECT_GE(ink.left(), square.left() - 1);
        EXPECT_GE(ink.top(), square.top() - 1);
        EXPECT_LE(ink.right(), square.right() + 1);
        EXPECT_LE(ink.bottom(), square.bottom() + 1);
    }
    // A 100 × 40 icon inks only its centred 40 × 40.
    const Rect2 wr = wide->screen_rect();
    const Rect2 wi = box(wide);
    EXPECT_GE(wi.left(), wr.left() + 30 - 1);
    EXPECT_LE(wi.right(), wr.left() + 70 + 1);

    // "left" is "back"; "right" is its mirror; chest and gift ignore the colour.
    auto find = [&](const std::string& k, double side, Color c = Color::hex("ffffff")) -> const Placed& {
        for (const Placed& p : placed)
            if (p.kind == k && p.side == side && p.color == c) return p;
        ADD_FAILURE() << k;
        return placed.front();
    };
    auto diff = [&](const UiIcon* a, const UiIcon* b, bool mirror) {
        const Rect2 ra = a->screen_rect(), rb = b->screen_rect();
        const int n = int(ra.size.x);
        double total = 0;
        for (int yy = 0; yy < n; ++yy)
            for (int xx = 0; xx < n; ++xx) {
                const Rgba pa = px(img, int(ra.left()) + xx, int(ra.top()) + yy);
                const Rgba pb = px(img, int(rb.left()) + (mirror ? n - 1 - xx : xx), int(rb.top()) + yy);
                total += std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b);
            }
        return total / (n * n * 3);
    };
    EXPECT_LT(diff(find("left", 96).icon, find("back", 96).icon, false), 0.01);
    EXPECT_LT(diff(find("left", 96).icon, find("right", 96).icon, true), 3.0);
    EXPECT_GT(diff(find("left", 96).icon, find("right", 96).icon, false), 10.0);
    for (const char* k : {"chest", "gift"})
        EXPECT_LT(diff(find(k, 96).icon, find(k, 96, mint).icon, false), 0.01) << k;
    EXPECT_GT(diff(find("star", 96).icon, find("heart", 96).icon, false), 5.0);
    backend.detach();
}

// The two window sizes of the galleries: a plain one, and a wide one with
// safe-area insets. Each size is a case of its own, so that a loaded machine
// draws each gallery well inside its time.
struct GallerySize {
    int w, h;
    const char* inset;
    const char* tag;
};
const GallerySize GALLERY_SIZES[] = {{1280, 720, "", "1280x720"}, {2400, 1080, "--inset=90,0,120,30", "2400x1080"}};
std::string size_name(const ::testing::TestParamInfo<GallerySize>& info) { return info.param.tag; }

// Every page the router knows, in both window sizes; framed pages lie on the
// veil and keep their content 48 px inside the safe area.
class PageGallery : public ::testing::TestWithParam<GallerySize> {};

TEST_P(PageGallery, EveryRouterPage) {
    const std::vector<std::string> pages = {"menu",     "worlds",     "levels",  "level_preview", "store",
                                            "wardrobe", "coin_shop",  "shop",    "settings",      "statistics",
                                            "profile",  "leaderboard", "coop",   "online",        "splash",
                                            "loading",  "game",        "no_such_page"};
    const GallerySize s = GetParam();
    std::vector<std::string> args = {"--test-host"};
    if (*s.inset) args.push_back(s.inset);
    Window w(s.w, s.h, args);
    ASSERT_TRUE(w.backend.is_open());
    w.game->store.data.settings.motion = false;
    w.run(2);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page + " " + s.tag);
        w.game->page = page;
        w.ui().rebuild();
        w.run(3);
        const Image img = w.shot("page_" + page + "_" + s.tag);
        const Rect2 safe = w.ui().safe_rect();
        if (*s.inset) EXPECT_GT(safe.left(), 0);
        // The page stack keeps 48 px from the safe sides (in viewport units).
        if (VBoxContainer* stack = w.ui().stack; stack && page != "game") {
            for (Control* c : stack->child_controls()) {
                if (!c->is_visible()) continue;
                EXPECT_GE(c->screen_rect().left(), safe.left() + 48 - 0.5);
                EXPECT_LE(c->screen_rect().right(), safe.right() - 48 + 0.5);
            }
        }
        // The veil: a 30 % cream wash over whatever lies below.
        auto* veil = dynamic_cast<Control*>(w.ui().find_child("Veil", false));
        // The loading screen and the showroom's wash cover their veils.
        if (!veil || page == "loading" || w.ui().find_child("ShowroomBackdrop", false)) continue;
        const double scale = img.height / w.host->viewport()->visible_size().y;
        const Vec2 probe{(safe.left() + 10) * scale, (safe.bottom() - 8) * scale};
        const Rgba with = at(img, probe);
        veil->hide();
        const Image bare = w.shot("page_" + page + "_" + s.tag + "_noveil");
        const Rgba without = at(bare, probe);
        auto wash = [](int c, double v) { return static_cast<int>(std::lround(c + 0.3 * (v * 255 - c))); };
        EXPECT_NEAR(with.r, wash(without.r, 1.0), 3) << show(with) << " over " << show(without);
        EXPECT_NEAR(with.g, wash(without.g, 0.97), 3);
        EXPECT_NEAR(with.b, wash(without.b, 0.92), 3);
        std::filesystem::remove(out_dir() / ("page_" + page + "_" + s.tag + "_noveil.png"));
    }
}
INSTANTIATE_TEST_SUITE_P(InterfaceLook, PageGallery, ::testing::ValuesIn(GALLERY_SIZES), size_name);

// The level's HUD and every dialog over level 1, in both window sizes, with
// probes at the widgets' own places.
class LevelDialogGallery : public ::testing::TestWithParam<GallerySize> {};

TEST_P(LevelDialogGallery, TheHudAndEveryDialog) {
    auto centre_of = [](const Window& w, Control* c) {
        const double k = w.backend.viewport().scale();
        const Rect2 r = c->screen_rect();
        return Vec2{(r.left() + r.size.x / 2) * k, (r.top() + r.size.y / 2) * k};
    };
    const GallerySize s = GetParam();
    SCOPED_TRACE(s.tag);
    std::vector<std::string> args = {"--test-host"};
    if (*s.inset) args.push_back(s.inset);
    Window w(s.w, s.h, args);
    ASSERT_TRUE(w.backend.is_open());
    Game& g = *w.game;
    g.store.data.settings.motion = false;
    g.start_level(0);
    w.run(30);
    // Along the route, so the strip has a fill left of the hero's head.
    g.player->set_position(g.player->position() + Vec2{900, -40});
    w.run(30);
    g.lives = 2;
    w.ui().rebuild();
    w.run(3);
    const Image hud = w.shot(std::string("dialog_hud_") + s.tag);
    const double k = w.backend.viewport().scale();
    // Hearts: two lit, one grey; the icon's middle is its fill.
    for (int i = 0; i < 3; ++i) {
        Control* heart = w.ui().ref(strf("heart%d", i));
        ASSERT_NE(heart, nullptr);
        const Rgba p = at(hud, centre_of(w, heart));
        EXPECT_TRUE(near(p, i < 2 ? look::HEART_ON : look::HEART_OFF, 10)) << i << ": " << show(p);
    }
    // The strip's fill runs from its left end to the hero's head.
    if (Control* strip = w.ui().ref("progress")) {
        const Rect2 r = strip->screen_rect();
        bool fill = false;
        for (int x = int((r.left() + 12) * k); x < int((r.left() + 40) * k) && !fill; ++x)
            for (int y = int(r.top() * k); y < int(r.end().y * k) && !fill; ++y)
                fill = near(px(hud, x, y), look::SUN, 8);
        EXPECT_TRUE(fill) << "no ffc93c fill at the strip's left end";
    }
    // A pad is white at 34 % over the level: lighter than the level drawn without it.
    Control* pad = dynamic_cast<Control*>(w.ui().find_child("LeftPad", true));
    ASSERT_NE(pad, nullptr);
    const Vec2 pad_probe = centre_of(w, pad) + Vec2{0, pad->size().y * 0.3 * k};
    const Rgba over = at(hud, pad_probe);
    // Transparent rather than hidden: hiding would let the next pad slide into its place.
    pad->set_modulate(Color(1, 1, 1, 0));
    const Rgba under = at(w.shot(std::string("dialog_hud_nopad_") + s.tag), pad_probe);
    pad->set_modulate(Color(1, 1, 1, 1));
    // The pad's drop shadow (2 % / 10 % blue at 30 %) shows through its translucent fill.
    auto wash = [](int c, double shadow) {
        const double dark = c * 0.7 + shadow * 255 * 0.3;
        return static_cast<int>(std::lround(dark + 0.34 * (255 - dark)));
    };
    EXPECT_NEAR(over.r, wash(under.r, 0.02), 6) << show(over) << " over " << show(under);
    EXPECT_NEAR(over.b, wash(under.b, 0.1), 6);
    std::filesystem::remove(out_dir() / (std::string("dialog_hud_nopad_") + s.tag + ".png"));

    // The dialogs over the level, each probed for its shade at the screen's corner.
    const Vec2 corner{8 * k, (w.ui().safe_rect().bottom() - 8) * k};
    const Rgba bare = at(hud, corner);
    auto shaded = [&](const Image& img, const char* name) {
        const Rgba p = at(img, corner);
        const Color sh = look::SHADE;
        auto mix = [&](int c, float v) { return static_cast<int>(std::lround(c + sh.a * (v * 255 - c))); };
        EXPECT_NEAR(p.r, mix(bare.r, sh.r), 6) << name << ": " << show(p) << " over " << show(bare);
        EXPECT_NEAR(p.g, mix(bare.g, sh.g), 6) << name;
        EXPECT_NEAR(p.b, mix(bare.b, sh.b), 6) << name;
    };
    g.pause_game();
    w.run(3);
    shaded(w.shot(std::string("dialog_pause_") + s.tag), "pause");
    w.ui().open_quit_dialog();
    w.run(3);
    shaded(w.shot(std::string("dialog_quit_") + s.tag), "quit");
    g.cancel_quit();
    g.resume_game();
    w.run(2);
    w.ui().open_tutorial("controls", {"Cara main", "Geser ke kanan, lompat di celah."}, true);
    w.run(3);
    w.shot(std::string("dialog_tutorial_") + s.tag);
    w.ui().unlock_effect();
    w.run(3);
    w.shot(std::string("dialog_new_costume_") + s.tag);
    g.lives = 1;
    w.ui().rebuild();
    g.kill_player("Aduh!");
    w.run(40);
    ASSERT_TRUE(g.exhausted);
    shaded(w.shot(std::string("dialog_out_of_lives_") + s.tag), "lives");

    // The victory card: white fill and the sun border at the right, the
    // celebrating hero in the free area left of it.
    g.start_level(0);
    w.run(30);
    g.stars = 2;
    g.complete_level();
    w.run(5);
    const Image card_shot = w.shot(std::string("dialog_victory_card_") + s.tag);
    auto* card = dynamic_cast<Control*>(w.ui().find_child("VictoryCard", true));
    ASSERT_NE(card, nullptr);
    const Rect2 cr = card->screen_rect();
    const Rgba fill = at(card_shot, Vec2{(cr.left() + 14) * k, (cr.top() + cr.size.y * 0.55) * k});
    EXPECT_TRUE(near(fill, Color(1, 1, 1), 10)) << show(fill);
    bool border = false;
    for (int dx = -1; dx <= 6 && !border; ++dx)
        border = near(at(card_shot, Vec2{(cr.right() - 2) * k - dx, (cr.top() + cr.size.y / 2) * k}),
                      ui_v126_fx::SUN, 12);
    EXPECT_TRUE(border) << "no ffc857 border on the card's right edge";
    const Vec2 hero = g.player->to_viewport(Vec2{0, -40}) * k;
    EXPECT_LT(hero.x, cr.left() * k) << "the hero is not left of the card";
    EXPECT_GT(hero.x, w.ui().safe_rect().left() * k);

    // Special victories, endless and co-op.
    for (int index : {1002, 2000}) {
        g.level_index = index;
        w.ui().rebuild();
        w.run(3);
        w.shot(strf("dialog_victory_%s_%s", index >= 2000 ? "coop" : "endless", s.tag));
    }
}
INSTANTIATE_TEST_SUITE_P(InterfaceLook, LevelDialogGallery, ::testing::ValuesIn(GALLERY_SIZES), size_name);

// The older victory dialog, in place of the card.
TEST(InterfaceLook, TheOlderVictoryDialog) {
    Window w(1280, 720, {"--test-host", "--legacy-ui"});
    ASSERT_TRUE(w.backend.is_open());
    w.game->store.data.settings.motion = false;
    w.game->start_level(0);
    w.run(30);
    w.game->stars = 1;
    w.game->complete_level();
    w.run(5);
    w.shot("dialog_victory_legacy_1280x720");
    EXPECT_EQ(w.ui().find_child("VictoryCard", true), nullptr);
}

}  // namespace
}  // namespace pz
