/*
 * Announces this machine over UDP and keeps a table of the peers heard doing the same. configure()
 * builds the beacon text and must come first, since process() does nothing before it. process()
 * drains waiting datagrams into _handle and, when a tick is due, sends the beacon, retries a
 * failed bind, refreshes the interface list and drops silent peers. Signals run inside these calls
 * and a handler may destroy the object, so the code holds a token and checks it before it touches
 * a member again.
 */
#include "net/link/link_beacon.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/net/peer_text.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Digits only, 0..65535; a sign, blanks or hex are not a port.
std::optional<int> parse_port(std::string_view s) {
    // Five digits at most keep the sum far from overflowing an int; "65536" passes this test and
    // is refused by the range check below.
    if (s.empty() || s.size() > 5) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return std::nullopt;
    return v;
}

}  // namespace

LinkBeacon::LinkBeacon(const Clock& clock, LinkBeaconOptions options) : _clock(clock), _opt(std::move(options)) {}

// Ends the tokens that _handle, _expire and process() hold, which is how they learn after a signal
// that the object is gone.
LinkBeacon::~LinkBeacon() { _alive.expire(); }

// A bar inside a field would shift the fields after it in the beacon, so "cam|1" becomes "cam_1".
// Line breaks turn into blanks, and blanks at the ends are trimmed.
std::string LinkBeacon::clean_field(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '|') c = '_';
        else if (c == '\n' || c == '\r') c = ' ';
    }
    return std::string(trim(s));
}

std::optional<LinkPeer> LinkBeacon::parse_beacon(std::string_view text, std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<LinkPeer> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    // Trimming first lets a beacon that ends in a line break through, while a control character
    // inside the text is refused.
    text = trim(text);
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return fail("control character");
    std::vector<std::string_view> f;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = text.find('|', start);
        f.push_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
        // One field too many is enough to fail the count below, so a datagram full of bars is not
        // split to its end.
        if (f.size() > static_cast<std::size_t>(BEACON_FIELDS)) break;
    }
    if (f.size() != static_cast<std::size_t>(BEACON_FIELDS)) return fail("wrong field count");
    if (f[0] != BEACON_MAGIC) return fail("wrong magic");
    if (trim(f[1]).empty()) return fail("empty name");
    auto video = parse_port(f[4]);
    auto ctrl = parse_port(f[5]);
    if (!video || !ctrl) return fail("port is not a decimal 0..65535");
    LinkPeer p;
    p.name = std::string(f[1]);
    p.role = std::string(f[2]);
    p.codec = std::string(f[3]);
    p.video_port = *video;
    p.ctrl_port = *ctrl;
    return p;
}

void LinkBeacon::configure(const std::string& name, const std::string& role, int video_port, int ctrl_port,
                           const std::string& codec) {
    std::string clean = clean_field(name);
    // Returns before anything is changed, so an earlier configuration goes on running.
    if (clean.empty()) {
        log_line("LinkBeacon", "configure() with empty name — beacon not started");
        return;
    }
    // An unknown role is only logged; it is still announced.
    if (std::none_of(std::begin(KNOWN_ROLES), std::end(KNOWN_ROLES), [&](const char* r) { return role == r; }))
        log_line("LinkBeacon", "unknown role '%s' (expected one of %s)", peer_text(role).c_str(), "main, cam, td");
    _name = clean;
    _role = role;
    _codec = clean_field(codec);
    if (_codec.empty()) _codec = BEACON_CODEC;
    _video_port = video_port;
    _ctrl_port = ctrl_port;
    _beacon = std::string(BEACON_MAGIC) + "|" + _name + "|" + _role + "|" + _codec + "|" +
              std::to_string(_video_port) + "|" + std::to_string(_ctrl_port);
    if (!_sender.is_open()) _sender.open(_opt.bind_ip, 0, true);
    if (!_listen.is_open()) _try_bind();
    _interfaces = ipv4_interfaces();
    _configured = true;
    _next_tick_usec = _clock.now_usec() + TICK_USEC;
    _send();
}

std::optional<LinkPeer> LinkBeacon::get_peer(const std::string& name) const {
    for (const auto& p : _peers)
        if (p.name == name) return p;
    return std::nullopt;
}

bool LinkBeacon::has_peer_ip(const std::string& ip) const {
    return std::any_of(_peers.begin(), _peers.end(), [&](const LinkPeer& p) { return p.ip == ip; });
}

void LinkBeacon::_try_bind() {
    bool ok = _listen.open(_opt.bind_ip, static_cast<std::uint16_t>(_opt.listen_port), true);
    if (!ok) {
        // The bind is tried again on each tick, so this flag keeps a busy port to one log line
        // until a bind works.
        if (!_bind_warned)
            log_line("LinkBeacon", "could not bind UDP %d (%d) — port busy? Announcing still works; retrying every second.",
                     _opt.listen_port, _listen.last_error());
        _bind_warned = true;
    } else if (_bind_warned) {
        log_line("LinkBeacon", "UDP %d bound after retry — discovery restored", _opt.listen_port);
        _bind_warned = false;
    }
}

