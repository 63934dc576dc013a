// The clip grid headless: layout and hit-test numbers, the press gestures on frame time, curate mode,
// the deck filter, the empty state with its idle clip, and the cells' styling.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/texture.h"
#include "platform/ui/text.h"
#include "tests/ui/deck_fixture.h"
#include "ui/clip_grid.h"
#include "ui/j6_look.h"

namespace vxr {
namespace {

struct FakeIdle : IdleClipPlayer {
    std::vector<std::string> calls;
    bool opened = false;
    void open(const std::string& path) override {
        calls.push_back("open " + path);
        opened = true;
    }
    bool is_open() const override { return opened; }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void draw(Canvas&, Rect2, float) override {}
};

// Every signal the grid gives, as one line each.
struct Log {
    std::vector<std::string> lines;
    void attach(ClipGrid* g) {
        g->clip_activated.connect([this](const ClipId& id) { add("activated " + id); });
        g->clip_park_toggled.connect([this](const ClipId& id) { add("park " + id); });
        g->clip_grab_started.connect([this](const ClipId& id, const std::shared_ptr<Texture>& tex, Vec2 p) {
            add("grab " + id + (tex ? " tex " : " none ") + xy(p));
        });
        g->clip_grab_moved.connect([this](Vec2 p) { add("moved " + xy(p)); });
        g->clip_grab_ended.connect([this](Vec2 p) { add("ended " + xy(p)); });
        g->clip_reorder_requested.connect([this](const ClipId& a, const ClipId& b) { add("reorder " + a + " " + b); });
        g->clip_remove_requested.connect([this](const ClipId& id) { add("remove " + id); });
        g->deck_filter_changed.connect([this](int m) { add("filter " + std::to_string(m)); });
        g->empty_action.connect([this](const std::string& a) { add("empty " + a); });
    }
    void add(std::string s) { lines.push_back(std::move(s)); }
    static std::string xy(Vec2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

using Lines = std::vector<std::string>;

// A grid filling a window, with the strip's inset at the bottom as the controller mounts it.
struct GridRig : test::DeckHarness {
    explicit GridRig(int clips = 100, float w = 1920, float h = 1080, float inset = 172)
        : DeckHarness(w, h, make_j6_theme()) {
        src.fill(clips);
        grid = ui->make<ClipGrid>();
        grid->set_anchors_preset(Control::Preset::FULL_RECT);
        grid->setup(&src, ui->theme()->font(15, Theme::LABEL_SPACING));
        grid->set_bottom_inset(inset);
        log.attach(grid);
        grid->on_shown();
        ui->update_layout();
    }
    // The centre of grid index i at the present scroll (the grid sits at the window's origin).
    Vec2 cell_center(int i) const {
        int row = i / grid->columns(), col = i % grid->columns();
        return {grid->left_margin() + static_cast<float>(col) * 165 + 75,
                ClipGrid::HEADER_H + ClipGrid::PAD + static_cast<float>(row) * 129 + 57 - grid->scroll()};
    }
    void tap_cell(int i) {
        Vec2 c = cell_center(i);
        tap(c.x, c.y);
    }
    int first_realised() const { return grid->realised().empty() ? -1 : grid->realised().begin()->first; }
    int last_realised() const { return grid->realised().empty() ? -1 : grid->realised().rbegin()->first; }

    ClipGrid* grid;
    Log log;
};

TEST(ClipGridTest, LayoutTable) {
    struct Case {
        float w, h, inset;
        int clips, columns;
        float left, view_h, max_scroll;
    };
    const Case cases[] = {
        {1920, 1080, 172, 100, 11, 59.5f, 836, 486},  // 10 rows of 129, plus the two pads
        {1080, 1920, 172, 100, 6, 52, 1676, 549},     // 17 rows: 2193 - 1676 + 32
        {180, 800, 0, 3, 1, 16, 728, 0},               // narrower than one cell and its pads: one column
        {1920, 1080, 0, 5, 11, 59.5f, 1008, 0},        // content shorter than the view
    };
    for (const Case& c : cases) {
        GridRig r(c.clips, c.w, c.h, c.inset);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(r.grid->columns(), c.columns);
        EXPECT_FLOAT_EQ(r.grid->left_margin(), c.left);
        EXPECT_FLOAT_EQ(r.grid->view_h(), c.view_h);
        EXPECT_FLOAT_EQ(r.grid->max_scroll(), c.max_scroll);
    }
}

TEST(ClipGridTest, VisibleRangeFollowsTheScrollAndCellsArePooled) {
    GridRig r(100);
    EXPECT_EQ(r.first_realised(), 0);
    EXPECT_EQ(r.last_realised(), 87);
    std::size_t made = r.grid->cells_made();
    EXPECT_EQ(made, 88u);
    // Scroll to the end with the finger (past it: clamped); no cell fires.
    r.drag(900, 880, 900, 100, 20);
    EXPECT_FLOAT_EQ(r.grid->scroll(), 486);
    EXPECT_EQ(r.first_realised(), 22);
    EXPECT_EQ(r.last_realised(), 99);
    EXPECT_TRUE(r.log.take().empty());
    // Back to the top: the same cells serve again.
    r.drag(900, 100, 900, 880, 20);
    EXPECT_FLOAT_EQ(r.grid->scroll(), 0);
    EXPECT_LE(r.grid->cells_made(), 110u);  // at most ten rows of eleven ever at once
    std::size_t after = r.grid->cells_made();
    r.grid->reload();
    r.drag(900, 880, 900, 100, 20);
    EXPECT_EQ(r.grid->cells_made(), after);
    // Horizontal motion does not scroll.
    float s = r.grid->scroll();
    r.drag(300, 500, 900, 500, 10);
    EXPECT_FLOAT_EQ(r.grid->scroll(), s);
    EXPECT_TRUE(r.log.take().empty());
}

TEST(ClipGridTest, HitTestGapsHeaderAndStrip) {
    GridRig r(100);
    const float top = ClipGrid::HEADER_H + ClipGrid::PAD, left = 59.5f;
    struct Case {
        float x, y;
        int index;
    };
    const Case cases[] = {
        {left + 1, top + 1, 0},
        {left + 165 + 10, top + 129 + 10, 12},
        {left + 151, top + 115, 0},           // the cell's far corner still counts
        {left + 151 + 5, top + 10, -1},       // the gap right of a cell
        {left + 10, top + 115 + 5, -1},       // the gap below a row
        {left - 1, top + 10, -1},             // left of the grid
        {left + 11 * 165 + 5, top + 10, -1},  // a twelfth column
        {left + 10, 40, -1},                  // the header
        {left + 10, 1080 - 172 + 2, -1},      // over the strip
        {left + 10, top - 4, -1},             // the pad above the first row
    };
    for (const Case& c : cases) EXPECT_EQ(r.grid->index_at({c.x, c.y}), c.index) << c.x << "," << c.y;
    GridRig three(3);
    EXPECT_EQ(three.grid->index_at({left + 3 * 165 + 10, top + 10}), -1);  // past the last clip
    EXPECT_EQ(three.grid->index_at({left + 2 * 165 + 10, top + 10}), 2);
}

TEST(ClipGridTest, TapsActivateOnTheArmedLaneAndSlopRules) {
    GridRig r(30);
    r.tap_cell(3);
    EXPECT_EQ(r.log.take(), (Lines{"activated c3"}));
    EXPECT_EQ(r.grid->highlight(0), 3);
    r.grid->set_armed_lane(1);
    r.tap_cell(5);
    EXPECT_EQ(r.log.take(), (Lines{"activated c5"}));
    EXPECT_EQ(r.grid->highlight(1), 5);
    EXPECT_EQ(r.grid->highlight(0), 3);

    // A press in the gap right of cell 0, released 12 px away on cell 1: cell 1 is tapped.
    Vec2 c1 = r.cell_center(1);
    float gap_x = 59.5f + 151 + 7;
    r.touch_down(0, gap_x, c1.y);
    r.touch_up(0, gap_x + 12, c1.y);
    EXPECT_EQ(r.log.take(), (Lines{"activated c1"}));

    // 10 right and 10 down in one move: a path of 20 is a drag, although the straight line is 14.1.
    Vec2 c = r.cell_center(7);
    r.touch_down(0, c.x, c.y);
    r.touch_move(0, c.x + 10, c.y + 10);
    r.hold(0.6);
    r.touch_up(0, c.x + 10, c.y + 10);
    // A finger that wanders 17 px in all and comes back is a drag too.
    r.touch_down(0, c.x, c.y);
    r.touch_move(0, c.x + 9, c.y);
    r.touch_move(0, c.x + 1, c.y);
    r.touch_up(0, c.x, c.y);
    // A straight 17 px between press and release is not a tap.
    r.touch_down(0, c.x, c.y);
    r.touch_up(0, c.x + 17, c.y);
    EXPECT_TRUE(r.log.take().empty());
    // 16 px is.
    r.touch_down(0, c.x, c.y);
    r.touch_up(0, c.x + 16, c.y);
    EXPECT_EQ(r.log.take(), (Lines{"activated c7"}));
    // Nothing under the release: nothing tapped.
    r.tap(59.5f + 151 + 7, c.y);
    EXPECT_TRUE(r.log.take().empty());
}

TEST(ClipGridTest, LongPressGrabsOnFrameTimeAndDropsOnCellsOrAnywhere) {
    GridRig r(30);
    auto tex = std::make_shared<Texture>();  // no GL needed: only its identity travels
    r.src.thumbnail_ready.emit("c2", tex);
    Vec2 c = r.cell_center(2);
    r.touch_down(0, c.x, c.y);
    r.hold(0.35);
    EXPECT_TRUE(r.log.take().empty());
    r.hold(0.05);  // 0.4 s of frame time
    EXPECT_EQ(r.log.take(), (Lines{"grab c2 tex " + Log::xy(c)}));
    EXPECT_TRUE(r.grid->is_grabbing());
    // Over another cell: the drop style; nothing scrolls while grabbing.
    Vec2 t = r.cell_center(14);
    r.touch_move(0, t.x, t.y);
    EXPECT_EQ(r.grid->drop_target(), 14);
    ClipGridCell* target = r.grid->realised().at(14);
    EXPECT_EQ(target->panel.border_width.left, 4);
    EXPECT_FLOAT_EQ(target->panel.fill.a, 0.22f);
    EXPECT_FLOAT_EQ(r.grid->scroll(), 0);
    // Back over the grabbed cell: no target.
    r.touch_move(0, c.x, c.y);
    EXPECT_EQ(r.grid->drop_target(), -1);
    EXPECT_EQ(target->panel.border_width.left, 1);
    r.touch_move(0, t.x, t.y);
    r.touch_up(0, t.x, t.y);
    EXPECT_EQ(r.log.take(), (Lines{"moved " + Log::xy(t), "moved " + Log::xy(c), "moved " + Log::xy(t),
                                   "reorder c2 c14"}));
    EXPECT_FALSE(r.grid->is_grabbing());
    EXPECT_EQ(r.grid->drop_target(), -1);

    // Released on the grabbed cell itself, on the header, or over the strip: the grab ends there.
    // A cell whose thumbnail has not come grabs with no picture.
    Vec2 p = r.cell_center(4);
    for (Vec2 end : {p, Vec2{900, 30}, Vec2{900, 1000}}) {
        r.touch_down(0, p.x, p.y);
        r.hold(0.4);
        r.touch_move(0, end.x, end.y);
        r.touch_up(0, end.x, end.y);
        EXPECT_EQ(r.log.take(),
                  (Lines{"grab c4 none " + Log::xy(p), "moved " + Log::xy(end), "ended " + Log::xy(end)}));
    }
    // The screen position is the grid's own position plus the local point.
    r.grid->set_anchors_preset(Control::Preset::TOP_LEFT);
    r.grid->set_rect({100, 50, 1800, 1000});
    r.ui->update_layout();
    Vec2 local = r.cell_center(0);
    r.touch_down(0, local.x + 100, local.y + 50);
    r.hold(0.4);
    r.touch_up(0, local.x + 100, local.y + 50);
    EXPECT_EQ(r.log.take(), (Lines{"grab c0 none " + Log::xy({local.x + 100, local.y + 50}),
                                   "ended " + Log::xy({local.x + 100, local.y + 50})}));
}

TEST(ClipGridTest, LongPressNeedsACellAndAStillFinger) {
    GridRig r(30);
    // On a gap no clock runs; moves from it still scroll (100 clips so there is room to scroll).
    GridRig tall(100);
    float gap_x = 59.5f + 151 + 7;
    tall.touch_down(0, gap_x, 400);
    tall.hold(1.0);
    tall.touch_move(0, gap_x, 390);
    EXPECT_FLOAT_EQ(tall.grid->scroll(), 10);
    tall.touch_up(0, gap_x, 390);
    EXPECT_TRUE(tall.log.take().empty());
    // A drag stops the clock for good.
    Vec2 c = r.cell_center(1);
    r.touch_down(0, c.x, c.y);
    r.touch_move(0, c.x + 17, c.y);
    r.touch_move(0, c.x, c.y);
    r.hold(1.0);
    r.touch_up(0, c.x, c.y);
    EXPECT_TRUE(r.log.take().empty());
    // A second finger starts the press over at its point; both fingers' moves count.
    Vec2 a = r.cell_center(1), b = r.cell_center(9);
    r.touch_down(0, a.x, a.y);
    r.hold(0.3);
    r.touch_down(1, b.x, b.y);
    r.hold(0.3);  // 0.6 s since the first finger, 0.3 s since the second
    EXPECT_TRUE(r.log.take().empty());
    r.hold(0.1);
    EXPECT_EQ(r.log.take(), (Lines{"grab c9 none " + Log::xy(b)}));
    r.touch_up(1, b.x, b.y);
    r.touch_up(0, a.x, a.y);
    r.log.take();
    // The list changed under the press so that the pressed index is gone: nothing happens.
    Vec2 last = r.cell_center(29);
    r.touch_down(0, last.x, last.y);
    r.src.fill(10);
    r.grid->reload();
    r.hold(0.5);
    r.touch_up(0, last.x, last.y);
    EXPECT_TRUE(r.log.take().empty());
}

TEST(ClipGridTest, CurateModeParksAndAsksForRemoval) {
    GridRig r(100);
    r.press(r.grid->curate_button());
    EXPECT_TRUE(r.grid->curate_mode());
    EXPECT_EQ(r.grid->title_label()->text(), "CURATE POOL");
    EXPECT_EQ(r.grid->count_label()->text(), "TAP PARK · HOLD REMOVE");
    EXPECT_EQ(r.grid->curate_button()->text(), "CURATE ■");
    r.tap_cell(6);
    EXPECT_EQ(r.log.take(), (Lines{"park c6"}));
    EXPECT_EQ(r.grid->highlight(0), -1);  // parking is not playing
    // A long press asks once; later moves scroll; the release says nothing.
    Vec2 c = r.cell_center(20);
    r.touch_down(0, c.x, c.y);
    r.hold(0.8);
    r.touch_move(0, c.x, c.y - 40);
    EXPECT_FLOAT_EQ(r.grid->scroll(), 40);
    r.touch_up(0, c.x, c.y - 40);
    EXPECT_EQ(r.log.take(), (Lines{"remove c20"}));
    // Back leaves curate mode and keeps the grid; the next Back hides it. Both consume the key.
    EXPECT_TRUE(r.grid->handle_back());
    EXPECT_FALSE(r.grid->curate_mode());
    EXPECT_EQ(r.grid->title_label()->text(), "CLIP GRID");
    EXPECT_EQ(r.grid->count_label()->text(), "100 CLIPS");
    EXPECT_TRUE(r.grid->is_visible());
    EXPECT_TRUE(r.grid->handle_back());
    EXPECT_FALSE(r.grid->is_visible());
    // Every showing starts out of curate mode, at the top.
    r.grid->show();
    r.press(r.grid->curate_button());
    r.grid->on_shown();
    EXPECT_FALSE(r.grid->curate_mode());
    EXPECT_FLOAT_EQ(r.grid->scroll(), 0);
    // DONE hides without a signal.
    r.press(r.grid->done_button());
    EXPECT_FALSE(r.grid->is_visible());
    EXPECT_TRUE(r.log.take().empty());
}

TEST(ClipGridTest, PressGateSwallowsCellTapsAndLongPressesOnly) {
    GridRig r(30);
    bool gate = true;
    int asked = 0;
    r.grid->press_gate = [&] {
        ++asked;
        return gate;
    };
    r.tap_cell(2);
    Vec2 c = r.cell_center(3);
    r.touch_down(0, c.x, c.y);
    r.hold(0.5);
    EXPECT_FALSE(r.grid->is_grabbing());
    r.touch_up(0, c.x, c.y);
    EXPECT_TRUE(r.log.take().empty());
    EXPECT_EQ(asked, 3);  // the tap's release, the long press, its release
    EXPECT_EQ(r.grid->highlight(0), -1);
    // A grab under way finishes without asking.
    gate = false;
    r.touch_down(0, c.x, c.y);
    r.hold(0.4);
    gate = true;
    int before = asked;
    r.touch_up(0, c.x, c.y);
    EXPECT_EQ(asked, before);
    EXPECT_EQ(r.log.take(), (Lines{"grab c3 none " + Log::xy(c), "ended " + Log::xy(c)}));
    // In curate mode too; the header buttons never ask.
    r.press(r.grid->curate_button());
    EXPECT_TRUE(r.grid->curate_mode());
    before = asked;
    r.tap_cell(2);
    EXPECT_EQ(asked, before + 1);
    r.press(r.grid->deck_button());
    r.press(r.grid->curate_button());
    EXPECT_EQ(asked, before + 1);
    EXPECT_FALSE(r.grid->curate_mode());
    EXPECT_EQ(r.log.take(), (Lines{"filter 1"}));
}

TEST(ClipGridTest, MouseStandsInForAFingerUntilTheFirstTouch) {
    GridRig r(30);
    Vec2 c = r.cell_center(4);
    r.mouse_button(true, c.x, c.y, MouseButton::RIGHT);
    r.mouse_button(false, c.x, c.y, MouseButton::RIGHT);
    EXPECT_TRUE(r.log.take().empty());
    r.mouse_button(true, c.x, c.y);
    r.mouse_button(false, c.x, c.y);
    EXPECT_EQ(r.log.take(), (Lines{"activated c4"}));
    // Held with the left button: a long press, moves with the button held drive the grab.
    r.mouse_button(true, c.x, c.y);
    r.hold(0.4);
    Vec2 t = r.cell_center(5);
    r.mouse_move(t.x, t.y, BUTTON_MASK_LEFT);
    r.mouse_button(false, t.x, t.y);
    EXPECT_EQ(r.log.take(), (Lines{"grab c4 none " + Log::xy(c), "moved " + Log::xy(t), "reorder c4 c5"}));
    // After one touch, mouse presses are ignored; touches of any finger index count.
    r.tap_cell(6);
    r.mouse_button(true, c.x, c.y);
    r.mouse_button(false, c.x, c.y);
    Vec2 d = r.cell_center(7);
    r.tap(d.x, d.y, 3);
    EXPECT_EQ(r.log.take(), (Lines{"activated c6", "activated c7"}));
}

TEST(ClipGridTest, DeckFilterCountAndEmptyState) {
    GridRig r(1);
    EXPECT_EQ(r.grid->count_label()->text(), "1 CLIP");
    EXPECT_FALSE(r.grid->empty_state_shown());
    r.src.fill(12);
    r.grid->set_membership({"c1", "c3"}, {"c3", "c5", "c7"});
    r.grid->reload();
    EXPECT_EQ(r.grid->count_label()->text(), "12 CLIPS");
    struct Step {
        std::string text;
        std::vector<ClipId> shown;
    };
    const Step steps[] = {{"DECK: A", {"c1", "c3"}}, {"DECK: B", {"c3", "c5", "c7"}}, {"DECK: ALL", {}}};
    int mode = 0;
    for (const Step& s : steps) {
        mode = (mode + 1) % 3;
        r.press(r.grid->deck_button());
        EXPECT_EQ(r.log.take(), (Lines{"filter " + std::to_string(mode)}));
        EXPECT_EQ(r.grid->deck_button()->text(), s.text);
        if (!s.shown.empty()) {
            EXPECT_EQ(r.grid->shown_ids(), s.shown);
        }
    }
    EXPECT_EQ(r.grid->shown_ids().size(), 12u);
    // Filter A while lane A's sequence is empty: no cells, a count of 0, no empty state.
    r.grid->set_membership({}, {"c5"});
    r.press(r.grid->deck_button());
    r.log.take();
    EXPECT_TRUE(r.grid->realised().empty());
    EXPECT_EQ(r.grid->count_label()->text(), "0 CLIPS");
    EXPECT_FALSE(r.grid->empty_state_shown());
    // Membership changes reload while a filter is on.
    r.grid->set_membership({"c2"}, {});
    EXPECT_EQ(r.grid->shown_ids(), (std::vector<ClipId>{"c2"}));
    // Showing again sets the filter back to all without a signal.
    r.grid->on_shown();
    EXPECT_EQ(r.grid->deck_filter(), 0);
    EXPECT_EQ(r.grid->deck_button()->text(), "DECK: ALL");
    EXPECT_TRUE(r.log.take().empty());
    // A folder without clips while the library has some: no empty state, count 0.
    r.grid->set_folder("parked");
    EXPECT_EQ(r.grid->current_folder(), "parked");
    EXPECT_EQ(r.grid->count_label()->text(), "0 CLIPS");
    EXPECT_FALSE(r.grid->empty_state_shown());
    int reads = r.src.folder_reads;
    r.grid->set_folder("parked");  // unchanged: no reload
    EXPECT_EQ(r.src.folder_reads, reads);
}

TEST(ClipGridTest, EmptyStateShowsOverAnyFolderAndPlaysTheIdleClip) {
    test::FakeDeckSource src;  // ahead of the harness: the grid disconnects from it as it goes
    test::UiHarness h(1920, 1080, make_j6_theme());
    src.idle = "/clips/idle.mp4";
    FakeIdle idle;
    auto* grid = h.ui->make<ClipGrid>();
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    grid->hide();  // built hidden, as the controller does
    grid->set_idle_player(&idle);
    grid->setup(&src, h.ui->theme()->font(15, Theme::LABEL_SPACING));
    grid->set_bottom_inset(172);
    Log log;
    log.attach(grid);
    grid->set_folder("dir:loops");
    grid->show();
    grid->on_shown();
    h.ui->update_layout();
    EXPECT_TRUE(grid->empty_state_shown());
    EXPECT_EQ(grid->count_label()->text(), "0 CLIPS");
    EXPECT_EQ(idle.calls, (Lines{"open /clips/idle.mp4"}));
    // Its buttons report; the empty state itself takes no touch.
    auto btns = grid->empty_buttons();
    ASSERT_EQ(btns.size(), 3u);
    EXPECT_EQ(btns[1]->text(), "IMPORT PACK (.ZIP)…");
    EXPECT_EQ(btns[0]->rect().w, 360);
    EXPECT_EQ(btns[0]->rect().h, 56);
    EXPECT_EQ(btns[1]->rect().y - btns[0]->rect().bottom(), 14);
    for (Button* b : btns) {
        Rect2 g = b->global_rect();
        h.tap(g.x + g.w / 2, g.y + g.h / 2);
    }
    EXPECT_EQ(log.take(), (Lines{"empty demo", "empty pack", "empty more"}));
    // Hidden: it pauses; shown again: it resumes without opening again.
    grid->hide();
    grid->show();
    EXPECT_EQ(idle.calls, (Lines{"open /clips/idle.mp4", "pause", "play"}));
    // Clips arrive in the folder shown while the grid is visible: the state hides and the clip pauses.
    src.folders["all"] = {"x"};
    src.folders["dir:loops"] = {"x"};
    src.folder_updated.emit("live");  // another folder: ignored
    EXPECT_TRUE(grid->empty_state_shown());
    src.folder_updated.emit("dir:loops");
    EXPECT_FALSE(grid->empty_state_shown());
    EXPECT_EQ(idle.calls.back(), "pause");
    EXPECT_EQ(grid->count_label()->text(), "1 CLIP");
    // While hidden, updates are ignored; the next showing reloads.
    grid->hide();
    src.folders["all"].clear();
    src.folders["dir:loops"].clear();
    src.folder_updated.emit("dir:loops");
    EXPECT_EQ(grid->shown_ids().size(), 1u);
    grid->show();
    grid->on_shown();
    EXPECT_TRUE(grid->empty_state_shown());
}

TEST(ClipGridTest, CellStylingHighlightsBadgesAndUnknownIds) {
    GridRig r(0);
    r.src.add("a", "Ambient");
    r.src.add("b", "Beat Cut", false);  // parked
    r.src.add("c", "Crowd");
    r.src.folders["all"].push_back("deadbeef");  // listed, but the library does not hold it
    r.src.deck = {"c", "a"};
    r.src.current = 1;  // deck A plays "a"
    r.grid->set_membership({"a", "b"}, {"b", "c"});
    r.grid->reload();
    auto cell = [&](int i) { return r.grid->realised().at(i); };
    EXPECT_EQ(r.grid->highlight(0), 0);
    EXPECT_EQ(cell(0)->caption, "AMBIENT");
    EXPECT_EQ(cell(0)->caption_color, J6Palette::GREEN);
    EXPECT_EQ(cell(0)->panel.border_width.left, 2);
    struct Badge {
        int index;
        std::string text;
        Color color;
    };
    for (const Badge& b : {Badge{0, "A", J6Palette::GREEN}, Badge{1, "AB", J6Palette::TEXT},
                           Badge{2, "B", J6Palette::AMBER}, Badge{3, "", J6Palette::AMBER}}) {
        EXPECT_EQ(cell(b.index)->badge, b.text) << b.index;
        if (!b.text.empty()) {
            EXPECT_EQ(cell(b.index)->badge_color, b.color) << b.index;
        }
    }
    // Parked: dimmed, LABEL caption; unknown: captioned with its id, dimmed.
    EXPECT_FLOAT_EQ(cell(1)->opacity(), 0.5f);
    EXPECT_EQ(cell(1)->caption_color, J6Palette::LABEL);
    EXPECT_EQ(cell(3)->caption, "DEADBEEF");
    EXPECT_FLOAT_EQ(cell(3)->opacity(), 0.5f);
    EXPECT_FLOAT_EQ(cell(2)->opacity(), 1.0f);
    // A parked clip that plays is not dimmed.
    r.grid->set_deck_active(1, "b");
    EXPECT_FLOAT_EQ(cell(1)->opacity(), 1.0f);
    EXPECT_EQ(cell(1)->caption_color, J6Palette::AMBER);
    // A clip current on both decks takes the armed lane's colour; the badge does not change with it.
    r.grid->set_deck_active(1, "a");
    EXPECT_EQ(r.grid->highlight(1), 0);
    EXPECT_EQ(cell(1)->panel.border_width.left, 1);  // b lost lane B's highlight
    EXPECT_EQ(cell(0)->caption_color, J6Palette::GREEN);
    r.grid->set_armed_lane(1);
    EXPECT_EQ(cell(0)->caption_color, J6Palette::AMBER);
    EXPECT_EQ(cell(0)->badge, "A");
    EXPECT_EQ(r.grid->title_label()->color(), J6Palette::AMBER);
    r.grid->set_armed_lane(0);
    EXPECT_EQ(cell(0)->caption_color, J6Palette::GREEN);
    // "" or an id not shown clears a lane's highlight; deck A's clip changes move lane A's.
    r.grid->set_deck_active(1, "zzz");
    EXPECT_EQ(r.grid->highlight(1), -1);
    r.src.clip_changed.emit("c", 0, 2);
    EXPECT_EQ(r.grid->highlight(0), 2);
    r.src.clip_changed.emit("x", 5, 2);  // outside the engine's list: ignored
    EXPECT_EQ(r.grid->highlight(0), 2);
    // Lane B's highlight follows its clip through a filter that hides it and back.
    r.grid->set_deck_active(1, "c");
    r.press(r.grid->deck_button());  // A only: a, b
    EXPECT_EQ(r.grid->highlight(1), -1);
    r.press(r.grid->deck_button());
    r.press(r.grid->deck_button());
    EXPECT_EQ(r.grid->highlight(1), 2);
}

TEST(ClipGridTest, ThumbnailsGoToTheCellShowingTheIdNowAndRestylesAskAgain) {
    GridRig r(100);
    EXPECT_EQ(r.src.thumbs_asked.size(), 88u);
    ClipGridCell* first = r.grid->cell_for("c0");
    ASSERT_NE(first, nullptr);
    // Scroll c0 out of range: its cell now shows another clip. A late thumbnail for c0 goes nowhere.
    r.drag(900, 880, 900, 100, 20);
    EXPECT_EQ(r.grid->cell_for("c0"), nullptr);
    auto tex = std::make_shared<Texture>();
    r.src.thumbnail_ready.emit("c0", tex);
    for (const auto& [i, c] : r.grid->realised()) EXPECT_EQ(c->picture, nullptr) << i;
    r.src.thumbnail_ready.emit("c99", tex);
    EXPECT_EQ(r.grid->cell_for("c99")->picture, tex);
    // A restyle clears the picture and asks the service again.
    r.src.thumbs_asked.clear();
    r.grid->set_armed_lane(1);
    EXPECT_EQ(r.grid->cell_for("c99")->picture, nullptr);
    EXPECT_EQ(r.src.thumbs_asked.size(), r.grid->realised().size());
}

TEST(ClipGridTest, CaptionsAreCutBetweenCodePoints) {
    GridRig r(0);
    r.src.add("u", "Überlänge café ñandú — ein sehr langer Clipname.mp4");
    r.grid->reload();
    ClipGridCell* c = r.grid->cell_for("u");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->caption, "ÜBERLÄNGE CAFÉ ÑANDÚ — EIN SEHR LANGER CLIPNAME.MP4");
    const std::string& shown = c->shown_caption;
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "…");
    EXPECT_EQ(c->caption.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    EXPECT_LE(c->caption_font->text_width(shown), ClipGrid::CELL_W - 12);
    // The prefix ends on a code-point boundary: re-encoding its code points gives it back.
    std::string prefix = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(utf8_offset(c->caption, utf8_length(prefix)), prefix.size());
}

TEST(ClipGridTest, HeaderSlotPlacesTheMountedControlAndGivesItTheAccent) {
    GridRig r(10);
    auto* w = r.ui->make<Control>();
    w->set_custom_minimum_size({300, 48});
    std::vector<Color> accents;
    r.grid->mount_header_center(w, [&](Color c) { accents.push_back(c); });
    r.ui->update_layout();
    EXPECT_EQ(w->parent_control(), r.grid);
    EXPECT_EQ(w->rect(), (Rect2{810, 12, 300, 48}));  // centred: inside [524, 1630 - 300]
    w->set_custom_minimum_size({1000, 48});  // centred it would start left of the slot: clamped
    r.ui->update_layout();
    EXPECT_EQ(w->rect(), (Rect2{524, 12, 1000, 48}));
    w->set_custom_minimum_size({1200, 40});  // wider than the slot: at its left end
    r.ui->update_layout();
    EXPECT_EQ(w->rect(), (Rect2{524, 16, 1200, 40}));
    w->set_custom_minimum_size({300, 48});
    r.ui->set_window_size(1500, 1080);  // placed again on the grid's resize
    r.ui->update_layout();
    EXPECT_EQ(w->rect(), (Rect2{600, 12, 300, 48}));
    r.grid->set_armed_lane(1);
    ASSERT_FALSE(accents.empty());
    EXPECT_EQ(accents.front(), J6Palette::GREEN);
    EXPECT_EQ(accents.back(), J6Palette::AMBER);
    // The header's fixed parts.
    EXPECT_EQ(r.grid->curate_button()->rect(), (Rect2{224, 14, 130, 44}));
    EXPECT_EQ(r.grid->deck_button()->rect(), (Rect2{364, 14, 150, 44}));
    EXPECT_EQ(r.grid->done_button()->rect(), (Rect2{1500 - 138, 14, 120, 44}));
    EXPECT_EQ(r.grid->count_label()->rect().x, 1500 - 560);
    EXPECT_EQ(r.grid->count_label()->rect().right(), 1500 - 150);
}

}  // namespace
}  // namespace vxr
