#pragma once
// AvatarFrame: a round portrait with a drawn border; it ignores the pointer.
#include "engine/canvas/texture.hpp"
#include "engine/ui/control.hpp"

namespace pz {

class AvatarFrame : public Control {
public:
    AvatarFrame();
    TexturePtr texture;
    int border = 0;      // 0 to 8
    bool animate = true;
    void set_texture(TexturePtr t) {
        texture = std::move(t);
        queue_redraw();
    }
    void _process(double dt) override;
    void _draw() override;

private:
    double t_ = 0;
};

}  // namespace pz
