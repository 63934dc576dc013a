#pragma once
// The side-panel kit: the interface theme (fonts and the palette's boxes), side panels that slide in from
// the left between the navigation and status bars, accordion sections with at most one open per panel,
// and the row builders (button, toggle, slider with -/+ steppers, read-out). Rows keep the touch
// discipline of the interface: a touch that became a scroll (row_suppressed) fires no row and flips a
// toggle back; a touch that opened a help card (help_swallow) fires neither rows nor headers. Building a
// row calls none of its callbacks. Every row registers a help key "section/caption".
// Drawn with the canvas and hit-tested by the chrome (chrome_layer.h). Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/geometry.h"

namespace vxr {

class Canvas;

// Fonts of the interface: the body variant (glyph spacing -1) at the sizes the chrome uses, and the label
// variant (+3) for captions.
struct Theme {
    std::shared_ptr<FontFace> face;
    std::unique_ptr<Font> body20, body22, body24, label12, label15, pixel22;
    // Loads the monospaced font; false (logged) when it cannot be read: the chrome then draws no text.
    bool load(const std::string& font_path);
};

// The touch flags every row obeys, cleared when a new touch goes down.
struct TouchFlags {
    bool row_suppressed = false;
    bool help_swallow = false;
};

// The stepper nudge of a slider row: max(step, (max - min) / 20).
double slider_nudge(double min, double max, double step);
// The value a stepper press gives: clamped into the range, rounded to the nearest step from min.
double slider_stepped(double value, double dir, double min, double max, double step);
// "%.2f" followed by the suffix.
std::string slider_label(double value, const std::string& suffix);
// The help key of a row: each "/"-separated part trimmed and upper-cased, joined by "/".
std::string help_key(const std::string& section, const std::string& caption);

enum class RowKind { HEADER, BUTTON, TOGGLE, SLIDER, READOUT };

struct PanelRow {
    RowKind kind = RowKind::BUTTON;
    std::string text;         // shown text (upper case)
    std::string caption;      // sentence-case caption as built
    float height = 66.0f;
    int section = -1;         // index of the section the row lies in (-1: none)
    bool active = false;      // a list item shown as the current one
    // Toggle
    bool on = false;
    // Slider
    double value = 0, min = 0, max = 1, step = 0.01;
    std::string suffix;
    std::string value_text;
    // Read-out value
    std::string readout = "0.00";
    std::function<void()> on_press;
    std::function<void(bool)> on_toggle;
    std::function<void(double)> on_change;
};

struct PanelSection {
    std::string title;
    int header_row = -1;
    bool open = false;
};

class SidePanel {
public:
    explicit SidePanel(std::string name) : _name(std::move(name)) {}
    const std::string& name() const { return _name; }
    bool visible() const { return _visible; }
    void set_visible(bool on) { _visible = on; }

    std::vector<PanelRow>& rows() { return _rows; }
    const std::vector<PanelRow>& rows() const { return _rows; }
    std::vector<PanelSection>& sections() { return _sections; }
    const std::vector<PanelSection>& sections() const { return _sections; }
    // Rows shown now: outside every section, or inside the open one (headers always).
    bool row_shown(int i) const;

    float scroll = 0.0f;  // content offset, px, >= 0

private:
    std::string _name;
    bool _visible = false;
    std::vector<PanelRow> _rows;
    std::vector<PanelSection> _sections;
};

// Builds rows into the panel being built, in the order called.
class PanelKit {
public:
    using HelpRegister = std::function<void(const std::string& key, const std::string& kind)>;

    PanelKit(TouchFlags& flags, HelpRegister help) : _flags(flags), _help(std::move(help)) {}

    SidePanel& make_panel(const std::string& name);
    void add_collapsible(const std::string& title, bool expanded);
    int add_button_row(const std::string& text, std::function<void()> on_press);
    int add_toggle_row(const std::string& text, bool value, std::function<void(bool)> on_toggle);
    int add_slider_row(const std::string& text, double min, double max, double step, double value,
                       const std::string& suffix, std::function<void(double)> on_change);
    int add_readout_row(const std::string& text);

    // Presses, as the chrome reports a finished tap on a row (or on a stepper with dir -1 / +1).
    void press_row(SidePanel& panel, int row);
    void press_stepper(SidePanel& panel, int row, int dir);
    // Sets a slider from code: label and on_change follow when the value changes.
    void set_slider_value(SidePanel& panel, int row, double value);

    std::vector<std::unique_ptr<SidePanel>>& panels() { return _panels; }
    TouchFlags& flags() { return _flags; }

private:
    SidePanel& _cur() { return *_panels.back(); }
    void _register(const std::string& caption, const std::string& kind);

    TouchFlags& _flags;
    HelpRegister _help;
    std::vector<std::unique_ptr<SidePanel>> _panels;
    std::string _help_section;
    int _cur_section = -1;
};

// Geometry of a side panel on a screen of `screen` size.
Rect2 side_panel_rect(Vec2 screen);

}  // namespace vxr
