#pragma once
// DeckSource: the deck shows clips (lane A, or the A/B mix while lane B is live) or the camera. It owns
// the source choice, keeps the effect stage on lane A's picture across the engine's decoder swaps, and
// falls back to clips when the camera fails, offering a retry. The route itself is RenderRoute's; this
// concern points the stages at the right texture and then asks for the route.
// Optional neighbours (the tracking camera, the calibration wizard, the link's camera use, lane B's mix)
// are functions that may be left empty. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "controller/dialog_port.h"
#include "controller/render_route.h"
#include "controller/show_ports.h"
#include "controller/vocab.h"

namespace vxr {

class StatusLine;

struct DeckSourceParts {
    DeckEngine* lane_a = nullptr;
    CameraPort* camera = nullptr;
    EffectStagePort* stage = nullptr;
    RenderRoute* route = nullptr;
    StatusLine* status = nullptr;
    DialogPort* dialogs = nullptr;
    std::function<void()> mark_dirty;
    std::function<void()> close_panels;
    std::function<void(const std::string&)> show_source;  // the SRC cell's value
    // Lane B's mix (while live): its texture, and deck A's picture inside it.
    std::function<std::shared_ptr<Texture>()> mix_texture;
    std::function<void(std::shared_ptr<Texture>)> set_mix_deck_a;
    // The video link streams the camera to a peer, so VIDEO keeps it running.
    std::function<bool()> link_sends_camera;
    // The tracking camera: running tracker, its picture, hand-over. Empty without tracking.
    std::function<bool()> tracker_running;
    std::function<std::string()> tracking_lens;  // "front" or "rear"
    std::function<std::shared_ptr<Texture>()> tracking_camera_texture;
    std::function<void(bool)> tracking_camera_run;
    // The calibration wizard: open, abort, reopen.
    std::function<bool()> calibration_active;
    std::function<void()> calibration_abort;
    std::function<void()> enter_calibration;
};

class DeckSource {
public:
    explicit DeckSource(DeckSourceParts parts) : _p(std::move(parts)) {}

    void set_dialogs(DialogPort* dialogs) { _p.dialogs = dialogs; }
    ClipSource source() const { return _source; }
    // The settings reader restores the source before start-up applies it.
    void restore(ClipSource source) { _source = source == ClipSource::CAMERA ? source : ClipSource::VIDEO; }

    void apply_source();
    void set_source(ClipSource mode);
    void cycle_source();
    void on_active_texture_changed(std::shared_ptr<Texture> texture);
    void on_camera_failed(const std::string& reason);

    std::shared_ptr<Texture> cam_texture() const;
    std::shared_ptr<Texture> source_texture() const;
    bool cam_via_tracking() const { return _cam_via_tracking; }

private:
    bool _lane_b_live() const { return _p.route && _p.route->lane_b_live(); }
    bool _masks_own() const { return _p.route && _p.route->masks_own(); }

    DeckSourceParts _p;
    ClipSource _source = ClipSource::VIDEO;
    bool _cam_via_tracking = false;
};

}  // namespace vxr
