/*
 * Builds a card with a picture tile and three lines of text, and switches it between a status
 * message and a won prize. show_status, reveal and stop_visuals raise generation_ and call reset
 * before they change anything else, so that neither a running tween nor a portrait arriving late
 * can disturb newer content. reveal fills in the prize, may ask the cache for a portrait, and then
 * starts the entrance. Tween and cache callbacks hold a NodeRef and test it, since the card may be
 * gone by then.
 */
#include "screens/spin_reward_card.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/tween.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "screens/catalog.hpp"
#include "screens/spin_prize_art.hpp"
#include "screens/spin_rewards.hpp"
#include "screens/ui_v126_fx.hpp"
#include "shell/main.hpp"
#include "shell/render_cache.hpp"

namespace pz {

namespace {

const Color TITLE = Color::hex("fff4e9");
const Color SOFT_TEXT = Color::hex("dfd6ef");

const Font& display_font() {
    static const Font font = Font::load(io::packaged("assets/fonts/lilitaone.ttf"));
    return font;
}

Label* text_line(Node* parent, double size, Color color, bool display, bool wrap) {
    auto* l = parent->add<Label>();
    if (display) l->set_font(display_font());
    l->set_font_size(size);
    l->set_font_color(color);
    l->set_outline_size(0);
    l->set_autowrap(wrap);
    return l;
}

// Splits a key of the form slot:id at the first colon and looks up the item's name. A key without
// a colon, or one the catalogue doesn't know, is shown as it is.
std::string item_title(const std::string& key) {
    const size_t colon = key.find(':');
    if (colon != std::string::npos)
        if (const CatalogItem* it = Catalog::item(std::string_view(key).substr(0, colon),
                                                  std::string_view(key).substr(colon + 1)))
            return std::string(it->name);
    return key;
}

}  // namespace

// ---- Glints ------------------------------------------------------------------------------------------

SpinRewardCard::Glints::Glints() : Control("Glints") { set_mouse_filter(MouseFilter::Ignore); }

void SpinRewardCard::Glints::set_progress(double p) {
    progress_ = std::clamp(p, 0.0, 1.0);
    queue_redraw();
}

void SpinRewardCard::Glints::_draw() {
    if (progress_ >= 1.0 || count <= 0) return;
    // Travel slows down towards the end while the fade stays even: at progress 0.5 the glints have
    // gone 0.75 of the way at half opacity.
    const double travel = 1.0 - (1.0 - progress_) * (1.0 - progress_);
    const Color c = tint.lightened(0.25f).with_alpha(static_cast<float>(1.0 - progress_));
    const Vec2 centre = size() * 0.5;
    static const std::array<Vec2, 8> star = {{{0, -6}, {1.5, -1.5}, {5, 0}, {1.5, 1.5}, {0, 6}, {-1.5, 1.5}, {-5, 0},
                                              {-1.5, -1.5}}};
    for (int i = 0; i < count; ++i) {
        // The start is turned back an eighth of a circle, so four glints leave along the
        // diagonals.
        const double dir = i * TAU / count - PI / 4;
        // Glints start 36 from the centre and end at 49, 52 or 55 depending on i % 3, which keeps
        // the ring uneven.
        const double dist = 36 + travel * (13 + 3 * (i % 3));
        const Vec2 at = centre + Vec2{std::cos(dir), std::sin(dir)} * dist;
        std::vector<Vec2> pts;
        pts.reserve(star.size());
        for (Vec2 p : star) pts.push_back(at + p);
        draw_colored_polygon(std::move(pts), c, true);
    }
}

// ---- the card ------------------------------------------------------------------------------------------

SpinRewardCard::SpinRewardCard() {
    set_name("SpinRewardCard");
    set_mouse_filter(MouseFilter::Ignore);
    set_custom_minimum_size({0, MIN_HEIGHT});
    auto* row = add<HBoxContainer>(13);
    row->set_mouse_filter(MouseFilter::Ignore);
    content = row;

    art = row->add<Control>("Art");
    art->set_custom_minimum_size({ART_WIDTH, ART_HEIGHT});
    art->set_v_size_flags(SIZE_SHRINK_CENTER);
    art->set_mouse_filter(MouseFilter::Ignore);
    tile_ = art->add<Panel>();
    tile_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    tile_->set_mouse_filter(MouseFilter::Ignore);
    glyph = art->add<SpinPrizeArt>();
    glyph->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 14);
    portrait = art->add<TextureRect>();
    portrait->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 4);
    portrait->set_stretch_mode(TextureRect::Stretch::KeepAspectCentered);
    portrait->set_ignore_texture_size(true);
    portrait->set_mouse_filter(MouseFilter::Ignore);
    portrait->hide();
    note = text_line(art, 15, SOFT_TEXT, false, true);
    note->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 6);
    note->set_align(HAlign::Center, VAlign::Center);
    note->hide();
    glints = art->add<Glints>();
    glints->set_anchors_and_offsets_preset(LayoutPreset::FullRect);

    auto* column = row->add<VBoxContainer>(4);
    column->set_h_size_flags(SIZE_EXPAND_FILL);
    column->set_v_size_flags(SIZE_SHRINK_CENTER);
    column->set_mouse_filter(MouseFilter::Ignore);
    tag = text_line(column, 16, NEUTRAL, true, false);
    title = text_line(column, 33, TITLE, true, true);
    message = text_line(column, 19, SOFT_TEXT, false, true);
    // Comes last because it writes to the labels, the tile and the pictures built above.
    apply_status(READY, READY_DETAIL);
}

