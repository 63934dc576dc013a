#pragma once
// VideoDatagram: the JPEG wire format of the video link, and the receiver's reassembly of it.
// Does: cut one JPEG into datagrams (18-byte big-endian header, then at most MAX_PAYLOAD bytes), check a
// received datagram's header, and put a frame back together from fragments that may come reordered,
// duplicated or with some missing. Does not: sockets, threads, JPEG coding. Pure values; any thread.
//
//   header  0: "VXRV"  4: last  5: stream  6: seq (u16)  8: total (u32)  12: offset (u32)  16: length (u16)
//
//   auto packets = build_video_datagrams(jpeg.data(), jpeg.size(), /*stream=*/0, /*seq=*/7);
//   VideoFrameAssembler a;  for (auto& p : packets) if (auto f = a.ingest(p.data(), p.size())) use(*f);
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vxr {

inline constexpr std::size_t HEADER_SIZE = 18;  // bytes
inline constexpr std::size_t MAX_PAYLOAD = 1382;        // JPEG bytes per datagram at most
inline constexpr std::size_t MAX_FRAME_BYTES = 1000000; // largest JPEG sent or accepted
inline constexpr std::uint8_t VIDEO_MAGIC[4] = {86, 88, 82, 86};  // "VXRV"
// A conforming sender needs ceil(MAX_FRAME_BYTES / MAX_PAYLOAD) = 724 fragments; beyond this a frame is
// refused, so tiny hostile fragments cannot make one frame cost a million bookkeeping entries.
inline constexpr std::size_t MAX_FRAGMENTS_PER_FRAME = 2048;

struct VideoDatagramHeader {
    bool last = false;
    std::uint8_t stream = 0;
    std::uint16_t seq = 0;
    std::uint32_t total = 0;
    std::uint32_t offset = 0;
    std::uint16_t length = 0;
};

// Why a datagram was not taken. OK first; captions in DATAGRAM_CHECK_NAMES.
enum class DatagramCheck { OK, TRUNCATED, BAD_MAGIC, BAD_TOTAL, BAD_LENGTH, PAST_END };
inline constexpr const char* DATAGRAM_CHECK_NAMES[] = {"ok", "truncated", "bad magic", "bad total",
                                                       "length does not match size", "past end of frame"};
const char* datagram_check_name(DatagramCheck c);

// Writes the 18-byte header into out[0..17].
void write_video_header(const VideoDatagramHeader& h, std::uint8_t* out);
// Reads and checks the header of one received datagram (the checks every receiver applies; the
// stream filter is the receiver's own).
DatagramCheck read_video_header(const std::uint8_t* data, std::size_t size, VideoDatagramHeader& out);

// All datagrams of one frame, in ascending offset, each full but the last (which carries last = 1).
// Empty when size is 0 or above MAX_FRAME_BYTES.
std::vector<std::vector<std::uint8_t>> build_video_datagrams(const std::uint8_t* jpeg, std::size_t size,
                                                             std::uint8_t stream, std::uint16_t seq);

// The receiver's partial frame. Sequence numbers are compared for equality only (no order, no wrap),
// so a late fragment of an older frame abandons the one in progress.
class VideoFrameAssembler {
public:
    enum class Outcome { IGNORED, DUPLICATE, STORED, COMPLETE };
    struct Result {
        Outcome outcome = Outcome::IGNORED;
        DatagramCheck check = DatagramCheck::OK;   // why it was ignored, when the header was bad
        bool filtered = false;                     // ignored by the stream filter
        int dropped = 0;                           // frames given up on by this datagram
        std::vector<std::uint8_t> frame;           // the whole JPEG, on COMPLETE
    };

    // stream_filter < 0 takes every stream.
    Result ingest(const std::uint8_t* data, std::size_t size, int stream_filter = -1);
    void reset();
    int partial_seq() const { return _seq; }  // -1 = none in progress

private:
    bool _assemble(std::vector<std::uint8_t>& out) const;

    int _seq = -1;
    std::uint32_t _total = 0;
    std::size_t _received = 0;
    // offset -> fragment bytes; memory stays proportional to what arrived (at most about `_total`).
    std::map<std::uint32_t, std::vector<std::uint8_t>> _fragments;
};

}  // namespace vxr
