#pragma once
// DDP version 1 as the LED panel speaks it: data packets of a 64 x 64 RGB frame, the status query, and
// the parser of the panel's JSON replies. Pure functions, any thread.
//
//   std::uint8_t seq = 0;
//   auto packets = ddp_frame_packets(rgb.data(), rgb.size(), seq, 1);   // nine datagrams, PUSH on the last
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/json.h"

namespace vxr {

constexpr std::uint8_t DDP_FLAGS_VER1 = 0x40;
constexpr std::uint8_t DDP_FLAGS_PUSH = 0x01;
constexpr std::uint8_t DDP_FLAGS_QUERY = 0x02;
constexpr std::uint8_t DDP_FLAGS_REPLY = 0x04;
constexpr std::uint8_t DDP_TYPE_RGB888 = 0x0B;
constexpr std::uint8_t DDP_ID_DEFAULT = 1;
constexpr std::uint8_t DDP_ID_CONFIG = 250;
constexpr std::uint8_t DDP_ID_STATUS = 251;
constexpr std::size_t DDP_HEADER_BYTES = 10;
constexpr std::size_t MAX_PIXELS_PER_PACKET = 480;  // 1440 bytes of RGB

using DdpPacket = std::vector<std::uint8_t>;

// The next sequence number: 1..15, then back to 1 (never 0 in a data packet).
inline std::uint8_t ddp_next_sequence(std::uint8_t seq) { return seq >= 15 ? 1 : seq + 1; }

// The datagrams of one frame of `size` RGB bytes, slices of 1440 from offset 0; `seq` steps once per
// packet and is left at the last one used.
std::vector<DdpPacket> ddp_frame_packets(const std::uint8_t* rgb, std::size_t size, std::uint8_t& seq,
                                         std::uint8_t device_id);
// 0x42 0x00 0x00 0xFB and six zero bytes.
DdpPacket ddp_status_query();

struct DdpReply {
    std::optional<Json> status;  // the reply's JSON object, when the datagram is a valid reply
    std::string reason;          // why it is not
};

// A reply: at least 10 bytes, version 1, the REPLY bit, id 251 or 250, a JSON object body of the stated
// length (or as much as the datagram holds).
DdpReply ddp_parse_reply(const std::uint8_t* data, std::size_t size);

}  // namespace vxr
