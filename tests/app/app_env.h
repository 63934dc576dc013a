#pragma once
// The in-process app's environment for a headless test: `data` as its data folder (and its recordings
// folder inside it) with no demo clips and no thermal zones (a hot test machine must not cap or warn), the
// system's mono font, no sound input, a 1280x720 screen and no OSC port. A test changes what it needs
// afterwards.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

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
    env.recordings_dir = data / "recordings";  // takes stay in the test's own folder
    env.osc_bind_ip = "";  // no OSC port: a test that drives OSC listens on loopback at a port of its own
    return env;
}

// Runs `step` (one frame) until `done` holds, with a short pause between frames for the decoders' threads.
// The cap is wall time and generous, so a loaded machine only makes the wait longer.
inline bool step_until(const std::function<void()>& step, const std::function<bool()>& done,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(5), double cap_sec = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap_sec);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        step();
        std::this_thread::sleep_for(pause);
    }
    return done();
}

}  // namespace vxr::test
