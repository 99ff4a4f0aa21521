#pragma once
// The backend without a window: no SFML window, graphics or GL object is
// ever made. Draw lists are recorded as with a window; nothing is drawn.
#include "engine/backend/backend.hpp"

namespace pz {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(int width = 1280, int height = 720);
    bool is_headless() const override { return true; }
    bool poll_events() override { return true; }

protected:
    void draw_frame() override;
};

}  // namespace pz
