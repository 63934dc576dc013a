#pragma once
// CalibEditor: the camera calibration wizard (the "camera keystone"). The phone's camera watches patterns
// the projector shows; the wizard finds where the projector's picture lands in the camera picture, places a
// rectangle there (square as the camera sees it, or square on the wall), checks the result on the wall and
// sets the four corners of the global output warp so the picture fills that rectangle. Beside the
// automatic road (AUTO) runs a manual one: freeze a still, tap the four markers, drag the surface's
// corners, tap level and plumb lines.
// Steps: LIVE (live camera, markers projected), MARKERS (a still; the marker centres), SURFACE (the
// surface's corners), WALL (level and plumb lines).
// Does: the flow, the capture runs (calib_wizard_runs.cpp), the screen with its strip, hint, overlay,
// magnifier and point editing (calib_screen.cpp), calibration.cfg at NEXT from MARKERS, debug captures
// into calib_dump when that folder exists.
// Does not: draw the patterns (it asks through pattern_requested / spots_requested and the host shows
// them on the output), move the camera's exposure (it asks; the host decides), or choose the deck's
// source (the host follows step_changed). Main thread; process() once a frame drives its sequences.
//
//   auto* wiz = chrome->make<CalibEditor>(data_dir);
//   wiz->camera_texture_provider = [&] { return camera.texture(); };
//   wiz->setup(quad_warp);
//   wiz->closed.connect([&](bool applied) { ... });
//   wiz->set_active(true);
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/warp_surface.h"
#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_homography.h"
#include "mapping/calib/calib_pattern.h"
#include "mapping/calib_wizard_task.h"
#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"

namespace vxr {

class QuadWarp;

class CalibEditor : public Control {
public:
    enum class Step { LIVE = 0, MARKERS = 1, SURFACE = 2, WALL = 3 };

    static constexpr int POINTS = 4;
    static constexpr int WALL_POINTS = 8;
    static constexpr int MOVE_CHECK_DISC = 4;
    static constexpr double MOVE_TOL = 4.0;      // camera px
    static constexpr double CHECK_INSET = 0.1;   // relative
    static constexpr double CHECK_OK = 1.5;      // camera px
    static constexpr double CHECK_MAX = 30.0;    // camera px
    static constexpr double CHECK_MATCH = 45.0;  // camera px
    static constexpr int AUTO_TRIES = 3;
    static constexpr double AUTO_EV = -2.0;
    static constexpr int AUTO_ALTERNATIVES = 3;
    static constexpr double SHOWN_WAIT_SEC = 5.0;  // longest wait for a frame taken after a pattern showed
    static constexpr double MAX_LAG_SEC = 0.5;     // the most light-to-frame lag the runs learn
    static constexpr const char* SAVE_PATH = "calibration.cfg";
    static constexpr const char* SECTION = "calibration";
    static constexpr const char* DUMP_DIR = "calib_dump";
    static constexpr std::array<const char*, 4> CORNER_NAMES = {"TOP-LEFT", "TOP-RIGHT", "BOTTOM-RIGHT",
                                                                "BOTTOM-LEFT"};
    // The screen.
    static constexpr float HINT_H = 44.0f;           // screen px
    static constexpr float STRIP_H = 56.0f;          // screen px
    static constexpr float GRAB_RADIUS = 70.0f;      // screen px
    static constexpr float WALL_GRAB_RADIUS = 30.0f; // screen px
    static constexpr double LOUPE_SRC = 72.0;        // camera px
    static constexpr float LOUPE_SIZE = 230.0f;      // screen px
    static constexpr float LOUPE_GAP = 150.0f;       // screen px
    static constexpr int NO_POINTER = -2;
    static constexpr std::array<const char*, 4> CORNER_TAGS = {"TL", "TR", "BR", "BL"};
    enum class Btn { ESC = 0, AUTO = 1, FREEZE = 2, UNDO = 3, NEXT = 4, DONE = 5 };

    // `data_dir`: where calibration.cfg is written and calib_dump is looked for.
    explicit CalibEditor(std::string data_dir);
    ~CalibEditor() override;

    // Host-set.
    std::function<std::shared_ptr<Texture>()> camera_texture_provider;  // unset or null: no picture
    std::function<Vec2()> output_size_provider;                         // unset: 1920 x 1080
    std::function<Vec3d()> gravity_provider;  // down in camera axes; zero or unset: no reading
    std::function<int()> heat_provider;       // the thermal status 0..6; unset: never hot
    // How a camera picture is read into memory; unset: a read-back of the texture.
    std::function<Image(const Texture&)> frame_reader;
    // The capture time (usec) of the picture camera_texture_provider's texture holds; unset or negative:
    // not known. With pattern_shown_provider it keeps a frame taken before a pattern was on the output
    // from counting for that pattern.
    std::function<std::int64_t()> camera_frame_time_provider;
    // When the output first showed the pattern or spots last asked for (usec, the camera's clock);
    // negative: not shown yet; unset: not known.
    std::function<std::int64_t()> pattern_shown_provider;
    bool dry_run = true;           // no picture reaches a projector: no check on the wall
    double focal_per_width = 0.0;  // lens focal length over the frame's long side; 0: unknown
    double settle_sec = 0.5;

    void setup(QuadWarp& quad);
    void set_active(bool on);
    bool active() const { return _active; }
    Step step() const { return _step; }
    void abort();
    void handle_back();
    void refresh_hint();

