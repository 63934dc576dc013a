#pragma once
// The interface's eight colours. Every widget of the system draws with exactly these values; a widget
// may keep named copies (J6Dialog::J6_GREEN) but never other values. Components are 0..1.
#include "platform/gfx/geometry.h"

namespace vxr {

struct J6Palette {
    static constexpr Color GREEN{0.0f, 1.0f, 0.255f, 1.0f};     // #00FF41: accent, lane A, confirm
    static constexpr Color AMBER{1.0f, 0.69f, 0.0f, 1.0f};      // #FFB000: lane B, the crossfader
    static constexpr Color RED{1.0f, 0.267f, 0.133f, 1.0f};     // #FF4422: errors, destructive
    static constexpr Color TEXT{0.929f, 0.929f, 0.929f, 1.0f};  // #EDEDED: body text
    static constexpr Color DIMTEXT{0.929f, 0.929f, 0.929f, 0.6f};
    static constexpr Color LABEL{0.929f, 0.929f, 0.929f, 0.42f};  // captions, idle items, cancel
    static constexpr Color LINE{0.0f, 1.0f, 0.255f, 0.16f};       // hairlines
    static constexpr Color BLACK{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace vxr
