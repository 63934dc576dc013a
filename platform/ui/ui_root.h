#pragma once
// UiRoot: the top of the interface. One UiRoot node sits in the scene tree, covers the window and is
// the tree's InputHandler (SceneTree::set_input_handler), so nodes' input() hooks see every event first
// and unhandled_input() gets what no control consumed.
// Does: the UI scale (the interface is laid out in design px, window px = design px x scale, so a
// phone-sized layout fits a desktop window), the interface turned by 180 degrees, layout passes,
// pointer dispatch (touch and mouse are one kind of pointer: a finger is pointer `finger`, the mouse
// is MOUSE_POINTER; while any finger is down, mouse events are dropped, so a platform that also
// reports a touch as an emulated mouse press gives one press, not two), capture (a pointer's moves
// and release go to the control that accepted its press, wherever they happen; an ancestor may take
// the pointer over, as a scroll area does once a drag passes the tap slop), hover, focus (only controls
// that ask for it; a press anywhere else drops it), keys and typed text to the focused control, the
// wheel, the query of the control under a point, and groups listed in tree order.
// Does not: gestures beyond one pointer (pinch_pan.h), timers (the scene tree's), or the Back key
// (left to the nodes and the controller). Main thread only.
//
//   auto* ui = tree.root().make_child<UiRoot>(Theme::make_default());
//   tree.set_input_handler(ui);
//   ui->set_window_size(1280, 720);
//   ui->fit_design_size(1920, 1080);   // scale 0.667: the 1920x1080 layout fills the window
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/ui/control.h"

namespace vxr {

class UiRoot : public Control, public InputHandler {
public:
    explicit UiRoot(std::shared_ptr<Theme> theme = nullptr);
    ~UiRoot() override;

    // The window's drawable size in px; the interface's size is that over the scale.
    void set_window_size(float w, float h);
    Vec2 window_size() const { return _window; }
    void set_ui_scale(float scale);  // > 0
    float ui_scale() const { return _scale; }
    // Picks the largest scale at which a design_w x design_h layout fits the window.
    void fit_design_size(float design_w, float design_h);
    void set_flipped(bool on) { _flipped = on; }
    bool flipped() const { return _flipped; }
    Vec2 to_ui(Vec2 window_point) const;
    Vec2 to_window(Vec2 ui_point) const;

    // Lays out every control whose size or content changed; dispatch and drawing call it themselves.
    void update_layout();
    bool handle_input(const InputEvent& event) override;
    void process(double delta_sec) override;

    // The front-most control under a point (window px) that takes pointer input; null when none.
    Control* control_at(Vec2 window_point);
    Control* focused() const { return _focus.get(); }
    void set_focus(Control* c);
    Control* hovered() const { return _hover.get(); }
    Control* pointer_holder(int pointer) const;
    // Controls of a group, in tree order (hidden ones and ones queued for freeing included).
    std::vector<Control*> group(const std::string& name);

    int pointers_down() const { return static_cast<int>(_pointers.size()); }

protected:
    Transform2D _root_transform() const override;

private:
    friend class Control;
    struct Capture {
        Ref<Control> control;
        Vec2 press;
        Vec2 last;
        float path = 0;
        MouseButton button = MouseButton::LEFT;
        bool touch = false;
    };
    void _control_hidden(Control* c);
    void _hits(Control* c, Vec2 parent_pos, Vec2 p, std::vector<Control*>& out);
    bool _press(const InputEvent& ev, int pointer, bool touch, MouseButton button, Vec2 p);
    bool _move(const InputEvent& ev, int pointer, Vec2 p);
    bool _release(const InputEvent& ev, int pointer, Vec2 p);
    void _update_hover(Vec2 p);
    PointerEvent _event_for(Control* c, PointerPhase phase, int pointer, const Capture& cap, Vec2 p,
                            Vec2 rel, const InputEvent& ev) const;
    bool _usable(Control* c) const;

    Vec2 _window{0, 0};
    float _scale = 1;
    bool _flipped = false;
    bool _layout_invalidated = true;
    std::map<int, Capture> _pointers;  // every pointer down; a null control: nobody took the press
    Ref<Control> _focus;
    Ref<Control> _hover;
};

}  // namespace vxr
