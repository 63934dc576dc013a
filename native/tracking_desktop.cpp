/*
 * Builds the tracking component picked by a setting and hands it over in a movable holder. The
 * holder owns the component through its base type and keeps a second, non-owning pointer when the
 * component needs a call each frame; process() goes through that pointer and does nothing for the
 * other choices.
 */
#include "native/tracking_desktop.h"

#include <cctype>
#include <string>

#include "native/tracking_live.h"
#include "native/tracking_replay.h"
#include "platform/os/log.h"

namespace vxr {

std::optional<TrackingStandIn> tracking_stand_in_from_text(std::string_view text) {
    std::string t;
    // tolower() is undefined for negative values other than EOF, hence the step through unsigned
    // char for bytes above 127.
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "none") return TrackingStandIn::NONE;
    if (t == "replay") return TrackingStandIn::REPLAY;
    if (t == "live") return TrackingStandIn::LIVE;
    return std::nullopt;
}

const char* tracking_stand_in_text(TrackingStandIn which) {
    switch (which) {
        case TrackingStandIn::NONE: return "none";
        case TrackingStandIn::REPLAY: return "replay";
        case TrackingStandIn::LIVE: return "live";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

// `live` must be null or point to the object that `component` owns, since nothing here keeps it
// alive otherwise.
DesktopTracking::DesktopTracking(std::unique_ptr<VextrelTracking> component, LiveTracking* live)
    : _component(std::move(component)), _live(live) {}
DesktopTracking::DesktopTracking(DesktopTracking&&) noexcept = default;
DesktopTracking& DesktopTracking::operator=(DesktopTracking&&) noexcept = default;
DesktopTracking::~DesktopTracking() = default;

void DesktopTracking::process(double delta_sec) {
    if (_live) _live->process(delta_sec);
}

DesktopTracking make_desktop_tracking(TrackingStandIn which, MainQueue& queue, const Clock& clock,
                                      const std::filesystem::path& data_dir) {
    log_line("tracking", "desktop stand-in: %s", tracking_stand_in_text(which));
    switch (which) {
        case TrackingStandIn::NONE: return {};
        case TrackingStandIn::REPLAY:
            return DesktopTracking(std::make_unique<ReplayTracking>(queue, clock, data_dir), nullptr);
        case TrackingStandIn::LIVE: {
            auto live = std::make_unique<LiveTracking>(queue, clock, LiveTracking::device_opener(queue));
            // Has to be set before start(), which reads the menu while it attaches the controls.
            live->set_exposure_menu_reader(LiveTracking::device_exposure_menu());
            // Taken before the move below empties `live`; the object itself stays at the same
            // address.
            LiveTracking* raw = live.get();
            return DesktopTracking(std::move(live), raw);
        }
    }
    return {};
}

}  // namespace vxr
