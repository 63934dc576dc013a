#pragma once
// The status bar along the bottom, 52 px high: the clip on air, the recording dot and clock (shown only
// while a take runs), the video link's statistics with its separator (shown only while the link sends or
// receives), the frame rate and the presentation display's OUT mark (green while the component is
// present). A repeating 0.6 s timer blinks the recording dot while a take runs. Writers set the texts;
// the bar only shows them. Main thread.
#include <memory>
#include <string>

#include "controller/kit/panel_kit.h"
#include "platform/scene/timers.h"

namespace vxr {

class ColorRect;

class StatusBar {
public:
    static constexpr double REC_BLINK_SEC = 0.6;

    explicit StatusBar(Timers& timers);

    // The bar on `layer`, and its blink timer started.
    void build(Control* layer, PanelKit& kit);
    bool built() const { return _clip != nullptr; }

    void set_clip(const std::string& text);
    std::string clip() const;
    // The frame rate; `low` colours it red (below FPS_WARN), else dimmed text.
    void set_fps(const std::string& text);
    void set_fps_low(bool low);
    std::string fps() const;
    bool fps_low() const { return _fps_low; }
    void set_out_present(bool present);
    bool out_present() const { return _out_green; }
    // The recording display: the clock "REC %s" and the dot, while a take runs.
    void set_recording(bool on, const std::string& clock = "REC 0:00");
    void set_link(bool shown, const std::string& text, bool red);
    bool link_shown() const;
    std::string link_text() const;

    Control* bar() const { return _bar; }

private:
    void _rec_blink();

    Timer _blink;
    Control* _bar = nullptr;
    Label* _clip = nullptr;
    ColorRect* _dot = nullptr;
    Label* _rec = nullptr;
    Label* _link = nullptr;
    Label* _link_sep = nullptr;
    Label* _fps = nullptr;
    Label* _out = nullptr;
    bool _recording = false;
    bool _blink_on = false;
    bool _fps_low = false;
    bool _out_green = false;
};

}  // namespace vxr
