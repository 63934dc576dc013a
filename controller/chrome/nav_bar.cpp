/*
 * Fills the top strip with tappable cells and routes each tap to a stored action. build() makes
 * the widgets and must run before a tap can do anything; set_panels() follows once the side panels
 * exist. A tap travels from the button's signal through the help-flag check to its action, and the
 * tempo cell does the same with a callback of its own. The taps do not set the panel highlights:
 * those are worked out again from panel visibility, which is what the toggles change.
 */
#include "controller/chrome/nav_bar.h"

#include "controller/kit/show_module.h"

#include <cstdio>
#include <vector>

#include "controller/kit/nav_text.h"
#include "controller/kit/vocab.h"
#include "platform/scene/timers.h"

namespace vxr {

StyleBox cell_stylebox(bool active) {
    StyleBox b;
    b.margin = Sides::all(4);
    if (active) {
        b.fill = J6_GREEN.with_alpha(0.1f);
        b.border = J6_GREEN;
        b.border_width = Sides::all(2);
    } else {
        b.border = J6_GREEN.with_alpha(0.22f);
        // The third width is the right side, so two neighbouring cells share one dividing line.
        b.border_width = {0, 0, 1, 0};
    }
    return b;
}

namespace {

// Hover repeats the resting box, so a lit cell stays lit under a pointer. A press lights the cell
// and the disabled state is unlit, whatever `active` says.
ButtonLook cell_look(bool active) {
    ButtonLook l;
    l.box[static_cast<int>(ButtonState::NORMAL)] = cell_stylebox(active);
    l.box[static_cast<int>(ButtonState::HOVER)] = cell_stylebox(active);
    l.box[static_cast<int>(ButtonState::PRESSED)] = cell_stylebox(true);
    l.box[static_cast<int>(ButtonState::DISABLED)] = cell_stylebox(false);
    for (int s = 0; s < BUTTON_STATES; ++s) l.text[s] = J6_TEXT;
    return l;
}

ButtonLook tempo_look() {
    ButtonLook l;
    for (int s = 0; s < BUTTON_STATES; ++s) {
        l.box[s] = StyleBox{};
        l.text[s] = J6_GREEN;
    }
    // Must follow the loop, which clears the box of every state, this one included.
    l.box[static_cast<int>(ButtonState::PRESSED)] = cell_stylebox(true);
    return l;
}

}  // namespace

NavBar::NavBar(Timers& timers, TouchFlags& flags) : _timers(timers), _flags(flags) {}

void NavBar::build(Control* layer, PanelKit& kit, const NavActions& a, const std::string& mode,
                   const std::string& effect, const std::string& source) {
    // Checked before any widget is made, so a missing action cannot leave a half-built bar on the
    // layer.
    require_connected(a.prev_clip && a.next_clip && a.cycle_source && a.tap_tempo && a.enter_warp &&
                          a.enter_masks && a.enter_perf && a.toggle_rec && a.prompt_bpm,
                      "the navigation bar's actions");
    // The background strip first, letting touches pass, then the row of cells over it.
    auto* bg = layer->make<PanelContainer>();
    StyleBox bg_box;
    bg_box.fill = BRAND_DARK;
    bg_box.border = J6_GREEN.with_alpha(0.5f);
    bg_box.border_width = {0, 0, 0, 1};
    bg->set_style(bg_box);
    bg->set_anchors(0, 0, 1, 0);
    bg->set_offsets(0, 0, 0, NAVBAR_H);
    bg->set_mouse_filter(MouseFilter::IGNORE);
    _bg = bg;
    auto* row = layer->make<HBox>(0);
    row->set_anchors(0, 0, 1, 0);
    row->set_offsets(0, 0, 0, NAVBAR_H);
    _bar = row;
    _prompt_bpm = a.prompt_bpm;

    struct Def {
        NavCellId id;
        const char* caption;
        std::string value;
        std::function<void()> press;
    };
    // The order here is the order in the row, while storage goes by id, so the two need not match.
    // The panel entries read their panel pointer at the moment of the press, which lets
    // set_panels() run after build().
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
        NavCell& c = _cells[static_cast<std::size_t>(d.id)];
        c.button = row->make<Button>("");
        c.button->set_name(std::string("cell_") + d.caption);
        // Cells share the spare width and the tempo cell does not expand. At their minimums the
        // row needs 11 x 96 + 150 = 1206 px.
        c.button->set_custom_minimum_size({CELL_MIN_W, NAVBAR_H});
        c.button->set_h_expand(true);
        c.button->set_clip_contents(true);
        c.button->set_look(cell_look(false));
        auto* col = c.button->make<VBox>(6);
        col->set_anchors_preset(Control::Preset::FULL_RECT);
        col->set_alignment(BoxContainer::Align::CENTER);
        c.caption = col->make<Label>(d.caption);
        c.caption->set_font(kit.label_font(12));
        c.caption->set_font_size(12);
        c.caption->set_color(J6_LABEL);
        c.caption->set_align(HAlign::CENTER);
        c.value = col->make<Label>(nav_value(d.value));
        c.value->set_font_size(20);
        c.value->set_color(J6_TEXT);
        c.value->set_align(HAlign::CENTER);
        _actions[static_cast<std::size_t>(d.id)] = std::move(d.press);
        // Copied because the handler outlives `defs`, which is gone when build() returns. The
        // handler holds a plain `this`, so the bar must still exist whenever a button can be
        // pressed.
        NavCellId id = d.id;
        c.button->pressed.connect([this, id] { _on_press(id); });
        // The help hook is optional. Its key comes from the caption, such as "NAV/PREV", so
        // changing a caption also changes the key.
        if (kit.help()) kit.help()(c.button, std::string("NAV/") + d.caption, "nav");
    }

