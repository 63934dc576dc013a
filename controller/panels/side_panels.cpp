/*
 * Builds the MODE, FX and LIB panels from kit rows and keeps their highlights, labels and
 * read-outs current. The builders lay sections in call order, wire the rows to the given actions,
 * the audio input or the effects, and keep pointers to those rows that are updated later. The
 * effect settings are the changing part: one column is emptied and refilled from the current
 * effect's description, and a choice that alters the layout has this done after its own press.
 * Outputs that are absent get rows that show the stored settings and refuse changes.
 */
#include "controller/panels/side_panels.h"

#include "controller/kit/show_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/sound/global_bus.h"
#include "controller/sound/audio_input.h"
#include "controller/outputs/led_panel.h"
#include "controller/kit/text_case.h"
#include "platform/ui/text_field.h"
#include "platform/ui/ui_root.h"

namespace vxr {

// Draws a level as eight characters, '#' for the filled part. 0.6 gives 4.8, rounded to 5, so
// "#####...". The clamp keeps n within 0 to 8, so neither string length can go negative; NaN and
// infinity are turned into 0 first, because a NaN would pass through the clamp.
std::string bar8(double v) {
    if (!std::isfinite(v)) v = 0.0;
    int n = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 8.0));
    return std::string(static_cast<std::size_t>(n), '#') + std::string(static_cast<std::size_t>(8 - n), '.');
}

// The actions checked here are called or wired below without a test. The others are optional, and
// an empty one leaves out its rows or its whole section.
void SidePanels::build_mode_panel(Control* layer, SwitchMode mode, const SidePanelActions& a) {
    require_connected(a.set_mode && a.mark_dirty && a.set_lfo_sec_per_clip && a.set_random_interval_sec &&
                          a.audio_switch_rows && a.mod_matrix_rows && a.audio_speed_rows,
                      "the MODE panel's actions");
    _mode = _kit.make_panel(layer, "MODE");
    _kit.add_collapsible("SWITCH MODE", true);
    _mode_buttons.clear();
    for (std::size_t i = 0; i < MODE_NAMES.size(); ++i) {
        // The row keeps its own copy of set_mode, since the actions object is only borrowed for
        // the build. The index i doubles as the SwitchMode value, so MODE_NAMES has to follow the
        // order of that enum.
        _mode_buttons.push_back(
            _kit.add_button_row(MODE_NAMES[i], [set = a.set_mode, i] { set(static_cast<int>(i)); }));
    }
    update_mode_buttons(mode);
    _kit.add_collapsible("MODE SETTINGS", false);
    _lfo_slider = _kit.add_slider_row("LFO sec/clip", 0.05, 4.0, 0.05, a.lfo_sec_per_clip, " s", a.set_lfo_sec_per_clip);
    _random_slider =
        _kit.add_slider_row("Random rate", 0.0, 4.0, 0.05, a.random_interval_sec, " s", a.set_random_interval_sec);
    a.audio_switch_rows();
    if (a.lane_b_rows) {
        _kit.add_collapsible("LANE B", false);
        a.lane_b_rows();
    }
    _input_scope = nullptr;
    _gain_slider = _floor_slider = _sens_slider = nullptr;
    _mic_row = _learn_row = nullptr;
    {
        AudioInput* in = &_audio;
        _kit.add_collapsible("AUDIO INPUT", false);
        _mic_row = _kit.add_button_row(in->mic_label(), [in] { in->want_mic(); });
        _input_scope = _kit.add_scope_row("Input level", &_bus);
        // Every change goes through the setter (which clamps and reaches the analyser) and is saved.
        auto saving = [in, dirty = a.mark_dirty](void (AudioInput::*set)(double)) {
            // set points to one of AudioInput's setters, which lets the three sliders below share
            // this handler. The settings are marked dirty after the setter has run, when the new
            // value is in place.
            return [in, dirty, set](double v) {
                (in->*set)(v);
                dirty();
            };
        };
        _gain_slider = _kit.add_slider_row("Input gain", AudioInput::GAIN_MIN, AudioInput::GAIN_MAX, 0.5, in->gain(),
                                           "x", saving(&AudioInput::set_audio_gain));
        _floor_slider = _kit.add_slider_row("Noise floor", AudioInput::FLOOR_MIN, AudioInput::FLOOR_MAX, 0.01,
                                            in->floor(), "", saving(&AudioInput::set_audio_floor));
        _learn_row = _kit.add_button_row(in->learn_label(), [in] { in->toggle_learn_floor(); });
        _sens_slider = _kit.add_slider_row("Onset sens", AudioInput::SENS_MIN, AudioInput::SENS_MAX, 0.05,
                                           in->sensitivity(), "x", saving(&AudioInput::set_audio_sensitivity));
        // Needs the microphone, learn and floor rows built above, so it comes last in the section.
        in->attach_rows(_mic_row, _learn_row, _floor_slider);
    }
    // The matrix's rows go into the section opened last, and their builder opens none itself. The
    // section and its two read-outs must therefore come before that call.
    _kit.add_collapsible("MOD MATRIX", false);
    _intensity_out = _kit.add_readout_row("Intensity out");
    _sources = _kit.add_readout_row("Sources");
    a.mod_matrix_rows(_kit);
    if (a.tracking_rows) {
        _kit.add_collapsible("TRACKING", false);
        a.tracking_rows(_kit);
    }
    if (a.build_flip_section) a.build_flip_section();
    _kit.add_collapsible("AUDIO SPEED", false);
    a.audio_speed_rows(_kit);
    // Cleared first, because the HELP section needs both of its actions; with either one missing
    // the pointer stays null.
    _help_mode_toggle = nullptr;
    if (a.set_help_mode && a.show_tour) {
        _kit.add_collapsible("HELP", false);
        auto* wrap = _mode->sections().back().content->make<MarginContainer>(Sides{18, 6, 18, 6});
        Label* note = _kit.make_label(wrap, "HOLD ANY CONTROL FOR HALF A SECOND TO READ WHAT IT DOES.");
        note->set_font_size(18);
        note->set_color(J6_LABEL);
        note->set_autowrap(true);
        _help_mode_toggle = _kit.add_toggle_row("Help mode", false, a.set_help_mode).toggle;
        _kit.add_button_row("Show the welcome tour", a.show_tour);
    }
    if (a.about_rows) {
        _kit.add_collapsible("ABOUT", false);
        a.about_rows(_kit);
    }
}

