#pragma once
// UdpSocket: one non-blocking IPv4 UDP socket (RAII). Does: bind to an address and port (0 = any free
// port), broadcast on request, send to an address, receive without blocking with the sender's address.
// Does not: DNS, IPv6, threads of its own. Used from one thread at a time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr {

struct UdpEndpoint {
    std::string ip;       // dotted IPv4 literal
    std::uint16_t port = 0;
    bool operator==(const UdpEndpoint&) const = default;
};

struct UdpDatagram {
    UdpEndpoint from;
    std::vector<std::uint8_t> bytes;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;

    // Binds to bind_ip ("0.0.0.0" for all, "127.0.0.1" for loopback) and port; false (logged) on failure.
    bool open(const std::string& bind_ip, std::uint16_t port, bool broadcast = false, bool reuse = false);
    void close();
    bool is_open() const { return _fd >= 0; }
    std::uint16_t local_port() const;  // the bound port (useful after binding port 0)

    // Sends one datagram; false when the address is not an IPv4 literal or the send fails.
    bool send_to(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size);
    bool send_to(const UdpEndpoint& to, const std::vector<std::uint8_t>& bytes) {
        return send_to(to, bytes.data(), bytes.size());
    }
    // The next waiting datagram (at most max_size bytes), or nothing when none waits.
    std::optional<UdpDatagram> receive(std::size_t max_size = 65536);

    int fd() const { return _fd; }

private:
    int _fd = -1;
};

// True when `ip` is a dotted IPv4 literal such as "192.168.1.20".
bool is_ipv4_literal(const std::string& ip);

}  // namespace vxr
