#pragma once
// What the app gives the show's tracking: the maker of the tracking component that the settings' stand-in
// names (made once, when tracking is built, and owned by the show from then on), and the drawing pieces
// of the tracking camera source and viewer. A show without it (tests of other concerns) has no component:
// tracking refuses with "TRACKING: NO PLUGIN (DESKTOP?)" and the camera source draws nothing.
#include <functional>
#include <memory>

#include "native/tracking_desktop.h"

namespace vxr {

class Canvas;
class ShaderLibrary;

struct TrackingEnv {
    // The component for a stand-in; a DesktopTracking holding nothing for "none".
    std::function<DesktopTracking(TrackingStandIn)> make_component;
    // Null without GL: the camera source makes no texture, so it never arms.
    Canvas* canvas = nullptr;
    ShaderLibrary* shaders = nullptr;
};

}  // namespace vxr
