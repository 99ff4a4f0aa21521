#include "multiplayer/emotes.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"

namespace pz {

EmoteRow Emotes::info(std::string_view id) {
    for (const auto& r : EMOTES)
        if (r.id == id) return r;
    for (const auto& r : SOUNDS)
        if (r.id == id) return r;
    return {id, id, 0, 0};
}

bool Emotes::is_sound_id(std::string_view id) {
    return std::any_of(SOUNDS.begin(), SOUNDS.end(), [&](const EmoteRow& r) { return r.id == id; });
}

void Emotes::play(Node* parent, const std::string& id, double volume_db) {
    // Ids come from peers: only a plain name may become a file name.
    if (!parent || !io::is_safe_relative(id) || id.find('/') != std::string::npos) return;
    auto path = io::packaged("assets/soundboard/" + id + ".wav");
    if (!io::file_exists(path)) return;
    auto stream = AudioStream::from_file(path);
    if (!stream) return;
    auto* p = parent->add<SoundPlayer>("EmoteClip");
    p->set_stream(stream);
    p->set_volume_db(volume_db);
    p->finished.connect(p, [p] { p->queue_free(); });
    p->play();
}

Emotes::Emotes() : CanvasItem("Emote") { set_process(true); }

void Emotes::_process(double dt) {
    t += dt;
    if (CanvasItem* f = follow.get()) set_position(f->position() + Vec2{0, -105});
    queue_redraw();
    if (t >= life) queue_free();
}

void Emotes::_draw() {
    // Pops in, floats, and fades over the last 0.4 s.
    double in = std::min(1.0, t / 0.15);
    double fade = std::clamp((life - t) / 0.4, 0.0, 1.0);
    double s = 0.6 + 0.4 * in;
    Color bg = Color::hex(is_sound ? "ffe58a" : "ffffff").with_alpha(static_cast<float>(0.95 * fade));
    Color ink = Color::hex("2b2d36").with_alpha(static_cast<float>(fade));
    std::string label(info(kind).label);
    Font font = Font::default_font();
    double size = 18 * s;
    double w = font.string_width(label, size) + 24 * s;
    double h = 34 * s;
    double lift = -6 * std::sin(std::min(t, 1.0) * 3.14159);
    draw_rect({{-w / 2, -h + lift}, {w, h}}, bg);
    draw_colored_polygon({{-7 * s, lift}, {7 * s, lift}, {0, 10 * s + lift}}, bg);
    draw_string(font, {-w / 2 + 12 * s, -h * 0.3 + lift}, label, size, ink);
}

}  // namespace pz
