#pragma once
// SequenceStrip: the step sequencer's view along the clip grid's bottom edge. One lane's Sequence as a
// horizontally scrolling row of numbered thumbnail slots, the playing slot marked with a playhead, a ghost
// playhead for the other lane, and a title row: the title, lane buttons A and B, the save-slot group
// (SLOT, SAVE, LOAD, DEL, a LABEL field), a flash line and the transport (CLEAR, beats per slot, SHUFFLE,
// AUTO).
// Does: virtual scrolling with pooled cells (the visible slots and one spare on each side), taps, drags
// that scroll, long presses that start a reorder (moved along the band, or removed when dragged more than
// REMOVE_MARGIN above the strip), the insertion marker for clips dragged in from the grid, and signals
// for everything the performer asks. Follows the shown sequence's `changed`. Its slots are drawn part by
// part, their thumbnails copied into one atlas (SequenceSlotLayer), so that they take a few draw calls in
// all rather than two or more each. Does not: change a sequence or a lane (the owner does, on the
// signals), write files, log. Main thread only; the long press and the flash line run on the scene's
// timers.
//
//   auto* strip = grid->make<SequenceStrip>();
//   strip->set_anchors(0, 1, 1, 1);                             // STRIP_H high along the bottom
//   strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
//   strip->setup(&lane_a_seq, &source, label_font);
//   strip->reorder_requested.connect([&](ReorderKind k, int from, int to) { ... });
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sequence.h"
#include "platform/gfx/slot_atlas.h"
#include "platform/scene/timers.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "ui/cell_pool.h"
#include "ui/cell_press.h"
#include "ui/deck_view_source.h"
#include "ui/j6_palette.h"

namespace vxr {

enum class ReorderKind : int { REORDER_MOVE = 0, REORDER_REMOVE = 1 };

class SequenceSlotLayer;

// One slot: thumbnail, slot number and caption. Takes no input.
class SequenceSlotCell : public Control {
public:
    // In drawing order; the number, drawn over the thumbnail, and the caption are one part.
    enum class Part { FILL, PICTURE, TEXT };

    SequenceSlotCell();
    ClipId clip_id;
    int slot = -1;
    std::shared_ptr<Texture> picture;
    // The picture's copy in the layer's atlas; drawn from its own texture while null or not copied yet.
    std::shared_ptr<const SlotAtlas::Slot> picture_slot;
    // Set: the cell's draw only enrols it there and the layer draws its parts; null: it draws itself whole.
    SequenceSlotLayer* layer = nullptr;
    std::string number, caption;  // caption: upper-cased, before the cut
    std::string shown_caption;    // as drawn: cut between code points with "…" to fit
    Color number_color = J6Palette::GREEN, caption_color = J6Palette::TEXT;
    StyleBox panel;
    std::shared_ptr<Font> number_font, caption_font;
    // Set by the strip before each draw: while it draws fully opaque its own black lies under every slot,
    // so a black panel fill there changes no pixel and is left out.
    bool on_black = false;

    // One part, with the canvas's present transform and the opacity of the cell's last draw.
    void draw_part(Canvas& c, Part part) const;
    const Texture* picture_texture() const;  // what its picture draws from (the atlas or its own); null: none

protected:
    void _draw(Canvas& canvas) override;

private:
    bool _from_atlas() const { return picture && picture_slot && picture_slot->ready(); }
};

class SequenceStrip : public Control {
public:
    static constexpr float STRIP_H = 172;                    // px
    static constexpr float TITLE_H = 52;                     // px
    static constexpr float SLOT_W = 132;                     // px
    static constexpr float THUMB_H = 74;                     // px
    static constexpr float SLOT_LABEL_H = 26;                // px
    static constexpr float SLOT_H = THUMB_H + SLOT_LABEL_H;  // px
    static constexpr float GAP = 10;                         // px
    static constexpr float PAD = 14;                         // px
    static constexpr float TAP_SLOP = 16;                    // px of movement before a press becomes a drag
    static constexpr double LONGPRESS_SEC = 0.4;
    static constexpr float REMOVE_MARGIN = 44;  // px: a drop this far above the strip removes the slot
    static constexpr int SLOT_COUNT = 6;
    static constexpr float BTN_H = 44;        // px
    static constexpr float DECK_BTN_W = 104;  // px
    static constexpr int TITLE_FS = 20;       // px: font size
    static constexpr int CHROME_FS = 17;      // px: font size
    static constexpr double FLASH_SEC = 1.8;
    static constexpr std::size_t LABEL_MAX = 24;  // code points
    // Thumbnails the slots' atlas holds at once: more than a strip 4K pixels wide realises (about 30); past
    // that a slot draws its thumbnail from its own texture.
    static constexpr int ATLAS_SLOTS = 32;
    // The narrowest strip whose title row holds its lane and save-slot group, the LABEL field, a flash
    // line of about fourteen characters and the transport, each at its own size (px). An owner whose
    // window is narrower scales the interface down rather than squeeze the row.
    static constexpr float MIN_W = 1760;

