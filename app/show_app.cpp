#include "app/show_app.h"

#include "controller/engine_adapters.h"
#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "controller/show_controller.h"
#include "core/storage.h"
#include "engine/clip_library.h"
#include "engine/device_probe.h"
#include "engine/mask_overlay.h"
#include "engine/region_clip_player.h"
#include "engine/region_compositor.h"
#include "engine/thumbnail_service.h"
#include "native/presentation.h"
#include "native/tracking_desktop.h"
#include "platform/audio/capture_bus.h"
#include "platform/camera/camera_devices.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_target.h"
#include "platform/os/device.h"
#include "platform/os/log.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"

namespace vxr {

struct ShowApp::Parts {
    // Declared so that each goes after what it reaches: the library unbinds from lane A when it goes.
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ClipEngine> lane_a;
    std::unique_ptr<ClipLibrary> library;
    std::unique_ptr<ThumbnailService> thumbs;
    std::unique_ptr<CaptureBus> capture;
    std::unique_ptr<GlobalBus> bus;
    std::unique_ptr<BeatClock> beat;
    std::unique_ptr<TempoDetect> tempo;
    std::unique_ptr<AndroidProbe> probe;
    std::unique_ptr<MaskOverlay> mask;  // drawn by the output world, so it outlives it
    std::unique_ptr<RenderTarget> output_world;
    std::unique_ptr<CameraEngine> camera;
    std::unique_ptr<ShaderSlot> stage;
    std::unique_ptr<QuadWarp> warp;
    std::unique_ptr<RenderTarget> mask_world;     // the drawn regions, while they own the output
    std::unique_ptr<RegionCompositor> regions;  // its decoders nest in the mask world: goes first
    std::unique_ptr<ClipEngineLane> lane_port;
    std::unique_ptr<CameraEngineCamera> camera_port;
    std::unique_ptr<ShaderSlotStage> stage_port;
    std::unique_ptr<QuadWarpOutput> warp_port;
    std::unique_ptr<VextrelPresentation> presentation;  // none on the desktop
    DesktopTracking tracking;  // the stand-in the settings name; its engine comes with the tracking wiring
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
    auto defer = [&tree](std::function<void()> fn) { tree.call_deferred(std::move(fn)); };
    const std::string data = env.data_dir.string();

    // The services, made before the main scene.
    p.storage = std::make_unique<Storage>(StorageOptions{data, env.demo_dir.string(), nullptr, defer, env.clock, {}, {}});
    p.storage->start();
    p.library = std::make_unique<ClipLibrary>(ClipLibraryOptions{p.storage.get(), data, defer});
    p.thumbs = std::make_unique<ThumbnailService>(
        ThumbnailOptions{p.library.get(), p.storage.get(), &gfx, env.queue, env.clock});
    if (env.audio_input) p.capture = std::make_unique<CaptureBus>(*env.queue, CaptureBusOptions{});
    p.bus = std::make_unique<GlobalBus>(p.capture.get());
    p.beat = std::make_unique<BeatClock>(*env.clock);
    p.tempo = std::make_unique<TempoDetect>(*p.bus, *env.clock, *env.queue);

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
    p.camera = std::make_unique<CameraEngine>(gfx, device_camera_feeds(*env.queue));
    p.camera->target().set_parent(p.output_world.get());
    p.stage = std::make_unique<ShaderSlot>(gfx, OUTPUT_W, OUTPUT_H);
    p.stage->target().set_parent(p.output_world.get());
    p.stage->target().add_dependency(&p.lane_a->target_a());
    p.stage->target().add_dependency(&p.lane_a->target_b());
    p.warp = std::make_unique<QuadWarp>();
    QuadWarp* warp = p.warp.get();
    p.output_world->set_draw([warp, &gfx] { warp->draw(gfx.canvas()); });
    p.lane_port = std::make_unique<ClipEngineLane>(*p.lane_a);
    p.camera_port = std::make_unique<CameraEngineCamera>(*p.camera);
    p.stage_port = std::make_unique<ShaderSlotStage>(*p.stage, gfx);
    p.warp_port = std::make_unique<QuadWarpOutput>(*p.warp);

    // Per-frame services, in order, before the scene.
    FrameLoop& loop = *env.loop;
    loop.add_service(*p.thumbs);
    loop.add_service(*p.bus);
    loop.add_service(*p.beat);
    loop.add_service(*p.tempo);
    loop.add_service(*p.lane_a);
    loop.add_service(*p.camera);
    loop.add_service(*p.stage);

    ShowScene scene{p.output_world.get(), p.lane_port.get(), p.camera_port.get(), p.stage_port.get(),
                    p.warp_port.get(), nullptr};
    ShowServices svc;
    svc.storage = p.storage.get();
    svc.bus = p.bus.get();
    svc.beat_clock = p.beat.get();
    svc.timers = &tree.timers();
    svc.graph = &gfx.graph();
    svc.data_dir = data;
    p.presentation = find_presentation_component();
    svc.presentation = p.presentation.get();
    svc.font_path = env.font_path;
    svc.defer = defer;
    svc.fps = [&loop] { return loop.fps(); };
    svc.screen_size = env.screen_size;
    ClipLibrary* library = p.library.get();
    ClipEngine* lane = p.lane_a.get();
    svc.bind_library = [library, lane](DeckEngine&) { library->bind(*lane); };
    svc.library = library;  // the clip grid and its folder tabs read the library and its thumbnails
    svc.thumbs = p.thumbs.get();
    const Clock* clock = env.clock;
    std::filesystem::path data_dir = env.data_dir;
    svc.make_sampler = [clock, data_dir] {
        return std::unique_ptr<SoakSampler>(
            std::make_unique<FrameSamplerSoak>(std::make_unique<FrameSampler>(data_dir, *clock)));
    };
    svc.device_name = [] { return device_model_name(); };
    const std::string branding = env.branding_dir.string();
    svc.splash_still = [branding] { return load_splash_still(branding); };
    MainQueue* queue = env.queue;
    svc.make_splash_clip = [queue, clock, &gfx] {
        return std::unique_ptr<SplashClip>(std::make_unique<VideoSplashClip>(*queue, *clock, gfx.shaders()));
    };
    p.probe = std::make_unique<AndroidProbe>(std::make_unique<SysProbeBridge>(env.thermal_root));
    svc.probe = p.probe.get();
    svc.max_fps = [&loop] { return loop.max_fps(); };
    svc.set_max_fps = [&loop](int fps) { loop.set_max_fps(fps); };

