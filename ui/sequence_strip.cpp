/*
 * Shows a horizontally scrolling row of sequence slots under a bar of buttons, and turns pointer
 * input into signals. The sequence's changed signal runs rebuild(), which copies the entries into
 * _ids and remakes the cells near the view. Thumbnails arrive later by the source's signal and
 * find their cells by clip id through _by_id. A gesture runs from _press() through _move() to
 * _release(), and the long-press clock can turn it into a reorder drag on the way. Moves and
 * removals are requested by signal; the row changes when the sequence reports back.
 */
#include "ui/sequence_strip.h"

#include <algorithm>
#include <cmath>

#include "engine/thumbnail_service.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/text.h"
#include "ui/j6_look.h"
#include "ui/sequence_slot_layer.h"

namespace vxr {

namespace {

constexpr float STEP = SequenceStrip::SLOT_W + SequenceStrip::GAP;

// Only 4 and 8 read as bars; other counts are spelled in beats, so 16 gives "16 BEAT/SLOT".
std::string bps_label(int beats) {
    if (beats == 4) return "1 BAR/SLOT";
    if (beats == 8) return "2 BAR/SLOT";
    return std::to_string(beats) + " BEAT/SLOT";
}

// Whitespace alone comes back as an empty string; spaces between words are kept.
std::string trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    std::size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(ws);
    return s.substr(a, b - a + 1);
}

}  // namespace

// Cells ignore the mouse so that presses land on the strip, which works out the slot itself in
// index_at().
SequenceSlotCell::SequenceSlotCell() : Control("slot") { set_mouse_filter(MouseFilter::IGNORE); }

// With a layer set, the cell paints nothing here: it hands over its current transform and the
// layer calls draw_part() later. Without one, the parts are painted at once, back to front.
void SequenceSlotCell::_draw(Canvas& c) {
    if (layer) {
        layer->enrol(this, c.transform());
        return;
    }
    for (Part p : {Part::FILL, Part::PICTURE, Part::TEXT}) draw_part(c, p);
}

// Names the texture the PICTURE part will draw from, which is what cells can be grouped by; null
// while no picture has arrived.
const Texture* SequenceSlotCell::picture_texture() const {
    if (!picture) return nullptr;
    return _from_atlas() ? picture_slot->atlas().get() : picture.get();
}

void SequenceSlotCell::draw_part(Canvas& c, Part part) const {
    switch (part) {
        case Part::FILL: {
            StyleBox box = panel;
            // The strip has already painted opaque black behind the cell, so a black fill would
            // change nothing and is left out; the border is still drawn. An active cell's tinted
            // fill is not black and stays.
            if (on_black && box.fill == J6Palette::BLACK) box.fill = COLOR_TRANSPARENT;
            draw_box(c, local_rect(), box);
            return;
        }
        case Part::PICTURE: {
            const Rect2 thumb{2, 2, 128, 74};
            if (!_from_atlas()) {
                draw_picture(c, picture, thumb, FitMode::COVER);
                return;
            }
            // As draw_picture would, through the picture's region of the atlas.
            std::shared_ptr<Texture> atlas = picture_slot->atlas();
            if (!atlas) return;
            // The fit uses the picture's own size, not the atlas's, so the COVER crop is the same
            // on both paths; map() then carries the crop into the slot's region.
            const FitResult f = fit_texture(picture->width(), picture->height(), thumb, FitMode::COVER);
            c.draw_texture_region(atlas, f.rect, picture_slot->map(f.uv), COLOR_WHITE.with_alpha(draw_alpha()));
            return;
        }
        case Part::TEXT:
            if (number_font) draw_string_in(c, *number_font, {4, 2, 40, 22}, number, number_color);
            if (caption_font && !shown_caption.empty())
                draw_string_in(c, *caption_font, {6, 76, 120, 26}, shown_caption, caption_color);
            return;
    }
}

// Playhead, ghost playhead, insertion marker and drag proxy, over the cells.
class SequenceStrip::Overlay : public Control {
public:
    explicit Overlay(SequenceStrip* s) : Control("overlay"), _s(s) { set_mouse_filter(MouseFilter::IGNORE); }

protected:
    // A rectangle of zero width means "not shown", so the strip hides a mark by assigning {}. The
    // proxy is drawn after the playheads and the marker so that it covers them.
    void _draw(Canvas& c) override {
        Color a = _s->accent();
        if (_s->_playhead.w > 0) fill_rect(c, _s->_playhead, a);
        if (_s->_ghost.w > 0) fill_rect(c, _s->_ghost, hue(a, 0.45f));
        if (_s->_marker.w > 0) fill_rect(c, _s->_marker, a);
        if (_s->_proxy.w > 0) draw_picture(c, _s->_proxy_tex, _s->_proxy, FitMode::COVER, _s->_proxy_tint);
        fill_rect(c, {0, 0, size().x, 1}, hue(a, 0.16f));
    }

private:
    SequenceStrip* _s;
};

