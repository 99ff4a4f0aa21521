#pragma once
// Keyframe animation of a 3D world: tracks of pivot transforms, visibility
// and material values. The player applies every track at once on seek(t)
// and plays in time while it processes (or when advance(dt) is called).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"
#include "engine/view3d/material.hpp"

namespace pz {

enum class TrackProperty {
    Position, Rotation, Scale,  // vec3, or one component
    Visible,                    // on while the value is above 0.5 (always stepped)
    Albedo,                     // sRGB colour with alpha (4 values), or one channel
    Emission,                   // sRGB colour (3 values)
    EmissionEnergy, Roughness, Metallic, Rim,  // one value
};
enum class Interpolation { Step, Linear };

struct Keyframe {
    double time = 0.0;
    glm::vec4 value{0.0f};
};

struct Track {
    // A pivot's path from the player's root ("Logo/Ring"), or a material's name.
    std::string target;
    bool material_track = false;
    TrackProperty property = TrackProperty::Position;
    int component = -1;  // -1 for all values, else 0..3 (x/y/z or r/g/b/a)
    Interpolation interpolation = Interpolation::Linear;
    std::vector<Keyframe> keys;  // sorted by time
    // The value at time t: held before the first and after the last key.
    glm::vec4 sample(double t) const;
};

struct Animation {
    std::string name;
    double length = 0.0;
    bool loop = false;
    std::vector<Track> tracks;
};

// Parses "position", "rotation.y", "albedo.a", "alpha", "visible", ... into a track's
// property and component. False for unknown words.
bool parse_track_property(const std::string& text, bool material_track, TrackProperty& property, int& component);

class AnimationPlayer3D : public Node {
public:
    explicit AnimationPlayer3D(std::string name = "AnimationPlayer");

    // Node tracks are paths from `root` (null: the player's parent).
    void set_root(Node* root) { root_ = NodeRef<Node>(root); bound_.clear(); }
    // The materials that material tracks change, by name (shared with the meshes drawn).
    void set_materials(std::map<std::string, std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
    std::shared_ptr<Material> material(const std::string& name) const;

    void add_animation(Animation a);
    bool has_animation(const std::string& name) const { return animations_.count(name) != 0; }
    const Animation* animation(const std::string& name) const;

    // Starts (or restarts) an animation from 0 and applies its first frame.
    bool play(const std::string& name);
    void stop() { playing_ = false; }
    void resume() { if (current_) playing_ = true; }
    bool is_playing() const { return playing_; }
    const std::string& current() const { return current_name_; }
    double position() const { return time_; }

    // Moves to t (clamped to the length, or wrapped when looping) and applies every track.
    void seek(double t);
    // Plays on by dt seconds (what the frame step does while playing).
    void advance(double dt);

    Signal<std::string> animation_finished;

    void _process(double dt) override { advance(dt); }

private:
    void apply();
    Node* resolve(const Track& track, size_t index);

    NodeRef<Node> root_;
    std::map<std::string, Animation> animations_;
    std::map<std::string, std::shared_ptr<Material>> materials_;
    const Animation* current_ = nullptr;
    std::string current_name_;
    std::vector<NodeRef<Node>> bound_;
    double time_ = 0.0;
    bool playing_ = false;
};

}  // namespace pz
