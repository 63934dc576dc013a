#pragma once
// Containers: controls that place their children themselves (children's anchors are not used).
// - BoxContainer (HBox, VBox): children in a row or a column with a separation; spare room goes to the
//   children that expand (by stretch ratio), else the group is aligned at the start, centre or end;
//   across, each child follows its fill flag.
// - MarginContainer: every child inset by margins.
// - PanelContainer: a style box behind, every child inside its content margins.
// - CenterContainer: every child at its minimum size in the middle.
// Containers are IGNORE by default except PanelContainer (STOP: a panel catches presses on itself).
// Also ColorRect, a plain filled rectangle.
#include "platform/ui/control.h"

namespace vxr {

class BoxContainer : public Control {
public:
    enum class Align : std::uint8_t { BEGIN, CENTER, END };
    BoxContainer(bool vertical, float separation);
    void set_separation(float px);
    float separation() const { return _sep; }
    void set_alignment(Align a);
    bool vertical() const { return _vertical; }

protected:
    Vec2 _content_minimum_size() override;
    void _layout_children() override;

private:
    bool _vertical;
    float _sep;
    Align _align = Align::BEGIN;
};

class HBox : public BoxContainer {
public:
    explicit HBox(float separation = 4) : BoxContainer(false, separation) {}
};

class VBox : public BoxContainer {
public:
    explicit VBox(float separation = 4) : BoxContainer(true, separation) {}
};

class MarginContainer : public Control {
public:
    explicit MarginContainer(Sides margins = {});
    void set_margins(Sides m);
    const Sides& margins() const { return _m; }

protected:
    Vec2 _content_minimum_size() override;
    void _layout_children() override;

private:
    Sides _m;
};

class PanelContainer : public Control {
public:
    PanelContainer();
    void set_style(const StyleBox& box);  // overrides the theme's panel box
    const StyleBox& style();

protected:
    Vec2 _content_minimum_size() override;
    void _layout_children() override;
    void _draw(Canvas& canvas) override;

private:
    StyleBox _box;
    bool _has_box = false;
};

// A plain filled rectangle (a scrim, a swatch, a dot). IGNORE by default.
class ColorRect : public Control {
public:
    explicit ColorRect(Color c = COLOR_BLACK, Vec2 min_size = {});
    void set_color(Color c) { _color = c; queue_redraw(); }
    Color color() const { return _color; }

protected:
    void _draw(Canvas& canvas) override { fill_rect(canvas, local_rect(), _color); }

private:
    Color _color;
};

class CenterContainer : public Control {
public:
    CenterContainer();

protected:
    Vec2 _content_minimum_size() override;
    void _layout_children() override;
};

}  // namespace vxr