// The overlay is made after the cell layer so that it lies over the cells, and the remove hint
// comes last of all.
SequenceStrip::SequenceStrip(Timers* timers)
    : Control("SequenceStrip"), _clock(*this, timers, LONGPRESS_SEC, [this] { _long_press(); }) {
    set_custom_minimum_size({0, STRIP_H});
    set_mouse_filter(MouseFilter::STOP);
    set_clip_contents(true);
    _cell_layer = make<SequenceSlotLayer>(ThumbnailService::EXTRACT_WIDTH, ThumbnailService::EXTRACT_HEIGHT,
                                          ATLAS_SLOTS);
    _cells.set_layer(_cell_layer);
    _title = make<Label>("SEQ A · 0");
    _title->set_align(HAlign::LEFT, VAlign::CENTER);
    _title->set_overrun(Overrun::CLIP);
    _empty_hint = make<Label>("LONG-PRESS A CLIP TO ADD IT TO THE SEQUENCE");
    _empty_hint->set_align(HAlign::CENTER, VAlign::CENTER);
    _empty_hint->set_color(J6Palette::LABEL);

    // The lane buttons skip _mk_button() because _press_lane() makes the gate check itself.
    _btn_a = make<Button>("A");
    _btn_a->pressed.connect([this] { _press_lane(0); });
    _btn_b = make<Button>("B");
    _btn_b->pressed.connect([this] { _press_lane(1); });
    _btn_slot = _mk_button("SLOT 1", [this] { _cycle_slot(); });
    _btn_save = _mk_button("SAVE", [this] { save_slot_pressed.emit(_slot, trim(_field->text())); });
    _btn_load = _mk_button("LOAD", [this] { load_slot_pressed.emit(_slot); });
    _btn_del = _mk_button("DEL", [this] { clear_slot_pressed.emit(_slot); });
    _field = make<TextField>();
    _field->set_max_length(LABEL_MAX);
    _field->set_placeholder("LABEL");
    _field->set_focus_mode(FocusMode::CLICK);
    _flash = make<Label>("");
    _flash->set_align(HAlign::LEFT, VAlign::CENTER);
    _flash->set_overrun(Overrun::ELLIPSIS);
    _btn_clear = _mk_button("CLEAR", [this] { clear_pressed.emit(); });
    _btn_bps = _mk_button(bps_label(4), [this] {
        // Steps through the four options and wraps, so index 3 goes to 0.
        _bps = (_bps + 1) % 4;
        _btn_bps->set_text(bps_label(BPS_OPTIONS[_bps]));
        beats_per_slot_changed.emit(BPS_OPTIONS[_bps]);
    });
    _btn_shuffle = _mk_button("SHUFFLE", [this] { shuffle_pressed.emit(); });
    _btn_auto = _mk_button("AUTO ▶", [this] {
        _auto = !_auto;
        _style_auto();
        auto_advance_toggled.emit(_auto);
    });
    _overlay = make<Overlay>(this);
    _remove_hint = make<Label>("✕ REMOVE");
    _remove_hint->set_color(J6Palette::RED);
    _remove_hint->hide();
    _apply_accent();
}

// Both handlers capture this, so a connection left behind would call into a destroyed strip. The
// sequence and the source must therefore outlive the strip, or be replaced or set to null through
// setup() first.
SequenceStrip::~SequenceStrip() {
    if (_seq) _seq->changed.disconnect(_seq_conn);
    if (_source) _source->thumbnail_ready.disconnect(_thumb_conn);
}

std::shared_ptr<Font> SequenceStrip::_font(int size, int outline) const {
    return j6_sized_font(const_cast<SequenceStrip*>(this)->theme(), _label_font, size, outline);
}

// Wraps the action so that a press made while _gated() holds is dropped before it has any effect.
Button* SequenceStrip::_mk_button(const std::string& text, std::function<void()> action) {
    auto* b = make<Button>(text);
    b->pressed.connect([this, action = std::move(action)] {
        if (_gated()) return;
        action();
    });
    return b;
}

