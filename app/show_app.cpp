#include "app/show_app.h"

#include <chrono>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "app/show_host.h"
#include "app/show_mix.h"
#include "app/show_regions.h"
#include "controller/editors_host.h"
#include "controller/kit/engine_adapters.h"
#include "controller/link/link_gl.h"
#include "controller/show_controller.h"
#include "controller/tracking/tracking_env.h"
#include "core/storage.h"
#include "engine/clip_library.h"
#include "engine/device_probe.h"
#include "engine/life_source.h"
#include "engine/mask_overlay.h"
#include "engine/region_compositor.h"
#include "engine/quad_warp.h"
#include "platform/gfx/material.h"
#include "engine/thumbnail_service.h"
#include "ui/deck_view_source.h"
#include "ui/folder_tab_bar.h"
#include "native/presentation.h"
#include "native/presentation_desktop.h"
#include "controller/outputs/display_output.h"
#include "platform/gfx/display_window.h"
#include "native/tracking_desktop.h"
#include "net/ddp/ddp_gpu_scaler.h"
#include "net/drive/secret_key_store.h"
#include "platform/audio/capture_bus.h"
#include "platform/camera/camera_devices.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/os/device.h"
#include "platform/gfx/texture.h"
#include "platform/os/folders.h"
#include "platform/os/log.h"
#include "platform/os/opener.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"

