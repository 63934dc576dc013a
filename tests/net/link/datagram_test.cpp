/*
 * Checks the video datagram format from sender to receiver. build_video_datagrams() cuts a picture
 * into pieces of at most 1382 bytes behind an 18-byte header, read_video_header() accepts or
 * refuses a single datagram, and VideoFrameAssembler joins the pieces again. The assembler works
 * on one frame at a time and keeps it between ingest() calls, so the order of calls matters and
 * each scenario starts with a new assembler. Its partial_seq() is -1 while no frame is under way.
 */
#include "net/link/video_datagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace vxr {
namespace {

std::vector<std::uint8_t> bytes_of(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // Gives 3, 10, 17 and so on, repeating every 256 bytes. Since 1382 is not a multiple of 256,
    // neighbouring full pieces differ, and pieces joined in the wrong order do not compare equal.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
}

// The payload size is separate from h.length, so a test can build a datagram whose header lies
// about its size.
std::vector<std::uint8_t> datagram(const VideoDatagramHeader& h, std::size_t payload) {
    std::vector<std::uint8_t> d(HEADER_SIZE + payload, 0xAB);
    write_video_header(h, d.data());
    return d;
}

TEST(VideoDatagram, SplitsFramesAtThePayloadLimit) {
    struct Case {
        std::size_t size;
        std::size_t datagrams;
        std::size_t last_length;
    };
    // 1382 bytes just fill one datagram, and one byte more needs a second that carries only that
    // byte. For 1000000 bytes, 723 full pieces make 999186 and the 724th holds the remaining 814.
    for (Case c : {Case{1, 1, 1}, Case{1382, 1, 1382}, Case{1383, 2, 1}, Case{1000000, 724, 1000000 - 723 * 1382}}) {
        auto jpeg = bytes_of(c.size);
        auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), 3, 65535);
        ASSERT_EQ(packets.size(), c.datagrams) << c.size;
        std::vector<std::uint8_t> joined;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            VideoDatagramHeader h;
            ASSERT_EQ(read_video_header(packets[i].data(), packets[i].size(), h), DatagramCheck::OK);
            EXPECT_LE(packets[i].size(), 1400u);
            // Each offset follows from the position alone, because every piece but the last is
            // full.
            EXPECT_EQ(h.offset, i * MAX_PAYLOAD);
            EXPECT_EQ(h.last, i + 1 == packets.size());
            EXPECT_EQ(h.stream, 3);
            EXPECT_EQ(h.seq, 65535);
            EXPECT_EQ(h.total, c.size);
            if (i + 1 == packets.size()) {
                EXPECT_EQ(h.length, c.last_length);
            }
            joined.insert(joined.end(), packets[i].begin() + HEADER_SIZE, packets[i].end());
        }
        EXPECT_EQ(joined, jpeg);
    }
    // A picture over the limit gives no datagrams at all rather than a shortened frame.
    auto big = bytes_of(MAX_FRAME_BYTES + 1);
    EXPECT_TRUE(build_video_datagrams(big.data(), big.size(), 0, 0).empty());
}