// The settings column has to exist before rebuild_fx_settings(), which returns at once without it.
// That rebuild also creates the quality buttons, so their highlight is updated after it.
void SidePanels::build_fx_panel(Control* layer, const SidePanelActions&) {
    _fx_panel = _kit.make_panel(layer, "FX");
    _kit.add_collapsible("EFFECT", true);
    _fx_buttons.clear();
    for (int i = 0; i < _fx.count(); ++i) {
        const EffectEntry& e = _fx.table()[static_cast<std::size_t>(i)];
        // A button's position in _fx_buttons equals the effect's index in the table.
        // update_fx_buttons() and scroll_fx_to_active() rely on this, so no other row may be
        // pushed into the list.
        _fx_buttons.push_back(_kit.add_button_row(e.name, [this, i] { _fx.set_effect(i); }));
    }
    _kit.add_collapsible("EFFECT SETTINGS", false);
    // The rows of one effect live in their own column, so rows other concerns add to the section stay.
    _fx_settings_box = nullptr;
    if (!_fx_panel->sections().empty()) {
        _fx_settings_box = _fx_panel->sections().back().content->make<VBox>(8);
        _fx_settings_box->set_h_expand(true);
    }
    rebuild_fx_settings();
    update_fx_buttons();
    update_quality_buttons();
    // Opening the panel brings the current effect's row into view, once the opening event is handled.
    SidePanel* panel = _fx_panel;
    _fx_panel->visibility_changed.connect([this, panel] {
        // The signal carries no state, so the panel is asked whether it was shown or hidden.
        if (panel->is_visible()) panel->call_deferred([this] { scroll_fx_to_active(); });
    });
}

