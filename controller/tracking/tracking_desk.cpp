/*
 * Connects the show's tracking to the settings, the effect chain and the deck; construction hands
 * out the references, and the outputs' tracking step builds the tracker.
 */
#include "controller/tracking/tracking_desk.h"

namespace vxr {

TrackingDesk::TrackingDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck,
                           Node& overlay, TrackingDeskParts parts)
    : _deck(deck),
      _track(parts.tracking, s.graph, s.output_world, overlay, s.camera, deck.deck(), status, s.timers, s.clock, s.beat_clock,
             s.host, chrome.kit()) {
    forward_settings(_track);
    deck.effects().set_crowd(_track);
}

void TrackingDesk::start(StartStep step) {
    if (step != StartStep::OUTPUTS_TRACKING) return;
    // Built first, so the deck receives a tracking that already has its engine and camera source.
    _track.build();
    _deck.deck().set_tracking(_track);
}

void TrackingDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    if (slot == FrameSlot::TRACKING) out.push_back(frame_call(_track));
}

}  // namespace vxr
