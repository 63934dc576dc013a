#pragma once
// Desks: how the show controller is built from its wings. Read this before joining a concern.
//
// A desk is the ShowModule of one wing (controller/<wing>/<wing>_desk.h): it owns the wing's concerns, is
// given the desks below it by reference when it is made, connects its own concerns' signals and reaches
// down to the desks it stands on, never up. Its settings are its concerns' sections, and any change of
// them is reported on the desk's own `settings_changed`.
//
// The spine (ShowController) holds one table of desks, lowest wing first, each with the start-up steps it
// takes and the frame slots it fills. Start-up runs the steps in the order of StartStep, and within a step
// the desks in the table's order. The frame is laid out once, when the show is made: for each of its slots
// the table gives it, a desk hands over the direct calls into its concerns that fill it (FrameCall), and
// the spine lines them up in the order of FrameSlot, within a slot in the table's order, and makes them
// each frame. The settings are read and written, Back offered and the pause passed, desk by desk in the
// table's order.
//
// Joining a concern: its wing's desk makes it, connects it and gives it its step and its frame call; what
// the app lends it (a later part) is a field of the wing's parts record, which the app fills and the spine
// hands to the desk whole. The table names a new step or slot only when none of the existing ones fits.
// Main thread only.
#include <array>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

#include "controller/kit/show_module.h"
#include "platform/scene/signal.h"

namespace vxr {

// The start-up sequence. Later steps read what earlier steps set: the effect table before the settings
// (which clamp the stored effect to it), the settings before every builder, lane A's start index and
// handlers before the engine's own first scan, the builders before the deferred items of the first frame,
// the presentation probe before the display mode, lane B last. A step's later parts (the ones without a
// name of their own) keep the order of the controls and connections they make.
enum class StartStep : int {
    CLEAR_COLOUR,
    THEME,
    EFFECT_TABLE,
    AUDIO_DEFAULTS,
    MOD_DEFAULTS,
    LOAD_SETTINGS,
    HELP_TIMERS,
    LOAD_SEQUENCE,
    CLOCK_AND_SOUND,
    CLOCK_AND_SOUND_LANES,  // the lanes step on the beat after the sound's own connections
    LANE_A,
    BIND_LIBRARY,
    CUE_TARGET,
    STORAGE,
    RENDER_CHAIN,
    RENDER_WARP,       // the warp over the output's size, fed by the stage
    RENDER_CHAIN_END,  // the flip's material and the stage's quality
    CHROME_LAYER,  // the preview and the chrome layer over it
    LAYER_READY,   // the concerns that draw on the chrome layer take it
    BUILDERS,      // the editors first
    BUILD_REGIONS,
    BUILD_EDITORS,
    BUILD_CONTROLS,
    BUILD_LANE_B,
    BUILD_SOURCES,
    BUILD_PANELS,
    BUILD_READOUTS,
    APPLY_EFFECT_AND_SOURCE,
    RESIZE,
    DEFERRED,
    PRESENTATION,
    OUTPUTS,  // the LED panel
    OUTPUTS_LINK,
    OUTPUTS_OSC,
    OUTPUTS_TRACKING,
    OUTPUTS_JOINED,  // what joins the tracking to the wings beside it
    SPLASH,
    FOLDER_PROMPT,
    PERF_STRIP,
    SOAK,
    LANE_B,
    COUNT
};

// The names of the start-up steps as the start-up log gives them; null: a later part of the step before.
inline constexpr std::array<const char*, static_cast<std::size_t>(StartStep::COUNT)> START_STEP_NAMES = {
    "clear_colour", "theme",     "effect_table", "audio_defaults", "mod_defaults", "load_settings",
    "help_timers",  "load_sequence", "clock_and_sound", nullptr, "lane_a", "bind_library", "cue_target",
    "storage",      "render_chain", nullptr, nullptr, nullptr, nullptr, "builders", nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,        nullptr, "apply_effect_and_source", "resize", "deferred", "presentation", "outputs",
    nullptr,        nullptr, nullptr, nullptr, "splash", "folder_prompt", "perf_strip", "soak", "lane_b",
};

// The per-frame step, in order. Commands from outside (OSC) take effect in the frame they arrive; the
// tracker's values are pulled before anything reads them; the deck intensity is read before the
// modulation's step and pushed after it.
enum class FrameSlot : int {
    WINDOW,      // the window's size
    OUTPUTS,     // the output texture's check, the recorder's poll, the OSC commands
    TRACKING,    // the tracker's values
    LED,         // the LED output and its Life source
    INTENSITY,   // the deck intensity of this frame
    READOUTS,    // the MODE panel's read-outs
    MODULATION,  // the modulation targets
    SOURCES,     // the clip sources' requests and downloads
    EFFECT,      // intensity and crowd into the effect and the regions
    MASKS,       // the projector guides
    SOAK,        // the soak run's sampler
    FPS,         // the frame-rate label
    LINK,        // the video link's nodes and latency stamp
    SWITCHING,   // the clip switching clock
    SOUND,       // the noise-floor learner
    FLIP,        // the beat flip's momentary end
    LANES,       // the crossfader and lane B
    SPEED,       // lane A's playback speed
    SEQUENCER,   // the sequencer strip's playheads
    COUNT        // then the spine writes the settings file, last
};

// One call of the frame: a step of one concern (or of its desk), made each frame with the frame's delta.
// A plain pair of pointers, so the frame is one walk over a vector with no choice made in it.
struct FrameCall {
    void* object;
    void (*step)(void* object, double delta_sec);
};

// The frame call of a concern's own step, `T::frame(delta_sec)`. `concern` is of type T itself (a desk's
// member, or one it made), so the call is a direct one.
//   out.push_back(frame_call(_mod));
template <class T>
FrameCall frame_call(T& concern) {
    return {&concern, [](void* o, double delta_sec) { static_cast<T*>(o)->T::frame(delta_sec); }};
}

// The frame call of the member `Step` on `object`; `Step` takes the frame's delta or nothing. Through a
// port (a virtual `Step`) the call is the port's.
//   out.push_back(frame_call<&ModMatrix::drive_playback_speed>(_mod));
template <auto Step, class T>
FrameCall frame_call(T& object) {
    return {&object, [](void* o, double delta_sec) {
                T& t = *static_cast<T*>(o);
                if constexpr (std::is_invocable_v<decltype(Step), T&, double>) {
                    std::invoke(Step, t, delta_sec);
                } else {
                    std::invoke(Step, t);
                }
            }};
}

class Desk : public ShowModule {
public:
    // One start-up step of those the table gives this desk.
    virtual void start(StartStep) {}
    // The calls that fill `slot`, one of the frame slots the table gives this desk, in their order; asked
    // once when the show is made, so a concern that is absent from the show is simply left out. A concern
    // made later than that is stepped by a call of the desk's own that looks for it.
    virtual void frame_calls(FrameSlot, std::vector<FrameCall>& /*out*/) {}
    // The app comes back from a pause; the app is being closed.
    virtual void resume() {}
    virtual void close() {}

    // One of the desk's concerns changed a setting.
    Signal<> settings_changed;

protected:
    // Forwards a concern's settings_changed as the desk's own.
    template <class Concern>
    void forward_settings(Concern& c) {
        c.settings_changed.connect([this] { settings_changed.emit(); });
    }
};

}  // namespace vxr
