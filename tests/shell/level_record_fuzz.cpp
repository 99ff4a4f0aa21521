// libFuzzer entry for a level file: the bytes are what the catalogue reads for
// one level. The record it builds must be in the sane range (clamping it again
// changes nothing, its world is 0..4), and the lint must take any record.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/io/json.hpp"
#include "level_lint/level_check.hpp"
#include "play/endless_gen.hpp"
#include "shell/level_catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        pz::log::set_sink([](pz::log::Level, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::optional<pz::Json> parsed = pz::io::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed || !parsed->is_object()) return 0;
    pz::lint::check_level(*parsed, 0, nullptr);

    pz::Json record = *parsed;
    pz::EndlessGen::sanitize_world(record, "fuzz");
    pz::clamp_level_record(record, "fuzz");
    if (pz::clamp_level_record(record, "fuzz") != 0) std::abort();
    int world = pz::record_world(record);
    if (world < 0 || world > 4) std::abort();
    pz::lint::check_level(record, 0, nullptr);
    return 0;
}
