#pragma once
// Address helpers: the machine's IPv4 interfaces (address, netmask, broadcast address) from getifaddrs,
// and pure tests on IPv4 literals. Used to tell a peer on a directly attached network from one that is
// not, and to name the broadcast addresses. Does not resolve names. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxr {

struct Ipv4Interface {
    std::string name;       // "eth0", "lo"
    std::string ip;         // "192.168.1.20"
    std::string netmask;    // "255.255.255.0"
    std::string broadcast;  // "192.168.1.255"; empty when the interface has none (loopback, point-to-point)
    bool loopback = false;
};

// Every up IPv4 interface, loopback included, in the order the system lists them.
std::vector<Ipv4Interface> ipv4_interfaces();
// Their addresses, without loopback.
std::vector<std::string> local_ipv4_addresses();
// Their broadcast addresses, without duplicates.
std::vector<std::string> ipv4_broadcast_addresses();

// The address as a host-order number, or nothing when `ip` is not a dotted IPv4 literal.
std::optional<std::uint32_t> parse_ipv4(const std::string& ip);
std::string format_ipv4(std::uint32_t host_order);
bool is_loopback_ipv4(const std::string& ip);  // 127.0.0.0/8
// True when `ip` lies in the network of `iface_ip` under `netmask` (all three IPv4 literals).
bool ipv4_in_subnet(const std::string& ip, const std::string& iface_ip, const std::string& netmask);
// One text per host for an IPv4 or IPv6 literal, so that addresses compare as text: IPv4 dotted, IPv6 in
// its shortest form, an IPv4-mapped IPv6 address ("::ffff:10.0.0.5", how a dual-stack socket names an
// IPv4 sender) as its IPv4 address. Nothing for any other text (names, brackets, zones).
std::optional<std::string> canonical_ip(const std::string& ip);
// True when `ip` is loopback or on the network of one of `interfaces`.
bool ipv4_is_on_link(const std::string& ip, const std::vector<Ipv4Interface>& interfaces);

}  // namespace vxr
