/*
 * Decodes one video file at a time on a worker thread and hands timed frames over through a short
 * queue. open() and close() only leave a request and raise _abort; _run() takes the request up,
 * owns the Source and queues what Source::next() yields. take_due() and caught_up() raise the
 * wanted position, which tells the worker when a full queue may move on and when to skip frames.
 * Requests, queue and state flags are guarded by _m, which is released during FFmpeg work, and a
 * token per open keeps frames of an earlier file from being taken for the present one.
 */
#include "platform/media/video_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/os/log.h"

namespace vxr {

const char* const VideoDecoder::DEMUXERS = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi";

void AvFrameFree::operator()(AVFrame* f) const { av_frame_free(&f); }

namespace {

constexpr int MAX_READ_ERRORS = 8;      // consecutive demuxer errors before the file counts as broken
constexpr int MAX_DECODE_ERRORS = 64;   // consecutive packets the decoder refuses
constexpr double BEHIND_SKIP_SEC = 0.1; // decoding this far behind the playback position skips non-reference frames

std::string av_error_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Each part of the name must be listed. Commas around both the list and the part make it match
// whole names only: "mov,mp4" passes, "mov,flv" fails, and an empty name fails because ",," is
// nowhere in the list.
bool is_allowed_demuxer(const char* name) {
    if (!name) return false;
    // An input format's name may list several ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm").
    std::string allowed = std::string(",") + VideoDecoder::DEMUXERS + ",";
    std::string n = name;
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find(',', start);
        if (end == std::string::npos) end = n.size();
        if (allowed.find("," + n.substr(start, end - start) + ",") == std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

// The GPU layout a decoded pixel format uploads as; none for the formats converted on the CPU.
std::optional<FrameLayout> gpu_layout(AVPixelFormat fmt) {
    // The YUVJ formats share a layout with their plain twins; what sets them apart, the full
    // sample range, travels in full_range, set by _deliver().
    switch (fmt) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P: return FrameLayout::YUV420P;
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUVJ422P: return FrameLayout::YUV422P;
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUVJ444P: return FrameLayout::YUV444P;
        case AV_PIX_FMT_YUV420P10LE: return FrameLayout::YUV420P10;
        case AV_PIX_FMT_NV12: return FrameLayout::NV12;
        default: return std::nullopt;
    }
}

}  // namespace

// Halved sizes round up so that an odd last column or row keeps its chroma: 1921x1081 gives
// 961x541 for YUV420P and 961x1081 for YUV422P. Layouts named in neither test keep the full size.
void chroma_size(FrameLayout layout, int width, int height, int* chroma_width, int* chroma_height) {
    const bool half_across = layout == FrameLayout::YUV420P || layout == FrameLayout::YUV422P ||
                             layout == FrameLayout::YUV420P10 || layout == FrameLayout::NV12;
    const bool half_down = layout == FrameLayout::YUV420P || layout == FrameLayout::YUV420P10 ||
                           layout == FrameLayout::NV12;
    *chroma_width = half_across ? (width + 1) / 2 : width;
    *chroma_height = half_down ? (height + 1) / 2 : height;
}

int sample_bits(FrameLayout layout) { return layout == FrameLayout::YUV420P10 ? 10 : 8; }

// One open file: demuxer, decoder, optional swscale, and the loop timeline. Worker thread only.
class VideoDecoder::Source {
public:
    // END comes only when not looping; a looping source rewinds inside next() and goes on with
    // FRAME.
    enum class Step { FRAME, END, ERROR };

    // These FFmpeg calls accept null pointers, so a Source whose _open() gave up half-way is torn
    // down the same way as a complete one.
    ~Source() {
        if (_sws) sws_freeContext(_sws);
        av_packet_free(&_pkt);
        av_frame_free(&_frame);
        avcodec_free_context(&_codec);
        avformat_close_input(&_fmt);
    }

