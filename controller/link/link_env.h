#pragma once
// What the video link's concerns need of the app: the clock its nodes run on, the ports and addresses they
// use (the fixed ones in the app; loopback and free ports in tests), the video-link component when the
// machine has one, the sender's stream picture, the picture layers over the output world, and the upload of
// received pictures. The app's GL form is controller/link/link_gl.h; tests hand in their own. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/link/net_sender.h"
#include "net/link/net_source.h"
#include "platform/gfx/texture.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/clock.h"

namespace vxr {

// The link's ports and addresses. The app's defaults are the fixed ones the peers know.
struct LinkPorts {
    std::string bind_ip = "0.0.0.0";  // every socket the link listens on
    int beacon = 4849;                // discovery, UDP
    std::vector<UdpEndpoint> beacon_destinations = {{"255.255.255.255", 4849}};
    // Whose beacons are listed; empty: loopback or a directly attached network.
    std::function<bool(const std::string& ip)> accept_beacon_source;
    int ctrl = 4850;   // control, TCP (listen and advertise)
    int video = 4851;  // JPEG receive, UDP
    int h264 = 4853;   // H.264 receive (TCP through the component), and the tripwire (UDP)
};

// One received picture over the output, stretched over the whole of it, hidden at first.
class LinkLayer {
public:
    virtual ~LinkLayer() = default;
    virtual void set_texture(std::shared_ptr<Texture> texture) = 0;
    virtual void set_visible(bool visible) = 0;
    virtual bool visible() const = 0;
    virtual void set_opacity(double opacity) = 0;  // 0..1
    virtual double opacity() const = 0;
};

class LinkEnv {
public:
    virtual ~LinkEnv() = default;
    virtual Clock& clock() = 0;
    virtual const LinkPorts& ports() const = 0;
    // The video-link component; null when the machine has none (H.264 then falls back to JPEG).
    virtual VideoLink* component() = 0;
    // The textures the component decodes into, and the one of a GL name it made (null: none).
    virtual ExternalTextureFactory texture_factory() = 0;
    virtual std::shared_ptr<Texture> external_texture(unsigned gl_name) = 0;
    // The sender's stream picture, for the sender's whole life.
    virtual StreamTarget& stream_target() = 0;
    // A picture layer over the output world, the last one made on top.
    virtual std::unique_ptr<LinkLayer> make_layer(const std::string& name) = 0;
    // Puts a received JPEG picture into `texture` (false: nothing could be put there).
    virtual bool upload(Texture& texture, const Image& picture) = 0;
    // The latency stamp's label on the interface: shown or hidden, with its text.
    virtual void show_stamp(bool shown, const std::string& text) = 0;
    // Once a frame, before the nodes' own steps: the component's work on the main thread.
    virtual void process(double /*delta_sec*/) {}
    // The display name when [link] name is empty.
    virtual std::string device_name() const = 0;
};

}  // namespace vxr
