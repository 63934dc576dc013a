#pragma once
// Slider: a value in [min, max] on a step grid, horizontal or vertical. Does: dragging (the value
// follows the pointer along the groove; vertical sliders grow upwards), the wheel by one step, values
// set by code clamped and rounded to the nearest step, an editable flag, and notifications for value
// changes and the start and end of a drag. Drawn as a groove filled up to the value, with an optional
// grabber block (SliderLook). Does not: ticks, keyboard control (it takes no focus).
//
//   auto* s = row->make<Slider>();
//   s->set_range(0, 1, 0.01); s->set_value(0.5);
//   s->value_changed.connect([](double v) { ... });
#include "platform/ui/control.h"

namespace vxr {

class Slider : public Control {
public:
    enum class Orientation : std::uint8_t { HORIZONTAL, VERTICAL };
    explicit Slider(Orientation o = Orientation::HORIZONTAL);

    void set_range(double min, double max, double step);
    double min_value() const { return _min; }
    double max_value() const { return _max; }
    double step() const { return _step; }
    void set_value(double v);  // clamps, rounds to the step; emits value_changed when it changed
    void set_value_no_signal(double v);
    double value() const { return _value; }
    double ratio() const;  // 0..1 along the range
    void set_editable(bool on) { _editable = on; }
    bool editable() const { return _editable; }
    bool is_dragging() const { return _holder >= 0; }
    void set_look(const SliderLook& look) { _look = look; _has_look = true; }
    Orientation orientation() const { return _orient; }

    Signal<double> value_changed;
    Signal<> drag_started;
    Signal<bool> drag_ended;  // true when the value changed during the drag

protected:
    Vec2 _content_minimum_size() override;
    void _draw(Canvas& canvas) override;
    bool _pointer(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;
    bool _wheel(const InputEvent& ev, Vec2 local) override;

private:
    double _snap(double v) const;
    double _value_at(Vec2 local) const;
    const SliderLook& _looks();

    Orientation _orient;
    double _min = 0, _max = 1, _step = 0.01, _value = 0;
    bool _editable = true;
    int _holder = -1;
    double _drag_start_value = 0;
    SliderLook _look;
    bool _has_look = false;
};

}  // namespace vxr
