/*
 * Lays out and runs a control strip for two lanes of numbered slots, a crossfader between them and
 * two level faders. User input leaves as signals carrying lane, slot or value, and the owner sends
 * the resulting state back through the setters, which do not answer with signals of their own.
 * Slot state is kept in a few arrays that _restyle_slots() turns into looks and texts, so setters
 * change the arrays and then call it. process() animates pending slots and times the flash
 * message, and goes idle when neither needs it. Lanes are 0 and 1, while slots count from 1.
 */
#include "ui/perf_strip.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/text.h"

namespace vxr {

namespace {

constexpr Color LANE_HUE[2] = {J6Palette::GREEN, J6Palette::AMBER};

// `clipped`: cut at the box's right edge (the layer captions, whose names can be long), else as wide as
// its text (the lane letters and the crossfader's caption).
Label* caption(Control* parent, const std::string& text, Color color, bool clipped = false) {
    auto* l = parent->make<Label>(text);
    l->set_color(color);
    l->set_align(clipped ? HAlign::LEFT : HAlign::CENTER, VAlign::CENTER);
    l->set_overrun(clipped ? Overrun::CLIP : Overrun::NONE);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

}  // namespace

// The text is just the slot number until _restyle_slots() adds a label below it.
PerfSlotButton::PerfSlotButton(int lane_, int slot_) : Button(std::to_string(slot_)), lane(lane_), slot(slot_) {}

void PerfSlotButton::_draw(Canvas& c) {
    ButtonState s = draw_state();
    const ButtonLook& l = look();
    const StyleBox& box = l.box[static_cast<int>(s)];
    draw_box(c, local_rect(), box);
    Font* f = font();
    // Without a font the box is still drawn, only the text is missing.
    if (!f || text().empty()) return;
    Rect2 inner{box.margin.left, box.margin.top, size().x - box.margin.h(), size().y - box.margin.v()};
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Collects the lines that end in a newline; the push after the loop adds the remainder, which
    // is the whole text when there is none. "3\nINTRO" gives "3" and "INTRO".
    for (std::size_t nl; (nl = text().find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text().substr(start, nl - start));
    lines.push_back(text().substr(start));
    float lh = f->line_height();
    // Centres the block of lines: two lines of 20 in an inner height of 60 start 10 below its top.
    float y = inner.y + (inner.h - lh * static_cast<float>(lines.size())) / 2;
    for (const std::string& line : lines) {
        // Clipped to the button's width: cut at a code point, never inside one.
        std::string shown = line;
        while (!shown.empty() && f->text_width(shown) > inner.w) shown = utf8_prefix(shown, utf8_length(shown) - 1);
        draw_string_in(c, *f, {inner.x, y, inner.w, lh}, shown, l.text[static_cast<int>(s)], HAlign::CENTER);
        y += lh;
    }
}

PerfFader::PerfFader(Color fill, Color handle) : Slider(Orientation::HORIZONTAL), _fill(fill), _handle(handle) {}

void PerfFader::_draw(Canvas& c) {
    float w = size().x, h = size().y;
    // The track is inset 9 px at top and bottom, and its height stops at 0 when the control is
    // lower than 18 px.
    Rect2 track{0, 9, w, std::max(0.0f, h - 18)};
    fill_rect(c, track, hue(J6Palette::TEXT, 0.1f));
    outline_rect(c, track, 1, J6Palette::LINE);
    float r = static_cast<float>(ratio());
    fill_rect(c, {track.x, track.y, track.w * r, track.h}, hue(_fill, 0.45f));
    // The knob travels over w - 16, so its 16 px stay within the control at both ends. At w = 216
    // and ratio 0.5 it starts at x = 100 and its centre meets the end of the 108 px fill.
    Rect2 knob{(w - 16) * r, (h - 44) / 2, 16, 44};
    fill_rect(c, knob, editable() ? _handle : hue(J6Palette::TEXT, 0.35f));
}

PerfStrip::PerfStrip(const Clock* clock) : Control("PerfStrip"), _clock(clock) {
    set_custom_minimum_size({0, STRIP_H});
    set_mouse_filter(MouseFilter::STOP);
    _row = make<HBox>(GAP);
    _row->set_mouse_filter(MouseFilter::IGNORE);

    // Buttons are appended in slot order, so slot s sits at index s - 1; slot_button() and
    // _restyle_slots() rely on that. The returned box is kept for lane B only, which is dimmed as
    // a whole.
    auto lane_slots = [this](int lane) {
        auto* box = _row->make<HBox>(GAP);
        box->set_mouse_filter(MouseFilter::IGNORE);
        for (int s = 1; s <= SLOT_COUNT; ++s) {
            auto* b = box->make<PerfSlotButton>(lane, s);
            b->set_custom_minimum_size({SLOT_W, 0});
            b->set_h_expand(false);
            b->set_font_size(15);
            b->pressed.connect([this, lane, s] { slot_pressed.emit(lane, s); });
            _slot_btns[static_cast<std::size_t>(lane)].push_back(b);
        }
        return box;
    };
    auto spacer = [this] {
        auto* s = _row->make<Control>("spacer");
        s->set_custom_minimum_size({12, 0});
        s->set_mouse_filter(MouseFilter::IGNORE);
    };

    _captions.push_back(caption(_row, "A", J6Palette::GREEN));
    lane_slots(0);
    spacer();
    auto* xbox = _row->make<VBox>(2);
    xbox->set_mouse_filter(MouseFilter::IGNORE);
    xbox->set_custom_minimum_size({XFADE_MIN_W, 0});
    xbox->set_h_expand(true);
    _captions.push_back(caption(xbox, "A · XFADE · B", J6Palette::LABEL));
    _xfade = xbox->make<PerfFader>(J6Palette::AMBER, J6Palette::TEXT);
    _xfade->set_range(0, 1, 0.001);
    _xfade->set_v_expand(true);
    _xfade->value_changed.connect([this](double v) { xfade_moved.emit(static_cast<float>(v)); });
    // This flag makes set_xfade() hold back while the user has the handle.
    _xfade->drag_started.connect([this] { _xfade_dragging = true; });
    _xfade->drag_ended.connect([this](bool) { _xfade_dragging = false; });
    _xfade_box = xbox;
    spacer();
    _lane_b_cap = caption(_row, "B", J6Palette::AMBER);
    _captions.push_back(_lane_b_cap);
    _lane_b_box = lane_slots(1);
    spacer();
    const char* letters[2] = {"P", "T"};
    for (int which = 0; which < 2; ++which) {
        auto* box = _row->make<VBox>(2);
        box->set_mouse_filter(MouseFilter::IGNORE);
        box->set_custom_minimum_size({MINI_W, 0});
        _level_caps[which] = caption(box, letters[which], J6Palette::LABEL, true);
        _captions.push_back(_level_caps[which]);
        auto* f = box->make<PerfFader>(J6Palette::GREEN, J6Palette::GREEN);
        f->set_range(0, 1, 0.01);
        f->set_v_expand(true);
        // Both level faders start locked and dimmed; set_levels() frees one once it has a name for
        // it.
        f->set_editable(false);
        f->set_opacity(0.35f);
        // The last argument tells whether the value is final. Changes during a drag carry false
        // and the release sends the value once more with true, while a change outside a drag is
        // final at once.
        f->value_changed.connect([this, which](double v) {
            level_moved.emit(which, static_cast<float>(v), !_level_dragging[which]);
        });
        f->drag_started.connect([this, which] { _level_dragging[which] = true; });
        f->drag_ended.connect([this, which, f](bool) {
            _level_dragging[which] = false;
            level_moved.emit(which, static_cast<float>(f->value()), true);
        });
        _level_sliders[which] = f;
    }

    _status = make<Label>("");
    _status->set_color(J6Palette::GREEN);
    _status->set_outline(6, J6Palette::BLACK);
    _status->set_mouse_filter(MouseFilter::IGNORE);
    _status->hide();
    // Needs both lanes filled, as it indexes their buttons directly. With no slots set yet, all
    // are shown as empty.
    _restyle_slots();
}

// With a theme, its own fonts are used at the sizes below and only the glyph spacing comes from
// the argument; without one, the given font serves everywhere. Null leaves the present fonts
// alone.
void PerfStrip::setup(std::shared_ptr<Font> font) {
    if (!font) return;
    _font = font;
    Theme* t = theme();
    auto sized = [&](int px) { return t ? t->font(px, font->glyph_spacing()) : font; };
    for (Label* l : _captions) l->set_font(sized(13));
    _status->set_font(sized(14));
    for (auto& lane : _slot_btns)
        for (PerfSlotButton* b : lane) b->set_font(sized(15));
}

PerfSlotButton* PerfStrip::slot_button(int lane, int slot) const {
    if ((lane != 0 && lane != 1) || slot < 1 || slot > SLOT_COUNT) return nullptr;
    return _slot_btns[static_cast<std::size_t>(lane)][static_cast<std::size_t>(slot - 1)];
}

// Either list may be shorter than SLOT_COUNT: a slot past the end of exists is empty, and one past
// the end of labels shows its number alone.
void PerfStrip::set_slots(const std::vector<std::string>& labels, const std::vector<bool>& exists) {
    _slot_labels = labels;
    _slot_exists = exists;
    _restyle_slots();
}

void PerfStrip::set_active_slot(int lane, int slot) {
    if (lane != 0 && lane != 1) return;
    _active[lane] = slot;
    // Going active completes a pending request for the same slot; a request for another slot keeps
    // pulsing. The opacity left by the pulse is put right by the next process().
    if (_pending[lane] == slot) _pending[lane] = -1;
    _restyle_slots();
}

// A value that matches no slot, such as -1, clears the request. Stepping is started even then,
// because process() is what restores full opacity.
void PerfStrip::set_pending_slot(int lane, int slot) {
    if (lane != 0 && lane != 1) return;
    _pending[lane] = slot;
    _restyle_slots();
    _start_step();
}

void PerfStrip::_restyle_slots() {
    for (int lane = 0; lane < 2; ++lane) {
        Color h = LANE_HUE[lane];
        for (int i = 1; i <= SLOT_COUNT; ++i) {
            auto idx = static_cast<std::size_t>(i - 1);
            bool empty = idx >= _slot_exists.size() || !_slot_exists[idx];
            bool active = i == _active[lane], pending = i == _pending[lane];
            bool lit = active || pending;
            // Active wins when a slot is both: it gets the tinted fill, while a pending one has
            // only the coloured outline on black.
            StyleBox box = lit ? StyleBox::flat(active ? hue(h, 0.2f) : J6Palette::BLACK, h, 2, 4)
                               : StyleBox::flat(J6Palette::BLACK, J6Palette::LINE, 1, 4);
            // Empty is tested first, so an empty slot keeps the faint text even when it is lit.
            Color text = empty ? J6Palette::LABEL : lit ? h : J6Palette::TEXT;
            ButtonLook look;
            // All button states share one look, so hovering or pressing does not disguise the
            // active and pending colours.
            for (int s = 0; s < BUTTON_STATES; ++s) {
                look.box[s] = box;
                look.text[s] = text;
            }
            PerfSlotButton* b = _slot_btns[static_cast<std::size_t>(lane)][idx];
            b->set_look(look);
            std::string label = idx < _slot_labels.size() ? _slot_labels[idx] : "";
            b->set_text(label.empty() ? std::to_string(i)
                                      : std::to_string(i) + "\n" + utf8_upper(utf8_prefix(label, LABEL_CHARS)));
        }
    }
}

// A badge "X" gives the caption "B·X". Arming changes opacity only; the lane's buttons and the
// crossfader go on sending their signals.
void PerfStrip::set_lane_b(bool armed, const std::string& badge) {
    _lane_b_cap->set_text(badge.empty() ? "B" : "B·" + badge);
    float a = armed ? 1.0f : 0.35f;
    _lane_b_box->set_opacity(a);
    _xfade_box->set_opacity(a);
}

void PerfStrip::set_xfade(float v) {
    if (_xfade_dragging || !std::isfinite(v)) return;
    // Differences up to 0.002, two slider steps, are ignored, so small rounding in a value sent
    // back does not nudge the handle: 0.501 leaves 0.5 alone, 0.51 moves it.
    if (std::abs(_xfade->value() - static_cast<double>(v)) <= 0.002) return;
    _xfade->set_value_no_signal(v);
}

void PerfStrip::set_levels(const std::string& p_name, float p_level, const std::string& t_name, float t_level) {
    const std::string* names[2] = {&p_name, &t_name};
    const float levels[2] = {p_level, t_level};
    const char* letters[2] = {"P", "T"};
    for (int which = 0; which < 2; ++which) {
        // The name doubles as the switch: "bass" gives an editable fader captioned "P · BASS", an
        // empty name a locked, dimmed one with its letter alone.
        bool editable = !names[which]->empty();
        PerfFader* f = _level_sliders[which];
        f->set_editable(editable);
        f->set_opacity(editable ? 1.0f : 0.35f);
        _level_caps[which]->set_text(editable ? std::string(letters[which]) + " · " + utf8_upper(*names[which])
                                              : letters[which]);
        // A level arriving in mid-drag is dropped so it cannot pull the handle from the user; NaN
        // and infinities are dropped as well.
        if (!_level_dragging[which] && std::isfinite(levels[which])) f->set_value_no_signal(levels[which]);
    }
}

// A second message replaces the first and gets the full FLASH_SEC again.
void PerfStrip::flash(const std::string& text) {
    _status->set_text(text);
    _status->show();
    _status_t = FLASH_SEC;
    _start_step();
}

double PerfStrip::_now_ms() const { return _clock ? static_cast<double>(_clock->now_usec()) / 1000.0 : _own_ms; }

void PerfStrip::process(double delta_sec) {
    // Advanced even when idle, so the fallback time used without a clock keeps running between
    // animations.
    _own_ms += delta_sec * 1000.0;
    if (!_stepping) return;
    bool needed = false;
    if (_status_t > 0) {
        _status_t -= delta_sec;
        if (_status_t <= 0) {
            _status_t = 0;
            _status->hide();
        } else {
            needed = true;
        }
    }
    // Swings between 0.10 and 1.00 with a period of about 691 ms (2π times 110). It is computed
    // once per call, so pending slots in both lanes pulse together.
    float pulse = static_cast<float>(0.55 + 0.45 * std::sin(_now_ms() / 110.0));
    for (int lane = 0; lane < 2; ++lane) {
        for (PerfSlotButton* b : _slot_btns[static_cast<std::size_t>(lane)]) {
            if (b->slot == _pending[lane]) {
                b->set_opacity(pulse);
                needed = true;
            } else if (b->opacity() != 1.0f) {
                b->set_opacity(1.0f);
            }
        }
    }
    // Reached with needed false only after the loop has reset the opacities, so no button is left
    // half faded.
    if (!needed) _stepping = false;
}

void PerfStrip::_layout_children() {
    Control::_layout_children();
    Vec2 s = size();
    fit_child(_row, {PAD, PAD, std::max(0.0f, s.x - 2 * PAD), std::max(0.0f, s.y - 2 * PAD)});
    Vec2 m = _status->minimum_size();
    // The negative y places the message above the strip's top edge, outside its own rectangle.
    fit_child(_status, {12, -22, m.x, m.y});
}

void PerfStrip::_draw(Canvas& c) {
    fill_rect(c, local_rect(), hue(J6Palette::BLACK, 0.88f));
    fill_rect(c, {0, 0, size().x, 1}, J6Palette::LINE);
}

}  // namespace vxr
