/*
 * Takes a clip id from request() to thumbnail_ready along one of two paths. An id with a file is
 * read and uploaded within process(); the others are opened in a shared player, drawn offscreen,
 * read back, saved by the worker and announced from the main queue. A file that cannot be used
 * sends its id over to the second path. _pending keeps an id from being queued twice, while
 * _busy_id and _busy_token mark the one generation using the player and let late callbacks see
 * that it is over.
 */
#include "engine/thumbnail_service.h"

#include <cerrno>
#include <filesystem>

#include "platform/gfx/image_codec.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/texture.h"
#include "platform/os/files.h"
#include "platform/os/log.h"

namespace vxr {

namespace {
constexpr int CAPTURE_RETRIES = 8;  // drawn frames to wait for the opened clip's own frame
// Frames after the copy was queued at which the pixels are taken even if the GPU has not said it is done
// (taking them then waits for it).
constexpr int COLLECT_FRAMES = 2;
}  // namespace

ThumbnailService::ThumbnailService(ThumbnailOptions options) : _options(options), _worker(options.worker) {
    if (!_worker) {
        _own_worker = std::make_unique<Worker>("thumbs");
        _worker = _own_worker.get();
    }
}

ThumbnailService::~ThumbnailService() {
    _alive.expire();  // a save that comes back from now on finds no one
    // The player goes while the target it was placed in still exists.
    _extractor_player.reset();
}

void ThumbnailService::request(const ClipId& id) {
    if (id.empty() || _pending.count(id) || id == _busy_id) return;
    const ClipData* c = _options.library->get_clip(id);
    if (!c) return;
    _pending.insert(id);
    std::error_code ec;
    const std::string file = _options.library->thumb_path(id);
    // Only the file's presence is tested here; whether it can be decoded shows in _load().
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) _load_queue.push_back(id);
    else _gen_queue.push_back(id);
}

void ThumbnailService::request_all() {
    // Ids still pending are skipped by request(), so repeated calls do not lengthen the queues.
    for (const ClipId& id : _options.library->get_folder("all").clip_ids) request(id);
}

void ThumbnailService::process(double delta_sec) {
    const std::int64_t t0 = _options.clock->now_usec();
    int loaded = 0;
    while (!_load_queue.empty() && loaded < LOAD_PER_FRAME) {
        ClipId id = _load_queue.front();
        _load_queue.pop_front();
        _load(id);
        ++loaded;
        // Checked after a load, so at least one file is read per frame however slow it is. At 3 ms
        // each, the second load brings the total to 6 ms and ends the loop before the third.
        if (static_cast<double>(_options.clock->now_usec() - t0) / 1000.0 >= LOAD_BUDGET_MS) break;
    }
    if (!_busy_id.empty()) {
        _busy_sec += delta_sec;
        // Dropping clears _busy_id, so the next queued clip can start further down in this same
        // call.
        if (_busy_sec > GEN_TIMEOUT_SEC) _drop_busy("timeout");
    }
    // Counted before this frame joins the count, so the frame after the bound is the one that starts.
    const bool short_frame = delta_sec <= SLOW_FRAME_SEC;
    // With frames of 0.25 s, four of them add up to 1.0 s and the fifth may start. A start does
    // not reset these counts, only a short frame does, so on a slow machine later generations
    // follow without a new wait.
    const bool waited_enough =
        _since_short_sec >= SHORT_FRAME_WAIT_SEC || _since_short_frames >= SHORT_FRAME_WAIT_FRAMES;
    if (_busy_id.empty() && !_gen_queue.empty() && (short_frame || waited_enough)) {
        ClipId id = _gen_queue.front();
        _gen_queue.pop_front();
        _generate(id);
    }
    if (short_frame) {
        _since_short_sec = 0.0;
        _since_short_frames = 0;
    } else {
        _since_short_sec += delta_sec;
        ++_since_short_frames;
    }
    _last_delta = delta_sec;
}

void ThumbnailService::_load(const ClipId& id) {
    // Taken off before the signal, so a listener that asks for the same id again is heard. The
    // failure branch below puts it back as it moves the id to the other queue.
    _pending.erase(id);
    if (!_options.library->get_clip(id)) return;
    std::string bytes;
    Image im;
    if (read_file(_options.library->thumb_path(id), bytes)) {
        std::string why;
        im = decode_image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &why);
    }
    auto tex = std::make_shared<Texture>();
    if (im.empty() || !tex->upload_image(im, false)) {
        _pending.insert(id);
        _gen_queue.push_back(id);
        return;
    }
    thumbnail_ready.emit(id, tex);
}

