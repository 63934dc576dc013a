// The camera calibration wizard end to end in the headless app: settings.cfg names the wall camera, the
// warp editor's CAM opens the wizard, AUTO runs to its last step on an injected clock (frames of 1/30 s)
// with the texture output of a presentation double (so the check on the wall runs). Per pose:
//   reached_result: 1 when AUTO reached SURFACE with the corners set (the check's verdict follows below),
//   start_to_result_sec: frame time from AUTO to the result (the injected clock),
//   start_to_result_wall_sec: the same run on the wall clock (rendering, read-backs, the maths),
//   corner_error_px: the warp's corners against the wizard's own rule on the true pose (output px),
//   homography_error_px: the true surface's corners through the wizard's camera -> output map against the
//       truth (output px), and the same through OpenCV's findHomography (RANSAC, 5 px) fitted to the
//       same detected disc centres in the same run; .ratio = ours / OpenCV's.
// Prints figures, asserts nothing.
#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/show_app.h"
#include "controller/editors_host.h"
#include "controller/show_controller.h"
#include "engine/camera_engine.h"
#include "engine/quad_warp.h"
#include "mapping/calib/calib_pattern.h"
#include "mapping/calib/calib_wall.h"
#include "mapping/calib_wizard.h"
#include "mapping/warp_editor.h"
#include "native/presentation.h"
#include "platform/camera/virtual_wall.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/render_graph.h"
#include "platform/scene/clock.h"
#include "platform/scene/frame_loop.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/scene_tree.h"
#include "bench/support/gl_bench.h"

namespace {

using namespace vxr;

// A presentation component that answers nothing but carries the texture output's signals.
class QuietPresentation : public VextrelPresentation {
public:
    std::string getDisplayInfo() override { return ""; }
    // Only the start call answers ok. It emits no signal itself, so main raises
    // texture_output_ready by hand once the app has run a few frames.
    std::string startTextureOutput() override { return "ok:"; }
    void stopTextureOutput() override {}
    void stopHdmi() override {}
    void setSourceTexture(std::uint32_t, int, int) override {}
    std::string startRecording(const std::string&, int, int, int, int, const std::string&, int, int, bool, int,
                               int) override {
        return "no";
    }
    std::string stopRecording(const std::string&) override { return ""; }
    void pushRecorderAudio(const PresentationPcm&) override {}
    long long getFreeMb(const std::string&) override { return -1; }
    std::string getRecorderStats() override { return ""; }
    void playOnHdmi(const std::string&) override {}
    std::string openRecording(const std::string&) override { return "no"; }
    std::string shareRecording(const std::string&) override { return "no"; }
};

// What the pose itself says the wizard should find. When the wall model can't be solved, surface
// and corners stay empty, and worst() then answers -1 instead of a distance.
struct Truth {
    std::optional<CalibHomography> cam_to_out;
    std::vector<Vec2d> surface;  // camera px
    std::vector<Vec2d> corners;  // output px
};

// Builds the expected result from the pose geometry alone, without rendered frames or detected
// discs. Camera positions are scaled to a picture 1920 wide, so they share the 1920x1080 frame
// given to CalibWall.
Truth truth_of(const WallPose& pose, MainQueue& queue, const Clock& clock) {
    Truth t;
    VirtualWall wall(queue, clock, pose, nullptr);
    const double s = 1920.0 / pose.width;
    std::array<double, 9> m = wall.output_to_camera_matrix();
    // Scaling the first two rows of the row-major matrix multiplies the x and y numerators and
    // leaves the divisor in the third row alone. With a pose 1280 wide, s is 1.5 and camera x 640
    // becomes 960.
    for (int i = 0; i < 6; ++i) m[static_cast<std::size_t>(i)] *= s;
    const CalibHomography out_to_cam = CalibHomography::from_matrix(m);
    // The wall gives output to camera, while the corners need the opposite direction. A matrix
    // without an inverse leaves this empty.
    t.cam_to_out = out_to_cam.inverse();
    auto cam = [&](WallV3 w) {
        const WallV2 p = wall.project(w);
        return Vec2d{p.x * s, p.y * s};
    };
    const double z = pose.wall_z;
    // Two pairs of points on the wall plane, each pair sharing one height (-0.5 and 0.2) and
    // running from x -0.4 to 0.9. They stand in for level lines on the wall, projected exactly.
    const std::vector<Vec2d> level = {cam({-0.4, -0.5, z}), cam({0.9, -0.5, z}), cam({-0.4, 0.2, z}), cam({0.9, 0.2, z})};
    std::optional<CalibWall> model =
        CalibWall::solve(level, {}, Vec3d{wall.down_in_camera().x, wall.down_in_camera().y, wall.down_in_camera().z}, {1920.0, 1080.0}, CalibWall::focal_for({1920.0, 1080.0}));
    // cam_to_out is already set here, so a caller can have the map without the surface and must
    // check the surface's size before using it.
    if (!model) return t;
    t.surface = model->surface(out_to_cam, {1920.0, 1080.0});
    t.corners = calib::surface_to_corners(t.cam_to_out, t.surface);
    return t;
}

// The largest distance between corners with the same index, so both lists must use the same corner
// order. If three corners match and the fourth is off by (3, 4), the answer is 5. A list that
// doesn't hold four corners gives -1, which no real distance can be.
double worst(const std::vector<Vec2d>& a, const std::vector<Vec2d>& b) {
    if (a.size() != 4 || b.size() != 4) return -1.0;
    double w = 0.0;
    for (std::size_t i = 0; i < 4; ++i) w = std::max(w, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
    return w;
}

// Makes a pose name usable as a directory name and as part of a figure's key. Runs of underscores
// shrink to one: "a, b" becomes "a__b" and then "a_b".
std::string key_of(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == ',') c = '_';
    // std::unique only moves the kept characters forward and returns the new end; erase then cuts
    // off the leftover tail.
    name.erase(std::unique(name.begin(), name.end(), [](char a, char b) { return a == '_' && b == '_'; }), name.end());
    return name;
}

}  // namespace