// Scrolls by the least amount that brings the current effect's row into view. With a view of 400
// px at scroll 100, a row from 520 to 586 ends below 500, so the scroll becomes 586 - 400 = 186; a
// row from 40 to 106 gives 40. A row that already fits leaves the scroll alone.
void SidePanels::scroll_fx_to_active() {
    SidePanel* panel = _fx_panel;
    const int i = _fx.index();
    // The call arrives deferred, so the panel may have been hidden again by now, and the index is
    // checked against the buttons really built.
    if (!panel || !panel->is_visible_in_tree() || i < 0 || i >= static_cast<int>(_fx_buttons.size())) return;
    Button* row = _fx_buttons[static_cast<std::size_t>(i)];
    // A row inside a folded section has no place to scroll to.
    if (!row || !row->is_visible_in_tree()) return;
    // The positions read below must reflect the opened panel, so any outstanding layout is done
    // first.
    if (UiRoot* ui = panel->ui_root()) ui->update_layout();
    ScrollArea* scroll = panel->scroll();
    Control* content = scroll->content();
    if (!content) return;
    // Row and content move together when scrolled, so the difference of their positions does not
    // depend on the present scroll offset.
    const float top = row->global_rect().y - content->global_rect().y;  // in the content's own px
    const float bottom = top + row->size().y;
    const float view = scroll->size().y;
    float y = scroll->scroll().y;
    if (top < y) y = top;
    else if (bottom > y + view) y = bottom - view;
    if (y != scroll->scroll().y) scroll->set_scroll({scroll->scroll().x, y});
}

namespace {

constexpr const char* INTENSITY_NOTE = "INTENSITY: FADER / AUDIO";


}  // namespace

void SidePanels::_settings_label(const std::string& text) {
    auto* wrap = _fx_settings_box->make<MarginContainer>(Sides{18, 6, 18, 6});
    Label* l = _kit.make_label(wrap, text);
    l->set_color(J6_LABEL);
}

// Lays one parameter as a choice row, a slider on a live shader uniform or a slider on the stored
// values. Choices are handled before the caption is worked out, so the hidden test applies to the
// two slider kinds only.
void SidePanels::_param_row(const EffectDescription& d, int effect, int param) {
    const EffectParam& p = d.params[static_cast<std::size_t>(param)];
    EffectValues& v = _fx.values();
    if (p.kind == EffectParamKind::CHOICE) {
        // A choice that other rows follow changes the layout: rebuilt once its press is handled.
        bool followed = false;
        // True when at least one parameter names this one's key in follows, which means its
        // caption, or whether it shows at all, can depend on the value picked here.
        for (const EffectParam& other : d.params) followed = followed || other.follows == p.key;
        std::vector<const char*> names;
        // These pointers borrow the strings in p.names. That is enough, because _choice_row()
        // reads them only while building and makes new upper-case text for the buttons.
        for (const std::string& n : p.names) names.push_back(n.c_str());
        _choice_row(names.data(), static_cast<int>(names.size()), v.whole(effect, param), 22,
                    [this, effect, param, followed](int i) {
                        // The value is stored before the rebuild is asked for, because the rebuild
                        // reads it to decide which dependent rows appear.
                        _fx.set_value(effect, param, i);
                        if (followed) _rebuild_later();
                    });
        return;
    }
    const std::string caption = effect_param_caption(d, effect, param, v);
    if (caption.empty()) return;  // hidden for the present value of the choice it follows
    if (p.kind == EffectParamKind::SHADER) {
        // Opens at the value the shader holds now (the listed start without one) and writes nothing until moved.
        const double start = _fx.present_uniform(p.uniform, static_cast<float>(p.def));
        _kit.add_slider_row(caption, p.min, p.max, p.step, start, p.suffix,
                            [this, uniform = p.uniform](double x) {
                                _fx.write_shader_uniform(uniform, static_cast<float>(x));
                            },
                            _fx_settings_box);
        return;
    }
    // The handler carries the effect's index, so a change goes to the effect the row was built
    // for, even if another one has become current. The last argument puts the row into the column
    // that rebuild_fx_settings() empties.
    _kit.add_slider_row(caption, p.min, p.max, p.step, v.real(effect, param), p.suffix,
                        [this, effect, param](double x) { _fx.set_value(effect, param, x); }, _fx_settings_box);
}

