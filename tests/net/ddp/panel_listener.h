#pragma once
// A stand-in LED panel on loopback for the tests: a UDP socket that takes DDP data packets, puts each
// frame together from its offsets until the PUSH packet, and counts the status queries apart. Frames are
// what the panel would show: the RGB bytes from offset 0 to the end of the PUSH packet.
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/ddp/ddp_packet.h"
#include "platform/net/udp_socket.h"

namespace vxr::test {

class PanelListener {
public:
    // Binds `ip` on `port` (0: any free port); check ok().
    explicit PanelListener(const std::string& ip = "127.0.0.1", std::uint16_t port = 0) { _ok = _socket.open(ip, port); }
    bool ok() const { return _ok; }
    std::uint16_t port() const { return _socket.local_port(); }

    // Takes everything waiting (waiting up to `wait_ms` for the first datagram); returns the frames
    // completed by it.
    int drain(int wait_ms = 0) {
        int completed = 0;
        pollfd p{_socket.fd(), POLLIN, 0};
        int wait = wait_ms;
        while (::poll(&p, 1, wait) > 0) {
            wait = 0;
            auto d = _socket.receive();
            if (!d) break;
            const std::vector<std::uint8_t>& b = d->bytes;
            if (b.size() < DDP_HEADER_BYTES) continue;
            if (b[0] == (DDP_FLAGS_VER1 | DDP_FLAGS_QUERY)) {
                ++queries;
                continue;
            }
            senders.insert(d->from.port);
            const std::size_t offset = (std::size_t{b[4]} << 24) | (std::size_t{b[5]} << 16) | (std::size_t{b[6]} << 8) | b[7];
            const std::size_t length = (std::size_t{b[8]} << 8) | b[9];
            if (offset > 1 << 20 || length != b.size() - DDP_HEADER_BYTES) continue;
            if (_building.size() < offset + length) _building.resize(offset + length);
            std::copy(b.begin() + DDP_HEADER_BYTES, b.end(), _building.begin() + static_cast<long>(offset));
            ++packets;
            if (b[0] & DDP_FLAGS_PUSH) {
                _building.resize(offset + length);
                frames.push_back(std::move(_building));
                _building.clear();
                ++completed;
            }
        }
        return completed;
    }

    std::vector<std::vector<std::uint8_t>> frames;  // each frame's RGB bytes, in arrival order
    std::set<std::uint16_t> senders;                // the source ports data came from
    int packets = 0;
    int queries = 0;

private:
    UdpSocket _socket;
    bool _ok = false;
    std::vector<std::uint8_t> _building;
};

}  // namespace vxr::test
