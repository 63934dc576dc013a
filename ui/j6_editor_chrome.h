#pragma once
// J6EditorChrome: the ESC / DONE pill laid over a full-screen editor. While active it hides the
// editor's toolbar (and chosen extra controls) with a fade after IDLE_HIDE_SEC without a touch, and
// brings them back with a fade on the next one. It lets every pointer event through (only its two
// buttons take presses) and counts every screen touch, drag and mouse button as activity without
// consuming it (it listens in the nodes' input hook, before the interface). The toolbar and extras stay
// the owner's: the chrome holds only references that read null once they are gone. Without a toolbar
// nothing ever fades. Per-frame work only while active.
//
//   chrome = layer->make<J6EditorChrome>();
//   chrome->setup(toolbar, {hint}, false);
//   chrome->esc_pressed.connect([&] { leave(false); });
//   chrome->set_active(true);
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "ui/j6_palette.h"

namespace vxr {

class J6EditorChrome : public Control {
public:
    static constexpr double IDLE_HIDE_SEC = 2.0;
    static constexpr double FADE_SEC = 0.2;
    static constexpr Color J6_GREEN = J6Palette::GREEN;
    static constexpr Color J6_TEXT = J6Palette::TEXT;

    J6EditorChrome();

    void setup(Control* toolbar, std::vector<Control*> extra = {}, bool bottom_centre = false);
    void set_active(bool on);
    bool is_active() const { return _active; }
    void notify_activity();
    bool is_fading() const { return _fade != Fade::NONE; }
    double idle_sec() const { return _idle; }

    Button* esc_button() const { return _esc; }
    Button* done_button() const { return _done; }
    PanelContainer* pill() const { return _pill; }

    Signal<> esc_pressed;
    Signal<> done_pressed;

    bool input(const InputEvent& ev) override;
    void process(double delta_sec) override;

private:
    enum class Fade : std::uint8_t { NONE, IN, OUT };
    std::vector<Control*> _targets() const;
    void _show_strip(bool show, bool animate);
    void _cancel_fade();

    Ref<Control> _toolbar;
    std::vector<Ref<Control>> _extra;
    PanelContainer* _pill = nullptr;
    Button* _esc = nullptr;
    Button* _done = nullptr;
    double _idle = 0;
    bool _active = false;
    bool _bottom_centre = false;
    Fade _fade = Fade::NONE;
    double _fade_t = 0;
    std::vector<std::pair<Ref<Control>, float>> _fade_from;  // each target's opacity when the fade began
};

}  // namespace vxr