void SidePanels::_text_row(int effect) {
    auto* wrap = _fx_settings_box->make<MarginContainer>(Sides{18, 6, 18, 6});
    auto* row = wrap->make<HBox>(8);
    auto* caption = row->make<Label>("TEXT");
    caption->set_custom_minimum_size({120, 0});
    caption->set_font_size(20);
    caption->set_align(HAlign::LEFT, VAlign::CENTER);
    auto* field = row->make<TextField>();
    field->set_h_expand(true);
    field->set_custom_minimum_size({0, 60});
    field->set_font_size(20);
    // Filled before the handler is connected, so the starting text is not written back as if it
    // had been typed.
    field->set_text(_fx.values().text(effect));
    field->text_changed.connect([this, effect](const std::string& t) { _fx.set_text(effect, t); });
}

void SidePanels::_quality_rows() {
    auto* qwrap = _fx_settings_box->make<MarginContainer>(Sides{18, 6, 18, 6});
    Label* q = qwrap->make<Label>("QUALITY");
    q->set_font(_kit.label_font(15));
    q->set_font_size(15);
    q->set_color(J6_LABEL);
    // The buttons are kept so that update_quality_buttons() can restyle them when the quality
    // changes by another route. Button i stands for the Quality with value i.
    _quality_buttons = _choice_row(QUALITY_NAMES, QUALITY_COUNT, static_cast<int>(_fx.quality()), 20,
                                   [this](int qi) { _fx.set_quality(static_cast<Quality>(qi)); });
}

namespace {

// A choice button: the current one in green on a green-tinted box, the others as the theme's buttons.
void style_choice(Button& b, bool current) {
    ButtonLook look;
    const auto box = [](Color fill, float border_a) { return StyleBox::flat(fill, J6_GREEN.with_alpha(border_a), 1, 10); };
    // Only the resting box and text depend on whether the button is current; the hover, pressed
    // and disabled looks are the same for both cases.
    look.box[static_cast<int>(ButtonState::NORMAL)] =
        current ? box(J6_GREEN.with_alpha(0.1f), 1.0f) : box(BRAND_DARK, 0.25f);
    look.box[static_cast<int>(ButtonState::HOVER)] = box(J6_GREEN.with_alpha(0.1f), 0.5f);
    look.box[static_cast<int>(ButtonState::PRESSED)] = box(J6_GREEN, 1.0f);
    look.box[static_cast<int>(ButtonState::DISABLED)] = box(BRAND_DARK, 0.08f);
    look.text[static_cast<int>(ButtonState::NORMAL)] = current ? J6_GREEN : J6_TEXT;
    look.text[static_cast<int>(ButtonState::HOVER)] = J6_GREEN;
    look.text[static_cast<int>(ButtonState::PRESSED)] = BRAND_DARK;
    look.text[static_cast<int>(ButtonState::DISABLED)] = J6_LABEL;
    b.set_look(look);
}

}  // namespace

// Returns the buttons in the order of names, button i standing for choice i. They belong to the
// row in the settings column, so the returned pointers last only until the next rebuild.
std::vector<Button*> SidePanels::_choice_row(const char* const* names, int count, int current, int font_size,
                                             std::function<void(int)> pick) {
    auto* wrap = _fx_settings_box->make<MarginContainer>(Sides{18, 6, 18, 6});
    auto* row = wrap->make<HBox>(8);
    // Each handler needs the whole list to restyle its neighbours after this call has returned.
    // The handlers share ownership of the list, but not of the buttons in it.
    auto buttons = std::make_shared<std::vector<Button*>>();
    for (int i = 0; i < count; ++i) {
        auto* b = row->make<Button>(upper_utf8(names[i]));
        b->set_h_expand(true);
        b->set_custom_minimum_size({0, 56});
        b->set_font_size(font_size);
        b->set_focus_mode(FocusMode::NONE);
        style_choice(*b, i == current);
        buttons->push_back(b);
    }
    // A pointer rather than a copy, so the handlers see the flags as they are at the press and not
    // as they were at build time. The kit must outlive the buttons.
    TouchFlags* flags = &_kit.flags();
    for (int i = 0; i < count; ++i) {
        (*buttons)[static_cast<std::size_t>(i)]->pressed.connect([buttons, i, pick, flags] {
            // Like every row: a touch that scrolled or opened a help card picks nothing.
            if (flags->row_suppressed || flags->help_swallow) return;
            // Lit first: a pick may free this row (deferred, so the buttons are still here).
            for (std::size_t k = 0; k < buttons->size(); ++k) style_choice(*(*buttons)[k], static_cast<int>(k) == i);
            if (pick) pick(i);
        });
    }
    return *buttons;
}

