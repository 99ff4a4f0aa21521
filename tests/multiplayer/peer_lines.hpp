#pragma once
// What the phones of a multiplayer program test printed (program_peer.hpp),
// read line by line while they run.
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.hpp"

namespace pz::testing {

// What one phone printed, word by word.
struct Said {
    std::vector<std::string> lines;
    std::optional<std::string> first(const std::string& word) const {
        for (const std::string& l : lines)
            if (l.rfind(word + " ", 0) == 0) return l.substr(word.size() + 1);
        return std::nullopt;
    }
    std::vector<std::vector<double>> numbers(const std::string& word) const {
        std::vector<std::vector<double>> rows;
        for (const std::string& l : lines) {
            if (l.rfind(word + " ", 0) != 0) continue;
            std::istringstream in(l.substr(word.size() + 1));
            std::vector<double> row;
            double v;
            while (in >> v) row.push_back(v);
            rows.push_back(row);
        }
        return rows;
    }
    // Everything but the samplers' lines, for a failure's trace.
    std::string all() const {
        std::string s;
        for (const std::string& l : lines)
            if (l.rfind("walker ", 0) != 0 && l.rfind("body ", 0) != 0) s += l + "\n";
        return s;
    }
    bool finished() const { return !lines.empty() && (lines.back() == "done" || lines.back().rfind("FAIL", 0) == 0); }
};

// Reads every phone until each has said "done" or "FAIL ..." or ended, or
// time is up; `also` is called between rounds (another child's output).
template <class Also>
void read_all(const std::vector<std::pair<Child*, Said*>>& phones, double seconds, Also also) {
    const auto until = SteadyClock::now() + std::chrono::duration<double>(seconds);
    auto done = [&] {
        for (const auto& [c, s] : phones)
            if (!c->ended() && !s->finished()) return false;
        return true;
    };
    while (SteadyClock::now() < until && !done()) {
        for (const auto& [c, s] : phones)
            if (!c->ended() && !s->finished())
                while (auto l = c->line(5)) s->lines.push_back(*l);
        also();
    }
}

inline void read_all(const std::vector<std::pair<Child*, Said*>>& phones, double seconds) {
    read_all(phones, seconds, [] {});
}

}  // namespace pz::testing
