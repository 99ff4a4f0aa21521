#pragma once
// Static props standing on a level's ground platforms (gateways, a world prop
// per platform, signposts, roots and hanging lamps), drawn once from the
// level record alone. In the beginner design levels they stay faint, behind
// the platforms and the pit.
#include "engine/canvas/canvas_item.hpp"
#include "engine/io/json.hpp"

namespace pz {

class LevelScenery : public CanvasItem {
public:
    static constexpr double GROUND_HEIGHT = 100.0;  // thinner platforms get no scenery
    static constexpr float FAINT = 0.32f;
    static constexpr int FAINT_Z = -2;
    // Each world's stone colour.
    static constexpr const char* COLORS[5] = {"8fcbb4", "c7a487", "a9a6e0", "e59b8a", "cba3dd"};

    LevelScenery() : CanvasItem("LevelScenery") {}
    Json level;

    // The record is a beginner design level with id 1..6.
    static bool faint_for(const Json& level);
    // Ground platforms of the record, in order (four finite numbers, height >= 100).
    static std::vector<Rect2> grounds(const Json& level);
    int drawn_grounds() const { return drawn_; }

    void _enter_tree() override;
    void _draw() override;

private:
    void draw_ground(const Rect2& r, int g, int world);
    int drawn_ = 0;
};

}  // namespace pz
