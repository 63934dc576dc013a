/*
 * Fills the navigation cells, runs their actions on a tap and keeps the side panels and highlights
 * in step. build() comes first, since it stores the panel pointers and the cell actions; the MODE,
 * FX and LIB actions lead back into _toggle, which closes the panels before it shows one.
 * Highlights are worked out from panel visibility, so code that shows or hides a panel directly
 * has to call refresh_cell_highlights() afterwards.
 */
#include "controller/nav_bar.h"

#include <algorithm>
#include <cstdio>

#include "controller/nav_text.h"
#include "controller/vocab.h"
#include "platform/scene/timers.h"

namespace vxr {

NavBar::NavBar(Timers& timers, TouchFlags& flags) : _timers(timers), _flags(flags) {}

void NavBar::build(const NavActions& a, const std::string& mode, const std::string& effect,
                   const std::string& source, SidePanel* mode_panel, SidePanel* fx_panel, SidePanel* lib_panel,
                   const std::function<void(const std::string&, const std::string&)>& help_register) {
    _mode_panel = mode_panel;
    _fx_panel = fx_panel;
    _lib_panel = lib_panel;
    prompt_bpm = a.prompt_bpm;
    struct Def {
        NavCellId id;
        const char* caption;
        std::string value;
        std::function<void()> press;
    };
    std::vector<Def> defs = {
        {NavCellId::PREV, "PREV", "\u25C4", a.prev_clip},
        {NavCellId::NEXT, "NEXT", "\u25BA", a.next_clip},
        {NavCellId::MODE, "MODE", mode, [this] { toggle_mode_panel(); }},
        {NavCellId::FX, "FX", effect, [this] { toggle_fx_panel(); }},
        {NavCellId::SRC, "SRC", source, a.cycle_source},
        {NavCellId::TAP, "TAP", "\u25CF", a.tap_tempo},
        {NavCellId::WRP, "WRP", "CORNERS", a.enter_warp},
        {NavCellId::MSK, "MSK", "POLYGON", a.enter_masks},
        {NavCellId::LIB, "LIB", "SOURCES", [this] { toggle_params(); }},
        {NavCellId::PERF, "PERF", "QUEUE", a.enter_perf},
        {NavCellId::REC, "REC", "OFF", a.toggle_rec},
    };
    for (auto& d : defs) {
        // Cells are found by id, so the order of this list does not decide their place in the bar.
        NavCell& c = cell(d.id);
        c.caption = d.caption;
        c.value = nav_value(d.value);
        c.on_press = std::move(d.press);
        // The help key is built from the caption, for example "NAV/PREV"; renaming a caption
        // changes its key.
        if (help_register) help_register(std::string("NAV/") + d.caption, "nav");
    }
}

void NavBar::set_value(NavCellId id, const std::string& value) { cell(id).value = nav_value(value); }

void NavBar::set_bpm(double bpm) {
    char buf[32];
    // Rounded to a whole number: 127.6 shows as "128".
    std::snprintf(buf, sizeof buf, "%.0f", bpm);
    _bpm_text = buf;
}

void NavBar::press(int index) {
    // Cells honour only the help flag: a scroll does not block them.
    if (_flags.help_swallow) return;
    // The tempo cell has index 11, equal to COUNT, and no entry in _cells, so it is handled before
    // the array is read.
    if (index == static_cast<int>(NavCellId::COUNT)) {
        if (prompt_bpm) prompt_bpm();
        return;
    }
    if (index < 0 || index > static_cast<int>(NavCellId::COUNT)) return;
    auto& fn = _cells[static_cast<std::size_t>(index)].on_press;
    if (fn) fn();
}

void NavBar::pulse_tap_dot() {
    NavCell& tap = cell(NavCellId::TAP);
    // An empty caption means build() has not filled the cells yet.
    if (tap.caption.empty()) return;
    tap.value_green = true;
    // Each pulse takes a new token, and a timer clears the dot only if its token is still the
    // latest. With taps at 0 and 0.05 s, the first timer at 0.08 s changes nothing and the second
    // clears the dot at 0.13 s.
    std::uint64_t mine = ++_pulse_token;
    _timers.after(
        TAP_PULSE_SEC,
        [this, mine] {
            if (_pulse_token == mine) cell(NavCellId::TAP).value_green = false;
        },
        _alive);
}

void NavBar::_toggle(SidePanel* panel) {
    // Read before close_panels(), which hides this panel too; read afterwards, it would be true
    // each time and a second tap could not close the panel. A null panel just closes the others.
    bool show = panel && !panel->visible();
    close_panels();
    if (panel) panel->set_visible(show);
    refresh_cell_highlights();
}

void NavBar::close_panels() {
    for (SidePanel* p : {_mode_panel, _fx_panel, _lib_panel})
        if (p) p->set_visible(false);
    refresh_cell_highlights();
}

void NavBar::refresh_cell_highlights() {
    cell(NavCellId::MODE).active = _mode_panel && _mode_panel->visible();
    cell(NavCellId::FX).active = _fx_panel && _fx_panel->visible();
    cell(NavCellId::LIB).active = _lib_panel && _lib_panel->visible();
}

SidePanel* NavBar::open_panel() const {
    for (SidePanel* p : {_mode_panel, _fx_panel, _lib_panel})
        if (p && p->visible()) return p;
    return nullptr;
}

Rect2 NavBar::cell_rect(int index, float width) {
    // Each cell is at least 96 wide. At width 1920 the cells share 1770, about 160.9 each, and the
    // tempo cell starts at 1770.
    float cells_w = std::max(width - TEMPO_W, 11 * 96.0f);
    float w = cells_w / 11.0f;
    if (index >= 11) return {cells_w, 0.0f, TEMPO_W, NAVBAR_H};
    return {index * w, 0.0f, w, NAVBAR_H};
}

}  // namespace vxr
