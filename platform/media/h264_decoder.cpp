/*
 * Turns H.264 bytes into RGBA pictures in three stages: the parser cuts the bytes into access
 * units, the decoder makes frames of each unit, and the scaler changes their pixel format before
 * the callback gets them. Parser and decoder keep state between calls, so the bytes of a stream
 * must arrive in order. A unit ends only where the next one starts, so a picture can come out of a
 * later call than the one that brought its bytes.
 */
#include "platform/media/h264_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <chrono>

#include "platform/os/log.h"

namespace vxr {

// When the codec is missing or will not open, _ctx stays null: ok() answers false and feed() gives
// 0.
H264Decoder::H264Decoder(int max_width, int max_height) : _max_w(max_width), _max_h(max_height) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) {
        log_line("h264", "no H.264 decoder available");
        return;
    }
    _ctx = avcodec_alloc_context3(codec);
    _ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Frame threads would hold pictures back by about a frame for each extra thread.
    _ctx->thread_count = 1;
    // The decoder's own allocation guard: no picture above this many pixels is ever made.
    _ctx->max_pixels = static_cast<std::int64_t>(_max_w) * _max_h;
    if (avcodec_open2(_ctx, codec, nullptr) < 0) {
        log_line("h264", "could not open the H.264 decoder");
        avcodec_free_context(&_ctx);
        return;
    }
    _parser = av_parser_init(AV_CODEC_ID_H264);
    _frame = av_frame_alloc();
    _pkt = av_packet_alloc();
}

// The constructor can return early, and _rgba and _sws are made on first use, so these pointers
// may be null here.
H264Decoder::~H264Decoder() {
    if (_parser) av_parser_close(_parser);
    if (_ctx) avcodec_free_context(&_ctx);
    if (_frame) av_frame_free(&_frame);
    if (_rgba) av_frame_free(&_rgba);
    if (_pkt) av_packet_free(&_pkt);
    if (_sws) sws_freeContext(_sws);
}

int H264Decoder::feed(const std::uint8_t* data, std::size_t size, const PictureFn& on_picture) {
    if (!_ctx || !_parser) return 0;
    int pictures = 0;
    bool stalled = false;
    while (size > 0 && !stalled) {
        // The parser reads a little past the end of what it is given: it gets a zero-padded copy.
        const std::size_t chunk = std::min<std::size_t>(size, 1 << 20);
        // Input of 2.5 MiB passes in pieces of 1, 1 and 0.5 MiB; a unit cut by such a border is
        // joined again inside the parser.
        _in.assign(data, data + chunk);
        _in.resize(chunk + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        data += chunk;
        size -= chunk;
        const std::uint8_t* p = _in.data();
        std::size_t left = chunk;
        while (left > 0) {
            std::uint8_t* out = nullptr;
            int out_size = 0;
            int used = av_parser_parse2(_parser, _ctx, &out, &out_size, p, static_cast<int>(left), AV_NOPTS_VALUE,
                                        AV_NOPTS_VALUE, 0);
            if (used < 0) {
                stalled = true;
                break;
            }
            p += used;
            left -= static_cast<std::size_t>(used);
            // No output means the parser kept the bytes and waits for more. The coded size counts
            // whole 16-pixel blocks, hence the allowance below: 1080 lines are coded as 1088,
            // which passes a limit of 1080 + 16.
            if (out_size > 0) {
                // The sequence header's size is known before the picture is decoded: refuse it here.
                if (_parser->width > _max_w || _parser->height > _max_h || _parser->coded_width > _max_w + 16 ||
                    _parser->coded_height > _max_h + 16) {
                    if (++_refused == 1 || _refused % 100 == 0)
                        log_line("h264", "picture of %dx%d refused (limit %dx%d, %ld so far)", _parser->width,
                                 _parser->height, _max_w, _max_h, _refused);
                    continue;
                }
                _pkt->data = out;
                _pkt->size = out_size;
                pictures += _decode(_pkt, on_picture);
            }
            // Without progress this loop would never end, so the rest of this call's data is given
            // up.
            if (used == 0 && out_size == 0) {
                stalled = true;
                break;
            }
        }
    }
    return pictures;
}

int H264Decoder::decode_packet(const std::uint8_t* data, std::size_t size, const PictureFn& on_picture) {
    // Whole packets go through the parser too, so the size check is the same on every path.
    return feed(data, size, on_picture);
}

int H264Decoder::_decode(AVPacket* pkt, const PictureFn& on_picture) {
    auto t0 = std::chrono::steady_clock::now();
    int pictures = 0;
    if (avcodec_send_packet(_ctx, pkt) < 0) {
        ++_refused;
        return 0;
    }
    for (;;) {
        int rc = avcodec_receive_frame(_ctx, _frame);
        if (rc < 0) break;
        int w = _frame->width, h = _frame->height;
        // The pixel cap limits only the area: with limits of 3840x2160, a 2160x3840 picture has
        // the same pixel count and is stopped here by its height.
        if (w <= 0 || h <= 0 || w > _max_w || h > _max_h) {
            ++_refused;
            av_frame_unref(_frame);
            continue;
        }
        _sws = sws_getCachedContext(_sws, w, h, static_cast<AVPixelFormat>(_frame->format), w, h, AV_PIX_FMT_RGBA,
                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (!_sws) {
            av_frame_unref(_frame);
            continue;
        }
        // The scaler may write a little past a row's end: it writes into padded rows of our own.
        if (!_rgba || _rgba->width != w || _rgba->height != h) {
            if (_rgba) av_frame_free(&_rgba);
            _rgba = av_frame_alloc();
            _rgba->format = AV_PIX_FMT_RGBA;
            _rgba->width = w;
            _rgba->height = h;
            if (av_frame_get_buffer(_rgba, 64) < 0) {
                av_frame_free(&_rgba);
                av_frame_unref(_frame);
                continue;
            }
        }
        sws_scale(_sws, _frame->data, _frame->linesize, 0, h, _rgba->data, _rgba->linesize);
        av_frame_unref(_frame);
        Image img;
        img.width = w;
        img.height = h;
        img.rgba.resize(static_cast<size_t>(w) * h * 4);
        // Rows in _rgba may be longer than their pixels: at w = 1000, 4000 bytes are taken from
        // each row and the padding is left behind.
        av_image_copy_plane(img.rgba.data(), w * 4, _rgba->data[0], _rgba->linesize[0], w * 4, h);
        // Measured from the start of this call, so it covers decoding and conversion, and for a
        // second picture also the first one's callback.
        _decode_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++pictures;
        on_picture(std::move(img));
    }
    return pictures;
}

}  // namespace vxr
