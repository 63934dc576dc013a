/*
 * Builds and places the intensity fader, its label and the meter, and feeds the frame rate to the
 * status bar. The fader's signals write straight into the shared ManualIntensity. position()
 * stores the screen size, so a control built after it is laid out at once.
 */
#include "controller/chrome/deck_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controller/chrome/status_bar.h"
#include "controller/kit/vocab.h"
#include "ui/j6_meter.h"

namespace vxr {

void DeckReadouts::build_intensity_fader(Control* layer) {
    _fader = layer->make<Slider>(Slider::Orientation::VERTICAL);
    _fader->set_name("intensity_fader");
    _fader->set_range(0.0, 3.0, 0.01);
    // Shows the stored intensity without emitting a change.
    _fader->set_value_no_signal(_manual.value);
    _fader->drag_started.connect([this] { _manual.override = true; });
    _fader->drag_ended.connect([this](bool) { _manual.override = false; });
    _fader->value_changed.connect([this](double v) { _manual.value = v; });
    _label = layer->make<Label>("FX");
    _label->set_align(HAlign::CENTER, VAlign::CENTER);
    _label->set_color(J6_LABEL);
    _label->set_mouse_filter(MouseFilter::IGNORE);
    if (_screen.x > 0) position(_screen);
}

void DeckReadouts::build_meter(Control* layer, const GlobalBus* bus) {
    _meter = layer->make<J6Meter>(bus);
    _meter->set_name("meter");
    if (_screen.x > 0) position(_screen);
}

void DeckReadouts::position(Vec2 screen) {
    _screen = screen;
    // The layout hangs on the fader: until it exists only the size is kept, while the meter and
    // label are optional.
    if (!_fader) return;
    const float margin = 18.0f, gap = 12.0f, top = 110.0f;
    float bottom = screen.y - STATUSBAR_H - 34.0f;
    // A short screen still gets a usable fader: a bottom of 200 leaves 90, which is raised to 120.
    float h = std::max(bottom - top, 120.0f);
    float meter_x = screen.x - margin - J6Meter::BAR_W;
    float fader_x = meter_x - gap - FADER_W;
    _fader->set_rect({fader_x, top, FADER_W, h});
    if (_meter) _meter->set_rect({meter_x, top, J6Meter::BAR_W, h});
    if (_label) _label->set_rect({fader_x, top + h + 6.0f, meter_x + J6Meter::BAR_W - fader_x, 34.0f});
}

void DeckReadouts::update_fps(double delta_sec, double fps, bool heat_capped) {
    if (!_bar.built()) return;
    if (!std::isfinite(delta_sec) || delta_sec < 0.0) return;
    _fps_accum += delta_sec;
    if (_fps_accum < FPS_SAMPLE_SEC) return;
    _fps_accum = 0.0;
    // Converting a non-finite double to int is undefined, so it becomes 0. Fractions are cut off:
    // 49.9 shows as 49 and counts as low.
    int rate = std::isfinite(fps) ? static_cast<int>(fps) : 0;
    if (rate == _fps_shown) return;
    _fps_shown = rate;
    char buf[48];
    std::snprintf(buf, sizeof buf, heat_capped ? "HOT \u00B7 FPS %d" : "FPS %d", rate);
    _bar.set_fps(buf);
    int state = rate >= FPS_WARN ? 1 : 0;
    // The colour is set only on crossing FPS_WARN; the initial -1 makes the first figure set it
    // too.
    if (state != _fps_state) {
        _fps_state = state;
        _bar.set_fps_low(state == 0);
    }
}

}  // namespace vxr
