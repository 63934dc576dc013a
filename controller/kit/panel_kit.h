#pragma once
// The side-panel kit: the interface theme, the side panels that slide in from the left between the
// navigation and status bars, accordion sections with at most one open per panel, and the row builders
// (button, toggle, slider with -/+ steppers, read-out, scope), all built from the toolkit's controls.
// Rows keep the touch discipline of the interface: a touch that became a scroll (row_suppressed) fires no
// button row or stepper and puts a flipped toggle back without telling anyone; a touch that opened a help
// card (help_swallow) fires neither button rows nor headers. Building a row calls none of its callbacks.
// Every row registers its outer control for help under "section/caption" (parts trimmed, upper-cased).
// Captions are given in sentence case and shown upper-cased. Main thread.
//
//   PanelKit kit(flags, help_register);
//   kit.set_theme(theme);
//   SidePanel* lib = kit.make_panel(chrome, "LIB");
//   kit.add_collapsible("OUTPUT", false);
//   kit.add_toggle_row("Idle screen", true, [&](bool on) { ... });
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/style.h"

namespace vxr {

class AudioScope;
class GlobalBus;

// The touch flags every row obeys, cleared when a new touch goes down (touch_tracker.h sets them).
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

// The styles of the kit (square corners everywhere; colours of the palette).
StyleBox panel_stylebox();    // black, 1 px green border at 0.35, margins 16
StyleBox sidebar_stylebox();  // black, a 1 px green right edge at 0.35
StyleBox header_stylebox();   // transparent, margins 26 18 14 10
StyleBox list_row_stylebox(bool active);
// A list button: left-aligned, at least 66 px high, green text when active.
void style_list_item(Button& button, bool active);

// One slider row: the caption over "-", the slider (which takes no touches), "+" and the value label.
class SliderRow : public VBox {
public:
    SliderRow(TouchFlags& flags, const std::string& caption, double min, double max, double step_size, double value,
              std::string suffix, std::function<void(double)> on_change, std::shared_ptr<Font> caption_font);
    Slider* slider() const { return _slider; }
    Label* value_label() const { return _value; }
    Button* minus() const { return _minus; }
    Button* plus() const { return _plus; }
    // A stepper press as a finger gives it (dir -1 or +1).
    void step(int dir);

private:
    TouchFlags& _flags;
    Slider* _slider = nullptr;
    Label* _value = nullptr;
    Button* _minus = nullptr;
    Button* _plus = nullptr;
    std::string _suffix;
    std::function<void(double)> _on_change;
};

// A toggle row: the caption beside a switch.
struct ToggleRow {
    Control* row = nullptr;
    Toggle* toggle = nullptr;
};

// A side panel: its scroll area and root column, and its accordion sections.
class SidePanel : public PanelContainer {
public:
    struct Section {
        std::string title;
        Button* header = nullptr;
        VBox* content = nullptr;
    };

    explicit SidePanel(std::string panel_name);
    const std::string& panel_name() const { return _name; }
    ScrollArea* scroll() const { return _scroll; }
    VBox* root() const { return _root; }
    std::vector<Section>& sections() { return _sections; }
    // Index of the open section, -1 when all are closed.
    int open_section() const;
    // A header press, as the accordion takes it (help-swallowed presses do nothing).
    void press_header(int section);

private:
    friend class PanelKit;
    std::string _name;
    ScrollArea* _scroll = nullptr;
    VBox* _root = nullptr;
    std::vector<Section> _sections;
    TouchFlags* _flags = nullptr;
};

class PanelKit {
public:
    using HelpRegister = std::function<void(Control* control, const std::string& key, const std::string& kind)>;

    PanelKit(TouchFlags& flags, HelpRegister help) : _flags(flags), _help(std::move(help)) {}

    void set_theme(std::shared_ptr<Theme> theme) { _theme = std::move(theme); }
    void set_help(HelpRegister help) { _help = std::move(help); }
    TouchFlags& flags() { return _flags; }

    // A hidden panel on `layer`, left, between the bars; the panel being built.
    SidePanel* make_panel(Control* layer, const std::string& name);
    // An accordion section of the panel being built; its content gets the next rows.
    void add_collapsible(const std::string& title, bool expanded);
    Button* add_button_row(const std::string& text, std::function<void()> on_press);
    ToggleRow add_toggle_row(const std::string& text, bool value, std::function<void(bool)> on_toggle);
    SliderRow* add_slider_row(const std::string& text, double min, double max, double step, double value,
                              const std::string& suffix, std::function<void(double)> on_change,
                              Control* parent = nullptr);
    Label* add_readout_row(const std::string& text);
    AudioScope* add_scope_row(const std::string& text, GlobalBus* bus);
    // Text at size 20, centred vertically, letting touches pass.
    Label* make_label(Control* parent, const std::string& text);

    // The font of captions (glyph spacing +3) at `size`.
    std::shared_ptr<Font> label_font(int size);
    std::shared_ptr<Font> body_font(int size);
    std::shared_ptr<Font> font(int size, int spacing);
    const HelpRegister& help() const { return _help; }

    const std::vector<SidePanel*>& panels() const { return _panels; }
    // The help section that the next row's key begins with (the effect settings set their own).
    void set_help_section(std::string s) { _help_section = std::move(s); }

private:
    Control* _target();
    Control* _wrap(Control* parent);  // 18 px left and right, 6 px top and bottom
    void _register(Control* c, const std::string& caption);

    TouchFlags& _flags;
    HelpRegister _help;
    std::shared_ptr<Theme> _theme;
    std::vector<SidePanel*> _panels;
    std::string _help_section;
    Control* _params_vbox = nullptr;
};

}  // namespace vxr
