#pragma once
// RegionEditor: the full-screen touch editor of the drawn masks (the regions of RegionCompositor). Masks
// are polygons in output px, drawn by taps (ADD), reshaped point by point (EDIT, with the nudge pad and
// ADD PT / DEL PT), moved, scaled and turned (XFORM), and given their own clips, clip lists, effect and
// content fit. The full-screen modes snapshot every mask on entry: ESC on the pill puts the snapshot
// back, DONE on the pill and the Back key keep the changes. The phone overlay (output frame, hatch of the
// uncovered output, fills, outlines, handles, draft) is drawn under the controls; the projector guides
// read guide_state(). regions.cfg and the six mask sets: region_editor_file.cpp.
// Touches arrive in interface px; the host's transform maps output px to them. On the desktop the mouse
// is one finger, and the wheel and Ctrl-drag stand in for the two-finger zoom and pan of the content.
// Does not: own the compositor, the mask world or the preview (the host switches them). Main thread.
//
//   auto* ed = chrome->make<RegionEditor>();
//   ed->setup(&compositor, fx_names, clips_dir, "regions.cfg", "mask_sets");
//   ed->closed.connect(...);  ed->set_active(true);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapping/projector_guides.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_area.h"
#include "ui/touch_gestures.h"

namespace vxr {

class J6EditorChrome;
class RegionCompositor;
class Storage;
struct MaskSegment;

// Output px to interface px: a uniform scale and an offset.
struct OutputXform {
    float scale = 1.0f;
    Vec2 offset;
    Vec2 apply(Vec2 p) const { return {p.x * scale + offset.x, p.y * scale + offset.y}; }
    Vec2 invert(Vec2 s) const {
        return scale > 0 ? Vec2{(s.x - offset.x) / scale, (s.y - offset.y) / scale} : s;
    }
};

class RegionEditor : public Control {
public:
    static constexpr float CLOSE_RADIUS = 60.0f;       // screen px
    static constexpr float GRAB_RADIUS = 90.0f;        // screen px
    static constexpr float VERT_RADIUS = 12.0f;        // screen px
    static constexpr float DRAFT_VERT_RADIUS = 10.0f;  // screen px
    static constexpr float HANDLE_RADIUS = 26.0f;      // screen px
    static constexpr float ROT_OFFSET = 80.0f;         // output px
    static constexpr float STRIP_H = 56.0f;            // px
    static constexpr float TAP_SLOP = 16.0f;           // px
    static constexpr std::int64_t TAP_MAX_MS = 300;
    static constexpr std::int64_t DOUBLE_TAP_MS = 350;
    static constexpr float DOUBLE_TAP_DIST = 80.0f;    // px
    static constexpr float BOTTOM_INSET = 52.0f;       // px
    static constexpr float HINT_MARGIN = 22.0f;        // px
    static constexpr float NUDGE_COARSE = 10.0f;       // output px
    static constexpr float NUDGE_FINE = 1.0f;          // output px
    static constexpr double REPEAT_DELAY = 0.4;        // s
    static constexpr double REPEAT_SEC = 0.06;         // s
    static constexpr float PAD_BTN = 96.0f;            // px
    static constexpr float STRIPE_SPACING = 26.0f;     // screen px
    static constexpr Color STRIPE_COLOR{0.0f, 1.0f, 0.255f, 0.1f};
    // The most points one mask holds: drawing, adding and loading beyond it is refused.
    static constexpr int MAX_POINTS = 64;
    static constexpr const char* BROWSE_HINT = "TAP A MASK TO SELECT \u00B7 2-FINGER PAN/ZOOM \u00B7 2\u00D7TAP FIT";

    RegionEditor();
    ~RegionEditor() override;

    // Keeps the compositor and the effect names; builds the controls (hidden); `save_path` is regions.cfg,
    // `sets_dir` the mask sets' folder.
    void setup(RegionCompositor* compositor, std::vector<std::string> fx_names, std::string clips_folder,
               std::string save_path, std::string sets_dir);
    void set_active(bool on);
    std::string nav_state() const;
    void handle_back();
    GuideState guide_state() const;

    // The regions file (region_editor_file.cpp).
    bool save_now() { return _save(); }
    void load_saved();
    int set_count_of(int n) const;
    bool save_set(int n);
    bool load_set(int n);

    // Public state.
    RegionCompositor* comp = nullptr;
    bool active = false;
    Vec2 cursor_out;
    bool cursor_on = false;
    bool projector_guides = true;
    std::function<OutputXform()> xform_provider;            // none: identity
    std::function<Vec2()> output_size_provider;             // none: the editor's own size
    std::function<std::vector<std::string>()> clip_list_provider;
    std::string clips_dir;
    Storage* storage = nullptr;                             // Clip relative names; none: file names
    std::vector<std::string> effect_names;

    Signal<> closed;
    Signal<bool> deck_chrome;
    Signal<> state_changed;
    Signal<int> warp_region_requested;

