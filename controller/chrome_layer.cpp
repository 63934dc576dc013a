/*
 * Turns pointer events into taps on the controls and paints those controls. input() feeds press,
 * move and release into one tracked touch, and the release ends in tap(), which offers the point
 * to the top dialog, then the navigation bar, then the open panel. draw() paints the dialog last,
 * so what lies on top is also hit first. Both sides take their rectangles from the same helpers,
 * except for the slider steppers, which are worked out twice and must stay equal. Open dialogs
 * form a stack whose last entry is the one shown and pressed.
 */
#include "controller/chrome_layer.h"

#include <algorithm>
#include <cmath>

#include "controller/status_line.h"
#include "controller/text_case.h"
#include "controller/vocab.h"
#include "platform/gfx/canvas.h"

namespace vxr {
namespace {

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border of two touching rectangles belongs to one of them: with spans 0..100 and 100..200, x =
// 100 hits only the second.
bool inside(Rect2 r, Vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h; }

void text_at(Canvas& c, Font* f, Vec2 pos, const std::string& s, Color col) {
    if (f && !s.empty()) c.draw_text(*f, pos, s, col);
}

void text_centred(Canvas& c, Font* f, Rect2 r, const std::string& s, Color col) {
    if (!f || s.empty()) return;
    float w = f->text_width(s);
    c.draw_text(*f, {r.x + (r.w - w) / 2.0f, r.y + (r.h - f->line_height()) / 2.0f}, s, col);
}

void frame_rect(Canvas& c, Rect2 r, Color col, float t = 1.0f) {
    c.draw_rect({r.x, r.y, r.w, t}, col);
    c.draw_rect({r.x, r.y + r.h - t, r.w, t}, col);
    c.draw_rect({r.x, r.y, t, r.h}, col);
    c.draw_rect({r.x + r.w - t, r.y, t, r.h}, col);
}

constexpr float STEPPER = 62.0f;

}  // namespace

ChromeLayer::ChromeLayer(Theme& theme, NavBar& nav, StatusBarModel& bar, PanelKit& kit, StatusLine& status)
    : Node("ChromeLayer"), _theme(theme), _nav(nav), _bar(bar), _kit(kit), _status(status) {}

// Puts the dialog on top of those already open. DISMISS carries no function, so pressing it just
// closes the dialog; RETRY is offered only when the caller gave something to run.
void ChromeLayer::error(const std::string& title, const std::string& body, std::function<void()> on_retry) {
    Dialog d{upper_utf8(title), upper_utf8(body), true, {}};
    d.buttons.push_back({"DISMISS", nullptr, false});
    if (on_retry) d.buttons.push_back({"RETRY", std::move(on_retry), true});
    _dialogs.push_back(std::move(d));
}

void ChromeLayer::note(const std::string& title, const std::string& body) {
    Dialog d{upper_utf8(title), upper_utf8(body), false, {}};
    d.buttons.push_back({"OK", nullptr, true});
    _dialogs.push_back(std::move(d));
}

bool ChromeLayer::dismiss_topmost() {
    if (_dialogs.empty()) return false;
    _dialogs.pop_back();
    return true;
}

// Takes the first button of the top dialog whose text equals the argument, case included. If none
// matches, the dialog stays open and the result is false.
bool ChromeLayer::press_dialog_button(const std::string& text) {
    if (_dialogs.empty()) return false;
    for (auto& b : _dialogs.back().buttons) {
        if (b.text != text) continue;
        // Copied out because pop_back() destroys the button b refers to. The text argument may
        // point into the same dialog, as it does from _tap_dialog(), so it must not be read after
        // the pop either.
        auto fn = b.fn;
        _dialogs.pop_back();  // closed before its action, which may open another dialog
        if (fn) fn();
        return true;
    }
    return false;
}

Rect2 ChromeLayer::_dialog_rect() const {
    float w = std::min(720.0f, _screen.x - 40.0f);
    float h = 300.0f;
    return {(_screen.x - w) / 2.0f, (_screen.y - h) / 2.0f, w, h};
}

std::vector<Rect2> ChromeLayer::_dialog_button_rects(const Dialog& d) const {
    Rect2 r = _dialog_rect();
    std::vector<Rect2> out;
    float bw = 180.0f, gap = 16.0f;
    // Lays the row out from the right: each button takes 196 with its gap, and the last gap is
    // given back so the row ends 24 short of the dialog's edge. With two buttons on a 1280 wide
    // screen x is 280 + 720 - 24 - 392 + 16 = 600, so they start at 600 and 796 and the second
    // ends at 976.
    float x = r.x + r.w - 24.0f - d.buttons.size() * (bw + gap) + gap;
    for (std::size_t i = 0; i < d.buttons.size(); ++i) out.push_back({x + i * (bw + gap), r.y + r.h - 86.0f, bw, 62.0f});
    return out;
}

// The index in each pair is the row's place in rows(), not in the returned list, because hidden
// rows are skipped and take no height. Rectangles are not cut to the panel, so scrolled rows may
// lie outside it and callers must check for that. With scroll 30 and heights 80 and 60, the rows
// start at area.y - 30 and area.y + 50.
std::vector<std::pair<int, Rect2>> ChromeLayer::panel_row_rects(const SidePanel& panel) const {
    Rect2 area = side_panel_rect(_screen);
    std::vector<std::pair<int, Rect2>> out;
    float y = area.y - panel.scroll;
    for (int i = 0; i < static_cast<int>(panel.rows().size()); ++i) {
        if (!panel.row_shown(i)) continue;
        float h = panel.rows()[static_cast<std::size_t>(i)].height;
        out.push_back({i, Rect2{area.x, y, area.w, h}});
        y += h;
    }
    return out;
}

// Only the left button and finger 0 are followed, so a second finger does not disturb the touch in
// progress. Whatever is not acted on returns false, including motion with the left button up.
bool ChromeLayer::input(const InputEvent& e) {
    if (!is_visible_in_tree()) return false;
    switch (e.type) {
        case InputType::MOUSE_BUTTON:
            if (e.button != MouseButton::LEFT) return false;
            if (e.pressed) {
                _press({e.position.x, e.position.y});
            } else {
                _release({e.position.x, e.position.y});
            }
            return true;
        case InputType::TOUCH_DOWN:
            if (e.finger != 0) return false;
            _press({e.position.x, e.position.y});
            return true;
        case InputType::TOUCH_UP:
            if (e.finger != 0) return false;
            _release({e.position.x, e.position.y});
            return true;
        case InputType::MOUSE_MOTION:
            if (!(e.button_mask & BUTTON_MASK_LEFT)) return false;
            _move({e.position.x, e.position.y}, {e.relative.x, e.relative.y});
            return true;
        case InputType::TOUCH_MOVE:
            if (e.finger != 0) return false;
            _move({e.position.x, e.position.y}, {e.relative.x, e.relative.y});
            return true;
        default:
            return false;
    }
}

bool ChromeLayer::unhandled_input(const InputEvent& e) {
    if (e.type == InputType::BACK) {
        if (on_back) on_back();
        return true;
    }
    if (e.type == InputType::KEY && on_key) {
        on_key(e);
        return true;
    }
    return false;
}

// Flags left by the previous touch are cleared here, not on release, so they still hold while that
// release's tap is being handled.
void ChromeLayer::_press(Vec2 pos) {
    _down = true;
    _down_pos = pos;
    _moved = 0.0f;
    _kit.flags().row_suppressed = false;
    _kit.flags().help_swallow = false;
}

void ChromeLayer::_move(Vec2 pos, Vec2 rel) {
    (void)pos;
    if (!_down) return;
    // Adds up the path travelled, so wobbling counts: 5 right and 5 back makes 10 although the
    // finger ends where it began. _release() also measures the straight distance, which catches a
    // jump that came without move events. Either one over the slop is enough.
    _moved += std::fabs(rel.x) + std::fabs(rel.y);
    if (_moved > PANEL_TAP_SLOP) _kit.flags().row_suppressed = true;
    SidePanel* open = _nav.open_panel();
    // Tested against where the touch went down, so a drag that starts in the panel keeps scrolling
    // it after leaving it. Moving up (negative rel.y) raises the scroll: from 30, rel.y = -12
    // gives 42 and rel.y = 50 stops at 0.
    if (open && inside(side_panel_rect(_screen), _down_pos)) open->scroll = std::max(0.0f, open->scroll - rel.y);
}

// A release with no press before it is ignored. The suppress flag has to be set before tap(),
// which passes the touch on to the kit.
void ChromeLayer::_release(Vec2 pos) {
    if (!_down) return;
    _down = false;
    float dx = pos.x - _down_pos.x, dy = pos.y - _down_pos.y;
    if (std::sqrt(dx * dx + dy * dy) > PANEL_TAP_SLOP) _kit.flags().row_suppressed = true;
    tap(pos);
}

void ChromeLayer::tap(Vec2 pos) {
    if (!_dialogs.empty()) {
        _tap_dialog(pos);
        return;  // modal: nothing under a dialog is reached
    }
    // The bar takes every tap within its height, even one that hits no cell, so none falls through
    // to the panel. Cell 11 is the tempo, which draw() paints apart from the other eleven.
    if (pos.y < NAVBAR_H) {
        for (int i = 0; i <= 11; ++i) {
            if (inside(NavBar::cell_rect(i, _screen.x), pos)) {
                _nav.press(i);
                return;
            }
        }
        return;
    }
    _tap_panel(pos);
}

bool ChromeLayer::_tap_dialog(Vec2 pos) {
    Dialog& d = _dialogs.back();
    auto rects = _dialog_button_rects(d);
    // The rectangles come in button order, so i indexes both lists. Nothing may use d after the
    // press, because a matching button pops the dialog it refers to.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (inside(rects[i], pos)) return press_dialog_button(d.buttons[i].text);
    }
    if (!inside(_dialog_rect(), pos)) _dialogs.pop_back();  // a tap on the scrim cancels
    return true;
}

