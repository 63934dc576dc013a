#pragma once
// ClipGrid: the clip-pool overlay. A full-screen view of one library folder as a vertically scrolling
// grid of thumbnail cells under a header (title, CURATE, the deck filter, a slot for the folder tabs, the
// clip count, DONE), with an empty state while the library holds no clip at all.
// Does: the layout and virtual scrolling (only the visible rows and one spare row above and below exist
// as cells, pooled and never freed), lane highlights and badges, curate mode, the deck filter, and the
// press gestures (tap, scroll, long press that grabs or asks for removal, drop target) reported by
// signals. Its cells are drawn part by part, their thumbnails copied into one atlas (ClipCellLayer), so
// a frame of cells takes a few draw calls. Reads the library, the thumbnails, deck A's clip list and the idle clip through a
// DeckViewSource. Does not: change the library, a deck or a sequence, write files, log, or draw the drag
// picture (ClipDragPicture is the owner's). Main thread only. The long-press clock is a one-shot timer
// on frame time (the scene tree's, or the Timers given), running only while a press on a cell waits.
// Lane A's highlight is found again from deck A on every reload; lane B's follows the clip id last given
// by set_deck_active or a tap, so it survives folder and filter changes until the owner's next push.
//
//   auto* grid = ui->make<ClipGrid>();
//   grid->setup(&source, theme->font(15, Theme::LABEL_SPACING));
//   grid->mount_header_center(tabs);                     // a FolderTabBar follows the accent by itself
//   grid->clip_activated.connect([&](const ClipId& id) { ... });
//   grid->on_shown();
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/slot_atlas.h"
#include "platform/scene/signal.h"
#include "platform/scene/timers.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "ui/cell_pool.h"
#include "ui/cell_press.h"
#include "ui/deck_view_source.h"
#include "ui/idle_clip_player.h"
#include "ui/j6_palette.h"

namespace vxr {

class ClipCellLayer;

// One cell of the grid: thumbnail, caption and deck badge. Takes no input.
class ClipGridCell : public Control {
public:
    // In drawing order. The caption and the badge are one part: fonts of one face share their glyph
    // pages, so both still batch, and glyphs enter the pages in the order cell-by-cell drawing gives.
    enum class Part { FILL, PICTURE, TEXT };

    ClipGridCell();
    ClipId clip_id;
    std::shared_ptr<Texture> picture;
    // The picture's copy in the layer's atlas; drawn from its own texture while null or not copied yet.
    std::shared_ptr<const SlotAtlas::Slot> picture_slot;
    // Set: the cell's draw only enrols it there and the layer draws its parts; null: it draws itself whole.
    ClipCellLayer* layer = nullptr;
    std::string caption;        // upper-cased, before the cut
    std::string shown_caption;  // as drawn: cut between code points with "…" to fit the caption box
    Color caption_color = J6Palette::TEXT;
    std::string badge;    // "AB", "A", "B" or ""
    Color badge_color = J6Palette::TEXT;
    StyleBox panel;
    std::shared_ptr<Font> caption_font, badge_font;
    // Set by the grid before each draw. While the grid draws at full opacity its own black lies under
    // every cell and its opaque header band over the top: a black fill there changes no pixel, and the
    // part under the header (`covered_top` px of the cell's top) is drawn over anyway, so both are left out;
    // so is the part under the sequencer strip along the bottom (`covered_bottom` px), which paints its
    // whole band opaque.
    bool on_black = false;
    float covered_top = 0;
    float covered_bottom = 0;

    // One part, with the canvas's present transform and the opacity of the cell's last draw.
    void draw_part(Canvas& c, Part part) const;
    // Every part, with what is covered cut away, as a cell without a layer draws.
    void draw_whole(Canvas& c) const;
    const Texture* picture_texture() const;  // what its picture draws from (the atlas or its own); null: none

protected:
    void _draw(Canvas& canvas) override;

private:
    bool _from_atlas() const { return picture && picture_slot && picture_slot->ready(); }
};

class ClipGrid : public Control {
public:
    static constexpr float CELL_W = 151;                // px
    static constexpr float THUMB_H = 85;                // px
    static constexpr float LABEL_H = 30;                // px
    static constexpr float CELL_H = THUMB_H + LABEL_H;  // px
    static constexpr float GAP = 14;                    // px
    static constexpr float PAD = 16;                    // px
    static constexpr float HEADER_H = 72;               // px
    static constexpr float HDR_BTN_H = 44;              // px
    static constexpr float TITLE_W = 190;               // px
    static constexpr float PARK_W = 130;                // px
    static constexpr float DECK_W = 150;                // px
    static constexpr float HEADER_RIGHT_RESERVE = 290;  // px
    static constexpr float TAP_SLOP = 16;               // px of movement before a press becomes a drag
    static constexpr double LONGPRESS_SEC = 0.4;
    // Thumbnails the cells' atlas holds at once: more than a 1080p grid realises (about 110); past that
    // a cell draws its thumbnail from its own texture.
    static constexpr int ATLAS_SLOTS = 128;

    // DeckFilter
    static constexpr int DECK_FILTER_ALL = 0;
    static constexpr int DECK_FILTER_A = 1;
    static constexpr int DECK_FILTER_B = 2;

    // Long presses run on `timers` when given, else on the scene tree's.
    explicit ClipGrid(Timers* timers = nullptr);
    ~ClipGrid() override;