    // Returns null with the reason in `why` on failure. `abort` stays in use by the demuxer's
    // interrupt callback for later reads too, so it must outlive the Source.
    static std::unique_ptr<Source> open(const std::string& name, const std::string& path, const VideoLimits& limits,
                                        int threads, std::atomic<bool>* abort, std::string* why) {
        auto s = std::unique_ptr<Source>(new Source());
        s->_name = name;
        s->_path = path;
        if (!s->_open(path, limits, threads, abort, why)) return nullptr;
        return s;
    }

    const StreamInfo& info() const { return _info; }

    // Decodes the next frame into `out`. `behind`: decoding lags playback, skip what can be skipped.
    Step next(bool loop, bool behind, DecodedFrame* out, std::string* why) {
        // Set anew on each call because the lag comes and goes. Non-reference frames are those no
        // other frame is built from, so skipping them does not damage the pictures that follow.
        _codec->skip_frame = behind ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        for (;;) {
            // Output is asked for before input is given: one packet may yield no frame yet or
            // several, so a packet is read only once the decoder answers EAGAIN.
            int r = avcodec_receive_frame(_codec, _frame);
            if (r == 0) return _deliver(out, why) ? Step::FRAME : Step::ERROR;
            if (r == AVERROR_EOF) {
                if (!loop) return Step::END;
                // A pass without a single frame would otherwise rewind for ever.
                if (_pass_frames == 0) {
                    *why = "no frame decodes";
                    return Step::ERROR;
                }
                if (!_rewind(why)) return Step::ERROR;
                continue;
            }
            if (r != AVERROR(EAGAIN)) {
                *why = "decode: " + av_error_text(r);
                return Step::ERROR;
            }
            if (_eof_sent) {  // a drained decoder that still asks for input: treat as the end
                if (!loop || _pass_frames == 0) {
                    if (_pass_frames == 0) *why = "no frame decodes";
                    return _pass_frames == 0 ? Step::ERROR : Step::END;
                }
                if (!_rewind(why)) return Step::ERROR;
                continue;
            }
            // A packet the decoder would not take yet is still in _pkt, and reading another would
            // overwrite it.
            if (!_pending_packet) {
                r = av_read_frame(_fmt, _pkt);
                // Some demuxers report another error when the data runs out, so the end of the
                // underlying file counts as the end of the packets too.
                if (r == AVERROR_EOF || (r < 0 && _fmt->pb && avio_feof(_fmt->pb))) {
                    if (!_ended_whole(why)) return Step::ERROR;
                    // The null packet starts draining: frames the decoder still holds back, for
                    // reordering or in its threads, come out before it answers AVERROR_EOF.
                    avcodec_send_packet(_codec, nullptr);
                    _eof_sent = true;
                    continue;
                }
                if (r < 0) {
                    if (++_read_errors >= MAX_READ_ERRORS) {
                        *why = "read: " + av_error_text(r);
                        return Step::ERROR;
                    }
                    continue;
                }
                _read_errors = 0;
                if (_pkt->stream_index != _stream) {
                    av_packet_unref(_pkt);
                    continue;
                }
                ++_pass_packets;
                _pending_packet = true;
            }
            r = avcodec_send_packet(_codec, _pkt);
            if (r == AVERROR(EAGAIN)) continue;  // output first; the packet waits
            av_packet_unref(_pkt);
            _pending_packet = false;
            if (r < 0) {
                // Only _deliver() sets this counter back to zero, so up to 63 refused packets
                // between two delivered frames are passed over and the 64th ends the clip.
                if (++_decode_errors >= MAX_DECODE_ERRORS) {
                    *why = "decode: " + av_error_text(r);
                    return Step::ERROR;
                }
            }
        }
    }

private:
    Source() = default;

