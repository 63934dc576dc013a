/*
 * Sends one datagram between two loopback sockets and checks its bytes, the reported sender and
 * the refusal of a malformed address.
 */
#include "platform/net/udp_socket.h"

#include <gtest/gtest.h>

namespace vxr {

TEST(UdpSocket, LoopbackRoundTripReportsSender) {
    UdpSocket a, b;
    ASSERT_TRUE(a.open("127.0.0.1", 0));
    ASSERT_TRUE(b.open("127.0.0.1", 0));
    EXPECT_FALSE(b.receive().has_value());  // nothing waits: returns at once
    std::vector<std::uint8_t> msg{1, 2, 3};
    ASSERT_TRUE(a.send_to({"127.0.0.1", b.local_port()}, msg));
    std::optional<UdpDatagram> got;
    // receive() does not wait, so poll up to 1000 times for arrival.
    for (int i = 0; i < 1000 && !got; ++i) got = b.receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, msg);
    EXPECT_EQ(got->from, (UdpEndpoint{"127.0.0.1", a.local_port()}));
    EXPECT_FALSE(a.send_to({"not-an-ip", 9}, msg));
}

}  // namespace vxr