TEST(VideoDatagram, HeaderIsBigEndianOnTheWire) {
    // The bytes within each wide field differ, so a swapped pair shows: 0x1234 must go out as 12
    // 34.
    VideoDatagramHeader h{true, 9, 0x1234, 0x000A0B0C, 0x00010203, 0x0405};
    std::uint8_t out[HEADER_SIZE];
    write_video_header(h, out);
    const std::uint8_t want[HEADER_SIZE] = {'V', 'X', 'R', 'V', 1, 9, 0x12, 0x34, 0x00, 0x0A,
                                            0x0B, 0x0C, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_TRUE(std::equal(out, out + HEADER_SIZE, want));
}

TEST(VideoDatagram, HostileHeadersAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DatagramCheck want;
    };
    // A correct first piece of 10 bytes from a 100-byte frame. Most rows below change one thing in
    // it, so that the check they name is the one that fails.
    VideoDatagramHeader ok{false, 0, 1, 100, 0, 10};
    auto good = datagram(ok, 10);
    auto with = [&](auto edit, std::size_t payload) {
        VideoDatagramHeader h = ok;
        edit(h);
        return datagram(h, payload);
    };
    std::vector<std::uint8_t> bad_magic = good;
    bad_magic[3] = 'X';
    // 17 bytes is one short of a header. Offset 95 plus 10 bytes ends at 105, past the total of
    // 100. Offset 0xFFFFFFFA plus 10 would wrap to 4 in 32-bit arithmetic and seem to fit, so the
    // sum has to be made in a wider type or compared without adding.
    std::vector<Case> cases = {
        {"empty", {}, DatagramCheck::TRUNCATED},
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 17), DatagramCheck::TRUNCATED},
        {"wrong magic", bad_magic, DatagramCheck::BAD_MAGIC},
        {"total zero", with([](auto& h) { h.total = 0; }, 10), DatagramCheck::BAD_TOTAL},
        {"total above the frame limit", with([](auto& h) { h.total = MAX_FRAME_BYTES + 1; }, 10),
         DatagramCheck::BAD_TOTAL},
        {"total at 2^32-1", with([](auto& h) { h.total = 0xFFFFFFFFu; }, 10), DatagramCheck::BAD_TOTAL},
        {"length longer than the payload", with([](auto& h) { h.length = 11; }, 10), DatagramCheck::BAD_LENGTH},
        {"length shorter than the payload", with([](auto& h) { h.length = 9; }, 10), DatagramCheck::BAD_LENGTH},
        {"fragment past the total", with([](auto& h) { h.offset = 95; }, 10), DatagramCheck::PAST_END},
        {"offset near 2^32 (wraps in 32 bits)", with([](auto& h) { h.offset = 0xFFFFFFFAu; }, 10),
         DatagramCheck::PAST_END},
    };
    for (const auto& c : cases) {
        VideoDatagramHeader h;
        EXPECT_EQ(read_video_header(c.bytes.data(), c.bytes.size(), h), c.want) << c.name;
        // The same bytes through the assembler: a refused datagram must neither start a frame nor
        // count as a dropped one.
        VideoFrameAssembler a;
        auto r = a.ingest(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.outcome, VideoFrameAssembler::Outcome::IGNORED) << c.name;
        EXPECT_EQ(r.dropped, 0) << c.name;
        EXPECT_EQ(a.partial_seq(), -1) << c.name;
    }
    VideoDatagramHeader h;
    EXPECT_EQ(read_video_header(good.data(), good.size(), h), DatagramCheck::OK);
}

TEST(VideoFrameAssembler, ReorderedAndDuplicatedFragmentsGiveTheSameFrame) {
    auto jpeg = bytes_of(5000);
    auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 42);
    // A fixed seed, so that a failing order comes up again on the next run.
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round) {
        std::vector<std::size_t> order(packets.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        // 5000 bytes make four pieces. An order of 2 0 3 1 becomes 2 2 0 3 1, so the repeat
        // arrives while the frame is still open; after completion it would count as the start of a
        // new partial frame.
        order.insert(order.begin() + 1, order[0]);  // a duplicate before the frame completes
        VideoFrameAssembler a;
        std::vector<std::uint8_t> got;
        int dupes = 0;
        for (std::size_t i : order) {
            auto r = a.ingest(packets[i].data(), packets[i].size());
            EXPECT_EQ(r.dropped, 0);
            if (r.outcome == VideoFrameAssembler::Outcome::DUPLICATE) ++dupes;
            if (r.outcome == VideoFrameAssembler::Outcome::COMPLETE) got = r.frame;
        }
        EXPECT_EQ(dupes, 1);
        EXPECT_EQ(got, jpeg);
    }
}