void SequenceStrip::_style_chrome(Button* b, Color normal_text) {
    ButtonLook l;
    StyleBox box = StyleBox::flat(J6Palette::BLACK, hue(accent(), 0.16f), 1);
    box.margin = {12, 6, 12, 6};
    for (int i = 0; i < BUTTON_STATES; ++i) {
        l.box[i] = box;
        l.text[i] = normal_text;
    }
    // Overrides two entries the loop has just filled, so these lines must stay after it.
    l.text[static_cast<int>(ButtonState::HOVER)] = accent();
    l.text[static_cast<int>(ButtonState::PRESSED)] = accent();
    b->set_look(l);
}

void SequenceStrip::_style_lanes() {
    const Color hues[2] = {J6Palette::GREEN, J6Palette::AMBER};
    Button* btns[2] = {_btn_a, _btn_b};
    for (int lane = 0; lane < 2; ++lane) {
        Color h = hues[lane];
        ButtonLook l;
        for (int i = 0; i < BUTTON_STATES; ++i) {
            bool shown = lane == _lane;
            l.box[i] = StyleBox::flat(shown ? h : J6Palette::BLACK, h, 2);
            l.text[i] = shown ? J6Palette::BLACK : J6Palette::LABEL;
        }
        // Only the lane not shown lights its text in its own hue; on the shown lane the button is
        // filled with that hue and the text would vanish.
        if (lane != _lane) {
            l.text[static_cast<int>(ButtonState::HOVER)] = h;
            l.text[static_cast<int>(ButtonState::PRESSED)] = h;
        }
        btns[lane]->set_look(l);
    }
    _btn_b->set_text(_badge.empty() ? "B" : "B·" + _badge);
}

// Repaints whatever takes its colour from accent(). The lane must be set before the call, since
// _style_lanes() reads it.
void SequenceStrip::_apply_accent() {
    Color a = accent();
    _title->set_color(a);
    _flash->set_color(a);
    _style_chrome(_btn_slot, a);
    _style_chrome(_btn_save, J6Palette::TEXT);
    _style_chrome(_btn_load, J6Palette::TEXT);
    _style_chrome(_btn_del, J6Palette::RED);
    _style_chrome(_btn_clear, J6Palette::LABEL);
    _style_chrome(_btn_bps, J6Palette::TEXT);
    _style_chrome(_btn_shuffle, J6Palette::TEXT);
    _style_auto();
    FieldLook f;
    f.normal = StyleBox::flat(J6Palette::BLACK, hue(a, 0.16f), 1);
    f.normal.margin = {10, 0, 10, 0};
    f.focused = f.normal;
    f.text = J6Palette::TEXT;
    f.placeholder = J6Palette::LABEL;
    f.caret = a;
    f.selection = hue(a, 0.3f);
    _field->set_look(f);
    _style_lanes();
    // Cells store their colours when configured, so the realised ones have to be configured again.
    for (const auto& [i, c] : _cells.realised()) _configure_cell(c, i);
    _overlay->queue_redraw();
}

void SequenceStrip::_style_auto() {
    _style_chrome(_btn_auto, _auto ? accent() : J6Palette::LABEL);
    _btn_auto->set_text(_auto ? "AUTO ■" : "AUTO ▶");
}

// May be called again: a signal is reconnected only when its pointer differs, so a repeated call
// doesn't make a handler run twice. A null source or sequence is accepted and leaves that side
// unconnected.
void SequenceStrip::setup(Sequence* seq, DeckViewSource* source, std::shared_ptr<Font> font_label) {
    _label_font = std::move(font_label);
    if (_label_font) {
        _title->set_font(_font(TITLE_FS));
        _empty_hint->set_font(_font(15));
        for (Button* b : {_btn_slot, _btn_save, _btn_load, _btn_del, _btn_clear, _btn_bps, _btn_shuffle, _btn_auto})
            b->set_font(_font(CHROME_FS));
        _btn_a->set_font(_font(20));
        _btn_b->set_font(_font(20));
        _field->set_font(_font(CHROME_FS));
        _flash->set_font(_font(CHROME_FS));
        _remove_hint->set_font(_font(16, 6));
    }
    // Connected before the rebuild() below, whose cells request thumbnails, so that an answer
    // given at once is not missed.
    if (source != _source) {
        if (_source) _source->thumbnail_ready.disconnect(_thumb_conn);
        _source = source;
        if (_source)
            _thumb_conn = _source->thumbnail_ready.connect(
                [this](const ClipId& id, const std::shared_ptr<Texture>& tex) { _on_thumbnail(id, tex); });
    }
    if (seq != _seq) {
        if (_seq) _seq->changed.disconnect(_seq_conn);
        _seq = seq;
        if (_seq) _seq_conn = _seq->changed.connect([this] { rebuild(); });
    }
    _apply_accent();
    rebuild();
}

