#pragma once
// The faces of the concerns that are absent from a show: native components a machine lacks, and concerns
// that come with later work (lanes and sequencing, the editors, the calibration wizard, the outputs, the
// performance strip). Each is held as an Optional; its absent behaviour is written beside the
// holder's declaration, and a control that would open it flashes a refusal. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/nav_text.h"
#include "controller/show_module.h"
#include "platform/gfx/texture.h"

namespace vxr {

class RenderTarget;

// Lanes, the sequencer and the switching modes. build() reads the lanes' sequence files (start-up step 8);
// frame() runs the switching clock, the crossfader and the playheads.
class SequencerPort : public ShowModule {
public:
    virtual void apply_cue_target() = 0;    // start-up step 12 and every mode change
    virtual bool drives_lane_a() const = 0; // a sequence cuts lane A
    virtual void rearm_lane_b() = 0;        // start-up's last step, when the settings saved it armed
};

// The warp editor. build() makes it (start-up builders); after_first_frame() puts slot 1 on the output.
class WarpEditorPort : public ShowModule {
public:
    virtual void after_first_frame() = 0;
    virtual void enter() = 0;
    virtual std::optional<WarpNavState> nav_state() const = 0;  // the WRP cell's value
};

// The region editor (the mask editor).
class MaskEditorPort : public ShowModule {
public:
    virtual void enter() = 0;
    virtual std::string nav_state() const = 0;  // "" while it does not name a state
};

// The calibration wizard. build() makes its host (start-up builders).
class CalibrationPort : public ShowModule {
public:
    virtual bool active() const = 0;
    virtual void abort() = 0;
    virtual void enter() = 0;
};

// The outputs: the presentation display, recording, LED panel, video link, OSC, tracking. build() at the
// outputs step; frame() the output texture check and the recorder's poll.
class OutputsPort : public ShowModule {
public:
    virtual bool recording() const = 0;
    virtual void toggle_recording() = 0;
};

// The performance strip. build() at its start-up step.
class PerfStripPort : public ShowModule {
public:
    virtual bool active() const = 0;
    virtual void toggle() = 0;
    virtual void exit() = 0;
    // What the other concerns push to the strip while it exists.
    virtual void set_xfade(double v) = 0;                     // the crossfader moved
    virtual void push_lane_b() = 0;                           // lane B armed, disarmed or re-sourced
    virtual void set_active_slot(int lane, int slot) = 0;     // an arrangement loaded into a lane
    virtual void set_slots(const std::vector<std::string>& labels, const std::vector<bool>& exists) = 0;
};

// Lane B's mix world, made on lane B's first arming.
class MixPort {
public:
    virtual ~MixPort() = default;
    virtual RenderTarget& world() = 0;
    virtual RenderTarget& lane_b_target() = 0;  // moved with the mix so deck B is drawn before it
    virtual bool lane_b_armed() const = 0;
    virtual std::shared_ptr<Texture> texture() const = 0;
    virtual void set_deck_a(std::shared_ptr<Texture> texture) = 0;  // deck A's picture inside the mix
};

// The tracker's camera, which the deck's camera source shares while tracking runs.
class TrackingCameraPort {
public:
    virtual ~TrackingCameraPort() = default;
    virtual bool running() const = 0;
    virtual std::string lens() const = 0;  // "front" or "rear"
    virtual std::shared_ptr<Texture> texture() const = 0;
    virtual void run_camera(bool on) = 0;
};

// The video link, as far as the deck's source and the tempo care.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual bool sends_camera() const = 0;  // it streams the camera to a peer, so VIDEO keeps it running
    virtual void send_beat() = 0;           // to the linked followers at once
};

}  // namespace vxr