    // Each false return sets `why` first. Whatever was allocated by then is left to the
    // destructor.
    bool _open(const std::string& path, const VideoLimits& limits, int threads, std::atomic<bool>* abort,
               std::string* why) {
        struct stat st {};
        if (path.empty()) {
            *why = "empty path";
            return false;
        }
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            *why = "not a readable file";
            return false;
        }
        if (st.st_size == 0) {
            *why = "empty file";
            return false;
        }
        // Kept so that _ended_whole() can tell whether the path still names this same file and
        // whether it has shrunk.
        _dev = st.st_dev;
        _ino = st.st_ino;
        _size = st.st_size;
        _fmt = avformat_alloc_context();
        if (!_fmt) {
            *why = "out of memory";
            return false;
        }
        // FFmpeg polls this during its input work and gives up when it returns non-zero, which is
        // how a new open(), close() or the destructor gets the worker out of a long read.
        _fmt->interrupt_callback.callback = [](void* p) -> int {
            return static_cast<std::atomic<bool>*>(p)->load() ? 1 : 0;
        };
        _fmt->interrupt_callback.opaque = abort;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        av_dict_set(&opts, "format_whitelist", DEMUXERS, 0);
        av_dict_set(&opts, "enable_drefs", "0", 0);      // mov: never follow references to other files
        av_dict_set(&opts, "use_absolute_path", "0", 0);
        // "file:" keeps a name with a colon from being read as another protocol.
        const std::string url = "file:" + path;
        int r = avformat_open_input(&_fmt, url.c_str(), nullptr, &opts);
        // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
        // whether the open worked or not.
        av_dict_free(&opts);
        if (r < 0) {
            *why = "not a video: " + av_error_text(r);
            return false;  // avformat_open_input freed the context
        }
        if (!is_allowed_demuxer(_fmt->iformat ? _fmt->iformat->name : nullptr)) {
            *why = std::string("container refused: ") + (_fmt->iformat ? _fmt->iformat->name : "?");
            return false;
        }
        r = avformat_find_stream_info(_fmt, nullptr);
        if (r < 0) {
            *why = "no stream info: " + av_error_text(r);
            return false;
        }
        const AVCodec* dec = nullptr;
        _stream = av_find_best_stream(_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (_stream < 0 || !dec) {
            *why = "no video stream";
            return false;
        }
        for (unsigned i = 0; i < _fmt->nb_streams; ++i)
            if (static_cast<int>(i) != _stream) _fmt->streams[i]->discard = AVDISCARD_ALL;  // audio never opened
        AVStream* vs = _fmt->streams[_stream];
        const AVCodecParameters* par = vs->codecpar;
        // The size the container declares is checked before a decoder is set up for it; _deliver()
        // checks each frame again, since a stream can change size on the way.
        if (!_size_ok(par->width, par->height, limits)) {
            *why = "frame size " + std::to_string(par->width) + "x" + std::to_string(par->height) + " refused";
            return false;
        }
        _codec = avcodec_alloc_context3(dec);
        if (!_codec || avcodec_parameters_to_context(_codec, par) < 0) {
            *why = "decoder set-up failed";
            return false;
        }
        // At least 1, because 0 would let FFmpeg pick the thread count itself.
        _codec->thread_count = std::max(1, threads);
        _codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        _codec->pkt_timebase = vs->time_base;
        r = avcodec_open2(_codec, dec, nullptr);
        if (r < 0) {
            *why = "decoder: " + av_error_text(r);
            return false;
        }
        _frame = av_frame_alloc();
        _pkt = av_packet_alloc();
        if (!_frame || !_pkt) {
            *why = "out of memory";
            return false;
        }
        _limits = limits;
        _tb = av_q2d(vs->time_base);
        // The average rate comes first, then the stream's base rate, then 30. A rate of 1000 or
        // more is not believed either. _frame_dur, taken from the result, spaces out the frames
        // that carry no timestamp.
        double fps = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? av_q2d(vs->avg_frame_rate) : 0.0;
        if (fps <= 0 && vs->r_frame_rate.num > 0 && vs->r_frame_rate.den > 0) fps = av_q2d(vs->r_frame_rate);
        if (!(fps > 0 && fps < 1000)) fps = 30.0;
        _frame_dur = 1.0 / fps;
        _start_ts = vs->start_time;
        int count = vs->nb_frames > 0 && vs->nb_frames < INT32_MAX ? static_cast<int>(vs->nb_frames) : 0;
        // Stored before the estimate below, so that _ended_whole() judges only by a count the
        // container gave; an estimate reaches nothing but _info.
        _indexed_frames = count;
        if (count == 0) {
            // The stream's duration is in its own time base, the container's in AV_TIME_BASE
            // units. For example, 10.01 s at 30 fps is 300.3 and becomes 300 frames.
            double dur = vs->duration != AV_NOPTS_VALUE ? vs->duration * _tb
                         : _fmt->duration != AV_NOPTS_VALUE ? static_cast<double>(_fmt->duration) / AV_TIME_BASE
                                                            : 0.0;
            if (dur > 0 && dur < 1e7) count = static_cast<int>(std::lround(dur * fps));
        }
        _info.width = par->width;
        _info.height = par->height;
        _info.fps = fps;
        _info.frame_count = count;
        _info.codec = dec->name;
        const char* pf = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
        _info.pixel_format = pf ? pf : "?";
        // iformat cannot be null here, as is_allowed_demuxer() refused a null name above.
        _info.container = _fmt->iformat->name;
        return true;
    }