namespace vxr {
namespace {

// The beat flip's picture side: its material on the output warp, which then shades the effect stage's
// picture in that picture's own unit square before the warp draws it.
class WarpFlipPicture : public FlipPicturePort {
public:
    WarpFlipPicture(QuadWarp& warp, ShaderLibrary& shaders) : _warp(warp), _shaders(shaders) {}
    std::shared_ptr<Material> install_flip_material() override {
        std::shared_ptr<Material> m = _shaders.make_material("beat_flip");
        _warp.set_material(m);
        return m;
    }
    void set_flip_active(bool on) override { _warp.set_material_active(on); }

private:
    QuadWarp& _warp;
    ShaderLibrary& _shaders;
};

// What of a new output basis the controller's ports do not reach: the warp refilled with a zero mesh, the
// regions' and the image mask's output size.
class AppOutputBasis : public OutputBasisPort {
public:
    AppOutputBasis(QuadWarp& warp, ShowRegions& regions) : _warp(warp), _regions(regions) {}
    void basis_changed(int width, int height) override {
        const Vec2 size{static_cast<float>(width), static_cast<float>(height)};
        _warp.reset_all(size);
        if (RegionCompositor* c = _regions.compositor()) c->set_output_size(size);
        if (MaskOverlay* m = _regions.mask()) m->set_size(size);
    }

private:
    QuadWarp& _warp;
    ShowRegions& _regions;
};

}  // namespace

struct ShowApp::Parts {
    // Declared so that each goes after what it reaches: the library unbinds from lane A when it goes, the
    // regions and the image mask draw in the output world.
    // The system's opener (web pages, recordings, the sign-in browser) and the clip sources' environment
    // with the drive token store's key.
    std::unique_ptr<Opener> opener;
    std::unique_ptr<KeyStore> keys;
    std::unique_ptr<ClipSourcesEnv> sources_env;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ClipEngine> lane_a;
    std::unique_ptr<ClipLibrary> library;
    std::unique_ptr<ThumbnailService> thumbs;
    std::unique_ptr<CaptureBus> capture;
    std::unique_ptr<GlobalBus> bus;
    std::unique_ptr<BeatClock> beat;
    std::unique_ptr<TempoDetect> tempo;
    std::unique_ptr<AndroidProbe> probe;
    std::unique_ptr<RenderTarget> output_world;
    std::unique_ptr<CameraEngine> camera;
    std::unique_ptr<ShaderSlot> stage;
    std::unique_ptr<QuadWarp> warp;
    std::unique_ptr<ShowRegions> regions;
    std::unique_ptr<ShowMix> mix;  // lane B's engine and mix world, made on its first arming
    std::unique_ptr<ClipEngineLane> lane_port;
    std::unique_ptr<CameraEngineCamera> camera_port;
    std::unique_ptr<ShaderSlotStage> stage_port;
    std::unique_ptr<QuadWarpOutput> warp_port;
    std::unique_ptr<WarpFlipPicture> flip_picture;
    std::unique_ptr<LibraryViewSource> views;  // the clip grid's reading of the library
    std::unique_ptr<LibraryFolders> folders;
    std::unique_ptr<AppShowHost> host;
    std::unique_ptr<VextrelPresentation> presentation;  // the desktop's stand-in
    std::unique_ptr<AppOutputBasis> basis;
    std::unique_ptr<EditorsHost> editors;  // the warp editor's host; goes before what it edits
    // The tracking stand-in's maker (the show owns the stand-in it makes) and the camera source's drawing.
    TrackingEnv tracking;
    OscEnv osc;  // on all interfaces
    std::unique_ptr<TargetDdpSource> ddp_world;  // the output world as the LED panel's mirror
    std::unique_ptr<LedPanelEnv> led_env;
    std::unique_ptr<GlLinkEnv> link;       // the video link's environment; the controller's nodes go first
    std::unique_ptr<CalibrationHost> calibration;  // the camera wizard's host; goes before the warp editor's
    std::unique_ptr<VirtualWall> wall_truth;  // the wall camera's pose (its gravity); never switched on
    ShowController* controller = nullptr;  // owned by the scene tree
    UiRoot* ui_layer = nullptr;            // owned by the scene tree
    SceneTree* tree = nullptr;
};

std::unique_ptr<ShowApp> ShowApp::build(const ShowAppEnv& env) {
    std::unique_ptr<ShowApp> app(new ShowApp());
    app->_p = std::make_unique<Parts>();
    Parts& p = *app->_p;
    GfxDevice& gfx = *env.gfx;
    SceneTree& tree = *env.tree;
    MainQueue& queue = *env.queue;
    Clock& clock = *env.clock;
    auto defer = [&tree](std::function<void()> fn) { tree.call_deferred(std::move(fn)); };
    const std::string data = env.data_dir.string();

    // The services, made before the main scene.
    p.storage = std::make_unique<Storage>(StorageOptions{data, env.demo_dir.string(), nullptr, defer, env.clock, {}, {}});
    p.storage->start();
    p.library = std::make_unique<ClipLibrary>(ClipLibraryOptions{p.storage.get(), data, defer});
    p.thumbs = std::make_unique<ThumbnailService>(
        ThumbnailOptions{p.library.get(), p.storage.get(), &gfx, env.queue, env.clock});
    if (env.audio_input) p.capture = std::make_unique<CaptureBus>(queue, CaptureBusOptions{});
    p.bus = std::make_unique<GlobalBus>(p.capture.get());
    p.beat = std::make_unique<BeatClock>(clock);
    p.tempo = std::make_unique<TempoDetect>(*p.bus, clock, queue);

    // The main scene: lane A's decoders first, then the output world with the camera, the effect stage and
    // the warp inside it, producers before consumers.
    ClipEngineOptions lane_opts;
    lane_opts.storage = p.storage.get();
    lane_opts.gfx = &gfx;
    lane_opts.queue = env.queue;
    lane_opts.clock = env.clock;
    lane_opts.defer = defer;
    p.lane_a = std::make_unique<ClipEngine>(lane_opts);
    p.output_world = std::make_unique<RenderTarget>(gfx.graph(), "OutputWorld", OUTPUT_W, OUTPUT_H);
    // The camera: the machine's V4L2 cameras, or the wall stand-in when the settings name it (read when the
    // camera is started, after the settings file).
    Parts* parts = &p;
    RenderTarget* world = p.output_world.get();
    const WallPose pose = env.wall_pose;
    p.wall_truth = std::make_unique<VirtualWall>(queue, clock, pose, nullptr, WallV2{OUTPUT_W, OUTPUT_H});
    auto wall_chosen = [parts] {
        return parts->controller && parts->controller->settings().record().deck.camera_stand_in == "wall";
    };
    CameraFeedLister devices = device_camera_feeds(queue, env.camera_dir.string());
    p.camera = std::make_unique<CameraEngine>(gfx, [devices, wall_chosen, &queue, &clock, world, pose] {
        if (!wall_chosen()) return devices();
        CameraFeedEntry e;
        e.name = "wall camera";
        e.position = CameraPosition::BACK;
        e.formats = {{pose.width, pose.height, "RGBA", pose.fps}};
        e.open = [&queue, &clock, world, pose](CameraPixels, std::string&) -> std::unique_ptr<CameraFeed> {
            return std::make_unique<VirtualWall>(queue, clock, pose, [world] { return read_back(*world); },
                                                 WallV2{OUTPUT_W, OUTPUT_H});
        };
        return std::vector<CameraFeedEntry>{std::move(e)};
    });
    // The device nodes are all the cameras there are: a machine without one falls back at once.
    p.camera->set_list_is_final(true);
    p.camera->target().set_parent(p.output_world.get());
    p.stage = std::make_unique<ShaderSlot>(gfx, OUTPUT_W, OUTPUT_H);
    p.stage->target().set_parent(p.output_world.get());
    p.stage->target().add_dependency(&p.lane_a->target_a());
    p.stage->target().add_dependency(&p.lane_a->target_b());
    p.warp = std::make_unique<QuadWarp>();
    QuadWarp* warp = p.warp.get();
    p.output_world->set_draw([warp, &gfx] { warp->draw(gfx.canvas()); });
    // The drawn regions and the image mask, built inside the output world at the builders step.
    p.regions = std::make_unique<ShowRegions>(gfx, queue, clock, tree.timers(), *p.storage, *p.output_world, *p.warp,
                                              Vec2{OUTPUT_W, OUTPUT_H}, data + "/regions.cfg");
    p.mix = std::make_unique<ShowMix>(gfx, *p.storage, queue, clock, defer);
    p.lane_port = std::make_unique<ClipEngineLane>(*p.lane_a);
    p.camera_port = std::make_unique<CameraEngineCamera>(*p.camera);
    p.stage_port = std::make_unique<ShaderSlotStage>(*p.stage, gfx);
    p.warp_port = std::make_unique<QuadWarpOutput>(*p.warp);
    p.flip_picture = std::make_unique<WarpFlipPicture>(*p.warp, gfx.shaders());
    p.views = std::make_unique<LibraryViewSource>(*p.library, *p.thumbs, *p.lane_a, *p.storage);
    p.folders = std::make_unique<LibraryFolders>(*p.library);

    // Per-frame services, in order, before the scene.
    FrameLoop& loop = *env.loop;
    loop.add_service(*p.thumbs);
    loop.add_service(*p.bus);
    loop.add_service(*p.beat);
    loop.add_service(*p.tempo);
    loop.add_service(*p.lane_a);
    ShowMix* mix = p.mix.get();
    loop.add_service([mix](double dt) { mix->process(dt); });
    loop.add_service(*p.camera);
    loop.add_service(*p.stage);
    ShowRegions* regions = p.regions.get();
    loop.add_service([regions](double dt) { regions->process(dt); });

    p.host = std::make_unique<AppShowHost>(AppShowHostParts{tree, loop, queue, clock, gfx, *p.library, *p.lane_a,
                                                            env.screen_size, env.data_dir, env.branding_dir.string()});
    p.probe = std::make_unique<AndroidProbe>(std::make_unique<SysProbeBridge>(env.thermal_root));
    const std::string rec_fallback =
        env.recordings_dir.empty() ? (shared_folder(SharedFolder::VIDEOS, system_env()) / "VXR" / "recordings").string()
                                   : env.recordings_dir.string();
    {
        DesktopPresentationEnv pe;
        pe.graph = &gfx.graph();
        pe.queue = env.queue;
        pe.clock = env.clock;
        pe.canvas = &gfx.canvas();
        pe.shaders = &gfx.shaders();
        if (env.displays) pe.displays = env.displays();
        pe.rec_dir = p.storage->recordings_dir(rec_fallback);
        p.presentation = env.presentation ? env.presentation() : find_presentation_component(std::move(pe));
    }
    p.basis = std::make_unique<AppOutputBasis>(*p.warp, *p.regions);
    p.opener = env.spawner ? std::make_unique<Opener>(queue, env.spawner) : std::make_unique<Opener>(queue);

    // The interface layer: the controller puts the output preview first in it and its controls over it. It
    // takes the tree's input, so controls see touches after the nodes' own look and before the keys.
    p.tree = &tree;
    p.ui_layer = tree.root().make_child<UiRoot>();
    p.ui_layer->set_name("ui_layer");
    tree.set_input_handler(p.ui_layer);
    Vec2 window = env.screen_size();
    p.ui_layer->set_window_size(window.x, window.y);

    ShowContext context{*p.output_world, *p.lane_port, *p.camera_port, *p.stage_port, *p.warp_port, *p.regions,
                        *p.ui_layer, *p.storage, *p.bus, *p.beat, tree.timers(), gfx.graph(), clock, *p.host,
                        *p.views, *p.folders, data, env.font_path,
                        p.presentation ? Optional<VextrelPresentation>(*p.presentation) : Optional<VextrelPresentation>(),
                        Optional<AndroidProbe>(*p.probe), Optional<LaneBMaker>(*p.mix), Optional<Opener>(*p.opener),
                        rec_fallback};
    context.make_idle_world = [&gfx, &queue, &clock](const std::string& path) {
        return make_video_idle_world(gfx.graph(), queue, clock, gfx.canvas(), gfx.shaders(), path);
    };
    // The editors' host: the warp editor over the output warp (and a region's), the test grid in the effect
    // stage, the image-mask rows.
    ShowRegions* regions_raw = p.regions.get();
    p.editors = std::make_unique<EditorsHost>(*p.warp, *p.stage, [regions_raw] { return regions_raw->compositor(); },
                                              [regions_raw] { return regions_raw->mask(); }, *p.storage,
                                              data + "/warp.cfg");
    // The clip sources on the network: the browser through xdg-open (no shell), the token store's key in
    // the desktop's secret service, else an owner-only file under the user's config folder (never in the
    // data folder).
    p.keys = desktop_key_store(system_env());
    p.sources_env = std::make_unique<ClipSourcesEnv>(ClipSourcesEnv{
        ClipServerAddress{}, [o = p.opener.get()](const std::string& url, std::function<void(bool)> done, std::weak_ptr<void> owner) {
            return o->open_url(url, std::move(done), std::move(owner));
        }, *p.keys,
        [] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count();
        },
        [](const Image& im) -> std::shared_ptr<Texture> {
            auto t = std::make_shared<Texture>();
            if (!t->upload_image(im, false)) return nullptr;
            return t;
        }});
    // The video link on the fixed ports of every interface, with the desktop's video-link component.
    p.link = std::make_unique<GlLinkEnv>(gfx, queue, clock, *p.output_world, *p.ui_layer, p.host->device_name(),
                                         env.font_path);
    // The camera wizard's host, on the output warp, opened from the warp editor.
    p.calibration = std::make_unique<CalibrationHost>(CalibrationHostParts{
        *p.warp, *p.editors, *p.output_world, gfx.canvas(), clock, data, p.presentation.get(),
        [parts, wall_chosen] {
            if (!wall_chosen()) return Vec3d{};
            const WallV3 g = parts->wall_truth->device_gravity();
            return Vec3d{g.x, g.y, g.z};
        },
        [parts] { return parts->probe ? parts->probe->focal_per_width() : 0.0; }});
    ShowLaterParts later;
    later.outputs.output_basis.fill(*p.basis);
    later.shell.mask_world.fill(*p.regions);
    later.link.link.fill(*p.link);
    later.shell.warp_editor = Optional<WarpEditorPort>(*p.editors);
    later.shell.calibration = Optional<CalibrationPort>(*p.calibration);
    later.deck.clip_sources = Optional<ClipSourcesEnv>(*p.sources_env);
    // Known to the builders before the tree starts it as it joins.
    later.sound.tempo_detect.fill(*p.tempo);
    later.deck.flip_picture.fill(*p.flip_picture);
    {
        MainQueue* q = env.queue;
        const Clock* c = env.clock;
        const std::filesystem::path dir = env.data_dir;
        p.tracking.make_component = env.tracking_component ? env.tracking_component
                                                            : [q, c, dir](TrackingStandIn which) {
                                                                  return make_desktop_tracking(which, *q, *c, dir);
                                                              };
        p.tracking.canvas = &gfx.canvas();
        p.tracking.shaders = &gfx.shaders();
        later.tracking.tracking.fill(p.tracking);
        p.osc.bind_ip = env.osc_bind_ip;
        if (!env.osc_bind_ip.empty()) later.outputs.osc.fill(p.osc);
    }
    // The LED panel: its output downscales the output world on the GPU; the Life source draws its own target.
    static_assert(DdpOutput::DDP_PORT == 4048, "ShowAppEnv::ddp_port defaults to the DDP port");
    p.ddp_world = std::make_unique<TargetDdpSource>(p.output_world.get());
    p.led_env = std::make_unique<LedPanelEnv>(LedPanelEnv{
        [&gfx, &clock, bind = env.ddp_bind_ip] {
            return std::make_unique<DdpOutput>(clock, bind, "255.255.255.255", std::make_unique<GpuDdpScaler>(gfx));
        },
        [&gfx, &clock] { return std::make_unique<LifeSource>(&gfx, clock); }, *p.ddp_world, loop.frame_drawn,
        env.ddp_port});
    later.outputs.led_panel.fill(*p.led_env);
    auto owned = std::make_unique<ShowController>(std::move(context), later);
    ShowController* controller = owned.get();
    p.controller = controller;
    p.calibration->attach(*controller);
    tree.root().add_child(std::move(owned));
    controller->start();
    return app;
}

