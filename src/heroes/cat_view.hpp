#pragma once
// CatView: the off-screen view every hero on screen is rendered through. It
// holds one lit figure on a stage of its own in front of a fixed
// orthographic camera, on a transparent background. It never animates by
// itself: it draws once after setup and afterwards only when its holder asks
// (update mode once), after the holder has posed `cat`.
//
// Frame shape: every render is 1.25 times as tall as it is wide, and the
// extra quarter lies above the figure, so against a square render of the
// same width the feet keep their distance from the bottom edge. A sprite
// that shows the view keeps the feet in place by raising itself by
// (height - width) * 0.5 * its scale.
#include <memory>
#include <string>
#include <vector>

#include "engine/view3d/view3d.hpp"
#include "heroes/cat_model.hpp"

namespace pz {

class CatView : public View3D {
public:
    static constexpr double HEADROOM = 1.25;
    static constexpr int DEFAULT_RESOLUTION = 256;
    static constexpr float CAMERA_WIDTH = 3.25f;
    // Build-time rollbacks of the approved hero figures.
    static constexpr bool USE_CP4_ZUZU = false, USE_CP7_DUDI = false, USE_CP8_RUV = false, USE_CP9_DODI = false,
                          USE_CP10_VIVA = false;

    explicit CatView(std::string name = "CatView");
    ~CatView() override;

    // The figure built by the last setup or replace_cat.
    AnimalModel* cat = nullptr;
    // Allows Zuzu's approved figure in this view; change it before setup.
    bool reference_preview = approved_zuzu_enabled();

    // Sizes the view, builds the stage and the figure; one frame is pending.
    void setup(int id, const Outfit& clothes = {}, int resolution = DEFAULT_RESOLUTION);
    // A new figure of another skin or outfit on the same stage; the old one
    // goes at the end of the frame. Asks for no frame: the caller does.
    void replace_cat(int id, const Outfit& clothes = {});
    // `width` wide and width * 1.25 (to the nearest pixel) tall.
    void set_render_width(int width);
    static int height_for(int width);

    static bool approved_zuzu_enabled();
    static bool approved_dudi_enabled();
    static bool approved_ruv_enabled();
    static bool approved_dodi_enabled();
    static bool approved_viva_enabled();
    // A new, unbuilt figure of the class that builds `id` in this view.
    std::unique_ptr<AnimalModel> _make_model(int id) const;

    bool is_set_up() const { return stage_ != nullptr; }
    Pivot* stage() const { return stage_; }
    Camera3D* stage_camera() const { return camera_; }
    DirectionalLight* key_light() const { return key_; }
    DirectionalLight* fill_light() const { return fill_; }
    DirectionalLight* rim_light() const { return rim_; }

private:
    AnimalModel* add_model(int id, const Outfit& clothes);

    Pivot* stage_ = nullptr;
    Camera3D* camera_ = nullptr;
    DirectionalLight *key_ = nullptr, *fill_ = nullptr, *rim_ = nullptr;
    std::vector<std::unique_ptr<Node>> retired_;  // replaced figures, freed at the end of the frame
};

}  // namespace pz