void SequenceStrip::rebuild() {
    // The row works from this copy until the next rebuild, and the index checks in the gestures
    // are made against it.
    _ids = _seq ? _seq->entries() : std::vector<ClipId>{};
    int n = static_cast<int>(_ids.size());
    // -1 means no active slot. With 5 entries an active 7 becomes 4; with none, the range is -1 to
    // -1 and the active slot is cleared.
    _active = std::clamp(_active, -1, n - 1);
    _relayout();
    _title->set_text(std::string("SEQ ") + (_lane == 1 ? "B" : "A") + " · " + std::to_string(n));
    _empty_hint->set_visible(n == 0);
}

// Unlike setup(), this forgets the active slot, because the index belonged to the previous
// sequence. It is reset before rebuild() so that no new cell is drawn as active.
void SequenceStrip::set_model(Sequence* seq) {
    if (seq == _seq) return;
    if (_seq) _seq->changed.disconnect(_seq_conn);
    _seq = seq;
    if (_seq) _seq_conn = _seq->changed.connect([this] { rebuild(); });
    _active = -1;
    rebuild();
}

// Content 1000 wide in a strip of 600 scrolls by up to 400 plus two PADs. Content that fits gives
// 0, never a negative, which keeps the clamps from 0 to max_scroll() valid.
float SequenceStrip::max_scroll() const { return std::max(0.0f, _content_w - size().x + 2 * PAD); }

// Left edge of slot i in the strip's own coordinates, with the scroll taken off.
float SequenceStrip::_slot_x(int i) const { return PAD + static_cast<float>(i) * STEP - _scroll; }

// The order matters: max_scroll() reads _content_w, the visible range depends on the clamped
// scroll, and the playhead reads the position of a placed cell.
void SequenceStrip::_relayout() {
    _content_w = static_cast<float>(_ids.size()) * STEP;
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    _cells.free_all();
    _refresh_visible();
    _update_playhead();
}

void SequenceStrip::_refresh_visible() {
    if (!is_visible_in_tree() || _ids.empty()) return;
    int n = static_cast<int>(_ids.size());
    float W = size().x;
    // One spare slot is kept on either side of the view. At a scroll of PAD plus 2.5 steps, floor
    // gives 2 and first becomes 1; in a strip 4 steps wide, floor gives 6 and last becomes 7, or n
    // - 1 if that is less.
    int first = std::max(0, static_cast<int>(std::floor((_scroll - PAD) / STEP)) - 1);
    int last = std::min(n - 1, static_cast<int>(std::floor((_scroll - PAD + W) / STEP)) + 1);
    _cells.realise(
        first, last, [this](SequenceSlotCell* cell, int i) { _configure_cell(cell, i); },
        [this](SequenceSlotCell* cell, int i) { cell->set_rect({_slot_x(i), TITLE_H, SLOT_W, SLOT_H}); });
}

// Looks the cell up by the clip id it still carries, so it must run before clip_id is overwritten.
// It also gives up the atlas slot, and removes a list once it is empty so that _by_id doesn't
// gather stale ids.
void SequenceStrip::_unlist(SequenceSlotCell* cell) {
    cell->picture_slot.reset();
    auto b = _by_id.find(cell->clip_id);
    if (b == _by_id.end()) return;
    std::erase(b->second, cell);
    if (b->second.empty()) _by_id.erase(b);
}

// Fills a cell for slot i, which must be a valid index into _ids. Repeating it on the same cell is
// fine: the cell is listed once, and its picture is dropped and requested again.
void SequenceStrip::_configure_cell(SequenceSlotCell* cell, int i) {
    const ClipId& id = _ids[static_cast<std::size_t>(i)];
    if (cell->clip_id != id || cell->slot != i) _unlist(cell);
    cell->clip_id = id;
    cell->slot = i;
    // One clip can sit in several slots, so an id maps to a list of cells and one thumbnail serves
    // them all.
    auto& list = _by_id[id];
    if (std::find(list.begin(), list.end(), cell) == list.end()) list.push_back(cell);
    cell->picture.reset();
    cell->picture_slot.reset();
    cell->layer = _cell_layer;
    Color a = accent();
    bool active = i == _active;
    cell->number = std::to_string(i + 1);
    cell->number_color = a;
    // A clip the source doesn't know is captioned with its id.
    const ClipData* data = _source ? _source->get_clip(id) : nullptr;
    cell->caption = utf8_upper(data ? data->display_name : id);
    cell->caption_color = active ? a : J6Palette::TEXT;
    cell->panel = active ? StyleBox::flat(hue(a, 0.1f), a, 2) : StyleBox::flat(J6Palette::BLACK, hue(a, 0.16f), 1);
    cell->number_font = _font(15, 6);
    cell->caption_font = _font(15);
    // Shortened here once rather than at every draw. The 120 is the width of the caption's
    // rectangle in draw_part(), so the two must change together.
    cell->shown_caption =
        cell->caption_font ? fit_with_ellipsis(*cell->caption_font, cell->caption, 120) : cell->caption;
    // Keeps the dragged slot faint even when its cell is configured again in the middle of a drag.
    cell->set_opacity(_reorder && i == _source_slot ? 0.3f : 1.0f);
    cell->queue_redraw();
    // Requested last: the cell must already be in _by_id, and the picture resets above would wipe
    // an answer that came at once.
    if (_source) _source->request_thumbnail(id);
}