    // Read by the host and tests.
    const std::string& hint() const { return _hint_text; }
    int selected() const { return _selected; }
    int marked_vertex() const { return _sel_vert; }
    bool fullscreen() const { return _fullscreen; }
    bool drawing() const { return _drawing; }
    const std::string& tool() const { return _mode; }
    const std::vector<Vec2>& draft() const { return _draft; }
    bool fine() const { return _fine; }
    bool pad_left() const { return _pad_left; }
    // The controls by their label ("ADD", "EDIT", ..., "ESC", "DONE" of the pill, "▲" ...), null when none.
    Button* button(const std::string& name) const;
    J6EditorChrome* chrome_pill() const { return _chrome; }
    Control* picker() const { return _picker; }
    Control* sets_panel() const { return _sets; }
    const std::vector<MaskSegment>& hatch();
    // The press, drag and release of one finger at interface px (what the area's pointer events call).
    void press_at(Vec2 screen);
    void drag_to(Vec2 screen);
    void release_at(Vec2 screen);
    // Once a frame: the nudge repeat.
    void process(double delta_sec) override;
    bool input(const InputEvent& ev) override;

protected:
    bool _pointer(const PointerEvent& ev) override;
    void _layout_children() override;
    void _draw(Canvas& canvas) override;

private:
    struct SnapEntry {
        std::vector<Vec2> points;
        Vec2 offset, scale;
        float rotation = 0;
        Vec2 pivot;
        float geo_scale = 1, geo_rot = 0;
    };

    // Coordinates.
    OutputXform _xform() const;
    Vec2 _to_out(Vec2 screen) const { return _xform().invert(screen); }
    float _radius_out(float screen_r) const;
    Vec2 _out_size() const;
    std::int64_t _now_ms() const;

    // Shaping (region_editor.cpp).
    bool _tool_press(Vec2 p);
    bool _transform_press(Vec2 p);
    void _tap_test(Vec2 screen);
    void _gesture_step();
    void _sync_selection();
    void _select_vert(int i);
    void _set_hint(const std::string& text);

    // Modes, pad and bar (region_editor_modes.cpp).
    void _build_controls();
    Button* _make_button(Control* parent, const std::string& text, const std::string& name);
    void _enter_fullscreen();
    void _leave_fullscreen(bool revert);
    void _restore_snapshot();
    void _on_add();
    void _on_edit();
    void _on_xform();
    void _set_tool(const std::string& m);
    bool _need_selection(const std::string& label);
    void _on_delete();
    void _on_clear();
    void _on_guides();
    void _on_checker();
    void _nudge();
    void _arrow_down(Vec2 dir);
    void _arrow_up();
    void _next_point();
    void _flip_pad();
    void _toggle_fine();
    void _renew_looks();
    void _radio(Button* b, bool on);
    void _show_browse_controls(bool on);
    void _done();

    // Content (region_editor_content.cpp).
    void _on_video();
    void _fill_picker();
    void _pick(int row);
    void _on_next();
    bool _step_one(int i);
    void _on_fx();
    void _renew_fx_label();
    void _on_deck();
    void _on_fit();
    void _on_warp();
    void _on_sets();
    void _renew_sets_rows();
    void _on_set_save(int n);
    void _on_set_load(int n);
    void _on_decoder_limit(int limit);

    // The file (region_editor_file.cpp).
    bool _save();  // false when the regions file was not written
    void _save_guides();

    std::string _mode = "reshape";
    std::string _op;
    bool _edit = false;
    bool _drawing = false;
    std::vector<Vec2> _draft;
    int _selected = -1;
    int _drag_vert = -1;
    int _sel_vert = -1;
    int _sel_vert_mask = -1;
    bool _fine = false;
    bool _pad_left = false;
    Vec2 _nudge_dir;
    double _repeat_wait = 0;
    Vec2 _last;
    Vec2 _pivot;
    float _last_dist = 1.0f;
    float _last_angle = 0.0f;
    bool _fullscreen = false;
    std::vector<SnapEntry> _snap;
    TouchGestures _gest;
    Vec2 _press_screen;
    std::int64_t _press_ms = 0;
    std::int64_t _tap_ms = 0;
    Vec2 _tap_pos;
    int _finger = -1;  // the pointer that pressed, -1 none

    std::string _save_path;
    std::string _sets_dir;
    std::string _hint_text;
    bool _bar_hidden_for_drag = false;

    // Controls.
    std::vector<Button*> _bar;
    std::vector<bool> _bar_gaps_after;  // per bar button: a gap follows it
    Label* _hint = nullptr;
    Button* _b_add_pt = nullptr;
    Button* _b_del_pt = nullptr;
    Button* _b_guides = nullptr;
    Button* _b_checker = nullptr;
    Control* _pad = nullptr;
    Button* _b_point = nullptr;
    Button* _b_step = nullptr;
    std::vector<std::pair<std::string, Button*>> _named;
    PanelContainer* _picker = nullptr;
    ScrollArea* _picker_scroll = nullptr;
    VBox* _picker_rows = nullptr;
    std::vector<std::string> _picker_paths;  // row i + 1's clip path (row 0 is the deck)
    PanelContainer* _sets = nullptr;
    std::vector<Label*> _set_labels;
    J6EditorChrome* _chrome = nullptr;
    bool _dialog_open = false;

    std::vector<MaskSegment> _stripes;
    bool _stripes_dirty = true;
    OutputXform _stripes_xform;  // the transform the hatch was built for: another preview size rebuilds it
};

}  // namespace vxr
