/*
 * Cuts a JPEG into datagrams that each carry their own position, and rebuilds it on the receiving
 * side. The builder and the assembler meet only in the header, written by write_video_header() and
 * checked by read_video_header() before any payload is stored. The assembler works on one sequence
 * number at a time and keeps its fragments sorted by offset. A frame is finished when the stored
 * bytes add up to the declared total and _assemble() finds them contiguous; the last flag plays no
 * part in that.
 */
#include "net/link/video_datagram.h"

#include <algorithm>
#include <cstring>

namespace vxr {
namespace {

// Shifting out single bytes fixes the wire order whatever the host's own byte order: 0x1234 is
// written as 0x12, 0x34.
void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void put_u32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t get_u32(const std::uint8_t* p) {
    // Widened before shifting, because a byte promotes to int and a value of 128 or more shifted
    // by 24 would not fit one.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// The value is used as an array index, so the enum and the name table must keep the same order.
const char* datagram_check_name(DatagramCheck c) { return DATAGRAM_CHECK_NAMES[static_cast<int>(c)]; }

void write_video_header(const VideoDatagramHeader& h, std::uint8_t* out) {
    std::memcpy(out, VIDEO_MAGIC, 4);
    out[4] = h.last ? 1 : 0;
    out[5] = h.stream;
    put_u16(out + 6, h.seq);
    put_u32(out + 8, h.total);
    put_u32(out + 12, h.offset);
    put_u16(out + 16, h.length);
}

DatagramCheck read_video_header(const std::uint8_t* data, std::size_t size, VideoDatagramHeader& out) {
    // Comes first because the reads below reach up to byte 17.
    if (size < HEADER_SIZE) return DatagramCheck::TRUNCATED;
    if (std::memcmp(data, VIDEO_MAGIC, 4) != 0) return DatagramCheck::BAD_MAGIC;
    // The fields are filled before the remaining checks, so the caller can still read the stream
    // of a datagram that fails one of them.
    out.last = data[4] != 0;
    out.stream = data[5];
    out.seq = get_u16(data + 6);
    out.total = get_u32(data + 8);
    out.offset = get_u32(data + 12);
    out.length = get_u16(data + 16);
    if (out.total == 0 || out.total > MAX_FRAME_BYTES) return DatagramCheck::BAD_TOTAL;
    if (out.length != size - HEADER_SIZE) return DatagramCheck::BAD_LENGTH;
    // 64-bit sum: offset comes from outside and may be near 2^32.
    if (std::uint64_t{out.offset} + out.length > out.total) return DatagramCheck::PAST_END;
    return DatagramCheck::OK;
}

std::vector<std::vector<std::uint8_t>> build_video_datagrams(const std::uint8_t* jpeg, std::size_t size,
                                                             std::uint8_t stream, std::uint16_t seq) {
    std::vector<std::vector<std::uint8_t>> out;
    if (size == 0 || size > MAX_FRAME_BYTES) return out;
    // Rounds up: 3000 bytes give (3000 + 1381) / 1382 = 3 datagrams, with payloads of 1382, 1382
    // and 236.
    out.reserve((size + MAX_PAYLOAD - 1) / MAX_PAYLOAD);
    for (std::size_t off = 0; off < size; off += MAX_PAYLOAD) {
        std::size_t len = std::min(MAX_PAYLOAD, size - off);
        VideoDatagramHeader h;
        h.last = off + len == size;
        h.stream = stream;
        h.seq = seq;
        h.total = static_cast<std::uint32_t>(size);
        h.offset = static_cast<std::uint32_t>(off);
        h.length = static_cast<std::uint16_t>(len);
        std::vector<std::uint8_t> d(HEADER_SIZE + len);
        write_video_header(h, d.data());
        std::memcpy(d.data() + HEADER_SIZE, jpeg + off, len);
        out.push_back(std::move(d));
    }
    return out;
}

void VideoFrameAssembler::reset() {
    _seq = -1;
    _total = 0;
    _received = 0;
    _fragments.clear();
}

VideoFrameAssembler::Result VideoFrameAssembler::ingest(const std::uint8_t* data, std::size_t size,
                                                        int stream_filter) {
    Result r;
    VideoDatagramHeader h;
    r.check = read_video_header(data, size, h);
    // In these two cases the stream byte was not read, so the filter cannot be applied. Other bad
    // headers go through the filter first, which reports another stream's datagrams as filtered.
    if (r.check == DatagramCheck::TRUNCATED || r.check == DatagramCheck::BAD_MAGIC) return r;
    if (stream_filter >= 0 && h.stream != stream_filter) {
        r.filtered = true;
        return r;
    }
    if (r.check != DatagramCheck::OK) return r;

    if (h.seq != _seq) {
        // _seq is -1 when nothing is in progress, which no 16-bit sequence number equals, so a
        // first fragment starts a frame without counting a drop.
        if (_seq >= 0) r.dropped += 1;  // the frame in progress is abandoned
        reset();
        _seq = h.seq;
        _total = h.total;
    } else if (h.total != _total) {
        // Two totals under one sequence number cannot both be right, so the partial frame and this
        // datagram are both discarded.
        r.dropped += 1;
        reset();
        return r;
    }
    if (_fragments.count(h.offset)) {
        r.outcome = Outcome::DUPLICATE;
        return r;
    }
    if (_fragments.size() >= MAX_FRAGMENTS_PER_FRAME) {
        r.dropped += 1;
        reset();
        return r;
    }
    _fragments.emplace(h.offset, std::vector<std::uint8_t>(data + HEADER_SIZE, data + size));
    _received += h.length;
    r.outcome = Outcome::STORED;

    if (_received == _total) {
        std::vector<std::uint8_t> frame;
        // The byte count alone does not prove coverage. With a total of 100, 60 bytes at offset 0
        // and 40 at offset 50 add up to 100, yet they overlap and leave the end empty.
        if (_assemble(frame)) {
            r.outcome = Outcome::COMPLETE;
            r.frame = std::move(frame);
        } else {
            r.dropped += 1;
        }
        reset();
    } else if (_received > _total) {
        // Every stored fragment ends within the total, so a larger sum can only come from
        // overlaps, and no later fragment could repair that.
        r.dropped += 1;
        reset();
    }
    return r;
}

bool VideoFrameAssembler::_assemble(std::vector<std::uint8_t>& out) const {
    std::size_t expect = 0;
    // The map iterates in ascending offset, so the order of arrival does not matter and each
    // fragment must begin where the previous one ended.
    for (const auto& [off, bytes] : _fragments) {
        if (off != expect) return false;  // a gap or an overlap
        expect += bytes.size();
    }
    if (expect != _total) return false;
    out.clear();
    out.reserve(_total);
    for (const auto& [off, bytes] : _fragments) out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace vxr
