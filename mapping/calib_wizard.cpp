// The calibration wizard's flow: opening and closing, the steps and their buttons, the markers' map, the
// arrival at the surface, the squaring on the wall, the warp's corners and the calibration file.
#include "mapping/calib_wizard.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/config_file.h"
#include "engine/quad_warp.h"
#include "mapping/calib/calib_lines.h"
#include "mapping/calib/calib_wall.h"
#include "platform/gfx/read_back.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// Builds text such as "[(1.0, 2.0), (3.5, 4.0)]" for the log; an empty list gives "[]". A pair too
// long for the buffer is cut, not overrun.
std::string points_text(const std::vector<Vec2d>& pts) {
    std::string s = "[";
    char b[48];
    for (std::size_t i = 0; i < pts.size(); ++i) {
        std::snprintf(b, sizeof b, "%s(%.1f, %.1f)", i ? ", " : "", pts[i].x, pts[i].y);
        s += b;
    }
    return s + "]";
}

std::string vec3_text(Vec3d v) {
    char b[80];
    std::snprintf(b, sizeof b, "(%.3f, %.3f, %.3f)", v.x, v.y, v.z);
    return b;
}

// An exact compare is enough here: _gravity() returns either an empty vector for "no reading" or
// one of unit length, so nothing near zero has to be told apart.
bool is_zero(Vec3d v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

}  // namespace

CalibEditor::CalibEditor(std::string data_dir) : Control("CalibEditor"), _data_dir(std::move(data_dir)) {}

CalibEditor::~CalibEditor() = default;

// Keeps a plain pointer to the warp without owning it, so the warp has to outlive the wizard or at
// least its use. The wizard stays hidden and lets input through until set_active(true).
void CalibEditor::setup(QuadWarp& quad) {
    _quad = &quad;
    set_anchors_preset(Preset::FULL_RECT);
    set_visible(false);
    set_mouse_filter(MouseFilter::IGNORE);
    _build_screen();
}

void CalibEditor::process(double delta_sec) {
    Control::process(delta_sec);
    // Waiting sequences resume from this tick, on the caller's thread; without it a started run
    // would stay at its first wait with _busy still set.
    _runner.tick(delta_sec);
}

// ---------------------------------------------------------------------------------------------------------
// Small rules.

std::optional<Image> CalibEditor::_grab() {
    if (!camera_texture_provider) return std::nullopt;
    std::shared_ptr<Texture> t = camera_texture_provider();
    if (!t) return std::nullopt;
    Image im = frame_reader ? frame_reader(*t) : read_back(*t);
    if (im.empty()) return std::nullopt;
    // A fully transparent centre: the camera has not delivered a frame yet.
    if (im.pixel(im.width / 2, im.height / 2)[3] == 0) return std::nullopt;
    return im;
}

// Down as a unit vector in camera axes: (0, 9.81, 0) becomes (0, 1, 0). An unset provider or a
// length that is tiny, infinite or NaN gives the zero vector, which the callers read as "no
// gravity". The negated compare is what catches NaN.
Vec3d CalibEditor::_gravity() const {
    if (!gravity_provider) return {};
    const Vec3d g = gravity_provider();
    const double l = length(g);
    if (!(l > 0.001) || !std::isfinite(l)) return {};
    return g / l;
}

Vec2d CalibEditor::_out_size() const {
    if (!output_size_provider) return {1920.0, 1080.0};
    const Vec2 s = output_size_provider();
    return {s.x, s.y};
}

// Turns the relative focal length into pixels of the current picture: 0.75 with a 1920 x 1080
// picture passes 1440 to focal_for. An unknown focal length passes 0.
double CalibEditor::_focal() const {
    const double long_side = std::max(_cam_size.x, _cam_size.y);
    return CalibWall::focal_for(_cam_size, focal_per_width * long_side);
}

// Invalidates whatever sequence is under way. Raising _run makes _stale() true for the number that
// sequence holds, so it returns at its next check after a wait. The exposure is handed back only
// if a run was busy.
void CalibEditor::_cancel_busy() {
    if (_busy) exposure_requested.emit(0.0);
    ++_run;
    _busy = false;
}

void CalibEditor::_set_step(Step s) {
    _step = s;
    step_changed.emit(static_cast<int>(s));
}

// ---------------------------------------------------------------------------------------------------------
// Opening, closing, LIVE.