    // The builders of the output world's later children: the mask world with the region compositor, then
    // the image mask, drawn over the warped picture.
    ShowHooks hooks;
    Parts* parts = &p;
    hooks.build_region_compositor = [parts, &gfx, queue, clock] {
        Parts& q = *parts;
        ShowController& show = *q.controller;
        Vec2 size = show.output_size();
        q.mask_world = std::make_unique<RenderTarget>(gfx.graph(), "MaskWorld", static_cast<int>(size.x),
                                                      static_cast<int>(size.y));
        q.mask_world->set_parent(q.output_world.get());
        q.mask_world->set_update_mode(UpdateMode::DISABLED);
        q.mask_world->set_clip_enabled(true);
        Storage* storage = q.storage.get();
        q.regions = std::make_unique<RegionCompositor>(
            gfx, make_region_clip_factory(*queue, *clock, gfx.shaders()),
            [storage](const std::string& path) { return storage->playable(path); }, q.mask_world.get());
        q.regions->set_output_size(size);
        q.regions->setup(show.effects().table());
        q.regions->set_source(q.stage->input());
        RegionCompositor* regions = q.regions.get();
        q.mask_world->set_draw([regions, &gfx] { regions->draw(gfx.canvas()); });
        show.route().set_mask_world(MaskWorldParts{
            q.mask_world.get(), [regions] { return regions->has_regions(); },
            [regions](std::shared_ptr<Texture> t) { regions->set_source(std::move(t)); }});
    };
    hooks.build_mask_overlay = [parts, &gfx, &tree, data] {
        Parts& q = *parts;
        q.mask = std::make_unique<MaskOverlay>(gfx.shaders(), tree.timers(), data + "/regions.cfg");
        q.mask->set_size(q.controller->output_size());
        q.mask->load_saved();
        QuadWarp* w = q.warp.get();
        MaskOverlay* mask = q.mask.get();
        q.output_world->set_draw([w, mask, &gfx] {
            w->draw(gfx.canvas());
            mask->draw(gfx.canvas());
        });
    };
    hooks.regions_present = [parts] { return parts->regions && parts->regions->has_regions(); };
    hooks.set_region_intensity = [parts] (float v) {
        if (parts->regions) parts->regions->set_intensity(v);
    };
    hooks.region_count = [parts] { return parts->regions ? parts->regions->region_count() : 0; };
    hooks.on_pause = [parts] {
        if (parts->mask) parts->mask->flush_pending_save();
    };
    loop.add_service([parts](double dt) {
        if (parts->regions) parts->regions->process(dt);
    });

    // The interface layer: the controller puts the output preview first in it and its controls over it. It
    // takes the tree's input, so controls see touches after the nodes' own look and before the keys.
    p.tree = &tree;
    p.ui_layer = tree.root().make_child<UiRoot>();
    p.ui_layer->set_name("ui_layer");
    tree.set_input_handler(p.ui_layer);
    if (env.screen_size) {
        Vec2 s = env.screen_size();
        p.ui_layer->set_window_size(s.x, s.y);
    }
    scene.ui_layer = p.ui_layer;
    // Known to the builders before the tree starts it as it joins.
    auto owned = std::make_unique<ShowController>(scene, svc, std::move(hooks));
    ShowController* controller = owned.get();
    p.controller = controller;
    tree.root().add_child(std::move(owned));
    controller->start();

    // The tracking stand-in, as the settings read at start-up name it.
    p.tracking = make_desktop_tracking(controller->settings().record().tracking.stand_in, *env.queue, *env.clock,
                                       env.data_dir);
    loop.add_service(p.tracking);
    return app;
}

ShowApp::~ShowApp() {
    if (!_p) return;
    if (_p->controller) {
        _p->controller->on_close();
        // The controller (the tree's) outlives these parts: it must not route into them after.
        _p->controller->route().set_mask_world({});
        // The library, thumbnails and lane A go before the controller: the clip grid lets go of them first.
        _p->controller->release_library();
    }
    // The interface layer goes with the tree's nodes; the tree must not hand it input meanwhile.
    if (_p->tree) _p->tree->set_input_handler(nullptr);
}

RenderTarget& ShowApp::output_world() { return *_p->output_world; }
ShowController& ShowApp::controller() { return *_p->controller; }
ClipEngine& ShowApp::lane_a() { return *_p->lane_a; }
ClipLibrary& ShowApp::library() { return *_p->library; }
CameraEngine& ShowApp::camera() { return *_p->camera; }
ShaderSlot& ShowApp::effect_stage() { return *_p->stage; }
UiRoot* ShowApp::ui_layer() { return _p->ui_layer; }
MaskOverlay* ShowApp::mask_overlay() { return _p->mask.get(); }


}  // namespace vxr
