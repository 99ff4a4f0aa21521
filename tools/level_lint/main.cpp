// level_lint DATA_DIR
//   checks data/level_index.json and every level file it lists;
// level_lint --level FILE --index N [--entry-world W]
//   checks one level file as story level N (W: the world its index line gives).
// Prints one line per finding; exits 1 when any error was found, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.hpp"
#include "level_lint/level_check.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: level_lint DATA_DIR\n"
                 "       level_lint --level FILE --index N [--entry-world W]\n");
    return 2;
}

// Accepts the text only when strtoll used all of it: "12" passes, while "12x" stops at the x and
// an empty string never moves end, so both are refused.
bool parse_int(const char* s, long long& out) {
    char* end = nullptr;
    out = std::strtoll(s, &end, 10);
    return end && *end == '\0' && end != s;
}

// The counters raised here decide the exit code in main, where warnings are printed in the summary
// but leave the code at 0.
void print(const std::string& file, const pz::lint::Finding& f, int& errors, int& warnings) {
    std::printf("%s: %s [%s]: %s\n", file.c_str(), f.error ? "error" : "warning", f.rule.c_str(), f.message.c_str());
    (f.error ? errors : warnings)++;
}

}  // namespace

int main(int argc, char** argv) {
    std::string level_file;
    long long index = -1, entry_world = -1;
    bool has_entry = false;
    std::string data_dir;
    // A flag given last, without its value, matches no flag branch and ends in usage(), as does a
    // second bare argument once data_dir is set.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--level" && i + 1 < argc) {
            level_file = argv[++i];
        } else if (a == "--index" && i + 1 < argc) {
            if (!parse_int(argv[++i], index) || index < 0) return usage();
        } else if (a == "--entry-world" && i + 1 < argc) {
            if (!parse_int(argv[++i], entry_world)) return usage();
            has_entry = true;
        } else if (!a.empty() && a[0] != '-' && data_dir.empty()) {
            data_dir = argv[i];
        } else {
            return usage();
        }
    }
    int errors = 0, warnings = 0;
    if (!level_file.empty()) {
        // index is still -1 when --index was not given, so this one test also catches the missing
        // option.
        if (index < 0 || !data_dir.empty()) return usage();
        // Log messages sent during the read are dropped, so a failure shows as the one line
        // printed below. The former sink goes back before anything else runs.
        pz::log::Sink old = pz::log::set_sink([](pz::log::Level, std::string_view) {});
        std::optional<pz::Json> rec = pz::io::read_json_file(level_file);
        pz::log::set_sink(old);
        if (!rec) {
            std::printf("%s: error [form]: cannot read or parse the file\n", level_file.c_str());
            return 1;
        }
        // The address of this object is passed on only when --entry-world was given; otherwise
        // check_level gets null and the -1 in it goes unused.
        pz::Json entry = {{"world", entry_world}};
        for (const auto& f : pz::lint::check_level(*rec, index, has_entry ? &entry : nullptr))
            print(level_file, f, errors, warnings);
        std::printf("level_lint: 1 level, %d errors, %d warnings\n", errors, warnings);
        return errors ? 1 : 0;
    }
    if (data_dir.empty()) return usage();
    size_t levels = 0;
    for (const auto& ff : pz::lint::check_data_dir(data_dir, &levels)) print(ff.file, ff.finding, errors, warnings);
    std::printf("level_lint: %zu levels, %d errors, %d warnings\n", levels, errors, warnings);
    return errors ? 1 : 0;
}