int main() {
    auto gl = vxr::bench::open_headless_gl("wizard");
    if (!gl) return 1;
    // One device serves all the poses, while the clock, queue, tree and app are made anew for
    // each, so no pose starts from the state of the one before.
    auto gfx = std::make_unique<GfxDevice>(VXR_SOURCE_DIR "/shaders");
    std::vector<std::string> verdicts;
    // The process id keeps two runs at the same time out of each other's directories, which
    // matters because the whole tree is deleted at the end.
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("vxr_bench_wizard_" + std::to_string(getpid()));
    for (const WallPose& pose : {WallPose::frontal(), WallPose::yaw30(), WallPose::keystone_roll()}) {
        const std::filesystem::path data = base / key_of(pose.name);
        std::filesystem::create_directories(data);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ShowApp::build runs.
        std::ofstream(data / "settings.cfg") << "[help]\ntour_seen = true\n[deck]\ncamera_stand_in = \"wall\"\n";
        FakeClock clock;
        MainQueue queue;
        SceneTree tree;
        FrameLoop loop(clock, queue, tree);
        loop.set_render([&] { gfx->graph().render_frame(); });
        QuietPresentation* presentation = nullptr;
        ShowAppEnv env;
        env.gfx = gfx.get();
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
        env.wall_pose = pose;
        // Ownership goes to the caller with the returned pointer. The raw copy stays behind so
        // that main can emit the double's signals, and it must not be used after the app is gone.
        env.presentation = [&presentation] {
            auto p = std::make_unique<QuietPresentation>();
            presentation = p.get();
            return p;
        };
        {
            // The app lives in its own block, so it is destroyed before the tree's remaining
            // children are removed and before the clock, queue and loop it was given.
            auto app = ShowApp::build(env);
            // Time moves only here, by 33,333 microseconds before each tick, so the injected clock
            // counts frames however slowly they render.
            auto frame = [&] {
                clock.advance_usec(33'333);
                loop.tick();
            };
            for (int i = 0; i < 5; ++i) frame();
            presentation->texture_output_ready.emit(1920, 1080);
            app->editors().warp_editor()->set_active(true);
            app->editors().warp_editor()->bar_button(WarpEditor::Bar::CAM)->activate();
            CalibEditor& wiz = *app->calibration().wizard();
            // Waits for the camera for at most 120 frames, about 4 s of injected time, and goes on
            // even if it is still not running. The 15 frames after that add another half second
            // before AUTO is pressed.
            for (int i = 0; i < 120 && !app->camera().is_running(); ++i) frame();
            for (int i = 0; i < 15; ++i) frame();
            // Both clocks are read just before the press, so the warm-up frames count in neither
            // figure.
            const std::int64_t t0 = clock.now_usec();
            const auto w0 = std::chrono::steady_clock::now();
            wiz.button(CalibEditor::Btn::AUTO)->activate();
            // The test on i forces one frame even if the wizard is not busy straight after the
            // press. The limit of 900 frames is about 30 s, so a run that never finishes prints
            // 30.00 and still goes through the checks below.
            for (int i = 0; i < 900 && (wiz.busy() || i == 0); ++i) frame();
            const double fake_sec = static_cast<double>(clock.now_usec() - t0) / 1e6;
            const double wall_sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
            const std::string k = "wizard." + key_of(pose.name);
            std::printf("%s.start_to_result_sec = %.2f s\n", k.c_str(), fake_sec);
            std::printf("%s.start_to_result_wall_sec = %.2f s\n", k.c_str(), wall_sec);
            // Worked out after both times have been taken, so its cost stays out of the wall-clock
            // figure.
            const Truth truth = truth_of(pose, queue, clock);
            std::vector<Vec2d> warp;
            for (Vec2 c : app->output_warp().corners()) warp.push_back({c.x, c.y});
            // Both halves are needed: the step shows where the wizard stands, and applied() is
            // asked separately.
            const bool ok = wiz.step() == CalibEditor::Step::SURFACE && wiz.applied();
            std::printf("%s.reached_result = %d\n", k.c_str(), ok ? 1 : 0);
            // Verdicts are kept until the loop ends, so they print together below the figures of
            // all poses.
            verdicts.push_back(pose.name + ": " + (ok ? "reached SURFACE, " : "did not reach SURFACE, ") +
                               (wiz.verdict().empty() ? std::string("no check") : wiz.verdict()));
            if (ok) std::printf("%s.corner_error_px = %.3f px\n", k.c_str(), worst(warp, truth.corners));
            // The maps alone, on the same detected centres.
            const std::vector<std::pair<int, Vec2d>>& pts = wiz.auto_points();
            const std::vector<Vec2d> grid = CalibPattern::grid_points({1920.0, 1080.0});
            // A homography has eight unknowns and each point pair fixes two, hence at least four
            // points. The surface test rules out a truth that could not be solved.
            if (wiz.cam_to_out() && pts.size() >= 4 && truth.surface.size() == 4) {
                // The true surface goes through the wizard's map, so this error comes from the map
                // alone and not from the surface the wizard chose.
                const double ours = worst(calib::surface_to_corners(wiz.cam_to_out(), truth.surface), truth.corners);
                std::vector<cv::Point2d> src, dst;
                // Each detected centre carries its index in the pattern grid, which picks the
                // matching output position. Discs that were not found therefore don't shift the
                // pairing.
                for (const auto& [i, p] : pts) {
                    src.emplace_back(p.x, p.y);
                    dst.emplace_back(grid[static_cast<std::size_t>(i)].x, grid[static_cast<std::size_t>(i)].y);
                }
                // The points run from camera to output, so the 5.0 is a distance in output pixels.
                // OpenCV returns an empty matrix when it finds no fit, and ref then stays -1.
                cv::Mat h = cv::findHomography(src, dst, cv::RANSAC, 5.0);
                double ref = -1.0;
                if (!h.empty()) {
                    std::array<double, 9> m{};
                    // Copies row by row, so i = 5 reads row 1, column 2. Dividing by the last
                    // element sets the overall scale so that it becomes 1.
                    for (int i = 0; i < 9; ++i) m[static_cast<std::size_t>(i)] = h.at<double>(i / 3, i % 3) / h.at<double>(2, 2);
                    ref = worst(calib::surface_to_corners(CalibHomography::from_matrix(m), truth.surface), truth.corners);
                }
                std::printf("%s.homography_error_px = %.3f px\n", k.c_str(), ours);
                std::printf("%s.homography_error_opencv_px = %.3f px\n", k.c_str(), ref);
                // No ratio is printed when OpenCV found no map (-1) or matched exactly (0), which
                // also avoids dividing by zero.
                if (ref > 0) std::printf("%s.homography_error_px.ratio = %.3f\n", k.c_str(), ours / ref);
            }
            wiz.press_done();
            for (int i = 0; i < 3; ++i) frame();
        }
        while (tree.root().child_count() > 0) tree.root().remove_child(tree.root().child(0));
    }
    for (const std::string& v : verdicts) std::printf("  %s\n", v.c_str());
    std::error_code ec;
    // With an error code this overload reports a failed deletion without throwing, so leftover
    // files don't change the exit code.
    std::filesystem::remove_all(base, ec);
    return 0;
}
