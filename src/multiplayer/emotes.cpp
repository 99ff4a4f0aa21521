/*
 * Draws emote icons and floating speech bubbles from plain canvas shapes, and plays the
 * soundboard's short clips. draw_icon picks a picture by id: table sounds share one speaker, some
 * emotes have shapes of their own, the rest fall through to a yellow face. play() adds a player
 * node and notes it in one program-wide list, which clips_playing() prunes and counts to keep the
 * cap. A bubble lives on its age t: _process advances it and moves, scales, fades and at last
 * frees the node, while _draw paints from the same t.
 */
#include "multiplayer/emotes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/canvas/font.hpp"
#include "engine/io/file.hpp"
#include "engine/io/paths.hpp"

namespace pz {

namespace {

// The clips play() started; dead or finished ones are pruned on each count.
std::vector<NodeRef<SoundPlayer>>& clips() {
    static std::vector<NodeRef<SoundPlayer>> list;
    return list;
}

Color hex(const char* h) { return Color::hex(h); }

// The features of the yellow faces, drawn in a face disc of radius r.
void draw_face(CanvasItem& ci, std::string_view id, Vec2 c, double r) {
    // Each feature is a fraction of r and y grows downward, so a negative y lies above the centre.
    // In a bubble r is 21.6, which puts the eyes 7.1 to each side and 3.9 up.
    const Color ink = hex("4a2a1a");
    const Color mouth = hex("8a2a3a");
    // Below an r of about 16.7 the stroke stops thinning: r = 10 would give 0.9 and gets 1.5.
    const double w = std::max(1.5, 0.09 * r);
    ci.draw_circle(c, r, hex("ffd84a"));
    ci.draw_circle(c + Vec2{-0.56 * r, 0.22 * r}, 0.17 * r, hex("ff7aa8").with_alpha(0.45f));
    ci.draw_circle(c + Vec2{0.56 * r, 0.22 * r}, 0.17 * r, hex("ff7aa8").with_alpha(0.45f));
    const Vec2 le = c + Vec2{-0.33 * r, -0.18 * r}, re = c + Vec2{0.33 * r, -0.18 * r};
    auto dot_eyes = [&] {
        ci.draw_circle(le, 0.1 * r, ink);
        ci.draw_circle(re, 0.1 * r, ink);
    };
    // With y downward the angles 0.2 to 0.8 PI pass through the bottom of the circle, so the arc
    // sags into a smile; the frown's angles pass through the top.
    auto smile = [&] { ci.draw_arc(c + Vec2{0, 0.02 * r}, 0.46 * r, 0.2 * PI, 0.8 * PI, 16, ink, w); };
    auto frown = [&] { ci.draw_arc(c + Vec2{0, 0.68 * r}, 0.3 * r, 1.2 * PI, 1.8 * PI, 12, ink, w); };
    if (id == "laugh") {
        ci.draw_arc(le + Vec2{0, 0.06 * r}, 0.14 * r, PI, 2 * PI, 10, ink, w);
        ci.draw_arc(re + Vec2{0, 0.06 * r}, 0.14 * r, PI, 2 * PI, 10, ink, w);
        ci.draw_colored_polygon({c + Vec2{-0.46 * r, 0.12 * r}, c + Vec2{0.46 * r, 0.12 * r}, c + Vec2{0, 0.64 * r}},
                                mouth, true);
    } else if (id == "angry") {
        ci.draw_line(c + Vec2{-0.55 * r, -0.48 * r}, c + Vec2{-0.14 * r, -0.3 * r}, ink, w, true);
        ci.draw_line(c + Vec2{0.55 * r, -0.48 * r}, c + Vec2{0.14 * r, -0.3 * r}, ink, w, true);
        dot_eyes();
        frown();
    } else if (id == "cool") {
        const Color shade = hex("2b2d36");
        ci.draw_ellipse(le, {0.26 * r, 0.17 * r}, shade);
        ci.draw_ellipse(re, {0.26 * r, 0.17 * r}, shade);
        ci.draw_line(le, re, shade, w, true);
        smile();
    } else if (id == "cry") {
        ci.draw_arc(le, 0.13 * r, 0, PI, 10, ink, w);
        ci.draw_arc(re, 0.13 * r, 0, PI, 10, ink, w);
        const Color tear = hex("6fd0ff");
        ci.draw_rect({le + Vec2{-0.06 * r, 0.1 * r}, {0.12 * r, 0.5 * r}}, tear);
        ci.draw_rect({re + Vec2{-0.06 * r, 0.1 * r}, {0.12 * r, 0.5 * r}}, tear);
        frown();
    } else if (id == "shock") {
        ci.draw_circle(le, 0.18 * r, Color(1, 1, 1, 1));
        ci.draw_circle(re, 0.18 * r, Color(1, 1, 1, 1));
        ci.draw_circle(le, 0.08 * r, ink);
        ci.draw_circle(re, 0.08 * r, ink);
        ci.draw_circle(c + Vec2{0, 0.38 * r}, 0.18 * r, mouth);
    } else if (id == "sleep") {
        ci.draw_line(le + Vec2{-0.14 * r, 0}, le + Vec2{0.14 * r, 0}, ink, w, true);
        ci.draw_line(re + Vec2{-0.14 * r, 0}, re + Vec2{0.14 * r, 0}, ink, w, true);
        ci.draw_circle(c + Vec2{0, 0.38 * r}, 0.09 * r, ink);
        const Vec2 z = c + Vec2{0.58 * r, -0.95 * r};
        const double zs = 0.34 * r;
        ci.draw_polyline({z, z + Vec2{zs, 0}, z + Vec2{0, zs}, z + Vec2{zs, zs}}, hex("6a4fd6"),
                         std::max(1.5, 0.1 * r), true);
    } else {
        // Taken by "hi" and by an id without a picture, so an unknown id still shows a face.
        dot_eyes();
        smile();
    }
}

void draw_speaker(CanvasItem& ci, Vec2 c, double r) {
    const Color white(1, 1, 1, 1);
    ci.draw_circle(c, r, hex("8a6cff"));
    const Vec2 o = c + Vec2{-0.12 * r, 0};  // the cone's mouth
    ci.draw_rect({o + Vec2{-0.42 * r, -0.17 * r}, {0.2 * r, 0.34 * r}}, white);
    ci.draw_colored_polygon(
        {o + Vec2{-0.24 * r, -0.17 * r}, o + Vec2{0.04 * r, -0.42 * r}, o + Vec2{0.04 * r, 0.42 * r},
         o + Vec2{-0.24 * r, 0.17 * r}},
        white, true);
    const double w = std::max(1.5, 0.08 * r);
    ci.draw_arc(o + Vec2{0.08 * r, 0}, 0.35 * r, -0.8, 0.8, 10, white, w);
    ci.draw_arc(o + Vec2{0.08 * r, 0}, 0.6 * r, -0.8, 0.8, 14, white, w);
}

}  // namespace

// Prunes before it counts. Without that, finished clips would fill the list and after eight of
// them play() would refuse for good.
int Emotes::clips_playing() {
    auto& list = clips();
    std::erase_if(list, [](const NodeRef<SoundPlayer>& r) {
        SoundPlayer* p = r.get();
        return !p || !p->playing() || p->is_queued_for_deletion();
    });
    return static_cast<int>(list.size());
}

// Each refusal comes before the node is added, so a failed call leaves no child and no list entry.
// The returned player frees itself when the clip ends, so a caller that keeps it must expect it to
// go.
SoundPlayer* Emotes::play(Node* parent, std::string_view id, double volume_db) {
    // Ids come from peers: only a table's sound or the pop becomes a file name.
    if (!parent || (!is_sound_id(id) && id != "pop")) return nullptr;
    if (clips_playing() >= MAX_CLIPS) return nullptr;
    auto path = io::packaged("assets/soundboard/" + std::string(id) + ".wav");
    if (path.empty() || !io::file_exists(path)) return nullptr;
    auto stream = AudioStream::from_file(path);
    if (!stream) return nullptr;
    auto* p = parent->add<SoundPlayer>("EmoteClip");
    p->set_stream(stream);
    p->set_volume_db(volume_db);
    // Connected before play() so that the end can't be missed. The player is the one emitting, so
    // it is queued for deletion rather than destroyed inside its own signal.
    p->finished.connect(p, [p] { p->queue_free(); });
    p->play();
    clips().emplace_back(p);
    return p;
}

void Emotes::draw_icon(CanvasItem& ci, std::string_view id, Vec2 c, double s) {
    // A box of 48 gives r = 21.6, which leaves 2.4 free on each side of a disc.
    const double r = 0.45 * s;
    if (is_sound_id(id)) {
        draw_speaker(ci, c, r);
    } else if (id == "love") {
        const Color pink = hex("ff4f86");
        ci.draw_circle(c + Vec2{-0.4 * r, -0.22 * r}, 0.45 * r, pink);
        ci.draw_circle(c + Vec2{0.4 * r, -0.22 * r}, 0.45 * r, pink);
        ci.draw_colored_polygon({c + Vec2{-0.83 * r, -0.06 * r}, c + Vec2{0.83 * r, -0.06 * r}, c + Vec2{0, 0.82 * r}},
                                pink, true);
    } else if (id == "fire") {
        const Color outer = hex("ff6a1a"), inner = hex("ffd84a");
        ci.draw_circle(c + Vec2{0, 0.35 * r}, 0.55 * r, outer);
        ci.draw_colored_polygon(
            {c + Vec2{-0.54 * r, 0.22 * r}, c + Vec2{-0.3 * r, -0.4 * r}, c + Vec2{0.05 * r, -0.98 * r},
             c + Vec2{0.18 * r, -0.45 * r}, c + Vec2{0.42 * r, -0.62 * r}, c + Vec2{0.54 * r, 0.22 * r}},
            outer, true);
        ci.draw_circle(c + Vec2{0, 0.5 * r}, 0.3 * r, inner);
        ci.draw_colored_polygon({c + Vec2{-0.29 * r, 0.44 * r}, c + Vec2{0, -0.28 * r}, c + Vec2{0.29 * r, 0.44 * r}},
                                inner, true);
    } else if (id == "crown") {
        const Color gold = hex("ffc93c");
        ci.draw_rect({c + Vec2{-0.72 * r, 0.05 * r}, {1.44 * r, 0.5 * r}}, gold);
        // Each peak is 0.72 r wide, the same as the spacing, so neighbouring bases meet without a
        // gap.
        for (double x : {-0.72, 0.0, 0.72}) {
            const double half = 0.36 * r;
            const Vec2 tip = c + Vec2{x * r, -0.62 * r};
            ci.draw_colored_polygon({c + Vec2{x * r - half, 0.1 * r}, tip, c + Vec2{x * r + half, 0.1 * r}}, gold,
                                    true);
            ci.draw_circle(tip, 0.1 * r, gold);
        }
    } else if (id == "gg") {
        ci.draw_circle(c, r, hex("1fc99a"));
        const Font font = Font::default_font();
        const double width = font.string_width("GG", r);
        ci.draw_string(font, c + Vec2{-width / 2, 0.35 * r}, "GG", r, Color(1, 1, 1, 1));
    } else if (id == "poop") {
        const Color brown = hex("8a5a36");
        ci.draw_circle(c + Vec2{0, 0.48 * r}, 0.52 * r, brown);
        ci.draw_circle(c + Vec2{0, 0.02 * r}, 0.4 * r, brown);
        ci.draw_circle(c + Vec2{0, -0.42 * r}, 0.27 * r, brown);
        const Color white(1, 1, 1, 1);
        ci.draw_circle(c + Vec2{-0.16 * r, 0.02 * r}, 0.11 * r, white);
        ci.draw_circle(c + Vec2{0.16 * r, 0.02 * r}, 0.11 * r, white);
        ci.draw_circle(c + Vec2{-0.16 * r, 0.04 * r}, 0.05 * r, hex("4a2a1a"));
        ci.draw_circle(c + Vec2{0.16 * r, 0.04 * r}, 0.05 * r, hex("4a2a1a"));
    } else {
        draw_face(ci, id, c, r);
    }
}

// p climbs from 0 to 1 in 0.18 s and the sine lifts the curve above a straight line; the product
// reaches 1 without passing it. An age of 0.09 gives p = 0.5 and a scale of 0.625. A negative age
// counts as 0.
double Emotes::pop_scale(double age) {
    const double p = std::min(1.0, std::max(0.0, age) / 0.18);
    return (1 + 0.25 * std::sin(PI * p)) * p;
}

// Full until 2.05 s, half at 2.225 and gone at 2.4, which is LIFE. A bubble given a longer life
// would stay on unseen.
double Emotes::fade(double age) { return 1 - smoothstep(2.05, 2.4, age); }

// Starts at the paper disc's 30, grows 40 a second and wraps before 66. The offset of 12 spreads
// three waves evenly over the 36: at 0.5 s they stand at 50, 62 and 38.
double Emotes::wave_radius(double age, int i) { return 30 + std::fmod(40 * age + 12 * i, 36.0); }

Emotes::Emotes() : CanvasItem("Emote") {
    set_z_index(Z);
    // Nothing shows until the first _process gives the pop its scale.
    set_scale(0.0);
    set_process(true);
}

void Emotes::_process(double dt) {
    t += dt;
    // A bubble outlives a body that goes: it stays where it was.
    if (CanvasItem* f = follow.get()) set_position(f->position() + Vec2{0, -LIFT});
    if (t >= life) {
        queue_free();
        return;
    }
    set_scale(pop_scale(t));
    set_modulate(Color(1, 1, 1, static_cast<float>(fade(t))));
    queue_redraw();
}

void Emotes::_draw() {
    const double a = fade(t);
    // A bob of 3 units up and down about once a second. It is added when drawing and not to the
    // position, which _process sets from the target.
    const Vec2 o{0, std::sin(6 * t) * 3};
    const Color paper = Color(1, 1, 1, static_cast<float>(0.95 * a));
    draw_circle(o, 30, paper);
    // The tail's upper corners lie inside the disc (25.6 from its centre, under 30), so the two
    // shapes join.
    draw_colored_polygon({o + Vec2{-9, 24}, o + Vec2{9, 24}, o + Vec2{0, 38}}, paper, true);
    draw_icon(*this, kind, o, 48);
    if (!is_sound) return;
    for (int i = 0; i < 3; ++i) {
        const double radius = wave_radius(t, i);
        // From 0.6 at radius 30 down to 0 at 66, so a wave has faded out by the time it wraps: at
        // 48 it is 0.3.
        const double alpha = 0.6 * a * (1 - (radius - 30) / 36);
        draw_arc(o, radius, -0.6, 0.6, 12, Color(0.55f, 0.42f, 1.0f, static_cast<float>(alpha)), 3);
    }
}

}  // namespace pz