    static bool _size_ok(int w, int h, const VideoLimits& limits) {
        // The product is formed in 64 bits, so that large sides cannot overflow an int and slip
        // under max_pixels.
        return w > 0 && h > 0 && w <= limits.max_width && h <= limits.max_height &&
               std::int64_t{w} * h <= limits.max_pixels;
    }

    // At the end of the demuxer's packets: false with the reason when that end is not the clip's own.
    // A file cut shorter in place since it was opened has lost the rest of the clip; one whose index
    // lists many more frames than were read ends where its data was cut off. A file unlinked or
    // replaced meanwhile is not cut short: the open descriptor still reads the old file whole.
    bool _ended_whole(std::string* why) const {
        struct stat st {};
        // The path is looked up anew and may name another file by now, so device and inode have to
        // match before the size means anything.
        if (::stat(_path.c_str(), &st) == 0 && st.st_dev == _dev && st.st_ino == _ino && st.st_size < _size) {
            *why = "file cut short while playing (" + std::to_string(st.st_size) + " of " + std::to_string(_size) +
                   " bytes left)";
            return false;
        }
        // Only an index's exact count is trusted, and only a shortfall far beyond any rounding.
        if (_indexed_frames > 0 && _pass_packets * 2 < _indexed_frames &&
            (_indexed_frames - _pass_packets) * _frame_dur > 1.0) {
            *why = "data ends at frame " + std::to_string(_pass_packets) + " of " + std::to_string(_indexed_frames);
            return false;
        }
        // With 300 frames indexed at 30 fps and 100 packets read, the test above fails the clip
        // (200 < 300, and 6.7 s are missing). With 10 indexed and 2 read it gets here, as only
        // 0.27 s is missing.
        return true;
    }

