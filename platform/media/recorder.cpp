#include "platform/media/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/os/log.h"

namespace vxr {

namespace fs = std::filesystem;

long long statvfs_free_mb(const std::string& folder) {
    struct statvfs s {};
    if (folder.empty() || statvfs(folder.c_str(), &s) != 0) return -1;
    return static_cast<long long>(static_cast<unsigned long long>(s.f_bavail) * s.f_frsize / (1024ull * 1024ull));
}

std::int64_t Recorder::now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

std::string av_text(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

std::string local_stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// One segment's file: its muxer over a descriptor of our own (so a failed write is seen and counted).
struct Segment {
    int index = 0;
    std::string path;
    int fd = -1;
    long long written = 0;
    long long fail_after = -1;
    AVFormatContext* oc = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    bool header = false;
    bool had_audio = false;
    bool failed = false;
    int write_errno = 0;
    std::atomic<long long>* bytes_total = nullptr;

    ~Segment() {
        if (oc) {
            if (oc->pb) {
                av_freep(&oc->pb->buffer);
                avio_context_free(&oc->pb);
            }
            avformat_free_context(oc);
        }
        if (fd >= 0) ::close(fd);
    }
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int write_cb(void* opaque, const std::uint8_t* buf, int size) {
#else
int write_cb(void* opaque, std::uint8_t* buf, int size) {
#endif
    auto* s = static_cast<Segment*>(opaque);
    if (s->fail_after >= 0 && s->written + size > s->fail_after) {
        s->failed = true;
        s->write_errno = ENOSPC;
        return AVERROR(ENOSPC);
    }
    int done = 0;
    while (done < size) {
        ssize_t n = ::write(s->fd, buf + done, static_cast<std::size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            s->failed = true;
            s->write_errno = errno;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    s->written += size;
    if (s->bytes_total) *s->bytes_total += size;
    return size;
}

std::int64_t seek_cb(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<Segment*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return fstat(s->fd, &st) == 0 ? st.st_size : -1;
    }
    off_t r = ::lseek(s->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : r;
}

}  // namespace

struct Recorder::Take {
    RecorderConfig c;
    RecorderOptions o;
    std::string base;  // folder/rec_<stamp>
    std::int64_t start_us = 0;  // the take's start: both streams start there

    struct Frame {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        std::int64_t t = 0;
    };
    struct Block {
        std::vector<float> lr;
        int frames = 0, pad = 0;
        std::int64_t t = 0;
    };

    mutable std::mutex m;
    std::condition_variable cv;
    bool quit = false;
    std::deque<Frame> video;
    std::deque<Block> audio;
    std::string error;
    std::vector<std::string> files;

    std::atomic<long long> frames_encoded{0}, dropped{0}, blocks_in{0}, audio_frames_encoded{0}, bytes{0};
    std::atomic<bool> ended{false};
    std::thread worker;

    // Worker only.
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVFrame* vframe = nullptr;
    AVFrame* aframe = nullptr;
    AVPacket* pkt = nullptr;
    SwsContext* sws = nullptr;
    std::deque<std::unique_ptr<Segment>> segs;  // open, oldest first
    int next_seg = 0;                            // index of the next segment to open
    int encode_seg = 0;                          // the segment new frames are encoded for
    std::int64_t seg_ms = 0;
    std::int64_t last_vpts = -1;  // ms
    std::int64_t next_key_ms = 0;
    std::vector<float> fl, fr;    // sound waiting for a whole AAC frame
    std::int64_t fifo_pos = 0;    // absolute sample position of fl[0]
    bool audio_anchored = false;
    double drift_avg = 0.0;       // samples the sound runs ahead of its arrival times, smoothed
    std::int64_t audio_pts = 0;   // samples encoded so far
    std::int64_t last_free_check = 0;

    ~Take() {
        if (venc) avcodec_free_context(&venc);
        if (aenc) avcodec_free_context(&aenc);
        if (vframe) av_frame_free(&vframe);
        if (aframe) av_frame_free(&aframe);
        if (pkt) av_packet_free(&pkt);
        if (sws) sws_freeContext(sws);
    }

    void fail(const std::string& e) {
        std::lock_guard<std::mutex> lock(m);
        if (error.empty()) error = e;
    }
    bool failed() const {
        std::lock_guard<std::mutex> lock(m);
        return !error.empty();
    }

    bool open_encoders(std::string* refusal);
    Segment* open_segment(int index);
    void close_segment(Segment& s);
    Segment* segment_for(int index);
    bool write(AVCodecContext* enc, bool is_video);
    void encode_frame(const Frame& f);
    void add_audio(const Block& b);
    void encode_audio(bool flush);
    void finish();
    void finish_encoders();
    void run();
    void retire_old_segments();
};

bool Recorder::Take::open_encoders(std::string* refusal) {
    const AVCodec* vc = avcodec_find_encoder_by_name("libx264");
    if (!vc) return *refusal = "no-encoder", false;
    venc = avcodec_alloc_context3(vc);
    venc->width = c.width;
    venc->height = c.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = {1, 1000};  // capture times in ms: a variable rate up to fps
    venc->framerate = {c.fps, 1};
    venc->bit_rate = static_cast<std::int64_t>(c.video_kbps) * 1000;
    venc->rc_max_rate = venc->bit_rate;
    venc->rc_buffer_size = static_cast<int>(venc->bit_rate);
    venc->gop_size = c.fps * 2;
    venc->max_b_frames = 0;  // packets in capture order, so each is routed to its segment by its time
    venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(venc->priv_data, "preset", o.preset.c_str(), 0);
    av_opt_set(venc->priv_data, "forced-idr", "1", 0);
    // No look-ahead and no frame threads: each frame's packet leaves the encoder as the frame goes in,
    // so a fragment is whole once the next second's key frame arrives, at any frame rate.
    av_opt_set(venc->priv_data, "tune", "zerolatency", 0);
    if (int r = avcodec_open2(venc, vc, nullptr); r < 0) return *refusal = "no-encoder", false;
    vframe = av_frame_alloc();
    vframe->format = AV_PIX_FMT_YUV420P;
    vframe->width = c.width;
    vframe->height = c.height;
    if (av_frame_get_buffer(vframe, 0) < 0) return *refusal = "no-encoder", false;
    if (c.sound) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!ac) return *refusal = "no-encoder", false;
        aenc = avcodec_alloc_context3(ac);
        aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        aenc->sample_rate = c.sample_rate;
        av_channel_layout_default(&aenc->ch_layout, 2);
        aenc->bit_rate = static_cast<std::int64_t>(c.audio_kbps) * 1000;
        aenc->time_base = {1, c.sample_rate};
        aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(aenc, ac, nullptr) < 0) return *refusal = "no-encoder", false;
        aframe = av_frame_alloc();
    }
    pkt = av_packet_alloc();
    seg_ms = static_cast<std::int64_t>(c.segment_sec) * 1000;
    return true;
}

Segment* Recorder::Take::open_segment(int index) {
    auto s = std::make_unique<Segment>();
    s->index = index;
    char name[24];
    std::snprintf(name, sizeof name, "_%02d.mp4", index + 1);
    s->path = base + name;
    s->fail_after = o.fail_writes_after;
    s->bytes_total = &bytes;
    s->fd = ::open(s->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s->fd < 0) {
        fail(std::string("write: ") + std::strerror(errno));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        files.push_back(s->path);
    }
    if (avformat_alloc_output_context2(&s->oc, nullptr, "mp4", nullptr) < 0 || !s->oc) {
        fail("write: no mp4 muxer");
        return nullptr;
    }
    const int buf_size = 1 << 16;
    auto* buf = static_cast<unsigned char*>(av_malloc(buf_size));
    s->oc->pb = avio_alloc_context(buf, buf_size, 1, s.get(), nullptr, write_cb, seek_cb);
    s->oc->flags |= AVFMT_FLAG_CUSTOM_IO;
    s->vs = avformat_new_stream(s->oc, nullptr);
    avcodec_parameters_from_context(s->vs->codecpar, venc);
    s->vs->time_base = venc->time_base;
    if (aenc) {
        s->as = avformat_new_stream(s->oc, nullptr);
        avcodec_parameters_from_context(s->as->codecpar, aenc);
        s->as->time_base = aenc->time_base;
    }
    AVDictionary* opts = nullptr;
    // Fragments at every key frame: what reached the disk plays even without the closing index. Each
    // fragment goes to the file as the muxer closes it, not when the write buffer happens to fill, so a
    // kill loses at most the fragment in progress.
    av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    s->oc->flush_packets = 1;
    int r = avformat_write_header(s->oc, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        fail("write: " + av_text(r));
        return nullptr;
    }
    s->header = true;
    segs.push_back(std::move(s));
    next_seg = index + 1;
    return segs.back().get();
}

void Recorder::Take::close_segment(Segment& s) {
    if (!s.oc || !s.header) return;
    s.header = false;
    int r = av_write_trailer(s.oc);
    if (s.oc->pb) avio_flush(s.oc->pb);
    if (r < 0 && !s.failed) fail("write: " + av_text(r));
    if (s.fd >= 0) {
        if (::fsync(s.fd) != 0 && !s.failed) fail(std::string("write: ") + std::strerror(errno));
    }
}

Segment* Recorder::Take::segment_for(int index) {
    for (auto& s : segs)
        if (s->index == index) return s.get();
    if (index < next_seg) return nullptr;  // already closed: a straggler
    return open_segment(index);
}

// Closes segments that both streams have left.
void Recorder::Take::retire_old_segments() {
    while (segs.size() > 1) {
        Segment& old = *segs.front();
        Segment& next = *segs[1];
        if (aenc && !next.had_audio) return;
        close_segment(old);
        segs.pop_front();
    }
}

bool Recorder::Take::write(AVCodecContext* enc, bool is_video) {
    for (;;) {
        int r = avcodec_receive_packet(enc, pkt);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return fail("encoder: " + av_text(r)), false;
        // The segment from the packet's time since the take's start.
        const std::int64_t ms = is_video ? pkt->pts : av_rescale(pkt->pts, 1000, c.sample_rate);
        int index = seg_ms > 0 && ms > 0 ? static_cast<int>(ms / seg_ms) : 0;
        if (is_video) index = std::max(index, segs.empty() ? 0 : segs.back()->index);
        Segment* s = segment_for(index);
        if (!s) {
            av_packet_unref(pkt);
            if (failed()) return false;
            continue;
        }
        AVStream* st = is_video ? s->vs : s->as;
        const std::int64_t shift = is_video ? index * seg_ms : av_rescale(index * seg_ms, c.sample_rate, 1000);
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= shift;
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (!is_video) s->had_audio = true;
        r = av_interleaved_write_frame(s->oc, pkt);
        av_packet_unref(pkt);
        if (r < 0 || s->failed) {
            fail(s->failed ? std::string("write: ") + std::strerror(s->write_errno) : "write: " + av_text(r));
            return false;
        }
        retire_old_segments();
    }
}

void Recorder::Take::encode_frame(const Frame& f) {
    // The first picture stands from the take's start; the rest at their capture times.
    std::int64_t pts = last_vpts < 0 ? 0 : (f.t - start_us) / 1000;
    if (pts <= last_vpts) return;  // two frames in one millisecond: the first stands
    if (av_frame_make_writable(vframe) < 0) return fail("encoder: frame buffer");
    sws = sws_getCachedContext(sws, f.w, f.h, AV_PIX_FMT_RGBA, c.width, c.height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return fail("encoder: no scaler");
    const std::uint8_t* src[1] = {f.rgba.data()};
    const int stride[1] = {f.w * 4};
    sws_scale(sws, src, stride, 0, f.h, vframe->data, vframe->linesize);
    vframe->pts = pts;
    vframe->pict_type = AV_PICTURE_TYPE_NONE;
    const int seg = seg_ms > 0 ? static_cast<int>(pts / seg_ms) : 0;
    if (pts >= next_key_ms || seg != encode_seg) {
        vframe->pict_type = AV_PICTURE_TYPE_I;  // a fragment starts here; a new segment starts with it
        next_key_ms = pts + static_cast<std::int64_t>(KEY_EVERY_SEC * 1000);
        encode_seg = seg;
    }
    last_vpts = pts;
    if (int r = avcodec_send_frame(venc, vframe); r < 0) return fail("encoder: " + av_text(r));
    ++frames_encoded;
    write(venc, true);
}

void Recorder::Take::add_audio(const Block& b) {
    if (!aenc) return;
    if (!audio_anchored) {
        // The block's first sample, on the take's time line: its arrival less its own length.
        const double start_sec = (b.t - start_us) / 1e6 - static_cast<double>(b.frames) / c.sample_rate;
        fifo_pos = static_cast<std::int64_t>(std::llround(start_sec * c.sample_rate)) - b.pad;
        audio_anchored = true;
        if (fifo_pos > 0) {  // a late start: silence up to it
            fl.assign(static_cast<std::size_t>(fifo_pos), 0.0f);
            fr.assign(static_cast<std::size_t>(fifo_pos), 0.0f);
            fifo_pos = 0;
        }
    }
    // The capture's clock may run a little fast or slow against the take's: where the sound has drifted
    // from its arrival times by more than MAX_DRIFT_SEC, it is put back on them (samples skipped, or
    // silence), so a long take stays in step.
    std::int64_t pad = b.pad;
    int skip = 0;
    {
        const double expected = (b.t - start_us) / 1e6 * c.sample_rate - b.frames;
        const std::int64_t have = fifo_pos + static_cast<std::int64_t>(fl.size()) + pad;
        // Arrival times jitter by the capture's own buffering: the drift is followed smoothed.
        drift_avg += (static_cast<double>(have) - expected - drift_avg) * 0.1;
        const double drift = drift_avg;
        const double max = MAX_DRIFT_SEC * c.sample_rate;
        if (std::fabs(drift) > max) drift_avg = 0.0;
        if (drift > max) {
            std::int64_t excess = static_cast<std::int64_t>(drift);
            const std::int64_t from_pad = std::min(pad, excess);
            pad -= from_pad;
            excess -= from_pad;
            skip = static_cast<int>(std::min<std::int64_t>(excess, b.frames));
        } else if (drift < -max) {
            pad += static_cast<std::int64_t>(-drift);
        }
    }
    // Pad frames are silence of their length; then the block.
    fl.insert(fl.end(), static_cast<std::size_t>(pad), 0.0f);
    fr.insert(fr.end(), static_cast<std::size_t>(pad), 0.0f);
    for (int i = skip; i < b.frames; ++i) {
        fl.push_back(b.lr[static_cast<std::size_t>(2 * i)]);
        fr.push_back(b.lr[static_cast<std::size_t>(2 * i + 1)]);
    }
    // Sound from before the take's start is dropped.
    if (fifo_pos < 0) {
        const std::size_t drop = std::min<std::size_t>(fl.size(), static_cast<std::size_t>(-fifo_pos));
        fl.erase(fl.begin(), fl.begin() + static_cast<long>(drop));
        fr.erase(fr.begin(), fr.begin() + static_cast<long>(drop));
        fifo_pos += static_cast<std::int64_t>(drop);
    }
    encode_audio(false);
}

void Recorder::Take::encode_audio(bool flush) {
    if (!aenc || fifo_pos < 0) return;
    const int n = aenc->frame_size > 0 ? aenc->frame_size : 1024;
    const bool small_last = aenc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    while (static_cast<int>(fl.size()) >= n || (flush && !fl.empty())) {
        int take = std::min<int>(n, static_cast<int>(fl.size()));
        av_frame_unref(aframe);
        aframe->format = AV_SAMPLE_FMT_FLTP;
        aframe->sample_rate = c.sample_rate;
        av_channel_layout_default(&aframe->ch_layout, 2);
        aframe->nb_samples = take < n && !small_last ? n : take;
        if (av_frame_get_buffer(aframe, 0) < 0) return fail("encoder: sound buffer");
        auto* l = reinterpret_cast<float*>(aframe->data[0]);
        auto* r = reinterpret_cast<float*>(aframe->data[1]);
        std::fill(l, l + aframe->nb_samples, 0.0f);
        std::fill(r, r + aframe->nb_samples, 0.0f);
        std::copy(fl.begin(), fl.begin() + take, l);
        std::copy(fr.begin(), fr.begin() + take, r);
        fl.erase(fl.begin(), fl.begin() + take);
        fr.erase(fr.begin(), fr.begin() + take);
        aframe->pts = audio_pts;
        audio_pts += aframe->nb_samples;
        fifo_pos += take;
        if (int e = avcodec_send_frame(aenc, aframe); e < 0) return fail("encoder: " + av_text(e));
        audio_frames_encoded += aframe->nb_samples;
        if (!write(aenc, false)) return;
    }
}

void Recorder::Take::finish() {
    // What the encoders still hold goes out too, unless the files cannot be written any more (the
    // reserve reached still leaves room for it).
    const std::string e = [&] {
        std::lock_guard<std::mutex> lock(m);
        return error;
    }();
    if (e.empty() || e == "disk-full") {
        {
            std::lock_guard<std::mutex> lock(m);
            error.clear();
        }
        finish_encoders();
        if (!e.empty()) fail(e);
    }
    // Every open file gets its end, also after an error: the fragments before it stay playable.
    for (auto& s : segs) close_segment(*s);
    segs.clear();
}

void Recorder::Take::finish_encoders() {
    {
        if (aenc) {
            encode_audio(true);
            avcodec_send_frame(aenc, nullptr);
            write(aenc, false);
        }
        avcodec_send_frame(venc, nullptr);
        write(venc, true);
    }
}

void Recorder::Take::run() {
    if (!open_segment(0)) {
        ended = true;
        return;
    }
    last_free_check = Recorder::now_us();
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return quit || !video.empty() || !audio.empty(); });
        std::deque<Frame> frames;
        std::deque<Block> blocks;
        frames.swap(video);
        blocks.swap(audio);
        const bool stopping = quit;
        lock.unlock();
        // Pictures first: the first one fixes the take's start, which places the sound.
        for (const Frame& f : frames) {
            if (failed()) break;
            encode_frame(f);
        }
        for (const Block& b : blocks) {
            if (failed()) break;
            add_audio(b);
        }
        const std::int64_t now = Recorder::now_us();
        if (!failed() && now - last_free_check >= static_cast<std::int64_t>(o.free_check_sec * 1e6)) {
            last_free_check = now;
            const long long free = o.free_mb(c.folder);
            if (free >= 0 && free <= c.reserve_mb) {
                log_line("rec", "free space %lld MB reached the %d MB reserve: closing the take", free, c.reserve_mb);
                fail("disk-full");
            }
        }
        if (stopping || failed()) break;
        lock.lock();
    }
    finish();
    ended = true;
}

