// The wizard's two camera runs: AUTO (dark, the nine grid discs one by one, dark again, the centre disc
// again as a movement probe, a flood, the markers) and the check on the wall (spots through the new warp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/atomic_file.h"
#include "core/config_file.h"
#include "engine/quad_warp.h"
#include "mapping/calib/calib_grid.h"
#include "mapping/calib/calib_wall.h"
#include "mapping/calib_wizard.h"
#include "platform/gfx/image_codec.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

std::string cand_text(const DiscCandidate& c) {
    char b[160];
    if (c.ok) std::snprintf(b, sizeof b, "(%.2f, %.2f) contrast %d area %d", c.pos.x, c.pos.y, c.contrast, c.area);
    else std::snprintf(b, sizeof b, "%s", c.reason.c_str());
    return b;
}

std::string ints_text(const std::vector<int>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s + "]";
}

std::string fmt1(const char* f, double a) {
    char b[96];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

std::string fmt_i(const char* f, int a) {
    char b[160];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

int whole(double px) { return static_cast<int>(std::lround(px)); }

}  // namespace

// Dumping is on when the DUMP_DIR folder exists under the data folder. The error_code overload
// turns a missing or unreadable path into false instead of an exception.
bool CalibEditor::_dumping() const {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(_data_dir) / DUMP_DIR, ec);
}

void CalibEditor::_dump(const std::string& name, const Image& im) const {
    const std::vector<std::uint8_t> png = encode_png(im);
    if (png.empty()) return;
    const std::string path = (std::filesystem::path(_data_dir) / DUMP_DIR / name).string();
    write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                      ConfigFileMode::KEEP);
}

// Tells whether the newest camera frame may still show the previous pattern. With a pattern shown
// at 5,000,000 µs and a learned lag of 200,000, a frame shot at 5,200,000 is still too early and
// one at 5,200,001 passes. Without both providers, or with a negative shot time, there is nothing
// to compare, so frames are accepted as they come; a negative shown time means keep waiting.
bool CalibEditor::_too_early() const {
    if (!camera_frame_time_provider || !pattern_shown_provider) return false;
    const std::int64_t shot = camera_frame_time_provider();
    if (shot < 0) return false;
    const std::int64_t shown = pattern_shown_provider();
    return shown < 0 || shot <= shown + _lag_usec;
}

// Called for a frame that passed _too_early yet brought no news, so its distance from the pattern
// is a lower bound for the real lag. A frame shot 0.3 s after the pattern and still showing the
// old one raises _lag_usec to 300,000, and later frames must be newer than that. Within a run the
// value does not shrink, and MAX_LAG_SEC caps it.
void CalibEditor::_learn_lag() {
    if (!camera_frame_time_provider || !pattern_shown_provider) return;
    const std::int64_t shot = camera_frame_time_provider(), shown = pattern_shown_provider();
    if (shot < 0 || shown < 0 || shot - shown <= _lag_usec) return;
    _lag_usec = std::min(shot - shown, static_cast<std::int64_t>(MAX_LAG_SEC * 1e6));
    log_line("calib", "auto: the camera lags at least %.2f s behind the output", static_cast<double>(_lag_usec) / 1e6);
}

// Polls once a frame until _too_early clears or SHOWN_WAIT_SEC has passed. A timeout ends it just
// as success does, so callers find out through _grab_shown; it also ends early for a stale run,
// which is why callers test _stale again afterwards.
CalibTask CalibEditor::_until_shown(int run) {
    const double give_up = _runner.now() + SHOWN_WAIT_SEC;
    while (_too_early() && _runner.now() < give_up) {
        co_await _runner.wait_frames(1);
        if (_stale(run)) co_return;
    }
}

// Repeats the test because _until_shown may have given up; in that case an old frame must not pass
// as the new pattern.
std::optional<Image> CalibEditor::_grab_shown() {
    if (_too_early()) return std::nullopt;
    return _grab();
}

