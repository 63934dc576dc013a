#pragma once
// Splash: the start-up cover over the interface being built beneath it. A black layer above every other
// control (z LAYER) that takes every touch, holding the still picture (kept at its aspect, centred,
// nearest-neighbour), the packaged splash clip over it when there is one (muted, once, playing on its
// own, ignoring touches), and two centred lines at the bottom: the tagline and the maker's credit.
// Timing, on the interface's frame-time timers:
// - no clip: the still holds STILL_HOLD, then the splash ends;
// - a clip: the lines start transparent; WORD_AT after the clip started they fade in over LABELS_IN, and
//   the splash ends CLIP_LEN - WORD_AT - LABELS_IN + READ after that;
// - a clip that has not started OPEN_TIMEOUT after the splash was made: a warning, the player goes, the
//   lines show in full and the still holds STILL_HOLD; whichever of the two comes first wins;
// - a press on it ends it at once.
// Ending happens once: whatever runs stops, the whole splash fades out over FADE, then frees itself.
// Main thread.
//
//   auto* s = ui->make<Splash>(timers, SplashOptions{still, clip_path, make_player(), ...});
#include <memory>
#include <string>

#include "platform/scene/signal.h"
#include "platform/scene/timers.h"
#include "platform/ui/control.h"

namespace vxr {

class Label;
class MainQueue;
class Clock;
class ShaderLibrary;
class Texture;
class VideoPlayer;

// The maker's web address for the credit line, and the tagline; the app's own texts.
inline constexpr const char* MAKER_WEB_ADDRESS = "brellwick.example";
inline constexpr const char* SPLASH_TAGLINE = "LIVE VISUALS FOR THE ROOM YOU ARE IN";
inline constexpr const char* SPLASH_STILL_NAME = "vxr-splash-1080.png";
// "BY BRELLWICK   ·   <address>"
std::string splash_credit_line(const std::string& web_address = MAKER_WEB_ADDRESS);

// The splash clip's player: opened once, muted and not looping, playing as soon as it can.
class SplashClip {
public:
    virtual ~SplashClip() = default;
    virtual void open(const std::string& path) = 0;
    // The present frame into `rect` (kept at its aspect); nothing before the first frame.
    virtual void draw(Canvas& canvas, Rect2 rect, float alpha) = 0;
    Signal<> started;  // playback began
};

// The platform's video player as the splash clip.
class VideoSplashClip : public SplashClip {
public:
    VideoSplashClip(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders);
    ~VideoSplashClip() override;
    void open(const std::string& path) override;
    void draw(Canvas& canvas, Rect2 rect, float alpha) override;

private:
    std::unique_ptr<VideoPlayer> _player;
    ShaderLibrary& _shaders;
};

// The still picture from the branding folder, with nearest-neighbour filtering; null (and a log line)
// when it is missing or unreadable. Needs the GL context.
std::shared_ptr<Texture> load_splash_still(const std::string& branding_dir);

struct SplashOptions {
    std::shared_ptr<Texture> still;    // none: black
    std::string clip_path;             // empty: no clip
    std::unique_ptr<SplashClip> clip;  // the player for clip_path; none: no clip
    std::string tagline = SPLASH_TAGLINE;
    std::string credit = splash_credit_line();
};

class Splash : public Control {
public:
    static constexpr int LAYER = 128;              // z index, over every other control
    static constexpr double CLIP_LEN = 3.2;        // seconds
    static constexpr double WORD_AT = 2.7;         // seconds into the clip
    static constexpr double LABELS_IN = 0.4;       // seconds
    static constexpr double READ = 1.2;            // seconds
    static constexpr double STILL_HOLD = 1.5;      // seconds
    static constexpr double OPEN_TIMEOUT = 2.0;    // seconds
    static constexpr double FADE = 0.6;            // seconds

    enum class Phase { HOLD, OPENING, PLAYING, STILL, ENDING };

    // Its timers are bound to its lifetime, so a freed splash leaves nothing to fire.
    Splash(Timers& timers, SplashOptions options);

    // Ends it now (a press does this); later calls do nothing.
    void end();

    Phase phase() const { return _phase; }
    bool has_clip() const { return _clip != nullptr; }
    Label* tagline() const { return _tagline; }
    Label* credit() const { return _credit; }
    int ends() const { return _ends; }

    void process(double delta_sec) override;

protected:
    void _draw(Canvas& canvas) override;

private:
    void _on_started();
    void _on_timeout();
    void _after(double wait, void (Splash::*fn)());
    void _set_labels_alpha(float a);

    Timers& _timers;
    std::shared_ptr<Texture> _still;
    std::string _clip_path;
    std::unique_ptr<SplashClip> _clip;
    Label* _tagline = nullptr;
    Label* _credit = nullptr;
    Phase _phase = Phase::HOLD;
    TimerId _pending = 0;
    TimerId _timeout = 0;
    double _labels_from = -1.0;  // frame time the lines' fade-in began; < 0: not fading in
    double _fade_from = -1.0;    // frame time the fade-out began
    int _ends = 0;
};

}  // namespace vxr