Recorder::Recorder(RecorderOptions options) : _o(std::move(options)) {
    if (!_o.free_mb) _o.free_mb = statvfs_free_mb;
}

Recorder::~Recorder() {
    if (_running) stop("user");
}

std::string Recorder::start(const RecorderConfig& config) {
    if (_running) return "busy";
    RecorderConfig c = config;
    if (c.width <= 0 || c.height <= 0 || c.width > 4096 || c.height > 4096) return "bad-size";
    c.width &= ~1;  // 4:2:0 needs even sizes
    c.height &= ~1;
    if (c.width < 2 || c.height < 2) return "bad-size";
    if (c.mime != "video/avc") return "bad-format";
    if (c.fps <= 0 || c.fps > 240 || c.video_kbps <= 0 || c.segment_sec <= 0 || c.reserve_mb < 0) return "bad-format";
    if (c.sound && (c.sample_rate < 8000 || c.sample_rate > 192000 || c.audio_kbps <= 0)) return "bad-format";
    std::error_code ec;
    if (c.folder.empty()) return "bad-folder";
    fs::create_directories(c.folder, ec);
    if (!fs::is_directory(c.folder, ec)) return "bad-folder";
    const long long free = _o.free_mb(c.folder);
    if (free >= 0 && free <= c.reserve_mb) return "no-space";

    auto take = std::make_unique<Take>();
    take->c = c;
    take->o = _o;
    take->base = (fs::path(c.folder) / ("rec_" + local_stamp())).string();
    // A second take within the same second gets a name of its own.
    for (int n = 2; fs::exists(take->base + "_01.mp4", ec); ++n)
        take->base = (fs::path(c.folder) / ("rec_" + local_stamp() + "-" + std::to_string(n))).string();
    std::string refusal;
    if (!take->open_encoders(&refusal)) return refusal;
    take->start_us = now_us();
    const std::string first = take->base + "_01.mp4";
    Take* t = take.get();
    take->worker = std::thread([t] { t->run(); });
    _take = std::move(take);
    _running = true;
    _last_frame_us = 0;
    _frame_gap_us = static_cast<std::int64_t>(1e6 / c.fps * 0.9);  // a little slack for a jittery loop
    log_line("rec", "take started: %dx%d %d kbps, segments of %d s, sound %s -> %s", c.width, c.height, c.video_kbps,
             c.segment_sec, c.sound ? "on" : "off", first.c_str());
    return "ok:" + first;
}