bool ChromeLayer::_tap_panel(Vec2 pos) {
    SidePanel* open = _nav.open_panel();
    // This check must come first: rows scrolled past the panel's edge still have rectangles, and a
    // tap out there must not reach them.
    if (!open || !inside(side_panel_rect(_screen), pos)) return false;
    for (auto& [index, r] : panel_row_rects(*open)) {
        if (!inside(r, pos)) continue;
        const PanelRow& row = open->rows()[static_cast<std::size_t>(index)];
        if (row.kind == RowKind::SLIDER) {
            // Must match the minus and plus rectangles in draw(). Both end 6 above the row's
            // bottom, and plus ends 142 short of the right edge (18 + 110 + 14), which leaves room
            // for the value text. A tap elsewhere on a slider row changes nothing but still counts
            // as handled.
            float sy = r.y + r.h - 6.0f - STEPPER;
            if (inside({r.x + 18.0f, sy, STEPPER, STEPPER}, pos)) _kit.press_stepper(*open, index, -1);
            float plus_x = r.x + r.w - 18.0f - 110.0f - 14.0f - STEPPER;
            if (inside({plus_x, sy, STEPPER, STEPPER}, pos)) _kit.press_stepper(*open, index, +1);
        } else {
            _kit.press_row(*open, index);
        }
        return true;
    }
    return true;
}

