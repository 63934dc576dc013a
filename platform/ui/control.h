#pragma once
// Control: one element of the interface. Controls are scene Nodes (so they own their children, start,
// process once a frame, free at the end of a frame and carry lifetime tokens like every node), and a
// subtree of controls is laid out, drawn and fed pointer input as one piece by the Control at its top,
// usually a UiRoot (ui_root.h). The tree's own draw walk leaves controls alone: the top control draws
// its subtree itself, so clipping, opacity and drawing order can bracket children.
//
// Does: a rectangle relative to the parent control, anchors and offsets (the parent places anchored
// children; containers place theirs themselves), minimum sizes (the larger of a custom one and what
// the content needs), expand flags for containers, visibility with a notification, an own opacity that
// multiplies into the subtree, a drawing order among siblings (z index), clipping of children, the
// mouse filter (STOP: receives pointer input and nothing beneath does; PASS: receives it and, when it
// does not accept it, lets it go on to what lies beneath; IGNORE: never hit), keyboard focus for the few
// controls that take it, groups, and drawing helpers in local coordinates.
// Does not: read devices or windows, or hold draw lists: the interface repaints every frame, and a
// widget whose look depends on quantised state counts its redraw requests (queue_redraw) so that tests
// and owners can see when that state changed. Main thread only.
//
// Children added with Node::add_child are picked up by the next layout pass; make<T>() also
// refreshes the minimum sizes at once.
//
//   auto* col = root->make<VBox>(12);
//   auto* ok = col->make<Button>("OK");
//   ok->pressed.connect([] { ... });
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/scene/input_event.h"
#include "platform/scene/node.h"
#include "platform/scene/signal.h"
#include "platform/ui/style.h"

namespace vxr {

class Canvas;
class Font;
class Texture;
class UiRoot;
struct Transform2D;
enum class FitMode;

enum class MouseFilter : std::uint8_t { STOP, PASS, IGNORE };
enum class FocusMode : std::uint8_t { NONE, CLICK };
enum class HAlign : std::uint8_t { LEFT, CENTER, RIGHT };
enum class VAlign : std::uint8_t { TOP, CENTER, BOTTOM };
// How a container sizes a child within the room it gives it: all of it, or its minimum size placed
// at the start, the centre or the end.
enum class Fill : std::uint8_t { FILL, BEGIN, CENTER, END };

// The pointer id of the mouse; touches use their finger index (0, 1, ...).
inline constexpr int MOUSE_POINTER = 1000;

enum class PointerPhase : std::uint8_t { DOWN, MOVE, UP };

// A press, move or release of one pointer (a finger or the mouse), as controls receive it.
struct PointerEvent {
    PointerPhase phase = PointerPhase::DOWN;
    int pointer = MOUSE_POINTER;
    bool touch = false;                       // a finger, not the mouse
    MouseButton button = MouseButton::LEFT;   // fingers press LEFT
    Vec2 position;                            // in the receiving control's coordinates
    Vec2 ui_position;                         // in the interface's coordinates (after the UI scale)
    Vec2 relative;                            // MOVE: this step's movement, interface px
    float path = 0;                           // summed movement since the press, interface px
    Vec2 press_position;                      // where the press was, interface coordinates
    std::uint8_t modifiers = 0;
};

// A pointer to a control that reads null once the control has been destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : _p(p), _alive(p ? p->lifetime_token() : std::weak_ptr<void>()) {}  // NOLINT: implicit
    T* get() const { return _p && !_alive.expired() ? _p : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* _p = nullptr;
    std::weak_ptr<void> _alive;
};

class Control : public Node {
public:
    explicit Control(std::string name = "");
    ~Control() override;

    enum class Preset : std::uint8_t { TOP_LEFT, FULL_RECT, TOP_WIDE, BOTTOM_WIDE, LEFT_WIDE, RIGHT_WIDE, CENTER };

    // ---- children
    template <typename T, typename... Args>
    T* make(Args&&... args) {
        T* c = make_child<T>(std::forward<Args>(args)...);
        queue_layout();
        return c;
    }
    Control* parent_control() const;
    Control* top_control();  // the control at the top of this one's subtree of controls
    UiRoot* ui_root();
    std::vector<Control*> child_controls() const;

    // ---- geometry (interface px, relative to the parent control; valid after a layout pass)
    Vec2 position() const { return {_rect.x, _rect.y}; }
    Vec2 size() const { return {_rect.w, _rect.h}; }
    Rect2 rect() const { return _rect; }
    Rect2 local_rect() const { return {0, 0, _rect.w, _rect.h}; }
    Vec2 global_position() const;  // in the interface's coordinates
    Rect2 global_rect() const;
    Vec2 to_local(Vec2 ui_point) const;
    bool has_point(Vec2 local) const;

    // Anchors are fractions of the parent's size; offsets are px added to them (left, top, right, bottom).
    void set_anchors(float left, float top, float right, float bottom);
    void set_offsets(float left, float top, float right, float bottom);
    void set_anchors_preset(Preset preset, float margin = 0);
    // Places the control at a fixed rectangle of its parent (anchors at the top-left).
    void set_rect(Rect2 r);
    void set_position(Vec2 p);
    void set_size(Vec2 s);

    void set_custom_minimum_size(Vec2 s);
    Vec2 custom_minimum_size() const { return _custom_min; }
    Vec2 minimum_size();  // the larger of the custom minimum and the content's needs

    // In boxes: fill the cross axis always; expand takes a share (stretch ratio) of the spare room.
    void set_h_expand(bool on);
    void set_v_expand(bool on);
    bool h_expand() const { return _h_expand; }
    bool v_expand() const { return _v_expand; }
    void set_h_fill(Fill f);
    void set_v_fill(Fill f);
    Fill h_fill() const { return _h_fill; }
    Fill v_fill() const { return _v_fill; }
    void set_stretch_ratio(float r);
    float stretch_ratio() const { return _stretch; }

