/*
 * Takes pieces the other desks already own, builds the link from them, then hands it back to four
 * of them, so those desks must be built first.
 */
#include "controller/link/link_desk.h"

namespace vxr {

LinkDesk::LinkDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck, LanesDesk& lanes,
                   TrackingDesk& tracking, OutputsDesk& outputs, LinkDeskParts parts) {
    // With no environment `_link` stays null, and the header's guards turn settings, start and
    // frame calls into no-ops.
    if (!parts.link.present()) return;
    _link = std::make_unique<LinkShow>(parts.link.get(),
                                       LinkShowParts{s.timers, status, chrome.bar(), s.beat_clock, lanes.queue(),
                                                     lanes.lane_b(), s.camera, deck.deck(), s.output_world,
                                                     lanes.perf(), outputs.soak()});
    lanes.queue().set_link(*_link);
    deck.deck().set_link(*_link);
    lanes.perf().set_link(*_link);
    lanes.sequencer().set_link(*_link);
    // A camera stream beside a running tracker takes the tracker's camera.
    _link->set_tracking(tracking.tracking());
    forward_settings(*_link);
}

}  // namespace vxr
