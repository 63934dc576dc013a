#pragma once
// Recording: the screen recording of the output picture with the microphone's sound, through the
// presentation component's recorder. A take starts and stops from the REC cell; once a second the recorder
// is asked for the free space and its figures, which give the minutes left, the low-space warning at 5 and
// the take's own stop when nothing is left, an error stop, and the silent-sound warning. The REC cell shows
// the take's clock (red) or the minutes left, the status bar the blinking dot and "REC m:ss". The OUTPUT
// section's rows "Rec segment" and "Rec audio". Without the component a take is refused. Main thread.
//
//   Recording rec(hdmi, bus, display, status, nav, bar, rec_dir);
//   each frame: rec.frame(dt);    each captured sound block: rec.on_pcm_captured(block);
#include <string>

#include "controller/kit/show_module.h"
#include "platform/scene/signal.h"

namespace vxr {

class DisplayOutput;
class GlobalBus;
class NavBar;
class PanelKit;
class SliderRow;
class StatusBar;
class StatusLine;
class Toggle;
class VextrelPresentation;
struct RecorderPcmBlock;

class Recording : public ShowModule {
public:
    static constexpr int REC_BITRATE_KBPS = 12000;
    static constexpr const char* REC_MIME = "video/avc";
    static constexpr int REC_RESERVE_MB = 512;
    static constexpr int REC_SEG_MIN_DEFAULT = 5, REC_SEG_MIN_LO = 1, REC_SEG_MIN_HI = 15;
    static constexpr double REC_WARN_MIN = 5.0;
    static constexpr double REC_POLL_SEC = 1.0;
    static constexpr double REC_SEED_MB_PER_MIN = 92.0;
    static constexpr int REC_AUDIO_BITRATE_KBPS = 128;
    static constexpr int REC_FPS = 60;
    static constexpr double DISK_FULL_MIN = 0.05;

    // `hdmi` absent: a take is refused ("RECORDING NEEDS THE ANDROID BUILD"), nothing is polled or passed on.
    Recording(Optional<VextrelPresentation> hdmi, GlobalBus& bus, DisplayOutput& display, StatusLine& status,
              NavBar& nav, StatusBar& bar, std::string rec_dir);

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void frame(double delta_sec) override;

    // The OUTPUT rows "Rec segment" and "Rec audio".
    void build_rows(PanelKit& kit);

    void toggle();
    void start();
    void stop(const std::string& reason);
    bool active() const { return _rec_active; }
    bool records_sound() const { return _rec_audio_wanted; }
    // To the recorder while a take runs.
    void on_pcm_captured(const RecorderPcmBlock& block);

    int query_free();
    double remaining_minutes() const;
    std::string remaining_text() const;
    void update_ui();

    double elapsed_sec() const { return _rec_elapsed; }
    double rate_mb_min() const { return _rec_rate_mb_min; }
    int free_mb() const { return _rec_free_mb; }
    int segment_minutes() const { return _rec_seg_minutes; }
    bool audio_setting() const { return _rec_audio; }
    const std::string& rec_dir() const { return _rec_dir; }
    SliderRow* segment_slider() const { return _seg_slider; }
    Toggle* audio_toggle() const { return _audio_toggle; }

    Signal<> settings_changed;

private:
    std::string _clock_text() const;

    Optional<VextrelPresentation> _hdmi;  // absent: no takes
    GlobalBus& _bus;
    DisplayOutput& _display;
    StatusLine& _status;
    NavBar& _nav;
    StatusBar& _bar;
    std::string _rec_dir;
    bool _rec_active = false;
    bool _rec_audio = true;
    bool _rec_audio_wanted = false;
    bool _rec_mute_warned = false;
    int _rec_seg_minutes = REC_SEG_MIN_DEFAULT;
    double _rec_poll_accum = 0.0;
    double _rec_elapsed = 0.0;
    int _rec_free_mb = -1;
    double _rec_rate_mb_min = REC_SEED_MB_PER_MIN;
    bool _rec_warned = false;
    SliderRow* _seg_slider = nullptr;
    Toggle* _audio_toggle = nullptr;
};

}  // namespace vxr
