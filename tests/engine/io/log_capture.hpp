#pragma once
// Collects log lines for the life of the object, so a test can see what was reported.
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace pz::test {

class LogCapture {
public:
    LogCapture() {
        old_ = log::set_sink([this](log::Level, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { log::set_sink(old_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;

private:
    log::Sink old_;
};

}  // namespace pz::test