void CalibEditor::set_active(bool on) {
    if (on) {
        _active = true;
        set_visible(true);
        set_mouse_filter(MouseFilter::STOP);
        _drop_hold();
        _cancel_busy();
        if (_quad) {
            // Taken before anything can move the corners; ESC and abort() restore this state.
            _snap = _quad->capture_state();
            _snap_taken = true;
        }
        _applied = false;
        _go_live();
        return;
    }
    _active = false;
    set_visible(false);
    set_mouse_filter(MouseFilter::IGNORE);
    // Closing ends a held point and the running sequence first, then drops the stills, points and
    // maps those could still be using. _applied is left alone.
    _drop_hold();
    _cancel_busy();
    _arriving = false;
    _still = {};
    _still_tex.reset();
    _flood = {};
    _flood_tex.reset();
    _markers.clear();
    _markers_auto = false;
    _surface.clear();
    _wall.clear();
    _cam_to_out.reset();
    _out_to_cam.reset();
}

// Starts over with live picture: everything derived from the old still goes, including
// _wall_reason, so the search for level lines may be tried again on the next one. Corners already
// set on the warp stay as they are.
void CalibEditor::_go_live() {
    _cancel_busy();
    _note.clear();
    _auto_info.clear();
    _auto_placed = false;
    _still = {};
    _still_tex.reset();
    _lines_info.clear();
    _wall_reason.clear();
    _arriving = false;
    _verdict.clear();
    _local.reset();
    _anchor.clear();
    _flood = {};
    _flood_tex.reset();
    _markers.clear();
    _markers_auto = false;
    _surface.clear();
    _wall.clear();
    _wall_square = false;
    _frozen_g = {};
    _cam_to_out.reset();
    _out_to_cam.reset();
    pattern_requested.emit(static_cast<int>(CalibPattern::Mode::ALL), 0);
    _set_step(Step::LIVE);
    // With no texture yet, _cam_size keeps its former value, so the layout still has a size to
    // work with.
    if (camera_texture_provider) {
        if (std::shared_ptr<Texture> t = camera_texture_provider(); t && t->width() > 0)
            _cam_size = {static_cast<double>(t->width()), static_cast<double>(t->height())};
    }
    _layout();
    _render();
}

// Both ways out deactivate the wizard before closed is emitted, so a handler already sees active()
// as false. A revert reports false even if corners had been set, since they were just put back.
void CalibEditor::_close(bool revert) {
    if (!_active) return;
    if (revert) {
        if (_snap_taken && _quad) _quad->restore_state(_snap);
        set_active(false);
        closed.emit(false);
        return;
    }
    const bool applied = _applied;
    set_active(false);
    closed.emit(applied);
}

void CalibEditor::abort() {
    if (_active) _close(true);
}

// Back counts as DONE and keeps the corners; only ESC and abort() undo them.
void CalibEditor::handle_back() { press_done(); }

void CalibEditor::press_esc() { _close(true); }

void CalibEditor::press_done() {
    if (!_active) return;
    _close(false);
}

// ---------------------------------------------------------------------------------------------------------
// The buttons.

void CalibEditor::press_freeze() {
    if (!_active || _busy) return;
    // Past LIVE the same button throws the still away and returns to the live camera.
    if (_step != Step::LIVE) {
        _go_live();
        return;
    }
    std::optional<Image> frame = _grab();
    if (!frame) {
        _note = "THE CAMERA HAS NO PICTURE YET \u2014 WAIT, THEN FREEZE AGAIN";
        _render();
        return;
    }
    _note.clear();
    _still = std::move(*frame);
    _still_dirty = true;
    // Gravity is read together with the still because the phone may be moved afterwards; the wall
    // is later solved from this picture and needs the down direction that belonged to it.
    _frozen_g = _gravity();
    _cam_size = {static_cast<double>(_still.width), static_cast<double>(_still.height)};
    _layout();
    _set_step(Step::MARKERS);
    _render();
}

void CalibEditor::press_auto() {
    if (!_active || _busy) return;
    switch (_step) {
        case Step::LIVE: _runner.start(_auto_run()); return;
        case Step::MARKERS: return;
        case Step::SURFACE:
            if (!_cam_to_out) return;
            // AUTO switches between two placements: a rectangle already square on the wall goes
            // back to the one square to the camera, otherwise the wall squaring starts.
            if (_wall_square && _auto_placed) {
                _place_from_here();
                return;
            }
            _runner.start(_wall_squaring());
            return;
        // Leaves the tapped lines in _wall, so a further AUTO at SURFACE can use them through
        // _wall_squaring().
        case Step::WALL:
            _note.clear();
            _set_step(Step::SURFACE);
            _render();
            return;
    }
}

