#pragma once
// The in-process app's environment for a headless test: `data` as its data folder with no demo clips and
// no thermal zones (a hot test machine must not cap or warn), the system's mono font, no sound input and
// a 1280x720 screen. A test changes what it needs afterwards.
#include <filesystem>

#include "app/show_app.h"
#include "platform/gfx/geometry.h"

namespace vxr::test {

inline ShowAppEnv app_env(GfxDevice& gfx, SceneTree& tree, MainQueue& queue, FrameLoop& loop, Clock& clock,
                          const std::filesystem::path& data) {
    ShowAppEnv env;
    env.gfx = &gfx;
    env.tree = &tree;
    env.queue = &queue;
    env.loop = &loop;
    env.clock = &clock;
    env.data_dir = data;
    env.demo_dir = data / "no_demo";
    env.font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    env.audio_input = false;
    env.screen_size = [] { return Vec2{1280, 720}; };
    env.thermal_root = data / "no-thermal-zones";
    return env;
}

}  // namespace vxr::test
