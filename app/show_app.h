#pragma once
// ShowApp: the show's object graph, as main() builds it on the runtime and the in-process end-to-end test
// builds it on a headless context: the application-wide services (Storage, ClipLibrary, ThumbnailService,
// GlobalBus, BeatClock, TempoDetect), the main scene's objects (the output world holding lane A's clip
// engine, the camera, the effect stage and the output warp), the show controller at its root, and the
// per-frame services registered with the frame loop in their order. Main thread.
//
//   auto show = ShowApp::build(env);
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "native/tracking_desktop.h"
#include "platform/camera/virtual_wall.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/texture.h"
#include "platform/os/opener.h"
#include "platform/os/thermal.h"

namespace vxr {

class CalibrationHost;
class CameraEngine;
class DisplayList;
class VextrelPresentation;
class ClipEngine;
class ClipLibrary;
class Clock;
class FrameLoop;
class EditorsHost;
class GlobalBus;
class MaskOverlay;
class GfxDevice;
class MainQueue;
class QuadWarp;
class RegionCompositor;
class SceneTree;
class ShowController;
class RenderTarget;
class ShaderSlot;
class UiRoot;

struct ShowAppEnv {
    GfxDevice* gfx = nullptr;
    SceneTree* tree = nullptr;
    MainQueue* queue = nullptr;
    FrameLoop* loop = nullptr;
    Clock* clock = nullptr;
    std::filesystem::path data_dir;
    std::filesystem::path demo_dir;
    std::string font_path;
    bool audio_input = true;  // false: no capture device (headless runs)
    std::function<Vec2()> screen_size;
    std::filesystem::path branding_dir = VXR_SOURCE_DIR "/branding";  // the splash's still picture
    std::filesystem::path thermal_root = THERMAL_ROOT;  // the heat watch's sensors (tests point it elsewhere)
    std::string osc_bind_ip = "0.0.0.0";  // where the OSC receiver listens; empty: no OSC port is opened
    // The LED panel's UDP port (DDP's own) and where the panel's replies come back; tests give a listener's
    // port on loopback.
    int ddp_port = 4048;
    std::string ddp_bind_ip = "0.0.0.0";
    // Where recordings go when the storage component names no folder; empty: VXR/recordings in the user's
    // videos folder.
    std::filesystem::path recordings_dir;
    // The machine's displays for the presentation display; empty or null: one display (headless runs).
    std::function<std::unique_ptr<DisplayList>()> displays;
    // Where the machine's camera device nodes are (tests point it at a folder of their own).
    std::filesystem::path camera_dir = "/dev";
    // Where the camera stands when settings.cfg's [deck] camera_stand_in is "wall".
    WallPose wall_pose = WallPose::frontal();
    // The presentation component; unset: the desktop stand-in. Tests hand in a double.
    std::function<std::unique_ptr<VextrelPresentation>()> presentation;
    // How the opener starts xdg-open for a web page or a file; unset: posix_spawn. Tests hand in a recorder.
    WatchedSpawner spawner;
    // The tracking component for the settings' stand-in; unset: the desktop's own. Tests hand in a script.
    std::function<DesktopTracking(TrackingStandIn)> tracking_component;
};

class ShowApp {
public:
    static std::unique_ptr<ShowApp> build(const ShowAppEnv& env);
    ~ShowApp();

    // What the runtime should draw under the tree: nothing, since the controller's interface layer shows
    // the output picture as its first control (so the editors and display modes can change it).
    RenderTarget& output_world();
    ShowController& controller();
    GlobalBus& bus();  // the sound analysis
    // The main scene's pieces, for tests and benchmarks.
    ClipEngine& lane_a();
    ClipLibrary& library();
    CameraEngine& camera();
    ShaderSlot& effect_stage();
    UiRoot* ui_layer();
    MaskOverlay* mask_overlay();  // the image mask over the warped picture
    ClipEngine* lane_b();         // lane B's engine; null before its first arming
    RenderTarget* mix_world();    // lane B's mix world; null before its first arming
    EditorsHost& editors();       // the warp editor and the editors' host
    CalibrationHost& calibration();  // the camera wizard's host
    QuadWarp& output_warp();
    RegionCompositor* region_compositor();  // null before the builders
    VextrelPresentation& presentation();    // the desktop's stand-in

    struct Parts;

private:
    ShowApp() = default;
    std::unique_ptr<Parts> _p;
};

}  // namespace vxr
