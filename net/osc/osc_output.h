#pragma once
// OscOutput: sends the instrument's state as OSC 1.0 bundles to up to MAX_TARGETS targets.
// Each pass (rate_hz a second) asks `snapshot` once, puts queued events first, then every value that
// changed since it was last sent (reals with a DEADBAND), all values on a keyframe every KEYFRAME_MS.
// A pass goes out as one bundle; a pass larger than MAX_PACKET is split into several bundles, in order,
// so no value is remembered as sent that never left. A message too big to fit a datagram even alone never
// leaves: it is not remembered as sent (so it goes again when it shrinks) and it is logged once. Main
// thread only.
//
//   OscOutput out(clock);
//   out.rate_hz = 30;
//   out.snapshot = [&] { return OscSnapshot{{"/vxr/out/xfade", 0.5}}; };
//   out.set_targets("127.0.0.1:9000, 127.0.0.1:9001");
//   each frame: out.process(dt);
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/osc/osc_codec.h"
#include "platform/net/udp_socket.h"
#include "platform/scene/clock.h"

namespace vxr {

class OscOutput {
public:
    static constexpr std::size_t MAX_PACKET = 8192;  // bytes
    static constexpr double DEADBAND = 0.001;        // in the value's own unit: a smaller change of a float is not sent
    static constexpr std::int64_t KEYFRAME_MS = 1000;
    static constexpr int MAX_TARGETS = 8;  // count

    explicit OscOutput(const Clock& clock);

    int rate_hz = 30;                       // passes a second; below 1 counts as 1
    std::function<OscSnapshot()> snapshot;  // set by the owner before the first pass

    void set_targets(const std::string& spec);
    bool has_targets() const { return !_targets.empty(); }
    const std::vector<UdpEndpoint>& targets() const { return _targets; }
    void event(const std::string& address, const OscValue& value);
    // The value last sent for `address`, if any (what the deadband and the change test measure against).
    std::optional<OscValue> sent_value(const std::string& address) const;

    static OscBytes encode_message(std::string_view address, const std::vector<OscValue>& args) {
        return osc_encode_message(address, args);
    }
    static OscBytes encode_bundle(const std::vector<OscBytes>& msgs) { return osc_encode_bundle(msgs); }
    // The bundles one pass's messages go out in: as few as possible, none above MAX_PACKET bytes, order
    // kept. A message that cannot fit even alone is left out (and logged).
    static std::vector<OscBytes> pack_bundles(const std::vector<OscBytes>& msgs);
    // True when `msg` fits a bundle of at most MAX_PACKET bytes on its own.
    static bool fits_alone(const OscBytes& msg);

    void process(double delta_sec);

private:
    void _send(const OscBytes& datagram);
    bool _keep(std::string_view address, const OscBytes& msg);

    const Clock& _clock;
    std::vector<UdpEndpoint> _targets;
    std::unordered_map<std::string, OscValue> _sent;
    std::vector<OscBytes> _events;
    std::int64_t _last_pass_msec = 0;
    std::int64_t _last_keyframe_msec = 0;
    bool _warned_oversized = false;
    UdpSocket _socket4;
    UdpSocket _socket6;  // opened only when an IPv6 target is set
};

}  // namespace vxr