// Tries up to AUTO_TRIES times for a frame that the finder sees as different from what it already
// holds. When the tries run out, the last grabbed frame stays in out even though it brought no
// news, and the callers still use it; out is empty when the last try got no frame. The finder must
// already hold its dark frame, and both it and out must outlive the wait.
CalibTask CalibEditor::_catch_new(const CalibDetect& finder, int run, int disc, std::optional<Image>* out) {
    out->reset();
    for (int attempt = 1; attempt <= AUTO_TRIES; ++attempt) {
        co_await _runner.wait_sec(0.7 * settle_sec);
        if (_stale(run)) co_return;
        // A frame taken before the pattern was on the output shows the one before it: it is no try.
        co_await _until_shown(run);
        if (_stale(run)) co_return;
        *out = _grab_shown();
        if (*out && finder.is_news(**out)) co_return;
        // Taken after the pattern showed, yet nothing new: the camera lags at least that much.
        if (*out) _learn_lag();
        // Callers that are not stepping through the grid pass -1 as the disc, which keeps this
        // line out of the log.
        if (disc >= 0) log_line("calib", "auto: disc %d not in the frame yet (try %d)", disc, attempt);
    }
}

// Raising _run makes an earlier sequence stale, so each wait here is followed by a _stale test,
// and a stale run returns at once, leaving _busy and the notes to whoever took over. A failure
// does not return early: it is kept as text while the later steps restore the exposure, show the
// markers again and take the still that marking by hand needs.
CalibTask CalibEditor::_auto_run() {
    const int run = ++_run;
    _busy = true;
    // The lag is learned afresh in each AUTO run; _check_on_wall does not reset it and so starts
    // from what was learned here.
    _lag_usec = 0;
    CalibDetect finder;
    const bool dumping = _dumping();
    std::vector<Image> kept;
    std::string failure;
    const std::string hold = "AUTO \u2014 PHONE STILL, NOTHING MOVING IN THE SHOT \u00B7 ";

    _note = hold + "READING THE WALL";
    _render();
    exposure_requested.emit(AUTO_EV);
    pattern_requested.emit(static_cast<int>(CalibPattern::Mode::DARK), 0);
    // Exposure and pattern change together here, so the wait is twice the usual settling time.
    co_await _runner.wait_sec(2.0 * settle_sec);
    if (_stale(run)) co_return;
    co_await _until_shown(run);
    if (_stale(run)) co_return;
    std::optional<Image> dark = _grab_shown();
    // The dark frame has to go in first: the discs that follow are judged as news against it.
    if (!dark || finder.add_frame(*dark) < 0) failure = "NO CAMERA FRAME";
    else if (dumping) kept.push_back(*dark);

    constexpr int DISCS = CalibPattern::GRID_COLS * CalibPattern::GRID_ROWS;
    // Maps a disc to its frame index inside the finder. A disc without a frame sets failure, so
    // the fit below, which runs without a failure, finds no -1 left in here.
    std::vector<int> frame_of(DISCS, -1);
    if (failure.empty()) {
        for (int i = 0; i < DISCS; ++i) {
            pattern_requested.emit(static_cast<int>(CalibPattern::Mode::SOLO), i);
            char b[64];
            std::snprintf(b, sizeof b, "MARKER %d OF %d", i + 1, DISCS);
            _note = hold + b;
            _render();
            std::optional<Image> frame;
            co_await _catch_new(finder, run, i, &frame);
            if (_stale(run)) co_return;
            const int k = frame ? finder.add_frame(*frame) : -1;
            if (k < 0) {
                failure = "NO CAMERA FRAME";
                break;
            }
            frame_of[i] = k;
            if (dumping) kept.push_back(*frame);
        }
    }

    // A detector of its own, so the repeated disc is compared with the second dark frame alone:
    // dark is its frame 0, the disc its frame 1. Trouble in this block sets no failure; have_probe
    // stays false and the run goes on without the movement test.
    CalibDetect probe;
    bool have_probe = false;
    if (failure.empty()) {
        pattern_requested.emit(static_cast<int>(CalibPattern::Mode::DARK), 0);
        co_await _runner.wait_sec(settle_sec);
        if (_stale(run)) co_return;
        co_await _until_shown(run);
        if (_stale(run)) co_return;
        if (std::optional<Image> dark2 = _grab_shown()) {
            if (finder.add_frame(*dark2) >= 0 && dumping) kept.push_back(*dark2);
            // The movement probe: the centre disc once more, against the second dark frame.
            if (probe.add_frame(*dark2) >= 0) {
                pattern_requested.emit(static_cast<int>(CalibPattern::Mode::SOLO), MOVE_CHECK_DISC);
                std::optional<Image> again;
                co_await _catch_new(probe, run, -1, &again);
                if (_stale(run)) co_return;
                if (again && probe.add_frame(*again) >= 0) {
                    have_probe = true;
                    if (dumping) _dump("check.png", *again);
                }
            }
        }
    }
    // Reached after a failure too, so the exposure set at the start does not outlast the
    // measuring; the flood and the still are taken at 0.0.
    exposure_requested.emit(0.0);

    if (failure.empty()) {
        pattern_requested.emit(static_cast<int>(CalibPattern::Mode::FLOOD), 0);
        co_await _runner.wait_sec(2.0 * settle_sec);
        if (_stale(run)) co_return;
        co_await _until_shown(run);
        if (_stale(run)) co_return;
        // The flood picture is optional: if none comes, _flood keeps its previous content and the
        // run continues.
        if (std::optional<Image> flood = _grab_shown()) {
            _flood = std::move(*flood);
            _flood_dirty = true;
        }
    }

    pattern_requested.emit(static_cast<int>(CalibPattern::Mode::ALL), 0);
    _note = "AUTO \u2014 WORKING OUT WHERE THEY LANDED";
    _render();
    co_await _runner.wait_sec(1.5 * settle_sec);
    if (_stale(run)) co_return;
    co_await _until_shown(run);
    if (_stale(run)) co_return;
    std::optional<Image> still = _grab_shown();
    // Read with no wait after the grab, so that the gravity belongs to the same phone pose as the
    // still.
    const Vec3d g = _gravity();
    // Without a still there is nothing to mark by hand either, so the step and the previous still
    // are left alone.
    if (!still) {
        _busy = false;
        _note = "AUTO: THE CAMERA HAS NO PICTURE \u2014 FREEZE BY HAND WHEN IT DOES";
        _render();
        co_return;
    }
    if (dumping) {
        for (std::size_t i = 0; i < kept.size(); ++i) _dump(fmt_i("frame_%d.png", static_cast<int>(i)), kept[i]);
        _dump("still.png", *still);
        log_line("calib", "auto: dumped %d frames to %s", static_cast<int>(kept.size()),
                 (std::filesystem::path(_data_dir) / DUMP_DIR).string().c_str());
    }

    const Vec2d out = _out_size();
    GridFit fit;
    if (failure.empty()) {
        // The first attempt trusts the best candidate of each disc. front() is read unchecked, so
        // candidates() has to return at least one entry, with ok false and a reason for a disc it
        // did not find.
        calib::CandidateLists best(DISCS);
        for (int i = 0; i < DISCS; ++i) {
            best[static_cast<std::size_t>(i)] = finder.candidates(frame_of[i], 1);
            log_line("calib", "auto: disc %d -> %s", i, cand_text(best[static_cast<std::size_t>(i)].front()).c_str());
        }
        // Filled before the fit, so the detected discs are there even when the fit fails. The disc
        // number is stored along, since missed discs leave gaps.
        _auto_points.clear();
        for (int i = 0; i < DISCS; ++i)
            if (best[static_cast<std::size_t>(i)].front().ok) _auto_points.emplace_back(i, best[static_cast<std::size_t>(i)].front().pos);
        fit = calib::fit_grid(best, out);
        // A second attempt with more candidates per disc runs when the first fit failed or left
        // discs out. It wins on strictly more agreeing discs: 8 against 7 replaces the first fit,
        // 7 against 7 keeps it.
        if (!fit.ok || static_cast<int>(fit.used.size()) < DISCS) {
            calib::CandidateLists more(DISCS);
            for (int i = 0; i < DISCS; ++i) more[static_cast<std::size_t>(i)] = finder.candidates(frame_of[i], AUTO_ALTERNATIVES);
            GridFit second = calib::fit_grid(more, out);
            if (second.ok && (!fit.ok || second.used.size() > fit.used.size())) {
                log_line("calib", "auto: runners-up help \u2014 %d discs agree instead of %d",
                         static_cast<int>(second.used.size()), fit.ok ? static_cast<int>(fit.used.size()) : 0);
                fit = std::move(second);
            }
        }
        if (!fit.ok) {
            failure = fit.reason;
        } else if (have_probe) {
            // Kept in a member because _check_on_wall later compares its own view of the same disc
            // with it.
            _anchor = finder.candidates(frame_of[MOVE_CHECK_DISC], AUTO_ALTERNATIVES);
            const double moved = calib::moved_by(_anchor, probe.candidates(1, AUTO_ALTERNATIVES));
            log_line("calib", "auto: disc %d shown again sits %.1f camera px from where it was", MOVE_CHECK_DISC, moved);
            // A negative distance passes here, whereas _check_on_wall stops on one.
            if (moved > MOVE_TOL) {
                failure = fmt_i("THE PHONE MOVED %d PX WHILE AUTO READ THE WALL \u2014 REST IT ON SOMETHING", whole(moved));
                fit.ok = false;
            }
        }
    }

    _busy = false;
    _still = std::move(*still);
    _still_dirty = true;
    _frozen_g = g;
    // Must follow the move into _still, whose size it reads.
    _cam_size = {static_cast<double>(_still.width), static_cast<double>(_still.height)};
    _layout();

    // The fresh still is already in place, so the user can tap the markers on it after a failure.
    if (!failure.empty()) {
        log_line("calib", "auto failed: %s", failure.c_str());
        _set_step(Step::MARKERS);
        _note = "AUTO FAILED \u2014 " + failure + " \u2014 RETAKE, OR TAP THE 4 NUMBERED MARKERS";
        _render();
        co_return;
    }
    if (dumping) {
        SectionedConfigFile meta;
        meta.set("meta", "gravity", _frozen_g);
        std::vector<Vec2d> frame;
        // The corners of the output frame are stored as camera pixels, hence the inverse of the
        // fit.
        for (Vec2d c : calib::frame_corners(out)) frame.push_back(fit.inv->apply(c));
        meta.set("meta", "frame", frame);
        meta.save((std::filesystem::path(_data_dir) / DUMP_DIR / "meta.cfg").string());
    }
    log_line("calib", "auto: %d of %d discs fitted %s (ranks %s), rms %.2f camera px, hidden %s",
             static_cast<int>(fit.used.size()), DISCS, ints_text(fit.used).c_str(), ints_text(fit.ranks).c_str(),
             fit.rms, ints_text(fit.hidden).c_str());
    _cam_to_out = fit.h;
    _out_to_cam = fit.inv;
    _markers.clear();
    // The markers' output positions are carried back into the camera picture, which leaves
    // _markers as if they had been tapped on the still.
    for (Vec2d m : CalibPattern::marker_points(out)) _markers.push_back(_out_to_cam->apply(m));
    _markers_auto = true;
    _set_step(Step::MARKERS);
    char info[48];
    std::snprintf(info, sizeof info, "AUTO %d/%d \u00B7 ", static_cast<int>(fit.used.size()), DISCS);
    _auto_info = info;
    _note.clear();
    _render();
    // As if NEXT was pressed: the calibration file, then the arrival.
    co_await _next_from_markers();
}