ShowApp::~ShowApp() {
    if (!_p) return;
    if (_p->controller) {
        _p->controller->on_close();
        // The controller (the tree's) outlives these parts: it must not route into them after.
        // The link's nodes before its environment; the route stops feeding the regions; lane B's engine and
        // mix world are forgotten; the LED output lets go of the output world.
        ShowController& show = *_p->controller;
        show.link_desk().release();
        show.shell_desk().release_regions();
        show.lanes_desk().release_lane_b();
        show.outputs_desk().release();
        // The library, thumbnails and lane A go before the controller: the clip grid lets go of them first.
        show.lanes_desk().release_library();
    }
    // The interface layer goes with the tree's nodes; the tree must not hand it input meanwhile.
    if (_p->tree) _p->tree->set_input_handler(nullptr);
}

RenderTarget& ShowApp::output_world() { return *_p->output_world; }
ShowController& ShowApp::controller() { return *_p->controller; }
GlobalBus& ShowApp::bus() { return *_p->bus; }
ClipEngine& ShowApp::lane_a() { return *_p->lane_a; }
ClipLibrary& ShowApp::library() { return *_p->library; }
CameraEngine& ShowApp::camera() { return *_p->camera; }
ShaderSlot& ShowApp::effect_stage() { return *_p->stage; }
UiRoot* ShowApp::ui_layer() { return _p->ui_layer; }
MaskOverlay* ShowApp::mask_overlay() { return _p->regions->mask(); }
ClipEngine* ShowApp::lane_b() { return _p->mix->lane_b(); }
RenderTarget* ShowApp::mix_world() { return _p->mix->world(); }
EditorsHost& ShowApp::editors() { return *_p->editors; }
CalibrationHost& ShowApp::calibration() { return *_p->calibration; }
QuadWarp& ShowApp::output_warp() { return *_p->warp; }
RegionCompositor* ShowApp::region_compositor() { return _p->regions->compositor(); }
VextrelPresentation& ShowApp::presentation() { return *_p->presentation; }


}  // namespace vxr
