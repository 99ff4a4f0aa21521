#pragma once
// TextureRect draws a picture (or a region of it) in its rectangle;
// ColorRect fills its rectangle with one colour.
#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class TextureRect : public Control {
public:
    enum class Stretch : uint8_t {
        Scale,               // stretched over the whole rectangle
        Keep,                // its own size at the top left
        KeepCentered,        // its own size in the middle
        KeepAspect,          // as large as fits, ratio kept, at the top left
        KeepAspectCentered,  // as large as fits, ratio kept, in the middle
        KeepAspectCovered,   // covers the whole rectangle, ratio kept, the overflow cut off
    };
    TextureRect();
    explicit TextureRect(TexturePtr t);

    const TexturePtr& texture() const { return texture_; }
    void set_texture(TexturePtr t);
    Stretch stretch_mode() const { return stretch_; }
    void set_stretch_mode(Stretch s);
    // With ignore_size the picture's size puts no minimum on the control.
    bool ignores_texture_size() const { return ignore_size_; }
    void set_ignore_texture_size(bool on);
    // The part of the picture used, in texels; empty: all of it.
    Rect2 region() const { return region_; }
    void set_region(Rect2 r);
    void set_flip(bool h, bool v);

    // Where the picture lands and which part of it, as drawing does it.
    struct Placement {
        Rect2 rect;    // local coordinates
        Rect2 region;  // texels
    };
    Placement placement() const;

    Vec2 _content_minimum_size() const override;
    void _draw() override;

private:
    Rect2 source() const;
    TexturePtr texture_;
    Stretch stretch_ = Stretch::Scale;
    bool ignore_size_ = false;
    Rect2 region_;
    bool flip_h_ = false, flip_v_ = false;
};

class ColorRect : public Control {
public:
    ColorRect();
    explicit ColorRect(Color c);
    Color color() const { return color_; }
    void set_color(Color c);
    void _draw() override;

private:
    Color color_{1, 1, 1, 1};
};

}  // namespace pz