// Does nothing for a slot without a cell, such as one scrolled out of view or the -1 of "none".
void SequenceStrip::_configure_index(int i) {
    if (SequenceSlotCell* c = _cells.at(i)) _configure_cell(c, i);
}

void SequenceStrip::_on_thumbnail(const ClipId& id, const std::shared_ptr<Texture>& tex) {
    auto it = _by_id.find(id);
    if (it == _by_id.end()) return;
    for (SequenceSlotCell* c : it->second) {
        // A cell that already has this texture in the atlas keeps its place; one that holds no
        // slot tries for one again.
        if (c->picture != tex || !c->picture_slot) {
            c->picture_slot.reset();  // first, so a full atlas takes the new picture in the old one's slot
            c->picture_slot = _cell_layer->atlas().place(tex);
        }
        c->picture = tex;
        c->queue_redraw();
    }
}

// _active changes before the two cells are configured, because _configure_cell() compares against
// it. The playhead comes last, after any scroll has moved the cells.
void SequenceStrip::set_active(int index) {
    if (index == _active) return;
    int old = _active;
    _active = index;
    _configure_index(old);
    _configure_index(index);
    _ensure_visible(index);
    _update_playhead();
}

// Scrolls no further than needed to show the whole slot, and not at all if it is in view. Slot 3
// hidden on the left gives a scroll of 3 steps, which puts its edge PAD from the strip's left.
void SequenceStrip::_ensure_visible(int i) {
    if (i < 0) return;
    float W = size().x;
    float x = PAD + static_cast<float>(i) * STEP;
    float s = _scroll;
    if (x - _scroll < PAD) s = std::clamp(x - PAD, 0.0f, max_scroll());
    else if (x - _scroll + SLOT_W > W - PAD) s = std::clamp(x + SLOT_W - W + PAD, 0.0f, max_scroll());
    if (s != _scroll) {
        _scroll = s;
        _refresh_visible();
    }
}

void SequenceStrip::set_playhead(float phase) {
    // The finite check comes first because clamp() would let a NaN through; NaN and infinities
    // become 0.
    _phase = std::clamp(std::isfinite(phase) ? phase : 0.0f, 0.0f, 1.0f);
    _update_playhead();
}

// Takes its place from the active slot's cell, so it disappears when that slot has none. At phase
// 0.25 it covers the first quarter of the slot's width.
void SequenceStrip::_update_playhead() {
    SequenceSlotCell* c = _cells.at(_active);
    if (!c) _playhead = {};
    else _playhead = {c->position().x, TITLE_H + SLOT_H - 4, SLOT_W * _phase, 4};
    _overlay->queue_redraw();
}

// A negative or non-finite value hides the ghost. It runs along the whole strip, so 0.5 on a width
// of 800 is 400 wide, and anything above 1 is drawn full. The unclamped value is kept for
// _resized() to apply again.
void SequenceStrip::set_ghost_playhead(float frac) {
    _ghost_frac = std::isfinite(frac) ? frac : -1.0f;
    if (_ghost_frac < 0) _ghost = {};
    else _ghost = {0, TITLE_H - 2, size().x * std::clamp(_ghost_frac, 0.0f, 1.0f), 2};
    _overlay->queue_redraw();
}

// Labels beyond SLOT_COUNT are ignored, and a shorter list leaves the remaining labels as they
// were.
void SequenceStrip::set_slot_labels(const std::vector<std::string>& labels) {
    std::size_t n = std::min(labels.size(), static_cast<std::size_t>(SLOT_COUNT));
    for (std::size_t i = 0; i < n; ++i) _slot_labels[i] = labels[i];
    _sync_label_field();
}

