// hero_review: the hero art review screen as a program of its own, for
// judging Zuzu's two model generations side by side. No page of the game
// opens that screen; this is its only way onto a display.
//
//   hero_review [--cp4-zuzu] [--legacy-models] [--shot FILE]
//
// The figure switches work as they do in the game. With --shot the program
// writes a screenshot once the screen has settled, names the figure class of
// each preview on one line, and quits (1 when the picture was not written).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/backend/app.hpp"
#include "engine/backend/backend.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "heroes/cat_model.hpp"
#include "heroes/cat_view.hpp"
#include "heroes/cosmetic_preview.hpp"
#include "heroes/zuzu_m1_review.hpp"
#include "heroes/zuzu_reference_model.hpp"

namespace {

// Which class builds a preview's figure.
const char* figure_class(const pz::CosmeticPreview* p) {
    if (!p || !p->view() || !p->view()->cat) return "none";
    return dynamic_cast<const pz::ReferenceModel*>(p->view()->cat) ? "reference" : "plain";
}

// Takes the screenshot after a number of frames, then ends the program.
class Shot final : public pz::Node {
public:
    Shot(pz::App& app, pz::ZuzuM1Review& screen, std::string path)
        : pz::Node("Shot"), app_(app), screen_(screen), path_(std::move(path)) {
        set_process(true);
    }
    void _process(double) override {
        if (++frames_ < SETTLE_FRAMES) return;
        const bool ok = app_.backend().save_screenshot(path_);
        std::printf("[review] before: %s, after: %s, screenshot %s: %s\n", figure_class(screen_.before),
                    figure_class(screen_.after), ok ? "written" : "not written", path_.c_str());
        std::fflush(stdout);
        app_.quit(ok ? 0 : 1);
        set_process(false);
    }

private:
    static constexpr int SETTLE_FRAMES = 30;
    pz::App& app_;
    pz::ZuzuM1Review& screen_;
    std::string path_;
    int frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string shot;
    std::vector<std::string> switches;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--shot" && i + 1 < args.size()) shot = args[++i];
        else switches.push_back(args[i]);
    }
    pz::AppOptions options;
    options.window.title = "Zuzu review";
    pz::App app(argc, argv, options);
    if (app.backend().is_headless()) {
        std::fprintf(stderr, "hero_review: no display (the review screen needs one)\n");
        return 1;
    }
    pz::AnimalModel::set_user_arguments(switches);
    auto* screen = app.tree().root()->add<pz::ZuzuM1Review>();
    if (!shot.empty()) app.tree().root()->add_child(std::make_unique<Shot>(app, *screen, shot));
    return app.run();
}