// Hides the glints at once; the stored flag also makes later reveals ask for none.
void SpinRewardCard::set_decorative_effects(bool on) {
    effects_ = on;
    glints->set_visible(on);
}

void SpinRewardCard::set_tint(Color c) {
    tint_ = c;
    // The card's face takes 7 % of the tint and the tile below 16 %, so the tile stands out a
    // little more in the same hue.
    StyleBoxFlat face(Color::hex("28234e").lerp(c, 0.07f));
    face.set_border_width_all(2);
    face.set_border_color(c.lerp(Color::hex("42375b"), 0.45f));
    face.set_corner_radius_all(21);
    face.set_content_margin(SIDE_LEFT, 13);
    face.set_content_margin(SIDE_RIGHT, 16);
    face.set_content_margin(SIDE_TOP, 12);
    face.set_content_margin(SIDE_BOTTOM, 12);
    face.set_anti_aliased(true);
    set_panel_style(face);
    StyleBoxFlat t(Color::hex("312959").lerp(c, 0.16f));
    t.set_border_width_all(1);
    t.set_border_color(c.lerp(Color::hex("2b254a"), 0.45f));
    t.set_corner_radius_all(14);
    t.set_anti_aliased(true);
    tile_->set_panel_style(t);
    tag->set_font_color(c);
}

// anim_ is kept after a tween has ended, so the pointer alone doesn't tell whether one is running.
bool SpinRewardCard::animating() const { return anim_ && anim_->is_valid(); }

bool SpinRewardCard::portrait_showing() const { return portrait->is_visible() && portrait->texture(); }

// Decides the stronger entrance: 149 coins don't count, 150 do, and so does every prize that isn't
// coins.
bool SpinRewardCard::significant(const SpinOutcome& reward) {
    return reward.kind != "coins" || reward.amount >= 150;
}

std::string SpinRewardCard::capitalised(std::string text) {
    // Works byte by byte, so only single-byte letters change: "RARE" becomes "Rare". The cast
    // matters because tolower and toupper are undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

void SpinRewardCard::reset() {
    // The tween is killed first so that it can't write over the resting values set below. Progress
    // 1.0 leaves the glints undrawn.
    if (anim_) anim_->kill();
    anim_.reset();
    content->set_alpha(1.0);
    art->set_scale(1.0);
    glyph->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 14);
    glints->set_progress(1.0);
}

void SpinRewardCard::apply_status(const std::string& heading, const std::string& detail) {
    portrait->set_texture(nullptr);
    portrait->hide();
    note->hide();
    tag->hide();
    glyph->show();
    glyph->show_art("skin_sample");
    title->set_text(heading);
    message->set_text(detail);
    set_tint(NEUTRAL);
}

void SpinRewardCard::show_status(const std::string& heading, const std::string& detail, bool fade_out) {
    ++generation_;
    reset();
    // The fade is only for replacing a visible portrait inside the tree; otherwise the text
    // changes at once. reset leaves the portrait alone, so this test still sees the old one.
    if (!fade_out || !portrait_showing() || !is_inside_tree()) {
        apply_status(heading, detail);
        return;
    }
    NodeRef<SpinRewardCard> me(this);
    anim_ = create_tween();
    anim_->tween_property<double>([me](double a) { if (me) me->content->set_alpha(a); }, 1.0, 0.0, 0.12);
    // The swap sits between the two fades, when the content is fully transparent, so the change
    // itself isn't seen.
    anim_->tween_callback([me, heading, detail] { if (me) me->apply_status(heading, detail); });
    anim_->tween_property<double>([me](double a) { if (me) me->content->set_alpha(a); }, 0.0, 1.0, 0.14);
}

void SpinRewardCard::stop_visuals() {
    // Text and pictures stay as they are, but a portrait still on its way now carries an old
    // number and will be dropped.
    ++generation_;
    reset();
}

