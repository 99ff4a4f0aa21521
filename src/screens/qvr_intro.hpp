#pragma once
// The studio's animated 3D ident, 2.86 s: the packaged scene in an off-screen
// view posed on the intro's own clock, the studio's sound cue, then a fade to
// the backdrop colour and `finished`. Once the player has seen it, a tap
// after 0.8 s jumps to just before the end.
#include <array>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class AnimationPlayer3D;
class AudioPlayer;
class TextureRect;
class View3D;

class QvrIntro : public Control {
public:
    static constexpr const char* BACKDROP = "080d17";
    static constexpr double LENGTH = 2.86;
    static constexpr double SKIP_AFTER = 0.8;
    static constexpr double SKIP_TO = 2.62;
    static constexpr double FADE_START = 2.50;
    static constexpr double HOLD_POSE = 2.10;
    static constexpr std::array<int, 3> TARGET_WIDTHS{640, 800, 960};
    static constexpr const char* SCENE = "scenes/qvr_3d_intro.json";
    static constexpr const char* CUE = "assets/branding/qvr_3d/qvr_original_cue";

    QvrIntro();
    ~QvrIntro() override;

    // Set by the host before the intro enters the tree.
    bool skippable = false;  // the first intro ever plays to its end
    bool sound_on = true;
    bool motion_on = true;
    int quality = 1;
    double cue_gain = 1.0;
    // The packaged scene and cue (tests point them elsewhere).
    std::string scene_path = SCENE;
    std::string cue_path = CUE;

    double elapsed() const { return t_; }
    // The pose time last sent to the scene (-1 before the first).
    double pose_time() const { return last_pose_; }
    bool is_finished() const { return done_; }
    // A press on the intro: skips when skippable, not done and past SKIP_AFTER.
    bool tap();

    // What presenting at time t shows.
    struct Look {
        double pose, film, floor, wash, fade, cue_db;
    };
    Look look_at(double t) const;
    // The off-screen view's size for a window `pixels` wide and a screen of `units`.
    static std::array<int, 2> view_size(double window_width, Vec2 screen, int quality);

    View3D* view() const { return view_; }
    AudioPlayer* cue() const { return cue_; }
    Control* wash() const { return wash_; }
    Control* floor_shadow() const { return floor_; }
    Control* film() const;
    Control* fade() const { return fade_; }
    Node* violet_rim() const { return rim_; }
    bool has_scene() const { return player_ != nullptr; }
    // Frames of the view asked for so far.
    int renders() const { return renders_; }

    Signal<> finished;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double dt) override;
    void _gui_input(InputEvent& e) override;
    void _pre_input(InputEvent& e) override;
    void _size_changed() override;

private:
    void build();
    void layout();
    void present();
    void render_frame();
    void stop_cue();

    double t_ = 0, last_pose_ = -1;
    double shown_ = 0;  // time on screen by the program's clock: a skip shortens it
    bool done_ = false, built_ = false;
    int renders_ = 0;
    View3D* view_ = nullptr;
    AnimationPlayer3D* player_ = nullptr;
    Node* rim_ = nullptr;
    AudioPlayer* cue_ = nullptr;
    Control *backdrop_ = nullptr, *wash_ = nullptr, *floor_ = nullptr, *fade_ = nullptr;
    TextureRect* film_ = nullptr;
};

}  // namespace pz
