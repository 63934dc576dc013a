/*
 * Builds outgoing DDP datagrams and checks incoming ones, each with a ten-byte header in front of
 * its payload. Both directions agree on the layout: flags in byte 0, id in byte 3, big-endian
 * payload length in bytes 8 and 9. Nothing is kept between calls, so the caller holds the sequence
 * byte and passes it in again for the next frame.
 */
#include "net/ddp/ddp_packet.h"

#include <string_view>

namespace vxr {

std::vector<DdpPacket> ddp_frame_packets(const std::uint8_t* rgb, std::size_t size, std::uint8_t& seq,
                                         std::uint8_t device_id) {
    std::vector<DdpPacket> out;
    const std::size_t slice = MAX_PIXELS_PER_PACKET * 3;
    // For 12288 bytes, eight slices of 1440 cover 11520 and a ninth carries 768; only there does
    // off + len equal size, which sets PUSH. A size of 0 gives no packets and leaves seq alone.
    for (std::size_t off = 0; off < size; off += slice) {
        std::size_t len = std::min(slice, size - off);
        seq = ddp_next_sequence(seq);
        DdpPacket p(DDP_HEADER_BYTES + len);
        p[0] = DDP_FLAGS_VER1 | (off + len == size ? DDP_FLAGS_PUSH : 0);
        p[1] = seq;
        p[2] = DDP_TYPE_RGB888;
        p[3] = device_id;
        // The byte offset goes out high byte first: 1440 becomes 00 00 05 A0.
        p[4] = static_cast<std::uint8_t>(off >> 24);
        p[5] = static_cast<std::uint8_t>(off >> 16);
        p[6] = static_cast<std::uint8_t>(off >> 8);
        p[7] = static_cast<std::uint8_t>(off);
        p[8] = static_cast<std::uint8_t>(len >> 8);
        p[9] = static_cast<std::uint8_t>(len);
        std::copy(rgb + off, rgb + off + len, p.begin() + DDP_HEADER_BYTES);
        out.push_back(std::move(p));
    }
    return out;
}

DdpPacket ddp_status_query() {
    DdpPacket p(DDP_HEADER_BYTES, 0);
    p[0] = DDP_FLAGS_VER1 | DDP_FLAGS_QUERY;
    p[3] = DDP_ID_STATUS;
    return p;
}

DdpReply ddp_parse_reply(const std::uint8_t* d, std::size_t n) {
    DdpReply r;
    // The length test must come first, because the checks below index the header up to byte 9.
    if (!d || n < DDP_HEADER_BYTES) return r.reason = "shorter than a header", r;
    if ((d[0] & 0xC0) != DDP_FLAGS_VER1) return r.reason = "not version 1", r;
    if (!(d[0] & DDP_FLAGS_REPLY)) return r.reason = "not a reply", r;
    if (d[3] != DDP_ID_STATUS && d[3] != DDP_ID_CONFIG) return r.reason = "id " + std::to_string(d[3]) + " is not status or config", r;
    std::size_t len = (std::size_t(d[8]) << 8) | d[9];
    std::size_t avail = n - DDP_HEADER_BYTES;
    // A stated length beyond the datagram is cut to the bytes that arrived, so the view never
    // reads past the buffer.
    std::string_view body(reinterpret_cast<const char*>(d + DDP_HEADER_BYTES), len < avail ? len : avail);
    std::optional<Json> j = json_parse(body);
    if (!j) return r.reason = "body is not JSON", r;
    if (!j->is_object()) return r.reason = "body is not a JSON object", r;
    r.status = std::move(*j);
    return r;
}

}  // namespace vxr
