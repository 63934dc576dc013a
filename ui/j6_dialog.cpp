/*
 * Builds a modal dialog as a tree of controls and turns its first answer into one signal. The
 * static builders share a route: _create adds the node to the parent, _build fills it with scrim,
 * panel, texts and buttons, then the caller's callback is connected or a button is hidden.
 * Buttons, Enter and scrim presses all end in _accept or dismiss, which share the _answered flag.
 * That flag is set before anything is emitted, and topmost reads it to pass over dialogs that are
 * closing.
 */
#include "ui/j6_dialog.h"

#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_look.h"

namespace vxr {

// Sets up only the covering layer. The part pointers stay null until _build runs, which is why
// set_field, set_body and the hide methods test them first.
J6Dialog::J6Dialog(DialogKind kind, Color accent) : Control("j6_dialog"), _kind(kind), _accent(accent) {
    set_anchors_preset(Preset::FULL_RECT);
    set_z_index(DRAW_ORDER);
    set_mouse_filter(MouseFilter::STOP);
    add_to_group(GROUP);
}

// A null parent gives a null dialog, and the builders hand that on, so a caller that keeps the
// result has to check it.
J6Dialog* J6Dialog::_create(Control* parent, DialogKind kind, Color accent) {
    if (!parent) return nullptr;
    return parent->make<J6Dialog>(kind, accent);
}

// Only the shown text is upper-cased; an extra's callback still gets the string as the caller
// wrote it.
Button* J6Dialog::_make_button(Control* row, const std::string& label, Color c) {
    auto* b = row->make<Button>(utf8_upper(label));
    b->set_custom_minimum_size({190, 74});
    b->set_font_size(20);
    b->set_look(j6_button_look(c, 0.8f, 0.12f, 12));
    return b;
}

// Runs once per dialog. It reads _extras and _on_extra, so those have to be set before the call.
void J6Dialog::_build(const std::string& title, const std::string& body, const std::string& accept_text,
                      const std::string& cancel_text, const std::string* initial) {
    _scrim = make<ColorRect>(hue(J6Palette::BLACK, 0.88f));
    _scrim->set_anchors_preset(Preset::FULL_RECT);
    _scrim->set_mouse_filter(MouseFilter::STOP);
    // A finger going down, or any mouse button going down, on the scrim cancels.
    _scrim->on_pointer = [this](const PointerEvent& ev) {
        // Only the press dismisses, but the handler returns true for the other phases as well.
        if (ev.phase == PointerPhase::DOWN) dismiss();
        return true;
    };
    auto* center = make<CenterContainer>();
    center->set_anchors_preset(Preset::FULL_RECT);
    _panel = center->make<PanelContainer>();
    _panel->set_style(StyleBox::flat(J6Palette::BLACK, _accent, 1, 32));
    _panel->set_custom_minimum_size({760, 0});
    auto* col = _panel->make<VBox>(22);

    auto* title_row = col->make<HBox>(14);
    if (_kind == DialogKind::ERROR) {
        auto* dot = title_row->make<ColorRect>(J6Palette::RED, Vec2{16, 16});
        dot->set_v_fill(Fill::CENTER);
    }
    _title_lbl = title_row->make<Label>(utf8_upper(title));
    _title_lbl->set_font_size(24);
    _title_lbl->set_color(_accent);
    _title_lbl->set_v_fill(Fill::CENTER);

    _body_lbl = col->make<Label>(utf8_upper(body));
    _body_lbl->set_font_size(20);
    _body_lbl->set_color(J6Palette::TEXT);
    _body_lbl->set_custom_minimum_size({700, 0});
    _body_lbl->set_autowrap(true);

    // The pointer, not the text, decides: an empty initial string still makes a field, and only
    // null leaves it out.
    if (initial) {
        _field = col->make<TextField>();
        _field->set_text(*initial);
        _field->set_custom_minimum_size({260, 76});
        _field->set_font_size(28);
        _field->set_align(HAlign::CENTER);
        _field->set_keyboard(TextField::Keyboard::DECIMAL);
        _field->set_select_all_on_focus(true);
        _field->set_h_fill(Fill::BEGIN);
        // Enter takes the same path as the accept button, so the _answered guard covers both.
        _field->text_submitted.connect([this](const std::string&) { _accept(); });
    }

    _button_row = col->make<HBox>(16);
    _button_row->set_alignment(BoxContainer::Align::END);
    // Extras given without a callback make no buttons, though extras() still lists them.
    if (_on_extra) {
        for (const std::string& x : _extras) {
            Button* b = _make_button(_button_row, x, _accent);
            std::string label = x;
            b->pressed.connect([this, label] {
                // An extra press does not set _answered, so the dialog stays open and extras can
                // be pressed again until it is answered.
                if (_answered) return;
                // The callback may free nothing of ours; it usually rewrites body and field.
                ExtraCallback cb = _on_extra;
                cb(this, label);
            });
            _extra_btns.push_back(b);
        }
    }
    _cancel_btn = _make_button(_button_row, cancel_text, J6Palette::LABEL);
    _cancel_btn->pressed.connect([this] { dismiss(); });
    _accept_btn = _make_button(_button_row, accept_text, _accent);
    _accept_btn->pressed.connect([this] { _accept(); });
}

// The callback is optional: without one, accepting still emits confirmed and closes the dialog.
J6Dialog* J6Dialog::confirm(Control* parent, const std::string& title, const std::string& body,
                            const std::string& accept_text, Callback on_accept, Color accent,
                            const std::string& cancel_text) {
    J6Dialog* d = _create(parent, DialogKind::CONFIRM, accent);
    if (!d) return nullptr;
    d->_build(title, body, accept_text, cancel_text, nullptr);
    if (on_accept) d->confirmed.connect(std::move(on_accept));
    return d;
}

// The cancel button is built with an empty label and then hidden. A press on the scrim still emits
// cancelled, while OK emits confirmed.
J6Dialog* J6Dialog::note(Control* parent, const std::string& title, const std::string& body,
                         const std::string& ok_text) {
    J6Dialog* d = _create(parent, DialogKind::NOTE, J6_GREEN);
    if (!d) return nullptr;
    d->_build(title, body, ok_text, "", nullptr);
    d->_hide_cancel();
    return d;
}

// RETRY is the accept button, so a retry arrives through confirmed. With no callback it is hidden
// and DISMISS remains.
J6Dialog* J6Dialog::error(Control* parent, const std::string& title, const std::string& body,
                          Callback on_retry) {
    J6Dialog* d = _create(parent, DialogKind::ERROR, J6_RED);
    if (!d) return nullptr;
    d->_build(title, body, "RETRY", "DISMISS", nullptr);
    if (on_retry) d->confirmed.connect(std::move(on_retry));
    else d->_hide_accept();
    return d;
}

J6Dialog* J6Dialog::prompt(Control* parent, const std::string& title, const std::string& body,
                           const std::string& initial, const std::string& accept_text, SubmitCallback on_submit,
                           Color accent, std::vector<std::string> extras, ExtraCallback on_extra) {
    J6Dialog* d = _create(parent, DialogKind::PROMPT, accent);
    if (!d) return nullptr;
    // Must come before _build, which makes the extra buttons from these two members; set
    // afterwards, they would produce none.
    d->_extras = std::move(extras);
    d->_on_extra = std::move(on_extra);
    d->_build(title, body, accept_text, "CANCEL", &initial);
    if (on_submit) d->submitted.connect(std::move(on_submit));
    return d;
}

// Walks the group from its end. If it lists A then B and B has just answered, B is skipped
// although it is still listed, and A is returned.
J6Dialog* J6Dialog::topmost(UiRoot& root) {
    std::vector<Control*> all = root.group(GROUP);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* d = dynamic_cast<J6Dialog*>(*it);
        if (d && !d->_answered && !d->is_queued_for_deletion()) return d;
    }
    return nullptr;
}

