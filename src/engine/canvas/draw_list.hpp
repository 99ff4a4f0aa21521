#pragma once
// The retained draw list of one canvas item: what its _draw() recorded, in
// the item's own coordinates. Tests read it to see what an item drew.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/canvas/font.hpp"
#include "engine/canvas/texture.hpp"
#include "engine/core/color.hpp"
#include "engine/core/math.hpp"

namespace pz {

enum class LineJoint : uint8_t { Miter, Bevel, Round };
enum class HAlign : uint8_t { Left, Center, Right };

namespace draw {

struct Rect {
    Rect2 rect;
    Color color;
    bool filled = true;
    double width = 1.0;  // outline width when not filled
};
struct Circle {
    Vec2 center;
    double radius = 0;
    Color color;
    bool filled = true;
    double width = 1.0;
    bool antialiased = true;
};
struct Ellipse {
    Vec2 center;
    Vec2 radii;
    Color color;
    bool filled = true;
    double width = 1.0;
    bool antialiased = true;
};
// From start_angle to end_angle (radians, y down so positive turns clockwise on screen).
struct Arc {
    Vec2 center;
    double radius = 0, start_angle = 0, end_angle = 0;
    int segments = 0;  // 0: chosen from the size on screen
    Color color;
    double width = 1.0;
    bool antialiased = true;
};
struct Line {
    Vec2 from, to;
    Color color;
    double width = 1.0;
    bool antialiased = false;
};
struct Polyline {
    std::vector<Vec2> points;
    std::vector<Color> colors;  // one for all, or one per point
    double width = 1.0;
    bool antialiased = false;
    bool closed = false;
    LineJoint joint = LineJoint::Miter;
};
// A filled polygon, convex or not (concave ones are split by ear clipping);
// per-vertex colours (one for all, or one per point) and texture coordinates
// in 0..1 of `texture`.
struct Polygon {
    std::vector<Vec2> points;
    std::vector<Color> colors;
    std::vector<Vec2> uvs;
    TexturePtr texture;
    bool antialiased = false;
};
// Raw triangles: every three entries of `indices` make one.
struct Triangles {
    std::vector<Vec2> points;
    std::vector<int> indices;
    std::vector<Color> colors;
    std::vector<Vec2> uvs;
    TexturePtr texture;
};
// The texture (or its `region`, in texels; empty means whole) stretched over `rect`.
struct TextureRect {
    TexturePtr texture;
    Rect2 rect;
    Rect2 region;
    Color modulate;
    bool flip_x = false, flip_y = false;
};
// One line, or several split at '\n' one line height apart. `position` is the
// left end of the first baseline; with `width` > 0 each line is aligned in it.
struct Text {
    Font font;
    Vec2 position;
    std::string text;
    double size = 16;
    Color color;
    double outline = 0;
    Color outline_color = Color(0, 0, 0, 1);
    bool multiline = false;
    double width = 0;
    HAlign align = HAlign::Left;
    double line_spacing = 0;  // added to the font's line height
};
// The transform for the commands after it (relative to the item, not stacked).
struct SetTransform {
    Transform2D transform;
};

}  // namespace draw

using DrawCommand = std::variant<draw::Rect, draw::Circle, draw::Ellipse, draw::Arc, draw::Line,
                                 draw::Polyline, draw::Polygon, draw::Triangles, draw::TextureRect,
                                 draw::Text, draw::SetTransform>;

class DrawList {
public:
    const std::vector<DrawCommand>& commands() const { return commands_; }
    size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }
    const DrawCommand& operator[](size_t i) const { return commands_[i]; }
    // The i-th command when it is of kind T, else null.
    template <class T>
    const T* get(size_t i) const { return i < commands_.size() ? std::get_if<T>(&commands_[i]) : nullptr; }
    template <class T>
    int count() const {
        int n = 0;
        for (auto& c : commands_) n += std::holds_alternative<T>(c) ? 1 : 0;
        return n;
    }
    template <class T>
    std::vector<const T*> all() const {
        std::vector<const T*> out;
        for (auto& c : commands_) if (auto* p = std::get_if<T>(&c)) out.push_back(p);
        return out;
    }

    void add(DrawCommand c) { commands_.push_back(std::move(c)); ++version_; }
    void clear() { commands_.clear(); ++version_; }
    // Bumped by every change; renderers cache the list's geometry under it.
    uint64_t version() const { return version_; }

private:
    std::vector<DrawCommand> commands_;
    uint64_t version_ = 1;
};

}  // namespace pz