TEST(VideoFrameAssembler, BrokenFramesCountAsDropped) {
    auto jpeg = bytes_of(3000);
    auto f1 = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 1);
    auto f2 = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 2);

    // A frame missing a fragment is abandoned when the next frame starts.
    VideoFrameAssembler a;
    a.ingest(f1[0].data(), f1[0].size());
    // 3000 bytes make three pieces and only one of frame 1 has arrived, so this piece of frame 2
    // gives up the older frame and takes its place.
    auto r = a.ingest(f2[0].data(), f2[0].size());
    EXPECT_EQ(r.dropped, 1);
    EXPECT_EQ(a.partial_seq(), 2);

    // A late fragment of a completed frame starts a partial frame that the next frame abandons.
    VideoFrameAssembler b;
    for (auto& p : f1) b.ingest(p.data(), p.size());
    // The assembler does not remember that frame 1 was finished, so the late piece opens it again.
    // Nothing is dropped yet; the loss is counted when frame 2 begins.
    EXPECT_EQ(b.ingest(f1[1].data(), f1[1].size()).dropped, 0);
    EXPECT_EQ(b.partial_seq(), 1);
    EXPECT_EQ(b.ingest(f2[0].data(), f2[0].size()).dropped, 1);

    // Same seq with another total: dropped and reset.
    VideoFrameAssembler c;
    c.ingest(f1[0].data(), f1[0].size());
    // Claims a total of 4000 for a frame that began with 3000. Neither version is kept, so no
    // partial frame is left afterwards.
    auto other = datagram({false, 0, 1, 4000, 1382, 10}, 10);
    r = c.ingest(other.data(), other.size());
    EXPECT_EQ(r.dropped, 1);
    EXPECT_EQ(c.partial_seq(), -1);

    // Two overlapping fragments whose lengths add up to the total fail assembly.
    VideoFrameAssembler d;
    // The pieces cover bytes 0..11 and 4..11. Their lengths add up to 12 + 8 = 20, the total, yet
    // bytes 12..19 never came, so counting bytes alone cannot tell that a frame is whole.
    auto x = datagram({false, 0, 5, 20, 0, 12}, 12);
    auto y = datagram({true, 0, 5, 20, 4, 8}, 8);
    d.ingest(x.data(), x.size());
    r = d.ingest(y.data(), y.size());
    // The outcome still reads STORED while dropped is 1, so a caller has to look at both.
    EXPECT_EQ(r.outcome, VideoFrameAssembler::Outcome::STORED);
    EXPECT_EQ(r.dropped, 1);
    EXPECT_EQ(d.partial_seq(), -1);

    // More bytes than the total (overlaps): dropped.
    VideoFrameAssembler e;
    // Here 15 + 10 = 25 bytes exceed the total of 20, so the frame goes as soon as the second
    // piece is in.
    auto p = datagram({false, 0, 6, 20, 0, 15}, 15);
    auto q = datagram({true, 0, 6, 20, 10, 10}, 10);
    e.ingest(p.data(), p.size());
    EXPECT_EQ(e.ingest(q.data(), q.size()).dropped, 1);
}

TEST(VideoFrameAssembler, StreamFilterAndFragmentFlood) {
    auto jpeg = bytes_of(100);
    auto s0 = build_video_datagrams(jpeg.data(), jpeg.size(), 0, 1);
    VideoFrameAssembler a;
    // The last argument names the wanted stream. `filtered` tells a good datagram of another
    // stream from a broken one, as both are IGNORED.
    auto r = a.ingest(s0[0].data(), s0[0].size(), 1);
    EXPECT_TRUE(r.filtered);
    EXPECT_EQ(r.outcome, VideoFrameAssembler::Outcome::IGNORED);
    EXPECT_EQ(a.ingest(s0[0].data(), s0[0].size(), 0).outcome, VideoFrameAssembler::Outcome::COMPLETE);

    // One-byte fragments of a large frame: past the per-frame limit the frame is given up.
    VideoFrameAssembler b;
    int dropped = 0;
    // Each offset is new, so no piece passes as a duplicate, and the last one is the first over
    // the limit. The frame must be counted as dropped once, not once for each piece.
    for (std::uint32_t off = 0; off < MAX_FRAGMENTS_PER_FRAME + 1; ++off) {
        auto d = datagram({false, 0, 9, 1000000, off, 1}, 1);
        dropped += b.ingest(d.data(), d.size()).dropped;
    }
    EXPECT_EQ(dropped, 1);
}

}  // namespace
}  // namespace vxr
