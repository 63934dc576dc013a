/*
 * Runs both ends of the control channel from one per-frame call, process(). Incoming connections
 * pass the admission checks in _accept(), their lines go through parse_line() and the sender
 * checks in _handle_line(), and the surviving messages collect in a local list that _dispatch()
 * turns into signals once the polling is over. Outgoing messages each get their own connection in
 * _outgoing, which _send() starts and _poll_outgoing() carries on over later frames. The two sides
 * share the clock but keep separate connection tables. The listed-peer test is applied on accept
 * and again for each parsed message, because the discovery table can change in between.
 */
#include "net/link/link_control.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>

#include "platform/net/peer_text.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

constexpr const char* TAG = "LinkControl";

// The cast to unsigned char is needed because isspace() is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Field readers: a missing key keeps the default; a key of the wrong JSON type, or a number that is
// not finite, refuses the whole message (the reason names the key).
struct Reader {
    const Json& obj;
    // The first failure sticks: once this is set, the later readers leave their outputs alone, so
    // parse_line() can read field after field and test for an error once at the end.
    std::string error;

    // The pointer leads into obj, so the parsed JSON must outlive the Reader.
    const Json* find(const char* key) {
        auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    }
    void number(const char* key, double& out) {
        const Json* v = find(key);
        if (!v || !error.empty()) return;
        if (!v->is_number()) {
            error = std::string("\"") + key + "\" is not a number";
            return;
        }
        double d = v->get<double>();
        if (!std::isfinite(d)) {
            error = std::string("\"") + key + "\" is not finite";
            return;
        }
        out = d;
    }
    void integer(const char* key, int& out) {
        // Starting from the current value lets a missing key pass through number() unchanged and
        // come back as the default.
        double d = out;
        number(key, d);
        if (!error.empty()) return;
        // Clamped before the cast: a truncation of 1e20 must not be undefined.
        d = std::fmax(static_cast<double>(INT_MIN), std::fmin(static_cast<double>(INT_MAX), d));
        // The cast drops the fraction, so 2.7 reads as 2 and -2.7 as -2, while 1e20 was clamped to
        // 2147483647 above.
        out = static_cast<int>(d);
    }
    void text(const char* key, std::string& out) {
        const Json* v = find(key);
        if (!v || !error.empty()) return;
        if (!v->is_string()) {
            error = std::string("\"") + key + "\" is not a text";
            return;
        }
        out = v->get<std::string>();
    }
    void boolean(const char* key, bool& out) {
        const Json* v = find(key);
        if (!v || !error.empty()) return;
        if (!v->is_boolean()) {
            error = std::string("\"") + key + "\" is not a boolean";
            return;
        }
        out = v->get<bool>();
    }
};

}  // namespace

// Classifies one line without touching any LinkControl state. Fields that are absent keep the
// defaults of LinkControlMessage, and keys nobody asks for are ignored. Only a result of kind
// MESSAGE has passed the field checks; a REFUSED one may be half filled.
LinkLineResult LinkControl::parse_line(std::string_view raw) {
    LinkLineResult r;
    std::string_view line = trim(raw);
    // A blank line returns the default kind, EMPTY, which _handle_line() drops without logging.
    if (line.empty()) return r;
    std::optional<Json> parsed = json_parse(line);
    if (!parsed || !parsed->is_object()) {
        r.kind = LinkLineKind::MALFORMED;
        r.detail = std::string(line);
        return r;
    }
    const Json& obj = *parsed;
    std::string t;
    // A "t" that is not a string is kept as its JSON text, so {"t":5} ends as UNKNOWN_TYPE with
    // detail "5". A missing "t" ends there too, with an empty detail.
    if (auto it = obj.find("t"); it != obj.end()) t = it->is_string() ? it->get<std::string>() : json_dump(*it);
    LinkControlMessage& m = r.message;
    // Set before the fields are read, so that the log line for a REFUSED message can still name
    // its type.
    m.t = t;
    Reader rd{obj, {}};
    if (t == "start") {
        m.type = LinkMessageType::START;
        rd.integer("stream", m.stream);
        rd.text("ip", m.ip);
        rd.integer("port", m.port);
        rd.number("fps", m.fps);
        rd.number("quality", m.quality);
        rd.text("codec", m.codec);
        rd.text("transport", m.transport);
    } else if (t == "stop") {
        m.type = LinkMessageType::STOP;
        rd.integer("stream", m.stream);
    } else if (t == "beat") {
        m.type = LinkMessageType::BEAT;
        rd.number("bpm", m.bpm);
        rd.integer("beat", m.beat);
        rd.integer("bar", m.bar);
        rd.number("phase", m.phase);
    } else if (t == "seq") {
        m.type = LinkMessageType::SEQ;
        rd.text("lane", m.lane);
        rd.text("op", m.op);
        rd.integer("slot", m.slot);
        rd.boolean("on", m.on);
        rd.text("at", m.at);
        // The slot names a saved arrangement's file: only the six that exist.
        if (rd.error.empty() && m.op == "slot" && (m.slot < 1 || m.slot > SEQ_SLOT_COUNT))
            rd.error = "slot " + std::to_string(m.slot) + " outside 1.." + std::to_string(SEQ_SLOT_COUNT);
    } else if (t == "hello") {
        m.type = LinkMessageType::HELLO;
        rd.text("name", m.name);
        rd.text("role", m.role);
    } else if (t == "stats") {
        m.type = LinkMessageType::STATS;
        // The object is handed on whole, with no check of its contents; whoever handles peer_stats
        // has to test the types it reads.
        m.stats = obj;
    } else {
        r.kind = LinkLineKind::UNKNOWN_TYPE;
        r.detail = t;
        return r;
    }
    if (!rd.error.empty()) {
        r.kind = LinkLineKind::REFUSED;
        r.detail = rd.error;
        return r;
    }
    r.kind = LinkLineKind::MESSAGE;
    return r;
}

