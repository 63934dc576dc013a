#pragma once
// DeckSource: the deck shows clips (lane A, or the A/B mix while lane B is live) or the camera. It owns
// the source choice, keeps the effect stage on lane A's picture across the engine's decoder swaps, and
// falls back to clips when the camera fails, offering a retry. The route itself is RenderRoute's; this
// concern points the stages at the right texture and then asks for the route.
// Neighbours made later (lane B's mix, the tracking camera, the link, the calibration wizard) are
// optional; each one's absent behaviour is stated where it is held. Main thread.
#include <memory>
#include <string>

#include "controller/kit/dialog_port.h"
#include "controller/deck/render_route.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "controller/kit/vocab.h"

namespace vxr {

class StatusLine;

class DeckSource : public ShowModule, public PictureSource {
public:
    DeckSource(DeckEngine& lane_a, CameraPort& camera, EffectStagePort& stage, RenderRoute& route,
               StatusLine& status, DialogPort& dialogs)
        : _lane_a(lane_a), _camera(camera), _stage(stage), _route(route), _status(status), _dialogs(dialogs) {}

    // Neighbours made later than the deck source.
    void set_mix(MixPort& mix) { _mix.fill(mix); }
    void set_tracking(TrackingCameraPort& tracking) { _tracking.fill(tracking); }
    void set_link(LinkPort& link) { _link.fill(link); }
    void set_calibration(CalibrationPort& wizard) { _calibration.fill(wizard); }

    ClipSource source() const { return _source; }
    // The saved source, applied later by start-up (apply_source).
    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;

    void apply_source();
    void set_source(ClipSource mode);
    void cycle_source();
    void on_active_texture_changed(std::shared_ptr<Texture> texture);
    void on_camera_failed(const std::string& reason);

    std::shared_ptr<Texture> cam_texture() const;
    // The capture time (usec) of cam_texture()'s picture; -1 when not known (the tracker's camera).
    std::int64_t cam_frame_time_usec() const;
    std::shared_ptr<Texture> source_texture() const override;
    bool source_is_camera() const override { return _source == ClipSource::CAMERA; }
    bool cam_via_tracking() const { return _cam_via_tracking; }

    Signal<std::string> source_shown;  // the SRC cell's value
    Signal<> settings_changed;

private:
    bool _lane_b_live() const { return _route.lane_b_live(); }
    bool _masks_own() const { return _route.masks_own(); }
    bool _tracker_running() const { return _tracking.present() && _tracking->running(); }

    DeckEngine& _lane_a;
    CameraPort& _camera;
    EffectStagePort& _stage;
    RenderRoute& _route;
    StatusLine& _status;
    DialogPort& _dialogs;
    Optional<MixPort> _mix;                   // absent: lane B never armed, lane A is the clips picture
    Optional<TrackingCameraPort> _tracking;   // absent: the deck's own camera is the camera source
    Optional<LinkPort> _link;                 // absent: VIDEO stops the camera
    Optional<CalibrationPort> _calibration;   // absent: a camera failure offers the camera again
    ClipSource _source = ClipSource::VIDEO;
    bool _cam_via_tracking = false;
    bool _camera_x_refused = false;  // the last apply's camera through the tracker was refused
};

}  // namespace vxr