bool Recorder::wants_frame(std::int64_t t_us) const {
    return _running && !_take->ended && (_last_frame_us == 0 || t_us - _last_frame_us >= _frame_gap_us);
}

void Recorder::push_video(std::vector<std::uint8_t> rgba, int width, int height, std::int64_t t_us) {
    if (!_running || _take->ended || width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * height * 4)
        return;
    _last_frame_us = t_us;
    {
        std::lock_guard<std::mutex> lock(_take->m);
        if (static_cast<int>(_take->video.size()) >= VIDEO_QUEUE) {
            _take->video.pop_front();
            ++_take->dropped;
        }
        _take->video.push_back({std::move(rgba), width, height, t_us});
    }
    _take->cv.notify_one();
}

void Recorder::push_audio(const std::uint8_t* pcm, std::size_t bytes, int frames, int pad_frames, std::int64_t t_us) {
    if (!_running || _take->ended || !_take->c.sound || frames < 0 || pad_frames < 0) return;
    if (bytes < static_cast<std::size_t>(frames) * 8) return;
    Take::Block b;
    b.lr.resize(static_cast<std::size_t>(frames) * 2);
    std::memcpy(b.lr.data(), pcm, b.lr.size() * sizeof(float));
    b.frames = frames;
    // A gap longer than a second is not bridged with silence: that would only grow the file.
    b.pad = std::min(pad_frames, _take->c.sample_rate);
    b.t = t_us;
    ++_take->blocks_in;
    {
        std::lock_guard<std::mutex> lock(_take->m);
        if (static_cast<int>(_take->audio.size()) >= AUDIO_QUEUE) {
            _take->audio.pop_front();
            ++_take->dropped;
        }
        _take->audio.push_back(std::move(b));
    }
    _take->cv.notify_one();
}