    // The strip's buttons, as pressed.
    void press_esc();
    void press_auto();
    void press_freeze();
    void press_undo();
    void press_next();
    void press_done();

    Signal<bool> closed;                          // applied: the corners were set
    Signal<int> step_changed;                     // also to the same step
    Signal<int, int> pattern_requested;           // CalibPattern::Mode, grid disc for SOLO
    Signal<std::vector<Vec2d>> spots_requested;   // output px
    Signal<double> exposure_requested;            // EV from the user's setting; 0: back to it

    // State, for the host, the screen and tests.
    bool busy() const { return _busy; }
    bool applied() const { return _applied; }
    const std::string& note() const { return _note; }
    const std::string& verdict() const { return _verdict; }
    const std::string& wall_reason() const { return _wall_reason; }
    const std::vector<Vec2d>& markers() const { return _markers; }
    const std::vector<Vec2d>& surface() const { return _surface; }
    bool wall_square() const { return _wall_square; }
    const std::optional<CalibHomography>& cam_to_out() const { return _cam_to_out; }
    const std::optional<CalibHomography>& out_to_cam() const { return _out_to_cam; }
    Vec2d camera_size() const { return _cam_size; }
    // The last AUTO's best candidate per grid disc (camera px; ok ones only), as the fit got them.
    const std::vector<std::pair<int, Vec2d>>& auto_points() const { return _auto_points; }
    Label* hint() const { return _hint; }
    Button* button(Btn b) const { return _buttons[static_cast<std::size_t>(b)]; }
    // The image rectangle (screen px) and the camera <-> screen mapping of the screen.
    Rect2d image_rect() const;
    Vec2 to_screen(Vec2d cam) const;
    Vec2d to_camera(Vec2 screen) const;
    // The magnifier's centre while a point is held over a still; nullopt otherwise.
    std::optional<Vec2> loupe_centre() const;

    void process(double delta_sec) override;

protected:
    bool _pointer(const PointerEvent& ev) override;
    void _pointer_cancelled(int pointer) override;
    void _draw(Canvas& canvas) override;
    void _resized() override;

private:
    // Flow (calib_wizard.cpp).
    std::optional<Image> _grab();
    Vec3d _gravity() const;
    Vec2d _out_size() const;
    double _focal() const;
    void _cancel_busy();
    void _go_live();
    void _set_step(Step s);
    void _solve_markers();
    void _place_from_here();
    bool _apply_wall(bool with_gravity);
    void _manual_lines(const std::string& reason);
    void _apply_surface();
    void _write_calibration() const;
    void _close(bool revert);
    bool _stale(int run) const { return run != _run; }
    CalibTask _next_from_markers();
    CalibTask _arrival();
    CalibTask _wall_squaring();
    CalibTask _level_search(int run, bool* found);
    // Capture runs (calib_wizard_runs.cpp).
    CalibTask _auto_run();
    CalibTask _check_on_wall(int run);
    CalibTask _catch_new(const CalibDetect& finder, int run, int disc, std::optional<Image>* out);
    // Frame by frame until the camera's picture was taken after the pattern asked for last was on the
    // output (plus the lag learned), SHOWN_WAIT_SEC at most; with either time unknown, at once.
    CalibTask _until_shown(int run);
    std::optional<Image> _grab_shown();  // none while the picture is older than the pattern
    bool _too_early() const;
    void _learn_lag();
    bool _dumping() const;
    void _dump(const std::string& name, const Image& im) const;
    // Screen (calib_screen.cpp).
    void _build_screen();
    void _layout();
    void _render();
    std::string _hint_text() const;
    std::vector<Vec2d>& _points();
    const std::vector<Vec2d>& _points() const;
    int _capacity() const { return _step == Step::WALL ? WALL_POINTS : POINTS; }
    void _points_changed();
    void _drop_hold();
    std::shared_ptr<Texture> _view_texture();
    const Image* _view_still() const;

    std::string _data_dir;
    QuadWarp* _quad = nullptr;
    CalibRunner _runner;

    bool _active = false;
    Step _step = Step::LIVE;
    WarpState _snap;
    bool _snap_taken = false;
    bool _applied = false;

    Image _still;
    std::shared_ptr<Texture> _still_tex;
    bool _still_dirty = false;
    Image _flood;
    std::shared_ptr<Texture> _flood_tex;
    bool _flood_dirty = false;
    Vec3d _frozen_g;
    Vec2d _cam_size{1920.0, 1080.0};

    bool _busy = false;
    int _run = 0;
    // Light-to-frame lag learned from frames that came after a pattern showed and did not show it yet.
    std::int64_t _lag_usec = 0;

    std::vector<Vec2d> _markers;
    bool _markers_auto = false;
    std::optional<CalibHomography> _cam_to_out;
    std::optional<CalibHomography> _out_to_cam;
    std::vector<Vec2d> _surface;
    bool _auto_placed = false;
    bool _wall_square = false;
    std::vector<Vec2d> _wall;

    std::string _auto_info;
    std::string _lines_info;
    std::string _wall_reason;
    std::string _verdict;
    std::string _note;
    bool _arriving = false;
    std::optional<CalibHomography> _local;
    std::vector<DiscCandidate> _anchor;
    std::vector<std::pair<int, Vec2d>> _auto_points;

    // The screen.
    int _hold_pointer = NO_POINTER;
    int _hold_index = -1;
    Vec2d _hold_offset;
    Label* _hint = nullptr;
    HBox* _strip = nullptr;
    std::array<Button*, 6> _buttons{};
};

}  // namespace vxr
