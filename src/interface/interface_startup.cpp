// The start-up pages: the studio intro, the title screen with the warm-up's
// progress, and the loading screen of a level.
#include <algorithm>
#include <cctype>

#include "engine/canvas/viewport.hpp"
#include "engine/core/log.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "interface/loading_card.hpp"
#include "screens/journey_progress.hpp"
#include "screens/journey_ui.hpp"
#include "screens/qvr_intro.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

void Interface::_build_intro() {
    auto* q = add<QvrIntro>();
    q->set_name("QVRIntro");
    const ProgressRecord& d = game->store.data;
    // The very first intro plays to its end.
    q->skippable = d.intro_seen;
    q->sound_on = d.settings.sound && !d.settings.mute;
    q->motion_on = d.settings.motion;
    q->quality = game->quality_tier();
    q->cue_gain = d.settings.master_volume * d.settings.sfx_volume;
    q->set_size(viewport() ? viewport()->visible_size() : safe_rect().end());
    Game* g = game;
    q->finished.connect(this, [g] { g->_intro_done(); });
    intro_node_ = NodeRef<QvrIntro>(q);
}

void Interface::_mount_loading(bool level_mode) {
    if (safe.alive()) safe->hide();
    auto* screen = add<LoadingCard>();
    screen->set_name("LocalLoading");
    screen->game = game;
    screen->level_mode = level_mode;
    screen->motion = _motion();
    _loading_screen = NodeRef<LoadingCard>(screen);

    // Everything sits on a 16:9 design canvas centred in the safe area.
    const Rect2 safe = safe_rect();
    auto* canvas = screen->add<AspectRatioContainer>();
    canvas->set_mouse_filter(MouseFilter::Ignore);
    canvas->set_position(safe.position);
    canvas->set_size(safe.size);
    auto* margin = canvas->add<MarginContainer>();
    margin->set_mouse_filter(MouseFilter::Ignore);
    margin->set_margins(56, 40, 56, 40);

    // The status card: note and percentage over the bar.
    auto status_card = [&](Node* parent, double width) {
        auto* frame = parent->add<PanelContainer>();
        frame->set_name("StatusCard");
        StyleBoxFlat s(Color::hex("142141"));
        s.set_border_width_all(1);
        s.set_border_color(Color::hex("6475a2"));
        s.set_corner_radius_all(28);
        s.set_shadow_color(Color(0, 0, 0, 0.25f));
        s.set_shadow_size(12);
        s.set_shadow_offset({0, 6});
        s.set_content_margin_all(24);
        frame->set_panel_style(s);
        frame->set_custom_minimum_size({width, 132});
        frame->set_h_size_flags(SIZE_SHRINK_CENTER);
        frame->set_mouse_filter(MouseFilter::Ignore);
        auto* col = frame->add<VBoxContainer>(14);
        col->set_mouse_filter(MouseFilter::Ignore);
        auto* top = row(col, 12);
        Label* note = label("", top, 25);
        note->set_name("Note");
        note->set_font_color(Color::hex("f8f2e7"));
        note->set_h_size_flags(SIZE_EXPAND_FILL);
        note->set_overrun(TextOverrun::Ellipsis);
        note->set_v_size_flags(SIZE_SHRINK_CENTER);
        Label* pct = label("0%", top, 32);
        pct->set_name("Percent");
        pct->set_font(display_);
        pct->set_font_color(Color::hex("ffd486"));
        pct->set_outline_size(0);
        pct->set_h_align(HAlign::Right);
        pct->set_custom_minimum_size({90, 0});
        auto* bar = col->add<Control>("Bar");
        bar->set_mouse_filter(MouseFilter::Ignore);
        bar->set_custom_minimum_size({0, 26});
        screen->bind(note, pct, bar);
        hud_refs["loading_note"] = NodeRef<Control>(note);
        hud_refs["loading_percent"] = NodeRef<Control>(pct);
        return frame;
    };
    auto tip_label = [&](Node* parent, int level) {
        Label* tip = label(LoadingCard::tip_for(level), parent, 24, WHITE, true);
        tip->set_name("Tip");
        tip->set_font_color(Color::hex("d7e1f7"));
        tip->set_h_align(HAlign::Center);
        tip->set_custom_minimum_size({0, 62});
        return tip;
    };

    if (!level_mode) {
        auto* col = margin->add<VBoxContainer>(18);
        col->set_mouse_filter(MouseFilter::Ignore);
        spacer(col);
        Label* logo = title_label("PIPOLO ZAN", col, 112);
        logo->set_font_color(SUN);
        logo->set_outline_size(14);
        logo->set_h_align(HAlign::Center);
        Label* sub = label("Petualangan hewan paling meong!", col, 28);
        sub->set_font_color(Color::hex("9ed8fa"));
        sub->set_h_align(HAlign::Center);
        spacer(col);
        status_card(col, 700);
        tip_label(col, -1);
        update_loading();
        return;
    }

    // Level mode: the world picture on the left, the level's card on the right.
    const int count = static_cast<int>(game->levels.size());
    const int index = count > 0 ? std::clamp(game->loading_level, 0, count - 1) : -1;
    const LevelIndexEntry* entry = index >= 0 ? &game->levels[static_cast<size_t>(index)] : nullptr;
    const int world = entry ? std::clamp(entry->world, 0, Game::WORLD_COUNT - 1) : 0;
    screen->world = world;
    if (game->assets) screen->picture = game->assets->texture_ready(Game::world_picture(world));

    auto* split = row(margin, 24);
    auto* left = split->add<VBoxContainer>(0);
    left->set_mouse_filter(MouseFilter::Ignore);
    left->set_h_size_flags(SIZE_EXPAND_FILL);
    Game* g = game;
    Button* back = button("\xE2\x80\xB9  KEMBALI", left, [g] { g->show_levels(); });
    back->set_name("Back");
    back->set_font(body_);
    back->set_h_size_flags(SIZE_SHRINK_BEGIN);
    _compact(back, 60);
    back->set_custom_minimum_size({220, 60});
    {
        StyleBoxFlat s(Color::hex("223253"));
        s.set_border_width_all(2);
        s.set_border_color(Color::hex("5d759d"));
        s.set_corner_radius_all(18);
        s.set_content_margin(SIDE_LEFT, 18);
        s.set_content_margin(SIDE_RIGHT, 18);
        back->set_style(ButtonState::Normal, s);
        StyleBoxFlat h = s;
        h.set_bg_color(Color::hex("2c3f68"));
        back->set_style(ButtonState::Hover, h);
        StyleBoxFlat p = s;
        p.set_bg_color(Color::hex("1a2744"));
        back->set_style(ButtonState::Pressed, p);
        back->set_font_color_all(Color::hex("eff4ff"));
        back->set_outline_size(0);
    }
    hud_refs["back"] = NodeRef<Control>(back);
    spacer(left);

    auto* right = split->add<VBoxContainer>(14);
    right->set_mouse_filter(MouseFilter::Ignore);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    spacer(right);
    Label* logo = title_label("PIPOLO ZAN", right, 54);
    logo->set_font_color(SUN);
    logo->set_h_align(HAlign::Center);
    Label* wname = label(JourneyProgress::display_name(Game::WORLDS[static_cast<size_t>(world)]), right, 26);
    wname->set_name("WorldName");
    wname->set_font_color(Color::hex("9ed8fa"));
    wname->set_h_align(HAlign::Center);
    const std::string name = entry ? JourneyProgress::display_name(entry->name) : "";
    Label* lvl = title_label(strf("Level %d\n%s", index + 1, name.c_str()), right, 40);
    lvl->set_name("LevelText");
    lvl->set_font_color(Color::hex("fff5df"));
    lvl->set_h_align(HAlign::Center);
    lvl->set_autowrap(true);
    lvl->set_custom_minimum_size({0, 120});
    status_card(right, 568);
    tip_label(right, game->loading_level);
    spacer(right);
    update_loading();
}