// Opens nothing until listen() is called. The clock is kept by reference and must outlive this
// object.
LinkControl::LinkControl(const Clock& clock, std::string listen_ip) : _clock(clock), _listen_ip(std::move(listen_ip)) {}

LinkControl::~LinkControl() {
    // Expired first, so that a process() or _dispatch() further up the stack, whose handler is
    // deleting this object, sees its token dead and returns without touching a member.
    _alive.expire();
    stop();
}

void LinkControl::set_peer_lookup(std::function<bool(const std::string&)> is_listed_peer) {
    _is_listed = std::move(is_listed_peer);
}

template <typename... A>
void LinkControl::_refusal(const char* fmt, A... args) {
    // The limiter is shared by all kinds of refusal, so a burst of one kind can hide another; the
    // count printed below covers them together.
    if (!_refusal_log.allow(_clock.now_msec())) return;
    log_line(TAG, fmt, args...);
    if (_refusal_log.suppressed() > 0) log_line(TAG, "(%d similar refusals not shown)", _refusal_log.suppressed());
}

// The old server socket is closed before anything is checked, so a failed call leaves nothing
// listening. Connections already accepted are kept.
NetError LinkControl::listen(int port) {
    _server.close();
    // The range test comes before the cast, which would otherwise turn 70000 into 4464 and listen
    // on the wrong port.
    if (port < 0 || port > 65535 || !_server.listen(_listen_ip, static_cast<std::uint16_t>(port))) {
        NetError e = port < 0 || port > 65535          ? NetError::INVALID_PARAMETER
                     : _server.error() == EADDRINUSE ? NetError::ALREADY_IN_USE
                     : _server.error() == EINVAL     ? NetError::INVALID_PARAMETER
                                                     : NetError::CANT_BIND;
        // An out-of-range port never reached the socket, so its message comes from the error code
        // and not from the socket's last error.
        log_line(TAG, "listen on %d failed (%s)", port,
                 port < 0 || port > 65535 ? net_error_text(e) : _server.error_text().c_str());
        return e;
    }
    return NetError::OK;
}

// Only ends the taking of new connections: process() goes on serving the accepted ones and
// finishing the outgoing ones.
void LinkControl::stop_listening() { _server.close(); }

// Drops everything at once, including outgoing lines not yet written. Signal connections and the
// peer lookup stay, so listen() can be called again.
void LinkControl::stop() {
    _server.close();
    _accepted.clear();
    _outgoing.clear();
}

