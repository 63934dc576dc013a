/*
 * Runs IPv4 sockets in non-blocking mode and puts each wait into poll(), so that no call blocks
 * past its timeout. Streams come from connect() on one side and from the listener's accept() on
 * the other; either way the stream owns its descriptor and closes it. A descriptor of -1 means
 * closed, which makes close() harmless to repeat.
 */
#include "net/link/video_link_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vxr {
namespace {

// True for any event poll reports, errors and hang-ups included, so callers must still make the
// socket call to learn the outcome. An interrupted wait starts again with the full timeout_ms.
bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

void set_nodelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

LinkTcpStream& LinkTcpStream::operator=(LinkTcpStream&& o) noexcept {
    // Without this test, self-assignment would close the very connection being kept.
    if (this != &o) {
        close();
        _fd = o._fd;
        _peer = std::move(o._peer);
        o._fd = -1;
    }
    return *this;
}

bool LinkTcpStream::connect(const std::string& ip, int port, int timeout_ms, int* err) {
    close();
    // Callers pass errno by value, so the code is saved before close() can overwrite it.
    auto fail = [&](int e) {
        if (err) *err = e;
        close();
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // The 16-bit cast above would turn port 65536 into 0, but such a port is refused here before
    // the address is used. Host names fail too, as inet_pton returns 1 only for a dotted literal.
    if (port < 1 || port > 65535 || inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) return fail(EINVAL);
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd < 0) return fail(errno);
    int rc = ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno != EINPROGRESS) return fail(errno);
    // A connect in progress makes the socket writable when it ends, in success or failure;
    // SO_ERROR then tells which, for example ECONNREFUSED.
    if (rc != 0) {
        if (!wait_for(_fd, POLLOUT, timeout_ms)) return fail(ETIMEDOUT);
        int so = 0;
        socklen_t len = sizeof so;
        getsockopt(_fd, SOL_SOCKET, SO_ERROR, &so, &len);
        if (so != 0) return fail(so);
    }
    set_nodelay(_fd);
    _peer = ip;
    return true;
}

// The timeout covers each wait, not the whole call. After false, part of the data may already have
// been sent, so the same buffer cannot simply be sent again on this stream.
bool LinkTcpStream::write_all(const std::uint8_t* data, std::size_t size, int timeout_ms) {
    while (size > 0) {
        if (_fd < 0) return false;
        ssize_t n = ::send(_fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for(_fd, POLLOUT, timeout_ms)) return false;
            continue;
        }
        return false;
    }
    return true;
}

long LinkTcpStream::read_some(std::uint8_t* buf, std::size_t cap, int timeout_ms) {
    if (_fd < 0) return -1;
    if (!wait_for(_fd, POLLIN, timeout_ms)) return 0;
    // recv gives 0 when the peer closes in order; that falls through to -1, because 0 here means
    // "nothing yet". `cap` must be above zero, or an empty read looks like a close.
    ssize_t n = ::recv(_fd, buf, cap, MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;  // closed by the peer, or failed
}

void LinkTcpStream::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

bool LinkTcpListener::listen(const std::string& bind_ip, int port, int* err) {
    close();
    auto fail = [&](int e) {
        if (err) *err = e;
        close();
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // Port 0 is accepted, unlike in connect(): the system picks a free port, which port() then
    // reports.
    if (port < 0 || port > 65535 || inet_pton(AF_INET, bind_ip.c_str(), &addr.sin_addr) != 1) return fail(EINVAL);
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd < 0) return fail(errno);
    // Has to be set before bind, so that a restarted listener can take its port again while old
    // connections are still in TIME_WAIT.
    int one = 1;
    setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(errno);
    if (::listen(_fd, 4) != 0) return fail(errno);
    return true;
}

LinkTcpStream LinkTcpListener::accept(int timeout_ms) {
    if (_fd < 0 || !wait_for(_fd, POLLIN, timeout_ms)) return {};
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // The listener is itself non-blocking, so a connection that vanishes after poll gives an error
    // here, not a stall. The flags are given again because Linux does not pass them on to accepted
    // sockets.
    int fd = ::accept4(_fd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return {};
    set_nodelay(fd);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    return LinkTcpStream(fd, ip);
}

void LinkTcpListener::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

int LinkTcpListener::port() const {
    if (_fd < 0) return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

}  // namespace vxr