    // ---- look
    // Hides Node::set_visible so that layout and the notification follow; call it through a Control.
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    void set_opacity(float a);  // own opacity, 0..1, multiplied into the subtree
    float opacity() const { return _opacity; }
    void set_z_index(int z);    // drawn above siblings of lower index (ties keep child order)
    int z_index() const { return _z; }
    void set_clip_contents(bool on) { _clip = on; }
    bool clip_contents() const { return _clip; }
    void set_theme(std::shared_ptr<Theme> theme);
    Theme* theme();  // this control's, else the nearest ancestor's; null when none is set anywhere
    void queue_redraw() { ++_redraws; }
    std::uint64_t redraw_requests() const { return _redraws; }

    // ---- input
    void set_mouse_filter(MouseFilter f) { _filter = f; }
    MouseFilter mouse_filter() const { return _filter; }
    void set_focus_mode(FocusMode m);
    FocusMode focus_mode() const { return _focus_mode; }
    bool has_focus();
    void grab_focus();
    void release_focus();
    bool is_hovered() const { return _hovered; }
    // Extra pointer handling without a subclass (a scrim, a backdrop): return true to accept.
    std::function<bool(const PointerEvent&)> on_pointer;

    // ---- groups
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;

    // ---- layout, called by the top control
    void queue_layout();  // the minimum sizes of this control and its ancestors are out of date
    void layout_subtree();
    // Draws this control and its visible subtree; `base` maps the parent's coordinates to the target.
    // `cull`, when set, is the clipping ancestors' visible area in the parent's coordinates: a control
    // wholly outside it is skipped with its subtree (nothing of it could show).
    void draw_subtree(Canvas& canvas, const Transform2D& base, float alpha, const Rect2* cull = nullptr);

    Signal<> resized;
    Signal<> visibility_changed;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    void draw(Canvas& canvas) override;  // the tree's draw walk: only a top control draws (its subtree)

protected:
    friend class UiRoot;

    virtual Vec2 _content_minimum_size() { return {}; }
    // Places the child controls; the default follows each child's anchors and offsets.
    virtual void _layout_children();
    virtual void _draw(Canvas& canvas) { (void)canvas; }
    virtual void _draw_over_children(Canvas& canvas) { (void)canvas; }
    // Pointer input that hit or is captured by this control; true accepts (and captures the pointer).
    virtual bool _pointer(const PointerEvent& ev);
    // The pointer captured by this control was taken by an ancestor (a scroll) or its control left.
    virtual void _pointer_cancelled(int pointer) { (void)pointer; }
    // Asked of every ancestor of the control holding a pointer, nearest first, on each move; true takes
    // the pointer over (the holder's _pointer_cancelled runs, and the move goes to this control).
    virtual bool _intercept_drag(const PointerEvent& ev) { (void)ev; return false; }
    virtual bool _wheel(const InputEvent& ev, Vec2 local) { (void)ev; (void)local; return false; }
    // KEY and TEXT events while this control has focus; true consumes.
    virtual bool _key(const InputEvent& ev) { (void)ev; return false; }
    virtual void _focus_changed(bool focused) { (void)focused; }
    virtual void _hover_changed(bool hovered) { (void)hovered; }
    virtual void _resized() {}
    virtual Transform2D _root_transform() const;

    // Gives a child its rectangle (containers call this from _layout_children).
    void fit_child(Control* child, Rect2 r);
    // Gives a child the part of `room` its fill flags ask for.
    void fit_child_in(Control* child, Rect2 room);
    // The rectangle an anchored child takes in a parent of `parent_size`.
    Rect2 anchored_rect(Vec2 parent_size);

    // Drawing helpers in local coordinates; colours' alpha is multiplied by the inherited opacity.
    float draw_alpha() const { return _draw_alpha; }
    void fill_rect(Canvas& c, Rect2 r, Color color) const;
    void outline_rect(Canvas& c, Rect2 r, float width, Color color) const;
    void draw_box(Canvas& c, Rect2 r, const StyleBox& box) const;
    void draw_string(Canvas& c, Font& font, Vec2 top_left, std::string_view text, Color color) const;
    // One line aligned in `box`: vertically centred on the font's line, horizontally as asked.
    void draw_string_in(Canvas& c, Font& font, Rect2 box, std::string_view text, Color color,
                        HAlign align = HAlign::LEFT) const;
    void draw_picture(Canvas& c, const std::shared_ptr<Texture>& tex, Rect2 r, FitMode fit,
                      Color modulate = COLOR_WHITE) const;

private:
    void _set_rect(Rect2 r);
    void _set_hovered(bool h);
    std::vector<Control*> _draw_order() const;

    Rect2 _rect;
    float _anchor[4] = {0, 0, 0, 0};
    float _offset[4] = {0, 0, 0, 0};
    Vec2 _custom_min;
    Vec2 _min_cache;
    bool _min_valid = false;
    std::size_t _min_children = 0;
    bool _h_expand = false, _v_expand = false;
    float _stretch = 1;
    Fill _h_fill = Fill::FILL, _v_fill = Fill::FILL;
    float _opacity = 1;
    float _draw_alpha = 1;
    int _z = 0;
    bool _clip = false;
    MouseFilter _filter = MouseFilter::STOP;
    FocusMode _focus_mode = FocusMode::NONE;
    bool _hovered = false;
    std::shared_ptr<Theme> _theme;
    std::vector<std::string> _groups;
    std::uint64_t _redraws = 0;
};

}  // namespace vxr