std::string Recorder::stop(const std::string& reason) {
    if (!_running) return "";
    {
        std::lock_guard<std::mutex> lock(_take->m);
        _take->quit = true;
    }
    _take->cv.notify_one();
    if (_take->worker.joinable()) _take->worker.join();
    _running = false;
    const double secs = (now_us() - _take->start_us) / 1e6;
    std::vector<std::string> files = this->files();
    long long size = 0;
    std::error_code ec;
    for (const std::string& f : files) {
        auto n = fs::file_size(f, ec);
        if (!ec) size += static_cast<long long>(n);
    }
    char buf[512];
    std::snprintf(buf, sizeof buf, "saved %zu file(s), %.0f s, %.1f MB (%s) -> %s", files.size(), secs,
                  size / 1048576.0, reason.c_str(), files.empty() ? "" : files.front().c_str());
    const std::string err = error();
    if (!err.empty() && err != reason) return std::string(buf) + "; " + err;
    return buf;
}

std::string Recorder::stats() const {
    if (!_take) return "rec|0|0|0|0|0||0";
    const Take& t = *_take;
    const double elapsed = (_running ? now_us() - t.start_us : 0) / 1e6;
    const double bps = elapsed > 0.5 ? t.bytes / elapsed : 0.0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "rec|%.2f|%lld|%.0f|%lld|%lld|", elapsed, t.frames_encoded.load(), bps,
                  t.blocks_in.load(), t.dropped.load());
    // The error field cannot hold the separator.
    std::string err = error();
    std::replace(err.begin(), err.end(), '|', '/');
    return std::string(buf) + err + "|" + std::to_string(t.audio_frames_encoded.load());
}

std::vector<std::string> Recorder::files() const {
    if (!_take) return {};
    std::lock_guard<std::mutex> lock(_take->m);
    return _take->files;
}

std::string Recorder::error() const {
    if (!_take) return "";
    std::lock_guard<std::mutex> lock(_take->m);
    return _take->error;
}

}  // namespace vxr