void SpinRewardCard::reveal(const SpinOutcome& reward, const std::vector<SkinEntry>& skins, RenderCache* cache,
                            bool motion) {
    // A failed outcome leaves the card, and any animation on it, untouched.
    if (!reward.ok) return;
    ++generation_;
    reset();
    portrait->set_texture(nullptr);
    portrait->hide();
    note->hide();
    glyph->show();
    tag->set_text("HADIAH TERSIMPAN");
    tag->show();
    if (reward.kind == "coins") {
        glyph->show_art("coins", reward.amount);
        title->set_text("+" + std::to_string(reward.amount) + " coin");
        // Coins won on the costume or skin segment get their own line, which says that everything
        // there is already owned.
        message->set_text(reward.index == SpinRewards::COSTUME_SEGMENT ? "Bonus coin. Semua kostum sudah dimiliki."
                          : reward.index == SpinRewards::SKIN_SEGMENT  ? "Bonus coin. Semua skin sudah dimiliki."
                                                                       : "Tersimpan di dompet.");
        set_tint(GOLD);
    } else if (reward.kind == "costume") {
        glyph->show_art("costume", 0, reward.item_id);
        title->set_text(item_title(reward.item_id));
        message->set_text("Kostum baru · Ruang Ganti");
        set_tint(VIOLET);
    } else if (reward.kind == "skin") {
        glyph->hide();
        std::string name = "Skin karakter";
        for (const SkinEntry& s : skins)
            if (s.id == reward.skin_id) {
                name = s.name;
                break;
            }
        title->set_text(name);
        // An empty rarity counts as "klasik" for both the text and the colour.
        const std::string rarity = reward.rarity.empty() ? "klasik" : reward.rarity;
        message->set_text("Skin baru · " + capitalised(rarity));
        set_tint(ui_v126_fx::rarity_color(rarity).lightened(0.26f));
        // display_check must be set and agree. The note goes up before load_portrait because a
        // stored portrait arrives within that call and hides the note again.
        if (cache && display_check && display_check()) {
            note->set_text("Memuat potret…");
            note->show();
            load_portrait(reward.skin_id, cache);
        }
    }
    // Stays 1.0 when no entrance is played, without motion or outside the tree.
    entrance_scale = 1.0;
    if (!motion || !is_inside_tree()) return;
    const bool big = significant(reward);
    entrance_scale = big && tier > 0 ? 0.88 : 0.96;
    glints->tint = reward.kind == "coins" ? GOLD : VIOLET;
    // With effects on, 200 coins get four glints at tier 1 and six at tier 2; 100 coins get none
    // at any tier.
    glints->count = big && effects_ && tier > 0 ? (tier >= 2 ? 6 : 4) : 0;
    NodeRef<SpinRewardCard> me(this);
    // Opacity and scale are set to the tweens' start values now, so the card isn't seen at rest
    // before the first step.
    content->set_alpha(0.83);
    art->center_pivot();
    art->set_scale(entrance_scale);
    anim_ = create_tween();
    anim_->set_parallel(true);
    anim_->tween_property<double>([me](double a) { if (me) me->content->set_alpha(a); }, 0.83, 1.0, 0.17);
    anim_->tween_property<double>(
             [me](double s) {
                 if (!me) return;
                 // The pivot is set again at each step, so the tile still grows about its middle
                 // if its size changes meanwhile.
                 me->art->center_pivot();
                 me->art->set_scale(s);
             },
             entrance_scale, 1.0, 0.29)
        .set_trans(Trans::Quad)
        .set_ease(Ease::Out);
    if (glints->count > 0) {
        // reset left the progress at 1.0, where nothing is drawn, so it has to go back to 0 first.
        glints->set_progress(0.0);
        anim_->tween_property<double>([me](double p) { if (me) me->glints->set_progress(p); }, 0.0, 1.0, 0.52)
            .set_trans(Trans::Linear);
    }
}

void SpinRewardCard::load_portrait(int skin, RenderCache* cache) {
    // The number is taken when the request is made and travels with it, which lets take_portrait
    // tell whether the card has moved on.
    const int gen = generation_;
    if (TexturePtr stored = cache->texture(skin)) {
        take_portrait(stored, gen);
        return;
    }
    NodeRef<SpinRewardCard> me(this);
    cache->render(skin, [me, gen](TexturePtr tex) {
        if (SpinRewardCard* card = me.get()) card->take_portrait(std::move(tex), gen);
    });
}

void SpinRewardCard::take_portrait(TexturePtr tex, int gen) {
    // If a request left with number 5 and show_status has since raised it to 6, the portrait is
    // dropped here.
    if (!is_inside_tree() || gen != generation_) return;
    // A null texture keeps the card usable: the note says that no portrait is available, and name
    // and rarity stay.
    if (!tex) {
        note->set_text("Potret belum tersedia");
        note->show();
        return;
    }
    portrait->set_texture(std::move(tex));
    portrait->show();
    note->hide();
    glyph->hide();
}

}  // namespace pz
