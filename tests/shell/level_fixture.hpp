#pragma once
// A packaged-data root of the test's own: a copy of the real data folder
// that a test may change (break a level file, add world pictures), active
// for the fixture's lifetime.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"

namespace pz::testing {

class DataRoot {
public:
    // `name` keeps fixtures of one test binary apart.
    explicit DataRoot(const std::string& name = "data-root") {
        const std::filesystem::path real = io::data_root();
        // Beside the per-user folder, which every GameRig wipes.
        root_ = io::user_dir().parent_path() / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        std::filesystem::copy(real / "data", root_ / "data", std::filesystem::copy_options::recursive);
        // The sound effects, voices and soundboard clips (small), so that the game's sounds really play; not the music.
        for (const char* dir : {"assets/audio_v2", "assets/animal_voices", "assets/sfx_v125", "assets/soundboard"}) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(real / dir, ec)) {
                if (e.path().extension() != ".wav") continue;
                std::filesystem::create_directories(root_ / dir);
                std::filesystem::copy_file(e.path(), root_ / dir / e.path().filename());
            }
        }
        io::set_data_root(root_);
    }
    ~DataRoot() {
        io::set_data_root({});
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    DataRoot(const DataRoot&) = delete;
    DataRoot& operator=(const DataRoot&) = delete;

    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    void write_json(const std::string& relative, const Json& value) const { write(relative, value.dump()); }
    void remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }
    // A small opaque picture.
    void write_picture(const std::string& relative, int w = 8, int h = 8, uint32_t rgba = 0x336699ffu) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        io::save_png(Image::blank(w, h, rgba), root_ / relative);
    }
    // Replaces the level index and the level files with `levels` (numbered from 01).
    void set_levels(const Json& levels) const {
        std::filesystem::remove_all(root_ / "data/levels");
        Json index = Json::array();
        for (size_t i = 0; i < levels.size(); ++i) {
            index.push_back({{"name", json_str(levels[i], "name", "Uji")}, {"world", json_int(levels[i], "world", 0)}});
            write_json(strf("data/levels/%02zu.json", i + 1), levels[i]);
        }
        write_json("data/level_index.json", index);
    }

private:
    std::filesystem::path root_;
};

// Collects log lines while it lives (once-only lines start afresh).
class LogCapture {
public:
    LogCapture() {
        log::reset_once();
        old_ = log::set_sink([this](log::Level, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { log::set_sink(old_); }
    // Lines containing `part`.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;

private:
    log::Sink old_;
};

// A small level of a plain shape; tests add or change keys. It is marked
// as extended already, so it is built exactly as written.
inline Json small_level(int world = 0) {
    return Json{
        {"extended", true},
        {"id", 1},
        {"name", "Uji"},
        {"world", world},
        {"width", 1600},
        {"spawn", {100, 560}},
        {"finish", {1400, 560}},
        {"platforms", {{0, 560, 700, 240}, {800, 560, 800, 240}}},
        {"coins", {{200, 520}, {260, 520}, {320, 520}}},
        {"stars", Json::array({Json::array({900, 480})})},
        {"traps", Json::array({Json{{"kind", "hidden_spike"}, {"x", 500}, {"y", 528}}})},
    };
}

}  // namespace pz::testing