// Starts one connection for one message and leaves the rest to _poll_outgoing(). Callers get no
// result: a full queue, a bad port or a failed connect is logged and the message is gone.
void LinkControl::_send(const char* kind, const std::string& ip, int port, const Json& msg) {
    std::string payload = json_dump(msg);
    // Tested before the line end is added, since after that the payload could not be empty.
    if (payload.empty()) {
        log_line(TAG, "could not stringify control message");
        return;
    }
    payload.push_back(static_cast<char>(NL_BYTE));
    if (_outgoing.size() >= MAX_OUTGOING) {
        log_line(TAG, "%s to %s:%d dropped — %zu messages already waiting", kind, peer_text(ip).c_str(), port,
                 _outgoing.size());
        return;
    }
    Outgoing o;
    o.label = std::string(kind) + " -> " + peer_text(ip) + ":" + std::to_string(port);
    if (port < 1 || port > 65535 || !o.stream.connect(ip, static_cast<std::uint16_t>(port))) {
        log_line(TAG, "%s to %s:%d failed to connect (%s)", kind, peer_text(ip).c_str(), port,
                 port < 1 || port > 65535 ? "port out of range" : o.stream.error_text().c_str());
        return;
    }
    o.stream.set_no_delay(true);
    // The output limit is exactly this one line, the only thing ever queued on the connection, so
    // it must be set before queue_output().
    o.stream.set_limits(4096, payload.size());
    o.stream.queue_output(payload);
    // The deadline counts from here and covers connecting, writing and waiting for the peer's end
    // together.
    o.started_usec = _clock.now_usec();
    _outgoing.push_back(std::move(o));
}

void LinkControl::request_stream(const std::string& peer_ip, int peer_ctrl_port, int stream_id,
                                 const std::string& my_ip_hint, int my_video_port, double fps, double quality,
                                 const std::string& codec) {
    // An empty my_ip_hint makes a receiving LinkControl use the address the connection came from.
    // No "transport" is sent, so such a receiver keeps its default, "tcp".
    Json m = {{"t", "start"}, {"stream", stream_id}, {"ip", my_ip_hint}, {"port", my_video_port},
              {"fps", fps},   {"quality", quality},  {"codec", codec}};
    _send("start", peer_ip, peer_ctrl_port, m);
}

void LinkControl::send_stop(const std::string& peer_ip, int peer_ctrl_port, int stream_id) {
    _send("stop", peer_ip, peer_ctrl_port, Json{{"t", "stop"}, {"stream", stream_id}});
}

void LinkControl::send_srt_disarm(const std::string& peer_ip, int peer_ctrl_port) {
    _send("srt_disarm", peer_ip, peer_ctrl_port, Json{{"t", "srt_disarm"}});
}

void LinkControl::send_beat(const std::string& peer_ip, int peer_ctrl_port, double bpm, int beat_index,
                            int bar_index, double phase) {
    _send("beat", peer_ip, peer_ctrl_port,
          Json{{"t", "beat"}, {"bpm", bpm}, {"beat", beat_index}, {"bar", bar_index}, {"phase", phase}});
}

void LinkControl::send_seq_slot(const std::string& peer_ip, int peer_ctrl_port, const std::string& lane, int slot,
                                const std::string& at) {
    // The slot is sent as given; the range is enforced by the receiver's parse_line(), which
    // refuses slot 7, for example.
    _send("seq_slot", peer_ip, peer_ctrl_port,
          Json{{"t", "seq"}, {"lane", lane}, {"op", "slot"}, {"slot", slot}, {"at", at}});
}

void LinkControl::send_seq_auto(const std::string& peer_ip, int peer_ctrl_port, const std::string& lane, bool on,
                                const std::string& at) {
    _send("seq_auto", peer_ip, peer_ctrl_port,
          Json{{"t", "seq"}, {"lane", lane}, {"op", "auto"}, {"on", on}, {"at", at}});
}