    void setup(DeckViewSource* source, std::shared_ptr<Font> font_label);
    void set_idle_player(IdleClipPlayer* player);  // not owned; may be null (no video)
    void on_shown();
    bool handle_back();  // always consumes: leaves curate mode, else hides the grid
    // Takes w into the grid (from another parent, or owning an unparented heap control) and places it in
    // the header's tab slot. `set_accent` hears the accent on every restyle; a FolderTabBar needs none.
    void mount_header_center(Control* w, std::function<void(Color)> set_accent = {});
    const FolderId& current_folder() const { return _folder; }
    void set_folder(const FolderId& folder_id);
    void reload();
    void set_bottom_inset(float px);
    void set_deck_active(int lane, const ClipId& clip_id);
    void set_armed_lane(int lane);
    void set_membership(const std::vector<ClipId>& a_ids, const std::vector<ClipId>& b_ids);
    Color accent() const { return _armed_lane == 1 ? J6Palette::AMBER : J6Palette::GREEN; }

    std::function<bool()> press_gate;  // true swallows the gesture step; empty never swallows

    Signal<ClipId> clip_activated;
    Signal<ClipId> clip_park_toggled;
    Signal<ClipId, std::shared_ptr<Texture>, Vec2> clip_grab_started;
    Signal<Vec2> clip_grab_moved;
    Signal<Vec2> clip_grab_ended;
    Signal<ClipId, ClipId> clip_reorder_requested;
    Signal<ClipId> clip_remove_requested;
    Signal<int> deck_filter_changed;
    Signal<std::string> empty_action;

    // Readings for owners and tests.
    const std::vector<ClipId>& shown_ids() const { return _ids; }
    int columns() const { return _columns; }
    float left_margin() const { return _left; }
    float view_h() const;
    float max_scroll() const;
    float scroll() const { return _scroll; }
    float content_height() const { return _content_h; }
    int index_at(Vec2 local) const;
    bool curate_mode() const { return _curate; }
    int deck_filter() const { return _filter; }
    int highlight(int lane) const { return lane == 1 ? _hl_b : _hl_a; }
    int drop_target() const { return _drop; }
    bool is_grabbing() const { return _grabbing; }
    bool empty_state_shown() const;
    // Realised cells by grid index, and the cell showing an id (null when none).
    const std::map<int, ClipGridCell*>& realised() const { return _cells.realised(); }
    ClipGridCell* cell_for(const ClipId& id) const;
    std::size_t cells_made() const { return _cells.made(); }
    Label* title_label() const { return _title; }
    Label* count_label() const { return _count; }
    Button* curate_button() const { return _curate_btn; }
    Button* deck_button() const { return _deck_btn; }
    Button* done_button() const { return _done_btn; }
    std::vector<Button*> empty_buttons() const { return _empty_btns; }

protected:
    void _layout_children() override;
    void _resized() override;
    void _draw(Canvas& canvas) override;
    bool _pointer(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;

private:
    class HeaderBand;
    class EmptyState;

    bool _gated() const { return press_gate && press_gate(); }
    std::shared_ptr<Font> _font(int size, int outline = 0) const;
    Vec2 _screen(Vec2 local) const { return global_position() + local; }
    void _relayout();
    void _refresh_visible();
    void _forget_cell(ClipGridCell* cell);
    void _configure_cell(ClipGridCell* cell, int index);
    void _configure_index(int index);
    void _set_highlight(int lane, int index);
    void _set_drop(int index);
    void _restyle_all();
    void _restyle_header();
    void _update_count();
    void _update_empty();
    void _layout_header_widget();
    void _set_curate(bool on);
    void _cycle_filter();
    void _on_clip_changed(int index);
    void _on_thumbnail(const ClipId& id, const std::shared_ptr<Texture>& tex);
    void _long_press();
    void _press(Vec2 p);
    void _move(Vec2 p, Vec2 rel);
    void _release(Vec2 p);

    DeckViewSource* _source = nullptr;
    IdleClipPlayer* _idle = nullptr;
    std::string _idle_path;
    bool _idle_playing = false;
    std::shared_ptr<Font> _label_font;
    std::vector<ConnectionId> _conns;
    FolderId _folder = "all";
    float _inset = 0;

    std::vector<ClipId> _ids;
    int _columns = 1;
    float _left = PAD;
    float _content_h = 0;
    float _scroll = 0;
    int _hl_a = -1, _hl_b = -1;
    ClipId _hl_b_id;  // lane B's clip, found again on every reload
    int _armed_lane = 0;
    std::map<ClipId, bool> _member_a, _member_b;

    CellPool<ClipGridCell> _cells{[this](ClipGridCell* c) { _forget_cell(c); }};
    std::map<ClipId, ClipGridCell*> _by_id;  // the cell last configured for each id
    ClipCellLayer* _cell_layer = nullptr;

    // The press.
    Vec2 _press_at;
    int _pressed = -1;
    float _path = 0;
    bool _dragging = false, _touch_seen = false, _long_pressed = false, _grabbing = false;
    ClipId _grab_id;
    LongPressClock _clock;
    int _drop = -1;

    bool _curate = false;
    int _filter = DECK_FILTER_ALL;

    HeaderBand* _header = nullptr;
    Label* _title = nullptr;
    Button* _curate_btn = nullptr;
    Button* _deck_btn = nullptr;
    Label* _count = nullptr;
    Button* _done_btn = nullptr;
    Ref<Control> _mounted;
    std::function<void(Color)> _mounted_accent;
    EmptyState* _empty = nullptr;
    Label* _empty_title = nullptr;
    std::vector<Button*> _empty_btns;
};

}  // namespace vxr
