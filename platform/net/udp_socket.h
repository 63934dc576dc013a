#pragma once
// UdpSocket: one non-blocking UDP socket (RAII), IPv4 by default, IPv6 when bound to an IPv6 literal.
// Does: bind to an address and port (0 = any free port), broadcast on request, send to an address,
// receive without blocking with the sender's address and the datagram's true size.
// Does not: DNS (addresses are literals), connect (every send names its destination, so replies from any
// source still arrive), threads of its own. Used from one thread at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr {

struct UdpEndpoint {
    std::string ip;       // IPv4 literal ("192.168.1.20"), or IPv6 on an IPv6 socket
    std::uint16_t port = 0;
    bool operator==(const UdpEndpoint&) const = default;
};

struct UdpDatagram {
    UdpEndpoint from;
    std::vector<std::uint8_t> bytes;  // at most the receive's max_size bytes
    bool truncated = false;           // the datagram was longer than max_size (the rest is lost)
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;

    // Binds to bind_ip ("0.0.0.0" for all, "127.0.0.1" for loopback, "::" for all IPv6) and port;
    // false (logged, last_error() set) on failure. `reuse` lets other sockets share the port.
    bool open(const std::string& bind_ip, std::uint16_t port, bool broadcast = false, bool reuse = false);
    void close();
    bool is_open() const { return _fd >= 0; }
    bool is_ipv6() const { return _v6; }
    std::uint16_t local_port() const;  // the bound port (useful after binding port 0)
    bool set_broadcast(bool on);

    // Sends one datagram; false when the address is not a literal of the socket's family or the send
    // fails (last_error() holds the errno).
    bool send_to(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size);
    bool send_to(const UdpEndpoint& to, const std::vector<std::uint8_t>& bytes) {
        return send_to(to, bytes.data(), bytes.size());
    }
    // The next waiting datagram (at most max_size bytes kept), or nothing when none waits.
    std::optional<UdpDatagram> receive(std::size_t max_size = 65536);

    int fd() const { return _fd; }
    int last_error() const { return _errno; }  // errno of the last failed open or send

private:
    int _fd = -1;
    bool _v6 = false;
    int _errno = 0;
    // Read into once per socket, so a poll that finds nothing allocates nothing.
    std::vector<std::uint8_t> _scratch;
};

// True when `ip` is a dotted IPv4 literal such as "192.168.1.20".
bool is_ipv4_literal(const std::string& ip);
// True when `ip` is an IPv6 literal such as "::1" (no brackets, no zone).
bool is_ipv6_literal(const std::string& ip);

}  // namespace vxr
