#pragma once
// LinkControl: the video link's control messages, one JSON object per LF-ended line over TCP.
// The server side keeps the connections peers open, cuts their bytes into lines and turns each line
// into a signal; the sending side opens a short connection per message, writes the line and ends it.
//
// Safety: every message, of every type, is honoured only from an address in the discovery table (the
// owner hands in read access to it); a stream is started only towards the requester itself or another
// listed peer; numbers must be finite and of the right JSON type, sequencer slots lie in
// 1..SEQ_SLOT_COUNT; connections, line length, output buffers and the outgoing queue are bounded.
// Connections are counted per source address, and one that sends no complete line within IDLE_LINE_SECS
// of being accepted is closed, so one host's idle connections cannot crowd out another's.
// Refusals are logged (at most one line a second). Main thread only; nothing blocks; process() once a
// frame. Signal handlers may call stop() or free this object.
//
//   LinkControl ctl(clock);
//   ctl.set_peer_lookup([&](const std::string& ip) { return beacon.has_peer_ip(ip); });
//   ctl.listen();                                   // 4850 on all interfaces
//   ctl.beat_received.connect([](double bpm, int beat, int bar, double phase) { ... });
//   ctl.send_beat(peer.ip, peer.ctrl_port, 128.0, 4, 1, 0.0);
//   each frame: ctl.process(dt);
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/log_limiter.h"
#include "platform/net/net_error.h"
#include "platform/net/tcp_socket.h"
#include "platform/os/json.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

enum class LinkMessageType { START, STOP, BEAT, SEQ, HELLO, STATS };

// One received control line, read with its defaults.
struct LinkControlMessage {
    LinkMessageType type = LinkMessageType::STOP;
    std::string t;                      // the type's name as sent
    int stream = 0;                     // start, stop
    std::string ip;                     // start: where to stream; empty = the requester's own address
    int port = 0;                       // start: the requester's video port
    double fps = 24.0, quality = 0.75;  // start: frames per second, and JPEG quality 0..1
    std::string codec = "jpeg", transport = "tcp";
    double bpm = 0.0, phase = 0.0;  // beat
    int beat = 0, bar = 0;
    std::string lane = "a", op, at = "bar";  // seq
    int slot = 1;
    bool on = false;
    std::string name, role;  // hello
    Json stats;              // stats: the whole object
};

enum class LinkLineKind { EMPTY, MESSAGE, MALFORMED, UNKNOWN_TYPE, REFUSED };

struct LinkLineResult {
    LinkLineKind kind = LinkLineKind::EMPTY;
    LinkControlMessage message;  // when MESSAGE
    std::string detail;          // MALFORMED: the line; UNKNOWN_TYPE: the type; REFUSED: the reason
};

class LinkControl {
public:
    static constexpr int DEFAULT_PORT = 4850;
    static constexpr double SEND_TIMEOUT_SECS = 3.0;
    static constexpr std::size_t MAX_LINE_BYTES = 65536;
    static constexpr std::uint8_t NL_BYTE = 10;
    static constexpr int SEQ_SLOT_COUNT = 6;
    static constexpr std::size_t MAX_CONNECTIONS = 32;        // accepted connections held at once
    // A main's messages come one connection each, a few at a time; more from one address is a flood.
    static constexpr std::size_t MAX_CONNECTIONS_PER_ADDRESS = 8;
    static constexpr double IDLE_LINE_SECS = 5.0;  // a connection's first complete line is due within this
    static constexpr std::size_t MAX_OUTGOING = 256;          // messages waiting to go out
    static constexpr std::size_t MAX_OUTBUF_BYTES = 256 * 1024;  // per accepted connection

    explicit LinkControl(const Clock& clock, std::string listen_ip = "0.0.0.0");
    ~LinkControl();
    LinkControl(const LinkControl&) = delete;
    LinkControl& operator=(const LinkControl&) = delete;

    // Read access to the discovery table: true when `ip` is a listed peer's address. Without it
    // nothing is honoured.
    void set_peer_lookup(std::function<bool(const std::string& ip)> is_listed_peer);

    NetError listen(int port = DEFAULT_PORT);
    void stop_listening();
    void stop();
    bool is_listening() const { return _server.is_listening(); }
    int peer_count() const { return static_cast<int>(_accepted.size()); }
    std::uint16_t local_port() const { return _server.local_port(); }
    int outgoing_count() const { return static_cast<int>(_outgoing.size()); }

    void request_stream(const std::string& peer_ip, int peer_ctrl_port, int stream_id, const std::string& my_ip_hint,
                        int my_video_port, double fps = 24.0, double quality = 0.75,
                        const std::string& codec = "jpeg");
    void send_stop(const std::string& peer_ip, int peer_ctrl_port, int stream_id);
    void send_srt_disarm(const std::string& peer_ip, int peer_ctrl_port);
    void send_beat(const std::string& peer_ip, int peer_ctrl_port, double bpm, int beat_index, int bar_index,
                   double phase);
    void send_seq_slot(const std::string& peer_ip, int peer_ctrl_port, const std::string& lane, int slot,
                       const std::string& at = "bar");
    void send_seq_auto(const std::string& peer_ip, int peer_ctrl_port, const std::string& lane, bool on,
                       const std::string& at = "bar");
    void broadcast_stats(const Json& stats);

    void process(double delta_sec);

    Signal<int, std::string, int, double, double, std::string, std::string> stream_requested;
    Signal<int, std::string> stream_stopped;
    Signal<double, int, int, double> beat_received;
    // The same, with the sender's address, for an owner that follows only one kind of peer.
    Signal<std::string, double, int, int, double> beat_received_from;
    Signal<std::string, std::string, int, bool, std::string> seq_received;
    Signal<std::string, std::string> peer_hello;
    Signal<Json> peer_stats;

    // What one line means, checked for types, finite numbers and ranges; no sender check.
    static LinkLineResult parse_line(std::string_view line);

private:
    struct Accepted {
        TcpStream stream;
        std::string ip;  // the remote address, kept for counting
        std::int64_t accepted_usec = 0;
        bool spoke = false;  // a complete line has come
    };
    struct Outgoing {
        TcpStream stream;
        std::string label;
        std::int64_t started_usec = 0;
        bool written = false;  // every byte out; our side is shut, waiting for the peer's end
    };
    struct Received {
        LinkControlMessage message;
        std::string remote_ip;
    };

    void _send(const char* kind, const std::string& ip, int port, const Json& msg);
    void _accept();
    bool _make_room(const std::string& ip);
    void _poll_accepted(std::vector<Received>& got);
    void _poll_outgoing();
    void _handle_line(const std::string& line, const std::string& remote_ip, std::vector<Received>& got);
    bool _listed(const std::string& ip) const { return _is_listed && _is_listed(ip); }
    void _dispatch(const Received& r);
    template <typename... A>
    void _refusal(const char* fmt, A... args);

    const Clock& _clock;
    std::string _listen_ip;
    std::function<bool(const std::string&)> _is_listed;
    TcpServer _server;
    std::vector<Accepted> _accepted;
    std::vector<Outgoing> _outgoing;
    LogLimiter _refusal_log{1000};
    Lifetime _alive;  // a handler may free this object mid-emission
};

}  // namespace vxr
