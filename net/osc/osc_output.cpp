/*
 * Queued events and changed snapshot values become OSC messages, which are packed into
 * size-limited datagrams and sent over UDP. event() encodes at once into _events, while process()
 * checks the rate, drains that queue, appends the snapshot values worth sending, and passes the
 * result through pack_bundles() to _send(). _sent holds the last value put out per address;
 * process() compares against it and set_targets() empties it. Nothing goes out until there is both
 * a target and a snapshot function.
 */
#include "net/osc/osc_output.h"

#include <algorithm>
#include <cmath>

#include "platform/net/peer_text.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Two doubles compare with the deadband, anything else exactly, so a switch of type counts as a
// change. Because p is the last value sent, slow drift still adds up: after 0.5000, a reading of
// 0.5006 is held back, but 0.5012 goes out.
bool changed(const OscValue& v, const OscValue& p) {
    const double* a = std::get_if<double>(&v);
    const double* b = std::get_if<double>(&p);
    if (a && b) return std::fabs(*a - *b) > OscOutput::DEADBAND;
    return v != p;
}

// An OSC bundle opens with the 8-byte "#bundle" string and an 8-byte time tag; a 4-byte size
// precedes each element.
constexpr std::size_t BUNDLE_HEADER = 16;
constexpr std::size_t ELEMENT_COUNT = 4;

}  // namespace

OscOutput::OscOutput(const Clock& clock) : _clock(clock) {}

void OscOutput::set_targets(const std::string& spec) {
    _targets.clear();
    // With no remembered values, the next pass treats the whole snapshot as new, so new targets
    // get the full state without waiting for a keyframe.
    _sent.clear();
    std::size_t start = 0;
    // The bound is inclusive because after a trailing comma start equals size(); that yields an
    // empty entry, which is skipped. The last entry sets start to size() + 1 to end the loop.
    while (start <= spec.size()) {
        std::size_t comma = spec.find(',', start);
        std::string entry = trim(std::string_view(spec).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? spec.size() + 1 : comma + 1;
        if (entry.empty()) continue;
        // Splitting at the last colon keeps IPv6 addresses whole: "::1:9000" gives "::1" and
        // "9000".
        std::size_t colon = entry.rfind(':');
        bool ok = colon != std::string::npos && colon > 0;
        std::string ip = ok ? entry.substr(0, colon) : std::string();
        std::string port_text = ok ? entry.substr(colon + 1) : std::string();
        long port = -1;
        if (ok) {
            // Digits only, and at most five of them, means std::stol can neither throw nor
            // overflow; "99999" gets through here and fails the range test below.
            ok = !port_text.empty() && port_text.size() <= 5 &&
                 std::all_of(port_text.begin(), port_text.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (ok) port = std::stol(port_text);
            ok = ok && port >= 1024 && port <= 65535 && (is_ipv4_literal(ip) || is_ipv6_literal(ip));
        }
        if (!ok) {
            log_line("osc", "out target skipped (want ip:port): %s", entry.c_str());
            continue;
        }
        if (static_cast<int>(_targets.size()) >= MAX_TARGETS) {
            log_line("osc", "out target skipped (max %d): %s", MAX_TARGETS, entry.c_str());
            continue;
        }
        _targets.push_back({ip, static_cast<std::uint16_t>(port)});
    }
    if (!_targets.empty()) log_line("osc", "out -> %d target(s)", static_cast<int>(_targets.size()));
}

void OscOutput::event(const std::string& address, const OscValue& value) {
    if (_targets.empty() || !snapshot) return;  // no pass could drain the queue
    OscBytes msg = osc_encode_message(address, {value});
    // _sent is left alone, so an event does not affect whether a snapshot value at the same
    // address is due.
    if (_keep(address, msg)) _events.push_back(std::move(msg));
}

std::optional<OscValue> OscOutput::sent_value(const std::string& address) const {
    auto it = _sent.find(address);
    if (it == _sent.end()) return std::nullopt;
    return it->second;
}

// The largest message that passes is 8192 - 16 - 4 = 8172 bytes.
bool OscOutput::fits_alone(const OscBytes& msg) { return BUNDLE_HEADER + ELEMENT_COUNT + msg.size() <= MAX_PACKET; }

bool OscOutput::_keep(std::string_view address, const OscBytes& msg) {
    if (fits_alone(msg)) return true;
    if (!_warned_oversized) {
        _warned_oversized = true;
        log_line("osc", "out message %s of %zu bytes cannot fit a datagram of %zu — not sent (said once)",
                 peer_text(address, 96).c_str(), msg.size(), MAX_PACKET);
    }
    return false;
}

std::vector<OscBytes> OscOutput::pack_bundles(const std::vector<OscBytes>& msgs) {
    std::vector<OscBytes> bundles;
    std::vector<OscBytes> current;
    std::size_t size = BUNDLE_HEADER;
    for (const auto& m : msgs) {
        std::size_t need = ELEMENT_COUNT + m.size();
        if (!fits_alone(m)) {
            log_line("osc", "out message of %zu bytes cannot fit a datagram of %zu, dropped", m.size(), MAX_PACKET);
            continue;
        }
        // Since m fits alone, this can only be true when current already holds something, so no
        // empty bundle is emitted. With 4000-byte messages the size runs 16, 4020, 8024; a third
        // would reach 12028 and so starts a new bundle.
        if (size + need > MAX_PACKET) {
            bundles.push_back(osc_encode_bundle(current));
            current.clear();
            size = BUNDLE_HEADER;
        }
        current.push_back(m);
        size += need;
    }
    if (!current.empty()) bundles.push_back(osc_encode_bundle(current));
    return bundles;
}

void OscOutput::_send(const OscBytes& datagram) {
    for (const auto& t : _targets) {
        bool v6 = !is_ipv4_literal(t.ip);
        UdpSocket& s = v6 ? _socket6 : _socket4;
        // Sockets open on first use, on a port the system picks. If opening fails, only this
        // target is skipped, and the next datagram tries again.
        if (!s.is_open() && !s.open(v6 ? "::" : "0.0.0.0", 0)) continue;
        s.send_to(t, datagram);  // failures are not reported: the next pass sends again
    }
}

void OscOutput::process(double) {
    if (_targets.empty() || !snapshot) return;
    std::int64_t now = _clock.now_msec();
    // Whole milliseconds: 30 passes a second gives 33, and a rate above 1000 gives 0, which lets
    // each call through.
    std::int64_t period = 1000 / std::max(rate_hz, 1);
    if (now - _last_pass_msec < period) return;
    _last_pass_msec = now;
    bool keyframe = now - _last_keyframe_msec >= KEYFRAME_MS;
    if (keyframe) _last_keyframe_msec = now;

    OscSnapshot snap = snapshot();
    std::vector<OscBytes> msgs;
    // Taking the queue after snapshot() has run means events raised inside that callback still
    // leave in this pass, ahead of the snapshot values.
    msgs.swap(_events);
    for (const auto& [address, value] : snap) {
        auto it = _sent.find(address);
        if (!keyframe && it != _sent.end() && !changed(value, it->second)) continue;
        OscBytes msg = osc_encode_message(address, {value});
        if (!_keep(address, msg)) continue;  // never leaves, so not remembered as sent
        msgs.push_back(std::move(msg));
        // Recorded before the datagram is sent; one lost on the way is made good by the next
        // keyframe, which ignores _sent.
        if (it != _sent.end()) it->second = value;
        else _sent.emplace(address, value);
    }
    if (msgs.empty()) return;
    for (const auto& bundle : pack_bundles(msgs)) _send(bundle);
}

}  // namespace vxr