void CalibEditor::press_next() {
    if (!_active || _busy) return;
    switch (_step) {
        case Step::LIVE: return;
        case Step::MARKERS:
            if (_cam_to_out) _runner.start(_next_from_markers());
            return;
        case Step::SURFACE:
            _note.clear();
            _set_step(_wall_square && _auto_placed ? Step::WALL : Step::MARKERS);
            _render();
            return;
        case Step::WALL:
            // Four points are two level lines, and gravity supplies the plumb. On success
            // _apply_wall() moves on to SURFACE; on failure the step stays and the render shows
            // its note.
            if (_wall.size() >= 4 && !is_zero(_frozen_g)) _apply_wall(true);
            _render();
            return;
    }
}

void CalibEditor::press_undo() {
    if (!_active || _busy) return;
    switch (_step) {
        case Step::MARKERS:
            if (_markers.empty()) return;
            _markers.pop_back();
            // With this flag still set, _solve_markers() would return early and keep AUTO's map,
            // although the markers no longer match it.
            _markers_auto = false;
            break;
        case Step::SURFACE:
            if (_surface.empty()) return;
            _surface.pop_back();
            _auto_placed = false;
            break;
        case Step::WALL:
            if (_wall.empty()) return;
            _wall.pop_back();
            // The text described lines found in the picture and no longer fits once a point is
            // gone.
            _lines_info.clear();
            break;
        case Step::LIVE: return;
    }
    _points_changed();
}

// ---------------------------------------------------------------------------------------------------------
// Markers, surface, wall.

void CalibEditor::_solve_markers() {
    if (_markers_auto) return;  // AUTO's map stays
    _cam_to_out.reset();
    _out_to_cam.reset();
    if (_markers.size() != POINTS) return;
    _cam_to_out = CalibHomography::solve(_markers, CalibPattern::marker_points(_out_size()));
    if (_cam_to_out) _out_to_cam = _cam_to_out->inverse();
    if (!_cam_to_out || !_out_to_cam) {
        _cam_to_out.reset();
        _out_to_cam.reset();
        _note = "THOSE 4 POINTS DO NOT MAKE A USABLE QUAD \u2014 UNDO AND RETAP";
    }
}

// Places the rectangle that is square as the camera sees it and forgets the squaring on the wall.
// _local must go too: _apply_surface() prefers it to _cam_to_out and would send the new corners
// through a correction made for another rectangle.
void CalibEditor::_place_from_here() {
    _surface = calib::auto_surface(_out_to_cam, _out_size());
    _wall_square = false;
    _local.reset();
    _verdict.clear();
    _auto_placed = _surface.size() == POINTS;
    if (_auto_placed) log_line("calib", "auto surface (camera px): %s", points_text(_surface).c_str());
    // During an arrival the step is not SURFACE yet, so the corners go straight to the warp.
    if (_arriving) _apply_surface();
    else _points_changed();
}

// Squares the surface on the wall. In _wall, points 0 to 3 are the two level lines and 4 to 7 the
// two plumb ones; the plumb comes from gravity or from those taps, never both. Until a rectangle
// is found only _note changes, so a failure leaves the former surface in place.
bool CalibEditor::_apply_wall(bool with_gravity) {
    if (!_out_to_cam || _wall.size() < 4) return false;
    const std::vector<Vec2d> level(_wall.begin(), _wall.begin() + 4);
    std::vector<Vec2d> plumb;
    if (!with_gravity) plumb.assign(_wall.begin() + 4, _wall.end());
    std::optional<CalibWall> wall =
        CalibWall::solve(level, plumb, with_gravity ? _frozen_g : Vec3d{}, _cam_size, _focal());
    if (!wall) {
        _note = "THOSE LINES DO NOT GIVE A LEVEL AND A PLUMB \u2014 UNDO AND TAP THEM AGAIN";
        return false;
    }
    const Vec2d out = _out_size();
    std::vector<Vec2d> rect = wall->surface(_out_to_cam, out);
    if (rect.size() != POINTS) {
        _note = "NO RECTANGLE FITS ON THAT WALL \u2014 CHECK THE LINES";
        return false;
    }
    log_line("calib", "wall: plumb from %s (gravity %s), level/plumb %.1f deg off square, keystone on the wall %.2fx",
             with_gravity ? "gravity" : "taps", vec3_text(_frozen_g).c_str(), wall->skew_deg,
             wall->keystone(_out_to_cam, out));
    // Only a log entry comparing the tapped plumb with gravity. The absolute value ignores which
    // way each vector points, and the clamp keeps rounding from pushing acos out of its range; a
    // dot product of 0.9998 reads as about 1.15 degrees.
    if (!with_gravity && !is_zero(_frozen_g)) {
        if (std::optional<CalibWall> by_g = CalibWall::solve(level, {}, _frozen_g, _cam_size, _focal())) {
            const double c = std::clamp(std::fabs(dot(by_g->down, wall->down)), 0.0, 1.0);
            log_line("calib", "wall: gravity plumb is %.2f deg from the tapped plumb", std::acos(c) * 180.0 / M_PI);
        }
    }
    // Plumb taps that were not used are dropped, so the lines kept are the ones the surface came
    // from.
    if (with_gravity && _wall.size() > 4) _wall.resize(4);
    _surface = std::move(rect);
    _auto_placed = true;
    _wall_square = true;
    _local.reset();
    _verdict.clear();
    _note.clear();
    if (_arriving) {
        _apply_surface();
    } else {
        _set_step(Step::SURFACE);
        _points_changed();
    }
    return true;
}

