#pragma once
// TextField: one line of editable text. Does: UTF-8 text counted and edited in code points, typed text
// from TEXT events, a maximum length in code points (typed or pasted text that does not fit is cut,
// never split inside a character), a placeholder, a caret and a selection (shift with the arrows,
// Home and End, a pointer drag, Ctrl+A), Backspace and Delete, Enter submits, select-all when focus
// arrives (optional), alignment, scrolling to keep the caret in view, and clipboard copy, cut and paste
// through SDL when its video part runs. Focus only by a press on the field or by code, never by itself.
// Control characters are refused. A focused field consumes the keys it uses, so they do not reach
// the owner's shortcuts. Does not: multiple lines, an on-screen keyboard (the layout hint is kept for one).
//
//   auto* f = row->make<TextField>();
//   f->set_max_length(24); f->set_placeholder("LABEL");
//   f->text_submitted.connect([](const std::string& t) { ... });
#include <memory>
#include <string>

#include "platform/ui/control.h"

namespace vxr {

class TextField : public Control {
public:
    enum class Keyboard : std::uint8_t { TEXT, DECIMAL };

    TextField();

    void set_text(std::string text);  // cut to the maximum length; no signal
    const std::string& text() const { return _text; }
    void set_placeholder(std::string p) { _placeholder = std::move(p); }
    const std::string& placeholder() const { return _placeholder; }
    void set_max_length(std::size_t code_points);  // 0: no limit
    std::size_t max_length() const { return _max; }
    void set_font(std::shared_ptr<Font> font);
    void set_font_size(int px);
    Font* font();
    void set_align(HAlign a) { _align = a; }
    void set_select_all_on_focus(bool on) { _select_on_focus = on; }
    void set_editable(bool on) { _editable = on; }
    void set_keyboard(Keyboard k) { _keyboard = k; }
    Keyboard keyboard() const { return _keyboard; }
    void set_look(const FieldLook& look) { _look = look; _has_look = true; }
    void set_caret_color(Color c);

    // Caret and selection in code points; the selection is [selection_start, selection_end).
    std::size_t caret() const { return _caret; }
    void set_caret(std::size_t cp);
    bool has_selection() const { return _anchor != _caret; }
    std::size_t selection_start() const { return std::min(_anchor, _caret); }
    std::size_t selection_end() const { return std::max(_anchor, _caret); }
    std::string selected_text() const;
    void select_all();
    void deselect() { _anchor = _caret; }
    // Replaces the selection (or inserts at the caret) as typing would, within the length limit.
    void insert_text(std::string_view utf8);

    Signal<std::string> text_changed;
    Signal<std::string> text_submitted;

protected:
    Vec2 _content_minimum_size() override;
    void _draw(Canvas& canvas) override;
    bool _pointer(const PointerEvent& ev) override;
    bool _key(const InputEvent& ev) override;
    void _focus_changed(bool focused) override;

private:
    const FieldLook& _looks();
    std::size_t _length() const;
    std::size_t _index_at(float local_x);
    float _x_of(std::size_t cp);
    float _text_origin();
    void _erase_selection();
    void _changed();

    std::string _text;
    std::string _placeholder;
    std::size_t _max = 0;
    std::size_t _caret = 0, _anchor = 0;
    std::shared_ptr<Font> _font;
    int _size = 0;
    HAlign _align = HAlign::LEFT;
    bool _select_on_focus = false;
    bool _editable = true;
    Keyboard _keyboard = Keyboard::TEXT;
    FieldLook _look;
    bool _has_look = false;
    float _scroll_x = 0;
    int _holder = -1;
};

}  // namespace vxr
