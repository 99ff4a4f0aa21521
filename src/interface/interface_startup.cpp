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
#include "heroes/cosmetic_preview.hpp"
#include "screens/journey_progress.hpp"
#include "screens/journey_ui.hpp"
#include "screens/qvr_intro.hpp"
#include "screens/startup_screen.hpp"
#include "shell/asset_depot.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

void Interface::_build_intro() {
    auto made = std::make_unique<QvrIntro>();
    QvrIntro* q = made.get();
    q->set_name("QVRIntro");
    const ProgressRecord& d = game->store.data;
    // The very first intro plays to its end.
    q->skippable = d.intro_seen;
    q->sound_on = d.settings.sound && !d.settings.mute;
    q->motion_on = d.settings.motion;
    q->quality = game->quality_tier();
    q->cue_gain = d.settings.master_volume * d.settings.sfx_volume;
    Game* g = game;
    q->finished.connect(this, [g] { g->_intro_done(); });
    // Everything it builds from is set before it enters the tree.
    add_child(std::move(made));
    intro_node_ = NodeRef<QvrIntro>(q);
}

void Interface::_mount_loading(bool level_mode) {
    if (safe.alive()) safe->hide();
    auto made = std::make_unique<StartupScreen>();
    StartupScreen* screen = made.get();
    screen->set_name("LocalLoading");
    screen->game = game;
    screen->level_mode = level_mode;
    screen->safe_rect = safe_rect();
    // The running hero: the record's look, paused with every other preview.
    screen->make_hero = [this](Control* parent) -> Control* {
        const ProgressRecord& d = game->store.data;
        auto* p = parent->add<CosmeticPreview>();
        p->skin_id = d.skin;
        p->outfit = d.outfit;  // a copy: the preview never writes the record
        p->mode = d.settings.motion ? "run" : "idle";
        p->motion_enabled = d.settings.motion;
        p->set_mouse_filter(MouseFilter::Ignore);
        _configure_preview_graphics(p);
        previews.push_back(NodeRef<CosmeticPreview>(p));
        return p;
    };
    add_child(std::move(made));
    _loading_screen = NodeRef<StartupScreen>(screen);
    hud_refs["loading_note"] = NodeRef<Control>(screen->note());
    hud_refs["loading_percent"] = NodeRef<Control>(screen->percent());
    if (screen->back()) hud_refs["back"] = NodeRef<Control>(screen->back());
}

void Interface::update_loading(double dt) {
    if (StartupScreen* c = _loading_screen.get()) c->update_progress(dt);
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
    // Everything the screen builds from is set before it enters the tree.
    screen->set_name("Journey");
    screen->game = game;
    screen->levels_page = game->page == "levels";
    screen->safe_rect = safe_rect();
    screen->scroll_memory = &_journey_scroll;
    if (screen->levels_page) {
        _journey_focus = std::clamp(game->selected_world, 0, Game::WORLD_COUNT - 1);
        screen->focus(_journey_focus);
    } else if (_journey_focus >= 0) {
        screen->focus(_journey_focus);
    } else {
        screen->focus(JourneyProgress(game->store.data, static_cast<int>(game->levels.size())).current_world());
    }
    screen->world_focused.connect(this, [this](int world) { _journey_focus = world; });
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    add_child(std::move(made));
    journey = NodeRef<JourneyScreen>(screen);
    return true;
}

}  // namespace pz
