/*
 * Builds the side panels' rows and carries out what presses do to them, with the fonts, slider
 * arithmetic and help keys they need. make_panel() opens a panel, add_collapsible() opens a
 * section in it, and rows added afterwards join that section. The add methods for single rows
 * return an index, which press_row(), press_stepper() and set_slider_value() take back to find the
 * row. A press changes the row's state first and then calls its handler, unless the scroll and
 * help flags hold it back.
 */
#include "controller/panel_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controller/text_case.h"
#include "controller/vocab.h"
#include "platform/os/log.h"

namespace vxr {

// The fonts share one face, so a single failed load means none are made: the face is then empty
// and the caller gets false.
bool Theme::load(const std::string& font_path) {
    std::string err;
    face = FontFace::load(font_path, &err);
    if (!face) {
        log_line("ui", "cannot load the interface font %s: %s", font_path.c_str(), err.c_str());
        return false;
    }
    auto make = [&](int px, int spacing) {
        auto f = std::make_unique<Font>(face, px);
        f->set_glyph_spacing(spacing);
        return f;
    };
    body20 = make(20, -1);
    body22 = make(22, -1);
    body24 = make(24, -1);
    label12 = make(12, 3);
    label15 = make(15, 3);
    pixel22 = make(22, 0);
    return true;
}

// At least a twentieth of the range, so a wide slider can be crossed in about 20 presses: 0 to 100
// with step 1 moves by 5, while 1 to 15 moves by its step of 1.
double slider_nudge(double min, double max, double step) { return std::max(step, (max - min) / 20.0); }

double slider_stepped(double value, double dir, double min, double max, double step) {
    double v = value + dir * slider_nudge(min, max, step);
    v = std::clamp(v, min, max);
    // Snaps to the grid counted from min, not from zero: from 0 in 0 to 10 with step 0.3, the
    // nudge of 0.5 lands on 0.6. A step of 0 means no grid and must skip the division.
    if (step > 0.0) v = min + std::round((v - min) / step) * step;
    // Rounding can leave the range again: with 0 to 10 and step 4, 10 rounds up to 12 and is
    // brought back to 10.
    return std::clamp(v, min, max);
}

std::string slider_label(double value, const std::string& suffix) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf + suffix;
}

