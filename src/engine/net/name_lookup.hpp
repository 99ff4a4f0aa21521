#pragma once
// Turns a typed host name into an IPv4 address without holding up the main
// loop: a numeric address is taken at once, a name is asked of the system
// on a thread of its own, and the caller polls for the answer each frame.
// Dropping a lookup never waits for it: a slow name server only delays
// its own answer, which then goes nowhere.
#include <memory>
#include <optional>
#include <string>

namespace pz {

class NameLookup {
public:
    enum class State { Pending, Found, Failed };

    explicit NameLookup(const std::string& host);
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    State state() const;
    // The dotted IPv4 address once found.
    std::optional<std::string> address() const;
    const std::string& host() const { return host_; }

private:
    struct Shared;
    std::string host_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace pz