    explicit SequenceStrip(Timers* timers = nullptr);
    ~SequenceStrip() override;

    // Shows seq (may be null); the source gives names and thumbnails (may be null: ids as captions).
    void setup(Sequence* seq, DeckViewSource* source, std::shared_ptr<Font> font_label);
    void rebuild();
    void set_model(Sequence* seq);
    void set_active(int index);
    int active_index() const { return _active; }
    void set_playhead(float phase);
    void set_ghost_playhead(float frac);
    void set_slot_labels(const std::vector<std::string>& labels);
    int current_slot() const { return _slot; }
    void set_beats_per_slot(int beats);
    int beats_per_slot() const { return BPS_OPTIONS[_bps]; }
    void set_auto(bool on);
    bool auto_enabled() const { return _auto; }
    int current_lane() const { return _lane; }
    void set_lane_b_badge(const std::string& badge);
    void flash(const std::string& text);
    std::vector<std::pair<Button*, std::string>> help_buttons() const;
    int external_drop_preview(Vec2 global_pos);
    int external_drop_commit(Vec2 global_pos);
    void external_drop_cancel();

    std::function<bool()> press_gate;  // true swallows the step or button press; empty never swallows

    Signal<int> slot_selected;
    Signal<int> lane_selected;
    Signal<ReorderKind, int, int> reorder_requested;
    Signal<bool> auto_advance_toggled;
    Signal<> shuffle_pressed;
    Signal<int> beats_per_slot_changed;
    Signal<> clear_pressed;
    Signal<int, std::string> save_slot_pressed;
    Signal<int> load_slot_pressed;
    Signal<int> clear_slot_pressed;

    // Readings for owners and tests.
    Color accent() const { return _lane == 1 ? J6Palette::AMBER : J6Palette::GREEN; }
    const std::vector<ClipId>& shown_ids() const { return _ids; }
    const Sequence* model() const { return _seq; }
    float scroll() const { return _scroll; }
    float max_scroll() const;
    int index_at(Vec2 local) const;
    int insertion_index(float local_x) const;
    const std::map<int, SequenceSlotCell*>& realised() const { return _cells.realised(); }
    std::size_t cells_made() const { return _cells.made(); }
    bool is_reordering() const { return _reorder; }
    bool remove_pending() const { return _remove_pending; }
    // Overlays: a rectangle with w == 0 when hidden.
    Rect2 playhead_rect() const { return _playhead; }
    Rect2 ghost_rect() const { return _ghost; }
    Rect2 marker_rect() const { return _marker; }
    Rect2 proxy_rect() const { return _proxy; }
    Color proxy_tint() const { return _proxy_tint; }
    bool remove_hint_shown() const { return _hint_shown; }
    Label* title_label() const { return _title; }
    Label* empty_hint() const { return _empty_hint; }
    Label* flash_label() const { return _flash; }
    TextField* label_field() const { return _field; }
    Button* lane_button(int lane) const { return lane == 1 ? _btn_b : _btn_a; }
    Button* slot_button() const { return _btn_slot; }
    Button* save_button() const { return _btn_save; }
    Button* load_button() const { return _btn_load; }
    Button* del_button() const { return _btn_del; }
    Button* clear_button() const { return _btn_clear; }
    Button* bps_button() const { return _btn_bps; }
    Button* shuffle_button() const { return _btn_shuffle; }
    Button* auto_button() const { return _btn_auto; }