void ThumbnailService::_generate(const ClipId& id) {
    const ClipData* c = _options.library->get_clip(id);
    if (!c || !_options.storage->exists(c->path)) {
        // _busy_id is still empty here, so the next queued clip gets its turn at the next
        // process().
        _pending.erase(id);
        return;
    }
    // Made at the first generation and then reused, so a run that finds all its files never opens
    // a player. The signals are connected once, which is why the handlers compare tokens rather
    // than capture an id.
    if (!_extractor) {
        _extractor = std::make_unique<RenderTarget>(_options.gfx->graph(), "ThumbExtractor", EXTRACT_WIDTH,
                                                    EXTRACT_HEIGHT);
        _extractor->set_clear_color(COLOR_BLACK);
        _extractor->set_update_mode(UpdateMode::DISABLED);
        VideoPlayerOptions po;
        po.name = "ThumbExtractor";
        po.decode_threads = 1;
        _extractor_player = std::make_unique<VideoPlayer>(*_options.queue, *_options.clock, po);
        _extractor_player->set_loop(false);
        _extractor_player->set_autoplay(false);
        _extractor_player->place_in(*_extractor, _options.gfx->canvas(), _options.gfx->shaders(), FitMode::COVER);
        _extractor_player->loaded.connect([this](VideoPlayer::Token t) { _on_loaded(t); });
        _extractor_player->failed.connect([this](VideoPlayer::Token t, const std::string&) {
            if (t == _busy_token) _drop_busy("cannot open");
        });
    }
    _busy_id = id;
    _busy_sec = 0.0;
    _busy_token = _extractor_player->open(_options.storage->playable(c->path));
}

void ThumbnailService::_drop_busy(const char* why) {
    log_line("Thumbs", "%s %s", why, _busy_id.c_str());
    _pending.erase(_busy_id);
    _busy_id.clear();
    _busy_token = 0;
    // A read-back may be under way when the timeout strikes; it must not be left for the next clip
    // to take.
    _reading.cancel();
    if (_extractor_player) _extractor_player->close();
}

void ThumbnailService::_on_loaded(VideoPlayer::Token token) {
    if (_busy_id.empty() || token != _busy_token) return;
    _capture(token, 0);
}

void ThumbnailService::_capture(VideoPlayer::Token token, int tries) {
    // ONCE covers a single drawing, so each retry has to ask again.
    _extractor->set_update_mode(UpdateMode::ONCE);
    auto alive = _alive.token();
    _extractor->call_after_frames_drawn(1, [this, alive, token, tries] {
        if (alive.expired() || token != _busy_token || _busy_id.empty()) return;  // already finished or dropped
        if (_extractor_player->shown_token() != token) {
            // tries runs from 0 to 7, so the eighth drawn frame without this clip's picture drops
            // it.
            if (tries + 1 < CAPTURE_RETRIES) _capture(token, tries + 1);
            else _drop_busy("no frame");
            return;
        }
        // Queued behind the frame's drawing, so it copies the finished picture; the frame does not wait.
        if (!_reading.start(*_extractor->texture())) {
            // An empty image ends the generation without a save and frees the id for a later
            // request.
            _finish_capture({});
            return;
        }
        _collect(token, 0);
    });
}

void ThumbnailService::_collect(VideoPlayer::Token token, int frames_waited) {
    auto alive = _alive.token();
    _options.gfx->graph().call_after_frames(1, [this, alive, token, frames_waited] {
        if (alive.expired() || token != _busy_token || _busy_id.empty()) return;
        // Called first with 0: after one frame 0 + 1 < 2 allows another wait, after the second 1 +
        // 1 < 2 fails and the pixels are taken.
        if (!_reading.done() && frames_waited + 1 < COLLECT_FRAMES) {
            _collect(token, frames_waited + 1);
            return;
        }
        _finish_capture(_reading.take());
    });
}

void ThumbnailService::_finish_capture(Image im) {
    // A copy, since the member is cleared next. Clearing it before the save lets another clip use
    // the player while the worker encodes this one.
    const ClipId id = _busy_id;
    _busy_id.clear();
    _busy_token = 0;
    _extractor_player->close();
    const ClipData* c = _options.library->get_clip(id);
    if (!c || im.empty()) {
        _pending.erase(id);
        return;
    }
    // Still pending until the save comes back. The job holds copies only: it never touches the service.
    _worker->post([queue = _options.queue, alive = _alive.token(), id, dir = _options.library->thumb_dir(),
                   path = _options.library->thumb_path(id), im = std::move(im), this]() mutable {
        for (std::size_t i = 3; i < im.rgba.size(); i += 4) im.rgba[i] = 255;  // 8-bit RGB: no alpha
        const std::vector<std::uint8_t> webp = encode_webp_lossless(im, false);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Cleared so that an old error is not reported as this save's. errno belongs to the
        // thread, so it is read here on the worker and carried back as a number; -1 means the
        // encoding gave nothing.
        errno = 0;
        const bool ok = !webp.empty() && !path.empty() &&
                        write_file_atomic(path, std::string(webp.begin(), webp.end()), FileMode::NORMAL);
        const int err = webp.empty() ? -1 : errno;
        queue->post(alive, [this, id, ok, err, im = std::move(im)]() mutable { _on_saved(id, ok, err, std::move(im)); });
    });
}

void ThumbnailService::_on_saved(const ClipId& id, bool ok, int err, Image im) {
    // Done first on every outcome, so after a failed save the id can be requested again.
    _pending.erase(id);
    const ClipData* c = _options.library->get_clip(id);
    const std::string name = c ? c->display_name : id;
    if (!ok) {
        log_line("Thumbs", "save FAILED %s err=%d", name.c_str(), err);
        return;
    }
    ++_gen_done;
    log_line("Thumbs", "generated %s (%s) — %d done", id.c_str(), name.c_str(), _gen_done);
    if (!c) return;  // the clip went while its picture was being saved
    // Uploaded from the pixels that came back with the result, which spares reading and decoding
    // the new file.
    auto tex = std::make_shared<Texture>();
    tex->upload_image(im, false);
    thumbnail_ready.emit(id, tex);
}

}  // namespace vxr
