/*
 * Builds side panels out of toolkit controls and wires their presses to the callers' callbacks.
 * PanelKit keeps a build cursor: make_panel points it at the new panel's root, add_collapsible
 * moves it into the new section, and row builders append where it stands, so call order decides
 * the layout. Press handlers read the shared TouchFlags at the moment of the press, not when the
 * row is built. The flags are held by pointer or reference and must outlive the controls.
 */
#include "controller/kit/panel_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "ui/j6_meter.h"

namespace vxr {

// A twentieth of the range lets about 20 presses cross a fine slider, and the floor of one step
// keeps a coarse one moving: 0..1 with step 0.01 gives 0.05, 0..4 with step 1 gives 1.
double slider_nudge(double min, double max, double step) { return std::max(step, (max - min) / 20.0); }

// Nudges, clamps, snaps to the grid and clamps again. With range 0..100 and step 3 the nudge is 5,
// so 30 goes up to 35 and snaps to 36.
double slider_stepped(double value, double dir, double min, double max, double step) {
    double v = value + dir * slider_nudge(min, max, step);
    v = std::clamp(v, min, max);
    // The grid is counted from min, not from zero. A step of zero or less means no grid, and the
    // test also keeps it out of the division.
    if (step > 0.0) v = min + std::round((v - min) / step) * step;
    // Rounding can leave a range that is not a whole number of steps: in 0..5 with step 3, a
    // clamped 5 rounds to 6 and is brought back here.
    return std::clamp(v, min, max);
}

std::string slider_label(double value, const std::string& suffix) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf + suffix;
}

