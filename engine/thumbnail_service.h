#pragma once
// ThumbnailService: a small picture per clip, read from its thumbnail file (a lossless WebP, 256x144,
// in the library's thumbnails folder, named by clip id) or made once from the clip's first frame.
// Does: a load queue and a generation queue; per frame at most LOAD_PER_FRAME file loads, stopping after
// LOAD_BUDGET_MS; one generation at a time, begun only after a frame of at most SLOW_FRAME_SEC, or where
// frames never get that short (a software renderer) at the first frame after SHORT_FRAME_WAIT_SEC of
// frame time or SHORT_FRAME_WAIT_FRAMES frames without one, through the offscreen target "ThumbExtractor"
// holding a video player (cover-cropped, looping off, auto-play off); the picture copied into a pixel
// buffer once drawn and taken from it a frame or two later (the frame never waits for the GPU), then
// encoded and saved on a worker thread and announced when the worker's result comes back through the
// MainQueue (dropped once the service has gone). An id stays pending until its save has come back, so a
// request meanwhile does not make it twice. A generation whose clip does not answer within
// GEN_TIMEOUT_SEC of frame time, or that fails to open, is dropped with a log line so that one bad clip
// never holds up the rest; it is tried again at its next request. Keeps no pictures in memory.
// Does not: expire files, or know the clip grid. Main thread only (the worker touches no member);
// process() once a frame.
//
//   ThumbnailService thumbs({.library = &library, .storage = &storage, .gfx = &gfx, .queue = &queue,
//                            .clock = &clock});
//   thumbs.thumbnail_ready.connect([&](const ClipId& id, std::shared_ptr<Texture> tex) { ... });
//   thumbs.request(id);
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "core/clip_id.h"
#include "core/storage.h"
#include "engine/clip_library.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/media/video_player.h"
#include "platform/os/worker.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

struct ThumbnailOptions {
    ClipLibrary* library = nullptr;  // not owned; required
    Storage* storage = nullptr;      // required
    GfxDevice* gfx = nullptr;        // required
    MainQueue* queue = nullptr;      // required
    const Clock* clock = nullptr;    // measures the load budget and plays the extractor; required
    // Where pictures are encoded and saved; null: a worker of the service's own.
    Worker* worker = nullptr;
};

class ThumbnailService {
public:
    static constexpr int EXTRACT_WIDTH = 256;   // px
    static constexpr int EXTRACT_HEIGHT = 144;  // px
    static constexpr int LOAD_PER_FRAME = 3;    // count of thumbnail files loaded in one frame at most
    static constexpr double LOAD_BUDGET_MS = 5.0;
    static constexpr double SLOW_FRAME_SEC = 0.02;
    // Frame time, or frames, without a frame of at most SLOW_FRAME_SEC after which a generation starts anyway.
    static constexpr double SHORT_FRAME_WAIT_SEC = 1.0;
    static constexpr int SHORT_FRAME_WAIT_FRAMES = 30;
    static constexpr double GEN_TIMEOUT_SEC = 10.0;

    explicit ThumbnailService(ThumbnailOptions options);
    ~ThumbnailService();
    ThumbnailService(const ThumbnailService&) = delete;
    ThumbnailService& operator=(const ThumbnailService&) = delete;

    void request(const ClipId& id);
    void request_all();
    void process(double delta_sec);

    bool is_pending(const ClipId& id) const { return _pending.count(id) != 0; }
    const ClipId& busy_id() const { return _busy_id; }
    int generated_count() const { return _gen_done; }
    std::size_t load_queue_size() const { return _load_queue.size(); }
    std::size_t gen_queue_size() const { return _gen_queue.size(); }
    VideoPlayer* extractor_player() { return _extractor_player.get(); }

    Signal<ClipId, std::shared_ptr<Texture>> thumbnail_ready;

private:
    void _load(const ClipId& id);
    void _generate(const ClipId& id);
    void _on_loaded(VideoPlayer::Token token);
    void _capture(VideoPlayer::Token token, int tries);
    void _collect(VideoPlayer::Token token, int frames_waited);
    void _finish_capture(Image im);
    void _on_saved(const ClipId& id, bool ok, int err, Image im);
    void _drop_busy(const char* why);

    ThumbnailOptions _options;
    std::deque<ClipId> _load_queue;
    std::deque<ClipId> _gen_queue;
    std::set<ClipId> _pending;
    ClipId _busy_id;
    VideoPlayer::Token _busy_token = 0;
    double _busy_sec = 0.0;  // frame time spent on the present generation
    int _gen_done = 0;
    double _last_delta = 0.0;
    // Since the last frame of at most SLOW_FRAME_SEC: frame time (seconds) and frames.
    double _since_short_sec = 0.0;
    int _since_short_frames = 0;
    std::unique_ptr<RenderTarget> _extractor;
    std::unique_ptr<VideoPlayer> _extractor_player;
    AsyncReadBack _reading;  // the extractor's picture on its way back
    std::unique_ptr<Worker> _own_worker;
    Worker* _worker = nullptr;
    Lifetime _alive;
};

}  // namespace vxr
