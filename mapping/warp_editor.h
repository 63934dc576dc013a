#pragma once
// WarpEditor: the full-screen touch editor of a projection warp, laid over the preview of the output.
// It edits one WarpSurface at a time: the output warp's (with six slots in warp.cfg, the test grid and
// the camera request) or one region's of the region compositor, whose picture it can also place inside
// that warp (content mode: offset, scale, rotation, pivot and fit, by finger, pinch, pad or typed
// numbers). Points are dragged on the preview (several fingers may each hold one), nudged with the pad
// (press and hold repeats) or typed into the corner panel. The surface lives in output px; the host's
// xform_provider maps output px to the editor's (interface) px.
// Does not: open or close itself (the host does, and reacts to `closed`), draw the test grid (the host's
// GridOverlay follows grid_toggled), save anything but the slots. Main thread; per-frame work only while an
// arrow is held.
//
//   auto* warp_ed = chrome_layer->make<WarpEditor>(data_dir + "/warp.cfg");
//   warp_ed->xform_provider = [&] { return output_to_screen(); };
//   warp_ed->output_size_provider = [&] { return output_size(); };
//   warp_ed->setup(quad_warp);
//   warp_ed->set_active(true);
#include <array>
#include <functional>
#include <map>
#include <string>

#include "engine/region_compositor.h"
#include "mapping/warp_slot_file.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "ui/touch_gestures.h"

namespace vxr {

class J6EditorChrome;
class QuadWarp;
class WarpSurface;

class WarpEditor : public Control {
public:
    static constexpr int SLOT_COUNT = WarpSlotFile::SLOT_COUNT;
    static constexpr float GRAB_RADIUS = 150.0f;  // screen px, upper bound of the grab radius
    static constexpr float MIN_GRAB = 44.0f;      // screen px, lower bound
    static constexpr float STRIP_H = 56.0f;       // screen px: the bar and the pad's STEP button
    static constexpr std::array<const char*, 4> CORNER_NAMES = {"TL", "TR", "BR", "BL"};
    static constexpr float NUDGE_COARSE = 10.0f;  // output px
    static constexpr float NUDGE_FINE = 1.0f;     // output px
    static constexpr float ROT_COARSE = 1.0f;     // degrees
    static constexpr float ROT_FINE = 0.1f;       // degrees
    static constexpr std::array<const char*, 3> PAD_TARGET_NAMES = {"MOVE", "SCALE", "ROT"};
    static constexpr double REPEAT_DELAY = 0.4;  // s before a held arrow repeats
    static constexpr double REPEAT_SEC = 0.06;   // s between later repeats
    static constexpr float PAD_BTN = 96.0f;      // screen px, side of a pad cell
    static constexpr int LINE_SAMPLES = 8;       // samples per grid cell of a traced grid line
    static constexpr std::array<ContentFit, 2> FIT_CYCLE = {ContentFit::MANUAL, ContentFit::FULL_FRAME};

    enum class PadTarget : std::uint8_t { MOVE, SCALE, ROT };
    enum class Bar : std::uint8_t { SLOT, SAVE, LOAD, RESET, CONTENT, FIT, MODE, DENSITY, NUM, GRID, CAM };
    enum class Pad : std::uint8_t { SIDE, UP, LEFT, CENTRE, RIGHT, DOWN, STEP };
    static constexpr std::array<const char*, 7> CONTENT_KEYS = {"mx", "my", "sx", "sy", "rot", "px", "py"};

    explicit WarpEditor(std::string slot_file_path);

    // Builds the bar, hint, pad, panels and ESC/DONE chrome, and targets `target`'s warp.
    void setup(QuadWarp& target);
    void target_global(QuadWarp& q);
    // `index` must name an existing region (the host checks).
    void target_region(RegionCompositor& comp, int index);
    void set_active(bool on);
    bool active() const { return _active; }
    int current_slot() const { return _slot; }
    bool save_slot(int slot);  // false when the file could not be written
    bool load_slot(int slot);
    // The GRID flag and look, without a signal.
    void show_grid(bool on);
    // Back: a number panel open is closed (both), else as DONE.
    void handle_back();

    std::function<Transform2D()> xform_provider;  // output px -> editor px; unset: identity
    std::function<Vec2()> output_size_provider;   // unset: the editor's own size

