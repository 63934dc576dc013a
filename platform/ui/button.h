#pragma once
// Button and Toggle. Does: a text button with a look per state (normal, hover, pressed, disabled: a
// style box and a text colour each), activation on release inside the button (or on press, for the
// few that act at once), a toggle mode that keeps a pressed state, and a switch-style Toggle. Buttons
// never take keyboard focus. A press that wanders off and comes back still activates; a press taken
// over by a scroll area does not. Does not: icons, shortcuts.
//
//   auto* b = row->make<Button>("RETRY");
//   b->set_look(my_look);  b->pressed.connect([&] { retry(); });
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control.h"

namespace vxr {

class Button : public Control {
public:
    enum class Action : std::uint8_t { RELEASE, PRESS };

    explicit Button(std::string text = "");

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_font(std::shared_ptr<Font> font);
    void set_font_size(int px);
    Font* font();
    void set_look(const ButtonLook& look);
    void set_state_box(ButtonState s, const StyleBox& box);
    void set_state_text(ButtonState s, Color c);
    const ButtonLook& look();
    void set_text_align(HAlign a) { _align = a; }
    void set_disabled(bool on);
    bool is_disabled() const { return _disabled; }
    void set_action(Action a) { _action = a; }

    void set_toggle_mode(bool on) { _toggle_mode = on; }
    bool toggle_mode() const { return _toggle_mode; }
    bool is_pressed() const { return _on; }
    void set_pressed(bool on);            // emits toggled when it changes
    void set_pressed_no_signal(bool on);

    ButtonState draw_state() const;
    // Presses the button as a finger would (tests, keyboard shortcuts of the owner).
    void activate();

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

protected:
    Vec2 _content_minimum_size() override;
    void _draw(Canvas& canvas) override;
    bool _pointer(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;
    void _hover_changed(bool) override { queue_redraw(); }
    // The text's area inside the box; Toggle keeps room for its switch.
    virtual float _extra_width() { return 0; }

private:
    std::string _text;
    std::shared_ptr<Font> _font;
    int _size = 0;
    std::optional<ButtonLook> _look;
    HAlign _align = HAlign::CENTER;
    bool _disabled = false;
    bool _toggle_mode = false;
    bool _on = false;
    Action _action = Action::RELEASE;
    int _holder = -1;  // the pointer pressing it, -1 none
    bool _inside = false;
};

// A switch-style toggle: its text on the left, a track with a knob at the right.
class Toggle : public Button {
public:
    explicit Toggle(std::string text = "");

protected:
    void _draw(Canvas& canvas) override;
    float _extra_width() override { return 64; }
};

}  // namespace vxr
