/*
 * Chooses between clips and camera and points the effect stage and the region compositor at the
 * matching texture. set_source() stores the choice and apply_source() carries it out: it settles
 * which camera runs, then sets the inputs, then refreshes the route. Texture swaps and camera
 * failures enter through the two on_ handlers and work from the same stored choice. While the
 * masks own the stage input, it is left alone here.
 */
#include "controller/deck/deck_source.h"

#include "controller/kit/nav_text.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"

namespace vxr {

void DeckSource::apply_settings(const SettingsRecord& r) {
    ClipSource s = source_from_int(r.deck.source);
    _source = s == ClipSource::CAMERA ? s : ClipSource::VIDEO;
}

void DeckSource::collect_settings(SettingsRecord& r) const {
    // While the calibration wizard shows its camera, a restart begins on the source from before it.
    const int displaced = _calibration.present() ? _calibration->displaced_source() : -1;
    // A negative value means that no source is displaced, and the deck's own choice is saved.
    r.deck.source = displaced >= 0 ? displaced : static_cast<int>(_source);
}

std::shared_ptr<Texture> DeckSource::cam_texture() const {
    if (_cam_via_tracking && _tracking.present()) {
        if (auto t = _tracking->texture()) return t;
    }
    return _camera.texture();
}

std::int64_t DeckSource::cam_frame_time_usec() const {
    // This test mirrors cam_texture(): while the tracker has no texture, picture and time both
    // come from the deck's own camera. Change the two together, or a time would be paired with
    // another camera's picture.
    if (_cam_via_tracking && _tracking.present() && _tracking->texture()) return -1;
    return _camera.frame_time_usec();
}

std::shared_ptr<Texture> DeckSource::source_texture() const {
    if (_source == ClipSource::CAMERA) return cam_texture();
    if (_lane_b_live() && _mix.present()) return _mix->texture();
    return _lane_a.active_texture();
}

void DeckSource::apply_source() {
    source_shown.emit(nav_value(source_name(_source)));
    if (_source == ClipSource::CAMERA) {
        // There are three ways to the camera: a running tracker shares its picture, a tracker set
        // to carry the camera is asked to start, and otherwise the deck's own camera starts.
        if (_tracker_running()) {
            _cam_via_tracking = true;
            _camera.stop();
            _tracking->run_camera(true);
        } else if (_tracking.present() && _tracking->camera_via_tracker()) {
            // The camera through the tracker: the tracker holds the lens in its camera-only mode.
            _camera.stop();
            // An empty string means the tracker accepted; otherwise it is the reason, flashed
            // after the deck's own camera has been started instead.
            const std::string refusal = _tracking->start_camera_mode();
            if (refusal.empty()) {
                _cam_via_tracking = true;
                _tracking->run_camera(true);
            } else {
                _tracking->run_camera(false);
                _cam_via_tracking = false;
                _camera.start();
                _camera_x_refused = true;
                _status.flash("CAMERA-X: " + upper_utf8(refusal));
            }
        } else {
            if (_tracking.present()) _tracking->run_camera(false);
            _cam_via_tracking = false;
            _camera.start();
        }
        if (!_masks_own()) _stage.set_input(cam_texture());
        _route.set_compositor_source(cam_texture());
    } else {
        bool link_uses_camera = _link.present() && _link->sends_camera();
        // While the link sends the camera, the cameras and _cam_via_tracking stay as they are,
        // although the deck shows clips.
        if (!link_uses_camera) {
            _camera.stop();
            if (_tracking.present()) _tracking->run_camera(false);
            _cam_via_tracking = false;
        }
        if (!_masks_own()) _stage.set_input(source_texture());
        if (_lane_b_live() && _mix.present()) _mix->set_deck_a(_lane_a.active_texture());
        _route.set_compositor_source(source_texture());
    }
    _route.refresh_output_source();
}

void DeckSource::set_source(ClipSource mode) {
    // Read before apply_source(), which may itself start the tracker's camera mode; the VIA
    // TRACKING message is for a tracker that was running already.
    bool tracker_was_running = mode == ClipSource::CAMERA && _tracker_running();
    _source = mode == ClipSource::CAMERA ? ClipSource::CAMERA : ClipSource::VIDEO;
    _camera_x_refused = false;
    apply_source();
    settings_changed.emit();
    // The tracker's refusal of the camera stays on the status line.
    if (_camera_x_refused) return;
    if (tracker_was_running) {
        bool front = _tracking->lens() == "front";
        _status.flash(std::string("SOURCE: CAMERA VIA TRACKING (") + (front ? "FRONT" : "REAR") + " LENS)");
    } else {
        _status.flash("SOURCE: " + upper_utf8(source_name(_source)));
    }
}

void DeckSource::cycle_source() { set_source(_source == ClipSource::CAMERA ? ClipSource::VIDEO : ClipSource::CAMERA); }

void DeckSource::on_active_texture_changed(std::shared_ptr<Texture> texture) {
    if (_source == ClipSource::CAMERA) return;
    if (_lane_b_live()) {
        // With lane B live the new texture goes into the mix as its deck A, and the stage input is
        // left alone.
        if (_mix.present()) _mix->set_deck_a(texture);
    } else if (!_masks_own()) {
        _stage.set_input(texture);
    }
    _route.set_compositor_source(source_texture());
}

void DeckSource::on_camera_failed(const std::string& reason) {
    // Taken before abort(), because active() need not hold afterwards and the choice of retry
    // below depends on it.
    bool wizard_open = _calibration.present() && _calibration->active();
    if (wizard_open) _calibration->abort();
    if (_source == ClipSource::CAMERA) {
        // Set directly and not through set_source(), so no source message is flashed beside the
        // error dialog.
        _source = ClipSource::VIDEO;
        apply_source();
        settings_changed.emit();
    }
    std::function<void()> retry;
    if (wizard_open) {
        CalibrationPort* wizard = &_calibration.get();
        retry = [wizard] { wizard->enter(); };
    } else {
        retry = [this] { set_source(ClipSource::CAMERA); };
    }
    _dialogs.error("CAMERA UNAVAILABLE", reason, retry);
}

}  // namespace vxr