// With no column, or one outside the tree, the rebuild runs at once; rebuild_fx_settings() itself
// copes with a missing column.
void SidePanels::_rebuild_later() {
    // The pressed button is inside the box: free it only once its press has been handled.
    if (_fx_settings_box && _fx_settings_box->is_inside_tree())
        _fx_settings_box->call_deferred([this] { rebuild_fx_settings(); });
    else
        rebuild_fx_settings();
}

void SidePanels::rebuild_fx_settings() {
    if (!_fx_settings_box) return;
    while (_fx_settings_box->child_count() > 0) _fx_settings_box->remove_child(_fx_settings_box->child(0));
    // These pointed into the rows just removed. The list is emptied before the early return below,
    // so update_quality_buttons() never touches old buttons, even when there is no current effect.
    _quality_buttons.clear();
    const EffectDescription* d = _fx.current_description();
    if (!d) return;
    const int id = _fx.index();
    // Rows built from here on register their help under the effect's name: a row "Amount" of an
    // effect "Blur" gets the key "FX BLUR/AMOUNT". Equal captions in different effects thus keep
    // separate help.
    _kit.set_help_section("FX " + upper_utf8(d->entry.name));
    // Every row comes from the effect's description, never from its name.
    for (int i = 0; i < static_cast<int>(d->params.size()); ++i) _param_row(*d, id, i);
    if (d->text) _text_row(id);
    if (d->quality_row) _quality_rows();
    if (d->intensity_note) _settings_label(INTENSITY_NOTE);
    // Goes by the description alone: a quality row does not count as a setting here, while a text
    // field does.
    if (d->params.empty() && !d->text) _settings_label("NO SETTINGS");
    // Puts the section's own name back, so rows added later are not registered under this effect.
    _kit.set_help_section("EFFECT SETTINGS");
}

