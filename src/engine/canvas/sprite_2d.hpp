#pragma once
// Sprite2D: a canvas item that shows a texture (or a region of it), centred
// on its position by default.
#include "engine/canvas/canvas_item.hpp"

namespace pz {

class Sprite2D : public CanvasItem {
public:
    Sprite2D();
    explicit Sprite2D(std::string name, TexturePtr texture = nullptr);

    const TexturePtr& texture() const { return texture_; }
    void set_texture(TexturePtr t);
    bool centered() const { return centered_; }
    void set_centered(bool c);
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 o);
    void set_flip(bool x, bool y);
    // In texels; an empty region shows the whole texture.
    void set_region(Rect2 region);
    Rect2 region() const { return region_; }
    // The drawn rectangle in local coordinates.
    Rect2 rect() const;

    void _draw() override;

private:
    TexturePtr texture_;
    bool centered_ = true;
    Vec2 offset_;
    bool flip_x_ = false, flip_y_ = false;
    Rect2 region_;
};

}  // namespace pz
