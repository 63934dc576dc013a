#include "platform/net/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/log.h"

namespace vxr {

bool is_ipv4_literal(const std::string& ip) {
    in_addr a{};
    return inet_pton(AF_INET, ip.c_str(), &a) == 1;
}

UdpSocket::~UdpSocket() { close(); }

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : _fd(other._fd) { other._fd = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

bool UdpSocket::open(const std::string& bind_ip, std::uint16_t port, bool broadcast, bool reuse) {
    close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, bind_ip.c_str(), &addr.sin_addr) != 1) {
        log_line("net", "udp bind address is not an IPv4 literal: %s", bind_ip.c_str());
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_line("net", "udp socket failed: %s", std::strerror(errno));
        return false;
    }
    int one = 1;
    if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (reuse) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        log_line("net", "udp bind %s:%u failed: %s", bind_ip.c_str(), port, std::strerror(errno));
        ::close(fd);
        return false;
    }
    _fd = fd;
    return true;
}

void UdpSocket::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

std::uint16_t UdpSocket::local_port() const {
    if (_fd < 0) return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

bool UdpSocket::send_to(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) {
    if (_fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(to.port);
    if (inet_pton(AF_INET, to.ip.c_str(), &addr.sin_addr) != 1) return false;
    ssize_t n = ::sendto(_fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return n == static_cast<ssize_t>(size);
}

std::optional<UdpDatagram> UdpSocket::receive(std::size_t max_size) {
    if (_fd < 0) return std::nullopt;
    UdpDatagram d;
    d.bytes.resize(max_size);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ssize_t n = ::recvfrom(_fd, d.bytes.data(), d.bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), &len);
    if (n < 0) return std::nullopt;
    d.bytes.resize(static_cast<size_t>(n));
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    d.from = UdpEndpoint{ip, ntohs(addr.sin_port)};
    return d;
}

}  // namespace vxr
