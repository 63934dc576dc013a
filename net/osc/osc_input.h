#pragma once
// OscInput: receives OSC 1.0 over UDP on one port and hands every decoded message to its listener.
// Does: bind (all interfaces unless another bind address is injected), take at most DRAIN_PER_FRAME
// datagrams of at most MAX_PACKET bytes each frame, drop senders outside an optional allow-list, decode
// messages and bundles, log refused datagrams (at most one line a second), rate-limit the unknown-address
// warning. Does not: know any address.
// Main thread only: `message` is emitted inside process(); a listener may call stop() or listen().
//
// Risk: OSC carries no authentication, so by default every host that can reach the port drives the show
// (crossfader, cues, tempo) as fully as the performer's own controller. set_allowed_sources() narrows that
// to listed sender addresses; it is off by default because OSC tools on the network are expected to work
// unconfigured. UDP source addresses can be forged on the local network, so the list keeps out strangers and
// stray senders, not a determined attacker; a trusted network (or a bind to loopback) is the real guard.
//
//   OscInput in(clock);
//   if (in.listen(4855) == NetError::OK) in.message.connect([](std::string addr, std::vector<OscArg> a) {...});
//   each frame: in.process(dt);
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/osc/osc_codec.h"
#include "platform/net/log_limiter.h"
#include "platform/net/net_error.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class OscInput {
public:
    static constexpr std::size_t MAX_PACKET = 8192;  // bytes
    static constexpr int DRAIN_PER_FRAME = 64;       // count of datagrams read per frame at most
    static constexpr std::int64_t UNKNOWN_LOG_INTERVAL_MSEC = 5000;

    explicit OscInput(const Clock& clock, std::string bind_ip = "0.0.0.0");
    ~OscInput();
    OscInput(const OscInput&) = delete;
    OscInput& operator=(const OscInput&) = delete;

    NetError listen(int port);
    void stop();
    bool is_listening() const { return _listening; }
    std::uint16_t local_port() const { return _socket.local_port(); }  // the bound port (after port 0)
    int fd() const { return _socket.fd(); }  // for a tool that waits on the socket between steps

    // For the listener: logs an address it does not handle, at most once per 5000 ms.
    void warn_unknown(const std::string& address);

    // Only datagrams whose sender is one of these IPv4 or IPv6 literals are decoded (an IPv4 sender matches
    // its IPv4 entry on a dual-stack socket too); an empty list, the default, takes every host. An entry
    // that is no address literal is skipped and logged, and the call answers false; a non-empty list
    // without one usable entry takes no host at all, so a mistyped list never opens the port to everyone.
    // Other senders' datagrams are dropped (they still count toward the frame's drain limit) and counted;
    // the first drop after each call is logged.
    bool set_allowed_sources(const std::vector<std::string>& ips);
    const std::vector<std::string>& allowed_sources() const { return _allowed; }
    long dropped_unlisted() const { return _dropped_unlisted; }

    void process(double delta_sec);

    Signal<std::string, std::vector<OscArg>> message;

private:
    const Clock& _clock;
    std::string _bind_ip;
    UdpSocket _socket;
    bool _listening = false;
    std::optional<std::int64_t> _last_unknown_msec;
    bool _filtering = false;            // an allow-list was given (even one left empty by bad entries)
    std::vector<std::string> _allowed;  // canonical texts (canonical_ip)
    long _dropped_unlisted = 0;
    bool _logged_unlisted = false;
    LogLimiter _refusal_log{1000};
    Lifetime _alive;  // a handler may free this object mid-emission
};

}  // namespace vxr