    static constexpr int BPS_OPTIONS[4] = {1, 2, 4, 8};

protected:
    void _layout_children() override;
    void _resized() override;
    void _draw(Canvas& canvas) override;
    bool _pointer(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;

private:
    class Overlay;

    bool _gated() const { return press_gate && press_gate(); }
    std::shared_ptr<Font> _font(int size, int outline = 0) const;
    Timers* _timers() const { return _clock.timers(); }
    Button* _mk_button(const std::string& text, std::function<void()> action);
    void _style_chrome(Button* b, Color normal_text);
    void _style_lanes();
    void _style_auto();
    void _apply_accent();
    void _relayout();
    void _refresh_visible();
    float _slot_x(int i) const;
    void _unlist(SequenceSlotCell* cell);
    void _configure_cell(SequenceSlotCell* cell, int i);
    void _configure_index(int i);
    void _ensure_visible(int i);
    void _update_playhead();
    void _show_marker(int k);
    void _hide_marker() { _marker = {}; }
    void _on_thumbnail(const ClipId& id, const std::shared_ptr<Texture>& tex);
    void _press_lane(int lane);
    void _cycle_slot();
    void _sync_label_field();
    void _long_press();
    void _press(Vec2 p);
    void _move(Vec2 p, Vec2 rel);
    void _release(Vec2 p);
    void _reorder_begin();
    void _reorder_move(Vec2 p);
    void _reorder_end(Vec2 p);

    Sequence* _seq = nullptr;
    ConnectionId _seq_conn = 0;
    DeckViewSource* _source = nullptr;
    ConnectionId _thumb_conn = 0;
    std::shared_ptr<Font> _label_font;

    std::vector<ClipId> _ids;
    float _scroll = 0;
    float _content_w = 0;
    int _active = -1;
    float _phase = 0;
    float _ghost_frac = -1;

    CellPool<SequenceSlotCell> _cells{[this](SequenceSlotCell* c) {
        _unlist(c);
        c->set_opacity(1);
    }};
    std::map<ClipId, std::vector<SequenceSlotCell*>> _by_id;  // every realised cell showing each id
    SequenceSlotLayer* _cell_layer = nullptr;
    Overlay* _overlay = nullptr;

    // The press.
    Vec2 _press_at;
    int _pressed = -1;
    float _path = 0;
    bool _dragging = false, _touch_seen = false, _reorder = false, _remove_pending = false;
    LongPressClock _clock;  // the long press; the flash line runs on its timers too
    int _source_slot = -1;

    Rect2 _playhead, _ghost, _marker, _proxy;
    std::shared_ptr<Texture> _proxy_tex;
    Color _proxy_tint{1, 1, 1, 0.85f};
    bool _hint_shown = false;
    Vec2 _hint_at;

    int _bps = 2;  // index into BPS_OPTIONS
    bool _auto = false;
    int _lane = 0;
    std::string _badge;
    int _slot = 1;
    std::vector<std::string> _slot_labels = std::vector<std::string>(SLOT_COUNT);
    std::uint64_t _flash_gen = 0;

    Label* _title = nullptr;
    Label* _empty_hint = nullptr;
    Label* _flash = nullptr;
    Label* _remove_hint = nullptr;
    TextField* _field = nullptr;
    Button *_btn_a = nullptr, *_btn_b = nullptr, *_btn_slot = nullptr, *_btn_save = nullptr, *_btn_load = nullptr,
           *_btn_del = nullptr, *_btn_clear = nullptr, *_btn_bps = nullptr, *_btn_shuffle = nullptr,
           *_btn_auto = nullptr;
    std::vector<std::pair<Button*, Color>> _chrome;  // every button but A and B, with its resting text colour
};

}  // namespace vxr