void SidePanels::build_params_panel(Control* layer, const SidePanelActions& a) {
    require_connected(a.rescan && a.load_demo_clips && a.toggle_clip_grid && a.pick_folder && a.import_clips &&
                          a.import_pack &&
                          a.open_more_clips && a.toggle_rec_browser && a.toggle_clip_browser &&
                          a.toggle_drive_browser && a.display_rows && a.rec_rows,
                      "the LIB panel's actions");
    _lib = _kit.make_panel(layer, "LIB");
    _kit.add_collapsible("SOURCES & LIBRARY", false);
    _kit.add_button_row("Clip Grid\u2026", a.toggle_clip_grid);
    _clips_folder = _kit.add_button_row("Clips folder: " + a.clips_folder_label + "\u2026", a.pick_folder);
    _kit.add_button_row("Import clips (Drive\u2026)\u2026", a.import_clips);
    _kit.add_button_row("Import pack (.zip)\u2026", a.import_pack);
    _kit.add_button_row("Load demo clips", a.load_demo_clips);
    _kit.add_button_row("Get more clips\u2026", a.open_more_clips);
    if (a.toggle_local_browser) _kit.add_button_row("Local Files\u2026", a.toggle_local_browser);
    _kit.add_button_row("Recordings\u2026", a.toggle_rec_browser);
    _kit.add_button_row("Clip Server\u2026", a.toggle_clip_browser);
    _kit.add_button_row("Google Drive\u2026", a.toggle_drive_browser);
    _kit.add_button_row("Rescan clips folder", a.rescan);
    // The refusing LED and link rows set these again; they stay null when the real outputs lay
    // their own rows.
    _btn_ddp_ip = _btn_ddp_fit = _btn_ddp_source = nullptr;
    _btn_life_rate = _btn_life_rule = _btn_link_role = nullptr;
    _link_peer_vbox = nullptr;
    _kit.add_collapsible("OUTPUT", false);
    a.display_rows(_kit);
    if (a.set_idle_screen) _kit.add_toggle_row("Idle screen", a.idle_screen, a.set_idle_screen);
    if (a.led_rows) {
        a.led_rows(_kit);
    } else if (a.refuse_output) {
        _build_led_rows(a);
    }
    a.rec_rows(_kit);
    if (a.link_rows || a.refuse_output) _build_link_section(a);
    if (a.toggle_mask_browser && a.cycle_mask_fit) {
        _kit.add_collapsible("MASK IMAGE", false);
        _btn_mask_img = _kit.add_button_row("Mask img: none\u2026", a.toggle_mask_browser);
        _btn_mask_fit = _kit.add_button_row("Mask fit: STRETCH", a.cycle_mask_fit);
        _mask_invert = nullptr;
        _mask_opacity = nullptr;
        if (a.set_mask_invert) _mask_invert = _kit.add_toggle_row("Mask invert", a.mask_invert, a.set_mask_invert).toggle;
        if (a.set_mask_opacity)
            _mask_opacity = _kit.add_slider_row("Mask opacity", 0.0, 1.0, 0.01, a.mask_opacity, "", a.set_mask_opacity);
    }
}

// Shows a stored setting that cannot be changed here. The handler needs the toggle's pointer,
// which exists only once add_toggle_row() has returned, so both share a cell that is filled
// afterwards. Switching off a toggle that is on reports false, and !on puts it back to true
// without running the handler again.
void SidePanels::_refused_toggle(const std::string& caption, bool value, const std::string& feature,
                                 const SidePanelActions& a) {
    auto row = std::make_shared<Toggle*>(nullptr);
    *row = _kit.add_toggle_row(caption, value, [row, feature, refuse = a.refuse_output](bool on) {
                    if (*row) (*row)->set_pressed_no_signal(!on);  // the setting it shows has not changed
                    refuse(feature);
                }).toggle;
}

// Uses the same shared cell as _refused_toggle(), but returns to the value it was built with. A
// slider built at 30 with " fps" and dragged to 45 goes back to 30, and its label is rewritten as
// "30.00 fps", since the silent set runs no handler.
void SidePanels::_refused_slider(const std::string& caption, double min, double max, double step, double value,
                                 const std::string& suffix, const std::string& feature, const SidePanelActions& a) {
    auto row = std::make_shared<SliderRow*>(nullptr);
    *row = _kit.add_slider_row(caption, min, max, step, value, suffix,
                               [row, value, suffix, feature, refuse = a.refuse_output](double) {
                                   if (SliderRow* r = *row) {
                                       r->slider()->set_value_no_signal(value);
                                       r->value_label()->set_text(slider_label(value, suffix));
                                   }
                                   refuse(feature);
                               });
}

// Opens no section: the rows join the OUTPUT section that build_params_panel() has just opened.
// The settings are read once, so the captions do not follow later changes.
void SidePanels::_build_led_rows(const SidePanelActions& a) {
    const DdpSettings& d = a.outputs.ddp;
    auto led = [r = a.refuse_output] { r("LED PANEL"); };
    _refused_toggle("LED panel", d.enabled, "LED PANEL", a);
    _btn_ddp_ip = _kit.add_button_row("Panel IP: " + d.target_ip, led);
    _btn_ddp_fit = _kit.add_button_row(std::string("LED fit: ") + led_name(DDP_FIT_NAMES, d.fit_mode), led);
    _btn_ddp_source = _kit.add_button_row(std::string("LED source: ") + led_name(DDP_SOURCE_NAMES, d.source), led);
    _btn_life_rate = _kit.add_button_row(std::string("Life rate: ") + led_name(LIFE_RATE_NAMES, d.life_rate), led);
    // The Life source is not in this build, and a press before it exists does nothing.
    _btn_life_rule = _kit.add_button_row("Life rule: \u2014", [] {});
    _refused_slider("LED send rate", 15, 60, 1, d.send_fps, " fps", "LED PANEL", a);
}