void LinkBeacon::_send() {
    if (!_sender.is_open()) _sender.open(_opt.bind_ip, 0, true);
    if (!_sender.is_open() || _beacon.empty()) return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(_beacon.data());
    for (const auto& dest : _opt.destinations) {
        if (!is_ipv4_literal(dest.ip)) {
            log_line("LinkBeacon", "could not set broadcast destination — will retry");
            continue;
        }
        if (_sender.send_to(dest, bytes, _beacon.size())) {
            _send_warned = false;
        } else if (!_send_warned) {
            log_line("LinkBeacon", "beacon send failed: %d (will keep trying)", _sender.last_error());
            _send_warned = true;
        }
    }
}

bool LinkBeacon::_source_ok(const std::string& ip) const {
    if (_opt.accept_source) return _opt.accept_source(ip);
    return ipv4_is_on_link(ip, _interfaces);
}

void LinkBeacon::_handle(const UdpDatagram& d) {
    if (d.truncated) return;
    std::string_view text(reinterpret_cast<const char*>(d.bytes.data()), d.bytes.size());
    std::optional<LinkPeer> p = parse_beacon(text);
    if (!p || p->name == _name) return;  // our own broadcast comes back; a namesake is never listed
    if (!_source_ok(d.from.ip)) return;
    // The address is the datagram's sender, as the beacon text has no field for it.
    p->ip = d.from.ip;
    p->last_seen_msec = _clock.now_msec();
    auto it = std::find_if(_peers.begin(), _peers.end(), [&](const LinkPeer& q) { return q.name == p->name; });
    if (it == _peers.end()) {
        if (_peers.size() >= MAX_PEERS) {
            if (!_full_warned)
                log_line("LinkBeacon", "peer table full (%zu) — ignoring new peer '%s'", MAX_PEERS,
                         peer_text(p->name).c_str());
            _full_warned = true;
            return;
        }
        // Copied first because the next line moves the peer into the table, and the signal still
        // needs its name.
        std::string name = p->name;
        _peers.push_back(std::move(*p));
        std::weak_ptr<void> alive = _alive.token();
        peer_appeared.emit(name);
        if (!alive.expired()) peers_changed.emit();
        return;
    }
    // A second address for a held name: the entry stays with the address it has while that address is
    // still heard, so a namesake cannot take a peer's place; only once it falls silent does the name move.
    if (it->ip != p->ip && p->last_seen_msec - it->last_seen_msec <= PEER_TTL_MSEC) {
        // insert() reports a new entry only the first time, so a name is logged once, however
        // often both senders announce it.
        if (_namesakes_logged.insert(it->name).second)
            log_line("LinkBeacon", "'%s' is also announced from %s; keeping %s while it is heard",
                     peer_text(it->name).c_str(), d.from.ip.c_str(), it->ip.c_str());
        return;
    }
    // Compared before the move overwrites the entry. A repeat that counts as the same still renews
    // last_seen_msec, but sends no signal.
    bool changed = !it->same_announcement(*p);
    *it = std::move(*p);
    if (changed) peers_changed.emit();
}

void LinkBeacon::_expire() {
    std::int64_t now = _clock.now_msec();
    std::vector<std::string> lost;
    for (const auto& p : _peers)
        if (now - p.last_seen_msec > PEER_TTL_MSEC) lost.push_back(p.name);
    if (lost.empty()) return;
    // Removed before the signals go out, so a peer_lost handler that looks the name up no longer
    // finds it. lost holds copies of the names for that reason.
    _peers.erase(std::remove_if(_peers.begin(), _peers.end(),
                                [&](const LinkPeer& p) { return now - p.last_seen_msec > PEER_TTL_MSEC; }),
                 _peers.end());
    // There is room again, so the next time the table fills up is logged anew.
    if (_peers.size() < MAX_PEERS) _full_warned = false;
    std::weak_ptr<void> alive = _alive.token();  // a handler may free the beacon (the link switched off)
    for (const auto& name : lost) {
        peer_lost.emit(name);
        if (alive.expired()) return;
    }
    peers_changed.emit();
}

void LinkBeacon::_tick() {
    _send();
    if (!_listen.is_open()) _try_bind();
    // Read again on each tick because _source_ok may judge senders by this list, and interfaces
    // come and go.
    _interfaces = ipv4_interfaces();
    _expire();
}

void LinkBeacon::process(double) {
    if (!_configured) return;
    std::weak_ptr<void> alive = _alive.token();
    // The cap keeps a flood of datagrams from holding up the frame; what is left waits for a later
    // call.
    for (int i = 0; i < DRAIN_PER_FRAME && _listen.is_open(); ++i) {
        std::optional<UdpDatagram> d = _listen.receive(MAX_BEACON_BYTES);
        if (!d) break;
        _handle(*d);
        if (alive.expired()) return;
    }
    std::int64_t now = _clock.now_usec();
    if (now >= _next_tick_usec) {
        // Counted from now and not from the time that was due, so a stall of five ticks is
        // followed by one tick, not five.
        _next_tick_usec = now + TICK_USEC;
        _tick();
    }
}

}  // namespace vxr
