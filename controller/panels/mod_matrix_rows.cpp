/*
 * Lays the modulation matrix's rows and keeps them in step with its state. Row handlers call the
 * matrix directly; its relabel signal comes back into refresh(), which rewrites the rows without
 * running those handlers again. The build methods store the row pointers that refresh() tests
 * before use, so a relabel that comes before the build changes nothing.
 */
#include "controller/panels/mod_matrix_rows.h"

#include <memory>

#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "platform/ui/style.h"

namespace vxr {

ModMatrixRows::ModMatrixRows(ModMatrix& matrix) : _m(matrix) {
    _relabel = _m.relabel.connect([this] { refresh(); });
}

// The relabel handler captures this, so it must not outlive the object. The matrix has to outlive
// both this object and the rows, which hold a plain pointer to it.
ModMatrixRows::~ModMatrixRows() { _m.relabel.disconnect(_relabel); }

void ModMatrixRows::build_matrix_rows(PanelKit& kit) {
    ModMatrix* m = &_m;
    _on = kit.add_toggle_row("Matrix on", m->enabled(), [m](bool on) { m->set_enabled(on); }).toggle;
    _amount = kit.add_slider_row("Amount", 0.0, 1.0, 0.01, m->master(), "", [m](double v) { m->set_master(v); });
    _base = kit.add_slider_row("Base", 0.0, 1.0, 0.01, m->base(), "", [m](double v) { m->set_base(v); });
    std::vector<std::string> names;
    for (const ModRecipe& r : MOD_RECIPES) names.emplace_back(r.name);
    chip_row(kit, "Recipes  (fill the slots)", names, _recipes, [m](int i) { m->apply_recipe(i); });
    // The handlers capture the slot index, not the reference s, so each press works on the slot's
    // state at that moment.
    for (int i = 0; i < MOD_SLOT_COUNT; ++i) {
        const ModSlot& s = m->slots()[static_cast<std::size_t>(i)];
        SlotRows& r = _slots[static_cast<std::size_t>(i)];
        r.source = kit.add_button_row(mod_slot_label(i, s), [m, i] { m->cycle_source(i); });
        r.target = kit.add_button_row(mod_dst_label(s, m->effect()), [m, i] { m->cycle_target(i); });
        r.depth = kit.add_slider_row("  Depth", 0.0, MOD_DEPTH_MAX, 0.05, s.depth, "",
                                     [m, i](double v) { m->set_depth(i, v); });
        r.invert = kit.add_toggle_row("  Invert (duck)", s.pol == ModPolarity::INV,
                                      [m, i](bool on) { m->set_invert(i, on); })
                       .toggle;
        r.curve = kit.add_button_row(mod_curve_label(s), [m, i] { m->cycle_curve(i); });
    }
}

void ModMatrixRows::build_audio_speed_rows(PanelKit& kit) {
    ModMatrix* m = &_m;
    _speed_on = kit.add_toggle_row("Audio speed on", m->speed_ramp(), [m](bool on) { m->set_speed_ramp(on); }).toggle;
    _speed_max = kit.add_slider_row("Max speed", 1.0, SPEED_MAX_CEIL, 0.5, m->speed_max(), "x",
                                    [m](double v) { m->set_speed_max(v); });
}

void ModMatrixRows::refresh() {
    for (int i = 0; i < MOD_SLOT_COUNT; ++i) {
        const ModSlot& s = _m.slots()[static_cast<std::size_t>(i)];
        SlotRows& r = _slots[static_cast<std::size_t>(i)];
        if (r.source) r.source->set_text(upper_utf8(mod_slot_label(i, s)));
        if (r.target) r.target->set_text(upper_utf8(mod_dst_label(s, _m.effect())));
        if (r.curve) r.curve->set_text(upper_utf8(mod_curve_label(s)));
        // The silent set runs no change handler, so the value label is written here as well: a
        // depth of 0.5 shows "0.50".
        if (r.depth && r.depth->slider()) {
            r.depth->slider()->set_value_no_signal(s.depth);
            if (r.depth->value_label()) r.depth->value_label()->set_text(slider_label(s.depth, ""));
        }
        if (r.invert) r.invert->set_pressed_no_signal(s.pol == ModPolarity::INV);
    }
    if (_on) _on->set_pressed_no_signal(_m.enabled());
}

}  // namespace vxr