// Each part between slashes is trimmed and put in upper case, so "Output" with " Rec segment "
// gives "OUTPUT/REC SEGMENT". A slash inside a caption splits it in the same way.
std::string help_key(const std::string& section, const std::string& caption) {
    std::string joined = section.empty() ? caption : section + "/" + caption;
    std::string out;
    std::size_t start = 0;
    // `<=` lets a trailing slash yield its empty last part: "A/" stays "A/".
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        std::string part = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        auto b = part.find_first_not_of(" \t");
        auto e = part.find_last_not_of(" \t");
        part = b == std::string::npos ? "" : part.substr(b, e - b + 1);
        if (!out.empty() || start > 0) out += "/";
        out += upper_utf8(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

// Headers stay visible so that a closed section can be opened again; rows outside a section have
// the index -1 and cannot be folded away.
bool SidePanel::row_shown(int i) const {
    const PanelRow& r = _rows[static_cast<std::size_t>(i)];
    if (r.kind == RowKind::HEADER || r.section < 0) return true;
    return _sections[static_cast<std::size_t>(r.section)].open;
}

SidePanel& PanelKit::make_panel(const std::string& name) {
    _panels.push_back(std::make_unique<SidePanel>(name));
    // Without this reset, rows added before the new panel's first header would carry the previous
    // panel's section index and help prefix.
    _help_section.clear();
    _cur_section = -1;
    return *_panels.back();
}

void PanelKit::_register(const std::string& caption, const std::string& kind) {
    if (_help) _help(help_key(_help_section, caption), kind);
}

void PanelKit::add_collapsible(const std::string& title, bool expanded) {
    SidePanel& p = _cur();
    PanelRow header;
    header.kind = RowKind::HEADER;
    header.caption = title;
    header.text = std::string(expanded ? "[-]  " : "[+]  ") + upper_utf8(title);
    header.height = 70.0f;
    int section = static_cast<int>(p.sections().size());
    header.section = section;
    p.rows().push_back(std::move(header));
    // The header row is pushed first, so its index is the last one; press_row() uses it to rewrite
    // the header's text.
    p.sections().push_back({title, static_cast<int>(p.rows().size()) - 1, expanded});
    _cur_section = section;
    _help_section = title;
    if (_help) _help(help_key("", title), "header");
}

int PanelKit::add_button_row(const std::string& text, std::function<void()> on_press) {
    PanelRow r;
    r.kind = RowKind::BUTTON;
    r.caption = text;
    r.text = upper_utf8(text);
    r.height = 66.0f;
    r.section = _cur_section;
    r.on_press = std::move(on_press);
    _cur().rows().push_back(std::move(r));
    _register(text, "row");
    return static_cast<int>(_cur().rows().size()) - 1;
}

int PanelKit::add_toggle_row(const std::string& text, bool value, std::function<void(bool)> on_toggle) {
    PanelRow r;
    r.kind = RowKind::TOGGLE;
    r.caption = text;
    r.text = upper_utf8(text);
    r.height = 68.0f;
    r.section = _cur_section;
    r.on = value;
    r.on_toggle = std::move(on_toggle);
    _cur().rows().push_back(std::move(r));
    _register(text, "row");
    return static_cast<int>(_cur().rows().size()) - 1;
}

int PanelKit::add_slider_row(const std::string& text, double min, double max, double step, double value,
                             const std::string& suffix, std::function<void(double)> on_change) {
    PanelRow r;
    r.kind = RowKind::SLIDER;
    r.caption = text;
    r.text = upper_utf8(text);
    r.height = 105.0f;
    r.section = _cur_section;
    r.min = min;
    r.max = max;
    r.step = step;
    // The slider holds the clamped value; the label shows the start value until the first change.
    r.value = std::clamp(value, min, max);
    r.suffix = suffix;
    r.value_text = slider_label(value, suffix);
    r.on_change = std::move(on_change);
    _cur().rows().push_back(std::move(r));
    _register(text, "row");
    return static_cast<int>(_cur().rows().size()) - 1;
}

int PanelKit::add_readout_row(const std::string& text) {
    PanelRow r;
    r.kind = RowKind::READOUT;
    r.caption = text;
    r.text = upper_utf8(text);
    r.height = 85.0f;
    r.section = _cur_section;
    _cur().rows().push_back(std::move(r));
    _register(text, "row");
    return static_cast<int>(_cur().rows().size()) - 1;
}

void PanelKit::press_row(SidePanel& panel, int row) {
    if (row < 0 || row >= static_cast<int>(panel.rows().size())) return;
    PanelRow& r = panel.rows()[static_cast<std::size_t>(row)];
    switch (r.kind) {
        case RowKind::HEADER: {
            if (_flags.help_swallow) return;  // a scroll does not cancel a header
            auto& secs = panel.sections();
            // Read before the loop closes every section. Pressing a closed header leaves only that
            // one open; pressing the open one leaves all closed.
            bool was_hidden = !secs[static_cast<std::size_t>(r.section)].open;
            for (auto& s : secs) {
                s.open = false;
                panel.rows()[static_cast<std::size_t>(s.header_row)].text = "[+]  " + upper_utf8(s.title);
            }
            if (was_hidden) {
                secs[static_cast<std::size_t>(r.section)].open = true;
                r.text = "[-]  " + upper_utf8(secs[static_cast<std::size_t>(r.section)].title);
            }
            return;
        }
        case RowKind::BUTTON:
            if (_flags.row_suppressed || _flags.help_swallow) return;
            if (r.on_press) r.on_press();
            return;
        case RowKind::TOGGLE:
            // A flip at the end of a scroll is put back without telling anyone.
            if (_flags.row_suppressed) return;
            r.on = !r.on;
            if (r.on_toggle) r.on_toggle(r.on);
            return;
        default:
            return;
    }
}

void PanelKit::press_stepper(SidePanel& panel, int row, int dir) {
    if (_flags.row_suppressed) return;
    if (row < 0 || row >= static_cast<int>(panel.rows().size())) return;
    PanelRow& r = panel.rows()[static_cast<std::size_t>(row)];
    if (r.kind != RowKind::SLIDER) return;
    // A `dir` of 0 counts as up. At the end of the range the stepped value can equal the present
    // one, and then no handler is called.
    set_slider_value(panel, row, slider_stepped(r.value, dir < 0 ? -1.0 : 1.0, r.min, r.max, r.step));
}

// Does not check `row`, so the caller must pass a valid slider index. An unchanged value returns
// early, which also ends the loop when a handler sets the same value again.
void PanelKit::set_slider_value(SidePanel& panel, int row, double value) {
    PanelRow& r = panel.rows()[static_cast<std::size_t>(row)];
    double v = std::clamp(value, r.min, r.max);
    if (v == r.value) return;
    r.value = v;
    r.value_text = slider_label(v, r.suffix);
    if (r.on_change) r.on_change(v);
}

Rect2 side_panel_rect(Vec2 screen) {
    // The minimum width wins on a narrow screen, and a screen shorter than the two bars gives
    // height 0 rather than a negative one.
    float w = std::max(screen.x * SIDEBAR_FRAC, SIDEBAR_MIN_W);
    return {0.0f, NAVBAR_H, w, std::max(0.0f, screen.y - NAVBAR_H - STATUSBAR_H)};
}

}  // namespace vxr
