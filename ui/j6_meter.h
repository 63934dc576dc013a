#pragma once
// J6Meter and AudioScope: the two input-level displays over GlobalBus.
// - J6Meter: a vertical bar of SEGMENTS segments, GREEN at the bottom blending to RED at the top, with
//   a peak mark that falls at PEAK_DECAY a second with no hold. Steps every frame it exists.
// - AudioScope: a horizontal bar of SEGMENTS segments with a held peak, the noise-floor mark (the bus's
//   beat_min_level), a flash on every level onset (the bus's `beat`), and the peak as text in `font`.
//   Steps only while visible on screen, and starts over (peak, hold, flash at 0) each time it is shown.
// Both take no input, and request a redraw only when what they show changed once quantised to their
// segments (redraw_requests() counts those). Colours from J6Palette. The bus must outlive them (the
// controller's services outlive its interface); null reads as silence.
//
//   auto* m = layer->make<J6Meter>(&bus);  m->set_rect({w - 60, 200, J6Meter::BAR_W, 400});
//   auto* s = row->make<AudioScope>(&bus); s->font = body_font;
#include <memory>

#include "platform/ui/control.h"

namespace vxr {

class GlobalBus;

class J6Meter : public Control {
public:
    static constexpr int SEGMENTS = 14;        // count
    static constexpr float SEG_GAP = 4.0f;     // px
    static constexpr float BAR_W = 26.0f;      // px
    static constexpr double PEAK_DECAY = 0.4;  // level (0..1) per second

    explicit J6Meter(const GlobalBus* bus);
    void process(double delta_sec) override;
    int lit() const { return _lit; }
    int peak_segment() const { return _peak_seg; }
    float peak() const { return _peak; }

protected:
    void _draw(Canvas& canvas) override;

private:
    const GlobalBus* _bus;
    float _level = 0, _peak = 0;
    int _lit = -1, _peak_seg = -1;
    bool _drawn_once = false;
};

class AudioScope : public Control {
public:
    static constexpr int SEGMENTS = 48;       // count
    static constexpr float BAR_H = 46.0f;     // px
    static constexpr float VALUE_W = 110.0f;  // px
    static constexpr double PEAK_HOLD_SEC = 1.2;
    static constexpr double PEAK_DECAY = 0.35;  // level (0..1) per second
    static constexpr double FLASH_DECAY = 3.0;  // flash (0..1) per second
    static constexpr int FLASH_STEPS = 6;       // count of the flash outline's alpha steps

    explicit AudioScope(GlobalBus* bus);
    ~AudioScope() override;
    void process(double delta_sec) override;

    std::shared_ptr<Font> font;  // of the peak text, set by the owner; none: no text

    int lit() const { return _lit; }
    int peak_segment() const { return _peak_seg; }
    int floor_segment() const { return _floor_seg; }
    int flash_step() const { return _flash_step; }
    float peak() const { return _peak; }
    float flash() const { return _flash; }

protected:
    void _draw(Canvas& canvas) override;

private:
    void _reset();

    GlobalBus* _bus;
    std::uint64_t _onset_conn = 0;
    float _level = 0, _peak = 0, _hold = 0, _flash = 0;
    int _lit = -1, _peak_seg = -1, _floor_seg = -1, _flash_step = -1;
    bool _was_shown = false;
};

}  // namespace vxr
