/*
 * Reads the system's interface list into plain records and derives the local and broadcast address
 * lists from them. The remaining functions work on address text alone: the subnet and loopback
 * tests go through parse_ipv4, so text that does not parse makes them answer false instead of
 * matching by accident.
 */
#include "platform/net/net_address.h"

#include <algorithm>
#include <cstring>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vxr {
namespace {

std::string text_of(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return {};
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
    return buf;
}

}  // namespace

std::vector<Ipv4Interface> ipv4_interfaces() {
    std::vector<Ipv4Interface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed with a null address, so that test comes before the family is
        // read. One with several IPv4 addresses yields a record for each.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        Ipv4Interface f;
        f.name = i->ifa_name ? i->ifa_name : "";
        f.ip = text_of(i->ifa_addr);
        f.netmask = text_of(i->ifa_netmask);
        f.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        // The broadcast pointer shares its storage with a point-to-point link's peer address; the
        // flag tells which one it holds.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr) f.broadcast = text_of(i->ifa_broadaddr);
        out.push_back(std::move(f));
    }
    freeifaddrs(list);
    return out;
}

std::vector<std::string> local_ipv4_addresses() {
    std::vector<std::string> out;
    for (const auto& f : ipv4_interfaces())
        if (!f.loopback) out.push_back(f.ip);
    return out;
}

std::vector<std::string> ipv4_broadcast_addresses() {
    std::vector<std::string> out;
    for (const auto& f : ipv4_interfaces())
        if (!f.broadcast.empty() && std::find(out.begin(), out.end(), f.broadcast) == out.end())
            out.push_back(f.broadcast);
    return out;
}

std::optional<std::string> canonical_ip(const std::string& ip) {
    char text[INET6_ADDRSTRLEN] = {};
    in_addr a4{};
    if (inet_pton(AF_INET, ip.c_str(), &a4) == 1) return std::string(inet_ntop(AF_INET, &a4, text, sizeof text));
    in6_addr a6{};
    if (inet_pton(AF_INET6, ip.c_str(), &a6) != 1) return std::nullopt;
    // The IPv4 address is the last 4 of the 16 bytes, already in network order, so it is copied
    // without a swap.
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
        std::memcpy(&a4, a6.s6_addr + 12, 4);
        return std::string(inet_ntop(AF_INET, &a4, text, sizeof text));
    }
    return std::string(inet_ntop(AF_INET6, &a6, text, sizeof text));
}

std::optional<std::uint32_t> parse_ipv4(const std::string& ip) {
    in_addr a{};
    if (inet_pton(AF_INET, ip.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

std::string format_ipv4(std::uint32_t host_order) {
    in_addr a{};
    a.s_addr = htonl(host_order);
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

bool is_loopback_ipv4(const std::string& ip) {
    auto v = parse_ipv4(ip);
    return v && (*v >> 24) == 127;
}

bool ipv4_in_subnet(const std::string& ip, const std::string& iface_ip, const std::string& netmask) {
    auto a = parse_ipv4(ip), b = parse_ipv4(iface_ip), m = parse_ipv4(netmask);
    return a && b && m && ((*a & *m) == (*b & *m));
}

bool ipv4_is_on_link(const std::string& ip, const std::vector<Ipv4Interface>& interfaces) {
    // Checked first because the loop skips loopback interfaces.
    if (is_loopback_ipv4(ip)) return true;
    for (const auto& f : interfaces)
        if (!f.loopback && ipv4_in_subnet(ip, f.ip, f.netmask)) return true;
    return false;
}

}  // namespace vxr
