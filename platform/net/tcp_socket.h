#pragma once
// TcpStream and TcpServer: non-blocking IPv4 TCP for the link's control channel, polled once a frame.
// Does: start a connection without waiting, tell when it is up, read what has arrived into a bounded
// input buffer and cut it into lines, queue bytes into a bounded output buffer and write what the socket
// takes; writes never raise SIGPIPE (MSG_NOSIGNAL). The server accepts without waiting.
// Does not: DNS, TLS, IPv6, threads, retries. Main thread only; nothing here ever blocks.
//
//   TcpStream s;
//   s.connect("127.0.0.1", 4850);              // CONNECTING
//   s.queue_output("{\"t\":\"beat\"}\n");
//   each frame: if (s.poll_status() == TcpStatus::CONNECTED) s.flush();
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vxr {

enum class TcpStatus { NONE, CONNECTING, CONNECTED, CLOSED, ERROR };

struct TcpRead {
    std::size_t bytes = 0;  // appended to the input buffer by this call
    bool eof = false;       // the peer closed its side (bytes before it are in the buffer)
    bool error = false;     // a read error; error() tells which
};

class TcpStream {
public:
    static constexpr std::size_t DEFAULT_LIMIT = 1 << 20;  // bytes buffered each way at most

    TcpStream() = default;
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;
    TcpStream(TcpStream&& other) noexcept;
    TcpStream& operator=(TcpStream&& other) noexcept;

    // Takes a connected non-blocking stream socket it now owns (the fuzzers hand in one end of a
    // socketpair); `remote_ip` is what remote_ip() answers.
    static TcpStream adopt(int fd, std::string remote_ip);
    // Starts a connection to an IPv4 literal; false (error() set) when it cannot even be started.
    bool connect(const std::string& ip, std::uint16_t port);
    // CONNECTING turns into CONNECTED or ERROR here, as soon as the socket knows.
    TcpStatus poll_status();
    TcpStatus status() const { return _status; }

    // Caps of the two buffers in bytes; reading stops while the input buffer is full, and
    // queue_output refuses what would overflow the output buffer.
    void set_limits(std::size_t max_input, std::size_t max_output);

    // Reads what has arrived, at most up to the input cap.
    TcpRead read_available();
    // The bytes before the next LF (the LF dropped), or nothing while no full line is buffered.
    std::optional<std::string> take_line();
    std::size_t buffered_input() const { return _in.size() - _in_pos; }
    void clear_input();

    // Appends to the output buffer; false (nothing appended) when it would pass the output cap.
    bool queue_output(std::string_view bytes);
    // Writes as much of the output buffer as the socket takes; false on a write error.
    bool flush();
    std::size_t buffered_output() const { return _out.size() - _out_pos; }

    void set_no_delay(bool on);
    void shutdown_write();  // a clean end of our side; the peer still gets every byte written
    void close();
    bool is_open() const { return _fd >= 0; }

    const std::string& remote_ip() const { return _remote_ip; }
    std::uint16_t remote_port() const { return _remote_port; }
    int error() const { return _errno; }
    std::string error_text() const;
    int fd() const { return _fd; }

private:
    friend class TcpServer;
    void _compact_input();

    int _fd = -1;
    TcpStatus _status = TcpStatus::NONE;
    int _errno = 0;
    std::string _remote_ip;
    std::uint16_t _remote_port = 0;
    std::string _in;
    std::size_t _in_pos = 0;  // bytes of _in already taken as lines
    std::string _out;
    std::size_t _out_pos = 0;  // bytes of _out already written
    std::size_t _max_in = DEFAULT_LIMIT;
    std::size_t _max_out = DEFAULT_LIMIT;
};

class TcpServer {
public:
    TcpServer() = default;
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on an IPv4 literal ("0.0.0.0" = all interfaces) and port (0 = any free port).
    bool listen(const std::string& ip, std::uint16_t port, int backlog = 16);
    void close();
    bool is_listening() const { return _fd >= 0; }
    std::uint16_t local_port() const;
    // The next pending connection (already CONNECTED), or nothing.
    std::optional<TcpStream> accept();
    int error() const { return _errno; }
    std::string error_text() const;

private:
    int _fd = -1;
    int _errno = 0;
};

}  // namespace vxr