void J6Dialog::_accept() {
    if (_answered) return;
    // Set before the emit, so a handler that calls dismiss() or triggers another accept on this
    // dialog returns at the guard instead of answering twice.
    _answered = true;
    if (_kind == DialogKind::PROMPT) submitted.emit(_field ? _field->text() : std::string());
    else confirmed.emit();
    // Closing comes after the handlers, so the dialog and its field still exist while they run.
    _close();
}

void J6Dialog::dismiss() {
    if (_answered) return;
    _answered = true;
    cancelled.emit();
    _close();
}

void J6Dialog::_close() {
    // Freed at the end of the frame; until then it is listed but closing, and takes no input.
    set_mouse_filter(MouseFilter::STOP);
    // Only a dialog inside the tree is queued for deletion; the deferred free lets the button or
    // field signal that led here finish first.
    if (is_inside_tree()) queue_free();
}

// Does nothing on a dialog without a field. Selecting everything means the next typed character
// replaces the new text.
void J6Dialog::set_field(const std::string& text) {
    if (!_field) return;
    _field->set_text(text);
    _field->select_all();
}

void J6Dialog::set_body(const std::string& text) {
    if (_body_lbl) _body_lbl->set_text(utf8_upper(text));
}

// The button is hidden, not removed, so accept_button() keeps returning a valid pointer.
void J6Dialog::_hide_accept() {
    if (_accept_btn) _accept_btn->hide();
}

void J6Dialog::_hide_cancel() {
    if (_cancel_btn) _cancel_btn->hide();
}

}  // namespace vxr
