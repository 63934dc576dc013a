/*
 * Lays a folder's clips out as a scrolling grid of pooled cells and turns presses on them into
 * signals. reload() rebuilds _ids from the source and the deck filter; highlights, drop target and
 * pressed cell are indexes into that list. _relayout() then derives the columns and scroll range
 * and frees the cells, and _refresh_visible() realises the rows near the view. _configure_cell
 * dresses a cell and asks for its thumbnail, which arrives through _on_thumbnail. The grid's own
 * draw tells each cell how much of it is covered before the cells enrol with the layer that paints
 * them.
 */
#include "ui/clip_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/thumbnail_service.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "ui/clip_cell_layer.h"
#include "ui/folder_tab_bar.h"
#include "ui/j6_look.h"
#include "ui/sequence_strip.h"

namespace vxr {

namespace {

// One look for every state: these buttons restyle by state of the grid, not of the pointer.
ButtonLook same_look(Color fill, Color border, float width, Color text) {
    ButtonLook l;
    for (int i = 0; i < BUTTON_STATES; ++i) {
        l.box[i] = StyleBox::flat(fill, border, width, 0);
        l.text[i] = text;
    }
    return l;
}

int find_index(const std::vector<ClipId>& ids, const ClipId& id) {
    // An empty id, like one not in the list, gives -1, which the callers take as no cell.
    if (id.empty()) return -1;
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

}  // namespace

// ---- cells

ClipGridCell::ClipGridCell() : Control("cell") { set_mouse_filter(MouseFilter::IGNORE); }

void ClipGridCell::_draw(Canvas& c) {
    // With a layer nothing is painted here: the cell hands over its transform and the layer draws
    // it after the walk. Without one it draws on the spot.
    if (layer) layer->enrol(this, c.transform());
    else draw_whole(c);
}

void ClipGridCell::draw_whole(Canvas& c) const {
    const Rect2 r = local_rect();
    // What lies under the header or the strip is cut away by the scissor; a cell wholly under either still
    // lays out its text (drawing nothing), so the glyph atlas fills in the same order and every glyph
    // samples alike.
    const bool clipped = covered_top > 0 || covered_bottom > 0;
    if (clipped) {
        // For a cell 100 high with covered_top 30 and covered_bottom 20, the band runs from 30 to
        // 80. With covered_top 101, top is held to 100 and bottom is raised to match, so the band
        // is empty rather than inverted.
        const float top = std::min(covered_top, r.h), bottom = std::max(top, r.h - std::max(0.0f, covered_bottom));
        const std::vector<Vec2> shown = {{0, top}, {r.w, top}, {r.w, bottom}, {0, bottom}};
        c.push_clip_polygon(shown);  // a rectangle: the scissor, not the stencil
    }
    // The order matters: the badge lies on the picture, so text has to come last.
    for (Part p : {Part::FILL, Part::PICTURE, Part::TEXT}) draw_part(c, p);
    if (clipped) c.pop_clip();
}

const Texture* ClipGridCell::picture_texture() const {
    if (!picture) return nullptr;
    // This is the key the layer sorts pictures by. Cells drawing from the atlas all report its one
    // texture and so fall into a single run.
    return _from_atlas() ? picture_slot->atlas().get() : picture.get();
}

void ClipGridCell::draw_part(Canvas& c, Part part) const {
    const Rect2 r = local_rect();
    switch (part) {
        case Part::FILL: {
            StyleBox box = panel;
            // A black fill over the grid's own opaque black changes nothing, so only the fill is
            // dropped and the box keeps its border.
            if (on_black && box.fill == J6Palette::BLACK) box.fill = COLOR_TRANSPARENT;
            draw_box(c, r, box);
            return;
        }
        case Part::PICTURE: {
            const Rect2 thumb{0, 0, r.w, ClipGrid::THUMB_H};
            if (!_from_atlas()) {
                draw_picture(c, picture, thumb, FitMode::COVER);
                return;
            }
            // As draw_picture would, through the picture's region of the atlas.
            std::shared_ptr<Texture> atlas = picture_slot->atlas();
            if (!atlas || thumb.w <= 0 || thumb.h <= 0) return;
            // The crop is worked out from the picture's own size and only then mapped into its
            // slot. Fitting by the atlas's size would pick the wrong region.
            const FitResult f = fit_texture(picture->width(), picture->height(), thumb, FitMode::COVER);
            c.draw_texture_region(atlas, f.rect, picture_slot->map(f.uv), COLOR_WHITE.with_alpha(draw_alpha()));
            return;
        }
        case Part::TEXT:
            if (caption_font && !shown_caption.empty())
                draw_string_in(c, *caption_font, {6, ClipGrid::THUMB_H, r.w - 12, ClipGrid::LABEL_H}, shown_caption,
                               caption_color);
            if (badge_font && !badge.empty()) {
                // Right-aligned by measuring: in a cell 200 wide, a badge 18 wide starts at x 176
                // and ends 6 px short of the edge.
                float w = badge_font->text_width(badge);
                draw_string(c, *badge_font, {r.w - w - 6, 2}, badge, badge_color);
            }
            return;
    }
}

// ---- header band and empty state

// The header's opaque band, drawn over the cells that scroll beneath it; takes no input, so presses on
// its background reach the grid.
class ClipGrid::HeaderBand : public Control {
public:
    explicit HeaderBand(ClipGrid* grid) : Control("header"), _grid(grid) { set_mouse_filter(MouseFilter::IGNORE); }

protected:
    void _draw(Canvas& c) override {
        fill_rect(c, local_rect(), J6Palette::BLACK);
        fill_rect(c, {0, size().y - 1, size().x, 1}, hue(_grid->accent(), 0.16f));
    }

private:
    ClipGrid* _grid;
};

// Stands in for the cells when the source has no clips: a title, three action buttons and the idle
// clip drawn faintly behind them. It ignores input itself, so presses beside the buttons reach the
// grid.
class ClipGrid::EmptyState : public Control {
public:
    explicit EmptyState(ClipGrid* grid) : Control("empty"), _grid(grid) { set_mouse_filter(MouseFilter::IGNORE); }

protected:
    // "NO CLIPS YET" above the three buttons, centred as one block.
    void _layout_children() override {
        const float bw = 360, bh = 56, sep = 14;
        Label* title = _grid->_empty_title;
        float th = title->minimum_size().y;
        // The 3 must match the number of buttons in _empty_btns. With a height of 500 and a title
        // of 20 the block is 20 + 3 * 70 = 230 high, so the title starts at 135 and the first
        // button at 169.
        float y = (size().y - (th + 3 * (bh + sep))) / 2;
        fit_child(title, {0, y, size().x, th});
        y += th + sep;
        for (Button* b : _grid->_empty_btns) {
            fit_child(b, {(size().x - bw) / 2, y, bw, bh});
            y += bh + sep;
        }
    }
    void _draw(Canvas& c) override {
        // Only draws the player's picture; _update_empty opens, plays and pauses it. The factor
        // draw_alpha() makes it fade along with the grid.
        if (_grid->_idle && _grid->_idle->is_open()) _grid->_idle->draw(c, local_rect(), 0.28f * draw_alpha());
    }

private:
    ClipGrid* _grid;
};

// ---- the grid

ClipGrid::ClipGrid(Timers* timers)
    : Control("ClipGrid"), _clock(*this, timers, LONGPRESS_SEC, [this] { _long_press(); }) {
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::STOP);
    _cell_layer = make<ClipCellLayer>(ThumbnailService::EXTRACT_WIDTH, ThumbnailService::EXTRACT_HEIGHT,
                                      ATLAS_SLOTS);
    // Needed before anything realises a cell, since the pool makes its cells on this layer.
    _cells.set_layer(_cell_layer);
    _header = make<HeaderBand>(this);
    _title = make<Label>("CLIP GRID");
    _title->set_align(HAlign::LEFT, VAlign::CENTER);
    _title->set_overrun(Overrun::CLIP);
    _curate_btn = make<Button>("CURATE ▶");
    _curate_btn->pressed.connect([this] { _set_curate(!_curate); });
    _deck_btn = make<Button>("DECK: ALL");
    _deck_btn->pressed.connect([this] { _cycle_filter(); });
    _count = make<Label>("0 CLIPS");
    _count->set_align(HAlign::RIGHT, VAlign::CENTER);
    _count->set_color(J6Palette::DIMTEXT);
    _done_btn = make<Button>("DONE");
    _done_btn->pressed.connect([this] { hide(); });

