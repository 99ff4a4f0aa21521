// The settings page: the graphics chips with their status line, then the
// sliders and switches for sound, controls and accessibility. The page is
// built over a few frames so opening it never stalls one frame; a build that
// a teardown overtakes stops at its next frame.
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/range.hpp"
#include "interface/interface.hpp"
#include "interface/interface_look.hpp"
#include "screens/touch_scroll.hpp"
#include "shell/graphics_options.hpp"
#include "shell/main.hpp"

namespace pz {

using namespace look;

// Each row ties a key, a caption and a pointer to a Settings member to its range and step. The
// slider handlers keep pointers to these rows, so the table must have static lifetime.
const std::array<Interface::SliderRow, 7> Interface::SETTINGS_SLIDERS = {{
    {"master_volume", "Volume utama", &Settings::master_volume, 0, 1, 0.05, false},
    {"music_volume", "Volume musik", &Settings::music_volume, 0, 1, 0.05, false},
    {"sfx_volume", "Volume efek suara", &Settings::sfx_volume, 0, 1, 0.05, false},
    {"voice_volume", "Volume suara hewan", &Settings::voice_volume, 0, 1, 0.05, false},
    {"sensitivity", "Respons gerak", &Settings::sensitivity, 0.7, 1.3, 0.05, false},
    {"button_size", "Ukuran tombol", &Settings::button_size, 0.8, 1.35, 0.05, false},
    {"control_margin", "Jarak kontrol dari tepi", &Settings::control_margin, 8, 64, 4, true},
}};

const std::array<Interface::ToggleRow, 5> Interface::SETTINGS_TOGGLES = {{
    {"mute", "Bisukan semua suara", &Settings::mute},
    {"music", "Musik aktif", &Settings::music},
    {"sound", "Efek suara aktif", &Settings::sound},
    {"vibration", "Getaran", &Settings::vibration},
    {"motion", "Gerakan & animasi (aksesibilitas)", &Settings::motion},
}};

namespace {

// The value is the string handed to set_graphics_option and compared with graphics_value, so it
// must match the stored spelling exactly, or its chip never shows as the one in force.
struct Chip {
    const char* caption;
    const char* value;
};
struct ChipGroup {
    std::string_view key;
    const char* heading;
    std::vector<Chip> chips;
};

const std::vector<ChipGroup>& chip_groups() {
    // Built on the first call and then shared, so the returned reference stays good for the rest
    // of the run.
    static const std::vector<ChipGroup> groups = {
        {GraphicsOptions::QUALITY_KEY, "Kualitas grafis",
         {{"OTOMATIS", "auto"}, {"RENDAH", "low"}, {"SEDANG", "medium"}, {"TINGGI", "high"}}},
        {GraphicsOptions::FPS_KEY, "Batas FPS", {{"OTOMATIS", "auto"}, {"30 FPS", "30"}, {"60 FPS", "60"}}},
        {GraphicsOptions::EFFECTS_KEY, "Efek", {{"MATI", "off"}, {"NORMAL", "normal"}, {"KAYA", "rich"}}},
        {GraphicsOptions::SHADOWS_KEY, "Bayangan", {{"AKTIF", "on"}, {"MATI", "off"}}},
        {GraphicsOptions::OUTLINE_KEY, "Garis tepi karakter", {{"AKTIF", "on"}, {"MATI", "off"}}},
        {GraphicsOptions::BACKGROUND_KEY, "Detail latar", {{"RENDAH", "low"}, {"TINGGI", "high"}}},
    };
    return groups;
}

const Color CHIP_DOWN = Color::hex("ffd47c");
const Color CHIP_UP = Color::hex("e2d7f0");

}  // namespace

// Rounds instead of truncating because a step such as 1.15 times 100 can land just under 115 in
// floating point, and a plain cast would then show 114%. Pixel rows print the value itself, so 24
// reads "24 px", while the others are fractions, so 0.35 reads "35%".
std::string Interface::slider_text(const SliderRow& row, double value) {
    if (row.pixels) return strf("%d px", static_cast<int>(std::lround(value)));
    return strf("%d%%", static_cast<int>(std::lround(value * 100.0)));
}

void Interface::_build_settings() {
    // 1.
    settings_building = true;
    // A copy of the counter as it stands now. The later stages compare it with the member, so a
    // changed counter tells them that they belong to an outdated build.
    const int generation = _settings_generation;
    Game* g = game;
    // 2.
    header("Pengaturan", [g] { g->back_from_settings(); });
    // 3.
    TouchScroll* scroll = page_scroll("SettingsScroll");
    VBoxContainer* card = panel(scroll, 14);
    card->set_name("SettingsCard");
    // 4.
    _graphics_settings(card);
    // 5.
    Label* heading = title_label("Suara, kontrol & aksesibilitas", card, 27);
    heading->set_autowrap(true);
    heading->set_h_size_flags(SIZE_EXPAND_FILL);

    // 6-9: the rest arrives over the next frames.
    NodeRef<VBoxContainer> where(card);
    // Both tests are needed: the counter shows whether this build is still the current one, and
    // the NodeRef shows whether the card to fill still exists.
    auto still_wanted = [this, generation, where] { return generation == _settings_generation && where.alive(); };
    // The switches go in together after the last slider, which keeps them below the sliders.
    // Restoring the scroll position is deferred until this call has added every row.
    auto finish = [this, where] {
        for (const ToggleRow& t : SETTINGS_TOGGLES) _settings_toggle(where.get(), t);
        settings_building = false;
        call_deferred([this] { _restore_scroll(); });
    };
    // The stage function has to schedule itself again, so it lives in a shared_ptr but captures
    // only a weak_ptr to itself. A strong capture would form a cycle and the function would never
    // be freed.
    auto stage = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<std::function<void(size_t)>> weak = stage;
    *stage = [this, where, still_wanted, finish, weak](size_t next) {
        if (!still_wanted()) return;
        // Two sliders are built per frame. With seven rows the calls come with next = 0, 2, 4 and
        // 6; the last one builds only row 6, because the size test stops the loop, then finds
        // after = 8 and finishes.
        for (size_t i = next; i < next + 2 && i < SETTINGS_SLIDERS.size(); ++i)
            _settings_slider(where.get(), SETTINGS_SLIDERS[i]);
        const size_t after = next + 2;
        if (after >= SETTINGS_SLIDERS.size()) {
            finish();
            return;
        }
        // The strong reference taken here moves into the next frame's callback, so the function
        // outlives the wait even if settings_stage_ is replaced meanwhile.
        auto self = weak.lock();
        if (!self || !tree()) return;
        tree()->process_frame.connect_once(this, [self, after] { (*self)(after); });
    };
    settings_stage_ = stage;
    if (!tree()) {
        // Outside a tree (never in the game) the page is built at once.
        for (size_t i = 0; i < SETTINGS_SLIDERS.size(); ++i) _settings_slider(card, SETTINGS_SLIDERS[i]);
        finish();
        return;
    }
    // The first sliders also wait for a frame, so the header, the graphics chips and the heading
    // are all that the opening call builds.
    tree()->process_frame.connect_once(this, [stage] { (*stage)(0); });
}

// Builds one row of caption, slider and value text, bound to a single Settings member through the
// entry's member pointer. The entry must outlive the slider, since the handler keeps its address.
HSlider* Interface::_settings_slider(VBoxContainer* parent, const SliderRow& entry) {
    Game* g = game;
    HBoxContainer* r = row(parent, 24);
    r->set_name(strf("Slider_%s", entry.key));
    Label* caption = label(entry.caption, r, 26);
    caption->set_custom_minimum_size({350, 0});
    caption->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* slider = r->add<HSlider>();
    slider->set_name("Slider");
    slider->set_range(entry.min, entry.max, entry.step);
    slider->set_custom_minimum_size({220, 96});
    slider->set_h_size_flags(SIZE_EXPAND_FILL);
    slider->set_v_size_flags(SIZE_FILL);
    slider->set_focus_mode(FocusMode::None);
    if (TexturePtr k = slider_knob()) {
        slider->set_knob_texture(k);
        slider->set_knob_size({56, 56});
    }
    // One shape serves track, fill and highlight, so that only the colour differs and the edges
    // line up as the fill grows.
    auto face = [](Color fill) {
        StyleBoxFlat s(fill);
        s.set_border_width_all(3);
        s.set_border_color(PURE);
        s.set_corner_radius_all(12);
        s.set_content_margin(SIDE_TOP, 9);
        s.set_content_margin(SIDE_BOTTOM, 9);
        s.set_anti_aliased(true);
        return s;
    };
    slider->set_track_style(face(Color::hex("ebe4f7")));
    slider->set_fill_style(face(Color::hex("ff8fb1")));
    slider->set_fill_highlight_style(face(Color::hex("ff8fb1").lightened(0.08f)));
    slider->set_track_height(24);
    double& stored = game->store.data.settings.*entry.field;
    // The no-signal setter keeps loading the stored value from counting as a change by the player.
    slider->set_value_no_signal(stored);
    Label* shown = label(slider_text(entry, stored), r, 22, LIME);
    shown->set_name("Value");
    shown->set_custom_minimum_size({70, 0});
    shown->set_v_size_flags(SIZE_SHRINK_CENTER);
    // The handler reaches the label through a NodeRef, so a value change after the label is gone
    // skips the text and still stores the setting.
    NodeRef<Label> value_ref(shown);
    const SliderRow* row_entry = &entry;
    // Runs on every change of the value: the setting is written first, so that the save and the
    // audio update both see the new number. The audio update runs for all rows, the control
    // sliders included.
    slider->value_changed.connect(slider, [g, row_entry, value_ref](double v) {
        g->store.data.settings.*(row_entry->field) = v;
        if (Label* l = value_ref.get()) l->set_text(slider_text(*row_entry, v));
        g->queue_save();
        g->_apply_audio();
    });
    return slider;
}

Button* Interface::_settings_toggle(VBoxContainer* parent, const ToggleRow& entry) {
    Game* g = game;
    HBoxContainer* r = row(parent, 18);
    r->set_name(strf("Toggle_%s", entry.key));
    Label* caption = label(entry.caption, r, 26, WHITE, true);
    caption->set_v_size_flags(SIZE_SHRINK_CENTER);
    const bool on = game->store.data.settings.*entry.field;
    const ToggleRow* row_entry = &entry;
    // The press handler has to change its own button, which does not exist until button() returns.
    // The shared holder is captured empty and filled right after the call.
    auto holder = std::make_shared<NodeRef<Button>>();
    Button* b = button(on ? "AKTIF" : "MATI", r, [this, g, row_entry, holder] {
        // A reference into the live settings, so the flip is visible to the save, the audio update
        // and the text below. Pressing a switch that reads "AKTIF" turns the flag false and the
        // text to "MATI".
        bool& flag = g->store.data.settings.*(row_entry->field);
        flag = !flag;
        g->queue_save();
        g->_apply_audio();
        // Only the motion switch also affects performance settings, so the row is recognised by
        // its member pointer and not by its key.
        if (row_entry->field == &Settings::motion) g->apply_performance();
        if (Button* me = holder->get()) {
            me->set_text(flag ? "AKTIF" : "MATI");
            _selected_button(me, flag);
        }
    }, on);
    *holder = NodeRef<Button>(b);
    b->set_name("Switch");
    _compact(b, 64);
    b->set_font_size(22);
    b->set_custom_minimum_size({180, 64});
    b->set_h_size_flags(SIZE_SHRINK_END);
    b->set_v_size_flags(SIZE_SHRINK_CENTER);
    return b;
}

void Interface::_graphics_settings(VBoxContainer* parent) {
    // 1.
    _graphics_chips.clear();
    Label* heading = title_label("Grafis", parent, 32);
    heading->set_font_color(Color::hex("5a4072"));
    heading->set_outline_size(0);
    // 2.
    auto* grid = parent->add<GridContainer>(2);
    grid->set_name("GraphicsGrid");
    grid->set_separation(18, 12);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    grid->set_mouse_filter(MouseFilter::Ignore);
    for (const ChipGroup& group : chip_groups()) {
        std::vector<std::pair<std::string, std::string>> names;
        for (const Chip& c : group.chips) names.emplace_back(c.caption, c.value);
        _graphics_group(grid, std::string(group.key), group.heading, names);
    }
    // 3.
    Label* status = label("", parent, 20, WHITE, true);
    status->set_name("GraphicsStatus");
    status->set_outline_size(0);
    // Must be set before the refresh at the end, which returns at once when the status label is
    // not alive.
    _graphics_status = NodeRef<Label>(status);
    // 4.
    Label* note = label("Mengganti kualitas memuat ulang pilihan efek, bayangan, garis tepi, dan latar. Batas FPS tetap "
                        "terpisah.",
                        parent, 19, SOFT, true);
    note->set_outline_size(0);
    // 5.
    _refresh_graphics_chips();
}

void Interface::_graphics_group(Node* parent, const std::string& key, const std::string& heading,
                                const std::vector<std::pair<std::string, std::string>>& names) {
    Game* g = game;
    auto* cell = parent->add<PanelContainer>();
    cell->set_name("ChipGroup");
    StyleBoxFlat face = _style(Color::hex("f5edf8"), Color::hex("e8d8f1"), 20);
    face.set_shadow_size(0);
    face.set_shadow_color(Color::transparent());
    face.set_content_margin(SIDE_LEFT, 11);
    face.set_content_margin(SIDE_RIGHT, 11);
    face.set_content_margin(SIDE_TOP, 8);
    face.set_content_margin(SIDE_BOTTOM, 8);
    cell->set_panel_style(face);
    cell->set_h_size_flags(SIZE_EXPAND_FILL);
    cell->set_mouse_filter(MouseFilter::Pass);
    auto* col = cell->add<VBoxContainer>(6);
    col->set_mouse_filter(MouseFilter::Ignore);
    Label* h = label(heading, col, 21);
    h->set_outline_size(0);
    HBoxContainer* chips = row(col, 7);
    // A group of its own for each setting, so that pressing a chip releases only its neighbours
    // and not the chips of another setting.
    auto group = ButtonGroup::create();
    auto& by_value = _graphics_chips[key];
    for (const auto& [caption, value] : names) {
        // Key and value are captured by copy because the list they come from is a local of the
        // caller and is gone by the time the chip is pressed.
        Button* chip = button(caption, chips, [g, key, value] { g->set_graphics_option(key, value); }, true);
        chip->set_name("Chip");
        chip->set_custom_minimum_size({0, 60});
        chip->set_font_size(20);
        chip->set_button_group(group);
        by_value[value] = NodeRef<Button>(chip);
    }
}

void Interface::_refresh_graphics_chips() {
    // Without a live status label the settings page is not on screen, and there is nothing to
    // refresh.
    if (!_graphics_status.alive() || !game) return;
    for (auto& [key, chips] : _graphics_chips) {
        const std::string in_force = game->graphics_value(key);
        for (auto& [value, ref] : chips) {
            Button* chip = ref.get();
            if (!chip) continue;
            const bool down = value == in_force;
            // Pressing without a signal shows the state without running the chip's action, which
            // would set the option again.
            chip->set_pressed_no_signal(down);
            // Must come before the Pressed style is copied from Normal, or the copy would carry
            // the previous colour.
            _paint(chip, down ? CHIP_DOWN : CHIP_UP, true, 11);
            // A chip that is down shows its own colour, not the pressed face.
            chip->set_style(ButtonState::Pressed, chip->style(ButtonState::Normal));
            chip->set_outline_size(0);
        }
    }
    static const char* const TIERS[] = {"Rendah", "Sedang", "Tinggi"};
    // The clamp keeps the index inside TIERS: a tier of 5 reads "Tinggi" and -1 reads "Rendah".
    const int tier = std::clamp(game->quality_tier(), 0, 2);
    _graphics_status->set_text(strf("Aktif  \xC2\xB7  %s  \xC2\xB7  batas %d FPS", TIERS[tier], game->frame_cap()));
}

}  // namespace pz
