// Feeds arbitrary datagrams to the beacon parser.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/link/link_beacon.h"

// A rejected datagram passes; a parsed one must carry a non-empty name and both ports within 0 to
// 65535, or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto p = vxr::LinkBeacon::parse_beacon(text);
    if (p && (p->name.empty() || p->video_port < 0 || p->video_port > 65535 || p->ctrl_port < 0 ||
              p->ctrl_port > 65535))
        std::abort();
    return 0;
}
