#pragma once
// AppShowHost: what the app gives the show of its runtime: deferral to the end of the frame (the scene
// tree's), the frame loop's rate and limit, the window's size, the device's name, the clip library's
// binding to lane A, and the makers of the soak sampler and the splash's pieces. Main thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "controller/kit/show_ports.h"

namespace vxr {

class ClipEngine;
class ClipLibrary;
class Clock;
class FrameLoop;
class GfxDevice;
class MainQueue;
class SceneTree;

struct AppShowHostParts {
    SceneTree& tree;
    FrameLoop& loop;
    MainQueue& queue;
    const Clock& clock;
    GfxDevice& gfx;
    ClipLibrary& library;
    ClipEngine& lane_a;
    std::function<Vec2()> screen_size;  // the runtime's window; required
    std::filesystem::path data_dir;     // the soak run's log goes here
    std::string branding_dir;           // the splash's still picture
};

class AppShowHost : public ShowHost {
public:
    explicit AppShowHost(AppShowHostParts parts);

    void defer(std::function<void()> fn) override;
    double fps() const override;
    Vec2 screen_size() const override;
    int max_fps() const override;
    void set_max_fps(int fps) override;
    std::string device_name() const override;
    void bind_library() override;
    std::unique_ptr<SoakSampler> make_sampler() override;
    std::shared_ptr<Texture> splash_still() override;
    std::unique_ptr<SplashClip> make_splash_clip() override;

private:
    AppShowHostParts _p;
};

}  // namespace vxr
