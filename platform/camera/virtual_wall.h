#pragma once
// VirtualWall: a camera stand-in that watches the output picture thrown onto the wall of a room, so the
// camera wizard runs end to end without a camera or a projector (headless tests, CI, a desktop without a
// camera). The room is a box: the faced wall with a skirting board where it meets the floor, a picture
// rail and a door frame (level and plumb edges), the floor, side walls and ceiling; an optional panel in
// front of the wall (an occluder) and a lens cap (black frames). The projector's picture covers a quad of
// the faced wall; the camera sits at a known pose with a pinhole lens whose focal length is the estimate the
// wizard uses for an unknown lens (0.722 x the frame's long side), so a pose's truth is the wizard's own.
// Each frame: the output picture the owner hands in (read at capture time) lights the wall, then lens blur,
// exposure, noise and 8-bit quantisation; the frame is delivered `lag_sec` after it was captured.
// The pose also gives the gravity reading a phone on that pose would report (device axes).
// Does not: read GL itself (the owner's provider reads the output picture back), or change with exposure
// requests. Main thread; process() once a frame on the injected clock, deterministic for a seed.
//
//   VirtualWall wall(queue, clock, WallPose::frontal(), [&] { return read_back(output_world); });
//   wall.set_active(true);   each frame: wall.process(dt)  -> frame_arrived
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/camera_feed.h"
#include "platform/scene/clock.h"

namespace vxr {

// Plain values of the stand-in's own (the platform stands below the system's value types).
struct WallV2 {
    double x = 0.0;
    double y = 0.0;
};
struct WallV3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Where the camera is and what it sees. World axes: x right, y down (gravity), z towards the faced wall;
// metres; the camera's height is y = 0.
struct WallPose {
    std::string name = "frontal";
    WallV3 camera{0.0, 0.0, 0.0};        // the camera's centre
    WallV3 look_at{0.2, -0.15, 3.0};     // a point the optical axis goes through
    double roll_deg = 0.0;              // about the optical axis, clockwise as seen by the camera
    double wall_z = 3.0;                // the faced wall's plane
    double floor_y = 1.0;               // the floor's plane (the camera stands 1 m above it)
    double ceiling_y = -1.6;
    double side_x = 2.6;                // the side walls at x = -side_x and +side_x
    // The projected picture's corners on the faced wall (x, y), in the output's order TL, TR, BR, BL.
    std::array<WallV2, 4> picture{WallV2{-0.7, -0.66}, WallV2{1.1, -0.66}, WallV2{1.1, 0.3525}, WallV2{-0.7, 0.3525}};
    // A panel standing in front of the wall (hides what is behind it): x range, y range, at z = panel_z.
    bool panel = false;
    double panel_z = 2.0;
    WallV2 panel_x{0.0, 0.0};
    WallV2 panel_y{0.0, 0.0};
    bool lens_cap = false;  // every frame black
    bool gravity = true;    // false: the phone reports no gravity
    // The sensor.
    int width = 1280;
    int height = 720;
    double fps = 30.0;
    double lag_sec = 0.1;       // capture to delivery, well under the wizard's 0.35 s retry
    double blur_sigma = 0.7;    // camera px
    double noise_dn = 1.5;      // grey levels, one sigma
    double ambient = 0.22;      // room light, share of the projector's white
    double exposure = 230.0;    // grey levels for a white wall under the projector's white
    double black_level = 0.02;  // the projector's black, share of its white
    std::uint64_t seed = 1;

    static WallPose frontal();
    static WallPose yaw30();          // the camera 30 degrees to the side of the wall's normal
    static WallPose keystone_roll();  // a keystoned picture, the camera rolled and pitched
};

class VirtualWall final : public CameraFeed {
public:
    static constexpr double FOCAL_PER_WIDTH = 0.722;

    // `output_picture` reads the output picture as it is now (RGBA; empty when there is none yet).
    VirtualWall(MainQueue& queue, const Clock& clock, WallPose pose, std::function<Image()> output_picture,
                WallV2 output_size = {1920.0, 1080.0});
    ~VirtualWall() override;

    std::string name() const override { return "wall camera"; }
    const std::vector<CameraFormat>& formats() const override { return _formats; }
    bool select_format(int index) override { return index == 0; }
    bool set_active(bool on) override;
    bool is_active() const override { return _active; }
    void process(double delta_sec) override;

    const WallPose& pose() const { return _pose; }
    // The device's gravity reading for the pose, m/s^2 in the phone's axes (x right, y up, z out of the
    // screen, pointing away from the ground as a phone's accelerometer does); zero without gravity.
    WallV3 device_gravity() const;

    // The truth, in this camera's frame px (pixel centres at +0.5).
    double focal() const { return _f; }
    WallV3 down_in_camera() const;                 // gravity in camera axes
    WallV2 project(WallV3 world) const;             // world point -> camera px (infinite behind the camera)
    WallV2 output_to_camera(WallV2 out) const;      // output px -> camera px through the wall
    std::array<double, 9> output_to_camera_matrix() const;  // row-major, that map
    WallV3 wall_point(WallV2 out) const;            // output px -> world point on the wall

    // Renders one frame from a given output picture (tests and benchmarks, outside the feed's timing).
    Image render(const Image& output) const;

private:
    struct Cell {
        float albedo = 0.0f;
        float u = -1.0f;  // output px / 2^level; u < 0: no projected light here
        float v = -1.0f;
    };
    struct Captured {
        std::int64_t t_usec = 0;
        std::int64_t seq = 0;
        std::shared_ptr<const std::vector<float>> light;  // the output's linear light, shrunk to _lw x _lh
    };

    void _prepare();
    void _prepare_cells() const;  // the room as each pixel sees it; made on the first frame
    std::shared_ptr<const std::vector<float>> _light_of(const Image& output) const;
    Image _render(const std::vector<float>* light, std::int64_t seq) const;

    const Clock& _clock;
    WallPose _pose;
    std::function<Image()> _output_picture;
    WallV2 _out_size;
    std::vector<CameraFormat> _formats;
    bool _active = false;
    std::int64_t _next_capture = 0;
    std::int64_t _seq = 0;
    std::deque<Captured> _pending;

    // Camera model: rows of the world -> camera rotation, centre, focal, principal point.
    WallV3 _rx, _ry, _rz;
    double _f = 0.0;
    WallV2 _c;
    std::array<double, 9> _wall_from_out{};  // output px -> wall (x, y)
    std::array<double, 9> _out_from_wall{};
    int _level = 0;  // the output picture is shrunk 2^level times before it lights the wall
    int _lw = 0, _lh = 0;
    mutable std::vector<Cell> _cells;  // width * height; empty until the first frame
};

}  // namespace vxr