    // Goes back to the clip's start for another pass. All per-pass state is cleared, while _index
    // and _loop_offset carry on, so times and frame numbers keep rising over the loops.
    bool _rewind(std::string* why) {
        int r = av_seek_frame(_fmt, _stream, _start_ts != AV_NOPTS_VALUE ? _start_ts : 0, AVSEEK_FLAG_BACKWARD);
        if (r < 0) {
            // Second try without a stream: the target is time 0, and the open limits let the
            // demuxer settle for whatever position it can reach.
            r = avformat_seek_file(_fmt, -1, INT64_MIN, 0, INT64_MAX, 0);
            if (r < 0) {
                *why = "cannot loop: " + av_error_text(r);
                return false;
            }
        }
        // Takes the decoder out of its drained state; without this it would go on answering
        // AVERROR_EOF to the new pass.
        avcodec_flush_buffers(_codec);
        // After a pass that ended at 10.0 s, a frame 0.04 s into the next one gets pts 10.04. Must
        // come before _pass_end is cleared.
        _loop_offset += _pass_end;
        _pass_end = 0.0;
        _pass_last = -1.0;
        _pass_frames = 0;
        _pass_packets = 0;
        _eof_sent = false;
        _pending_packet = false;
        av_packet_unref(_pkt);
        return true;
    }

