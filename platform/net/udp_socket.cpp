/*
 * Wraps one datagram socket whose address family is settled when it is opened and governs every
 * later send. Opening parses the bind literal, creates and binds a descriptor, and keeps it only
 * once all of that has worked. Sending turns the destination text into a socket address of that
 * family, and receiving turns the sender's address back into text. The descriptor is the shared
 * state: at -1, sends, receives and queries fail without reaching the kernel. A failed open or
 * send stores an error number, while a failed receive just returns nothing.
 */
#include "platform/net/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/log.h"

namespace vxr {
namespace {

// Fills `ss` from a literal of the wanted family; the length, or 0 when the text is no such literal.
socklen_t make_addr(const std::string& ip, std::uint16_t port, bool v6, sockaddr_storage& ss) {
    // Only family, port and address are set below, so the clearing is what leaves the IPv6 flow
    // label and scope id at zero.
    std::memset(&ss, 0, sizeof ss);
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        if (inet_pton(AF_INET6, ip.c_str(), &a->sin6_addr) != 1) return 0;
        return sizeof *a;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    if (inet_pton(AF_INET, ip.c_str(), &a->sin_addr) != 1) return 0;
    return sizeof *a;
}

// Takes the family from the storage itself, so it fits addresses the kernel filled in; the port
// returns to host byte order.
UdpEndpoint endpoint_of(const sockaddr_storage& ss) {
    char ip[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
        inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
        return {ip, ntohs(a->sin6_port)};
    }
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
    return {ip, ntohs(a->sin_port)};
}

}  // namespace

bool is_ipv4_literal(const std::string& ip) {
    in_addr a{};
    return inet_pton(AF_INET, ip.c_str(), &a) == 1;
}

bool is_ipv6_literal(const std::string& ip) {
    in6_addr a{};
    return inet_pton(AF_INET6, ip.c_str(), &a) == 1;
}

UdpSocket::~UdpSocket() { close(); }

// Marking the source closed leaves a single owner for the descriptor. The scratch buffer is not
// taken along; the new socket grows its own on its first receive.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : _fd(other._fd), _v6(other._v6), _errno(other._errno) {
    other._fd = -1;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak if it were overwritten while open.
        close();
        _fd = other._fd;
        _v6 = other._v6;
        _errno = other._errno;
        other._fd = -1;
    }
    return *this;
}

bool UdpSocket::open(const std::string& bind_ip, std::uint16_t port, bool broadcast, bool reuse) {
    close();
    // Text that is neither kind of literal leaves this false and make_addr then refuses it: "::1"
    // gives an IPv6 socket, "localhost" ends in EINVAL.
    bool v6 = !is_ipv4_literal(bind_ip) && is_ipv6_literal(bind_ip);
    sockaddr_storage addr{};
    socklen_t len = make_addr(bind_ip, port, v6, addr);
    if (len == 0) {
        _errno = EINVAL;
        log_line("net", "udp bind address is not an IP literal: %s", bind_ip.c_str());
        return false;
    }
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        _errno = errno;
        log_line("net", "udp socket failed: %s", std::strerror(errno));
        return false;
    }
    int one = 1;
    if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (reuse) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        // Stored before the log and close calls, which may change errno.
        _errno = errno;
        log_line("net", "udp bind %s:%u failed: %s", bind_ip.c_str(), port, std::strerror(errno));
        ::close(fd);
        return false;
    }
    // The descriptor is stored only after bind succeeded, so a failed open leaves the object
    // closed, even if it was open before the call.
    _fd = fd;
    _v6 = v6;
    _errno = 0;
    return true;
}

void UdpSocket::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

std::uint16_t UdpSocket::local_port() const {
    if (_fd < 0) return 0;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return endpoint_of(addr).port;
}

bool UdpSocket::set_broadcast(bool on) {
    if (_fd < 0) return false;
    int v = on ? 1 : 0;
    return setsockopt(_fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0;
}

bool UdpSocket::send_to(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) {
    if (_fd < 0) {
        _errno = EBADF;
        return false;
    }
    sockaddr_storage addr{};
    // The socket's family decides the parsing, so an IPv4 literal on an IPv6 socket gives 0 and
    // EINVAL.
    socklen_t len = make_addr(to.ip, to.port, _v6, addr);
    if (len == 0) {
        _errno = EINVAL;
        return false;
    }
    ssize_t n = ::sendto(_fd, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len);
    if (n != static_cast<ssize_t>(size)) {
        // A short count sets no errno, so EMSGSIZE stands in for it.
        _errno = n < 0 ? errno : EMSGSIZE;
        return false;
    }
    return true;
}

std::optional<UdpDatagram> UdpSocket::receive(std::size_t max_size) {
    if (_fd < 0) return std::nullopt;
    // The buffer grows to the largest max_size asked for and never shrinks.
    if (_scratch.size() < max_size) _scratch.resize(max_size);
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // MSG_TRUNC makes recvfrom report the datagram's real length, so an oversized one is recognised.
    ssize_t n = ::recvfrom(_fd, _scratch.data(), max_size, MSG_DONTWAIT | MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&addr), &len);
    if (n < 0) return std::nullopt;
    UdpDatagram d;
    d.truncated = static_cast<std::size_t>(n) > max_size;
    // With max_size 1000, a 1500-byte datagram gives n = 1500 and keeps 1000 bytes. An empty
    // datagram gives n = 0 and is still returned, with no bytes.
    const std::size_t kept = d.truncated ? max_size : static_cast<std::size_t>(n);
    d.bytes.assign(_scratch.begin(), _scratch.begin() + static_cast<std::ptrdiff_t>(kept));
    d.from = endpoint_of(addr);
    return d;
}

}  // namespace vxr
