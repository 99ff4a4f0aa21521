#include "engine/net/transport_node.hpp"

namespace pz {

TransportNode::TransportNode(std::string name) : Node(std::move(name)) {
    set_process_mode(ProcessMode::Always);
    set_process(true);
}

TransportNode::~TransportNode() = default;

void TransportNode::set_transport(std::unique_ptr<Transport> transport) {
    // Swap first: closing the old one may run handlers that look at this node.
    std::unique_ptr<Transport> old = std::move(transport_);
    transport_ = std::move(transport);
    old.reset();
}

void TransportNode::_process(double) {
    if (transport_) transport_->poll();
}

}  // namespace pz
