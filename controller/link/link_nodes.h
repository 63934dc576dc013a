#pragma once
// The video link's nodes while the link is built, and the two slots of what a main watches: the peer slot
// (a phone's picture, over JPEG or H.264) and the td slot (the TD sender's picture over SRT). LinkShow makes
// and frees the nodes; LinkPulls and the rows read and change the slots. A LinkReceiver is one receiver
// with its picture layer over the output, which lane B can also show. Main thread.
#include <memory>
#include <set>
#include <string>

#include "controller/link/link_env.h"
#include "controller/kit/show_later.h"
#include "net/link/link_beacon.h"
#include "net/link/link_control.h"
#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "platform/net/udp_socket.h"

namespace vxr {

// What one slot watches: address "" = none; stream -1 = none (peer slot only).
struct LinkSlot {
    std::string ip;
    int ctrl_port = 0;
    int stream = -1;
    std::string name;
    void clear() { *this = LinkSlot{}; }
};

// A receiver and its layer. Its texture is the same object for the receiver's whole life, so lane B and
// the layer keep their binding while pictures come.
class LinkReceiver final : public LinkReceiverPort {
public:
    LinkReceiver(LinkEnv& env, const std::string& layer_name, const std::string& codec);
    ~LinkReceiver() override;

    NetSource& source() { return _rx; }
    const NetSource& source() const { return _rx; }
    LinkLayer& layer() { return *_layer; }
    // The receiver's own step, then the newest picture into the texture.
    void process(double delta_sec);

    std::string codec() const override { return _rx.get_codec(); }
    std::shared_ptr<Texture> texture() const override { return _texture; }
    bool lost() const override { return _rx.freshness() == Freshness::LOST; }

private:
    LinkEnv& _env;
    NetSource _rx;
    std::unique_ptr<LinkLayer> _layer;
    std::shared_ptr<Texture> _texture;  // JPEG: ours; H.264: the component's, once it made one
    std::uint64_t _seen_serial = 0;
};

struct LinkNodes {
    std::unique_ptr<LinkBeacon> beacon;
    std::unique_ptr<LinkControl> control;
    std::unique_ptr<NetSender> sender;
    std::unique_ptr<LinkReceiver> peer_rx;  // a main's; "NetSource"
    std::unique_ptr<LinkReceiver> td_rx;    // on demand; "NetSourceTD"
    std::unique_ptr<UdpSocket> tripwire;    // H.264 only
    LinkSlot peer, td;
    bool pull_stopped = false;
    std::set<std::string> pre_m2;      // addresses caught sending JPEG to the H.264 port
    bool uses_camera = false;
    std::string role = "main";

    bool built() const { return beacon != nullptr; }
    bool is_main() const { return role == "main"; }
    bool peer_listening() const { return peer_rx && peer_rx->source().is_listening(); }
    bool peer_lost() const { return !peer_rx || peer_rx->lost(); }
    // The port a pulled sender is asked to send to: the peer-slot receiver's.
    int receive_port(const LinkPorts& ports) const;
};

}  // namespace vxr
