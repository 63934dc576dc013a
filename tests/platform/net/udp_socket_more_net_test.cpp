/*
 * Sends datagrams between two UdpSocket objects on loopback and checks truncation, IPv6 binding
 * and failure reporting. The system picks the ports, so a receiver must be open before its
 * local_port() can be used as a destination. wait_for retries receive until a datagram arrives or
 * its turns run out.
 */
#include "platform/net/udp_socket.h"

#include <gtest/gtest.h>

namespace vxr {
namespace {

std::optional<UdpDatagram> wait_for(UdpSocket& s, std::size_t max) {
    std::optional<UdpDatagram> got;
    for (int i = 0; i < 2000 && !got; ++i) got = s.receive(max);
    return got;
}

TEST(UdpSocket, ReportsOversizedDatagramsAsTruncated) {
    UdpSocket a, b;
    ASSERT_TRUE(a.open("127.0.0.1", 0));
    ASSERT_TRUE(b.open("127.0.0.1", 0));
    // 16 bytes fill the limit exactly and are not truncated; 17 lose one byte, so both arrive as
    // 16 and the flag tells them apart.
    std::vector<std::uint8_t> exact(16, 7), over(17, 7);
    ASSERT_TRUE(a.send_to({"127.0.0.1", b.local_port()}, exact));
    auto got = wait_for(b, 16);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->truncated);
    EXPECT_EQ(got->bytes.size(), 16u);
    ASSERT_TRUE(a.send_to({"127.0.0.1", b.local_port()}, over));
    got = wait_for(b, 16);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->truncated);
    EXPECT_EQ(got->bytes.size(), 16u);
}

TEST(UdpSocket, Ipv6LoopbackWhenBoundToAnIpv6Literal) {
    UdpSocket a, b;
    if (!a.open("::1", 0)) GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(b.open("::1", 0));
    EXPECT_TRUE(a.is_ipv6());
    ASSERT_TRUE(a.send_to({"::1", b.local_port()}, std::vector<std::uint8_t>{9}));
    auto got = wait_for(b, 8);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->from.ip, "::1");
    EXPECT_FALSE(a.send_to({"127.0.0.1", b.local_port()}, std::vector<std::uint8_t>{9}));  // wrong family
}

TEST(UdpSocket, BusyPortFailsWithErrno) {
    UdpSocket a, b;
    ASSERT_TRUE(a.open("127.0.0.1", 0));
    // The first socket stays open, so its port is taken when the second asks for it.
    EXPECT_FALSE(b.open("127.0.0.1", a.local_port()));
    EXPECT_EQ(b.last_error(), EADDRINUSE);
    EXPECT_FALSE(b.send_to({"127.0.0.1", 9}, std::vector<std::uint8_t>{1}));  // not open
}

}  // namespace
}  // namespace vxr
