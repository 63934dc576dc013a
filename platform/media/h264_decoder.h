#pragma once
// H264Decoder: H.264 in (an Annex-B byte stream cut anywhere, or whole packets from a demuxer), RGBA
// pictures out, through libavcodec's own decoder set for low delay.
// Does: check every picture's declared size against a limit before any picture memory is made (from the
// parsed sequence header, and again through the decoder's own pixel cap), and convert to RGBA.
// Does not: sockets, containers, threads of its own. One thread at a time.
//
//   H264Decoder dec(3840, 2160);
//   dec.feed(bytes, n, [](Image&& picture) { ... });
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/image.h"

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace vxr {

class H264Decoder {
public:
    using PictureFn = std::function<void(Image&& picture)>;

    H264Decoder(int max_width = 3840, int max_height = 2160);
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    bool ok() const { return _ctx != nullptr; }
    // A stream in any cuts: parsed into access units, each decoded. Returns the pictures given out.
    int feed(const std::uint8_t* data, std::size_t size, const PictureFn& on_picture);
    // One whole access unit (from a demuxer).
    int decode_packet(const std::uint8_t* data, std::size_t size, const PictureFn& on_picture);

    long refused_pictures() const { return _refused; }  // too large, or failed to decode
    double last_decode_ms() const { return _decode_ms; }

private:
    int _decode(AVPacket* pkt, const PictureFn& on_picture);

    int _max_w, _max_h;
    AVCodecContext* _ctx = nullptr;
    AVCodecParserContext* _parser = nullptr;
    AVFrame* _frame = nullptr;
    AVFrame* _rgba = nullptr;  // the scaler's padded output, copied into the tightly packed picture
    AVPacket* _pkt = nullptr;
    SwsContext* _sws = nullptr;
    std::vector<std::uint8_t> _in;  // the bytes being parsed, with the parser's zero padding after them
    long _refused = 0;
    double _decode_ms = 0;
};

}  // namespace vxr
