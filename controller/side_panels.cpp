/*
 * Builds the MODE, FX and LIB panels through the shared panel kit and keeps their highlights and
 * readouts current. Button presses go out through the callbacks in SidePanelActions or straight to
 * _fx, and the audio sliders go to AudioInput's setters. The builders keep pointers to the rows
 * they make, and the update and refresh methods write through those pointers, so a panel has to be
 * built before its rows can show anything. The press handlers here do not repaint a highlight;
 * that happens when an update method runs with the current state.
 */
#include "controller/side_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/global_bus.h"
#include "controller/audio_input.h"
#include "controller/text_case.h"

namespace vxr {

std::string bar8(double v) {
    if (!std::isfinite(v)) v = 0.0;
    int n = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 8.0));
    return std::string(static_cast<std::size_t>(n), '#') + std::string(static_cast<std::size_t>(8 - n), '.');
}

void SidePanels::build_mode_panel(Control* layer, SwitchMode mode, const SidePanelActions& a) {
    _mode = _kit.make_panel(layer, "MODE");
    _kit.add_collapsible("SWITCH MODE", true);
    _mode_buttons.clear();
    for (std::size_t i = 0; i < MODE_NAMES.size(); ++i) {
        std::function<void()> press;
        // Copies the callback, so the button does not depend on the actions struct living on. With
        // no set_mode the press stays an empty function.
        if (a.set_mode) press = [set = a.set_mode, i] { set(static_cast<int>(i)); };
        _mode_buttons.push_back(_kit.add_button_row(MODE_NAMES[i], std::move(press)));
    }
    update_mode_buttons(mode);
    // Reset first, so a rebuild without an audio input leaves no pointers to an earlier panel's
    // rows.
    _input_scope = nullptr;
    _gain_slider = _floor_slider = _sens_slider = nullptr;
    if (AudioInput* in = a.audio) {
        _kit.add_collapsible("AUDIO INPUT", false);
        _input_scope = _kit.add_scope_row("Input level", a.bus);
        // Every change goes through the setter (which clamps and reaches the analyser) and is saved.
        auto saving = [in, dirty = a.mark_dirty](void (AudioInput::*set)(double)) {
            return [in, dirty, set](double v) {
                (in->*set)(v);
                if (dirty) dirty();
            };
        };
        _gain_slider = _kit.add_slider_row("Input gain", AudioInput::GAIN_MIN, AudioInput::GAIN_MAX, 0.5, in->gain(),
                                           "x", saving(&AudioInput::set_audio_gain));
        _floor_slider = _kit.add_slider_row("Noise floor", AudioInput::FLOOR_MIN, AudioInput::FLOOR_MAX, 0.01,
                                            in->floor(), "", saving(&AudioInput::set_audio_floor));
        _sens_slider = _kit.add_slider_row("Onset sens", AudioInput::SENS_MIN, AudioInput::SENS_MAX, 0.05,
                                           in->sensitivity(), "x", saving(&AudioInput::set_audio_sensitivity));
    }
    _kit.add_collapsible("MOD MATRIX", false);
    _intensity_out = _kit.add_readout_row("Intensity out");
    _sources = _kit.add_readout_row("Sources");
    // Runs last, so rows it adds come after the readouts; the kit's row calls name no parent,
    // which makes call order the layout.
    if (a.extra_mode) a.extra_mode();
}

void SidePanels::build_fx_panel(Control* layer, const SidePanelActions& a) {
    _fx_panel = _kit.make_panel(layer, "FX");
    _kit.add_collapsible("EFFECT", true);
    _fx_buttons.clear();
    for (int i = 0; i < _fx.count(); ++i) {
        const EffectEntry& e = _fx.table()[static_cast<std::size_t>(i)];
        // The button keeps this and the table index, so this object must outlive the button and
        // the table's order must hold.
        _fx_buttons.push_back(_kit.add_button_row(e.name, [this, i] { _fx.set_effect(i); }));
    }
    _kit.add_collapsible("EFFECT SETTINGS", false);
    _quality_buttons.clear();
    for (int q = 0; q < QUALITY_COUNT; ++q) {
        std::string caption = std::string("Quality: ") + QUALITY_NAMES[q];
        _quality_buttons.push_back(
            _kit.add_button_row(caption, [this, q] { _fx.set_quality(static_cast<Quality>(q)); }));
    }
    if (a.extra_fx) a.extra_fx();
    update_fx_buttons();
    update_quality_buttons();
}

void SidePanels::build_params_panel(Control* layer, const SidePanelActions& a) {
    _lib = _kit.make_panel(layer, "LIB");
    _kit.add_collapsible("SOURCES & LIBRARY", true);
    _kit.add_button_row("Rescan clips folder", a.rescan);
    _kit.add_button_row("Load demo clips", a.load_demo_clips);
    _kit.add_button_row("Clip Grid\u2026", a.toggle_clip_grid);
    if (a.extra_lib) a.extra_lib();
}

void SidePanels::refresh_readouts(double intensity, const GlobalBus* bus) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", intensity);
    if (_intensity_out) _intensity_out->set_text(buf);
    // Without a bus the row keeps its last text.
    if (_sources && bus) {
        _sources->set_text("LOW " + bar8(bus->low) + " MID " + bar8(bus->mid) + " HIGH " + bar8(bus->high) +
                           " HIT " + bar8(bus->hit) + " BRIGHT " + bar8(bus->bright));
    }
}

void SidePanels::update_mode_buttons(SwitchMode mode) {
    for (std::size_t i = 0; i < _mode_buttons.size(); ++i) {
        Button* b = _mode_buttons[i];
        if (!b) continue;
        b->set_text(upper_utf8(MODE_NAMES[i]));
        // The button's position is compared with the enum's number, so MODE_NAMES must stay in
        // SwitchMode's order: value 2 marks the third button.
        style_list_item(*b, static_cast<int>(i) == static_cast<int>(mode));
    }
}

void SidePanels::update_fx_buttons() {
    for (std::size_t i = 0; i < _fx_buttons.size(); ++i) {
        Button* b = _fx_buttons[i];
        if (!b) continue;
        b->set_text(upper_utf8(_fx.table()[i].name));
        style_list_item(*b, static_cast<int>(i) == _fx.index());
    }
}

void SidePanels::update_quality_buttons() {
    for (std::size_t q = 0; q < _quality_buttons.size(); ++q) {
        if (_quality_buttons[q]) style_list_item(*_quality_buttons[q], static_cast<int>(q) == static_cast<int>(_fx.quality()));
    }
}

}  // namespace vxr