// Measures how far four spots land from where the surface wants them, in up to two passes. Pass 0
// accepts a small miss, gives up on a large one and otherwise refits _local; pass 1 shows the
// spots through the new warp and keeps the refit if the miss shrank. The phone must not have moved
// since AUTO, because _surface and _anchor are compared with fresh camera positions.
CalibTask CalibEditor::_check_on_wall(int run) {
    _note = "CHECKING THE RESULT ON THE WALL \u2014 KEEP THE PHONE WHERE IT IS";
    _render();
    exposure_requested.emit(AUTO_EV);
    pattern_requested.emit(static_cast<int>(CalibPattern::Mode::DARK), 0);
    co_await _runner.wait_sec(2.0 * settle_sec);
    if (_stale(run)) co_return;
    co_await _until_shown(run);
    if (_stale(run)) co_return;
    std::optional<Image> dark = _grab_shown();
    // Stands if the check ends before anything is measured, for example without a dark frame.
    _verdict = "UNCHECKED";
    // Kept for the rollback in pass 1.
    const std::optional<CalibHomography> before = _local;
    const Vec2d out = _out_size();
    // Same corner order as the unit square solved below. The inset keeps the spots away from the
    // picture's edges.
    const double uv[4][2] = {{CHECK_INSET, CHECK_INSET},
                             {1.0 - CHECK_INSET, CHECK_INSET},
                             {1.0 - CHECK_INSET, 1.0 - CHECK_INSET},
                             {CHECK_INSET, 1.0 - CHECK_INSET}};
    double miss0 = 0.0;
    for (int pass = 0; dark && pass < 2; ++pass) {
        std::optional<CalibHomography> unit =
            CalibHomography::solve({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, _surface);
        if (!unit || !_quad) break;
        std::vector<Vec2d> spots, expected;
        for (const auto& p : uv) {
            // The same (u, v) goes two ways: through the current warp to the output pixel to
            // light, and through the surface's homography to the camera pixel where it should be
            // seen. Their disagreement on the wall is the error being measured.
            const Vec2 s = _quad->surface_point(static_cast<float>(p[0]), static_cast<float>(p[1]));
            spots.push_back({s.x, s.y});
            expected.push_back(unit->apply({p[0], p[1]}));
        }
        std::vector<Vec2d> shown = spots;
        // The centre disc joins the four spots as a fixed reference: it bypasses the warp, so a
        // shift of it points to the phone and not to the calibration.
        shown.push_back(CalibPattern::solo_point(out, MOVE_CHECK_DISC));
        spots_requested.emit(shown);
        // A new detector for each pass with the dark frame as frame 0, so the spots are frame 1 in
        // both passes.
        CalibDetect finder;
        finder.add_frame(*dark);
        std::optional<Image> frame;
        co_await _catch_new(finder, run, -1, &frame);
        if (_stale(run)) co_return;
        if (!frame || finder.add_frame(*frame) < 0) break;
        if (_dumping()) _dump(fmt_i("verify_%d.png", pass), *frame);
        // Five discs are shown, so eight candidates are asked for, which leaves room for stray
        // bright patches.
        const std::vector<DiscCandidate> cands = finder.candidates(1, static_cast<int>(shown.size()) + 3);
        const double moved = calib::moved_by(_anchor, cands);
        // A negative result gives the same verdict but carries no distance to log.
        if (moved < 0.0 || moved > MOVE_TOL) {
            if (moved >= 0.0)
                log_line("calib", "check: the centre disc is %.1f camera px from where AUTO saw it \u2014 the phone moved",
                         moved);
            _verdict = "UNCHECKED: PHONE MOVED";
            break;
        }
        std::vector<Vec2d> seen_cam, seen_out;
        double miss = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const DiscCandidate* best = nullptr;
            // A candidate must be nearer than CHECK_MATCH to count, so a stray patch far away does
            // not stand in for an unseen corner.
            double best_d = CHECK_MATCH;
            for (const DiscCandidate& c : cands) {
                if (!c.ok) continue;
                const double d = length(c.pos - expected[i]);
                if (d < best_d) {
                    best_d = d;
                    best = &c;
                }
            }
            if (!best) continue;
            // Both lists grow together, so entry n of one matches entry n of the other in the
            // solve below.
            seen_cam.push_back(best->pos);
            seen_out.push_back(spots[i]);
            // The worst corner decides, not the average.
            miss = std::max(miss, best_d);
        }
        // A homography needs four point pairs, so one lost corner rules out the refit.
        if (seen_cam.size() < 4) {
            _verdict = fmt_i("UNCHECKED: %d OF 4 DISCS SEEN", static_cast<int>(seen_cam.size()));
            break;
        }
        log_line("calib", "check %d: corner discs land %.2f camera px from where the picture was meant to be", pass, miss);
        if (pass == 0) {
            if (miss <= CHECK_OK) {
                _verdict = fmt1("CHECKED %.1f PX", miss);
                break;
            }
            if (miss > CHECK_MAX) {
                _verdict = fmt_i("CHECK: %d PX OFF", whole(miss));
                break;
            }
            // Pairs where the spots were really seen with the output pixels that lit them, which
            // gives a camera-to-output map measured at the picture's own corners.
            std::optional<CalibHomography> local = CalibHomography::solve(seen_cam, seen_out);
            _verdict = fmt1("CHECK: %.1f PX OFF", miss);
            if (!local) break;
            // Set before _apply_surface; the next pass then reads _quad again for its spots.
            _local = local;
            _apply_surface();
            miss0 = miss;
            continue;
        }
        // If the miss was 6.0 and is now 2.5, the verdict reads "CHECKED 2.5 PX (WAS 6.0)". At 6.0
        // or more the old _local comes back and the 6.0 is reported.
        if (miss < miss0) {
            char b[96];
            std::snprintf(b, sizeof b, "CHECKED %.1f PX (WAS %.1f)", miss, miss0);
            _verdict = b;
        } else {
            _local = before;
            _apply_surface();
            _verdict = fmt1("CHECK: %.1f PX OFF", miss0);
        }
    }
    // The breaks above all lead here, so exposure and markers are restored whatever the verdict.
    exposure_requested.emit(0.0);
    pattern_requested.emit(static_cast<int>(CalibPattern::Mode::ALL), 0);
    log_line("calib", "check: %s", _verdict.c_str());
}

}  // namespace vxr
