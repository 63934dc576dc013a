#pragma once
// PerfStrip: the one control surface left on screen in performance mode. One row along the bottom of the
// screen: lane A's six saved-arrangement slots, the crossfader, lane B's six slots, and the P and T layer
// faders; a short feedback line floats just above the strip.
// Does: shows what the owner sets (slot labels and which exist, the loaded and the queued slot per lane,
// lane B armed or not, the crossfader, the layers' names and levels), reports presses and user moves of
// the faders by signals, pulses queued slots, and hides the feedback line FLASH_SEC after the latest
// flash. Its per-frame step runs only while a slot is queued or a flash shows. Does not: load anything,
// decide anything, or upper-case the texts it is given to flash. Main thread only.
//
//   auto* perf = layer->make<PerfStrip>(&clock);
//   perf->set_anchors(0, 1, 1, 1);
//   perf->set_offsets(0, -PerfStrip::STRIP_H, 0, 0);
//   perf->setup(label_font);
//   perf->slot_pressed.connect([&](int lane, int slot) { ... });
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/clock.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "ui/j6_palette.h"

namespace vxr {

// A slot button: the number, and under it the label's first characters.
class PerfSlotButton : public Button {
public:
    PerfSlotButton(int lane, int slot);
    const int lane, slot;

protected:
    // The text is clipped to the button, never widens it.
    Vec2 _content_minimum_size() override { return {}; }
    void _draw(Canvas& canvas) override;
};

// The strip's faders: a bordered track, a filled part and a 16x44 handle block.
class PerfFader : public Slider {
public:
    PerfFader(Color fill, Color handle);

protected:
    void _draw(Canvas& canvas) override;

private:
    Color _fill, _handle;
};

class PerfStrip : public Control {
public:
    static constexpr int SLOT_COUNT = 6;
    static constexpr float STRIP_H = 104;      // px
    static constexpr float PAD = 12;           // px
    static constexpr float GAP = 6;            // px
    static constexpr float SLOT_W = 62;        // px
    static constexpr float MINI_W = 100;       // px
    static constexpr float XFADE_MIN_W = 140;  // px
    static constexpr double FLASH_SEC = 1.6;
    static constexpr std::size_t LABEL_CHARS = 6;  // code points of a slot's label shown

    // PerfLevelFader
    static constexpr int LEVEL_P = 0;
    static constexpr int LEVEL_T = 1;

    // The pulse reads `clock` (monotonic); without one, the strip's own frame time.
    explicit PerfStrip(const Clock* clock = nullptr);

    void setup(std::shared_ptr<Font> font);
    void set_slots(const std::vector<std::string>& labels, const std::vector<bool>& exists);
    void set_active_slot(int lane, int slot);
    void set_pending_slot(int lane, int slot);
    void set_lane_b(bool armed, const std::string& badge);
    void set_xfade(float v);
    void set_levels(const std::string& p_name, float p_level, const std::string& t_name, float t_level);
    void flash(const std::string& text);

    Signal<int, int> slot_pressed;
    Signal<float> xfade_moved;
    Signal<int, float, bool> level_moved;

    void process(double delta_sec) override;

    // Readings for owners and tests.
    PerfSlotButton* slot_button(int lane, int slot) const;  // slot 1..6; null otherwise
    PerfFader* xfade() const { return _xfade; }
    PerfFader* level_slider(int which) const { return _level_sliders[which == LEVEL_T ? 1 : 0]; }
    Label* level_caption(int which) const { return _level_caps[which == LEVEL_T ? 1 : 0]; }
    Label* lane_b_caption() const { return _lane_b_cap; }
    Label* flash_label() const { return _status; }
    Control* lane_b_slots() const { return _lane_b_box; }
    Control* xfade_box() const { return _xfade_box; }
    int active_slot(int lane) const { return _active[lane == 1 ? 1 : 0]; }
    int pending_slot(int lane) const { return _pending[lane == 1 ? 1 : 0]; }
    bool stepping() const { return _stepping; }

protected:
    void _layout_children() override;
    void _draw(Canvas& canvas) override;

private:
    double _now_ms() const;
    void _restyle_slots();
    void _start_step() { _stepping = true; }

    const Clock* _clock;
    double _own_ms = 0;
    std::shared_ptr<Font> _font;
    HBox* _row = nullptr;
    std::array<std::vector<PerfSlotButton*>, 2> _slot_btns;
    std::vector<bool> _slot_exists;
    std::vector<std::string> _slot_labels;
    int _active[2] = {-1, -1};
    int _pending[2] = {-1, -1};
    PerfFader* _xfade = nullptr;
    Control* _xfade_box = nullptr;
    Control* _lane_b_box = nullptr;
    bool _xfade_dragging = false;
    PerfFader* _level_sliders[2] = {nullptr, nullptr};
    Label* _level_caps[2] = {nullptr, nullptr};
    bool _level_dragging[2] = {false, false};
    Label* _lane_b_cap = nullptr;
    std::vector<Label*> _captions;
    Label* _status = nullptr;
    double _status_t = 0;
    bool _stepping = false;
};

}  // namespace vxr
