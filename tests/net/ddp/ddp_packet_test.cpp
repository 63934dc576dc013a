/*
 * Checks the DDP frame builder, the status query and the reply parser on bytes alone, without a
 * socket or a clock. One 12288-byte picture is built twice with the same sequence counter, so the
 * second call shows where the first left it. Replies come from a helper that can misstate the
 * length field, and a table pairs each datagram with the reason the parser must give.
 */
#include "net/ddp/ddp_packet.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vxr {
namespace {

TEST(DdpPacket, OneFrameIsNineDatagramsCheckedByteByByte) {
    std::vector<std::uint8_t> rgb(12288);
    // Values wrap at 256, so neighbouring packets, 1440 bytes apart, start 160 apart and a swapped
    // pair would show.
    std::iota(rgb.begin(), rgb.end(), 0);  // every byte's position shows up in the payload
    std::uint8_t seq = 0;
    auto packets = ddp_frame_packets(rgb.data(), rgb.size(), seq, 1);
    ASSERT_EQ(packets.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const auto& p = packets[i];
        // Eight full packets carry 11520 of the 12288 bytes, which leaves 768 for the ninth.
        std::size_t off = i * 1440, len = i < 8 ? 1440 : 768;
        ASSERT_EQ(p.size(), 10 + len) << i;
        std::vector<std::uint8_t> header(p.begin(), p.begin() + 10);
        std::vector<std::uint8_t> want = {std::uint8_t(i < 8 ? 0x40 : 0x41), std::uint8_t(i + 1), 0x0B, 0x01,
                                          0, 0, std::uint8_t(off >> 8), std::uint8_t(off),
                                          std::uint8_t(len >> 8), std::uint8_t(len)};
        EXPECT_EQ(header, want) << i;
        EXPECT_TRUE(std::equal(p.begin() + 10, p.end(), rgb.begin() + off)) << i;
    }
    EXPECT_EQ(packets[8][6] * 256 + packets[8][7], 11520);

    // The sequence runs on across frames: 10..15 then 1..3, never 0; the device id is ours.
    packets = ddp_frame_packets(rgb.data(), rgb.size(), seq, 7);
    std::vector<int> seqs;
    for (const auto& p : packets) {
        seqs.push_back(p[1]);
        EXPECT_EQ(p[3], 7);
    }
    EXPECT_EQ(seqs, (std::vector<int>{10, 11, 12, 13, 14, 15, 1, 2, 3}));
}

TEST(DdpPacket, StatusQueryBytes) {
    // 0xFB is 251, the id the status replies below carry; the length bytes are zero because no
    // body follows.
    EXPECT_EQ(ddp_status_query(), (DdpPacket{0x42, 0, 0, 0xFB, 0, 0, 0, 0, 0, 0}));
}

// A negative len_field writes the body's true size; any other value goes into bytes 8 and 9 while
// the body stays as it is, so 4000 gives 0x0F 0xA0 ahead of a 27-byte body.
DdpPacket reply(std::uint8_t flags, std::uint8_t id, const std::string& body, int len_field = -1) {
    std::size_t len = len_field < 0 ? body.size() : static_cast<std::size_t>(len_field);
    DdpPacket p = {flags, 0, 0, id, 0, 0, 0, 0, std::uint8_t(len >> 8), std::uint8_t(len)};
    for (char c : body) p.push_back(static_cast<std::uint8_t>(c));
    return p;
}

TEST(DdpPacket, RepliesAreParsedStrictly) {
    const std::string ok = R"({"fps":60,"ip":"127.0.0.2"})";
    // Flags 0x44 join version 1 (0x40) and the reply bit (0x04). 0x84 and 0x04 keep the reply bit,
    // so only the version is wrong there, and 0x40 drops the reply bit alone.
    struct Case {
        const char* name;
        DdpPacket bytes;
        const char* reason;  // empty: taken
    } cases[] = {
        {"status reply", reply(0x44, 251, ok), ""},
        {"config reply", reply(0x45, 250, R"({"a":1})"), ""},
        {"length past the datagram", reply(0x44, 251, ok, 4000), ""},
        {"length shorter cuts the body", reply(0x44, 251, ok + "garbage", static_cast<int>(ok.size())), ""},
        {"truncated header", DdpPacket{0x44, 0, 0, 251, 0}, "shorter than a header"},
        {"empty", DdpPacket{}, "shorter than a header"},
        {"version bits 0x80", reply(0x84, 251, ok), "not version 1"},
        {"version bits 0x00", reply(0x04, 251, ok), "not version 1"},
        {"no reply bit", reply(0x40, 251, ok), "not a reply"},
        {"pixel id", reply(0x44, 1, ok), "id 1 is not status or config"},
        {"not JSON", reply(0x44, 251, "{\"fps\":"), "body is not JSON"},
        {"non-finite number", reply(0x44, 251, R"({"fps":1e999})"), "body is not JSON"},
        {"array", reply(0x44, 251, "[1]"), "body is not a JSON object"},
        {"no body", reply(0x44, 251, ""), "body is not JSON"},
        {"invalid UTF-8", reply(0x44, 251, "{\"fps\":\"\xff\"}"), "body is not JSON"},
    };
    for (const auto& c : cases) {
        DdpReply r = ddp_parse_reply(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.reason, c.reason) << c.name;
        // A status must be present exactly when the reason is empty, so a refused datagram never
        // yields a partial one.
        EXPECT_EQ(r.status.has_value(), std::string(c.reason).empty()) << c.name;
    }
}

}  // namespace
}  // namespace vxr
