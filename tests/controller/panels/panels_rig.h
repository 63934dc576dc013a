#pragma once
// The side panels over a real effect chain on a fake stage, the sound input and a harness window, without a
// show: what the panel tests build their panels on. The analyser outlives the interface: the scope row
// listens to it.
#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/deck/effect_chain.h"
#include "controller/kit/panel_kit.h"
#include "controller/kit/status_line.h"
#include "controller/panels/side_panels.h"
#include "controller/sound/audio_input.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/clock.h"
#include "platform/scene/timers.h"
#include "tests/controller/controller_fakes.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/j6_look.h"

namespace vxr::test {

struct PanelsRig {
    GlobalBus bus{nullptr};
    FakeClock clock;
    BeatClock beat{clock};
    Timers timers;
    StatusLine status{timers};
    AudioInput audio{bus, beat, status};
    UiHarness ui{1280, 720, make_j6_theme()};
    TouchFlags flags;
    PanelKit kit{flags, {}};
    RenderGraph graph;
    FakeStage stage{graph};
    EffectChain effects{stage, status, Vec2{1920, 1080}};
    SidePanels panels{kit, effects, audio, bus};
    int dirty = 0;
};

}  // namespace vxr::test
