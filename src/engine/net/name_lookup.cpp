/*
 * Resolves a host name to an IPv4 address on a detached thread and leaves the outcome in a block
 * guarded by a mutex. An empty or numeric host is settled in the constructor without a thread.
 * Object and thread each hold a share of the block, so either may end first.
 */
#include "engine/net/name_lookup.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace pz {

struct NameLookup::Shared {
    std::mutex mutex;
    State state = State::Pending;
    std::string address;
};

namespace {

std::optional<std::string> resolve_ipv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    std::optional<std::string> out;
    for (addrinfo* a = found; a && !out; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        char buf[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) out = buf;
    }
    freeaddrinfo(found);
    return out;
}

}  // namespace

NameLookup::NameLookup(const std::string& host) : host_(host), shared_(std::make_shared<Shared>()) {
    in_addr numeric{};
    if (host.empty()) {
        shared_->state = State::Failed;
        return;
    }
    // No lock is needed yet, as no other thread knows the block.
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
        shared_->state = State::Found;
        shared_->address = host;
        return;
    }
    // The thread keeps the shared answer alive by itself, so nobody waits for it.
    std::thread([shared = shared_, host] {
        // Runs before the lock is taken, so state() and address() do not wait for the resolver.
        auto found = resolve_ipv4(host);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->state = found ? State::Found : State::Failed;
        if (found) shared->address = *found;
    }).detach();
}

NameLookup::~NameLookup() = default;

NameLookup::State NameLookup::state() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->state;
}

std::optional<std::string> NameLookup::address() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->state != State::Found) return std::nullopt;
    return shared_->address;
}

}  // namespace pz