// Section and caption are joined before splitting, so a slash inside either one also starts a new
// part. " Output " with "Idle screen" gives "OUTPUT/IDLE SCREEN".
std::string help_key(const std::string& section, const std::string& caption) {
    std::string joined = section.empty() ? caption : section + "/" + caption;
    std::string out;
    std::size_t start = 0;
    // The test includes the end position so that a trailing slash still yields its last, empty
    // part: "A/" stays "A/".
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        std::string part = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        auto b = part.find_first_not_of(" \t");
        auto e = part.find_last_not_of(" \t");
        part = b == std::string::npos ? "" : part.substr(b, e - b + 1);
        // The start test keeps the separator after an empty first part, where the output is still
        // empty: "/X" stays "/X".
        if (!out.empty() || start > 0) out += "/";
        out += upper_utf8(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

// ---- styles ----

StyleBox panel_stylebox() { return StyleBox::flat(BRAND_DARK, J6_GREEN.with_alpha(0.35f), 1, 16); }

StyleBox sidebar_stylebox() {
    StyleBox b;
    b.fill = BRAND_DARK;
    b.border = J6_GREEN.with_alpha(0.35f);
    // The third side is the right one, so only the edge facing the rest of the screen is drawn.
    b.border_width = {0, 0, 1, 0};
    return b;
}

StyleBox header_stylebox() {
    StyleBox b;
    b.margin = {26, 14, 18, 10};
    return b;
}

StyleBox list_row_stylebox(bool active) {
    StyleBox b;
    b.fill = active ? J6_GREEN.with_alpha(0.12f) : COLOR_TRANSPARENT;
    b.border = J6_LINE;
    b.border_width = {0, 0, 0, 1};
    b.margin = {26, 12, 18, 12};
    return b;
}

void style_list_item(Button& button, bool active) {
    button.set_text_align(HAlign::LEFT);
    Vec2 min = button.custom_minimum_size();
    // Only the height is raised; the width and a taller minimum set earlier are kept, so 40
    // becomes 66 and 80 stays 80.
    button.set_custom_minimum_size({min.x, std::max(min.y, 66.0f)});
    ButtonLook look;
    Color text = active ? J6_GREEN : J6_TEXT;
    look.box[static_cast<int>(ButtonState::NORMAL)] = list_row_stylebox(active);
    look.box[static_cast<int>(ButtonState::HOVER)] = list_row_stylebox(active);
    // Pressed borrows the active look whatever the item's state, and disabled drops it even for
    // the active item.
    look.box[static_cast<int>(ButtonState::PRESSED)] = list_row_stylebox(true);
    look.box[static_cast<int>(ButtonState::DISABLED)] = list_row_stylebox(false);
    look.text[static_cast<int>(ButtonState::NORMAL)] = text;
    look.text[static_cast<int>(ButtonState::HOVER)] = text;
    look.text[static_cast<int>(ButtonState::PRESSED)] = J6_GREEN;
    look.text[static_cast<int>(ButtonState::DISABLED)] = J6_LABEL;
    button.set_look(look);
}

namespace {

ButtonLook stepper_look() {
    ButtonLook l;
    l.box[static_cast<int>(ButtonState::NORMAL)] = StyleBox::flat(COLOR_TRANSPARENT, J6_GREEN.with_alpha(0.8f), 1, 0);
    l.box[static_cast<int>(ButtonState::HOVER)] = StyleBox::flat(COLOR_TRANSPARENT, J6_GREEN, 1, 0);
    l.box[static_cast<int>(ButtonState::PRESSED)] = StyleBox::flat(J6_GREEN, J6_GREEN, 1, 0);
    // Copied from slot 0, so this line has to come after that slot is filled.
    l.box[static_cast<int>(ButtonState::DISABLED)] = l.box[0];
    l.text[static_cast<int>(ButtonState::NORMAL)] = J6_GREEN;
    l.text[static_cast<int>(ButtonState::HOVER)] = J6_GREEN;
    l.text[static_cast<int>(ButtonState::PRESSED)] = BRAND_DARK;
    l.text[static_cast<int>(ButtonState::DISABLED)] = J6_LABEL;
    return l;
}

ButtonLook header_look() {
    ButtonLook l;
    // All states look alike, so a header shows its condition only through the marker in its text.
    for (int s = 0; s < BUTTON_STATES; ++s) {
        l.box[s] = header_stylebox();
        l.text[s] = J6_GREEN;
    }
    return l;
}

std::string header_text(bool open, const std::string& title) {
    return std::string(open ? "[-]  " : "[+]  ") + upper_utf8(title);
}

Label* caption_label(Control* parent, const std::string& text, std::shared_ptr<Font> font) {
    auto* l = parent->make<Label>(upper_utf8(text));
    // A null font, as the kit returns without a theme, leaves the label with the font it already
    // has.
    if (font) l->set_font(std::move(font));
    l->set_font_size(15);
    l->set_color(J6_LABEL);
    return l;
}

}  // namespace

// ---- slider row ----

SliderRow::SliderRow(TouchFlags& flags, const std::string& caption, double min, double max, double step_size,
                     double value, std::string suffix, std::function<void(double)> on_change,
                     std::shared_ptr<Font> caption_font)
    : VBox(8), _flags(flags), _suffix(std::move(suffix)), _on_change(std::move(on_change)) {
    set_name("slider_row");
    caption_label(this, caption, std::move(caption_font));
    auto* row = make<HBox>(14);
    _minus = row->make<Button>("-");
    _slider = row->make<Slider>();
    _plus = row->make<Button>("+");
    _value = row->make<Label>(slider_label(value, _suffix));
    for (Button* b : {_minus, _plus}) {
        b->set_custom_minimum_size({62, 62});
        b->set_font_size(24);
        b->set_look(stepper_look());
    }
    // The range must be set before the value, or the value would be held against the slider's
    // earlier limits.
    _slider->set_range(min, max, step_size);
    _slider->set_value_no_signal(value);  // held clamped; the label shows the start value until a change
    _slider->set_editable(false);
    _slider->set_mouse_filter(MouseFilter::IGNORE);  // a drag over it scrolls the panel
    _slider->set_custom_minimum_size({180, 62});
    _slider->set_h_expand(true);
    _value->set_custom_minimum_size({110, 0});
    _value->set_align(HAlign::RIGHT, VAlign::CENTER);
    _value->set_font_size(22);
    _value->set_color(J6_TEXT);
    _value->set_v_fill(Fill::FILL);
    _minus->pressed.connect([this] { this->step(-1); });
    _plus->pressed.connect([this] { this->step(+1); });
    // Label and callback share this one path, so a stepper press and a set_value() from code
    // behave alike. The label is updated first, so the callback already finds the new text.
    _slider->value_changed.connect([this](double v) {
        _value->set_text(slider_label(v, _suffix));
        if (_on_change) _on_change(v);
    });
}

void SliderRow::step(int dir) {
    if (_flags.row_suppressed) return;
    // Only the sign of dir counts: -5 moves a single nudge down, and 0 counts as up.
    double v = slider_stepped(_slider->value(), dir < 0 ? -1.0 : 1.0, _slider->min_value(), _slider->max_value(),
                              _slider->step());
    _slider->set_value(v);  // notifies only when the value actually changed
}

// ---- panel ----

SidePanel::SidePanel(std::string panel_name) : _name(std::move(panel_name)) {
    set_name(_name + "_panel");
    set_style(sidebar_stylebox());
    // From the left edge to SIDEBAR_FRAC of the width (at least SIDEBAR_MIN_W), between the bars.
    set_anchors(0, 0, SIDEBAR_FRAC, 1);
    // The bottom edge is anchored at the full height, so the negative offset lifts it by the
    // status bar's height.
    set_offsets(0, NAVBAR_H, 0, -STATUSBAR_H);
    set_custom_minimum_size({SIDEBAR_MIN_W, 0});
    _scroll = make<ScrollArea>();
    _scroll->set_horizontal(false);
    _root = _scroll->make<VBox>(0);
    _root->set_h_expand(true);
}

// The visibility of the content boxes is the only record of what is open; there is no separate
// index to keep in step.
int SidePanel::open_section() const {
    for (std::size_t i = 0; i < _sections.size(); ++i)
        if (_sections[i].content->is_visible()) return static_cast<int>(i);
    return -1;
}

void SidePanel::press_header(int section) {
    if (section < 0 || section >= static_cast<int>(_sections.size())) return;
    // The flags are null in a panel that PanelKit did not make, and its header presses are then
    // always taken.
    if (_flags && _flags->help_swallow) return;  // a scroll does not cancel a header
    Section& me = _sections[static_cast<std::size_t>(section)];
    // Must be read before the loop hides everything; afterwards the pressed section would always
    // seem closed and could never be shut by its own header.
    bool was_hidden = !me.content->is_visible();
    for (Section& s : _sections) {
        s.content->hide();
        s.header->set_text(header_text(false, s.title));
    }
    if (was_hidden) {
        me.content->show();
        me.header->set_text(header_text(true, me.title));
    }
}

// ---- kit ----

std::shared_ptr<Font> PanelKit::label_font(int size) {
    // Without a theme the result is null. Fonts are fetched while rows are built, so set_theme()
    // belongs before the first panel.
    return _theme ? _theme->font(size, Theme::LABEL_SPACING) : nullptr;
}

std::shared_ptr<Font> PanelKit::body_font(int size) {
    return _theme ? _theme->font(size, Theme::BODY_SPACING) : nullptr;
}

std::shared_ptr<Font> PanelKit::font(int size, int spacing) {
    return _theme ? _theme->font(size, spacing) : nullptr;
}

SidePanel* PanelKit::make_panel(Control* layer, const std::string& name) {
    auto* p = layer->make<SidePanel>(name);
    p->_flags = &_flags;
    if (_theme) p->set_theme(_theme);
    p->hide();
    _panels.push_back(p);
    // Rows added before the first section go straight into the root, and with the section name
    // cleared their help key is the caption alone.
    _params_vbox = p->root();
    _help_section.clear();
    return p;
}

Control* PanelKit::_target() { return _params_vbox; }

Control* PanelKit::_wrap(Control* parent) {
    return parent->make<MarginContainer>(Sides{18, 6, 18, 6});
}

void PanelKit::_register(Control* c, const std::string& caption) {
    if (_help) _help(c, help_key(_help_section, caption), "row");
}

void PanelKit::add_collapsible(const std::string& title, bool expanded) {
    if (_panels.empty()) return;
    SidePanel* p = _panels.back();
    auto* header = p->root()->make<Button>(header_text(expanded, title));
    header->set_custom_minimum_size({0, 70});
    header->set_font_size(20);
    header->set_text_align(HAlign::LEFT);
    header->set_look(header_look());
    auto* content = p->root()->make<VBox>(8);
    content->set_visible(expanded);
    // Taken before the push, so it equals the new section's position. The handler keeps this index
    // instead of a pointer to the Section, which would dangle when the vector grows.
    int index = static_cast<int>(p->sections().size());
    p->sections().push_back({title, header, content});
    header->pressed.connect([p, index] { p->press_header(index); });
    _help_section = title;
    _params_vbox = content;
    // The empty section makes the header's key just its title, while the rows that follow get the
    // title as prefix.
    if (_help) _help(header, help_key("", title), "header");
}

Button* PanelKit::add_button_row(const std::string& text, std::function<void()> on_press) {
    Control* parent = _target();
    // The cursor is null until the first make_panel(), and the row builders then add nothing and
    // return null.
    if (!parent) return nullptr;
    auto* b = parent->make<Button>(upper_utf8(text));
    b->set_font_size(20);
    style_list_item(*b, false);
    // Capturing the flags' address instead of this keeps the handler independent of the kit
    // object's lifetime.
    TouchFlags* flags = &_flags;
    b->pressed.connect([flags, fn = std::move(on_press)] {
        if (flags->row_suppressed || flags->help_swallow) return;
        if (fn) fn();
    });
    _register(b, text);
    return b;
}

ToggleRow PanelKit::add_toggle_row(const std::string& text, bool value, std::function<void(bool)> on_toggle) {
    Control* parent = _target();
    if (!parent) return {};
    Control* wrap = _wrap(parent);
    auto* row = wrap->make<HBox>(14);
    auto* caption = row->make<Label>(upper_utf8(text));
    caption->set_custom_minimum_size({190, 0});
    caption->set_font_size(20);
    caption->set_align(HAlign::LEFT, VAlign::CENTER);
    caption->set_h_expand(true);
    caption->set_v_fill(Fill::FILL);
    auto* toggle = row->make<Toggle>("");
    toggle->set_custom_minimum_size({0, 56});
    toggle->set_font_size(20);
    toggle->set_pressed_no_signal(value);
    TouchFlags* flags = &_flags;
    toggle->toggled.connect([flags, toggle, fn = std::move(on_toggle)](bool on) {
        if (flags->row_suppressed) {
            // The switch has already flipped when this runs, so the earlier state is the opposite
            // of on. Setting it without a signal keeps this handler from running again.
            toggle->set_pressed_no_signal(!on);  // the flip at the end of a scroll is put back
            return;
        }
        if (fn) fn(on);
    });
    _register(wrap, text);
    return {wrap, toggle};
}

SliderRow* PanelKit::add_slider_row(const std::string& text, double min, double max, double step, double value,
                                    const std::string& suffix, std::function<void(double)> on_change,
                                    Control* parent) {
    // An explicit parent overrides the cursor for this row only; its help key still begins with
    // the current section.
    Control* into = parent ? parent : _target();
    if (!into) return nullptr;
    Control* wrap = _wrap(into);
    auto* row = wrap->make<SliderRow>(_flags, text, min, max, step, value, suffix, std::move(on_change),
                                      label_font(15));
    _register(wrap, text);
    return row;
}

Label* PanelKit::add_readout_row(const std::string& text) {
    Control* parent = _target();
    if (!parent) return nullptr;
    Control* wrap = _wrap(parent);
    auto* col = wrap->make<VBox>(8);
    caption_label(col, text, label_font(15));
    // This value label, not the caption, is what the caller gets back to write into; "0.00" stands
    // until then.
    auto* value = col->make<Label>("0.00");
    value->set_custom_minimum_size({110, 46});
    value->set_align(HAlign::RIGHT, VAlign::CENTER);
    value->set_font_size(22);
    value->set_color(J6_GREEN);
    value->set_autowrap(true);  // a long read-out wraps instead of widening the panel
    _register(wrap, text);
    return value;
}

AudioScope* PanelKit::add_scope_row(const std::string& text, GlobalBus* bus) {
    Control* parent = _target();
    if (!parent) return nullptr;
    Control* wrap = _wrap(parent);
    auto* col = wrap->make<VBox>(8);
    caption_label(col, text, label_font(15));
    auto* scope = col->make<AudioScope>(bus);
    scope->font = body_font(20);
    _register(wrap, text);
    return scope;
}

// Unlike the row builders it needs a non-null parent, keeps the text's case, and adds neither
// margins nor a help entry.
Label* PanelKit::make_label(Control* parent, const std::string& text) {
    auto* l = parent->make<Label>(text);
    l->set_font_size(20);
    l->set_align(HAlign::LEFT, VAlign::CENTER);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

}  // namespace vxr