// Goes to the connections peers have opened to us and opens none itself. The line is queued here,
// and _poll_accepted() flushes what is still buffered on later frames.
void LinkControl::broadcast_stats(const Json& stats) {
    // Anything but an object is replaced by an empty one, because the "t" key can only be set on
    // an object. A "t" already present is overwritten in the copy, not in the caller's data.
    Json copy = stats.is_object() ? stats : Json::object();
    copy["t"] = "stats";
    std::string line = json_dump(copy);
    line.push_back(static_cast<char>(NL_BYTE));
    for (auto it = _accepted.begin(); it != _accepted.end();) {
        if (!it->stream.queue_output(line)) {
            log_line(TAG, "peer %s is not reading its stats — dropping connection", it->stream.remote_ip().c_str());
            it = _accepted.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes every pending connection in one frame. The per-address limit is tested before the total
// one, so an address already at its own limit is turned away without costing another host a
// connection.
void LinkControl::_accept() {
    while (_server.is_listening()) {
        std::optional<TcpStream> s = _server.accept();
        if (!s) break;
        const std::string ip = s->remote_ip();
        if (!_listed(ip)) {
            _refusal("connection from %s refused — not a listed peer", ip.c_str());
            continue;  // closed as it goes out of scope
        }
        const auto held = static_cast<std::size_t>(
            std::count_if(_accepted.begin(), _accepted.end(), [&](const Accepted& a) { return a.ip == ip; }));
        // With eight held, the ninth from the same address is refused, so at least four addresses
        // are needed to fill the table of 32.
        if (held >= MAX_CONNECTIONS_PER_ADDRESS) {
            _refusal("connection from %s refused — %zu connections from that address already held", ip.c_str(),
                     MAX_CONNECTIONS_PER_ADDRESS);
            continue;
        }
        if (_accepted.size() >= MAX_CONNECTIONS && !_make_room(ip)) {
            _refusal("connection from %s refused — %zu connections already held", ip.c_str(), MAX_CONNECTIONS);
            continue;
        }
        s->set_no_delay(true);
        // One byte past the longest line: a full buffer without a line end is the flood case.
        s->set_limits(MAX_LINE_BYTES + 1, MAX_OUTBUF_BYTES);
        _accepted.push_back({std::move(*s), ip, _clock.now_usec(), false});
    }
}

// The table is full: the oldest connection of the address holding the most gives way, when that address
// holds more than `ip` does, so no host's connections keep another host out.
bool LinkControl::_make_room(const std::string& ip) {
    // Example: four addresses hold 8 each and a fifth with none connects; 8 > 0, so one of the
    // four loses a connection. If 32 addresses hold one each and one of them wants a second, 1 is
    // not more than 1 and the newcomer is refused.
    std::map<std::string, std::size_t> counts;
    for (const Accepted& a : _accepted) ++counts[a.ip];
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& x, const auto& y) { return x.second < y.second; });
    if (most == counts.end() || most->second <= counts[ip]) return false;
    const std::string victim = most->first;
    // The first match is the oldest, because _accept() appends and erasing keeps the order. Any
    // change to how _accepted is ordered breaks this.
    auto it = std::find_if(_accepted.begin(), _accepted.end(), [&](const Accepted& a) { return a.ip == victim; });
    _refusal("connection from %s closed to make room for %s", victim.c_str(), ip.c_str());
    _accepted.erase(it);
    return true;
}

// Logs and drops whatever parse_line() did not accept, then applies the sender checks that
// parse_line() leaves out. What passes is appended to got and not emitted, since the caller is
// still iterating over _accepted.
void LinkControl::_handle_line(const std::string& raw, const std::string& remote_ip, std::vector<Received>& got) {
    LinkLineResult r = parse_line(raw);
    switch (r.kind) {
        case LinkLineKind::EMPTY:
            return;
        case LinkLineKind::MALFORMED:
            _refusal("skipping malformed control line: %s", peer_text(r.detail, 120).c_str());
            return;
        case LinkLineKind::UNKNOWN_TYPE:
            _refusal("unknown control message type '%s'", peer_text(r.detail).c_str());
            return;
        case LinkLineKind::REFUSED:
            _refusal("refusing '%s' from %s: %s", peer_text(r.message.t).c_str(), remote_ip.c_str(), r.detail.c_str());
            return;
        case LinkLineKind::MESSAGE:
            break;
    }
    // The table may have dropped the peer since it connected.
    if (!_listed(remote_ip)) {
        _refusal("'%s' from %s refused — not a listed peer", r.message.t.c_str(), remote_ip.c_str());
        return;
    }
    if (r.message.type == LinkMessageType::START) {
        // Filled in here because stream_requested carries no separate sender address; its handler
        // sees only this ip.
        if (r.message.ip.empty()) r.message.ip = remote_ip;
        // A listed peer may ask for a stream to itself or to another listed peer, never to a third address.
        if (r.message.ip != remote_ip && !_listed(r.message.ip)) {
            _refusal("'start' from %s to %s refused — not the requester or a listed peer", remote_ip.c_str(),
                     peer_text(r.message.ip).c_str());
            return;
        }
    }
    got.push_back({std::move(r.message), remote_ip});
}

// Handles the complete lines of each connection first and decides afterwards whether to drop it,
// so lines that arrived together with an end or an error still count.
void LinkControl::_poll_accepted(std::vector<Received>& got) {
    for (auto it = _accepted.begin(); it != _accepted.end();) {
        TcpStream& s = it->stream;
        TcpRead rd = s.read_available();
        while (auto line = s.take_line()) {
            // Any complete line counts, even a blank or refused one, and from then on the idle
            // limit no longer applies to this connection.
            it->spoke = true;
            _handle_line(*line, it->ip, got);
        }
        bool drop = false;
        if (rd.error) {
            log_line(TAG, "read error from peer (%s)", s.error_text().c_str());
            drop = true;
        } else if (rd.eof) {
            drop = true;  // a peer may close right after its write: its lines were handled above
        } else if (s.buffered_input() > MAX_LINE_BYTES) {
            log_line(TAG, "peer sent %zu bytes with no newline — dropping connection", s.buffered_input());
            drop = true;
        } else if (s.buffered_output() > 0 && !s.flush()) {
            log_line(TAG, "write error to peer (%s)", s.error_text().c_str());
            drop = true;
        } else if (!it->spoke && _clock.now_usec() - it->accepted_usec > static_cast<std::int64_t>(IDLE_LINE_SECS * 1e6)) {
            _refusal("connection from %s closed — no complete line in %.0f s", it->ip.c_str(), IDLE_LINE_SECS);
            drop = true;
        }
        it = drop ? _accepted.erase(it) : it + 1;
    }
}

// Each entry moves from connecting to writing, then to waiting for the peer's end. A message that
// went out is dropped without a log line; the failures before that point are logged by label.
void LinkControl::_poll_outgoing() {
    std::int64_t now = _clock.now_usec();
    const auto timeout = static_cast<std::int64_t>(SEND_TIMEOUT_SECS * 1e6);
    for (auto it = _outgoing.begin(); it != _outgoing.end();) {
        Outgoing& o = *it;
        TcpStatus st = o.stream.poll_status();
        bool drop = false;
        // Tested before the status, so that a connection closing after our line went out is not
        // logged as a failure.
        if (o.written) {
            // Our side is shut; the peer's end (or the deadline) closes it, so our line is never cut by a
            // reset for unread bytes.
            TcpRead rd = o.stream.read_available();
            // Whatever the peer sends back is thrown away; it may be a stats line, since
            // broadcast_stats() writes to every accepted connection.
            o.stream.clear_input();
            drop = rd.eof || rd.error || now - o.started_usec > timeout;
        } else if (st == TcpStatus::ERROR || st == TcpStatus::CLOSED) {
            log_line(TAG, "%s failed (connection refused or dropped)", o.label.c_str());
            drop = true;
        } else if (now - o.started_usec > timeout) {
            log_line(TAG, "%s timed out", o.label.c_str());
            drop = true;
        } else if (st == TcpStatus::CONNECTED) {
            if (!o.stream.flush()) {
                log_line(TAG, "%s write failed (%s)", o.label.c_str(), o.stream.error_text().c_str());
                drop = true;
            } else if (o.stream.buffered_output() == 0) {
                // Shut only when the buffer is empty. The far end then reads the line followed by
                // an end of stream, and a LinkControl there closes its side, which ends the wait
                // here.
                o.stream.shutdown_write();
                o.written = true;
            }
        }
        it = drop ? _outgoing.erase(it) : it + 1;
    }
}

// The message lives in the list local to process(), so r stays valid even when a handler frees
// this object.
void LinkControl::_dispatch(const Received& r) {
    const LinkControlMessage& m = r.message;
    switch (m.type) {
        case LinkMessageType::START:
            stream_requested.emit(m.stream, m.ip, m.port, m.fps, m.quality, m.codec, m.transport);
            break;
        case LinkMessageType::STOP:
            stream_stopped.emit(m.stream, r.remote_ip);
            break;
        case LinkMessageType::BEAT: {
            // Two signals go out for one beat, and a handler of the first may free this object, so
            // the token is tested before the second signal, itself a member, is touched.
            std::weak_ptr<void> alive = _alive.token();
            beat_received.emit(m.bpm, m.beat, m.bar, m.phase);
            if (alive.expired()) return;
            beat_received_from.emit(r.remote_ip, m.bpm, m.beat, m.bar, m.phase);
            break;
        }
        case LinkMessageType::SEQ:
            seq_received.emit(m.lane, m.op, m.slot, m.on, m.at);
            break;
        case LinkMessageType::HELLO:
            peer_hello.emit(m.name, m.role);
            break;
        case LinkMessageType::STATS:
            peer_stats.emit(m.stats);
            break;
    }
}

// The argument is unused, as all timing comes from the clock. Accepting comes first, so a new
// connection's line can be handled in the same frame; messages that handlers send wait for the
// next frame's _poll_outgoing().
void LinkControl::process(double) {
    _accept();
    std::vector<Received> got;
    _poll_accepted(got);
    _poll_outgoing();
    // Emitted after the polling, so a handler that stops or frees the channel cuts no loop short.
    std::weak_ptr<void> alive = _alive.token();
    // A handler that calls stop() does not cut this short: messages already collected are still
    // emitted. Only the end of the object's life stops the loop.
    for (const auto& r : got) {
        _dispatch(r);
        if (alive.expired()) return;
    }
}

}  // namespace vxr