void SequenceStrip::_cycle_slot() {
    // Slots count from 1, so the remainder is taken before adding: 1 goes to 2, and SLOT_COUNT
    // goes back to 1.
    _slot = _slot % SLOT_COUNT + 1;
    _btn_slot->set_text("SLOT " + std::to_string(_slot));
    _sync_label_field();
}

void SequenceStrip::_sync_label_field() {
    // Leaves the field alone while it has focus, so that a label being typed isn't overwritten.
    if (_field->has_focus()) return;
    _field->set_text(_slot_labels[static_cast<std::size_t>(_slot - 1)]);
}

// Shows a value set from outside without emitting beats_per_slot_changed, so it can't echo back to
// the caller. A count not among the options changes nothing.
void SequenceStrip::set_beats_per_slot(int beats) {
    for (int i = 0; i < 4; ++i) {
        if (BPS_OPTIONS[i] == beats) {
            _bps = i;
            _btn_bps->set_text(bps_label(beats));
            return;
        }
    }
}

void SequenceStrip::set_auto(bool on) {
    _auto = on;
    _style_auto();
}

void SequenceStrip::set_lane_b_badge(const std::string& badge) {
    _badge = badge;
    _btn_b->set_text(_badge.empty() ? "B" : "B·" + _badge);
}

void SequenceStrip::_press_lane(int lane) {
    if (_gated()) return;
    if (lane == _lane) return;
    _lane = lane;
    _apply_accent();
    // Emitted last, so that a listener finds the strip already on the new lane.
    lane_selected.emit(lane);
}

void SequenceStrip::flash(const std::string& text) {
    _flash->set_text(utf8_upper(text));
    // Each flash takes a new number, and its timer clears the text only if that number is still
    // the latest. A second flash one moment after the first is thus not cut short by the first
    // one's timer. Without timers the text stays until the next flash.
    std::uint64_t gen = ++_flash_gen;
    if (Timers* t = _timers())
        t->after(FLASH_SEC, [this, gen] {
            if (gen == _flash_gen) _flash->set_text("");
        }, lifetime_token());
}

std::vector<std::pair<Button*, std::string>> SequenceStrip::help_buttons() const {
    return {{_btn_a, "LANE A"}, {_btn_b, "LANE B"},        {_btn_slot, "SLOT"},    {_btn_save, "SAVE"},
            {_btn_load, "LOAD"}, {_btn_del, "DEL"},         {_btn_clear, "CLEAR"}, {_btn_bps, "BARS PER SLOT"},
            {_btn_shuffle, "SHUFFLE"}, {_btn_auto, "AUTO"}};
}

// ---- drop from the grid

int SequenceStrip::insertion_index(float x) const {
    int n = static_cast<int>(_ids.size());
    // Adding half a step makes a slot's middle the turning point: 2.4 steps into the content gives
    // 2, before slot 2, while 2.6 gives 3, after it. The result runs from 0 to n, where n means
    // after the last slot.
    int k = static_cast<int>(std::floor((x + _scroll - PAD + STEP / 2) / STEP));
    return std::clamp(k, 0, n);
}

void SequenceStrip::_show_marker(int k) {
    // Centres the line in the gap before slot k; the 1.5 is half its width of 3.
    float cx = PAD + static_cast<float>(k) * STEP - GAP / 2 - _scroll;
    _marker = {cx - 1.5f, TITLE_H, 3, SLOT_H};
    _overlay->queue_redraw();
}

// Returns the index a drop would take and shows the marker there, or -1 with the marker hidden
// once the point leaves the strip.
int SequenceStrip::external_drop_preview(Vec2 global_pos) {
    Vec2 p = global_pos - global_position();
    if (p.x < 0 || p.x > size().x || p.y < 0 || p.y > STRIP_H) {
        _hide_marker();
        return -1;
    }
    int k = insertion_index(p.x);
    _show_marker(k);
    return k;
}

// Inserts nothing: it hides the marker and returns the index, or -1 outside the strip, and the
// caller makes the change.
int SequenceStrip::external_drop_commit(Vec2 global_pos) {
    _hide_marker();
    Vec2 p = global_pos - global_position();
    if (p.x < 0 || p.x > size().x || p.y < 0 || p.y > STRIP_H) return -1;
    return insertion_index(p.x);
}

void SequenceStrip::external_drop_cancel() { _hide_marker(); }

// ---- layout

