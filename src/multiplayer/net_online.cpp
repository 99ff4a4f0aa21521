#include "multiplayer/net_online.hpp"

#include "engine/core/log.hpp"

namespace pz {

void NetOnline::start_server() {
    ++start_server_calls;
    // The race protocol comes with the multiplayer work; until then the
    // server process idles so that its start-up can be supervised and tested.
    log::info("race server: started without the race transport (no port is open yet)");
}

}  // namespace pz