void Interface::update_loading(double dt) {
    if (LoadingCard* c = _loading_screen.get()) c->update_progress(dt);
}

void Interface::reveal_startup_loading() {
    // The intro's dark backdrop lifts off the title screen.
    auto* veil = add<Panel>();
    veil->set_name("StudioHandoff");
    veil->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    veil->set_panel_style(StyleBoxFlat(Color::hex(QvrIntro::BACKDROP)));
    veil->set_mouse_filter(MouseFilter::Ignore);
    NodeRef<Panel> ref(veil);
    auto t = veil->create_tween();
    t->tween_property<double>([ref](double a) { if (Panel* v = ref.get()) v->set_alpha(a); }, 1.0, 0.0,
                              _motion() ? REVEAL_SECONDS : REVEAL_SECONDS_STILL);
    t->tween_callback([ref] { if (Panel* v = ref.get()) v->queue_free(); });
}

bool Interface::_mount_journey() {
    if (!journey_factory) return false;  // the older pages serve until the journey screen lands
    std::unique_ptr<JourneyScreen> made = journey_factory();
    if (!made) return false;
    JourneyScreen* screen = made.get();
    add_child(std::move(made));
    screen->set_name("Journey");
    screen->game = game;
    screen->levels_page = game->page == "levels";
    screen->safe_rect = safe_rect();
    screen->scroll_memory = &_journey_scroll;
    if (screen->levels_page) {
        _journey_focus = game->selected_world;
        screen->focus(game->selected_world);
    } else if (_journey_focus >= 0) {
        screen->focus(_journey_focus);
    } else {
        screen->focus(JourneyProgress(game->store.data, static_cast<int>(game->levels.size())).current_world());
    }
    screen->world_focused.connect(this, [this](int world) { _journey_focus = world; });
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    journey = NodeRef<JourneyScreen>(screen);
    return true;
}

}  // namespace pz
