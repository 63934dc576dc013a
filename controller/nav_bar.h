#pragma once
// The navigation bar and the status bar. The bar is eleven cells (PREV, NEXT, MODE, FX, SRC, TAP, WRP,
// MSK, LIB, PERF, REC) and the tempo cell; each cell shows a caption over an upper-case value of at most
// eight characters (nav_value) and does one thing when tapped, unless the touch opened a help card. The
// bar also owns the rule that at most one side panel is open and the highlight of the cells whose panel
// is open. The status bar holds the clip label, the recording dot and clock, the link line, the frame
// rate and the presentation display's OUT mark. Models only: the chrome draws and hit-tests them.
// Main thread; the TAP pulse runs on frame-time timers.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/panel_kit.h"
#include "platform/gfx/geometry.h"

namespace vxr {

class Timers;

struct NavCell {
    std::string caption;  // upper case
    std::string value;    // already through nav_value
    bool active = false;  // highlighted: its panel is open
    bool value_green = false;
    std::function<void()> on_press;
};

enum class NavCellId { PREV, NEXT, MODE, FX, SRC, TAP, WRP, MSK, LIB, PERF, REC, COUNT };

// What the cells call; an empty function makes a cell do nothing.
struct NavActions {
    std::function<void()> prev_clip, next_clip, cycle_source, tap_tempo, enter_warp, enter_masks, enter_perf,
        toggle_rec, prompt_bpm;
};

class NavBar {
public:
    static constexpr float TEMPO_W = 150.0f;
    static constexpr double TAP_PULSE_SEC = 0.08;

    NavBar(Timers& timers, TouchFlags& flags);

    // Builds the cells with their first values; panels are the MODE, FX and LIB side panels (may be null).
    void build(const NavActions& actions, const std::string& mode, const std::string& effect,
               const std::string& source, SidePanel* mode_panel, SidePanel* fx_panel, SidePanel* lib_panel,
               const std::function<void(const std::string&, const std::string&)>& help_register);

    NavCell& cell(NavCellId id) { return _cells[static_cast<std::size_t>(id)]; }
    const NavCell& cell(NavCellId id) const { return _cells[static_cast<std::size_t>(id)]; }
    void set_value(NavCellId id, const std::string& value);  // passes it through nav_value
    void set_bpm(double bpm);
    const std::string& bpm_text() const { return _bpm_text; }

    // A finished tap on a cell (index 0..10) or on the tempo cell (index 11).
    void press(int index);
    void pulse_tap_dot();

    void toggle_mode_panel() { _toggle(_mode_panel); }
    void toggle_fx_panel() { _toggle(_fx_panel); }
    void toggle_params() { _toggle(_lib_panel); }
    void close_panels();
    void refresh_cell_highlights();
    SidePanel* open_panel() const;

    // Cell rectangles on a screen `width` wide: eleven that share the width left of the tempo cell.
    static Rect2 cell_rect(int index, float width);

    std::function<void()> prompt_bpm;

private:
    void _toggle(SidePanel* panel);

    Timers& _timers;
    TouchFlags& _flags;
    std::array<NavCell, static_cast<std::size_t>(NavCellId::COUNT)> _cells;
    std::string _bpm_text = "120";
    SidePanel* _mode_panel = nullptr;
    SidePanel* _fx_panel = nullptr;
    SidePanel* _lib_panel = nullptr;
    std::uint64_t _pulse_token = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

struct StatusBarModel {
    std::string clip = "CLIP 0/0";
    bool rec_visible = false;
    bool rec_dot_on = false;
    std::string rec_clock = "REC 0:00";
    bool link_visible = false;
    std::string link;
    bool link_red = false;
    std::string fps = "FPS --";
    bool fps_red = false;
    bool out_green = false;
};

}  // namespace vxr
