#pragma once
// The main scene and the services the show runs on, as every desk is given them. Everything here is
// required but the native components a machine may lack.
#include <string>

#include "controller/kit/show_module.h"

namespace vxr {

class AndroidProbe;
class BeatClock;
class CameraPort;
class Clock;
class DeckEngine;
class DeckViewSource;
class EffectStagePort;
class FolderSource;
class GlobalBus;
class OutputWarpPort;
class RegionsPort;
class RenderGraph;
class RenderTarget;
class ShowHost;
class Storage;
class Timers;
class UiRoot;
class VextrelPresentation;

struct ShowServices {
    // The main scene.
    RenderTarget& output_world;
    DeckEngine& lane_a;
    CameraPort& camera;
    EffectStagePort& stage;
    OutputWarpPort& warp;
    RegionsPort& regions;  // the mask world with the drawn regions, and the image mask
    UiRoot& ui_layer;      // the interface layer: the preview, then the chrome layer
    // The services.
    Storage& storage;
    GlobalBus& bus;
    BeatClock& beat_clock;
    Timers& timers;
    RenderGraph& graph;
    const Clock& clock;
    ShowHost& host;
    DeckViewSource& views;         // the library, thumbnails and deck A as the clip grid reads them
    const FolderSource& folders;   // the clip grid's folder tabs
    std::string data_dir;
    std::string font_path;         // "" or unreadable: the toolkit's own face
    // Native components a machine may lack.
    Optional<VextrelPresentation> presentation;  // absent (desktop): OUT shows none, the recorder hears nothing
    Optional<AndroidProbe> probe;                 // absent: no heat watch
};

}  // namespace vxr