void ChromeLayer::draw(Canvas& c) {
    const float W = _screen.x, H = _screen.y;
    Font* f20 = _theme.body20.get();
    Font* f22 = _theme.body22.get();
    Font* l12 = _theme.label12.get();
    Font* l15 = _theme.label15.get();

    // Navigation bar.
    c.draw_rect({0, 0, W, NAVBAR_H}, BRAND_DARK);
    c.draw_rect({0, NAVBAR_H - 1, W, 1}, J6_GREEN.with_alpha(0.5f));
    for (int i = 0; i < 11; ++i) {
        const NavCell& cell = _nav.cell(static_cast<NavCellId>(i));
        Rect2 r = NavBar::cell_rect(i, W);
        if (cell.active) {
            c.draw_rect(r, J6_GREEN.with_alpha(0.1f));
            frame_rect(c, r, J6_GREEN, 2.0f);
        } else {
            c.draw_rect({r.x + r.w - 1, r.y, 1, r.h}, J6_GREEN.with_alpha(0.22f));
        }
        Color cap = cell.active ? J6_GREEN : J6_LABEL;
        Color val = (cell.active || cell.value_green) ? J6_GREEN : J6_TEXT;
        text_centred(c, l12, {r.x, r.y + 18, r.w, 20}, cell.caption, cap);
        text_centred(c, f20, {r.x, r.y + 44, r.w, 30}, cell.value, val);
    }
    Rect2 tempo = NavBar::cell_rect(11, W);
    text_centred(c, _theme.pixel22.get(), {tempo.x, tempo.y + 22, tempo.w, 30}, _nav.bpm_text(), J6_GREEN);
    text_centred(c, l12, {tempo.x, tempo.y + 56, tempo.w, 18}, "BPM", J6_LABEL);

    // The open side panel.
    if (SidePanel* open = _nav.open_panel()) {
        Rect2 area = side_panel_rect(_screen);
        c.draw_rect(area, BRAND_DARK);
        c.draw_rect({area.x + area.w - 1, area.y, 1, area.h}, J6_GREEN.with_alpha(0.35f));
        for (auto& [index, r] : panel_row_rects(*open)) {
            if (r.y + r.h < area.y || r.y > area.y + area.h) continue;
            const PanelRow& row = open->rows()[static_cast<std::size_t>(index)];
            switch (row.kind) {
                case RowKind::HEADER:
                    text_at(c, f20, {r.x + 26, r.y + 24}, row.text, J6_GREEN);
                    break;
                case RowKind::BUTTON:
                    if (row.active) c.draw_rect(r, J6_GREEN.with_alpha(0.12f));
                    c.draw_rect({r.x, r.y + r.h - 1, r.w, 1}, J6_LINE);
                    text_at(c, f20, {r.x + 26, r.y + 22}, row.text, row.active ? J6_GREEN : J6_TEXT);
                    break;
                case RowKind::TOGGLE: {
                    text_at(c, f20, {r.x + 18, r.y + 22}, row.text, J6_TEXT);
                    Rect2 sw{r.x + r.w - 18 - 90, r.y + 6, 90, 56};
                    c.draw_rect(sw, row.on ? J6_GREEN.with_alpha(0.6f) : J6_GREEN.with_alpha(0.14f));
                    text_centred(c, f20, sw, row.on ? "ON" : "OFF", row.on ? BRAND_DARK : J6_TEXT);
                    break;
                }
                case RowKind::SLIDER: {
                    text_at(c, l15, {r.x + 18, r.y + 8}, row.text, J6_LABEL);
                    float sy = r.y + r.h - 6 - STEPPER;
                    Rect2 minus{r.x + 18, sy, STEPPER, STEPPER};
                    Rect2 plus{r.x + r.w - 18 - 110 - 14 - STEPPER, sy, STEPPER, STEPPER};
                    frame_rect(c, minus, J6_GREEN.with_alpha(0.8f));
                    frame_rect(c, plus, J6_GREEN.with_alpha(0.8f));
                    text_centred(c, _theme.body24.get(), minus, "-", J6_GREEN);
                    text_centred(c, _theme.body24.get(), plus, "+", J6_GREEN);
                    Rect2 groove{minus.x + STEPPER + 14, sy + 4, plus.x - 14 - (minus.x + STEPPER + 14), STEPPER - 8};
                    c.draw_rect(groove, J6_GREEN.with_alpha(0.14f));
                    // An empty range would divide by zero, so it shows an empty groove. Value 3 in
                    // a range of 2 to 6 gives 0.25, a quarter filled.
                    double t = row.max > row.min ? (row.value - row.min) / (row.max - row.min) : 0.0;
                    c.draw_rect({groove.x, groove.y, groove.w * static_cast<float>(t), groove.h}, J6_GREEN);
                    if (f22) {
                        float tw = f22->text_width(row.value_text);
                        c.draw_text(*f22, {r.x + r.w - 18 - tw, sy + 16}, row.value_text, J6_TEXT);
                    }
                    break;
                }
                case RowKind::READOUT: {
                    text_at(c, l15, {r.x + 18, r.y + 8}, row.text, J6_LABEL);
                    if (f22) {
                        float tw = f22->text_width(row.readout);
                        c.draw_text(*f22, {r.x + r.w - 18 - tw, r.y + 40}, row.readout, J6_GREEN);
                    }
                    break;
                }
            }
        }
    }

    // Status bar.
    Rect2 sb{0, H - STATUSBAR_H, W, STATUSBAR_H};
    c.draw_rect(sb, BRAND_DARK);
    c.draw_rect({0, sb.y, W, 1}, J6_LINE);
    float ty = sb.y + 14;
    text_at(c, f20, {24, ty}, _bar.clip, J6_DIMTEXT);
    float x = W - 24;
    // Fills the bar from the right: x is the left edge of what is already drawn and moves left by
    // each text's width, so the calls run in the reverse of reading order. An empty string takes
    // no room.
    auto right = [&](const std::string& s, Color col) {
        if (!f20 || s.empty()) return;
        x -= f20->text_width(s);
        c.draw_text(*f20, {x, ty}, s, col);
    };
    right("OUT", _bar.out_green ? J6_GREEN : J6_DIMTEXT);
    right(" \u00B7 ", J6_LABEL);
    right(_bar.fps, _bar.fps_red ? J6_RED : J6_DIMTEXT);
    if (_bar.link_visible) {
        right(" \u00B7 ", J6_LABEL);
        right(_bar.link, _bar.link_red ? J6_RED : J6_DIMTEXT);
    }
    if (_bar.rec_visible) {
        right("  ", J6_LABEL);
        right(_bar.rec_clock, J6_RED);
        // The dot hangs left of the clock without moving x, so its blinking shifts nothing.
        if (_bar.rec_dot_on) c.draw_rect({x - 24, sb.y + 18, 16, 16}, J6_RED);
    }

    // The status line, below the bar.
    if (_status.visible() && f22) {
        float y = 130.0f;
        std::string text = _status.text();
        std::size_t start = 0;
        // The <= lets an empty text, or one ending in a newline, still draw its last empty line;
        // start never passes size(), beyond which substr() would throw. For A, newline, B the
        // first pass draws A, the second starts at 2, draws B, finds no newline and leaves the
        // loop.
        while (start <= text.size()) {
            std::size_t nl = text.find('\n', start);
            std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            float tw = f22->text_width(line);
            c.draw_rect({(W - tw) / 2 - 8, y - 4, tw + 16, f22->line_height() + 8}, BRAND_DARK.with_alpha(0.6f));
            c.draw_text(*f22, {(W - tw) / 2, y}, line, J6_TEXT);
            y += f22->line_height() + 6;
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }

    // Dialogs, over everything.
    if (!_dialogs.empty()) {
        // Only the top dialog is painted; the one below it appears once it is closed.
        const Dialog& d = _dialogs.back();
        c.draw_rect({0, 0, W, H}, BRAND_DARK.with_alpha(0.6f));
        Rect2 r = _dialog_rect();
        c.draw_rect(r, BRAND_DARK);
        frame_rect(c, r, J6_GREEN.with_alpha(0.35f));
        text_at(c, f22, {r.x + 24, r.y + 24}, (d.red ? "\u25CF " : "") + d.title, d.red ? J6_RED : J6_GREEN);
        text_at(c, f20, {r.x + 24, r.y + 80}, d.body, J6_TEXT);
        auto rects = _dialog_button_rects(d);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            frame_rect(c, rects[i], J6_GREEN.with_alpha(0.5f));
            Color col = d.buttons[i].accent ? (d.red ? J6_RED : J6_GREEN) : J6_TEXT;
            text_centred(c, f20, rects[i], d.buttons[i].text, col);
        }
    }
}

}  // namespace vxr
