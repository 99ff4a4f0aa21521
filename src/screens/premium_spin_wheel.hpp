#pragma once
// The prize wheel: eight decorative segments cut from one packaged atlas. It
// decides nothing; the spin dialog drives its angle and tells it where to
// stop. A spin only turns and moves the pieces, it never redraws them.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/canvas/canvas_item.hpp"
#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class AudioPlayer;
class AudioStream;
class SpinPrizeArt;

class PremiumSpinWheel : public Control {
public:
    static constexpr double STEP = 2.0 * PI / 8.0;
    static constexpr double START = -PI / 2.0;
    static constexpr double DESIGN_SIZE = 416.0;
    static constexpr const char* ATLAS_PATH = "assets/spin/wheel_parts.svg";
    static constexpr int ATLAS_WIDTH = 892, ATLAS_HEIGHT = 416;
    // The atlas is rasterised at twice its size so that it stays crisp on large screens.
    static constexpr int ATLAS_SCALE = 2;
    static inline const Color CAPTION = Color::hex("292343");
    static inline const Color ARC = Color::hex("fff4bd");
    // The rotor's wedge fills, segment by segment, as the atlas paints them.
    static constexpr std::array<const char*, 8> WEDGE_FILLS = {"ff8fb1", "7fd3ff", "ffd36e", "b69cff",
                                                               "7fe0b0", "ff9d6e", "8fb4ff", "f6a8ff"};
    static constexpr double FACE_RADIUS = 104.0, ARC_RADIUS = 151.0, SWEEP_RADIUS = 169.0, NEEDLE_PIVOT = 170.0;
    static constexpr double TICK_GAP = 0.14, FIRST_TICK = 0.25;
    static constexpr double KICK = -0.14, KICK_LOW = -0.085, LOCK_KICK = -0.09, KICK_RETURN = 1.6;

    struct Cue {
        std::string_view name, path;
        double gain, pitch;
    };
    static constexpr std::array<Cue, 6> SOUNDS = {{
        {"start", "assets/audio_v2/sfx_equip.wav", 0.59, 1.0},
        {"tick", "assets/audio_v2/sfx_ui.wav", 0.22, 1.12},
        {"stop", "assets/audio_v2/sfx_land.wav", 0.59, 1.0},
        {"coins", "assets/audio_v2/sfx_coin.wav", 0.44, 1.0},
        {"costume", "assets/audio_v2/sfx_star.wav", 0.59, 1.0},
        {"skin", "assets/audio_v2/sfx_win.wav", 0.59, 1.0},
    }};
    static const Cue* cue(std::string_view name);

    static constexpr Rect2 BASE{0, 0, 400, 416}, ROTOR{404, 0, 376, 376}, SWEEP{788, 222, 104, 24},
        HUB{788, 0, 104, 96}, NEEDLE{788, 102, 104, 96};

    PremiumSpinWheel();
    ~PremiumSpinWheel() override;

    double angle = 0.0;  // not wrapped
    int selected = -1;
    int tier() const { return tier_; }
    void set_tier(int t);
    bool decorative_effects() const { return effects_; }
    void set_decorative_effects(bool on);

    Signal<> tick;

    static double landing_angle(int index);
    // Where a spin from `start` ends: three full turns forward plus the way to
    // the segment's landing angle, so between three and four turns.
    static double spin_target(double start, int index);
    int index_at_pointer() const;
    void set_fallbacks(bool costume_exhausted, bool skins_exhausted);
    void begin();
    void advance(double value, bool mechanical);
    void lock_result(int index, bool motion = false);
    void stop_visuals();
    void play_sound(const std::string& cue_name, double volume);

    // ---- what tests and the dialog read ----
    bool rolling() const { return rolling_; }
    double needle_kick() const { return kick_; }
    double tick_cooldown() const { return cooldown_; }
    bool sweep_visible() const;
    double sweep_rotation() const;
    double sweep_alpha() const;
    double rotor_rotation() const;
    double art_scale() const { return scale_; }
    double counter_rotation() const { return counter_; }
    std::string caption(int segment) const;
    const SpinPrizeArt* glyph(int segment) const;
    AudioPlayer* sound_player() const { return player_; }
    const std::string& playing_cue() const { return cue_; }
    // Redraws of the five pieces, and of the face (arc and captions).
    int piece_draws() const;
    int face_draws() const;
    bool updating() const { return updating_; }

    static TexturePtr atlas();
    static const Font& caption_font();

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;

protected:
    void _size_changed() override;

private:
    class Piece_;
    class Face;
    class Anchor;
    void layout_art();
    void update_sweep();
    void set_updating(bool on);
    void apply_counter_rotation();

    CanvasItem* art_ = nullptr;
    Piece_* base_ = nullptr;
    Piece_* rotor_ = nullptr;
    Face* face_ = nullptr;
    CanvasItem* sweep_layer_ = nullptr;
    Piece_* sweep_ = nullptr;
    Piece_* hub_ = nullptr;
    CanvasItem* needle_pivot_ = nullptr;
    Piece_* needle_ = nullptr;
    std::array<Anchor*, 8> anchors_{};
    AudioPlayer* player_ = nullptr;
    std::string cue_;
    ScopedConnection focus_conn_;
    int tier_ = 1;
    bool effects_ = true;
    bool rolling_ = false;
    bool updating_ = false;
    double sweep_clock_ = 0.0;
    double kick_ = 0.0;
    double cooldown_ = 0.0;
    double scale_ = 1.0;
    double counter_ = 0.0;
    bool costume_fallback_ = false, skin_fallback_ = false;
};

}  // namespace pz
