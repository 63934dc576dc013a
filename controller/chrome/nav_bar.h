#pragma once
// The navigation bar: eleven cells (PREV, NEXT, MODE, FX, SRC, TAP, WRP, MSK, LIB, PERF, REC) and the tempo
// cell across the top, 96 px high. A cell is a button holding a caption over an upper-case value of at
// most eight characters (nav_value) and does one thing when tapped, unless the touch opened a help card
// (a scroll does not block cells). The bar also owns the rule that at most one side panel is open and the
// highlight of the cells whose panel is open. Cells whose action is empty do nothing yet.
// Main thread; the TAP pulse runs on frame-time timers.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "controller/kit/panel_kit.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class Timers;

enum class NavCellId { PREV, NEXT, MODE, FX, SRC, TAP, WRP, MSK, LIB, PERF, REC, COUNT };
inline constexpr int NAV_CELLS = static_cast<int>(NavCellId::COUNT);

// A nav cell's three elements.
struct NavCell {
    Button* button = nullptr;
    Label* value = nullptr;
    Label* caption = nullptr;
};

// What the cells call. Every entry must be set (a cell whose feature is not built flashes a refusal):
// building with one missing stops the start-up.
struct NavActions {
    std::function<void()> prev_clip, next_clip, cycle_source, tap_tempo, enter_warp, enter_masks, enter_perf,
        toggle_rec, prompt_bpm;
};

class NavBar {
public:
    static constexpr float CELL_MIN_W = 96.0f;
    static constexpr float TEMPO_W = 150.0f;
    static constexpr double TAP_PULSE_SEC = 0.08;

    NavBar(Timers& timers, TouchFlags& flags);

    // `_build_controls`' bar: the background strip, then the row of cells and the tempo cell, on `layer`.
    void build(Control* layer, PanelKit& kit, const NavActions& actions, const std::string& mode,
               const std::string& effect, const std::string& source);
    // The MODE, FX and LIB panels, once built (they are built after the bar).
    void set_panels(SidePanel* mode, SidePanel* fx, SidePanel* lib);

    const NavCell& cell(NavCellId id) const { return _cells[static_cast<std::size_t>(id)]; }
    std::string value(NavCellId id) const;
    bool active(NavCellId id) const;  // highlighted: its panel is open
    void set_value(NavCellId id, const std::string& value);  // through nav_value
    // The REC cell's value turns red while a take runs, back to the text colour after.
    void set_rec_running(bool running);
    bool rec_running() const { return _rec_red; }
    void set_bpm(double bpm);
    std::string bpm_text() const;
    Button* tempo_cell() const { return _tempo; }
    Control* bar() const { return _bar; }
    Control* background() const { return _bg; }  // the strip behind the row

    // A tap on a cell, as a finger gives it.
    void press(NavCellId id);
    void press_tempo();
    void pulse_tap_dot();
    bool tap_dot_green() const { return _tap_green; }

    void toggle_mode_panel() { _toggle(_mode_panel); }
    void toggle_fx_panel() { _toggle(_fx_panel); }
    void toggle_params() { _toggle(_lib_panel); }
    void close_panels();
    void refresh_cell_highlights();
    SidePanel* open_panel() const;

private:
    void _toggle(SidePanel* panel);
    void _set_cell_active(NavCellId id, bool active);
    void _on_press(NavCellId id);

    Timers& _timers;
    TouchFlags& _flags;
    std::array<NavCell, NAV_CELLS> _cells{};
    std::array<std::function<void()>, NAV_CELLS> _actions{};
    std::array<bool, NAV_CELLS> _active{};
    std::function<void()> _prompt_bpm;
    Control* _bar = nullptr;
    Control* _bg = nullptr;
    Button* _tempo = nullptr;
    Label* _bpm = nullptr;
    SidePanel* _mode_panel = nullptr;
    SidePanel* _fx_panel = nullptr;
    SidePanel* _lib_panel = nullptr;
    bool _tap_green = false;
    bool _rec_red = false;
    std::uint64_t _pulse_token = 0;
    Lifetime _alive;
};

// `cell_stylebox(active)`: active green at 0.1 with a 2 px green border; else a 1 px hairline at the right.
StyleBox cell_stylebox(bool active);

}  // namespace vxr
