#include "heroes/cat_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "heroes/dodi_cute_model.hpp"
#include "heroes/dudi_cute_model.hpp"
#include "heroes/ruv_cute_model.hpp"
#include "heroes/viva_cute_model.hpp"
#include "heroes/zuzu_reference_model.hpp"

namespace pz {

namespace {

bool approved(bool built_off, const char* rollback) {
    return !built_off && !AnimalModel::has_user_argument(rollback) && !AnimalModel::legacy_models();
}

}  // namespace

CatView::CatView(std::string name) : View3D(std::move(name), DEFAULT_RESOLUTION, height_for(DEFAULT_RESOLUTION)) {
    set_transparent_background(true);
    set_update_mode(UpdateMode::Never);  // nothing to draw before setup
}

CatView::~CatView() = default;

int CatView::height_for(int width) {
    width = std::clamp(width, 1, int(MAX_SIDE / HEADROOM));
    return int(std::lround(width * HEADROOM));
}

void CatView::set_render_width(int width) {
    width = std::clamp(width, 1, int(MAX_SIDE / HEADROOM));
    set_size(width, height_for(width));
}

bool CatView::approved_zuzu_enabled() { return approved(USE_CP4_ZUZU, "--cp4-zuzu"); }
bool CatView::approved_dudi_enabled() { return approved(USE_CP7_DUDI, "--cp7-dudi"); }
bool CatView::approved_ruv_enabled() { return approved(USE_CP8_RUV, "--cp8-ruv"); }
bool CatView::approved_dodi_enabled() { return approved(USE_CP9_DODI, "--cp9-dodi"); }
bool CatView::approved_viva_enabled() { return approved(USE_CP10_VIVA, "--cp10-viva"); }

std::unique_ptr<AnimalModel> CatView::_make_model(int id) const {
    if (approved_viva_enabled() && id >= 48 && id <= 53) return std::make_unique<VivaModel>();
    if (approved_dodi_enabled() && id >= 42 && id <= 47) return std::make_unique<DodiModel>();
    if (approved_ruv_enabled() && id >= 36 && id <= 41) return std::make_unique<RuvModel>();
    if (approved_dudi_enabled() && id >= 30 && id <= 35) return std::make_unique<DudiModel>();
    if (reference_preview && approved_zuzu_enabled() && id >= 24 && id <= 29) return std::make_unique<ReferenceModel>();
    return std::make_unique<AnimalModel>();
}

AnimalModel* CatView::add_model(int id, const Outfit& clothes) {
    // Added first, then built: the figure is on its stage while it builds.
    cat = static_cast<AnimalModel*>(stage_->add_child(_make_model(id)));
    if (cat) cat->build(id, clothes);
    return cat;
}

void CatView::setup(int id, const Outfit& clothes, int resolution) {
    if (stage_) {
        // Already staged: keep the stage and show the new figure.
        log::warn_once("CatView: setup called again; the figure is replaced");
        set_render_width(resolution);
        replace_cat(id, clothes);
        request_frame();
        return;
    }
    // 1. The frame: transparent, 1.25 times as tall as wide, drawn once, 2x smoothing.
    set_render_width(resolution);
    set_transparent_background(true);
    set_update_mode(UpdateMode::Once);
    set_msaa(2);
    // 2. The stage.
    stage_ = add<Pivot>("Stage");
    // 3. Environment and the three lights.
    Environment env;
    env.background = Color::transparent();
    env.ambient = Color::hex("f3e6ef");
    env.ambient_energy = 0.55f;
    stage_->add<Environment3D>("Environment", env);
    key_ = stage_->add<DirectionalLight>("KeyLight", Color::hex("fff0d8"), 1.05f);
    key_->set_angles_degrees(-35.0f, -35.0f);
    fill_ = stage_->add<DirectionalLight>("FillLight", Color::hex("a8e8ff"), 0.45f);
    fill_->set_angles_degrees(-15.0f, 145.0f);
    rim_ = stage_->add<DirectionalLight>("RimLight", Color::hex("ffd9ef"), 0.8f);
    rim_->set_angles_degrees(-12.0f, 172.0f);
    // 4. The figure, built on the stage; it ends in its rest pose.
    add_model(id, clothes);
    // 5. The camera, then raised so the extra quarter of height lies above the figure.
    camera_ = stage_->add<Camera3D>("Camera", CAMERA_WIDTH);
    camera_->set_position({0.0f, 1.65f, 6.0f});
    camera_->look_at({0.0f, 1.3f, 0.0f});
    set_camera(camera_);
    camera_->translate_local({0.0f, float(CAMERA_WIDTH * (HEADROOM - 1.0) * 0.5), 0.0f});
}

void CatView::replace_cat(int id, const Outfit& clothes) {
    if (!stage_) {
        log::warn("CatView: replace_cat before setup does nothing");
        return;
    }
    if (cat) {
        // Off the stage at once; freed with the frame's deferred work, so a
        // caller still holding the old figure this frame is safe.
        retired_.push_back(stage_->remove_child(cat));
        cat = nullptr;
        call_deferred([this] { retired_.clear(); });
    }
    add_model(id, clothes);
}

}  // namespace pz
