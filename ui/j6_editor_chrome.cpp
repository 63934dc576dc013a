/*
 * Fades an editor's toolbar and extras out when input stops and back in when it returns. input
 * resets the idle time through notify_activity; process adds up that time, starts the fade out and
 * moves the opacities. _show_strip records where each control's opacity begins, and process blends
 * from there. setup leaves the chrome inactive, so set_active(true) has to follow it.
 */
#include "ui/j6_editor_chrome.h"

#include <algorithm>

#include "ui/j6_look.h"

namespace vxr {

J6EditorChrome::J6EditorChrome() : Control("j6_editor_chrome") {
    set_anchors_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    Control::set_visible(false);
}

// May be called again for another toolbar: the references and the pill's position are replaced,
// while the pill, its buttons and their signal connections are made once and kept.
void J6EditorChrome::setup(Control* toolbar, std::vector<Control*> extra, bool bottom_centre) {
    _toolbar = toolbar;
    _extra.clear();
    for (Control* c : extra)
        if (c) _extra.emplace_back(c);
    _bottom_centre = bottom_centre;
    if (!_pill) {
        _pill = make<PanelContainer>();
        _pill->set_style(StyleBox::flat(J6Palette::BLACK, J6_GREEN, 1, 6));
        _pill->set_mouse_filter(MouseFilter::IGNORE);
        auto* row = _pill->make<HBox>(6);
        auto button = [row](const char* text, Color c) {
            auto* b = row->make<Button>(text);
            b->set_custom_minimum_size({126, 54});
            b->set_h_expand(true);
            b->set_font_size(18);
            b->set_look(j6_button_look(c, 0.55f, 0.12f, 6));
            return b;
        };
        _esc = button("ESC", J6_TEXT);
        _done = button("DONE", J6_GREEN);
        _esc->pressed.connect([this] { esc_pressed.emit(); });
        _done->pressed.connect([this] { done_pressed.emit(); });
    }
    // Offsets are taken from the anchor point: here the pill spans 290 x 66 around the bottom
    // centre, otherwise 280 x 66 in the top right corner.
    if (bottom_centre) {
        _pill->set_anchors(0.5f, 1, 0.5f, 1);
        _pill->set_offsets(-145, -96, 145, -30);
    } else {
        _pill->set_anchors(1, 0, 1, 0);
        _pill->set_offsets(-300, 20, -20, 86);
    }
    Control::set_visible(false);
    _active = false;
    _cancel_fade();
}

// Collected anew on each call, leaving out controls that have since been destroyed.
std::vector<Control*> J6EditorChrome::_targets() const {
    std::vector<Control*> out;
    if (Control* t = _toolbar.get()) out.push_back(t);
    for (const Ref<Control>& r : _extra)
        if (Control* c = r.get()) out.push_back(c);
    return out;
}

// Drops the fade's bookkeeping only; opacities and visibility stay as they are at that moment.
void J6EditorChrome::_cancel_fade() {
    _fade = Fade::NONE;
    _fade_t = 0;
    _fade_from.clear();
}

void J6EditorChrome::_show_strip(bool show, bool animate) {
    std::vector<Control*> targets = _targets();
    if (targets.empty()) return;
    _cancel_fade();
    if (!animate) {
        for (Control* c : targets) {
            c->set_visible(show);
            c->set_opacity(show ? 1.0f : 0.0f);
        }
        return;
    }
    _fade = show ? Fade::IN : Fade::OUT;
    for (Control* c : targets) {
        // A control must be visible before it can fade in. When fading out, hiding waits until
        // process has reached zero opacity.
        if (show) c->set_visible(true);
        _fade_from.emplace_back(c, c->opacity());
    }
}

void J6EditorChrome::set_active(bool on) {
    _active = on;
    Control::set_visible(on);
    _idle = 0;
    _cancel_fade();
    if (on) {
        _show_strip(true, false);
    } else if (Control* t = _toolbar.get()) {
        // A fade stopped halfway would leave the toolbar partly transparent, so full opacity is
        // put back. Its visibility is not touched.
        t->set_opacity(1.0f);
    }
}

void J6EditorChrome::notify_activity() {
    _idle = 0;
    Control* t = _toolbar.get();
    if (t && !t->is_visible()) _show_strip(true, true);
}

bool J6EditorChrome::input(const InputEvent& ev) {
    if (!_active) return false;
    if (ev.type == InputType::TOUCH_DOWN || ev.type == InputType::TOUCH_UP || ev.type == InputType::TOUCH_MOVE ||
        ev.type == InputType::MOUSE_BUTTON)
        notify_activity();
    return false;
}

void J6EditorChrome::process(double dt) {
    if (!_active) return;
    if (_fade != Fade::NONE) {
        _fade_t += dt;
        // Capped at 1 so that a long frame cannot overshoot. At 0.05 s of a 0.2 s fade out k is
        // 0.25, and a control that began at 1.0 stands at 0.75.
        float k = static_cast<float>(std::min(1.0, _fade_t / FADE_SEC));
        float to = _fade == Fade::IN ? 1.0f : 0.0f;
        for (auto& [ref, from] : _fade_from)
            if (Control* c = ref.get()) c->set_opacity(from + (to - from) * k);
        if (k >= 1.0f) {
            bool hide = _fade == Fade::OUT;
            // Taken out first because _cancel_fade clears the list, and the controls in it still
            // have to be hidden.
            auto done = std::move(_fade_from);
            _cancel_fade();
            if (hide)
                for (auto& [ref, from] : done)
                    if (Control* c = ref.get()) c->set_visible(false);
        }
    }
    Control* t = _toolbar.get();
    // Idle time does not build up while the toolbar is hidden or gone.
    if (!t || !t->is_visible()) return;
    _idle += dt;
    // _idle stays above the limit during the fade, so without the Fade::OUT test the fade would
    // restart every frame and never finish.
    if (_idle >= IDLE_HIDE_SEC && _fade != Fade::OUT) _show_strip(false, true);
}

}  // namespace vxr
