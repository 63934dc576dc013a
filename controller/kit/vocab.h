#pragma once
// The controller's vocabulary: the enumerations its concerns share, each with its caption table, the
// output basis, the interface palette and the layout constants of the chrome. Values only.
#include <array>
#include <string>

#include "controller/kit/effect_table.h"
#include "platform/gfx/geometry.h"

namespace vxr {

// The output picture's basis in pixels until the presentation display negotiates another.
inline constexpr int OUTPUT_W = 1920;
inline constexpr int OUTPUT_H = 1080;

// The deck's source. DRIVE is never selected; a stored 1 reads as VIDEO.
enum class ClipSource { VIDEO = 0, DRIVE = 1, CAMERA = 2 };
inline constexpr std::array<const char*, 3> SOURCE_NAMES = {"Video", "Drive", "Camera"};
inline const char* source_name(ClipSource s) { return SOURCE_NAMES[static_cast<int>(s)]; }
// A stored number as a source: 2 is the camera, anything else the clips.
inline ClipSource source_from_int(long long v) { return v == 2 ? ClipSource::CAMERA : ClipSource::VIDEO; }

// The effect stage's render quality (Quality, QUALITY_SIZES, QUALITY_NAMES) is the effect table's.
inline Quality quality_from_int(long long v) {
    return v <= 0 ? Quality::FULL : (v == 1 ? Quality::HALF : Quality::FAST);
}

// The switching mode (its behaviour belongs to the clip-switching concern; the MODE cell shows it).
enum class SwitchMode { MANUAL = 0, SEQUENTIAL = 1, RANDOM = 2, LFO = 3 };
inline constexpr std::array<const char*, 4> MODE_NAMES = {"Manual", "Sequential", "Random", "LFO"};

// The display modes of the presentation display (their behaviour comes with the display concern).
enum class DisplayMode { DUAL = 0, MIRROR = 1 };
inline constexpr std::array<const char*, 2> DISPLAY_MODE_NAMES = {"Dual", "Mirror"};
enum class DualFeed { TEXTURE = 0, PLAYER = 1 };
inline constexpr std::array<const char*, 2> DUAL_FEED_NAMES = {"Tex", "Player"};
// "DUAL·%s" with the feed's caption upper-cased, or "MIRROR".
inline std::string display_mode_label(int display_mode, int dual_feed) {
    if (display_mode == 1) return "MIRROR";
    return std::string("DUAL\u00B7") + (dual_feed == 1 ? "PLAYER" : "TEX");
}

// Palette (the widget kit's colours, kept here so the controller draws with the same values).
inline constexpr Color J6_GREEN{0.0f, 1.0f, 0.255f, 1.0f};
inline constexpr Color J6_TEXT{0.929f, 0.929f, 0.929f, 1.0f};
inline constexpr Color J6_LABEL{0.929f, 0.929f, 0.929f, 0.42f};
inline constexpr Color J6_DIMTEXT{0.929f, 0.929f, 0.929f, 0.6f};
inline constexpr Color J6_LINE{0.0f, 1.0f, 0.255f, 0.16f};
inline constexpr Color J6_RED{1.0f, 0.267f, 0.133f, 1.0f};
inline constexpr Color J6_DIM = J6_LABEL;
inline constexpr Color BRAND_DARK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color BRAND_NEON = J6_GREEN;

// Chrome layout, in interface pixels.
inline constexpr float SIDEBAR_FRAC = 0.35f;
inline constexpr float SIDEBAR_MIN_W = 420.0f;
inline constexpr float NAVBAR_H = 96.0f;
inline constexpr float STATUSBAR_H = 52.0f;
inline constexpr float CHROME_FADE = 0.2f;
inline constexpr float PANEL_TAP_SLOP = 16.0f;

}  // namespace vxr
