#pragma once
// DesktopPresentation: the presentation component on a desktop. The second display is a borderless
// full-screen window on the machine's second monitor, drawn after every frame (once the app's window has
// presented it) with the app's own GL context: the texture last handed over (texture output) or a clip
// played by a player of its own (player mode). With one display (also every headless run) texture output
// answers "no-second-display" and the player plays nowhere. The second monitor gone hides the window and
// reports the surface lost; back, the window shows again and reports its size. The recorder takes the
// texture last handed over, read back from the GPU after each drawn frame, with the sound blocks pushed to
// it, into MP4 files (platform/media/recorder.h). Recordings open in the desktop's player and are shared as
// their file address on the clipboard with their folder opened, through xdg-open with an argument list
// (no shell), only inside the recordings folder. Main thread; its signals come from the frame loop's drain
// of the main queue.
//
//   DesktopPresentation p(env);   // env.displays null: one display
#include <functional>
#include <memory>
#include <string>

#include "native/presentation.h"
#include "platform/gfx/display_window.h"
#include "platform/media/recorder.h"
#include "platform/media/recorder_capture.h"
#include "platform/os/opener.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class Canvas;
class Clock;
class RenderGraph;
class RenderTarget;
class ShaderLibrary;
class VideoPlayer;

struct DesktopPresentationEnv {
    RenderGraph* graph = nullptr;  // required: its drawn-frame notice draws the display and feeds the recorder
    MainQueue* queue = nullptr;    // required: the signals
    const Clock* clock = nullptr;  // the player's
    Canvas* canvas = nullptr;      // the player's drawing; null: player mode plays nothing
    ShaderLibrary* shaders = nullptr;
    std::unique_ptr<DisplayList> displays;  // null: one display
    std::string rec_dir;                    // the recordings folder: open and share only inside it
    Spawner spawn;                          // empty: posix_spawner()
    FreeSpaceFn free_mb;                    // empty: statvfs (tests inject a figure)
    RecorderOptions recorder;
};

class DesktopPresentation : public VextrelPresentation {
public:
    explicit DesktopPresentation(DesktopPresentationEnv env);
    ~DesktopPresentation() override;

    std::string getDisplayInfo() override;
    std::string startTextureOutput() override;
    void stopTextureOutput() override;
    void stopHdmi() override;
    void setSourceTexture(std::uint32_t gl_handle, int width, int height) override;
    std::string startRecording(const std::string& folder, int width, int height, int fps, int video_kbps,
                               const std::string& mime, int segment_sec, int reserve_mb, bool sound,
                               int sample_rate, int audio_kbps) override;
    std::string stopRecording(const std::string& reason) override;
    void pushRecorderAudio(const PresentationPcm& block) override;
    long long getFreeMb(const std::string& folder) override;
    std::string getRecorderStats() override;
    void playOnHdmi(const std::string& clip_path) override;
    std::string openRecording(const std::string& path) override;
    std::string shareRecording(const std::string& path) override;

    // Tests: the free-space figure from now on (empty: the file system's again); the files of the last take.
    void set_free_mb(FreeSpaceFn fn);
    std::vector<std::string> take_files() const { return _recorder.files(); }
    bool window_shown() const;

private:
    void _after_frame();
    bool _ensure_window();
    void _show_window();
    std::string _check_recording(const std::string& path, std::string* real);

    DesktopPresentationEnv _env;
    FreeSpaceFn _free;
    Recorder _recorder;
    RecorderCapture _capture;
    std::unique_ptr<PresentWindow> _window;
    bool _texture_output = false;  // asked for, also while the window is lost
    bool _player_mode = false;
    bool _lost_reported = false;
    std::uint32_t _source = 0;
    int _source_w = 0, _source_h = 0;
    std::unique_ptr<RenderTarget> _player_target;
    std::unique_ptr<VideoPlayer> _player;
    std::string _player_path;
    Lifetime _alive;
};

}  // namespace vxr