    // The tempo cell: the tempo over "BPM", no help key.
    _tempo = row->make<Button>("");
    _tempo->set_name("cell_BPM");
    _tempo->set_custom_minimum_size({TEMPO_W, NAVBAR_H});
    _tempo->set_look(tempo_look());
    auto* col = _tempo->make<VBox>(3);
    col->set_anchors_preset(Control::Preset::FULL_RECT);
    col->set_alignment(BoxContainer::Align::CENTER);
    // Shown until the first set_bpm().
    _bpm = col->make<Label>("120");
    _bpm->set_font(kit.font(22, 0));  // the pixel variant: the font without extra spacing
    _bpm->set_font_size(22);
    _bpm->set_color(J6_GREEN);
    _bpm->set_align(HAlign::CENTER);
    auto* cap = col->make<Label>("BPM");
    cap->set_font_size(12);
    cap->set_color(J6_LABEL);
    cap->set_align(HAlign::CENTER);
    _tempo->pressed.connect([this] { press_tempo(); });
}

// Null is accepted for each panel. Refreshing at once lights the cell of a panel that is already
// visible.
void NavBar::set_panels(SidePanel* mode, SidePanel* fx, SidePanel* lib) {
    _mode_panel = mode;
    _fx_panel = fx;
    _lib_panel = lib;
    refresh_cell_highlights();
}

// Gives the text as displayed, after nav_value, so it can differ from what set_value() was given.
// Empty before build().
std::string NavBar::value(NavCellId id) const {
    const NavCell& c = cell(id);
    return c.value ? c.value->text() : std::string();
}

// `id` must name a real cell: COUNT would read one past the end of the array.
bool NavBar::active(NavCellId id) const { return _active[static_cast<std::size_t>(id)]; }

void NavBar::set_value(NavCellId id, const std::string& value) {
    const NavCell& c = cell(id);
    if (c.value) c.value->set_text(nav_value(value));
}

// Highlighting only recolours MODE, FX and LIB, so it cannot overwrite the red set here.
void NavBar::set_rec_running(bool running) {
    _rec_red = running;
    const NavCell& c = cell(NavCellId::REC);
    if (c.value) c.value->set_color(running ? J6_RED : J6_TEXT);
}

