/*
 * Drives the second display and the recorder from one per-frame handler, _after_frame, which the
 * constructor connects to the render graph. The public calls mostly set state that this handler
 * reads: the last source texture, the two mode flags and the window. Player mode wins over texture
 * output when both flags are set. Signals are posted to the main queue instead of being emitted
 * inside a call, and both the posted work and the frame handler depend on the _alive token.
 * Recording needs no window, and opening or sharing a file passes _check_recording first.
 */
#include "native/presentation_desktop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/gfx/canvas.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/media/video_player.h"
#include "platform/os/log.h"

namespace vxr {

namespace fs = std::filesystem;

namespace {

constexpr int SECOND_DISPLAY = 1;  // the first display after the primary one

// A file address for the clipboard: every byte outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::string& path) {
    std::string out = "file://";
    for (unsigned char ch : path) {
        if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            out += buf;
        }
    }
    return out;
}

}  // namespace

DesktopPresentation::DesktopPresentation(DesktopPresentationEnv env)
    : _env(std::move(env)),
      _free(_env.free_mb ? _env.free_mb : FreeSpaceFn(statvfs_free_mb)),
      _recorder([this] {
          // The options come from _env, and the function below reads _free at each call, so both
          // members must stay declared before _recorder. A figure swapped in by set_free_mb
          // therefore reaches the recorder too.
          RecorderOptions o = _env.recorder;
          // The recorder's own reserve check asks through the same figure as getFreeMb.
          o.free_mb = [this](const std::string& folder) { return _free(folder); };
          return o;
      }()) {
    if (!_env.spawn) _env.spawn = posix_spawner();
    if (_env.graph) {
        // The graph may outlive this object and the connection is not undone here, so the handler
        // holds a weak token and does nothing once it has expired.
        std::weak_ptr<void> alive = _alive.token();
        _env.graph->frame_rendered.connect([this, alive](std::uint64_t) {
            if (!alive.expired()) _after_frame();
        });
    }
}

DesktopPresentation::~DesktopPresentation() {
    // Expired before anything is torn down, so a late frame finds the token dead. Further down,
    // the player goes before the target it was placed in.
    _alive.expire();
    if (_recorder.running()) log_line("rec", "%s", _recorder.stop("user").c_str());
    _player.reset();
    _player_target.reset();
    _window.reset();
}

void DesktopPresentation::set_free_mb(FreeSpaceFn fn) { _free = fn ? std::move(fn) : FreeSpaceFn(statvfs_free_mb); }

bool DesktopPresentation::window_shown() const { return _window && _window->shown(); }

std::string DesktopPresentation::getDisplayInfo() {
    const int n = _env.displays ? _env.displays->count() : 1;
    if (n < 2) return "displays=" + std::to_string(n) + " (no second display)";
    const DisplayInfo d = _env.displays->info(SECOND_DISPLAY);
    char buf[256];
    std::snprintf(buf, sizeof buf, "displays=%d target=%d '%s' %dx%d@%dHz", n, SECOND_DISPLAY, d.name.c_str(), d.width,
                  d.height, d.refresh_hz);
    return buf;
}

bool DesktopPresentation::_ensure_window() {
    // The count is tested before the window, so a window kept from earlier does not pass for a
    // display that is now gone. Otherwise the one window is reused.
    if (!_env.displays || _env.displays->count() < 2) return false;
    if (_window) return true;
    _window = _env.displays->open_window(SECOND_DISPLAY);
    return _window != nullptr;
}

// Shows the window; once it is up (the next pass of the main queue), the surface's size is reported.
void DesktopPresentation::_show_window() {
    _window->show();
    // Re-arms the loss report, so the next loss is logged and signalled again.
    _lost_reported = false;
    if (!_texture_output || !_env.queue) return;
    _env.queue->post(_alive.token(), [this] {
        // Output may have been stopped or the window hidden between the post and this pass, so
        // everything is tested again.
        if (!_texture_output || !_window || !_window->shown()) return;
        int w = 0, h = 0;
        _window->drawable_size(&w, &h);
        // With no usable drawable size, the display's own size is reported in its place.
        if (w <= 0 || h <= 0) {
            const DisplayInfo d = _env.displays->info(SECOND_DISPLAY);
            w = d.width, h = d.height;
        }
        texture_output_ready.emit(w, h);
    });
}

