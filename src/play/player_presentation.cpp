#include "play/player_presentation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/canvas/sprite_2d.hpp"
#include "engine/view3d/view_texture.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_fx.hpp"
#include "play/player.hpp"

namespace pz {

namespace {

// A soft cream line round the figure: the largest alpha of eight taps 1.6
// texels away (diagonals at 0.7 of that) gives the line, the pixel itself
// lies over it by its own alpha, and the sprite's tint colours both. The
// view's texture is premultiplied; the shader works in straight colour.
constexpr const char* OUTLINE_SHADER = R"(
vec4 shade() {
    vec2 px = 1.6 / max(pz_texture_size, vec2(1.0));
    vec2 dg = 0.7 * px;
    vec4 own = texture2D(pz_texture, pz_uv);
    float a = texture2D(pz_texture, pz_uv + vec2(px.x, 0.0)).a;
    a = max(a, texture2D(pz_texture, pz_uv - vec2(px.x, 0.0)).a);
    a = max(a, texture2D(pz_texture, pz_uv + vec2(0.0, px.y)).a);
    a = max(a, texture2D(pz_texture, pz_uv - vec2(0.0, px.y)).a);
    a = max(a, texture2D(pz_texture, pz_uv + dg).a);
    a = max(a, texture2D(pz_texture, pz_uv - dg).a);
    a = max(a, texture2D(pz_texture, pz_uv + vec2(dg.x, -dg.y)).a);
    a = max(a, texture2D(pz_texture, pz_uv + vec2(-dg.x, dg.y)).a);
    vec4 line = vec4(1.0, 0.98, 0.94, 0.92 * a);
    vec4 pixel = vec4(own.rgb / max(own.a, 0.0001), own.a);
    return mix(line, pixel, own.a) * pz_color;
}
)";

}  // namespace

const MaterialPtr& PlayerPresentation::outline_material() {
    static const MaterialPtr shared = ShaderMaterial::make(OUTLINE_SHADER);
    return shared;
}

double PlayerPresentation::sprite_scale(int render_size) {
    return SPRITE_SCALE * SCALE_BASE_SIZE / double(std::max(render_size, 1));
}

Vec2 PlayerPresentation::sprite_centre(int w, int h, double scale) {
    // The view's extra height lies above the figure: raising the sprite by
    // half of it keeps the feet where a square render would put them.
    return {0.0, SPRITE_CENTRE_Y - (h - w) * 0.5 * scale};
}

void PlayerPresentation::layout(ZempPlayer& body) {
    if (!body.visual_view || !body.visual_sprite) return;
    const CatView& view = *body.visual_view;
    const double s = sprite_scale(view.width());
    body.visual_sprite->set_scale(s);
    body.visual_sprite->set_position(sprite_centre(view.width(), view.height(), s));
}

void PlayerPresentation::enter(ZempPlayer& body) {
    if (body.visual_view) return;  // re-entering the tree keeps what it made
    body.render_size = std::clamp(body.render_size, MIN_RENDER_SIZE, MAX_RENDER_SIZE);
    // The character view, rendered once after setup; no multisampling: the
    // sprite always shows it scaled down, where smoothing would cost every
    // frame and hardly show.
    auto* view = body.add<CatView>("VisualView");
    view->setup(body.skin_id, body.outfit, body.render_size);
    view->set_msaa(0);
    body.visual_view = view;
    // The sprite showing it, outlined.
    body.visual_sprite = add_view_sprite(body, *view, "VisualSprite");
    body.visual_sprite->set_material(outline_material());
    layout(body);
    // The outfit's particles, with their own copy of the outfit.
    auto* fx = body.add<Fx>();
    fx->outfit = body.outfit;
    body.cosmetic_fx = fx;
}

void PlayerPresentation::apply_profile(ZempPlayer& body, int pixels, bool outline, bool effects) {
    if (!body.visual_view) return;
    pixels = std::clamp(pixels, MIN_RENDER_SIZE, MAX_RENDER_SIZE);
    if (body.render_size != pixels) {
        body.render_size = pixels;
        body.visual_view->set_render_width(pixels);
        layout(body);
        body.visual_view->request_frame();
    }
    if (body.visual_sprite && (body.visual_sprite->material() != nullptr) != outline)
        body.visual_sprite->set_material(outline ? outline_material() : nullptr);
    if (body.cosmetic_fx) body.cosmetic_fx->set_visible(effects);
}

void PlayerPresentation::frame(ZempPlayer& body, double dt) {
    if (!body.visual_view) return;
    CatView& view = *body.visual_view;
    const std::string state = body.pose_state();

    body._visual_clock += std::max(std::isfinite(dt) ? dt : 0.0, 0.0);
    const double period = 1.0 / std::max(body.visual_fps, 1);
    if (body._visual_clock >= period - CADENCE_SLACK) {
        double rest = std::fmod(body._visual_clock, period);
        // A clock a hair short of a whole period has used it up.
        if (rest >= period - CADENCE_SLACK) rest = 0.0;
        // The pose advances by what this render uses; the rest is the next one's.
        if (view.cat) view.cat->pose(body.time(), state, body.figure_squash(), body.facing(), body._visual_clock - rest);
        view.request_frame();
        body._visual_clock = rest;
        if (body.cosmetic_fx && body.cosmetic_fx->is_visible())
            body.cosmetic_fx->animate(body.time(), state == "run", state == "jump" && body.velocity.y < 0.0,
                                      body.facing());
    }
    // The death fade; the hub's hit flash owns the sprite's colour.
    if (body.visual_sprite) {
        Color tint = body.visual_sprite->modulate();
        tint.a = float(std::clamp(body.sprite_opacity(), 0.0, 1.0));
        body.visual_sprite->set_modulate(tint);
    }
}

}  // namespace pz
