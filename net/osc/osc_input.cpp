/*
 * Drains a UDP socket once a frame, filters by sender, decodes, and emits each message
 * synchronously from inside process(). A listener can therefore stop the input or destroy it while
 * process() is still on the stack. For that reason `_listening` is tested again after each
 * message, and a weak token from `_alive` tells whether members may still be touched.
 */
#include "net/osc/osc_input.h"

#include <algorithm>
#include <cerrno>

#include "platform/net/net_address.h"
#include "platform/net/peer_text.h"
#include "platform/os/log.h"

namespace vxr {

OscInput::OscInput(const Clock& clock, std::string bind_ip) : _clock(clock), _bind_ip(std::move(bind_ip)) {}

// Runs before any member is destroyed, so a process() call further up the stack finds its token
// expired.
OscInput::~OscInput() { _alive.expire(); }

NetError OscInput::listen(int port) {
    // Comes before the port check, so a failed call also ends any earlier listening.
    stop();
    if (port < 0 || port > 65535) return NetError::INVALID_PARAMETER;
    if (!_socket.open(_bind_ip, static_cast<std::uint16_t>(port))) {
        return _socket.last_error() == EADDRINUSE ? NetError::ALREADY_IN_USE
               : _socket.last_error() == EINVAL  ? NetError::INVALID_PARAMETER
                                                 : NetError::CANT_BIND;
    }
    _listening = true;
    log_line("osc", "listening on udp %d", port);
    return NetError::OK;
}

void OscInput::stop() {
    _socket.close();
    _listening = false;
}

void OscInput::warn_unknown(const std::string& address) {
    std::int64_t now = _clock.now_msec();
    // Only a logged call moves the time mark, so a steady stream of unknown addresses still gets a
    // line whenever more than 5000 ms have passed.
    if (_last_unknown_msec && now - *_last_unknown_msec <= UNKNOWN_LOG_INTERVAL_MSEC) return;
    _last_unknown_msec = now;
    log_line("osc", "unknown address (dropped): %s", peer_text(address, 96).c_str());
}

bool OscInput::set_allowed_sources(const std::vector<std::string>& ips) {
    _allowed.clear();
    _filtering = !ips.empty();
    _logged_unlisted = false;
    bool all_good = true;
    for (const auto& ip : ips) {
        std::optional<std::string> c = canonical_ip(ip);
        if (!c) {
            all_good = false;
            log_line("osc", "allowed source skipped (want an ip address): %s", peer_text(ip, 64).c_str());
            continue;
        }
        // Compared in canonical form, so entries that come out as the same text are stored once.
        if (std::find(_allowed.begin(), _allowed.end(), *c) == _allowed.end()) _allowed.push_back(*c);
    }
    if (_filtering && _allowed.empty()) log_line("osc", "no usable allowed source — OSC input takes no host");
    return all_good;
}

void OscInput::process(double) {
    std::weak_ptr<void> alive;  // a listener may destroy us mid-frame; taken once a datagram is there
    for (int i = 0; i < DRAIN_PER_FRAME && _listening; ++i) {
        std::optional<UdpDatagram> d = _socket.receive(MAX_PACKET);
        if (!d) break;
        // The first pass is enough: the loop ends at the first empty receive, so reaching this
        // line with i at 0 means a datagram came.
        if (i == 0) alive = _alive.token();
        if (_filtering) {
            std::optional<std::string> from = canonical_ip(d->from.ip);
            if (!from || std::find(_allowed.begin(), _allowed.end(), *from) == _allowed.end()) {
                ++_dropped_unlisted;
                if (!_logged_unlisted) {
                    _logged_unlisted = true;
                    log_line("osc", "dropped datagram from %s: not an allowed source (further ones only counted)",
                             d->from.ip.c_str());
                }
                continue;
            }
        }
        std::string reason;
        // A cut datagram is not decoded at all, so none of its messages are emitted.
        if (d->truncated) {
            reason = "larger than " + std::to_string(MAX_PACKET) + " bytes";
        } else {
            OscDecodeReport r = osc_decode(d->bytes.data(), d->bytes.size(), [&](OscMessage&& m) {
                message.emit(std::move(m.address), std::move(m.args));
                // Expiry has to be tested first, since `_listening` is a member and may already be
                // gone. False also drops the messages left in the same bundle.
                return !alive.expired() && _listening;
            });
            // Must precede the refusal log and the loop condition, which both read members.
            if (alive.expired()) return;
            if (r.refused > 0) reason = r.reason;
        }
        // allow() is asked only when there is a refusal, so good datagrams do not use up the log
        // allowance.
        if (!reason.empty() && _refusal_log.allow(_clock.now_msec())) {
            if (_refusal_log.suppressed() > 0)
                log_line("osc", "dropped datagram from %s: %s (%d more dropped before)", d->from.ip.c_str(),
                         reason.c_str(), _refusal_log.suppressed());
            else
                log_line("osc", "dropped datagram from %s: %s", d->from.ip.c_str(), reason.c_str());
        }
    }
}

}  // namespace vxr
