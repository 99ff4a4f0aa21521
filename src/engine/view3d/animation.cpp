/*
 * Plays keyframe tracks onto nodes and materials. play(), seek() and advance() set the time and
 * then call apply(), which samples each track and writes the value to a material found by name or
 * to a node found by resolve(). Found nodes are remembered by track index in bound_, so that list
 * is cleared whenever the animation, its tracks or the root change. parse_track_property() is
 * separate and turns a property's text into the fields a Track holds.
 */
#include "engine/view3d/animation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/view3d/node3d.hpp"

namespace pz {

glm::vec4 Track::sample(double t) const {
    if (keys.empty()) return glm::vec4(0.0f);
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The two returns above rule out both ends, so there is a
    // key on either side. With keys at 1 and 3 holding 0 and 10, t = 1.5 gives f = 0.25 and the
    // value 2.5.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    if (interpolation == Interpolation::Step || property == TrackProperty::Visible || b.time <= a.time) return a.value;
    const float f = float((t - a.time) / (b.time - a.time));
    return a.value + (b.value - a.value) * f;
}

bool parse_track_property(const std::string& text, bool material_track, TrackProperty& property, int& component) {
    std::string base = text, suffix;
    if (auto dot = text.find('.'); dot != std::string::npos) {
        base = text.substr(0, dot);
        suffix = text.substr(dot + 1);
        if (suffix.empty()) return false;
    }
    // -1 stays when there is no suffix and means the whole value; "rotation.y" gives 1.
    component = -1;
    auto axis = [&](const char* names) {
        if (suffix.empty()) return true;
        if (suffix.size() != 1) return false;
        const char* p = std::strchr(names, suffix[0]);
        // strchr also matches the closing zero of the list, so a suffix holding a zero byte is
        // refused by the second test.
        if (!p || !*p) return false;
        component = int(p - names);
        return true;
    };
    if (!material_track) {
        if (base == "position") property = TrackProperty::Position;
        else if (base == "rotation") property = TrackProperty::Rotation;
        else if (base == "scale") property = TrackProperty::Scale;
        else if (base == "visible") { property = TrackProperty::Visible; return suffix.empty(); }
        else return false;
        return axis("xyz");
    }
    // "alpha" is a short form of "albedo.a": both give Albedo with component 3.
    if (base == "alpha" && suffix.empty()) {
        property = TrackProperty::Albedo;
        component = 3;
        return true;
    }
    if (base == "albedo") { property = TrackProperty::Albedo; return axis("rgba"); }
    if (base == "emission") { property = TrackProperty::Emission; return axis("rgb"); }
    if (!suffix.empty()) return false;
    if (base == "emission_energy") property = TrackProperty::EmissionEnergy;
    else if (base == "roughness") property = TrackProperty::Roughness;
    else if (base == "metallic") property = TrackProperty::Metallic;
    else if (base == "rim") property = TrackProperty::Rim;
    else return false;
    return true;
}

AnimationPlayer3D::AnimationPlayer3D(std::string name) : Node(std::move(name)) {}

std::shared_ptr<Material> AnimationPlayer3D::material(const std::string& name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

void AnimationPlayer3D::add_animation(Animation a) {
    for (auto& t : a.tracks) {
        // Stable, so keys at one time keep their given order. Between other keys such a pair makes
        // a jump: the value runs towards the first and continues from the second.
        std::stable_sort(t.keys.begin(), t.keys.end(), [](const Keyframe& x, const Keyframe& y) { return x.time < y.time; });
    }
    // The negated test also catches NaN.
    if (!(a.length >= 0.0) || !std::isfinite(a.length)) a.length = 0.0;
    std::string name = a.name;
    // Replacing an entry keeps its address in the map, so current_ stays valid if this animation
    // is playing.
    animations_[name] = std::move(a);
    bound_.clear();
}

const Animation* AnimationPlayer3D::animation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : &it->second;
}

bool AnimationPlayer3D::play(const std::string& name) {
    auto it = animations_.find(name);
    if (it == animations_.end()) return false;
    current_ = &it->second;
    current_name_ = name;
    bound_.clear();
    time_ = 0.0;
    playing_ = true;
    set_process(true);
    apply();
    return true;
}

void AnimationPlayer3D::seek(double t) {
    if (!current_) return;
    if (!std::isfinite(t)) t = 0.0;
    const double len = current_->length;
    if (current_->loop && len > 0.0) {
        t = std::fmod(t, len);
        // fmod keeps the sign: -0.5 in a length of 2 stays -0.5 and becomes 1.5 here.
        if (t < 0.0) t += len;
    } else {
        t = std::clamp(t, 0.0, len);
    }
    time_ = t;
    apply();
}

void AnimationPlayer3D::advance(double dt) {
    if (!playing_ || !current_) return;
    const double len = current_->length;
    time_ += dt;
    if (time_ >= len) {
        if (current_->loop && len > 0.0) {
            time_ = std::fmod(time_, len);
        } else {
            time_ = len;
            // The last frame is applied and playing_ cleared before the signal, so a handler may
            // call play() again; the return keeps this call from touching the new animation. A
            // looping animation of length 0 ends here too.
            playing_ = false;
            apply();
            animation_finished.emit(current_name_);
            return;
        }
    }
    apply();
}

// An empty reference is looked up again, so a path that found nothing is tried anew at the next
// apply().
Node* AnimationPlayer3D::resolve(const Track& track, size_t index) {
    if (bound_.size() <= index) bound_.resize(index + 1);
    if (Node* n = bound_[index].get()) return n;
    Node* root = root_.get();
    if (!root) root = parent();
    if (!root) return nullptr;
    Node* n = track.target.empty() ? root : root->get_node(track.target);
    bound_[index] = NodeRef<Node>(n);
    return n;
}

void AnimationPlayer3D::apply() {
    if (!current_) return;
    const auto& tracks = current_->tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& tr = tracks[i];
        if (tr.keys.empty()) continue;
        const glm::vec4 v = tr.sample(time_);
        // A track of one component keeps its number in v.x, so the other components are taken from
        // the current value.
        auto set3 = [&](glm::vec3 cur) {
            if (tr.component < 0) return glm::vec3(v);
            if (tr.component < 3) cur[tr.component] = v.x;
            return cur;
        };
        if (tr.material_track) {
            auto it = materials_.find(tr.target);
            if (it == materials_.end() || !it->second) continue;
            Material& m = *it->second;
            switch (tr.property) {
                case TrackProperty::Albedo:
                    if (tr.component < 0) m.albedo = Color(v.x, v.y, v.z, v.w);
                    else if (tr.component == 0) m.albedo.r = v.x;
                    else if (tr.component == 1) m.albedo.g = v.x;
                    else if (tr.component == 2) m.albedo.b = v.x;
                    else m.albedo.a = v.x;
                    break;
                case TrackProperty::Emission: {
                    const glm::vec3 e = set3({m.emission.r, m.emission.g, m.emission.b});
                    m.emission = Color(e.x, e.y, e.z, 1.0f);
                    // Animating emission switches it on, as the renderer ignores the colour
                    // otherwise.
                    m.emission_enabled = true;
                    break;
                }
                case TrackProperty::EmissionEnergy:
                    m.emission_energy = v.x;
                    m.emission_enabled = true;
                    break;
                case TrackProperty::Roughness: m.roughness = v.x; break;
                case TrackProperty::Metallic: m.metallic = v.x; break;
                case TrackProperty::Rim: m.rim = v.x; break;
                default: break;
            }
            continue;
        }
        Node* n = resolve(tr, i);
        if (!n) continue;
        if (tr.property == TrackProperty::Visible) {
            n->set_visible(v.x > 0.5f);
            continue;
        }
        auto* p = dynamic_cast<Pivot*>(n);
        // Nodes that are not pivots have no transform to set, so the track is passed over.
        if (!p) continue;
        switch (tr.property) {
            case TrackProperty::Position: p->set_position(set3(p->position())); break;
            case TrackProperty::Rotation: p->set_rotation(set3(p->rotation())); break;
            case TrackProperty::Scale: p->set_scale(set3(p->scale())); break;
            default: break;
        }
    }
}

}  // namespace pz
