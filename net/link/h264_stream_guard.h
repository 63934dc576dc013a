#pragma once
// H264StreamGuard: bounds what a received H.264 byte stream can make the decoder hold. The decoder's parser
// keeps every byte until it finds the end of a picture, so a stream without start codes (or one that never
// completes a picture) would grow it without limit. The guard passes the bytes on and counts those given
// since the decoder last gave a picture; past MAX_PENDING_BYTES (a few raw pictures' worth of the link's
// size) it has the decoder reset at once, drops bytes up to the next start code, and goes on from there, with one
// log line for the first drop and one for every hundredth after it.
// Does not: decode, or look inside NAL units. One thread at a time.
//
//   H264StreamGuard guard;
//   guard.push(bytes, n, [&](const uint8_t* p, size_t k) { return decoder.feed(p, k, on_picture); },
//              [&] { decoder = std::make_unique<H264Decoder>(); });
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vxr {

class H264StreamGuard {
public:
    // Three 1280x720 pictures, unpacked (4:2:0): no sound picture of the link comes near it.
    static constexpr std::size_t MAX_PENDING_BYTES = 3 * 1280 * 720 * 3 / 2;

    // Gives bytes to the decoder and answers how many pictures came out.
    using FeedFn = std::function<int(const std::uint8_t* data, std::size_t size)>;
    using ResetFn = std::function<void()>;

    explicit H264StreamGuard(std::size_t max_pending = MAX_PENDING_BYTES, const char* what = "h264 receive")
        : _max(max_pending), _what(what) {}

    void push(const std::uint8_t* data, std::size_t size, const FeedFn& feed, const ResetFn& reset);

    bool dropping() const { return _dropping; }
    long drops() const { return _drops; }                    // times the stream was cut back
    std::size_t pending() const { return _since_picture; }   // bytes given since the last picture
    std::uint64_t dropped_bytes() const { return _dropped_bytes; }

private:
    std::size_t _max;
    const char* _what;
    std::size_t _since_picture = 0;
    bool _dropping = false;
    int _zeros = 0;  // zero bytes seen in a row while dropping (a start code may straddle two pushes)
    long _drops = 0;
    std::uint64_t _dropped_bytes = 0;
};

}  // namespace vxr
