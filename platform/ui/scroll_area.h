#pragma once
// ScrollArea: shows part of its one content child (the first child control) and moves it under the
// finger. Does: vertical and/or horizontal scrolling; a drag that began on anything inside (a button,
// a row) becomes a scroll once its summed path passes TAP_SLOP, and the control it began on is told
// the press is cancelled, so a scroll never fires a row; the content then follows the finger exactly,
// whole pixels, with no inertia; the wheel scrolls by WHEEL_STEP; scrolling by code; thin bars drawn
// over the content while it can scroll. Clips its content. Does not: zoom, snapping, kinetic flings.
//
//   auto* sa = panel->make<ScrollArea>();
//   auto* col = sa->make<VBox>(0);   // grows with its rows; the area scrolls it
#include "platform/ui/control.h"

namespace vxr {

class ScrollArea : public Control {
public:
    static constexpr float TAP_SLOP = 16.0f;   // px of summed movement before a press becomes a scroll
    static constexpr float WHEEL_STEP = 48.0f; // px per wheel step

    ScrollArea();
    void set_horizontal(bool on);
    void set_vertical(bool on);
    Vec2 scroll() const { return _scroll; }
    void set_scroll(Vec2 s);     // clamped to the content
    Vec2 max_scroll();
    Control* content() const;
    bool is_dragging() const { return _holder >= 0; }
    void set_bars_visible(bool on) { _bars = on; }

    Signal<Vec2> scrolled;

protected:
    Vec2 _content_minimum_size() override;
    void _layout_children() override;
    void _draw_over_children(Canvas& canvas) override;
    bool _pointer(const PointerEvent& ev) override;
    bool _intercept_drag(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;
    bool _wheel(const InputEvent& ev, Vec2 local) override;

private:
    void _follow(const PointerEvent& ev);
    bool _can_scroll();

    bool _h = false, _v = true;
    bool _bars = true;
    Vec2 _scroll;
    int _holder = -1;
    bool _dragging = false;
    Vec2 _anchor_scroll;
};

}  // namespace vxr
