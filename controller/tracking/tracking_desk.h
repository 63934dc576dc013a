#pragma once
// TrackingDesk: the tracker over the deck's camera. It owns the show's tracking (its component, triggers and
// crowd values), which the effect chain reads for its crowd effects and the deck source for the camera.
// Steps: outputs' tracking. Frame slots: the tracker's values. Settings: the tracking's.
#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/tracking/tracking_show.h"

namespace vxr {

// The tracking's later parts, each absent until the app makes it.
struct TrackingDeskParts {
    // The tracking component's maker and the tracker's drawing pieces; absent: no component (tracking
    // refuses "TRACKING: NO PLUGIN (DESKTOP?)").
    Optional<TrackingEnv> tracking;
};

class TrackingDesk : public Desk {
public:
    // `overlay`: the node the tracker's drawing pieces join.
    TrackingDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck, Node& overlay,
                 TrackingDeskParts parts);

    void apply_settings(const SettingsRecord& r) override { _track.apply_settings(r); }
    void collect_settings(SettingsRecord& r) const override { _track.collect_settings(r); }
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;

    ShowTracking& tracking() { return _track; }

private:
    DeckDesk& _deck;
    ShowTracking _track;
};

}  // namespace vxr
