#pragma once
// Small blocking-with-timeout TCP pieces for the desktop video-link stand-in's worker threads: a
// listener, and a stream that connects, writes all or reads some, each bounded by a timeout so a
// worker can check its quit flag. IPv4 literals only; no SIGPIPE; close-on-exec. One thread each.
// (The frame loop's own non-blocking TCP classes live in platform/net; these serve worker threads.)
#include <cstddef>
#include <cstdint>
#include <string>

namespace vxr {

class LinkTcpStream {
public:
    LinkTcpStream() = default;
    explicit LinkTcpStream(int fd, std::string peer_ip) : _fd(fd), _peer(std::move(peer_ip)) {}
    ~LinkTcpStream() { close(); }
    LinkTcpStream(LinkTcpStream&& o) noexcept : _fd(o._fd), _peer(std::move(o._peer)) { o._fd = -1; }
    LinkTcpStream& operator=(LinkTcpStream&& o) noexcept;
    LinkTcpStream(const LinkTcpStream&) = delete;
    LinkTcpStream& operator=(const LinkTcpStream&) = delete;

    // Connects to ip:port within timeout_ms (small-packet delay off). False with errno-style code in `err`.
    bool connect(const std::string& ip, int port, int timeout_ms, int* err = nullptr);
    // Writes everything, waiting at most timeout_ms for room each time. False when the peer is gone.
    bool write_all(const std::uint8_t* data, std::size_t size, int timeout_ms);
    // Reads what is there within timeout_ms: >0 bytes read, 0 nothing yet, -1 closed or failed.
    long read_some(std::uint8_t* buf, std::size_t cap, int timeout_ms);
    void close();
    bool is_open() const { return _fd >= 0; }
    const std::string& peer_ip() const { return _peer; }
    int fd() const { return _fd; }

private:
    int _fd = -1;
    std::string _peer;
};

class LinkTcpListener {
public:
    ~LinkTcpListener() { close(); }
    bool listen(const std::string& bind_ip, int port, int* err = nullptr);
    // A waiting connection within timeout_ms, or a closed stream when none came.
    LinkTcpStream accept(int timeout_ms);
    void close();
    bool is_open() const { return _fd >= 0; }
    int port() const;

private:
    int _fd = -1;
};

}  // namespace vxr
