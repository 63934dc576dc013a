#pragma once
// LinkBeacon: finds the other phones of the video link. Announces this phone once a second with a UDP
// broadcast ("VXR1|name|role|codec|video_port|ctrl_port") and listens for the others' announcements,
// keeping a table of peers in the order their names were first heard; a peer silent for more than
// PEER_TTL_MSEC is dropped. The control channel honours messages only from addresses in this table.
//
// Does: bounded table (MAX_PEERS), beacons only from loopback or a directly attached network, ports
// range-checked, an entry's address kept while it is heard (a namesake elsewhere does not move it), bind and send failures retried every second. Does not: authenticate (the link trusts
// the local network). Main thread only; process() once a frame drains the socket and runs the 1 s timer.
//
//   LinkBeacon beacon(clock);                    // tests inject loopback ports and destinations
//   beacon.configure("stage", "main", 4851, 4850);
//   beacon.peer_appeared.connect([](const std::string& name) { ... });
//   each frame: beacon.process(dt);
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/net_address.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

// One entry of the discovery table.
struct LinkPeer {
    std::string name;  // display name, the table's key
    std::string ip;    // the beacon's source address
    std::string role;  // as sent: "main", "cam", "td"
    std::string codec; // as sent: "jpeg", "h264", "srt"
    int video_port = 0;  // 0 = the peer has no receiver
    int ctrl_port = 0;
    std::int64_t last_seen_msec = 0;  // monotonic clock when its latest beacon came

    bool same_announcement(const LinkPeer& o) const {
        return ip == o.ip && role == o.role && codec == o.codec && video_port == o.video_port &&
               ctrl_port == o.ctrl_port;
    }
};

struct LinkBeaconOptions {
    std::string bind_ip = "0.0.0.0";  // for both sockets
    int listen_port = 4849;
    std::vector<UdpEndpoint> destinations = {{"255.255.255.255", 4849}};
    // Whether a beacon's source may be listed; empty = loopback or a directly attached IPv4 network.
    std::function<bool(const std::string& ip)> accept_source;
};

class LinkBeacon {
public:
    static constexpr int BEACON_PORT = 4849;
    static constexpr const char* BEACON_MAGIC = "VXR1";
    static constexpr const char* BEACON_CODEC = "jpeg";
    static constexpr int BEACON_FIELDS = 6;  // count of fields in a beacon
    static constexpr std::int64_t PEER_TTL_MSEC = 5000;
    static constexpr const char* KNOWN_ROLES[] = {"main", "cam", "td"};
    static constexpr std::size_t MAX_PEERS = 64;          // strangers cannot grow the table without end
    static constexpr std::size_t MAX_BEACON_BYTES = 512;  // a beacon is a few dozen bytes
    static constexpr int DRAIN_PER_FRAME = 256;           // count of datagrams read per frame at most
    static constexpr std::int64_t TICK_USEC = 1'000'000;

    explicit LinkBeacon(const Clock& clock, LinkBeaconOptions options = {});
    ~LinkBeacon();
    LinkBeacon(const LinkBeacon&) = delete;
    LinkBeacon& operator=(const LinkBeacon&) = delete;

    void configure(const std::string& name, const std::string& role, int video_port, int ctrl_port,
                   const std::string& codec = BEACON_CODEC);
    bool is_configured() const { return _configured; }
    const std::string& display_name() const { return _name; }
    const std::string& beacon_text() const { return _beacon; }

    std::vector<LinkPeer> get_peers() const { return _peers; }  // a copy, in first-heard order
    std::optional<LinkPeer> get_peer(const std::string& name) const;
    bool has_peer_ip(const std::string& ip) const;
    // Where beacons go (the limited broadcast by default); the owner may add interfaces' broadcasts.
    void set_destinations(std::vector<UdpEndpoint> d) { _opt.destinations = std::move(d); }
    bool is_bound() const { return _listen.is_open(); }
    std::uint16_t listen_port() const { return _listen.local_port(); }

    void process(double delta_sec);

    Signal<std::string> peer_appeared;
    Signal<std::string> peer_lost;
    Signal<> peers_changed;

    // Name, role, codec and ports of a beacon text (ip and time left empty), or nothing with the reason.
    static std::optional<LinkPeer> parse_beacon(std::string_view text, std::string* reason = nullptr);
    // "|" -> "_", CR and LF -> blank, then trimmed.
    static std::string clean_field(std::string_view text);

private:
    void _tick();
    void _send();
    void _try_bind();
    void _expire();
    void _handle(const UdpDatagram& d);
    bool _source_ok(const std::string& ip) const;

    const Clock& _clock;
    LinkBeaconOptions _opt;
    std::string _name, _role, _codec;
    int _video_port = 0, _ctrl_port = 0;
    std::string _beacon;
    bool _configured = false;
    UdpSocket _listen, _sender;
    std::vector<LinkPeer> _peers;
    std::vector<Ipv4Interface> _interfaces;
    std::int64_t _next_tick_usec = 0;
    bool _bind_warned = false, _send_warned = false, _full_warned = false;
    std::set<std::string> _namesakes_logged;  // names whose second address was logged (once each)
    Lifetime _alive;  // a handler may free this object mid-emission
};

}  // namespace vxr
