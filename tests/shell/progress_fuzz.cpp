// libFuzzer entry for a saved progress file: the bytes are what the store
// reads for progress.json. Whatever it makes of them must be a record that
// saves to a file which loads back to the very same record; a file it cannot
// use must be kept aside byte for byte, and nothing else written while loading.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/io/file.hpp"
#include "engine/io/json.hpp"
#include "shell/progress.hpp"
#include "shell/progress_record.hpp"

namespace fs = std::filesystem;

namespace {

// A scratch folder whose progress.json exists, so that the store goes on to
// read it; the reader hands it the fuzzer's bytes instead.
const fs::path& scratch() {
    static const fs::path dir = fs::temp_directory_path() / ("pz_progress_fuzz_" + std::to_string(::getpid()));
    return dir;
}

void reset_scratch() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    fs::create_directories(scratch());
    std::ofstream(scratch() / "progress.json") << "{}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pz::FakeClock clock;
    static const bool quiet = [] {
        pz::log::set_sink([](pz::log::Level, std::string_view) {});
        return true;
    }();
    (void)quiet;
    reset_scratch();
    const fs::path save = scratch() / "progress.json";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    pz::ProgressStore store(save, clock, {}, [&](const fs::path& p, std::string_view written) {
        if (written != bytes) std::abort();  // loading only ever copies the file it read
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(written.data(), static_cast<std::streamsize>(written.size()));
        return static_cast<bool>(f.flush());
    });
    store.set_reader([&](const fs::path& p, size_t cap) -> std::optional<std::string> {
        if (p != save || bytes.size() > cap) return std::nullopt;
        return bytes;
    });
    if (store.load_progress() == pz::LoadSource::fresh) {
        // Not used, so kept: the very bytes under the first kept name.
        if (pz::io::read_file(scratch() / "progress.json.unreadable", bytes.size() + 1) != bytes) std::abort();
    }

    const std::string saved = pz::io::dump_json(pz::record::to_json(store.data));
    std::optional<pz::Json> again = pz::io::parse_json(saved);
    if (!again || !again->is_object()) std::abort();
    if (pz::record::from_json(*again) != store.data) std::abort();
    return 0;
}