    bool _deliver(DecodedFrame* out, std::string* why) {
        _decode_errors = 0;
        AVFrame* f = _frame;
        if (!_size_ok(f->width, f->height, _limits)) {
            av_frame_unref(f);
            *why = "frame size refused";
            return false;
        }
        std::int64_t ts = f->best_effort_timestamp;
        double t;
        // Without a timestamp the first frame of a pass stands at 0 and later ones follow at
        // _frame_dur.
        if (ts == AV_NOPTS_VALUE) {
            t = _pass_last < 0 ? 0.0 : _pass_last + _frame_dur;
        } else {
            // When the stream names no start time, the first timestamp seen becomes the zero
            // point, for later passes and for the seek in _rewind() as well.
            if (_start_ts == AV_NOPTS_VALUE) _start_ts = ts;
            t = (ts - _start_ts) * _tb;
        }
        // A time before the start or absurdly far out becomes 0, and the next line then lifts it
        // past the previous frame. With the last frame at 2.00 and a duration of 0.04, a reported
        // 1.96 becomes 2.04.
        if (!(t >= 0) || t > 1e7) t = 0;
        if (_pass_last >= 0 && t <= _pass_last) t = _pass_last + _frame_dur;  // never run backwards
        _pass_last = t;
        _pass_end = std::max(_pass_end, t + _frame_dur);
        ++_pass_frames;

        out->pts = _loop_offset + t;
        // Not reset by a rewind, so index 0 occurs once per opened file; _run() relies on that to
        // report `loaded` once.
        out->index = _index++;
        out->width = f->width;
        out->height = f->height;
        const auto fmt = static_cast<AVPixelFormat>(f->format);
        out->full_range = f->color_range == AVCOL_RANGE_JPEG || fmt == AV_PIX_FMT_YUVJ420P ||
                          fmt == AV_PIX_FMT_YUVJ422P || fmt == AV_PIX_FMT_YUVJ444P;
        switch (f->colorspace) {
            case AVCOL_SPC_BT709: out->matrix = YuvMatrix::BT709; break;
            case AVCOL_SPC_BT470BG:
            case AVCOL_SPC_SMPTE170M:
            case AVCOL_SPC_FCC: out->matrix = YuvMatrix::BT601; break;
            default: out->matrix = f->height >= 720 ? YuvMatrix::BT709 : YuvMatrix::BT601; break;  // untagged: HD is 709
        }
        if (std::optional<FrameLayout> gpu = gpu_layout(fmt)) {
            out->layout = *gpu;
            AVFrame* keep = av_frame_alloc();
            if (!keep) {
                av_frame_unref(f);
                *why = "out of memory";
                return false;
            }
            // Moves the buffer references, not the pixels, and leaves _frame empty for the next
            // receive.
            av_frame_move_ref(keep, f);
            out->frame.reset(keep);
            return true;
        }
        if (!_cpu_logged) {
            _cpu_logged = true;
            const char* name = av_get_pix_fmt_name(fmt);
            log_line("video", "%s: %s: pixel format %s has no GPU conversion; converting it to RGBA on the CPU",
                     _name.c_str(), _path.c_str(), name ? name : "?");
        }
        // Any other pixel format: converted here, off the main thread, to RGBA.
        out->layout = FrameLayout::RGBA;
        // Keeps the present context while size and format stay the same, and otherwise frees it
        // and makes another, so the old pointer must always be replaced by the result.
        _sws = sws_getCachedContext(_sws, f->width, f->height, fmt, f->width, f->height, AV_PIX_FMT_RGBA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!_sws) {
            av_frame_unref(f);
            *why = "no conversion for this pixel format";
            return false;
        }
        // Set for each frame, because the context may be new and the matrix or range may differ
        // from the frame before.
        const int* coeffs = sws_getCoefficients(out->matrix == YuvMatrix::BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(_sws, coeffs, out->full_range ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        // Rows are packed without padding, width x 4 bytes each: 1920x1080 takes 8294400 bytes.
        out->rgba.resize(static_cast<std::size_t>(f->width) * f->height * 4);
        std::uint8_t* dst[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
        int dst_stride[4] = {f->width * 4, 0, 0, 0};
        sws_scale(_sws, f->data, f->linesize, 0, f->height, dst, dst_stride);
        av_frame_unref(f);
        return true;
    }

    AVFormatContext* _fmt = nullptr;
    AVCodecContext* _codec = nullptr;
    AVFrame* _frame = nullptr;
    AVPacket* _pkt = nullptr;
    SwsContext* _sws = nullptr;
    std::string _name, _path;  // for log lines
    bool _cpu_logged = false;  // the CPU conversion was named in the log
    int _stream = -1;
    VideoLimits _limits;
    StreamInfo _info;
    double _tb = 0.0;
    double _frame_dur = 1.0 / 30;
    // In stream time base units, like the packets' timestamps.
    std::int64_t _start_ts = AV_NOPTS_VALUE;
    double _loop_offset = 0.0;  // timeline time at which the present pass began
    double _pass_end = 0.0;     // end of the present pass so far (its last frame's end)
    double _pass_last = -1.0;   // last frame time within the pass
    int _pass_frames = 0;
    int _pass_packets = 0;      // video packets read in the present pass
    int _indexed_frames = 0;    // frames the container's index lists (0: it gives no count)
    dev_t _dev = 0;             // the file as opened
    ino_t _ino = 0;
    off_t _size = 0;
    int _index = 0;
    // Draining has begun: nothing more may be sent to the decoder until _rewind() flushes it.
    bool _eof_sent = false;
    // _pkt holds a video packet the decoder has not taken yet.
    bool _pending_packet = false;
    int _read_errors = 0;
    int _decode_errors = 0;
};

VideoDecoder::VideoDecoder(std::string name, VideoLimits limits, int threads, Callbacks callbacks)
    : _name(std::move(name)), _limits(limits), _threads(threads), _callbacks(std::move(callbacks)) {
    // Started in the body, once all members are built, since _run() uses them at once.
    _thread = std::thread([this] { _run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard<std::mutex> lk(_m);
        // Set under the lock so that the worker cannot miss it between testing its wait condition
        // and going to sleep. _abort cuts short a read in progress, which the join would otherwise
        // wait out.
        _quit = true;
        _abort = true;
    }
    _work_cv.notify_all();
    if (_thread.joinable()) _thread.join();
}

void VideoDecoder::open(std::uint64_t token, const std::string& path) {
    {
        std::lock_guard<std::mutex> lk(_m);
        // A request the worker has not taken up yet is replaced, so only the latest path is
        // opened. open() and close() cancel each other the same way.
        _req_open = OpenRequest{token, path};
        _req_close = false;
        // Takes effect at once: from here take_due() answers nothing for the old token, even
        // though the worker may still be inside the old file.
        _requested_token = token;
        _abort = true;
        _queue.clear();
        _ended = _failed = false;
        _newest_pts = -1.0;
        _target_pos = 0.0;
    }
    _work_cv.notify_all();
}

void VideoDecoder::close() {
    {
        std::lock_guard<std::mutex> lk(_m);
        _req_open.reset();
        _req_close = true;
        // Token 0 stands for no file requested.
        _requested_token = 0;
        _abort = true;
        _queue.clear();
        _newest_pts = -1.0;
    }
    _work_cv.notify_all();
}

void VideoDecoder::set_loop(bool loop) {
    {
        std::lock_guard<std::mutex> lk(_m);
        // The worker copies this before each decode, so a change counts from its next step.
        _loop = loop;
    }
    _work_cv.notify_all();
}

bool VideoDecoder::_can_decode_locked() const {
    if (!_has_source || _ended || _failed) return false;
    if (static_cast<int>(_queue.size()) < QUEUE_FRAMES) return true;
    // Full: go on only when the oldest frame can never be shown (a later one is already due).
    return _queue.size() >= 2 && _queue[1]->pts <= _target_pos;
}

void VideoDecoder::_push_locked(std::unique_ptr<DecodedFrame> frame) {
    while (static_cast<int>(_queue.size()) >= QUEUE_FRAMES) _queue.pop_front();
    // Tells how far decoding has got, and stays when the frame is taken or dropped.
    _newest_pts = std::max(_newest_pts, frame->pts);
    _queue.push_back(std::move(frame));
}

void VideoDecoder::_run() {
    std::unique_ptr<Source> src;
    std::unique_lock<std::mutex> lk(_m);
    for (;;) {
        _work_cv.wait(lk, [&] { return _quit || _req_open || _req_close || _can_decode_locked(); });
        if (_quit) break;
        // Requests go before decoding, and a close or open that came during a step is met here on
        // the next round.
        if (_req_close || _req_open) {
            std::optional<OpenRequest> req = std::move(_req_open);
            _req_open.reset();
            _req_close = false;
            _has_source = false;
            // Lowered while the lock is held, so a request arriving after this raises it again and
            // interrupts the open below.
            _abort = false;
            _decoding = true;
            lk.unlock();
            // The old file is closed without the lock, so that callers are not held up by it.
            src.reset();
            std::unique_ptr<Source> fresh;
            std::string why;
            if (req) fresh = Source::open(_name, req->path, _limits, _threads, &_abort, &why);
            lk.lock();
            _decoding = false;
            if (!req || _quit || _req_open || _req_close) continue;  // superseded while opening
            // Set only once the open has an outcome; until then finished() and caught_up() answer
            // false for the new token.
            _active_token = req->token;
            if (!fresh) {
                _failed = true;
                // Answered under the lock, so that whoever sees the decoder finished finds the answer
                // already in the MainQueue. The callback only posts, never takes this lock.
                if (_callbacks.failed) _callbacks.failed(req->token, why);
                _frame_cv.notify_all();
                continue;
            }
            src = std::move(fresh);
            _has_source = true;
            continue;
        }
        // Decode one frame.
        const bool loop = _loop;
        // With the newest frame at 5.0 and the wanted position at 5.2, 5.1 < 5.2 and frames are
        // skipped; at 5.05 they are not. Before the first frame _newest_pts is negative and
        // nothing is skipped.
        const bool behind = _newest_pts >= 0 && _newest_pts + BEHIND_SKIP_SEC < _target_pos;
        const std::uint64_t token = _active_token;
        _decoding = true;
        lk.unlock();
        auto frame = std::make_unique<DecodedFrame>();
        std::string why;
        Source::Step step = src->next(loop, behind, frame.get(), &why);
        lk.lock();
        _decoding = false;
        // An error caused by the raised _abort ends here too, so it is not reported as a failure
        // of the file.
        if (_quit || _req_open || _req_close) continue;  // superseded: the frame is dropped
        if (step == Source::Step::FRAME) {
            frame->token = token;
            // `loaded` waits for a first decoded frame, which is in the queue by then, rather than
            // for the mere opening of the file.
            const bool first = frame->index == 0;
            _push_locked(std::move(frame));
            if (first && _callbacks.loaded) _callbacks.loaded(token, src->info());
            _frame_cv.notify_all();
        } else if (step == Source::Step::END) {
            // Stops further decoding, while frames already queued can still be taken.
            _ended = true;
            _frame_cv.notify_all();
        } else {
            _failed = true;
            // Cleared before the lock is dropped, as the source is destroyed outside it.
            _has_source = false;
            if (_callbacks.failed) _callbacks.failed(token, why);
            _frame_cv.notify_all();
            lk.unlock();
            src.reset();
            lk.lock();
        }
    }
    lk.unlock();
    src.reset();
}

// With `first`, the oldest frame whatever its time; otherwise the latest one due, dropping those
// before it: of 1.00, 1.04 and 1.08 at pos 1.05 it returns 1.04 and leaves 1.08. Null means
// nothing is due yet or the token is outdated.
std::unique_ptr<DecodedFrame> VideoDecoder::take_due(std::uint64_t token, double pos, bool first) {
    std::unique_ptr<DecodedFrame> due;
    {
        std::lock_guard<std::mutex> lk(_m);
        if (token != _requested_token) return nullptr;
        // Only rises during one open, and open() sets it back to 0.
        _target_pos = std::max(_target_pos, pos);
        while (!_queue.empty() && _queue.front()->token != token) _queue.pop_front();
        if (first) {
            if (!_queue.empty()) {
                due = std::move(_queue.front());
                _queue.pop_front();
            }
        } else {
            while (!_queue.empty() && _queue.front()->pts <= pos) {
                due = std::move(_queue.front());
                _queue.pop_front();
            }
        }
    }
    // Room in the queue or a later position may let the worker go on.
    _work_cv.notify_all();
    return due;
}

double VideoDecoder::newest_pts(std::uint64_t token) const {
    std::lock_guard<std::mutex> lk(_m);
    return token == _requested_token ? _newest_pts : -1.0;
}

bool VideoDecoder::finished(std::uint64_t token) const {
    std::lock_guard<std::mutex> lk(_m);
    // True once decoding is over for good, by end or failure, even if frames are still waiting in
    // the queue.
    return token == _requested_token && token == _active_token && !_req_open && (_ended || _failed);
}

bool VideoDecoder::_caught_up_locked(std::uint64_t token, double pos, bool first) const {
    if (token != _requested_token) return true;  // superseded: nothing to wait for
    if (_req_open || _active_token != token) return false;
    if (_ended || _failed) return true;
    for (const auto& f : _queue) {
        if (f->token != token) continue;
        // Times rise along the queue, so a frame later than pos proves that nothing due at pos is
        // still to be decoded.
        if (first || f->pts > pos) return true;
    }
    return false;
}

bool VideoDecoder::caught_up(std::uint64_t token, double pos, bool first) {
    bool ok;
    {
        std::lock_guard<std::mutex> lk(_m);
        // Asking raises the wanted position as well, so repeated calls without taking frames still
        // move the worker towards pos.
        _target_pos = std::max(_target_pos, pos);
        ok = _caught_up_locked(token, pos, first);
    }
    _work_cv.notify_all();
    return ok;
}

bool VideoDecoder::wait_caught_up(std::uint64_t token, double pos, bool first, int timeout_ms) {
    std::unique_lock<std::mutex> lk(_m);
    _target_pos = std::max(_target_pos, pos);
    _work_cv.notify_all();
    // The wait releases _m, which the worker needs to queue frames. A negative timeout counts as
    // 0, and on a timeout the result is the condition's state at that moment.
    return _frame_cv.wait_for(lk, std::chrono::milliseconds(std::max(0, timeout_ms)),
                              [&] { return _caught_up_locked(token, pos, first); });
}

}  // namespace vxr