    Signal<> closed;
    Signal<int> slot_changed;
    Signal<bool> grid_toggled;
    Signal<> state_changed;
    Signal<> camera_requested;

    // State, for the host and tests.
    WarpSurface* surface() const { return _surface; }
    bool editing_region() const { return _comp != nullptr; }
    int region_index() const { return _region; }
    bool content_mode() const { return _content_mode; }
    bool grid_on() const { return _grid; }
    bool fine() const { return _fine; }
    bool pad_on_left() const { return _pad_left; }
    PadTarget pad_target() const { return _pad_target; }
    int selected() const { return _selected; }
    int grab_count() const { return static_cast<int>(_grabs.size()); }
    Button* bar_button(Bar b) const { return _bar_buttons[static_cast<std::size_t>(b)]; }
    Button* pad_button(Pad p) const { return _pad_buttons[static_cast<std::size_t>(p)]; }
    Label* hint() const { return _hint; }
    Control* corner_panel() const { return _corner_panel; }
    Control* content_panel() const { return _content_panel; }
    // Corner panel: row 0 is the selected interior point, rows 1..4 the corners TL, TR, BR, BL; axis 0 x, 1 y.
    TextField* corner_field(int row, int axis) const;
    TextField* content_field(int key) const;  // index into CONTENT_KEYS
    J6EditorChrome* chrome() const { return _chrome; }
    Vec2 output_size() const;
    Transform2D xform() const;
    std::string point_name(int idx) const;
    void select_point(int idx);

    bool input(const InputEvent& ev) override;
    void process(double delta_sec) override;

protected:
    bool _pointer(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;
    void _draw(Canvas& canvas) override;

private:
    void _retarget();
    void _changed();  // the change callback
    void _clamp_selection();
    void _sync_buttons();
    void _layout();
    void _refresh_panels();
    void _set_hint(const std::string& text);
    void _close(bool revert);
    void _drop_input();

    Vec2 _to_output(Vec2 screen) const;
    float _grab_radius() const;
    int _nearest_point(Vec2 screen) const;
    int _corner_index(int corner) const;

    void _on_slot();
    void _on_save();
    void _on_load();
    void _on_reset();
    void _on_content();
    void _on_fit();
    void _on_mode();
    void _on_density();
    void _on_num();
    void _on_grid();
    void _on_side();
    void _on_centre();
    void _on_step();
    void _hold(Vec2 dir);
    void _release_hold();
    void _nudge();
    void _move_content(Vec2 d);
    void _submit_corner_row(int row);
    void _submit_content();

    std::string _slot_path;
    QuadWarp* _global = nullptr;
    WarpSurface* _surface = nullptr;
    std::function<void()> _rebuild;
    bool _slots = true;
    Rect2 _bounds;
    RegionCompositor* _comp = nullptr;
    int _region = -1;
    bool _content_mode = false;
    PadTarget _pad_target = PadTarget::MOVE;

    bool _active = false;
    bool _built = false;
    std::map<int, int> _grabs;          // pointer -> point index
    std::map<int, Vec2> _grab_offsets;  // pointer -> point minus pointer, output px
    bool _pan = false;
    int _pan_pointer = -1;
    Vec2 _pan_last;
    TouchGestures _gestures;
    int _selected = 0;
    bool _fine = false;
    bool _grid = false;
    bool _pad_left = false;
    Vec2 _held;  // zero: no arrow held
    double _repeat = 0;
    WarpState _snap_warp;
    ContentState _snap_content;
    int _slot = 1;
    WarpSlotFile::Load _last_load = WarpSlotFile::Load::EMPTY;

    HBox* _bar = nullptr;
    std::array<Button*, 11> _bar_buttons{};
    Label* _hint = nullptr;
    Control* _pad = nullptr;
    std::array<Button*, 7> _pad_buttons{};
    PanelContainer* _corner_panel = nullptr;
    HBox* _corner_rows[5] = {};
    Button* _corner_name0 = nullptr;
    std::array<std::array<TextField*, 2>, 5> _corner_fields{};
    PanelContainer* _content_panel = nullptr;
    std::array<TextField*, 7> _content_fields{};
    J6EditorChrome* _chrome = nullptr;
};

}  // namespace vxr