void SequenceStrip::_layout_children() {
    Control::_layout_children();
    float W = size().x, H = size().y;
    fit_child(_cell_layer, local_rect());
    fit_child(_overlay, local_rect());
    const float by = (TITLE_H - BTN_H) / 2;
    fit_child(_title, {18, by, 236, BTN_H});
    fit_child(_empty_hint, {0, TITLE_H, W, std::max(0.0f, H - TITLE_H)});
    float x = 252;
    auto place = [&](Control* c, float w) {
        fit_child(c, {x, by, w, BTN_H});
        x += w + 6;
    };
    place(_btn_a, DECK_BTN_W);
    // Lane B's button widens with its badge and pushes what follows to the right.
    place(_btn_b, std::max(DECK_BTN_W, _btn_b->minimum_size().x));
    for (Button* b : {_btn_slot, _btn_save, _btn_load, _btn_del}) place(b, b->minimum_size().x);
    place(_field, 230);
    // The transport, right-aligned; the flash line takes what is left between.
    float band_left = W - 700, right = W - PAD;
    std::vector<Button*> transport = {_btn_clear, _btn_bps, _btn_shuffle, _btn_auto};
    float total = 0;
    for (Button* b : transport) total += b->minimum_size().x;
    // Four buttons have three gaps of 8 between them, so 24 is added.
    total += 8 * static_cast<float>(transport.size() - 1);
    // The buttons end at the right margin unless they need more than the band allows. On a strip
    // 1600 wide they start no further left than 900 and would run past the margin instead.
    float tx = std::max(band_left, right - total);
    float flash_right = tx - 6;
    fit_child(_flash, {x, by, std::max(0.0f, flash_right - x), BTN_H});
    for (Button* b : transport) {
        float w = b->minimum_size().x;
        fit_child(b, {tx, by, w, BTN_H});
        tx += w + 8;
    }
    // _reorder_move() sets the same rectangle; repeating it here keeps the hint in place when a
    // layout pass happens during a drag.
    Vec2 hs = _remove_hint->minimum_size();
    fit_child(_remove_hint, {_hint_at.x, _hint_at.y, hs.x, hs.y});
}

// The scroll limit, the range of cells and the ghost's length all depend on the width.
void SequenceStrip::_resized() {
    _relayout();
    set_ghost_playhead(_ghost_frac);
}

void SequenceStrip::_draw(Canvas& c) {
    fill_rect(c, local_rect(), J6Palette::BLACK);
    // Cells may leave out their black fill only when this background is fully opaque. The flag is
    // set again at every draw, since the strip's opacity can change without the cells being
    // configured.
    const bool opaque = draw_alpha() >= 1.0f;
    for (const auto& [i, cell] : _cells.realised()) cell->on_black = opaque;
}

// ---- gestures

int SequenceStrip::index_at(Vec2 p) const {
    if (p.y < TITLE_H) return -1;
    float cx = p.x + _scroll - PAD;
    if (cx < 0) return -1;
    int i = static_cast<int>(std::floor(cx / STEP));
    // The gap after a slot belongs to no slot: a point one pixel past SLOT_W misses.
    if (cx - static_cast<float>(i) * STEP > SLOT_W) return -1;
    return i >= 0 && i < static_cast<int>(_ids.size()) ? i : -1;
}

bool SequenceStrip::_pointer(const PointerEvent& ev) {
    if (!mouse_as_finger(ev, _touch_seen)) return true;
    switch (ev.phase) {
        case PointerPhase::DOWN: _press(ev.position); break;
        case PointerPhase::MOVE: _move(ev.position, ev.relative); break;
        case PointerPhase::UP: _release(ev.position); break;
    }
    return true;
}

void SequenceStrip::_pointer_cancelled(int) {
    _clock.stop();
    if (_reorder) {
        // The touch is gone (the strip was hidden): put everything back, ask for nothing.
        _reorder = false;
        _remove_pending = false;
        _proxy = {};
        _proxy_tex.reset();
        _hint_shown = false;
        _remove_hint->hide();
        _hide_marker();
        int s = _source_slot;
        _source_slot = -1;
        // Must follow the resets of _reorder and _source_slot, or the cell would be configured as
        // still being dragged and stay faint.
        _configure_index(s);
    }
    _pressed = -1;
}

void SequenceStrip::_press(Vec2 p) {
    _clock.stop();
    // A drag still open is put back first. Cancelling clears _pressed, so it has to come before
    // the new press is recorded.
    if (_reorder) _pointer_cancelled(0);
    _press_at = p;
    _pressed = index_at(p);
    _path = 0;
    _dragging = false;
    if (_pressed >= 0) _clock.start();
}

