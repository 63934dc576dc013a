/*
 * Works out where controls sit and draws the tree from the top down. Changes that affect size call
 * queue_layout, which drops cached minimum sizes up to the top and flags the UiRoot if there is
 * one. Layout then goes from parent to child, since a child's rectangle is computed from its
 * parent's finished size. draw_subtree hands down a transform, an opacity and a cull area, and
 * sets _draw_alpha just before _draw, which the drawing helpers depend on.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/ui_root.h"

namespace vxr {

Control::Control(std::string name) : Node(std::move(name)) {}

Control::~Control() = default;

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

Control* Control::top_control() {
    Control* c = this;
    while (Control* p = c->parent_control()) c = p;
    return c;
}

UiRoot* Control::ui_root() { return dynamic_cast<UiRoot*>(top_control()); }

std::vector<Control*> Control::child_controls() const {
    std::vector<Control*> out;
    out.reserve(child_count());
    for (std::size_t i = 0; i < child_count(); ++i)
        if (auto* c = dynamic_cast<Control*>(child(i))) out.push_back(c);
    return out;
}

Vec2 Control::global_position() const {
    Vec2 p = position();
    for (Control* a = parent_control(); a; a = a->parent_control()) p = p + a->position();
    return p;
}

Rect2 Control::global_rect() const {
    Vec2 p = global_position();
    return {p.x, p.y, _rect.w, _rect.h};
}

Vec2 Control::to_local(Vec2 ui_point) const { return ui_point - global_position(); }

// The right and bottom edges are left out: with a width of 100, x = 0 hits and x = 100 does not,
// so neighbours do not both claim a shared edge.
bool Control::has_point(Vec2 p) const { return p.x >= 0 && p.y >= 0 && p.x < _rect.w && p.y < _rect.h; }

void Control::set_anchors(float l, float t, float r, float b) {
    _anchor[0] = l;
    _anchor[1] = t;
    _anchor[2] = r;
    _anchor[3] = b;
    queue_layout();
}

void Control::set_offsets(float l, float t, float r, float b) {
    _offset[0] = l;
    _offset[1] = t;
    _offset[2] = r;
    _offset[3] = b;
    queue_layout();
}

// Offsets are added to the anchored edges, so they are negative where the anchor is 1: FULL_RECT
// with m = 8 in a parent 200 wide runs from 8 to 192. TOP_WIDE has equal top and bottom offsets, a
// height of zero that anchored_rect raises to the minimum.
void Control::set_anchors_preset(Preset p, float m) {
    switch (p) {
        case Preset::TOP_LEFT: set_anchors(0, 0, 0, 0); set_offsets(m, m, m, m); break;
        case Preset::FULL_RECT: set_anchors(0, 0, 1, 1); set_offsets(m, m, -m, -m); break;
        case Preset::TOP_WIDE: set_anchors(0, 0, 1, 0); set_offsets(m, m, -m, m); break;
        case Preset::BOTTOM_WIDE: set_anchors(0, 1, 1, 1); set_offsets(m, -m, -m, -m); break;
        case Preset::LEFT_WIDE: set_anchors(0, 0, 0, 1); set_offsets(m, m, m, -m); break;
        case Preset::RIGHT_WIDE: set_anchors(1, 0, 1, 1); set_offsets(-m, m, -m, -m); break;
        case Preset::CENTER: set_anchors(0.5f, 0.5f, 0.5f, 0.5f); set_offsets(0, 0, 0, 0); break;
    }
}

void Control::set_rect(Rect2 r) {
    set_anchors(0, 0, 0, 0);
    set_offsets(r.x, r.y, r.x + r.w, r.y + r.h);
    // Shown at once, before the next layout pass, for owners that place and read back in one go.
    _set_rect({r.x, r.y, std::max(r.w, minimum_size().x), std::max(r.h, minimum_size().y)});
}

// The size comes from the offsets, not from _rect, so a size that the minimum had enlarged does
// not become the requested one.
void Control::set_position(Vec2 p) { set_rect({p.x, p.y, _offset[2] - _offset[0], _offset[3] - _offset[1]}); }

void Control::set_size(Vec2 s) { set_rect({_offset[0], _offset[1], s.x, s.y}); }

void Control::set_custom_minimum_size(Vec2 s) {
    if (s == _custom_min) return;
    _custom_min = s;
    queue_layout();
}

Vec2 Control::minimum_size() {
    // The child count is compared as well, to notice children added through Node::add_child
    // without a queue_layout. Content of 30x10 with a custom minimum of 20x20 gives 30x20.
    if (!_min_valid || _min_children != child_count()) {
        Vec2 c = _content_minimum_size();
        _min_cache = {std::max(c.x, _custom_min.x), std::max(c.y, _custom_min.y)};
        _min_valid = true;
        _min_children = child_count();
    }
    return _min_cache;
}

void Control::set_h_expand(bool on) {
    _h_expand = on;
    queue_layout();
}

void Control::set_v_expand(bool on) {
    _v_expand = on;
    queue_layout();
}

void Control::set_h_fill(Fill f) {
    _h_fill = f;
    queue_layout();
}

void Control::set_v_fill(Fill f) {
    _v_fill = f;
    queue_layout();
}

void Control::set_stretch_ratio(float r) {
    _stretch = std::max(r, 0.0f);
    queue_layout();
}

void Control::set_visible(bool v) {
    if (v == is_visible()) return;
    Node::set_visible(v);
    if (!v) {
        // The new state is already set here, so a mouse_exited listener finds the control hidden.
        _set_hovered(false);
        if (UiRoot* root = ui_root()) root->_control_hidden(this);
    }
    queue_layout();
    visibility_changed.emit();
}

void Control::set_opacity(float a) { _opacity = std::clamp(a, 0.0f, 1.0f); }

void Control::set_z_index(int z) { _z = z; }

void Control::set_theme(std::shared_ptr<Theme> theme) {
    _theme = std::move(theme);
    queue_layout();
}

Theme* Control::theme() {
    for (Control* c = this; c; c = c->parent_control())
        if (c->_theme) return c->_theme.get();
    return nullptr;
}

void Control::set_focus_mode(FocusMode m) {
    _focus_mode = m;
    if (m == FocusMode::NONE) release_focus();
}

bool Control::has_focus() {
    UiRoot* root = ui_root();
    return root && root->focused() == this;
}

void Control::grab_focus() {
    if (_focus_mode == FocusMode::NONE) return;
    if (UiRoot* root = ui_root()) root->set_focus(this);
}

void Control::release_focus() {
    if (UiRoot* root = ui_root(); root && root->focused() == this) root->set_focus(nullptr);
}

void Control::add_to_group(const std::string& g) {
    if (!is_in_group(g)) _groups.push_back(g);
}

void Control::remove_from_group(const std::string& g) { std::erase(_groups, g); }

bool Control::is_in_group(const std::string& g) const {
    return std::find(_groups.begin(), _groups.end(), g) != _groups.end();
}

// A parent's minimum size can depend on its children's, so the whole chain upward is marked.
// Nothing is measured until minimum_size is next called.
void Control::queue_layout() {
    for (Control* c = this; c; c = c->parent_control()) c->_min_valid = false;
    if (UiRoot* root = ui_root()) root->_layout_invalidated = true;
}

void Control::_set_rect(Rect2 r) {
    bool size_changed = r.w != _rect.w || r.h != _rect.h;
    // Stored first so that _resized and the listeners read the new size. A move without a change
    // of size reports nothing.
    _rect = r;
    if (size_changed) {
        _resized();
        resized.emit();
    }
}

// With a parent width of 400, anchors 0.5 and 1 and offsets 10 and -10, l = 210 and r = 390, so
// 180 wide. A minimum of 200 keeps the left edge and moves the right one to 410.
Rect2 Control::anchored_rect(Vec2 ps) {
    float l = ps.x * _anchor[0] + _offset[0];
    float t = ps.y * _anchor[1] + _offset[1];
    float r = ps.x * _anchor[2] + _offset[2];
    float b = ps.y * _anchor[3] + _offset[3];
    Vec2 m = minimum_size();
    return {l, t, std::max(r - l, m.x), std::max(b - t, m.y)};
}

void Control::fit_child(Control* child, Rect2 r) {
    Vec2 m = child->minimum_size();
    child->_set_rect({r.x, r.y, std::max(r.w, m.x), std::max(r.h, m.y)});
}

void Control::fit_child_in(Control* child, Rect2 room) {
    Vec2 m = child->minimum_size();
    auto place = [](Fill f, float start, float len, float need, float* out_start, float* out_len) {
        // With too little room the child starts at the room's start and runs over its end,
        // whatever its flag. For start 10, len 100 and need 40, CENTER places it at 40 and END at
        // 70.
        if (f == Fill::FILL || need >= len) {
            *out_start = start;
            *out_len = std::max(len, need);
            return;
        }
        *out_len = need;
        *out_start = f == Fill::BEGIN ? start : f == Fill::CENTER ? start + (len - need) / 2 : start + len - need;
    };
    Rect2 r;
    place(child->_h_fill, room.x, room.w, m.x, &r.x, &r.w);
    place(child->_v_fill, room.y, room.h, m.y, &r.y, &r.h);
    child->_set_rect(r);
}

void Control::_layout_children() {
    for (Control* c : child_controls()) {
        if (!c->is_visible()) continue;
        c->_set_rect(c->anchored_rect(size()));
    }
}

void Control::layout_subtree() {
    // The children need their sizes before the recursion, because each places its own children by
    // its size().
    _layout_children();
    for (Control* c : child_controls())
        if (c->is_visible()) c->layout_subtree();
}

std::vector<Control*> Control::_draw_order() const {
    std::vector<Control*> kids = child_controls();
    // The sort must be stable to keep ties in child order: indices 0, 1, 0 draw as first, third,
    // second.
    std::stable_sort(kids.begin(), kids.end(), [](Control* a, Control* b) { return a->_z < b->_z; });
    return kids;
}

Transform2D Control::_root_transform() const { return Transform2D(); }

void Control::draw(Canvas& canvas) {
    if (parent_control()) return;  // drawn by the top of its subtree
    if (auto* root = dynamic_cast<UiRoot*>(this)) root->update_layout();
    else layout_subtree();
    // draw_subtree leaves its own transform on the canvas, so the caller's is kept and put back.
    Transform2D kept = canvas.transform();
    draw_subtree(canvas, kept * _root_transform(), 1.0f);
    canvas.set_transform(kept);
}

void Control::draw_subtree(Canvas& canvas, const Transform2D& base, float alpha, const Rect2* cull) {
    if (!is_visible()) return;
    // Opacity multiplies downward: 0.5 inside 0.5 draws at 0.25.
    float a = alpha * _opacity;
    if (a <= 0.0f) return;
    if (cull && (_rect.x >= cull->right() || _rect.y >= cull->bottom() || _rect.right() <= cull->x ||
                 _rect.bottom() <= cull->y))
        return;
    // The area children may show in, in this control's coordinates.
    Rect2 inner;
    const Rect2* child_cull = nullptr;
    if (cull || _clip) {
        // Moves the cull area into local coordinates, then cuts it to this control if it clips. A
        // cull of {0, 0, 100, 100} and a 50x40 control at (30, 80) give {-30, -80, 100, 100}, cut
        // to {0, 0, 50, 20}.
        Rect2 r = cull ? Rect2{cull->x - _rect.x, cull->y - _rect.y, cull->w, cull->h} : local_rect();
        if (_clip) {
            float x0 = std::max(r.x, 0.0f), y0 = std::max(r.y, 0.0f);
            float x1 = std::min(r.right(), _rect.w), y1 = std::min(r.bottom(), _rect.h);
            r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        inner = r;
        child_cull = &inner;
    }
    Transform2D xf = base * Transform2D::translation(_rect.x, _rect.y);
    canvas.set_transform(xf);
    _draw_alpha = a;
    _draw(canvas);
    // The clip starts after _draw and ends after _draw_over_children, so it bounds the children
    // and what is drawn over them, but not this control's own background.
    if (_clip) {
        const std::vector<Vec2> box = {{0, 0}, {_rect.w, 0}, {_rect.w, _rect.h}, {0, _rect.h}};
        canvas.push_clip_polygon(box);
    }
    for (Control* c : _draw_order()) c->draw_subtree(canvas, xf, a, child_cull);
    // Children drawn in between have set their own transforms.
    canvas.set_transform(xf);
    _draw_alpha = a;
    _draw_over_children(canvas);
    if (_clip) canvas.pop_clip();
}

bool Control::_pointer(const PointerEvent& ev) { return on_pointer ? on_pointer(ev) : false; }

void Control::_set_hovered(bool h) {
    if (h == _hovered) return;
    _hovered = h;
    _hover_changed(h);
    if (h) mouse_entered.emit();
    else mouse_exited.emit();
}

void Control::fill_rect(Canvas& c, Rect2 r, Color color) const {
    if (r.w <= 0 || r.h <= 0) return;
    c.draw_rect(r, color.with_alpha(_draw_alpha));
}

void Control::outline_rect(Canvas& c, Rect2 r, float w, Color color) const {
    StyleBox box = StyleBox::flat(COLOR_TRANSPARENT, color, w);
    box.draw(c, r, _draw_alpha);
}

void Control::draw_box(Canvas& c, Rect2 r, const StyleBox& box) const { box.draw(c, r, _draw_alpha); }

void Control::draw_string(Canvas& c, Font& font, Vec2 top_left, std::string_view text, Color color) const {
    if (text.empty()) return;
    // Rounds in local coordinates, so a centred start of 10.5 becomes 11.
    c.draw_text(font, {std::round(top_left.x), std::round(top_left.y)}, text, color.with_alpha(_draw_alpha));
}

void Control::draw_string_in(Canvas& c, Font& font, Rect2 box, std::string_view text, Color color,
                             HAlign align) const {
    float w = font.text_width(text);
    // In a box at x = 10 and 100 wide, text 40 wide starts at 40 when centred and at 70 when
    // right-aligned. Wider text is not cut: at 120 wide, RIGHT starts at -10.
    float x = box.x;
    if (align == HAlign::CENTER) x = box.x + (box.w - w) / 2;
    if (align == HAlign::RIGHT) x = box.right() - w;
    float y = box.y + (box.h - font.line_height()) / 2;
    draw_string(c, font, {x, y}, text, color);
}

void Control::draw_picture(Canvas& c, const std::shared_ptr<Texture>& tex, Rect2 r, FitMode fit,
                           Color modulate) const {
    if (!tex || r.w <= 0 || r.h <= 0) return;
    c.draw_texture_rect(tex, r, fit, modulate.with_alpha(_draw_alpha));
}

}  // namespace vxr
