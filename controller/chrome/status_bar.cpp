/*
 * Builds a row of labels along the bottom edge and lets other code set their texts and colours.
 * build() creates the labels and starts the blink timer; before it, the setters skip the missing
 * widgets and the text getters return empty strings. The recording dot depends on two flags,
 * whether a take runs and which half of the blink it is in, and both writers combine them in the
 * same way.
 */
#include "controller/chrome/status_bar.h"

#include "controller/kit/vocab.h"

namespace vxr {

StatusBar::StatusBar(Timers& timers) : _blink(timers, REC_BLINK_SEC, Timer::REPEAT) {
    _blink.timeout.connect([this] { _rec_blink(); });
}

void StatusBar::build(Control* layer, PanelKit& kit) {
    auto* panel = layer->make<PanelContainer>();
    StyleBox box;
    box.fill = BRAND_DARK;
    box.border = J6_LINE;
    box.border_width = {0, 1, 0, 0};
    box.margin = {24, 8, 24, 8};
    panel->set_style(box);
    panel->set_anchors(0, 1, 1, 1);
    panel->set_offsets(0, -STATUSBAR_H, 0, 0);
    panel->set_mouse_filter(MouseFilter::IGNORE);
    _bar = panel;
    // Children sit left to right in the order they are made. The clip label takes the spare width
    // and pushes the rest to the right.
    auto* row = panel->make<HBox>(0);
    auto label = [&](const std::string& text, Color c) {
        Label* l = kit.make_label(row, text);
        l->set_color(c);
        l->set_v_fill(Fill::FILL);
        return l;
    };
    _clip = label("CLIP 0/0", J6_DIMTEXT);
    _clip->set_h_expand(true);
    _clip->set_overrun(Overrun::CLIP);
    _clip->set_custom_minimum_size({1, 0});  // clipped, so it never widens the bar
    _dot = row->make<ColorRect>(J6_RED, Vec2{16, 16});
    _dot->set_v_fill(Fill::CENTER);
    _dot->hide();
    _rec = label("REC 0:00", J6_RED);
    _rec->hide();
    label("  ", J6_TEXT);
    _link = label("", J6_DIMTEXT);
    _link->set_align(HAlign::RIGHT, VAlign::CENTER);
    _link->hide();
    // Kept as a member, unlike the other separator, because it must hide with the link text;
    // otherwise a stray dot would stand before the frame rate.
    _link_sep = label(" \u00B7 ", J6_LABEL);
    _link_sep->hide();
    _fps = label("FPS --", J6_DIMTEXT);
    _fps->set_align(HAlign::RIGHT, VAlign::CENTER);
    label(" \u00B7 ", J6_LABEL);
    _out = label("OUT", J6_DIMTEXT);
    _out->set_align(HAlign::RIGHT, VAlign::CENTER);
    _blink.start();
}

void StatusBar::set_clip(const std::string& text) {
    if (_clip) _clip->set_text(text);
}
std::string StatusBar::clip() const { return _clip ? _clip->text() : std::string(); }

void StatusBar::set_fps(const std::string& text) {
    if (_fps) _fps->set_text(text);
}
std::string StatusBar::fps() const { return _fps ? _fps->text() : std::string(); }

// Changes only the colour; the caller decides what counts as low.
void StatusBar::set_fps_low(bool low) {
    _fps_low = low;
    if (_fps) _fps->set_color(low ? J6_RED : J6_DIMTEXT);
}

void StatusBar::set_out_present(bool present) {
    _out_green = present;
    if (_out) _out->set_color(present ? J6_GREEN : J6_DIMTEXT);
}

// Leaves the blink phase alone, so calling this again to update the clock does not disturb the
// rhythm. A take that starts in the dark half shows its dot at the next tick, up to 0.6 s later.
void StatusBar::set_recording(bool on, const std::string& clock) {
    _recording = on;
    if (_rec) {
        _rec->set_text(clock);
        _rec->set_visible(on);
    }
    if (_dot) _dot->set_visible(on && _blink_on);
}

void StatusBar::set_link(bool shown, const std::string& text, bool red) {
    // One check covers both widgets, since build() makes the separator along with the label.
    if (!_link) return;
    _link->set_text(text);
    _link->set_color(red ? J6_RED : J6_DIMTEXT);
    _link->set_visible(shown);
    _link_sep->set_visible(shown);
}

bool StatusBar::link_shown() const { return _link && _link->is_visible(); }

std::string StatusBar::link_text() const { return _link ? _link->text() : std::string(); }

void StatusBar::_rec_blink() {
    // Flips on every tick, take or no take; _recording alone keeps the dot hidden between takes.
    _blink_on = !_blink_on;
    if (_dot) _dot->set_visible(_recording && _blink_on);
}

}  // namespace vxr