    _empty = make<EmptyState>(this);
    _empty_title = _empty->make<Label>("NO CLIPS YET");
    _empty_title->set_align(HAlign::CENTER, VAlign::CENTER);
    _empty_title->set_color(J6Palette::LABEL);
    const std::pair<const char*, const char*> actions[] = {
        {"LOAD DEMO CLIPS", "demo"}, {"IMPORT PACK (.ZIP)…", "pack"}, {"GET MORE CLIPS…", "more"}};
    for (const auto& [text, action] : actions) {
        auto* b = _empty->make<Button>(text);
        b->set_look(j6_button_look(J6Palette::GREEN, 0.6f, 0.12f, 10));
        std::string a = action;
        b->pressed.connect([this, a] { empty_action.emit(a); });
        _empty_btns.push_back(b);
    }
    _empty->hide();

    // Hiding the grid has to pause the idle clip and showing it has to start it again;
    // _update_empty decides both.
    visibility_changed.connect([this] { _update_empty(); });
    _restyle_header();
}

ClipGrid::~ClipGrid() {
    // The handlers capture this, so they must not stay connected once the grid is gone. The
    // indexes follow the order in which setup() connects them.
    if (_source) {
        _source->folder_updated.disconnect(_conns[0]);
        _source->thumbnail_ready.disconnect(_conns[1]);
        _source->clip_changed.disconnect(_conns[2]);
    }
}

std::shared_ptr<Font> ClipGrid::_font(int size, int outline) const {
    return j6_sized_font(const_cast<ClipGrid*>(this)->theme(), _label_font, size, outline);
}

void ClipGrid::setup(DeckViewSource* source, std::shared_ptr<Font> font_label) {
    _label_font = std::move(font_label);
    if (_label_font) {
        _title->set_font(_font(22));
        _count->set_font(_font(15));
        _curate_btn->set_font(_label_font);
        _done_btn->set_font(_label_font);
        _deck_btn->set_font(_font(18));
        _empty_title->set_font(_font(18));
        for (Button* b : _empty_btns) b->set_font(_font(18));
    }
    // Passing the same source again keeps its connections, so no handler is connected twice. A new
    // source is only wired up here; its clips are read at the next reload().
    if (source != _source) {
        if (_source) {
            _source->folder_updated.disconnect(_conns[0]);
            _source->thumbnail_ready.disconnect(_conns[1]);
            _source->clip_changed.disconnect(_conns[2]);
            // Emptied so that indexes 0 to 2 name the new source's connections.
            _conns.clear();
        }
        _source = source;
        if (_source) {
            _conns.push_back(_source->folder_updated.connect([this](const FolderId& f) {
                // A hidden grid lets the update pass, as on_shown() reloads in full.
                if (is_visible_in_tree() && f == _folder) reload();
            }));
            _conns.push_back(_source->thumbnail_ready.connect(
                [this](const ClipId& id, const std::shared_ptr<Texture>& tex) { _on_thumbnail(id, tex); }));
            _conns.push_back(
                _source->clip_changed.connect([this](const std::string&, int index, int) { _on_clip_changed(index); }));
            _idle_path = _source->idle_clip_path();
        }
    }
    _restyle_all();
}

void ClipGrid::set_idle_player(IdleClipPlayer* player) {
    _idle = player;
    _update_empty();
}

void ClipGrid::on_shown() {
    // Each opening starts outside curate mode, unfiltered and at the top. The filter and scroll
    // are reset before reload() because it reads both.
    _set_curate(false);
    _filter = DECK_FILTER_ALL;
    _restyle_header();
    _scroll = 0;
    reload();
}

bool ClipGrid::handle_back() {
    // The first back leaves curate mode and the next one hides the grid.
    if (_curate) _set_curate(false);
    else hide();
    return true;
}

void ClipGrid::mount_header_center(Control* w, std::function<void(Color)> set_accent) {
    if (!w) return;
    if (!set_accent) {
        if (auto* tabs = dynamic_cast<FolderTabBar*>(w)) set_accent = [tabs](Color c) { tabs->set_accent(c); };
    }
    if (w->parent() != this) {
        // The grid becomes the owner. A widget that has a parent is detached from it; one without
        // is taken over from the raw pointer, so the caller must not delete it afterwards.
        std::unique_ptr<Node> owned = w->parent() ? w->parent()->remove_child(w) : std::unique_ptr<Node>(w);
        add_child(std::move(owned));
    }
    _mounted = w;
    _mounted_accent = std::move(set_accent);
    if (_mounted_accent) _mounted_accent(accent());
    queue_layout();
    _layout_header_widget();
}

void ClipGrid::set_folder(const FolderId& folder_id) {
    // Choosing the current folder again keeps the scroll position.
    if (folder_id == _folder) return;
    _folder = folder_id;
    _scroll = 0;
    reload();
}

void ClipGrid::reload() {
    _ids.clear();
    if (_source) _ids = _source->get_folder(_folder).clip_ids;
    _update_empty();
    if (_filter == DECK_FILTER_A || _filter == DECK_FILTER_B) {
        const auto& members = _filter == DECK_FILTER_A ? _member_a : _member_b;
        std::erase_if(_ids, [&](const ClipId& id) { return !members.count(id); });
    }
    // The old index pointed into the previous list, so the highlight is looked up afresh by id. A
    // clip that the folder or filter leaves out gets -1.
    _hl_a = -1;
    if (_source) {
        int cur = _source->deck_current_index();
        std::vector<ClipPath> clips = _source->deck_clips();
        if (cur >= 0 && cur < static_cast<int>(clips.size()))
            _hl_a = find_index(_ids, _source->id_for_path(clips[static_cast<std::size_t>(cur)]));
    }
    // Lane B's highlight follows its clip until the owner's next push.
    _hl_b = _hl_b_id.empty() ? -1 : find_index(_ids, _hl_b_id);
    // A plain assignment is enough here, without _set_drop: _relayout() frees every cell, and
    // those realised again are configured from scratch.
    if (_drop >= 0) _drop = -1;
    _relayout();
    _update_count();
}

void ClipGrid::set_bottom_inset(float px) {
    if (px == _inset) return;
    _inset = px;
    queue_layout();
    _relayout();
}

float ClipGrid::view_h() const { return size().y - HEADER_H - _inset; }

float ClipGrid::max_scroll() const { return std::max(0.0f, _content_h - view_h() + 2 * PAD); }

void ClipGrid::_relayout() {
    float W = size().x;
    float gw = W - 2 * PAD;
    // n columns take n * CELL_W + (n - 1) * GAP, hence the GAP added to the width. If CELL_W were
    // 240 and GAP 12, a gw of 1000 would give floor(1012 / 252) = 4 columns using 996, and the
    // spare 4 px would be split between the sides. A grid narrower than one cell still gets one
    // column.
    _columns = std::max(1, static_cast<int>(std::floor((gw + GAP) / (CELL_W + GAP))));
    float used = static_cast<float>(_columns) * CELL_W + static_cast<float>(_columns - 1) * GAP;
    _left = PAD + std::max(0.0f, (gw - used) / 2);
    int n = static_cast<int>(_ids.size());
    // Rounds up: 9 clips in 4 columns make (9 + 3) / 4 = 3 rows, and no clips make none.
    int rows = (n + _columns - 1) / _columns;
    _content_h = static_cast<float>(rows) * (CELL_H + GAP);
    // The list may have become shorter or the view taller, so the old position can lie past the
    // new end.
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    // An index may now stand for another clip, and realise() configures only newly realised cells.
    // A cell kept here would go on showing its former clip.
    _cells.free_all();
    _refresh_visible();
}

void ClipGrid::_refresh_visible() {
    if (!is_visible_in_tree() || _ids.empty()) return;
    const float h = CELL_H + GAP;
    int n = static_cast<int>(_ids.size());
    // Keeps a spare row above and below the view. With h = 100, a scroll of 250 and a view 300
    // high, the rows are 1 to 6; in 4 columns that is indexes 4 to 27, cut to the last clip.
    int first_row = std::max(0, static_cast<int>(std::floor(_scroll / h)) - 1);
    int last_row = static_cast<int>(std::floor((_scroll + view_h()) / h)) + 1;
    int first = first_row * _columns;
    int last = std::min(n - 1, (last_row + 1) * _columns - 1);
    // Cells already in range are only moved, so a small scroll costs new rectangles and not new
    // thumbnails.
    _cells.realise(
        first, last, [this](ClipGridCell* cell, int i) { _configure_cell(cell, i); },
        [&](ClipGridCell* cell, int i) {
            int row = i / _columns, col = i % _columns;
            cell->set_rect({_left + static_cast<float>(col) * (CELL_W + GAP),
                            HEADER_H + PAD + static_cast<float>(row) * h - _scroll, CELL_W, CELL_H});
        });
}

void ClipGrid::_forget_cell(ClipGridCell* c) {
    c->picture_slot.reset();
    auto b = _by_id.find(c->clip_id);
    // Erased only while it still names this cell: if an id is listed twice, the cell configured
    // last holds the entry and must keep it.
    if (b != _by_id.end() && b->second == c) _by_id.erase(b);
}

ClipGridCell* ClipGrid::cell_for(const ClipId& id) const {
    auto it = _by_id.find(id);
    return it == _by_id.end() ? nullptr : it->second;
}

void ClipGrid::_configure_cell(ClipGridCell* cell, int index) {
    const ClipId& id = _ids[static_cast<std::size_t>(index)];
    // Also run again on cells already on screen, to show a changed highlight, drop target or
    // style. It drops the picture each time, so the thumbnail request at the end is needed to
    // bring it back.
    cell->clip_id = id;
    _by_id[id] = cell;
    cell->picture.reset();
    cell->picture_slot.reset();
    cell->layer = _cell_layer;
    bool on_a = index == _hl_a, on_b = index == _hl_b;
    bool active = on_a || on_b;
    // A clip highlighted on both lanes takes the armed lane's colour: amber when lane 1 is armed,
    // otherwise green.
    Color hue_c = on_b && (!on_a || _armed_lane == 1) ? J6Palette::AMBER : J6Palette::GREEN;
    const ClipData* data = _source ? _source->get_clip(id) : nullptr;
    bool live = data && data->is_live;
    cell->caption = utf8_upper(data ? data->display_name : id);
    cell->caption_color = active ? hue_c : live ? J6Palette::TEXT : J6Palette::LABEL;
    // The drop target outranks a highlight, so a drag shows its target even over an active clip.
    if (index == _drop) cell->panel = StyleBox::flat(hue(accent(), 0.22f), accent(), 4);
    else if (active) cell->panel = StyleBox::flat(hue(hue_c, 0.1f), hue_c, 2);
    else cell->panel = StyleBox::flat(J6Palette::BLACK, hue(accent(), 0.16f), 1);
    // A clip that is not live is dimmed, unless a lane is highlighting it.
    cell->set_opacity(live || active ? 1.0f : 0.5f);
    bool in_a = _member_a.count(id) != 0, in_b = _member_b.count(id) != 0;
    cell->badge = in_a && in_b ? "AB" : in_a ? "A" : in_b ? "B" : "";
    cell->badge_color = in_a && in_b ? J6Palette::TEXT : in_a ? J6Palette::GREEN : J6Palette::AMBER;
    cell->caption_font = _font(15);
    cell->badge_font = _font(14, 2);
    cell->shown_caption =
        cell->caption_font ? fit_with_ellipsis(*cell->caption_font, cell->caption, CELL_W - 12) : cell->caption;
    cell->queue_redraw();
    if (_source) _source->request_thumbnail(id);
}

void ClipGrid::_configure_index(int index) {
    // Index -1 and cells out of view have nothing realised, so nothing happens; such a cell picks
    // up the state when it is next configured.
    if (ClipGridCell* c = _cells.at(index)) _configure_cell(c, index);
}

void ClipGrid::_set_highlight(int lane, int index) {
    int& h = lane == 1 ? _hl_b : _hl_a;
    // Stored ahead of the early return, so the id is kept current even when the index is not
    // changing.
    if (lane == 1) _hl_b_id = index >= 0 ? _ids[static_cast<std::size_t>(index)] : ClipId();
    if (h == index) return;
    int old = h;
    // Set before the two calls below, because _configure_cell reads the highlight members to
    // choose the style.
    h = index;
    _configure_index(old);
    _configure_index(index);
}

void ClipGrid::_set_drop(int index) {
    if (_drop == index) return;
    int old = _drop;
    _drop = index;
    _configure_index(old);
    _configure_index(index);
}

void ClipGrid::set_deck_active(int lane, const ClipId& clip_id) {
    if (lane != 0 && lane != 1) return;
    _set_highlight(lane, find_index(_ids, clip_id));
    // Replaces what _set_highlight stored, which is an empty id when the clip is not listed.
    // Keeping the real id lets reload() light the clip once the folder or filter brings it back.
    if (lane == 1) _hl_b_id = clip_id;
}

void ClipGrid::set_armed_lane(int lane) {
    if (lane != 0 && lane != 1) return;
    if (lane == _armed_lane) return;
    _armed_lane = lane;
    _restyle_all();
}

void ClipGrid::set_membership(const std::vector<ClipId>& a_ids, const std::vector<ClipId>& b_ids) {
    _member_a.clear();
    _member_b.clear();
    for (const auto& id : a_ids) _member_a[id] = true;
    for (const auto& id : b_ids) _member_b[id] = true;
    // Under a deck filter, membership decides which clips are listed, so the list is rebuilt.
    // Otherwise only the badges change.
    if (_filter != DECK_FILTER_ALL) reload();
    else _restyle_all();
}

void ClipGrid::_restyle_header() {
    // Derives every header text and look from _curate, _filter and the accent, so it has to run
    // after any of them changes.
    Color a = accent();
    Color hair = hue(a, 0.16f);
    _title->set_text(_curate ? "CURATE POOL" : "CLIP GRID");
    _title->set_color(a);
    if (_curate) {
        _curate_btn->set_text("CURATE ■");
        _curate_btn->set_look(same_look(a, a, 2, J6Palette::BLACK));
    } else {
        _curate_btn->set_text("CURATE ▶");
        _curate_btn->set_look(same_look(J6Palette::BLACK, hair, 1, J6Palette::LABEL));
    }
    switch (_filter) {
        case DECK_FILTER_A:
            _deck_btn->set_text("DECK: A");
            _deck_btn->set_look(same_look(J6Palette::GREEN, J6Palette::GREEN, 2, J6Palette::BLACK));
            break;
        case DECK_FILTER_B:
            _deck_btn->set_text("DECK: B");
            _deck_btn->set_look(same_look(J6Palette::AMBER, J6Palette::AMBER, 2, J6Palette::BLACK));
            break;
        default:
            _deck_btn->set_text("DECK: ALL");
            _deck_btn->set_look(same_look(J6Palette::BLACK, hair, 1, J6Palette::LABEL));
            break;
    }
    _done_btn->set_look(same_look(J6Palette::BLACK, a, 1, a));
    _header->queue_redraw();
}

void ClipGrid::_restyle_all() {
    _restyle_header();
    if (_mounted_accent && _mounted.get()) _mounted_accent(accent());
    // The pool's map is being walked, so _configure_cell must not realise or free cells.
    for (const auto& [i, c] : _cells.realised()) _configure_cell(c, i);
}

void ClipGrid::_update_count() {
    if (_curate) {
        _count->set_text("TAP PARK · HOLD REMOVE");
        return;
    }
    std::size_t n = _ids.size();
    _count->set_text(std::to_string(n) + " CLIP" + (n == 1 ? "" : "S"));
}

bool ClipGrid::empty_state_shown() const { return _empty->is_visible(); }

void ClipGrid::_update_empty() {
    // Asks for the folder "all" and not _ids, so an empty folder or a filter without matches does
    // not bring up the empty state.
    bool none = !_source || _source->get_folder("all").clip_ids.empty();
    if (none != _empty->is_visible()) _empty->set_visible(none);
    // Only a change of what is on screen acts on the player.
    bool want = none && is_visible_in_tree() && !_idle_path.empty() && _idle;
    if (want == _idle_playing) return;
    _idle_playing = want;
    // Wanting playback already implies a player and a path, so this return serves the other case:
    // the player was taken away while its clip was playing, and there is nothing to pause.
    if (!_idle || _idle_path.empty()) return;
    if (want) {
        if (!_idle->is_open()) _idle->open(_idle_path);
        else _idle->play();
    } else {
        _idle->pause();
    }
}

void ClipGrid::_set_curate(bool on) {
    _curate = on;
    _restyle_header();
    _update_count();
}

void ClipGrid::_cycle_filter() {
    // Steps through 0, 1 and 2, so the filter constants must stay within those values.
    _filter = (_filter + 1) % 3;
    _restyle_header();
    _scroll = 0;
    reload();
    // Emitted last, so listeners find the list already filtered.
    deck_filter_changed.emit(_filter);
}

void ClipGrid::_on_clip_changed(int index) {
    if (!_source) return;
    std::vector<ClipPath> clips = _source->deck_clips();
    if (index < 0 || index >= static_cast<int>(clips.size())) return;
    // The index counts the deck's clips, not the grid's, so it goes through path and id to find
    // the place in _ids. A clip not listed clears lane A's highlight.
    _set_highlight(0, find_index(_ids, _source->id_for_path(clips[static_cast<std::size_t>(index)])));
}

void ClipGrid::_on_thumbnail(const ClipId& id, const std::shared_ptr<Texture>& tex) {
    ClipGridCell* c = cell_for(id);
    // The cell may have scrolled away since the request. The picture is then dropped, and the clip
    // asks again when it is next realised.
    if (!c || c->clip_id != id) return;
    // A picture already in its slot is not copied again; a cell without a slot tries for one each
    // time.
    if (c->picture != tex || !c->picture_slot) {
        c->picture_slot.reset();  // first, so a full atlas takes the new picture in the old one's slot
        c->picture_slot = _cell_layer->atlas().place(tex);
    }
    c->picture = tex;
    c->queue_redraw();
}

// ---- layout of the fixed parts

void ClipGrid::_layout_children() {
    Control::_layout_children();
    float W = size().x, H = size().y;
    const float by = (HEADER_H - HDR_BTN_H) / 2;
    // The layer fills the grid from its origin, so cell rectangles are also grid coordinates,
    // which _draw and the hit test rely on.
    fit_child(_cell_layer, local_rect());
    fit_child(_header, {0, 0, W, HEADER_H});
    fit_child(_title, {PAD + 6, by, TITLE_W, HDR_BTN_H});
    fit_child(_curate_btn, {PAD + 6 + TITLE_W + 12, by, PARK_W, HDR_BTN_H});
    fit_child(_deck_btn, {PAD + 6 + TITLE_W + 12 + PARK_W + 10, by, DECK_W, HDR_BTN_H});
    // Placed from the right edge: with W = 1280 the count spans 720 to 1130 and DONE spans 1142 to
    // 1262.
    fit_child(_count, {W - 560, by, 410, HDR_BTN_H});
    fit_child(_done_btn, {W - 18 - 120, by, 120, HDR_BTN_H});
    fit_child(_empty, {0, HEADER_H, W, std::max(0.0f, H - HEADER_H - _inset)});
    _layout_header_widget();
}

void ClipGrid::_layout_header_widget() {
    Control* w = _mounted.get();
    if (!w) return;
    Vec2 s = w->minimum_size();
    float W = size().x;
    float left = PAD + 6 + TITLE_W + 12 + PARK_W + 10 + DECK_W + 10;
    float right = W - HEADER_RIGHT_RESERVE;
    float x = (W - s.x) / 2;
    // Centred on the whole grid, then pushed into the gap between the buttons and the right
    // reserve. With W = 1280, a gap from 500 to 900 and a widget 300 wide, 490 becomes 500. A
    // widget wider than the gap starts at its left end, as std::clamp needs its lower bound not to
    // exceed the upper.
    if (s.x > right - left) x = left;
    else x = std::clamp(x, left, right - s.x);
    fit_child(w, {x, (HEADER_H - s.y) / 2, s.x, s.y});
}

void ClipGrid::_resized() { _relayout(); }

void ClipGrid::_draw(Canvas& c) {
    fill_rect(c, local_rect(), J6Palette::BLACK);
    // What the cells may leave out this frame: only while the grid, and so its black and its header band,
    // draws fully opaque (not while it fades).
    const bool opaque = draw_alpha() >= 1.0f && _header && _header->is_visible() && _header->opacity() >= 1.0f &&
                        _cell_layer->opacity() >= 1.0f && _cell_layer->rect().y == 0;
    // The strip's band, when it lies over the whole inset: drawn after the cells, it fills its rectangle
    // with opaque black (SequenceStrip::_draw) over them.
    bool strip_over = false;
    if (opaque && _inset > 0) {
        const float W = size().x, H = size().y;
        for (Control* child : child_controls()) {
            auto* strip = dynamic_cast<SequenceStrip*>(child);
            // A strip that is hidden, fading or beneath the cells does not cover them, and cutting
            // cells for it would leave gaps in the picture.
            if (!strip || !strip->is_visible() || strip->opacity() < 1.0f || strip->z_index() < _cell_layer->z_index())
                continue;
            const Rect2 r = strip->rect();
            strip_over = strip_over || (r.x <= 0 && r.right() >= W && r.y <= H - _inset && r.bottom() >= H);
        }
    }
    const float strip_top = size().y - _inset;
    for (const auto& [i, cell] : _cells.realised()) {
        const Rect2 r = cell->rect();
        cell->on_black = opaque;
        // If HEADER_H were 80, a cell 100 high at y 50 would have 30 covered, and one at y -40
        // would be held to 101. Any value of at least the cell's height means wholly hidden.
        cell->covered_top = opaque ? std::clamp(HEADER_H - r.y, 0.0f, r.h + 1) : 0.0f;
        cell->covered_bottom = strip_over ? std::clamp(r.bottom() - strip_top, 0.0f, r.h + 1) : 0.0f;
    }
}

// ---- hit test and gestures

int ClipGrid::index_at(Vec2 p) const {
    float H = size().y;
    if (p.y < HEADER_H || p.y > H - _inset) return -1;
    const float h = CELL_H + GAP, step = CELL_W + GAP;
    // Undoes the placement in _refresh_visible, so the two must change together.
    float cy = p.y - (HEADER_H + PAD) + _scroll;
    if (cy < 0) return -1;
    int row = static_cast<int>(std::floor(cy / h));
    // The gap below a row hits nothing: if CELL_H were 100 and h 110, a cy of 215 would be 105
    // into row 1, past the cell.
    if (cy - static_cast<float>(row) * h > CELL_H) return -1;
    float cx = p.x - _left;
    if (cx < 0) return -1;
    int col = static_cast<int>(std::floor(cx / step));
    if (cx - static_cast<float>(col) * step > CELL_W) return -1;
    // Without this, a point right of the last column would count as the first cells of the next
    // row.
    if (col >= _columns) return -1;
    int i = row * _columns + col;
    return i >= 0 && i < static_cast<int>(_ids.size()) ? i : -1;
}

bool ClipGrid::_pointer(const PointerEvent& ev) {
    if (!mouse_as_finger(ev, _touch_seen)) return true;
    switch (ev.phase) {
        case PointerPhase::DOWN: _press(ev.position); break;
        case PointerPhase::MOVE: _move(ev.position, ev.relative); break;
        case PointerPhase::UP: _release(ev.position); break;
    }
    return true;
}

void ClipGrid::_pointer_cancelled(int) {
    _clock.stop();
    _grabbing = false;
    _set_drop(-1);
    _pressed = -1;
}

void ClipGrid::_press(Vec2 p) {
    _clock.stop();
    _press_at = p;
    _pressed = index_at(p);
    _path = 0;
    _dragging = _long_pressed = _grabbing = false;
    _set_drop(-1);
    // Only a press on a cell can become a long press; one on a gap can still scroll.
    if (_pressed >= 0) _clock.start();
}

void ClipGrid::_move(Vec2 p, Vec2 rel) {
    if (_grabbing) {
        int i = index_at(p);
        // The grabbed clip is no target for itself, and holding it over a gap clears the mark.
        _set_drop(i >= 0 && _ids[static_cast<std::size_t>(i)] != _grab_id ? i : -1);
        clip_grab_moved.emit(_screen(p));
        return;
    }
    // Sums the travel rather than the distance from the press: 6 px down and 6 back up count as
    // 12. Past TAP_SLOP the press can be neither a tap nor a long press.
    _path += std::abs(rel.x) + std::abs(rel.y);
    if (!_dragging && _path > TAP_SLOP) {
        _dragging = true;
        _clock.stop();
    }
    if (rel.y != 0) {
        // Dragging down gives a positive rel.y and lowers the scroll, so the cells follow the
        // finger.
        float s = std::clamp(_scroll - rel.y, 0.0f, max_scroll());
        if (s != _scroll) {
            _scroll = s;
            _refresh_visible();
        }
    }
}

void ClipGrid::_long_press() {
    if (_dragging || _long_pressed) return;
    if (_gated()) return;
    // A reload during the wait may have shortened the list, so the pressed index is checked again.
    if (_pressed < 0 || _pressed >= static_cast<int>(_ids.size())) return;
    _long_pressed = true;
    // A copy, because a listener may cause a reload, which clears _ids while the signal is still
    // using the id.
    const ClipId id = _ids[static_cast<std::size_t>(_pressed)];
    if (_curate) {
        clip_remove_requested.emit(id);
        return;
    }
    _grabbing = true;
    _grab_id = id;
    std::shared_ptr<Texture> tex;
    // Stays null when the thumbnail has not arrived or the cell is no longer realised.
    if (ClipGridCell* c = _cells.at(_pressed)) tex = c->picture;
    clip_grab_started.emit(id, tex, _screen(_press_at));
}

void ClipGrid::_release(Vec2 p) {
    if (_grabbing) {
        // The grab's state is cleared before either signal goes out, so a listener that reloads
        // finds the grid at rest. Letting go over another clip asks for a reorder; anywhere else,
        // the grabbed clip included, just ends the grab.
        _grabbing = false;
        _set_drop(-1);
        int i = index_at(p);
        ClipId grabbed = _grab_id;
        _grab_id.clear();
        if (i >= 0 && _ids[static_cast<std::size_t>(i)] != grabbed)
            clip_reorder_requested.emit(grabbed, _ids[static_cast<std::size_t>(i)]);
        else
            clip_grab_ended.emit(_screen(p));
        return;
    }
    // The long press has already acted, so lifting the finger must not also count as a tap.
    if (_long_pressed) return;
    _clock.stop();
    if (_gated()) return;
    Vec2 d = p - _press_at;
    // The straight distance is checked as well as the travel, since the release may lie away from
    // the last move reported.
    if (_dragging || std::sqrt(d.x * d.x + d.y * d.y) > TAP_SLOP) return;
    int i = index_at(p);
    if (i < 0) return;
    const ClipId id = _ids[static_cast<std::size_t>(i)];
    if (_curate) {
        clip_park_toggled.emit(id);
        return;
    }
    // Lights the tapped clip on the armed lane at once, before listeners hear of it.
    _set_highlight(_armed_lane, i);
    clip_activated.emit(id);
}

}  // namespace vxr
