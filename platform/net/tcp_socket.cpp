/*
 * Wraps non-blocking sockets in a stream with two byte buffers and a server that produces such
 * streams. A stream goes from connect through poll_status until it is connected; read_available
 * then fills the input buffer that take_line empties, and queue_output fills the output buffer
 * that flush empties. Each buffer has a position marking what is already consumed, so bytes are
 * dropped in bulk and not on every step. Failures leave their errno in the object, and a stream's
 * ERROR status survives close().
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vxr {
namespace {

bool make_addr(const std::string& ip, std::uint16_t port, sockaddr_in& a) {
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    return inet_pton(AF_INET, ip.c_str(), &a.sin_addr) == 1;
}

}  // namespace

TcpStream::~TcpStream() { close(); }

// The member defaults apply first, so the close() inside the assignment finds no descriptor here.
TcpStream::TcpStream(TcpStream&& o) noexcept { *this = std::move(o); }

TcpStream& TcpStream::operator=(TcpStream&& o) noexcept {
    if (this != &o) {
        close();
        _fd = o._fd;
        _status = o._status;
        _errno = o._errno;
        _remote_ip = std::move(o._remote_ip);
        _remote_port = o._remote_port;
        _in = std::move(o._in);
        _in_pos = o._in_pos;
        _out = std::move(o._out);
        _out_pos = o._out_pos;
        _max_in = o._max_in;
        _max_out = o._max_out;
        // Ownership moves with the descriptor: without this reset the source's destructor would
        // close the socket now in use here.
        o._fd = -1;
        o._status = TcpStatus::NONE;
    }
    return *this;
}

bool TcpStream::connect(const std::string& ip, std::uint16_t port) {
    close();
    sockaddr_in a{};
    if (!make_addr(ip, port, a)) {
        _errno = EINVAL;
        _status = TcpStatus::ERROR;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        _errno = errno;
        _status = TcpStatus::ERROR;
        return false;
    }
    _remote_ip = ip;
    _remote_port = port;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        _status = TcpStatus::CONNECTED;
    } else if (errno == EINPROGRESS) {
        // The usual outcome for a non-blocking connect: the handshake goes on in the background
        // and poll_status() picks up its result.
        _status = TcpStatus::CONNECTING;
    } else {
        _errno = errno;
        _status = TcpStatus::ERROR;
        ::close(fd);
        return false;
    }
    _fd = fd;
    return true;
}

TcpStatus TcpStream::poll_status() {
    if (_status != TcpStatus::CONNECTING || _fd < 0) return _status;
    pollfd p{_fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return _status;
    int err = 0;
    socklen_t len = sizeof err;
    // A failed connect also makes the socket ready, so SO_ERROR is asked before POLLOUT is taken
    // as success. Reading it clears it in the kernel, hence the copy in _errno.
    if (getsockopt(_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        _errno = err;
        _status = TcpStatus::ERROR;
    } else if (p.revents & POLLOUT) {
        _status = TcpStatus::CONNECTED;
    } else if (p.revents & (POLLERR | POLLHUP)) {
        _errno = ECONNREFUSED;
        _status = TcpStatus::ERROR;
    }
    return _status;
}

void TcpStream::set_limits(std::size_t max_input, std::size_t max_output) {
    _max_in = max_input;
    _max_out = max_output;
}

// Runs once per read, so taking many lines from one batch moves the remaining bytes only once.
void TcpStream::_compact_input() {
    if (_in_pos == 0) return;
    _in.erase(0, _in_pos);
    _in_pos = 0;
}

TcpRead TcpStream::read_available() {
    TcpRead r;
    if (_fd < 0) return r;
    _compact_input();
    char buf[16384];
    while (_in.size() < _max_in) {
        // With a cap of 1048576 and 1048000 bytes buffered, this asks for 576, so the cap is met
        // exactly. The loop condition keeps it above zero, so a zero result below can only mean
        // end of stream.
        std::size_t want = std::min(sizeof buf, _max_in - _in.size());
        ssize_t n = ::recv(_fd, buf, want, MSG_DONTWAIT);
        if (n > 0) {
            _in.append(buf, static_cast<std::size_t>(n));
            r.bytes += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            r.eof = true;
            if (_status != TcpStatus::ERROR) _status = TcpStatus::CLOSED;
            break;
        }
        // An interrupted call is retried; EAGAIN just means everything that had arrived is read,
        // and ends the loop without an error.
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            _errno = errno;
            r.error = true;
            _status = TcpStatus::ERROR;
        }
        break;
    }
    return r;
}

// From "ab\ncd" this returns "ab" and moves _in_pos to 3; "cd" stays until its LF arrives. A CR
// before the LF is kept in the line.
std::optional<std::string> TcpStream::take_line() {
    std::size_t nl = _in.find('\n', _in_pos);
    if (nl == std::string::npos) return std::nullopt;
    std::string line = _in.substr(_in_pos, nl - _in_pos);
    _in_pos = nl + 1;
    if (_in_pos == _in.size()) {
        _in.clear();
        _in_pos = 0;
    }
    return line;
}

void TcpStream::clear_input() {
    _in.clear();
    _in_pos = 0;
}

bool TcpStream::queue_output(std::string_view bytes) {
    // Only unsent bytes count: with a cap of 100 and 90 waiting, 10 more are accepted and 11 are
    // refused whole.
    if (buffered_output() + bytes.size() > _max_out) return false;
    if (_out_pos > 0 && _out_pos == _out.size()) {
        _out.clear();
        _out_pos = 0;
    }
    _out.append(bytes.data(), bytes.size());
    return true;
}

bool TcpStream::flush() {
    if (_fd < 0) return false;
    while (_out_pos < _out.size()) {
        ssize_t n = ::send(_fd, _out.data() + _out_pos, _out.size() - _out_pos, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            _out_pos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket is not a failure: the unsent rest keeps its place for the next flush(),
        // and the result is still true.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        _errno = n < 0 ? errno : EPIPE;
        _status = TcpStatus::ERROR;
        return false;
    }
    if (_out_pos == _out.size()) {
        _out.clear();
        _out_pos = 0;
    }
    return true;
}

void TcpStream::set_no_delay(bool on) {
    if (_fd < 0) return;
    int v = on ? 1 : 0;
    setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

// Bytes still in the output buffer are not sent by this, so flush() has to empty it first. Reading
// remains possible.
void TcpStream::shutdown_write() {
    if (_fd >= 0) ::shutdown(_fd, SHUT_WR);
}

void TcpStream::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    // ERROR is kept so the cause can still be read afterwards, and a stream that was never used
    // stays NONE.
    if (_status != TcpStatus::ERROR) _status = _status == TcpStatus::NONE ? TcpStatus::NONE : TcpStatus::CLOSED;
}

std::string TcpStream::error_text() const { return _errno ? std::strerror(_errno) : "no error"; }

TcpServer::~TcpServer() { close(); }

bool TcpServer::listen(const std::string& ip, std::uint16_t port, int backlog) {
    close();
    sockaddr_in a{};
    if (!make_addr(ip, port, a)) {
        _errno = EINVAL;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        _errno = errno;
        return false;
    }
    // Has to be set before bind; it lets a restarted server take its port again while old
    // connections linger in TIME_WAIT.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        // Saved before the descriptor is closed, since that call may overwrite errno.
        _errno = errno;
        ::close(fd);
        return false;
    }
    _fd = fd;
    _errno = 0;
    return true;
}

void TcpServer::close() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

// Asks the kernel, so after listening on port 0 it gives the port actually chosen.
std::uint16_t TcpServer::local_port() const {
    if (_fd < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

TcpStream TcpStream::adopt(int fd, std::string remote_ip) {
    TcpStream s;
    s._fd = fd;
    s._status = fd >= 0 ? TcpStatus::CONNECTED : TcpStatus::NONE;
    s._remote_ip = std::move(remote_ip);
    return s;
}

std::optional<TcpStream> TcpServer::accept() {
    if (_fd < 0) return std::nullopt;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // The flags are passed again because on Linux an accepted socket does not inherit non-blocking
    // mode from the listener.
    int fd = ::accept4(_fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // No pending connection is the normal case and leaves the stored error alone.
        if (errno != EAGAIN && errno != EWOULDBLOCK) _errno = errno;
        return std::nullopt;
    }
    TcpStream s;
    s._fd = fd;
    s._status = TcpStatus::CONNECTED;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    s._remote_ip = ip;
    s._remote_port = ntohs(a.sin_port);
    return s;
}

std::string TcpServer::error_text() const { return _errno ? std::strerror(_errno) : "no error"; }

}  // namespace vxr
