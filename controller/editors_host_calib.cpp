// The editors' host, calibration half: the camera wizard and its projected pattern.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/tracking/tracking_engine.h"
#include "controller/chrome/chrome_layer.h"
#include "controller/editors_host.h"
#include "controller/settings/settings_file.h"
#include "controller/show_controller.h"
#include "controller/kit/vocab.h"
#include "controller/tracking/tracking_show.h"
#include "engine/quad_warp.h"
#include "mapping/calib_pattern_layer.h"
#include "mapping/calib_wizard.h"
#include "mapping/warp_editor.h"
#include "native/presentation.h"
#include "platform/os/log.h"

namespace vxr {

CalibrationHost::CalibrationHost(CalibrationHostParts parts) : _parts(std::move(parts)) {}

CalibrationHost::~CalibrationHost() {
    // The output world may draw again after the host has gone: it draws what it drew before.
    if (_drawing) _parts.output_world.set_draw(_world_draw);
    // The request captures this host, so it is withdrawn here; the CAM button then falls back to
    // its refusal message. The editors host must still exist at this point.
    _parts.editors.set_camera_request(nullptr);
    if (CalibEditor* w = _calib.get()) {
        if (w->parent()) w->parent()->remove_child(w);
    }
}

void CalibrationHost::build() {
    if (!_show || !_show->chrome()) return;
    ShowController* show = _show;
    std::shared_ptr<FontFace> face = show->theme() ? show->theme()->face() : nullptr;
    _pattern = std::make_unique<CalibPatternLayer>(face);
    // Last in the output world's drawing, above the warp and everything drawn over it.
    _world_draw = _parts.output_world.draw_fn();
    _drawing = true;
    CalibPatternLayer* pattern = _pattern.get();
    Canvas* canvas = &_parts.canvas;
    // Captured by value, so the chained drawing does not depend on the member, which is kept for
    // the destructor to put back.
    RenderTarget::DrawFn before = _world_draw;
    _parts.output_world.set_draw([this, before, pattern, canvas] {
        if (before) before();
        pattern->draw(*canvas);
        // Only the first draw after a request sets the time, and it does so after the pattern has
        // been drawn. Later draws leave it alone until a new request resets it to -1.
        if (_pattern_shown_usec < 0) _pattern_shown_usec = _parts.clock.now_usec();
    });

    auto* w = show->chrome()->add<CalibEditor>(_parts.data_dir);
    w->output_size_provider = [show] { return show->output_size(); };
    w->camera_texture_provider = [show] { return show->deck_source().cam_texture(); };
    w->camera_frame_time_provider = [show] { return show->deck_source().cam_frame_time_usec(); };
    // Gives -1 until the requested pattern has been drawn, so the wizard can tell camera frames
    // taken before the change from those taken after it.
    w->pattern_shown_provider = [this] { return _pattern_shown_usec; };
    w->gravity_provider = [this] { return calib_gravity(); };
    w->heat_provider = [show] { return show->heat().heat(); };
    w->setup(_parts.warp);
    w->spots_requested.connect([this, pattern](const std::vector<Vec2d>& pts) {
        pattern->pattern().show_spots(pts);
        // The old time belongs to the previous pattern. Without the reset, frames still showing
        // that one would count as showing the new spots.
        _pattern_shown_usec = -1;
    });
    w->step_changed.connect([this](int step) { _on_calib_step(step); });
    w->pattern_requested.connect([this, pattern](int mode, int index) {
        pattern->pattern().show_mode(mode, index);
        _pattern_shown_usec = -1;
    });
    w->exposure_requested.connect([this](double ev) { _on_calib_exposure(ev); });
    w->closed.connect([this](bool applied) { _on_calib_closed(applied); });
    _calib = w;

    // Bound to the lifetime token because the show's signal is not owned by this host; the
    // presentation signals below are bound the same way.
    show->heat().heat_changed.connect([this](int) {
        if (CalibEditor* c = _calib.get()) c->refresh_hint();
    }, _alive.token());
    // Texture output runs between the display's surface becoming ready and its loss.
    if (VextrelPresentation* p = _parts.presentation) {
        p->texture_output_ready.connect([this](int, int) { _texture_output = true; }, _alive.token());
        p->texture_output_lost.connect([this] { _texture_output = false; }, _alive.token());
    }
    _parts.editors.set_camera_request([this] { _enter_calibration(); });
}

bool CalibrationHost::active() const {
    CalibEditor* w = _calib.get();
    return w && w->active();
}

void CalibrationHost::abort() {
    if (CalibEditor* w = _calib.get()) w->abort();
}

bool CalibrationHost::back() {
    CalibEditor* w = _calib.get();
    if (!w || !w->active()) return false;
    w->handle_back();
    return true;
}

Vec3d CalibrationHost::calib_gravity() const {
    // The device's gravity is not used for a camera that runs through the tracker.
    if (_show && _show->deck_source().cam_via_tracking()) return {};
    if (!_parts.device_gravity) return {};
    const Vec3d g = _parts.device_gravity();
    const double l = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    // Written as a negated comparison so that a NaN length fails too; the second test rejects an
    // infinite one. What passes is at least 1, so the divisions below cannot divide by zero.
    if (!(l >= 1.0) || !std::isfinite(l)) return {};
    // The device's axes (y up the screen, z out of it) to the camera's (y down, z forward).
    const Vec3d d{g.x / l, -g.y / l, -g.z / l};
    return d.y > 0.5 ? d : Vec3d{};
}

void CalibrationHost::_enter_calibration() {
    CalibEditor* w = _calib.get();
    if (!w || !_show || w->active()) return;
    // The display check applies only where the presentation component exists; without it the
    // wizard opens directly, as a dry run.
    if (_parts.presentation) {
        const DisplayOutput& display = _show->display();
        const bool dual_tex = display.display_mode() == DisplayMode::DUAL && display.dual_feed() == DualFeed::TEXTURE;
        if (!dual_tex) {
            _show->status().flash("CAMERA KEYSTONE NEEDS DISPLAY: DUAL\u00B7TEX");
            return;
        }
    }
    if (WarpEditor* we = _parts.editors.warp_editor()) we->set_active(false);
    _exposure_noted = false;
    // Remembered before the LIVE step can switch the deck to the camera; `_calib_return_source`
    // reads it.
    _calib_prev_source = static_cast<int>(_show->deck_source().source());
    // A dry run also results when the display is set to DUAL with the texture feed but its surface
    // has not been reported ready, or has been lost.
    w->dry_run = !(_parts.presentation && _texture_output);
    const Vec2 out = _show->output_size();
    _pattern->pattern().set_out_size({out.x, out.y});
    _pattern->pattern().show_mode(CalibPattern::Mode::ALL);
    // Moved to the last place among its siblings, so it lies above the warp editor on the same
    // layer.
    if (Node* parent = w->parent()) parent->move_child(w, parent->child_count() - 1);
    // Activated last, so the saved source, the dry-run flag and the pattern's size are in place
    // for any step signal that follows.
    w->set_active(true);
}

void CalibrationHost::_on_calib_step(int step) {
    const auto s = static_cast<CalibEditor::Step>(step);
    // The pattern shows in LIVE and MARKERS only. The camera is taken on LIVE and given back on
    // SURFACE; the other steps leave the deck's source as it is.
    _pattern->set_visible(s == CalibEditor::Step::LIVE || s == CalibEditor::Step::MARKERS);
    if (CalibEditor* w = _calib.get()) w->focal_per_width = _parts.focal_per_width ? _parts.focal_per_width() : 0.0;
    if (s == CalibEditor::Step::LIVE) _calib_take_camera();
    if (s == CalibEditor::Step::SURFACE) _calib_return_source();
}

void CalibrationHost::_on_calib_exposure(double ev) {
    if (!_show) return;
    ShowTracking& tracking = _show->tracking();
    Optional<TrackingEngine> engine = tracking.engine();
    if (!engine.present() || !tracking.running() || !_show->deck_source().cam_via_tracking()) {
        return _exposure_not_moved("the deck camera does not run through the tracker");
    }
    const int user = tracking.config().exposure;
    // An EV of 0 ends the shift: the camera goes back to the user's configured exposure.
    if (ev == 0.0) return engine->set_exposure(user);
    const ExposureRange r = engine->exposure_range();
    // A zero, negative or NaN step would spoil the division below, and `std::clamp` requires the
    // minimum not to exceed the maximum.
    if (!(r.step > 0.0) || r.max < r.min) return _exposure_not_moved("the camera gives no exposure range");
    // Turns EV into camera index steps, counted from the user's setting and not from the current
    // index, so repeated requests do not add up. With step 0.5, user index 2 and EV -1.5, the
    // shift is -3 and the index is -1, then limited to the camera's range. The configuration
    // itself is not changed.
    const int index = std::clamp(user + static_cast<int>(std::lround(ev / r.step)), r.min, r.max);
    engine->set_exposure(index);
    log_line("calib", "exposure %+.1f EV for AUTO (index %d, range %d..%d, step %.3f)", ev, index, r.min, r.max,
             r.step);
}

void CalibrationHost::_exposure_not_moved(const char* why) {
    // Once per opening: the wizard asks again at every run and when it gives the exposure back.
    if (_exposure_noted) return;
    _exposure_noted = true;
    log_line("calib", "exposure not moved for AUTO: %s", why);
}

void CalibrationHost::_calib_take_camera() {
    if (!_show || _show->deck_source().source() == ClipSource::CAMERA) return;
    _show->deck_source().set_source(ClipSource::CAMERA);
}

void CalibrationHost::_calib_return_source() {
    // -1 means no source is remembered. The value is kept after use, so the SURFACE step and the
    // closing may both call this; the second call changes nothing if the source is already back.
    if (!_show || _calib_prev_source < 0) return;
    const ClipSource prev = source_from_int(_calib_prev_source);
    if (prev != _show->deck_source().source()) _show->deck_source().set_source(prev);
}

void CalibrationHost::_on_calib_closed(bool applied) {
    if (_pattern) _pattern->set_visible(false);
    _calib_return_source();
    _calib_prev_source = -1;
    WarpEditor* we = _parts.editors.warp_editor();
    // The warp editor reopens whether or not a keystone was applied; only the offer to save
    // depends on `applied`.
    if (we) we->set_active(true);
    if (!applied || !_show) return;
    std::string corners;
    for (int i = 0; i < 4; ++i) {
        // A corner the warp does not have is logged as a default value instead of being read past
        // the end.
        const Vec2 c = _parts.warp.corners().size() > static_cast<std::size_t>(i) ? _parts.warp.corners()[static_cast<std::size_t>(i)] : Vec2{};
        char b[48];
        std::snprintf(b, sizeof b, "%s(%.1f, %.1f)", i ? ", " : "", c.x, c.y);
        corners += b;
    }
    log_line("calib", "keystone applied: corners [%s]", corners.c_str());
    // Fixed here and captured by value, so the save goes to the slot named in the dialog even if
    // the editor's current slot changes meanwhile.
    const int n = we ? we->current_slot() : 1;
    // The extra sentence appears for slots other than 1, because start-up loads slot 1 alone.
    char body[160];
    std::snprintf(body, sizeof body, "SAVE IT TO WARP SLOT %d? UNSAVED, IT IS GONE WHEN THE APP RESTARTS.%s", n,
                  n != 1 ? " (SLOT 1 IS THE ONE LOADED AT START.)" : "");
    char accept[32];
    std::snprintf(accept, sizeof accept, "SAVE SLOT %d", n);
    _show->dialogs().confirm(
        "KEEP THIS KEYSTONE", body, accept,
        while_alive(_alive.token(), [this, n] {
            // Looked up again on accept, since the editor may have gone while the dialog was open;
            // that counts as a failed save.
            WarpEditor* e = _parts.editors.warp_editor();
            const bool saved = e && e->save_slot(n);
            char b[64];
            std::snprintf(b, sizeof b, saved ? "KEYSTONE SAVED TO SLOT %d" : "COULD NOT SAVE THE KEYSTONE TO SLOT %d", n);
            if (_show) _show->status().flash(b);
        }),
        "NOT NOW", nullptr);
}

}  // namespace vxr
