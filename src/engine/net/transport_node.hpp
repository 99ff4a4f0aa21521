#pragma once
// A node that owns a transport and services it from the frame step, also
// while the tree is paused (a paused player still sends and hears states).
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/net/transport.hpp"

namespace pz {

class TransportNode : public Node {
public:
    explicit TransportNode(std::string name = "TransportNode");
    ~TransportNode() override;

    // Takes the transport (null drops the current one, which closes it).
    void set_transport(std::unique_ptr<Transport> transport);
    Transport* transport() const { return transport_.get(); }

    void _process(double dt) override;

private:
    std::unique_ptr<Transport> transport_;
};

}  // namespace pz