// Hands over to tapping from an empty list. Callers pass _wall_reason itself by reference, so that
// member must not be cleared here before the note is built.
void CalibEditor::_manual_lines(const std::string& reason) {
    _wall.clear();
    _lines_info.clear();
    _set_step(Step::WALL);
    _note = reason + (reason == CalibLines::NO_GRAVITY ? " (WAS THE PHONE UPRIGHT?)" : "") +
            " \u2014 LEVEL 1 OF 2: TAP 2 POINTS, FAR APART, ON A LINE THAT IS LEVEL ON THE WALL";
    _render();
}

// Maps the surface's corners to output pixels and sets them on the warp. If a corner cannot be
// mapped, it returns before touching the warp, which keeps its former corners.
void CalibEditor::_apply_surface() {
    if (_surface.size() != POINTS || !_cam_to_out || !_quad) return;
    const std::vector<Vec2d> corners = calib::surface_to_corners(_local ? _local : _cam_to_out, _surface);
    if (corners.size() != POINTS) {
        _note = "A CORNER IS OUTSIDE WHAT THE CALIBRATION CAN REACH \u2014 MOVE IT";
        return;
    }
    for (int i = 0; i < POINTS; ++i)
        _quad->set_corner(i, Vec2{static_cast<float>(corners[i].x), static_cast<float>(corners[i].y)});
    _applied = true;
    const Vec2d out = _out_size();
    // The corners are already set; this only warns. Two pixels of slack absorb small overshoots:
    // on a 1920 wide output x = 1921.5 passes and x = 1923 gives the note.
    for (const Vec2d& c : corners) {
        if (c.x < -2.0 || c.y < -2.0 || c.x > out.x + 2.0 || c.y > out.y + 2.0) {
            _note = "THE SURFACE REACHES PAST THE PROJECTOR'S FRAME \u2014 IT WILL BE CROPPED THERE";
            break;
        }
    }
}

