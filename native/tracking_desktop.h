#pragma once
// The tracking component on a desktop: which stand-in runs is a setting ("live", "replay" or "none").
//   "live":   the camera and OpenCV (native/tracking_live.h); without a camera its start answers "no-camera".
//   "replay": a recorded session from the data folder (native/tracking_replay.h).
//   "none":   no component, which the tracking engine treats as not present.
//
//   DesktopTracking t = make_desktop_tracking(TrackingStandIn::LIVE, queue, clock, data_dir);
//   loop.add_service(t);                    // the live one reads its camera once a frame
//   TrackingEngine engine(t.component(), clock);
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "native/tracking.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class LiveTracking;

enum class TrackingStandIn { NONE, REPLAY, LIVE };

inline constexpr TrackingStandIn DEFAULT_TRACKING_STAND_IN = TrackingStandIn::LIVE;

// "none", "replay", "live" (any case); nothing for any other text.
std::optional<TrackingStandIn> tracking_stand_in_from_text(std::string_view text);
const char* tracking_stand_in_text(TrackingStandIn which);

class DesktopTracking {
public:
    DesktopTracking() = default;
    DesktopTracking(std::unique_ptr<VextrelTracking> component, LiveTracking* live);
    DesktopTracking(DesktopTracking&&) noexcept;
    DesktopTracking& operator=(DesktopTracking&&) noexcept;
    ~DesktopTracking();

    // Null for "none".
    VextrelTracking* component() const { return _component.get(); }
    void process(double delta_sec);

private:
    std::unique_ptr<VextrelTracking> _component;
    LiveTracking* _live = nullptr;  // the same object as _component when it is the live one
};

DesktopTracking make_desktop_tracking(TrackingStandIn which, MainQueue& queue, const Clock& clock,
                                      const std::filesystem::path& data_dir);

}  // namespace vxr
