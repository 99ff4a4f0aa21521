#pragma once
// The receipt card beside the prize wheel: a neutral status (ready, spinning,
// short of tokens, a failed spin) or the receipt of a prize already saved,
// with its picture, name and a note. A skin prize brings its portrait from
// the portrait cache; a portrait that arrives after anything newer is dropped.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/texture.hpp"
#include "engine/ui/containers.hpp"

namespace pz {

class Label;
class RenderCache;
class SpinPrizeArt;
class TextureRect;
class Tween;
struct SkinEntry;
struct SpinOutcome;

class SpinRewardCard : public PanelContainer {
public:
    static inline const Color NEUTRAL = Color::hex("ab9fde");
    static inline const Color GOLD = Color::hex("ffd279");
    static inline const Color VIOLET = Color::hex("d8a2ff");
    static constexpr double MIN_HEIGHT = 157, ART_WIDTH = 132, ART_HEIGHT = 123;
    static constexpr const char* READY = "Siap berputar";
    static constexpr const char* READY_DETAIL = "Hadiah tersimpan saat roda mulai berputar.";

    // The sparkles of a significant prize.
    class Glints : public Control {
    public:
        Glints();
        int count = 0;
        Color tint = Color::white();
        double progress() const { return progress_; }
        void set_progress(double p);
        void _draw() override;

    private:
        double progress_ = 1.0;
    };

    SpinRewardCard();

    Label* title = nullptr;
    Label* message = nullptr;
    Label* tag = nullptr;
    Label* note = nullptr;
    TextureRect* portrait = nullptr;
    SpinPrizeArt* glyph = nullptr;
    Glints* glints = nullptr;
    Control* art = nullptr;      // the art area, scaled by the entrance
    Control* content = nullptr;  // everything the fades touch
    int tier = 1;
    bool decorative_effects() const { return effects_; }
    void set_decorative_effects(bool on);
    // Whether portraits may be asked for (a headless run has no renderer).
    std::function<bool()> display_check;

    void show_status(const std::string& heading, const std::string& detail, bool fade_out = false);
    void reveal(const SpinOutcome& reward, const std::vector<SkinEntry>& skins, RenderCache* cache, bool motion);
    void stop_visuals();

    Color tint() const { return tint_; }
    int generation() const { return generation_; }
    bool animating() const;
    // Where the last entrance started its art scale (1 when none ran).
    double entrance_scale = 1.0;
    bool portrait_showing() const;

    static bool significant(const SpinOutcome& reward);
    // A rarity with its first letter upper case ("Legend", "Klasik").
    static std::string capitalised(std::string text);

private:
    void reset();
    void apply_status(const std::string& heading, const std::string& detail);
    void set_tint(Color c);
    void load_portrait(int skin, RenderCache* cache);
    void take_portrait(TexturePtr tex, int generation);

    Panel* tile_ = nullptr;
    Color tint_ = NEUTRAL;
    bool effects_ = true;
    int generation_ = 0;
    std::shared_ptr<Tween> anim_;
};

}  // namespace pz
