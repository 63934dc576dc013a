/*
 * Sends each change of picture to whoever reads it: the effect stage, the mix's deck A input or
 * the region compositor. Whether the masks own the output and whether lane B is live decides which
 * of them gets it, and both answers come from the route. A change of source runs through
 * apply_source, which first settles which camera runs, then sets the inputs and asks for the route
 * last.
 */
#include "controller/deck_source.h"

#include "controller/nav_text.h"
#include "controller/status_line.h"
#include "controller/text_case.h"

namespace vxr {

std::shared_ptr<Texture> DeckSource::cam_texture() const {
    // The tracking camera may have no picture yet after a hand-over; a null from it falls through
    // to the deck's own camera.
    if (_cam_via_tracking && _p.tracking_camera_texture) {
        if (auto t = _p.tracking_camera_texture()) return t;
    }
    return _p.camera ? _p.camera->texture() : nullptr;
}

std::shared_ptr<Texture> DeckSource::source_texture() const {
    if (_source == ClipSource::CAMERA) return cam_texture();
    if (_lane_b_live() && _p.mix_texture) return _p.mix_texture();
    return _p.lane_a ? _p.lane_a->active_texture() : nullptr;
}

void DeckSource::apply_source() {
    if (_p.show_source) _p.show_source(nav_value(source_name(_source)));
    if (_source == ClipSource::CAMERA) {
        bool tracker = _p.tracker_running && _p.tracker_running() && _p.tracking_camera_run;
        if (tracker) {
            _cam_via_tracking = true;
            // One camera is stopped before the other is started, here and in the branch below, so
            // the hand-over never asks for both at once.
            if (_p.camera) _p.camera->stop();
            _p.tracking_camera_run(true);
        } else {
            if (_p.tracking_camera_run) _p.tracking_camera_run(false);
            _cam_via_tracking = false;
            if (_p.camera) _p.camera->start();
        }
        if (!_masks_own() && _p.stage) _p.stage->set_input(cam_texture());
        if (_p.route && _p.route->has_compositor()) _p.route->set_compositor_source(cam_texture());
    } else {
        // While the link sends the camera, the running one stays on and _cam_via_tracking keeps
        // its value, so cam_texture still asks the same camera.
        bool link_uses_camera = _p.link_sends_camera && _p.link_sends_camera();
        if (!link_uses_camera) {
            if (_p.camera) _p.camera->stop();
            if (_p.tracking_camera_run) _p.tracking_camera_run(false);
            _cam_via_tracking = false;
        }
        if (!_masks_own() && _p.stage) _p.stage->set_input(source_texture());
        if (_lane_b_live() && _p.set_mix_deck_a && _p.lane_a) _p.set_mix_deck_a(_p.lane_a->active_texture());
        if (_p.route && _p.route->has_compositor()) _p.route->set_compositor_source(source_texture());
    }
    if (_p.route) _p.route->refresh_output_source();
}

void DeckSource::set_source(ClipSource mode) {
    // Asked before apply_source hands the camera over, so the flash tells how things stood at the
    // switch.
    bool tracker_was_running = mode == ClipSource::CAMERA && _p.tracker_running && _p.tracker_running();
    _source = mode == ClipSource::CAMERA ? ClipSource::CAMERA : ClipSource::VIDEO;
    apply_source();
    if (_p.mark_dirty) _p.mark_dirty();
    if (!_p.status) return;
    if (tracker_was_running) {
        bool front = _p.tracking_lens && _p.tracking_lens() == "front";
        _p.status->flash(std::string("SOURCE: CAMERA VIA TRACKING (") + (front ? "FRONT" : "REAR") + " LENS)");
    } else {
        _p.status->flash("SOURCE: " + upper_utf8(source_name(_source)));
    }
}

void DeckSource::cycle_source() {
    if (_p.close_panels) _p.close_panels();
    set_source(_source == ClipSource::CAMERA ? ClipSource::VIDEO : ClipSource::CAMERA);
}

void DeckSource::on_active_texture_changed(std::shared_ptr<Texture> texture) {
    // Nothing is lost by returning: apply_source reads lane A's active texture again on the way
    // back to clips.
    if (_source == ClipSource::CAMERA) return;
    if (_lane_b_live()) {
        if (_p.set_mix_deck_a) _p.set_mix_deck_a(texture);
    } else if (!_masks_own() && _p.stage) {
        _p.stage->set_input(texture);
    }
    if (_p.route && _p.route->has_compositor()) _p.route->set_compositor_source(source_texture());
}

void DeckSource::on_camera_failed(const std::string& reason) {
    // Kept from before the abort, because it also decides what a retry does: reopen the wizard or
    // choose the camera again.
    bool wizard_open = _p.calibration_active && _p.calibration_active();
    if (wizard_open && _p.calibration_abort) _p.calibration_abort();
    if (_source == ClipSource::CAMERA) {
        _source = ClipSource::VIDEO;
        apply_source();
        if (_p.mark_dirty) _p.mark_dirty();
    }
    if (!_p.dialogs) return;
    std::function<void()> retry;
    if (wizard_open && _p.enter_calibration) {
        retry = _p.enter_calibration;
    } else {
        retry = [this] { set_source(ClipSource::CAMERA); };
    }
    _p.dialogs->error("CAMERA UNAVAILABLE", reason, retry);
}

}  // namespace vxr
