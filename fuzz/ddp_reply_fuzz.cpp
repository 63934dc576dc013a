// Feeds arbitrary datagrams to the DDP reply parser.
#include <cstdint>
#include <cstdlib>

#include "net/ddp/ddp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vxr::DdpReply r = vxr::ddp_parse_reply(data, size);
    if (r.status && !r.status->is_object()) std::abort();
    if (r.status) (void)vxr::json_dump(*r.status);
    return 0;
}