void SequenceStrip::_move(Vec2 p, Vec2 rel) {
    // Adds up the distance travelled rather than the offset from the start, so 5 right and 5 back
    // counts as 10 and can end a tap.
    _path += std::abs(rel.x) + std::abs(rel.y);
    if (_reorder) {
        _reorder_move(p);
        return;
    }
    if (!_dragging && _path > TAP_SLOP) {
        _dragging = true;
        _clock.stop();
    }
    if (rel.x != 0) {
        // Moving the finger right by 10 lowers the scroll by 10, so the slots follow the finger.
        // This applies from the first movement, even before TAP_SLOP is passed.
        float s = std::clamp(_scroll - rel.x, 0.0f, max_scroll());
        if (s != _scroll) {
            _scroll = s;
            _refresh_visible();
            _update_playhead();
        }
    }
}

void SequenceStrip::_long_press() {
    if (_dragging || _reorder) return;
    if (_gated()) return;
    // The sequence may have shrunk while the finger was held, so the slot is checked again.
    if (_pressed < 0 || _pressed >= static_cast<int>(_ids.size())) return;
    _reorder_begin();
}

void SequenceStrip::_release(Vec2 p) {
    _clock.stop();
    if (_reorder) {
        _reorder_end(p);
        return;
    }
    // Checked after the reorder branch, so a drag already under way can still finish while taps
    // are held back.
    if (_gated()) return;
    Vec2 d = p - _press_at;
    // A slot that went away under the press (the sequence shrank) is not reported.
    if (!_dragging && std::sqrt(d.x * d.x + d.y * d.y) <= TAP_SLOP && _pressed >= 0 &&
        _pressed < static_cast<int>(_ids.size()))
        slot_selected.emit(_pressed);
    _pressed = -1;
}

void SequenceStrip::_reorder_begin() {
    _reorder = true;
    _remove_pending = false;
    _source_slot = _pressed;
    _proxy_tex.reset();
    if (SequenceSlotCell* c = _cells.at(_source_slot)) {
        // The proxy holds its own reference to the picture, so it keeps drawing even if the cell
        // is reset or reused during the drag.
        _proxy_tex = c->picture;
        c->set_opacity(0.3f);
    }
    _proxy_tint = {1, 1, 1, 0.85f};
    _proxy = {_press_at.x - SLOT_W / 2, TITLE_H, SLOT_W, THUMB_H};
    _show_marker(_source_slot);
}

void SequenceStrip::_reorder_move(Vec2 p) {
    _proxy = {p.x - SLOT_W / 2, TITLE_H, SLOT_W, THUMB_H};
    // The position is local to the strip, so a negative y lies above it; the margin lets the
    // finger stray a little without meaning removal.
    bool off = p.y < -REMOVE_MARGIN;
    if (off != _remove_pending) {
        _remove_pending = off;
        _proxy_tint = off ? Color{1, 0.4f, 0.3f, 0.9f} : Color{1, 1, 1, 0.85f};
    }
    if (_remove_pending) {
        _hide_marker();
        _hint_shown = true;
        _hint_at = {_proxy.x + SLOT_W / 2 - 60, TITLE_H + THUMB_H / 2 - 10};
        _remove_hint->show();
        Vec2 hs = _remove_hint->minimum_size();
        _remove_hint->set_rect({_hint_at.x, _hint_at.y, hs.x, hs.y});
    } else {
        _hint_shown = false;
        _remove_hint->hide();
        _show_marker(insertion_index(p.x));
    }
    _overlay->queue_redraw();
}

void SequenceStrip::_reorder_end(Vec2 p) {
    _proxy = {};
    _proxy_tex.reset();
    _proxy_tint = {1, 1, 1, 0.85f};
    _hide_marker();
    _hint_shown = false;
    _remove_hint->hide();
    // The drag state is copied and cleared before anything is emitted, because a listener may
    // change the sequence at once and cause a rebuild during the signal.
    int source = _source_slot;
    bool remove = _remove_pending;
    _reorder = false;
    _remove_pending = false;
    _source_slot = -1;
    _pressed = -1;
    _configure_index(source);
    _overlay->queue_redraw();
    // The list may have changed under the drag; a source that is gone asks for nothing.
    if (source < 0 || source >= static_cast<int>(_ids.size())) return;
    if (remove) {
        reorder_requested.emit(ReorderKind::REORDER_REMOVE, source, -1);
        return;
    }
    int ins = insertion_index(p.x);
    // insertion_index() still counts the dragged slot, so a target beyond it drops by one.
    // Dragging slot 2 to insertion point 5 gives 4; points 2 and 3 both give 2, which is no move
    // and emits nothing.
    int to = ins <= source ? ins : ins - 1;
    if (to != source) reorder_requested.emit(ReorderKind::REORDER_MOVE, source, to);
}

}  // namespace vxr