void CalibEditor::_write_calibration() const {
    if (!_cam_to_out) return;
    SectionedConfigFile f;
    _cam_to_out->save_to(f, SECTION);
    f.set(SECTION, "cam_size", _cam_size);
    f.set(SECTION, "out_size", _out_size());
    f.set(SECTION, "markers_cam", _markers);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    f.set(SECTION, "unix_time", static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
    // A failed write is not reported to the performer; the log says it.
    if (!f.save(_data_dir + "/" + SAVE_PATH)) log_line("calib", "could not write %s", SAVE_PATH);
}

// ---------------------------------------------------------------------------------------------------------
// The sequences.

CalibTask CalibEditor::_next_from_markers() {
    _write_calibration();
    if (_surface.empty()) {
        co_await _arrival();
        co_return;
    }
    _set_step(Step::SURFACE);
    _apply_surface();
    _render();
}

// First places the camera-square rectangle, so there is a result whatever follows, then tries to
// square it on the wall and, for AUTO's markers with a real projector, checks it there. _arriving
// keeps the helpers from changing the step midway.
CalibTask CalibEditor::_arrival() {
    const int run = ++_run;
    _busy = true;
    _arriving = true;
    _place_from_here();
    // The missing gravity is remembered, so a later AUTO at SURFACE goes to the manual lines
    // without searching.
    if (is_zero(_frozen_g)) {
        _wall_reason = CalibLines::NO_GRAVITY;
    } else if (_wall_reason.empty() && _surface.size() == POINTS) {
        bool found = false;
        co_await _level_search(run, &found);
        // A stale run leaves without tidying up: whoever raised _run has taken over _busy and the
        // rest, and writing here would disturb the newer state.
        if (_stale(run)) co_return;
    }
    if (_markers_auto && _surface.size() == POINTS && !dry_run) {
        co_await _check_on_wall(run);
        if (_stale(run)) co_return;
    }
    _arriving = false;
    _busy = false;
    // Cleared before _apply_surface(), not after, so that a warning about an unreachable or
    // cropped corner survives to the render.
    _note.clear();
    _set_step(Step::SURFACE);
    _apply_surface();
    _render();
}

// Tries the cheapest source first: lines already in _wall, then a search of the still, then
// tapping by hand. Eight points use the tapped plumb; four to seven use the first four and
// gravity. If those lines fail, it goes on to the next source.
CalibTask CalibEditor::_wall_squaring() {
    if (_wall.size() >= 4 && (_wall.size() == WALL_POINTS || !is_zero(_frozen_g))) {
        if (_apply_wall(_wall.size() != WALL_POINTS)) co_return;
    }
    if (is_zero(_frozen_g)) _wall_reason = CalibLines::NO_GRAVITY;
    // A reason from an earlier failure lasts until the wizard goes live again, so the same still
    // is not searched twice.
    if (!_wall_reason.empty()) {
        _manual_lines(_wall_reason);
        co_return;
    }
    const int run = ++_run;
    _busy = true;
    bool found = false;
    co_await _level_search(run, &found);
    if (_stale(run)) co_return;
    // Released before _manual_lines(), since the buttons ignore presses while _busy is set and the
    // user has to tap now.
    _busy = false;
    _render();
    if (!found) _manual_lines(_wall_reason);
}

// Looks for level lines in the still and applies them with gravity. The outcome goes through
// `found`, which points into the awaiting sequence; on failure _wall_reason holds the cause.
CalibTask CalibEditor::_level_search(int run, bool* found) {
    *found = false;
    _note = "LOOKING FOR LEVEL LINES IN THE PICTURE, TO SQUARE IT ON THE WALL";
    _render();
    // The search below blocks the thread, so two frames are let through first to get the note on
    // screen.
    co_await _runner.wait_frames(2);
    if (_stale(run)) co_return;
    std::vector<Vec2d> frame;
    // The outline of the projector's picture in camera pixels, for the search. One corner that
    // maps to infinity makes the outline useless, so it is emptied as a whole.
    if (_out_to_cam) {
        for (Vec2d c : calib::frame_corners(_out_size())) frame.push_back(_out_to_cam->apply(c));
        for (const Vec2d& p : frame)
            if (!is_finite(p)) {
                frame.clear();
                break;
            }
    }
    const double focal = _focal();
    const auto t0 = std::chrono::steady_clock::now();
    LevelLines r = CalibLines::find(_still, _frozen_g, focal, _cam_size / 2.0, frame);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    char result[160];
    if (r.ok) std::snprintf(result, sizeof result, "%d level edges, %d other%s%s", r.found, r.other,
                            r.synthesized ? ", synthesised" : "", r.ambiguous ? ", ambiguous" : "");
    else std::snprintf(result, sizeof result, "%s", r.reason.c_str());
    log_line("calib", "wall: lines in %d ms (focal %.0f px%s) -> %s", static_cast<int>(ms), focal,
             focal_per_width > 0.0 ? "" : ", an estimate", result);
    if (r.ok) {
        _wall = r.level;
        if (r.synthesized) {
            _lines_info = "LEVEL FROM THE ROOM";
        } else {
            char b[48];
            std::snprintf(b, sizeof b, "%d LEVEL EDGES", r.found);
            _lines_info = b;
        }
        if (r.ambiguous) _lines_info += " \u2014 CHECK LINES";
        if (_apply_wall(true)) {
            *found = true;
            co_return;
        }
        // The note _apply_wall() left becomes the reason, and must be copied before the note is
        // cleared at the end. The lines are dropped too, or _wall_squaring() would try the same
        // ones again.
        _wall_reason = _note;
        _wall.clear();
        _lines_info.clear();
    } else {
        _wall_reason = r.reason;
    }
    _note.clear();
}

}  // namespace vxr
