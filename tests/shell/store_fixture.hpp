#pragma once
// A folder of its own per test (under the test's XDG_DATA_HOME), a small skin
// list, a fake clock at local noon and helpers to write and read files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/io/json.hpp"
#include "engine/io/file.hpp"
#include "shell/progress.hpp"

namespace pz::testing {

namespace fs = std::filesystem;

// 2026-01-01 12:00 UTC: midday, so a few hours either way stay on the same date.
constexpr double NOON = 1767225600.0 + 12 * 3600;

// Prices: 1, 2 in coins; 3 in tokens; 29 (a mythic) in diamonds; the other starters free.
inline const char* FIXTURE_SKINS = R"([
  {"id": 0, "price": 0},
  {"id": 1, "price": 150, "currency": "coin"},
  {"id": 2, "price": 180, "currency": "coin"},
  {"id": 3, "price": 200, "currency": "token"},
  {"id": 17, "price": 0, "currency": "coin"},
  {"id": 24, "price": 0, "currency": "coin"},
  {"id": 29, "price": 50, "currency": "diamond"},
  {"id": 30, "price": 500, "currency": "coin"}
])";
// Wealth of a new record with these prices: 100 coins + 5 * 100 tokens + 150 for skin 1.
constexpr int64_t NEW_RECORD_WEALTH = 750;

class StoreTest : public ::testing::Test {
protected:
    fs::path dir;
    FakeClock clock{NOON};

    void SetUp() override {
        const char* home = std::getenv("XDG_DATA_HOME");
        fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = base / "store" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        write(skins_path(), FIXTURE_SKINS);
    }

    fs::path save_path() const { return dir / "progress.json"; }
    fs::path skins_path() const { return dir / "skins.json"; }
    fs::path beside(const char* suffix) const { return fs::path(save_path().string() + suffix); }

    ProgressStore make(ProgressStore::FileWriter writer = {}) {
        return ProgressStore(save_path(), clock, skins_path(), std::move(writer));
    }

    static void write(const fs::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const fs::path& p) { return fs::exists(p); }

    // A saved version 2 record with some keys replaced.
    void write_record(const Json& changes) {
        Json j = record::to_json(ProgressRecord{});
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().is_null())
                j.erase(it.key());
            else
                j[it.key()] = it.value();
        }
        write(save_path(), j.dump());
    }

    std::string today(int offset_days = 0) const {
        return ProgressStore::date_text(clock.local_day_number() + offset_days);
    }
};

}  // namespace pz::testing
