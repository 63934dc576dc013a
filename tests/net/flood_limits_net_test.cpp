// The network nodes' bounds against floods, on loopback: each receiving node takes at most its per-frame
// share of waiting datagrams and leaves the rest for the next frame, and the control channel's queue of
// outgoing messages stops growing at its cap.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <functional>

#include "net/ddp/ddp_output.h"
#include "net/ddp/ddp_source.h"
#include "net/link/link_beacon.h"
#include "net/link/link_control.h"
#include "net/link/net_source.h"
#include "platform/net/tcp_socket.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

// The node's own UDP socket, found by the loopback port it is bound to. The test uses it only to make
// room for a flood larger than a default receive buffer holds, and to count what the node left waiting.
int udp_fd_on_port(std::uint16_t port) {
    for (int fd = 0; fd < 4096; ++fd) {
        int type = 0;
        socklen_t len = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_DGRAM) continue;
        sockaddr_in a{};
        socklen_t alen = sizeof a;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &alen) == 0 && a.sin_family == AF_INET &&
            ntohs(a.sin_port) == port)
            return fd;
    }
    return -1;
}

int take_all_waiting(int fd) {
    int n = 0;
    char buf[65536];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) >= 0) ++n;
    return n;
}

struct Node {
    const char* name;
    int cap;
    std::uint16_t port;
    std::function<void()> frame;
};

TEST(FloodLimits, EachReceiverTakesAtMostItsShareOfDatagramsAFrame) {
    LogCapture log;  // the refused datagrams' lines stay out of the test output
    FakeClock clock;

    LinkBeaconOptions bo;
    bo.bind_ip = "127.0.0.1";
    bo.listen_port = 0;
    bo.destinations = {};
    LinkBeacon beacon(clock, bo);
    beacon.configure("stage", "main", 4851, 4850);
    ASSERT_TRUE(beacon.is_bound());

    NetSource source(clock, nullptr);
    source.set_bind_address("127.0.0.1");
    ASSERT_EQ(source.listen(0), NetError::OK);

    UdpSocket panel;
    ASSERT_TRUE(panel.open("127.0.0.1", 0));
    ImageDdpSource picture{Image::blank(64, 64, 255, 0, 0)};
    DdpOutput ddp(clock, "127.0.0.1", "127.0.0.1");
    ddp.target_ip = "127.0.0.1";
    ddp.target_port = panel.local_port();
    ddp.set_source(&picture);
    ddp.set_enabled(true);
    ASSERT_GT(ddp.local_port(), 0);

    const Node nodes[] = {
        {"LinkBeacon", LinkBeacon::DRAIN_PER_FRAME, beacon.listen_port(), [&] { beacon.process(0.016); }},
        {"NetSource", MAX_DATAGRAMS_PER_FRAME, source.local_port(), [&] { source.process(0.016); }},
        {"DdpOutput", DdpOutput::DRAIN_PER_FRAME, ddp.local_port(), [&] { ddp.process(0.016); }},
    };
    UdpSocket flooder;
    ASSERT_TRUE(flooder.open("127.0.0.1", 0));
    const std::vector<std::uint8_t> junk = {0x01, 0x02, 0x03};  // refused by every parser
    constexpr int EXTRA = 5;
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.name);
        int fd = udp_fd_on_port(n.port);
        ASSERT_GE(fd, 0);
        int room = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        socklen_t len = sizeof room;
        getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, &len);
        if (room < (2 << 20)) GTEST_SKIP() << "receive buffers are capped too low here (net.core.rmem_max)";
        for (int i = 0; i < n.cap + EXTRA; ++i) ASSERT_TRUE(flooder.send_to({"127.0.0.1", n.port}, junk));
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 2000), 0);
        n.frame();
        // Exactly the cap was taken: everything sent is accounted for, so a lost datagram fails too.
        EXPECT_EQ(take_all_waiting(fd), EXTRA);
    }
}

TEST(FloodLimits, TheControlChannelsOutgoingQueueIsCapped) {
    LogCapture log;
    FakeClock clock;
    TcpServer silent;  // accepts nothing, so every message stays waiting
    ASSERT_TRUE(silent.listen("127.0.0.1", 0));
    LinkControl ctl(clock, "127.0.0.1");
    const int cap = static_cast<int>(LinkControl::MAX_OUTGOING);
    for (int i = 0; i < cap + 3; ++i) ctl.send_beat("127.0.0.1", silent.local_port(), 120.0, i, 0, 0.0);
    EXPECT_EQ(ctl.outgoing_count(), cap);
    EXPECT_TRUE(log.contains("beat to 127.0.0.1:" + std::to_string(silent.local_port()) + " dropped — " +
                             std::to_string(cap) + " messages already waiting"))
        << log.text();
}

}  // namespace
}  // namespace vxr