std::string DesktopPresentation::startTextureOutput() {
    if (!_ensure_window()) return "no-second-display";
    // Must be set before _show_window, which posts the size report only while this flag is on.
    _texture_output = true;
    _player_mode = false;
    if (_player) _player->pause();
    if (_player_target) _player_target->set_update_mode(UpdateMode::DISABLED);
    _show_window();
    const DisplayInfo d = _env.displays->info(SECOND_DISPLAY);
    return "ok:display " + std::to_string(SECOND_DISPLAY) + " " + std::to_string(d.width) + "x" +
           std::to_string(d.height);
}

void DesktopPresentation::stopTextureOutput() {
    _texture_output = false;
    // A clip in player mode keeps the window up; stopHdmi ends both modes.
    if (_window && !_player_mode) _window->hide();
}

void DesktopPresentation::stopHdmi() {
    _texture_output = false;
    _player_mode = false;
    if (_player) _player->pause();
    if (_player_target) _player_target->set_update_mode(UpdateMode::DISABLED);
    if (_window) _window->hide();
}

void DesktopPresentation::setSourceTexture(std::uint32_t gl_handle, int width, int height) {
    _source = gl_handle;
    _source_w = width;
    _source_h = height;
}

void DesktopPresentation::playOnHdmi(const std::string& clip_path) {
    std::error_code ec;
    if (clip_path.empty() || !fs::is_regular_file(clip_path, ec)) {
        log_line("hdmi", "player: no such file: %s", clip_path.c_str());
        return;
    }
    if (!_env.canvas || !_env.shaders || !_env.queue || !_env.clock || !_env.graph) return;
    if (!_ensure_window()) {
        log_line("hdmi", "player: no second display for %s", clip_path.c_str());
        return;
    }
    if (!_player) {
        const DisplayInfo d = _env.displays->info(SECOND_DISPLAY);
        // Each side is limited on its own: a 3840x2160 display gives a 1920x1080 target, a
        // 1920x1200 one also 1920x1080, and 1280x720 stays. The target is made once, so a later
        // display of another size still gets this one.
        const int w = std::clamp(d.width, 16, 1920), h = std::clamp(d.height, 16, 1080);
        _player_target = std::make_unique<RenderTarget>(*_env.graph, "HdmiPlayer", w, h);
        VideoPlayerOptions po;
        po.name = "HdmiPlayer";
        _player = std::make_unique<VideoPlayer>(*_env.queue, *_env.clock, po);
        _player->set_loop(true);
        _player->place_in(*_player_target, *_env.canvas, *_env.shaders, FitMode::CONTAIN);
    }
    _player_mode = true;
    _player_target->set_update_mode(UpdateMode::ALWAYS);
    _player->set_autoplay(true);
    // Asking again for the clip that is already open only resumes it; another clip, or one no
    // longer open, is opened anew.
    if (clip_path != _player_path || !_player->is_open()) {
        _player_path = clip_path;
        _player->open(clip_path);
    } else {
        _player->play();
    }
    if (!_window->shown()) _show_window();
}

void DesktopPresentation::_after_frame() {
    if (_window && (_texture_output || _player_mode)) {
        // The display itself gone (unplugged, switched off): the window goes with it, and comes back on
        // it when it returns. Taken away by the system (minimised): it is shown again once it is back.
        const bool display_gone = !_env.displays || _env.displays->count() < 2;
        const bool gone = display_gone || _window->lost();
        // This runs after every frame, so _lost_reported limits the log line and the signal to one
        // per loss. The branch below needs it set, so a window merely hidden by stopTextureOutput
        // is not brought back.
        if (gone && !_lost_reported) {
            _lost_reported = true;
            log_line("hdmi", "display window lost%s", display_gone ? " (display gone)" : "");
            if (display_gone) _window->hide();
            if (_texture_output && _env.queue) _env.queue->post(_alive.token(), [this] { texture_output_lost.emit(); });
        } else if (!gone && _lost_reported) {
            log_line("hdmi", "display window back");
            _show_window();  // up again, and its size reported while texture output is asked for
        }
        if (!gone && _window->shown()) {
            if (_player_mode && _player_target) {
                const auto& t = _player_target->texture();
                _window->present(t->gl_handle(), _player_target->width(), _player_target->height());
            } else {
                _window->present(_source, _source_w, _source_h);
            }
        }
    }
    // Outside the window test, so recording also works with one display. A source of 0 means no
    // texture to read.
    if (_recorder.running() && _source != 0) {
        const std::int64_t now = Recorder::now_us();
        // Asked before the read, so frames the recorder does not want cost no GPU readback.
        if (_recorder.wants_frame(now)) {
            // A read can come back empty. The frame is pushed with the time it carries, not with
            // now, since readbacks can still be under way when later frames are drawn.
            if (auto f = _capture.read(_source, _source_w, _source_h, now))
                _recorder.push_video(std::move(f->rgba), f->width, f->height, f->t_us);
        }
    }
}

