// Feeds arbitrary datagrams to the video-link reassembly: the input is a run of records, each a 2-byte
// big-endian length and that many bytes, one datagram each. Then the input itself is sent as one frame,
// its datagrams taken last to first, and must come back whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "net/link/video_datagram.h"

using namespace vxr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VideoFrameAssembler a;
    std::size_t i = 0;
    while (i + 2 <= size) {
        std::size_t n = (std::size_t{data[i]} << 8) | data[i + 1];
        int filter = (data[i + 1] & 1) ? -1 : 0;
        i += 2;
        if (n > size - i) n = size - i;
        VideoDatagramHeader h;
        DatagramCheck check = read_video_header(data + i, n, h);
        auto r = a.ingest(data + i, n, filter);
        if (r.outcome == VideoFrameAssembler::Outcome::COMPLETE) {
            if (check != DatagramCheck::OK || r.frame.size() != h.total || r.frame.size() > MAX_FRAME_BYTES) std::abort();
        }
        if (r.dropped < 0 || r.dropped > 2) std::abort();
        i += n;
    }

    if (size == 0 || size > MAX_FRAME_BYTES) return 0;
    auto packets = build_video_datagrams(data, size, 7, 9);
    VideoFrameAssembler b;
    bool done = false;
    for (std::size_t k = packets.size(); k-- > 0;) {
        auto r = b.ingest(packets[k].data(), packets[k].size(), 7);
        if (r.outcome == VideoFrameAssembler::Outcome::COMPLETE) {
            if (k != 0 || r.frame.size() != size || !std::equal(r.frame.begin(), r.frame.end(), data)) std::abort();
            done = true;
        }
    }
    if (!done) std::abort();
    return 0;
}