void SidePanels::_build_link_section(const SidePanelActions& a) {
    const LinkSettings& l = a.outputs.link;
    // Opened before either branch, because both the link's own rows and the peer column are placed
    // in the content of the panel's last section.
    _kit.add_collapsible("VIDEO LINK", false);
    if (a.link_rows) {
        if (_lib && !_lib->sections().empty()) a.link_rows(_kit, *_lib->sections().back().content);
        return;
    }
    _refused_toggle("Video link", l.enabled, "VIDEO LINK", a);
    _btn_link_role = _kit.add_button_row("Link role: " + upper_utf8(l.role), [r = a.refuse_output] { r("VIDEO LINK"); });
    _refused_toggle("Auto-pull cam", l.auto_pull_cam, "VIDEO LINK", a);
    _refused_toggle("Latency stamp", l.debug_counter, "VIDEO LINK", a);
    _refused_slider("Phase trim", -100, 100, 1, l.phase_trim_ms, " ms", "VIDEO LINK", a);
    // The peer rows: the link is not running in this build, so the column says so.
    if (_lib && !_lib->sections().empty()) {
        _link_peer_vbox = _lib->sections().back().content->make<VBox>(8);
        _link_peer_vbox->set_h_expand(true);
        auto* wrap = _link_peer_vbox->make<MarginContainer>(Sides{18, 6, 18, 6});
        Label* off = _kit.make_label(wrap, "LINK OFF");
        off->set_color(J6_LABEL);
    }
}

// Repeats the caption pattern of the row built in build_params_panel(), so the two must change
// together. The text is upper-cased here because it goes straight to the button, not through the
// kit.
void SidePanels::set_clips_folder_label(const std::string& label) {
    if (_clips_folder) _clips_folder->set_text(upper_utf8("Clips folder: " + label + "\u2026"));
}

// The two read-outs are independent: with a null bus the intensity is still written and the
// sources line keeps its last text. A number too long for buf is cut short, not written past its
// end.
void SidePanels::refresh_readouts(double intensity, const GlobalBus* bus) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", intensity);
    if (_intensity_out) _intensity_out->set_text(buf);
    if (_sources && bus) {
        _sources->set_text("LOW " + bar8(bus->low) + " MID " + bar8(bus->mid) + " HIGH " + bar8(bus->high) +
                           " HIT " + bar8(bus->hit) + " BRIGHT " + bar8(bus->bright));
    }
}

// Button i is matched with the mode whose enum value is i, so exactly the current mode's row is
// styled as chosen.
void SidePanels::update_mode_buttons(SwitchMode mode) {
    for (std::size_t i = 0; i < _mode_buttons.size(); ++i) {
        Button* b = _mode_buttons[i];
        if (!b) continue;
        b->set_text(upper_utf8(MODE_NAMES[i]));
        style_list_item(*b, static_cast<int>(i) == static_cast<int>(mode));
    }
}

// Names are read from the table by button position, so the table must keep the order and at least
// the length it had when the buttons were built.
void SidePanels::update_fx_buttons() {
    for (std::size_t i = 0; i < _fx_buttons.size(); ++i) {
        Button* b = _fx_buttons[i];
        if (!b) continue;
        b->set_text(upper_utf8(_fx.table()[i].name));
        style_list_item(*b, static_cast<int>(i) == _fx.index());
    }
}

// Does nothing while the current effect has no quality row, because the list is then empty.
void SidePanels::update_quality_buttons() {
    for (std::size_t q = 0; q < _quality_buttons.size(); ++q) {
        if (_quality_buttons[q]) style_choice(*_quality_buttons[q], static_cast<int>(q) == static_cast<int>(_fx.quality()));
    }
}

}  // namespace vxr
