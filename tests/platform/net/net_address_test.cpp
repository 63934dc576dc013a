#include "platform/net/net_address.h"
#include "platform/net/peer_text.h"

#include <gtest/gtest.h>

namespace vxr {
namespace {

TEST(NetAddress, SubnetAndLoopbackTests) {
    struct Case {
        const char* ip;
        const char* iface;
        const char* mask;
        bool in;
    } cases[] = {
        {"192.168.1.77", "192.168.1.20", "255.255.255.0", true},
        {"192.168.2.77", "192.168.1.20", "255.255.255.0", false},
        {"10.1.200.3", "10.1.0.9", "255.255.0.0", true},
        {"not-an-ip", "10.1.0.9", "255.255.0.0", false},
        {"10.1.0.3", "10.1.0.9", "bad", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ipv4_in_subnet(c.ip, c.iface, c.mask), c.in) << c.ip;

    std::vector<Ipv4Interface> ifs = {{"lo", "127.0.0.1", "255.0.0.0", "", true},
                                      {"wlan0", "192.168.1.20", "255.255.255.0", "192.168.1.255", false}};
    EXPECT_TRUE(ipv4_is_on_link("127.0.0.2", ifs));
    EXPECT_TRUE(ipv4_is_on_link("192.168.1.3", ifs));
    EXPECT_FALSE(ipv4_is_on_link("8.8.8.8", ifs));
    EXPECT_FALSE(ipv4_is_on_link("::1", ifs));
    EXPECT_EQ(format_ipv4(*parse_ipv4("10.0.0.255")), "10.0.0.255");
}

TEST(NetAddress, CanonicalTextOfAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.0.0.5", "10.0.0.5"},
        {"::ffff:10.0.0.5", "10.0.0.5"},  // an IPv4 sender as a dual-stack socket names it
        {"::FFFF:0a00:0005", "10.0.0.5"},
        {"::1", "::1"},
        {"fe80:0:0:0:0:0:0:1", "fe80::1"},
        {"2001:DB8::A", "2001:db8::a"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(canonical_ip(in), std::optional<std::string>(out)) << in;
    for (const char* bad : {"", "host", "10.0.0", "10.0.0.5 ", "[::1]", "fe80::1%lo", "10.0.0.256"})
        EXPECT_EQ(canonical_ip(bad), std::nullopt) << bad;
}

TEST(NetAddress, MachineInterfacesIncludeLoopback) {
    auto ifs = ipv4_interfaces();
    bool lo = false;
    for (const auto& f : ifs) lo = lo || (f.loopback && f.ip == "127.0.0.1");
    EXPECT_TRUE(lo);
    // Holds trivially on a host that has only loopback, where the list is empty.
    for (const auto& ip : local_ipv4_addresses()) EXPECT_FALSE(is_loopback_ipv4(ip));
    for (const auto& b : ipv4_broadcast_addresses()) EXPECT_TRUE(parse_ipv4(b).has_value());
}

TEST(PeerText, EscapesControlBytesAndCuts) {
    EXPECT_EQ(peer_text("stage"), "stage");
    EXPECT_EQ(peer_text("a\x1b[2Jb\n"), "a\\x1b[2Jb\\x0a");
    // The backslash is escaped too, so a literal one in the input cannot pass for an escape in the
    // output.
    EXPECT_EQ(peer_text("\xff\\"), "\\xff\\x5c");
    // The limit does not count the dots: 4 kept characters plus three dots give 7.
    EXPECT_EQ(peer_text(std::string(100, 'x'), 4), "xxxx...");
}

}  // namespace
}  // namespace vxr
