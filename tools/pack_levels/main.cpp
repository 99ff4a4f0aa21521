// pack_levels DATA_DIR OUT_FILE: writes the race server's level list, a JSON
// array of the story level records in the order of the level index, so that
// a level index names the same map on the server and on every phone.
// Fails (exit 1) when the index or a level file cannot be read.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/json.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_levels DATA_DIR OUT_FILE\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1], out = argv[2];
    std::optional<pz::Json> index = pz::io::read_json_file(dir / "level_index.json");
    if (!index || !index->is_array()) {
        std::fprintf(stderr, "pack_levels: %s/level_index.json is missing or not a list\n", dir.c_str());
        return 1;
    }
    pz::Json list = pz::Json::array();
    for (size_t i = 0; i < index->size(); ++i) {
        const std::string name = pz::strf("levels/%02zu.json", i + 1);
        std::optional<pz::Json> rec = pz::io::read_json_file(dir / name);
        if (!rec || !rec->is_object()) {
            std::fprintf(stderr, "pack_levels: %s is missing or not a level record\n", name.c_str());
            return 1;
        }
        list.push_back(std::move(*rec));
    }
    // Written beside and renamed, so the server never reads half a list.
    const std::filesystem::path tmp = out.string() + ".tmp";
    if (out.has_parent_path()) pz::io::make_dirs(out.parent_path());
    if (!pz::io::write_file_synced(tmp, pz::io::dump_json(list) + "\n") || !pz::io::rename_file(tmp, out)) {
        std::fprintf(stderr, "pack_levels: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
