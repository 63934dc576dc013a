/*
 * Answers the show's requests by forwarding them to runtime objects that it holds by reference, so
 * those objects must outlive this host. It keeps no state beyond the parts struct it was built
 * with. The make_ methods build a new object on each call and hand its ownership to the caller.
 */
#include "app/show_host.h"

#include <cstdio>
#include <cstdlib>

#include "controller/kit/engine_adapters.h"
#include "controller/chrome/splash.h"
#include "engine/clip_engine.h"
#include "engine/clip_library.h"
#include "engine/frame_sampler.h"
#include "platform/gfx/gfx_device.h"
#include "platform/os/device.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/scene_tree.h"

namespace vxr {

AppShowHost::AppShowHost(AppShowHostParts parts) : _p(std::move(parts)) {
    // Calling an empty std::function throws std::bad_function_call, so a missing one ends the
    // program here rather than at the first screen_size() request.
    if (!_p.screen_size) {
        std::fprintf(stderr, "vxr: start-up stopped: the window's size is not connected\n");
        std::abort();
    }
}

void AppShowHost::defer(std::function<void()> fn) { _p.tree.call_deferred(std::move(fn)); }
double AppShowHost::fps() const { return _p.loop.fps(); }
Vec2 AppShowHost::screen_size() const { return _p.screen_size(); }
int AppShowHost::max_fps() const { return _p.loop.max_fps(); }
void AppShowHost::set_max_fps(int fps) { _p.loop.set_max_fps(fps); }
std::string AppShowHost::device_name() const { return device_model_name(); }
void AppShowHost::bind_library() { _p.library.bind(_p.lane_a); }

std::unique_ptr<SoakSampler> AppShowHost::make_sampler() {
    return std::make_unique<FrameSamplerSoak>(std::make_unique<FrameSampler>(_p.data_dir, _p.clock));
}

std::shared_ptr<Texture> AppShowHost::splash_still() { return load_splash_still(_p.branding_dir); }

std::unique_ptr<SplashClip> AppShowHost::make_splash_clip() {
    return std::make_unique<VideoSplashClip>(_p.queue, _p.clock, _p.gfx.shaders());
}

}  // namespace vxr