void NavBar::set_bpm(double bpm) {
    char buf[32];
    // Rounds to a whole number, so 127.6 shows as "128". An oversized value is cut to fit the
    // buffer.
    std::snprintf(buf, sizeof buf, "%.0f", bpm);
    if (_bpm) _bpm->set_text(buf);
}

std::string NavBar::bpm_text() const { return _bpm ? _bpm->text() : std::string(); }

void NavBar::_on_press(NavCellId id) {
    // Cells honour only the help flag: a scroll does not block them.
    if (_flags.help_swallow) return;
    // The slot is filled before the button's signal is connected, so it holds an action by the
    // time a tap arrives.
    _actions[static_cast<std::size_t>(id)]();
}

// Goes through the button and not straight to the action, so the help check applies here too. Does
// nothing before build().
void NavBar::press(NavCellId id) {
    const NavCell& c = cell(id);
    if (c.button) c.button->activate();
}

// Repeats the help check because the tempo cell does not pass through _on_press(). Call it only
// after build(): an unset std::function throws when called.
void NavBar::press_tempo() {
    if (_flags.help_swallow) return;
    _prompt_bpm();
}

// Each pulse takes a new token, and its timer acts only if that token is still the latest. With
// taps at 0 and 0.05 s, the first timer fires at 0.08 s, finds token 2 instead of 1 and leaves the
// dot green; the second turns it back at 0.13 s. The timer is tied to _alive, since its callback
// uses the bar.
void NavBar::pulse_tap_dot() {
    const NavCell& tap = cell(NavCellId::TAP);
    if (!tap.value) return;
    _tap_green = true;
    tap.value->set_color(J6_GREEN);
    std::uint64_t mine = ++_pulse_token;  // a new pulse cancels a running one
    _timers.after(
        TAP_PULSE_SEC,
        [this, mine] {
            if (_pulse_token != mine) return;
            _tap_green = false;
            if (const NavCell& t = cell(NavCellId::TAP); t.value) {
                t.value->set_color(active(NavCellId::TAP) ? J6_GREEN : J6_TEXT);
            }
        },
        _alive.token());
}

void NavBar::_set_cell_active(NavCellId id, bool on) {
    // Stored before the button check, so active() is right even while there is no button to
    // restyle.
    _active[static_cast<std::size_t>(id)] = on;
    const NavCell& c = cell(id);
    if (!c.button) return;
    c.button->set_look(cell_look(on));
    if (c.value) c.value->set_color(on ? J6_GREEN : J6_TEXT);
    if (c.caption) c.caption->set_color(on ? J6_GREEN : J6_LABEL);
}

void NavBar::_toggle(SidePanel* panel) {
    // Read before close_panels(), which hides this panel too; read afterwards, it would always say
    // "show" and a second tap could never close the panel. With MODE open, a tap on FX gives true,
    // hides MODE and shows FX; another tap on FX gives false and all stay hidden. A null panel
    // just closes the others.
    bool show = panel && !panel->is_visible();
    close_panels();
    if (panel) panel->set_visible(show);
    // close_panels() refreshed while everything was hidden, so a second pass is needed to light
    // the cell of the panel just shown.
    refresh_cell_highlights();
}

void NavBar::close_panels() {
    for (SidePanel* p : {_mode_panel, _fx_panel, _lib_panel})
        if (p) p->hide();
    refresh_cell_highlights();
}

// Visibility is read here, not watched: code that shows or hides a panel directly must call this
// afterwards, or the cell keeps its old look.
void NavBar::refresh_cell_highlights() {
    _set_cell_active(NavCellId::MODE, _mode_panel && _mode_panel->is_visible());
    _set_cell_active(NavCellId::FX, _fx_panel && _fx_panel->is_visible());
    _set_cell_active(NavCellId::LIB, _lib_panel && _lib_panel->is_visible());
}

// Null when no panel is open or none has been set.
SidePanel* NavBar::open_panel() const {
    for (SidePanel* p : {_mode_panel, _fx_panel, _lib_panel})
        if (p && p->is_visible()) return p;
    return nullptr;
}

}  // namespace vxr
