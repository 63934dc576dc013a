#pragma once
// The faces of the concerns that are absent from a show: native components a machine lacks, and concerns
// that come with later work (the calibration wizard), and the editors' ports. Each is held as an
// Optional; its absent behaviour is written beside the holder's declaration, and a control that would open it
// flashes a refusal. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/kit/nav_text.h"
#include "controller/kit/show_module.h"
#include "platform/gfx/texture.h"

namespace vxr {

class RenderTarget;

class ShowController;

// The warp editor and the editors' host around it. attach() hands it the spine's own pieces (chrome layer,
// preview, bars, route) before build() makes it (start-up builders); after_first_frame() puts slot 1 on
// the output. The host also opens one region's warp on the region editor's request and keeps the LIB
// panel's image-mask rows.
class WarpEditorPort : public ShowModule {
public:
    virtual void after_first_frame() = 0;
    virtual void enter() = 0;
    virtual std::optional<WarpNavState> nav_state() const = 0;  // the WRP cell's value
    virtual bool active() const = 0;  // the warp editor is open: it holds the screen from three fingers
    // A bare warp editor (a test's) needs none of the following.
    virtual void attach(ShowController& /*show*/) {}
    // The region editor's WARP on mask `index`: true when the warp editor opened on it; `back_to_masks`
    // runs when that warp closes. False: nothing opened (the caller refuses).
    virtual bool enter_region_warp(int /*index*/, std::function<void()> /*back_to_masks*/) { return false; }
    // Whether the LIB panel builds the image-mask rows, which then call the next two.
    virtual bool keeps_mask_rows() const { return false; }
    virtual void toggle_mask_browser() {}  // the row "Mask img: none..."
    virtual void cycle_mask_fit() {}       // the row "Mask fit: %s"
    virtual bool mask_invert() const { return false; }  // the row "Mask invert", saved at once
    virtual void set_mask_invert(bool /*on*/) {}
    virtual double mask_opacity() const { return 1.0; }  // the row "Mask opacity", saved after a burst
    virtual void set_mask_opacity(double /*v*/) {}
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
    // The deck source (a ClipSource) the wizard displaced for its camera, which the settings keep while it
    // runs; -1 when it displaced none.
    virtual int displaced_source() const { return -1; }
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

class DeckEngine;

// Lane B's mix world as the route and the deck source read it (lane B's concern answers it once the mix
// exists).
class MixPort {
public:
    virtual ~MixPort() = default;
    virtual RenderTarget& world() = 0;
    virtual bool lane_b_armed() const = 0;
    virtual std::shared_ptr<Texture> texture() const = 0;
    virtual void set_deck_a(std::shared_ptr<Texture> texture) = 0;  // deck A's picture inside the mix
};

// The mix world as the app draws it: deck A's picture and above it deck B's at its opacity, both
// stretched over the whole target, so with deck B opaque the mix is A * (1 - x) + B * x.
class MixWorld {
public:
    virtual ~MixWorld() = default;
    virtual RenderTarget& world() = 0;
    virtual void set_deck_a(std::shared_ptr<Texture> texture) = 0;
    virtual void set_deck_b(std::shared_ptr<Texture> texture) = 0;
    virtual std::shared_ptr<Texture> deck_b() const = 0;
    virtual void set_deck_b_opacity(double opacity) = 0;  // 0..1
    virtual double deck_b_opacity() const = 0;
    virtual void set_deck_b_visible(bool visible) = 0;     // hidden: the mix shows deck A alone
    virtual bool deck_b_visible() const = 0;
};

// The app's side of lane B: the pieces its first arming makes, each once; both live until the app goes.
class LaneBMaker {
public:
    virtual ~LaneBMaker() = default;
    // A mix world of the given size, not yet placed and not drawing.
    virtual MixWorld& make_mix_world(int width, int height) = 0;
    // Lane B's clip engine over the clips folder, its decoders drawn before `consumer` in every frame.
    virtual DeckEngine& make_lane_b_engine(RenderTarget& consumer) = 0;
};

// A picture received over the video link (the peer slot or the TD slot), as lane B shows it.
class LinkReceiverPort {
public:
    virtual ~LinkReceiverPort() = default;
    virtual std::string codec() const = 0;  // "jpeg" or "h264"
    virtual std::shared_ptr<Texture> texture() const = 0;
    virtual bool lost() const = 0;          // its freshness is LOST
};

// The tracker's camera, which the deck's camera source shares while tracking runs.
class TrackingCameraPort {
public:
    virtual ~TrackingCameraPort() = default;
    virtual bool running() const = 0;
    virtual std::string lens() const = 0;  // "front" or "rear"
    virtual std::shared_ptr<Texture> texture() const = 0;
    virtual void run_camera(bool on) = 0;
    // The camera through the tracker ([tracking] camera_via_camerax) is on and a component is present: the
    // deck's CAMERA starts the tracker in mode "camera" instead of the deck's camera engine.
    virtual bool camera_via_tracker() const { return false; }
    // Starts the tracker in mode "camera" on the lens: "" accepted, else the refusal word.
    virtual std::string start_camera_mode() { return "no-plugin"; }
};

// The device whose picture lane B shows over the video link: its address, its link control port, and
// "PEER" (a peer phone) or "TD" (the TD sender). Empty while lane B plays clips or no sender is known.
struct LaneBRemote {
    std::string ip;
    int ctrl = 0;
    std::string who;
    bool empty() const { return ip.empty(); }
};

// The video link, as far as the deck's source, the tempo and the sequencer's remote paths care.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual bool sends_camera() const = 0;  // it streams the camera to a peer, so VIDEO keeps it running
    virtual void send_beat() = 0;           // to the linked followers at once
    virtual LaneBRemote lane_b_remote() const = 0;
    // Asks `to` to load arrangement `slot` into, or set the auto-advance of, its own lane A at its next bar;
    // false when the link's control channel is not there.
    virtual bool send_remote_slot(const LaneBRemote& to, int slot) = 0;
    virtual bool send_remote_auto(const LaneBRemote& to, bool on) = 0;
    // The current peer's name (fader P) and the TD sender's (fader T), "" when none; a fader's move.
    virtual std::string layer_sender(int which) const = 0;
    virtual void set_peer_alpha(const std::string& name, double v, bool announce) = 0;
    // The layers' opacities, and both names and levels to the strip's faders.
    virtual void apply_layer_alphas() = 0;
    // The VIDEO LINK section's peer rows rebuilt from the beacon's table.
    virtual void refresh_peer_rows() = 0;
};

}  // namespace vxr