std::string DesktopPresentation::startRecording(const std::string& folder, int width, int height, int fps,
                                                int video_kbps, const std::string& mime, int segment_sec,
                                                int reserve_mb, bool sound, int sample_rate, int audio_kbps) {
    RecorderConfig c;
    c.folder = folder;
    c.width = width;
    c.height = height;
    c.fps = fps;
    c.video_kbps = video_kbps;
    c.mime = mime;
    c.segment_sec = segment_sec;
    c.reserve_mb = reserve_mb;
    c.sound = sound;
    c.sample_rate = sample_rate;
    c.audio_kbps = audio_kbps;
    // Clears the capture before the new take, so readbacks from an earlier one do not end up in
    // it.
    _capture.reset();
    return _recorder.start(c);
}

std::string DesktopPresentation::stopRecording(const std::string& reason) {
    // The frames still on their way back from the GPU belong to the take.
    for (CapturedFrame& f : _capture.drain()) _recorder.push_video(std::move(f.rgba), f.width, f.height, f.t_us);
    return _recorder.stop(reason);
}

void DesktopPresentation::pushRecorderAudio(const PresentationPcm& block) {
    _recorder.push_audio(block.bytes.data(), block.bytes.size(), block.frames, block.pad_frames, Recorder::now_us());
}

long long DesktopPresentation::getFreeMb(const std::string& folder) { return _free(folder); }

std::string DesktopPresentation::getRecorderStats() { return _recorder.stats(); }

// The checks of an open or a share: the answer word, or "" with the file's real path.
std::string DesktopPresentation::_check_recording(const std::string& path, std::string* real) {
    if (path.empty()) return "missing-file";
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(_env.rec_dir, ec);
    if (ec || _env.rec_dir.empty()) return "not-shareable";
    // Both paths are resolved before comparing, so links and ".." steps cannot disguise where the
    // file really lies.
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec) return "missing-file";
    const fs::path rel = file.lexically_relative(root);
    // The first component is compared, not a text prefix: with root /rec, the file /rec2/a.mp4
    // becomes ../rec2/a.mp4 and is refused, while /rec/a.mp4 becomes a.mp4 and passes. The folder
    // itself gives "." and is refused too.
    if (rel.empty() || rel == "." || *rel.begin() == "..") return "not-shareable";
    if (!fs::is_regular_file(file, ec)) return "missing-file";
    // Tested last, so a wrong path gets its own answer even during a take. A running take blocks
    // every recording, not just its own files.
    if (_recorder.running()) return "busy-recording";
    *real = file.string();
    return "";
}

std::string DesktopPresentation::openRecording(const std::string& path) {
    std::string real;
    if (std::string no = _check_recording(path, &real); !no.empty()) return no;
    // The resolved path is passed on, not the caller's text, so what opens is the file that was
    // checked.
    return _env.spawn({"xdg-open", real}) ? "ok" : "no-player";
}

std::string DesktopPresentation::shareRecording(const std::string& path) {
    std::string real;
    if (std::string no = _check_recording(path, &real); !no.empty()) return no;
    // No share sheet on a desktop: the file's address goes on the clipboard and its folder opens.
    bool shared = false;
    if (_env.displays) {
        _env.displays->set_clipboard(file_uri(real));
        shared = true;
    }
    // The spawn stands left of the || so that it runs even when the clipboard was already set;
    // swapped, the folder would not open. Either step succeeding counts as shared.
    shared = _env.spawn({"xdg-open", fs::path(real).parent_path().string()}) || shared;
    return shared ? "ok" : "no-player";
}

}  // namespace vxr
