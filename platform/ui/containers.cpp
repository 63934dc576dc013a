/*
 * Each layout container here computes its minimum size from its children's, and later places those
 * children inside the size it was given. Both steps skip hidden children and count the same
 * margins and gaps, so a container at its minimum size has room for its content. BoxContainer
 * shares out one axis; the margin and panel containers offer the whole inner area to each child,
 * and CenterContainer centres children at their minimum size.
 */
#include "platform/ui/containers.h"

#include <algorithm>

namespace vxr {

namespace {

// Keeps the child order. A hidden child takes no space and no separation, and is not placed.
std::vector<Control*> shown(const std::vector<Control*>& kids) {
    std::vector<Control*> out;
    for (Control* c : kids)
        if (c->is_visible()) out.push_back(c);
    return out;
}

}  // namespace

BoxContainer::BoxContainer(bool vertical, float separation)
    : Control(vertical ? "vbox" : "hbox"), _vertical(vertical), _sep(separation) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void BoxContainer::set_separation(float px) {
    _sep = px;
    queue_layout();
}

void BoxContainer::set_alignment(Align a) {
    _align = a;
    queue_layout();
}

// Lengths add up along the main axis and the largest counts across it. An hbox with separation 4
// and children of 30x20 and 50x10 needs 84x20.
Vec2 BoxContainer::_content_minimum_size() {
    float main = 0, cross = 0;
    std::vector<Control*> kids = shown(child_controls());
    for (Control* c : kids) {
        Vec2 m = c->minimum_size();
        main += _vertical ? m.y : m.x;
        cross = std::max(cross, _vertical ? m.x : m.y);
    }
    // The check matters for an empty box: size() is unsigned, so size() - 1 would wrap to a huge
    // number.
    if (kids.size() > 1) main += _sep * static_cast<float>(kids.size() - 1);
    return _vertical ? Vec2{cross, main} : Vec2{main, cross};
}

void BoxContainer::_layout_children() {
    std::vector<Control*> kids = shown(child_controls());
    if (kids.empty()) return;
    float total = _vertical ? size().y : size().x;
    float cross = _vertical ? size().x : size().y;
    float need = 0, ratios = 0;
    for (Control* c : kids) {
        Vec2 m = c->minimum_size();
        need += _vertical ? m.y : m.x;
        if (_vertical ? c->v_expand() : c->h_expand()) ratios += c->stretch_ratio();
    }
    need += _sep * static_cast<float>(kids.size() - 1);
    // Floored at 0: in a box that is too small, children are still offered their minimum lengths
    // and run past the end.
    float spare = std::max(0.0f, total - need);
    float pos = 0;
    // Alignment counts just when no stretch is asked for, since expanding children use up the
    // spare length.
    if (ratios <= 0) {
        if (_align == Align::CENTER) pos = spare / 2;
        if (_align == Align::END) pos = spare;
    }
    for (Control* c : kids) {
        Vec2 m = c->minimum_size();
        float len = _vertical ? m.y : m.x;
        bool expands = _vertical ? c->v_expand() : c->h_expand();
        // With 180 px, minimums 30 and 50 and separation 20, spare is 80. Ratios 1 and 3 give
        // lengths 50 and 110, the second starting at 70, which fills the box exactly.
        if (expands && ratios > 0) len += spare * c->stretch_ratio() / ratios;
        Rect2 room = _vertical ? Rect2{0, pos, cross, len} : Rect2{pos, 0, len, cross};
        fit_child_in(c, room);
        pos += len + _sep;
    }
}

MarginContainer::MarginContainer(Sides margins) : Control("margin"), _m(margins) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void MarginContainer::set_margins(Sides m) {
    _m = m;
    queue_layout();
}

// Children share one area and may overlap, so the largest width and height count, not the sum.
// With margins of 8, children of 100x20 and 60x40 need 116x56.
Vec2 MarginContainer::_content_minimum_size() {
    Vec2 out;
    for (Control* c : shown(child_controls())) {
        Vec2 m = c->minimum_size();
        out = {std::max(out.x, m.x), std::max(out.y, m.y)};
    }
    return {out.x + _m.h(), out.y + _m.v()};
}

void MarginContainer::_layout_children() {
    Rect2 room{_m.left, _m.top, size().x - _m.h(), size().y - _m.v()};
    for (Control* c : shown(child_controls())) fit_child_in(c, room);
}

// Unlike the other containers here, it leaves the mouse filter at Control's default.
PanelContainer::PanelContainer() : Control("panel") {}

void PanelContainer::set_style(const StyleBox& box) {
    _box = box;
    // A flag of its own, so that even a default StyleBox set here overrides the theme's panel
    // style.
    _has_box = true;
    queue_layout();
}

const StyleBox& PanelContainer::style() {
    if (_has_box) return _box;
    Theme* t = theme();
    static const StyleBox plain{};
    return t ? t->panel : plain;
}

Vec2 PanelContainer::_content_minimum_size() {
    const Sides& m = style().margin;
    Vec2 out;
    for (Control* c : shown(child_controls())) {
        Vec2 k = c->minimum_size();
        out = {std::max(out.x, k.x), std::max(out.y, k.y)};
    }
    return {out.x + m.h(), out.y + m.v()};
}

void PanelContainer::_layout_children() {
    const Sides& m = style().margin;
    Rect2 room{m.left, m.top, size().x - m.h(), size().y - m.v()};
    for (Control* c : shown(child_controls())) fit_child_in(c, room);
}

// The box covers the full rectangle, margins included, while the children are placed inside the
// margins.
void PanelContainer::_draw(Canvas& canvas) { draw_box(canvas, local_rect(), style()); }

ColorRect::ColorRect(Color c, Vec2 min_size) : Control("rect"), _color(c) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_custom_minimum_size(min_size);
}

CenterContainer::CenterContainer() : Control("center") { set_mouse_filter(MouseFilter::IGNORE); }

Vec2 CenterContainer::_content_minimum_size() {
    Vec2 out;
    for (Control* c : shown(child_controls())) {
        Vec2 k = c->minimum_size();
        out = {std::max(out.x, k.x), std::max(out.y, k.y)};
    }
    return out;
}

void CenterContainer::_layout_children() {
    for (Control* c : shown(child_controls())) {
        Vec2 m = c->minimum_size();
        // A child larger than the container gets a negative offset and overhangs equally on both
        // sides: 140 px in 100 starts at -20.
        fit_child(c, {(size().x - m.x) / 2, (size().y - m.y) / 2, m.x, m.y});
    }
}

}  // namespace vxr
