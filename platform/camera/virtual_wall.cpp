/*
 * Simulates a camera that looks at a projected picture on the wall of a room, computing its frames
 * instead of capturing them. The constructor derives the camera axes, the mapping between output
 * pixels and wall positions, and a reduction level for the output; the first uncapped render adds
 * a cache of surface and picture position for each camera pixel. process() takes a snapshot of the
 * output as linear light, queues it, and renders and posts it once the lag has passed. World x
 * points right, y down and z towards the wall. The work runs on the calling thread.
 */
#include "platform/camera/virtual_wall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vxr {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double G = 9.81;  // m/s^2

WallV3 sub(WallV3 a, WallV3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot3(WallV3 a, WallV3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
WallV3 cross3(WallV3 a, WallV3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector stays zero instead of becoming NaN.
WallV3 unit(WallV3 a) {
    const double l = std::sqrt(dot3(a, a));
    return l > 0 ? WallV3{a.x / l, a.y / l, a.z / l} : WallV3{};
}
WallV3 scaled(WallV3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
WallV3 added(WallV3 a, WallV3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Applies a row-major 3x3 projective map; dividing by w is what lets parallel edges converge.
// Points where w is 0 have no finite image.
WallV2 apply(const std::array<double, 9>& m, WallV2 p) {
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b) {
    std::array<double, 9> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

// The adjugate divided by the determinant, which must not be 0; a map between two proper
// quadrilaterals meets that.
std::array<double, 9> inverse(const std::array<double, 9>& a) {
    std::array<double, 9> r{a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                            a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                            a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
    const double det = a[0] * r[0] + a[1] * r[3] + a[2] * r[6];
    for (double& v : r) v /= det;
    return r;
}

// The map taking src[i] to dst[i], by elimination with partial pivoting.
std::array<double, 9> four_point(const std::array<WallV2, 4>& src, const std::array<WallV2, 4>& dst) {
    // Eight unknowns, since the ninth entry is fixed at 1. Each point pair gives two rows, from u
    // * (m6 x + m7 y + 1) = m0 x + m1 y + m2 and the same for v; column 8 holds the right-hand
    // side.
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        const double r0[9] = {x, y, 1, 0, 0, 0, -x * u, -y * u, u};
        const double r1[9] = {0, 0, 0, x, y, 1, -x * v, -y * v, v};
        std::copy(r0, r0 + 9, a[2 * i]);
        std::copy(r1, r1 + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
        // The largest remaining entry becomes the pivot. This is needed for correctness too: the
        // source corner (0, 0) puts zeros in the first columns.
        int p = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[p], a[c]);
        // Clearing the rows above the pivot as well leaves a diagonal matrix, so the solution
        // needs no back substitution.
        for (int r = 0; r < 8; ++r) {
            if (r == c) continue;
            const double k = a[r][c] / a[c][c];
            for (int j = c; j < 9; ++j) a[r][j] -= k * a[c][j];
        }
    }
    std::array<double, 9> m{};
    for (int i = 0; i < 8; ++i) m[i] = a[i][8] / a[i][i];
    m[8] = 1.0;
    return m;
}

// splitmix64: the same numbers on every machine.
struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Roughly normal, sigma 1: four uniforms summed.
    float normal() {
        const std::uint64_t r = next();
        const float s4 = static_cast<float>((r & 0xffff) + ((r >> 16) & 0xffff) + ((r >> 32) & 0xffff) + (r >> 48));
        // Four uniforms on 0..1 have mean 2 and variance 4 / 12, a sigma of 0.577; multiplying by
        // the root of 3 makes it 1. The result stays within about 3.46 either way.
        return (s4 / 65535.0f - 2.0f) * 1.7320508f;
    }
};

}  // namespace

WallPose WallPose::frontal() {
    WallPose p;
    p.name = "frontal";
    p.camera = {0.2, -0.15, 0.8};
    p.look_at = {0.2, -0.15, 3.0};
    p.floor_y = 0.65;
    return p;
}

WallPose WallPose::yaw30() {
    WallPose p = frontal();
    p.name = "yaw 30";
    const double a = 30.0 * PI / 180.0;
    const WallV3 centre{0.2, -0.15, 3.0};
    // Stands 2.5 from the point looked at and swings 30 degrees to the left: x = 0.2 - 1.25 =
    // -1.05, z = 3 - 2.165 = 0.835.
    p.camera = {centre.x - 2.5 * std::sin(a), -0.15, centre.z - 2.5 * std::cos(a)};
    p.look_at = centre;
    p.seed = 2;
    return p;
}

WallPose WallPose::keystone_roll() {
    WallPose p = frontal();
    p.name = "keystone, roll";
    // A projector below the picture tilted up: the top of its picture is wider.
    p.picture = {WallV2{-0.8, -0.72}, WallV2{1.2, -0.72}, WallV2{1.06, 0.34}, WallV2{-0.66, 0.34}};
    p.camera = {0.45, -0.05, 0.75};
    p.look_at = {0.2, -0.2, 3.0};
    p.roll_deg = 7.0;
    p.seed = 3;
    return p;
}

// _prepare() needs the pose and output size, so it runs in the body. The per-pixel cache is left
// to the first render, which keeps construction cheap when only the geometry is used.
VirtualWall::VirtualWall(MainQueue& queue, const Clock& clock, WallPose pose, std::function<Image()> output_picture,
                         WallV2 output_size)
    : CameraFeed(queue), _clock(clock), _pose(std::move(pose)), _output_picture(std::move(output_picture)),
      _out_size(output_size) {
    _formats.push_back({_pose.width, _pose.height, "RGBA", _pose.fps});
    _prepare();
}

VirtualWall::~VirtualWall() = default;

bool VirtualWall::set_active(bool on) {
    if (on == _active) return true;
    _active = on;
    // Snapshots from before the switch must not turn up as frames after it. The capture time is
    // set to now, so the next process() takes a picture at once; _seq is not reset and runs on.
    _pending.clear();
    _next_capture = _clock.now_usec();
    return true;
}

// World down is (0, 1, 0), so its component along each camera axis is simply that axis's y. A
// level camera gives (0, 1, 0); rolled by 7 degrees it gives about (0.122, 0.993, 0).
WallV3 VirtualWall::down_in_camera() const { return {_rx.y, _ry.y, _rz.y}; }

WallV3 VirtualWall::device_gravity() const {
    if (!_pose.gravity) return {};
    // The phone's axes: x right, y up the screen, z out of the screen (towards the user, away from the
    // lens); an accelerometer at rest reads the reaction to gravity, pointing up.
    const WallV3 d = down_in_camera();
    return {d.x * G, -d.y * G, -d.z * G};
}

// Pinhole projection: the offset from the camera is measured along the three camera axes, and x
// and y are divided by depth. A point beside or behind the camera has no image and comes back as
// infinity, which callers can test for.
WallV2 VirtualWall::project(WallV3 world) const {
    const WallV3 q = sub(world, _pose.camera);
    const double z = dot3(q, _rz);
    if (z <= 1e-9) return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    return {_c.x + _f * dot3(q, _rx) / z, _c.y + _f * dot3(q, _ry) / z};
}

WallV3 VirtualWall::wall_point(WallV2 out) const {
    const WallV2 w = apply(_wall_from_out, out);
    return {w.x, w.y, _pose.wall_z};
}

WallV2 VirtualWall::output_to_camera(WallV2 out) const { return project(wall_point(out)); }

// Gives the same mapping as output_to_camera() as a single matrix, without that function's check
// for points behind the camera.
std::array<double, 9> VirtualWall::output_to_camera_matrix() const {
    // Wall (x, y, 1) -> camera: K [r1 r2 (R(t) )], with the wall plane z = wall_z.
    const WallV3 o = sub(WallV3{0.0, 0.0, _pose.wall_z}, _pose.camera);
    // A wall point minus the camera is x * (1, 0, 0) + y * (0, 1, 0) + o, so the columns are the x
    // and y components of the axes and their dot products with o.
    const std::array<double, 9> rt{_rx.x, _rx.y, dot3(_rx, o), _ry.x, _ry.y, dot3(_ry, o),
                                   _rz.x, _rz.y, dot3(_rz, o)};
    const std::array<double, 9> k{_f, 0, _c.x, 0, _f, _c.y, 0, 0, 1};
    std::array<double, 9> m = multiply(multiply(k, rt), _wall_from_out);
    // Before scaling, m[8] is the depth of output corner (0, 0) seen from the camera, so that
    // corner must not lie at depth 0. Dividing by it makes the last entry 1, which fixes the free
    // scale of the matrix.
    const double s = m[8];
    for (double& v : m) v /= s;
    return m;
}

void VirtualWall::_prepare() {
    _rz = unit(sub(_pose.look_at, _pose.camera));
    // Crossing world down with the view direction gives a level x axis. The camera must not look
    // straight up or down: the product would be zero and leave no x axis.
    WallV3 x = unit(cross3(WallV3{0.0, 1.0, 0.0}, _rz));
    WallV3 y = cross3(_rz, x);
    const double r = _pose.roll_deg * PI / 180.0;
    // Roll turns x and y about the view direction, so the three axes stay perpendicular and of
    // unit length.
    _rx = added(scaled(x, std::cos(r)), scaled(y, std::sin(r)));
    _ry = added(scaled(x, -std::sin(r)), scaled(y, std::cos(r)));
    const int w = _pose.width, h = _pose.height;
    // Using the longer side keeps the focal length the same when width and height are swapped for
    // an upright picture.
    _f = FOCAL_PER_WIDTH * std::max(w, h);
    _c = {w / 2.0, h / 2.0};
    // The corners run top left, top right, bottom right, bottom left; _pose.picture has to list
    // its corners in the same order or the picture comes out twisted or mirrored.
    const std::array<WallV2, 4> out{WallV2{0, 0}, WallV2{_out_size.x, 0}, _out_size, WallV2{0, _out_size.y}};
    _wall_from_out = four_point(out, _pose.picture);
    _out_from_wall = inverse(_wall_from_out);

    // How many output px one camera px spans at the picture's centre decides the prefilter.
    const WallV2 mid{_out_size.x / 2.0, _out_size.y / 2.0};
    const WallV2 a = output_to_camera(mid), b = output_to_camera(WallV2{mid.x + 32.0, mid.y});
    const double span = std::hypot(b.x - a.x, b.y - a.y);
    const double per_px = span > 0 ? 32.0 / span : 1.0;
    // If 32 output px cover 6.4 camera px, one camera px spans 5, log2 is 2.32 and the level is 2:
    // blocks of 4 x 4 output px are averaged, and 1920 x 1080 shrinks to 480 x 270. Without this,
    // fine output detail would alias in the camera picture. Level 3, blocks of 8 x 8, is the
    // limit.
    _level = std::clamp(static_cast<int>(std::floor(std::log2(std::max(per_px, 1.0)))), 0, 3);
    _lw = static_cast<int>(_out_size.x) >> _level;
    _lh = static_cast<int>(_out_size.y) >> _level;

}

// Traces the room once and keeps the result, since surfaces and picture positions do not depend on
// the output or the frame number. A non-empty _cells counts as finished.
void VirtualWall::_prepare_cells() const {
    if (!_cells.empty()) return;
    const int w = _pose.width, h = _pose.height;
    const WallPose& P = _pose;
    // The room's albedo where a ray from the camera lands first; `wall` reports a hit on the faced wall.
    auto albedo = [&P](WallV3 d, WallV3& hit, bool& wall) -> float {
        const WallV3 c = P.camera;
        double best = std::numeric_limits<double>::infinity();
        int what = -1;  // 0 faced wall, 1 floor, 2 ceiling, 3 side, 4 back, 5 panel
        auto take = [&](double t, int id) {
            // The nearest surface in front of the camera wins; the small lower bound drops
            // surfaces behind it or touching it.
            if (t > 1e-6 && t < best) {
                best = t;
                what = id;
            }
        };
        // The sign tests pick the planes the ray can reach and also avoid dividing by 0. With the
        // camera inside the room, one of them is always hit.
        if (d.z > 0) take((P.wall_z - c.z) / d.z, 0);
        if (d.z < 0) take((-2.0 - c.z) / d.z, 4);
        if (d.y > 0) take((P.floor_y - c.y) / d.y, 1);
        if (d.y < 0) take((P.ceiling_y - c.y) / d.y, 2);
        if (d.x > 0) take((P.side_x - c.x) / d.x, 3);
        if (d.x < 0) take((-P.side_x - c.x) / d.x, 3);
        if (P.panel && d.z > 0) {
            const double t = (P.panel_z - c.z) / d.z;
            const WallV3 q = added(c, scaled(d, t));
            if (q.x >= P.panel_x.x && q.x <= P.panel_x.y && q.y >= P.panel_y.x && q.y <= P.panel_y.y) take(t, 5);
        }
        hit = added(c, scaled(d, best));
        wall = what == 0;
        switch (what) {
            case 0: {
                // The first match wins, so the skirting board covers the foot of the door. With
                // the floor at 0.65, the board starts below y = 0.55, the door reaches up to -1.45
                // and the lintel to -1.53.
                const double x = hit.x, y = hit.y, floor = P.floor_y;
                if (y > floor - 0.10) return 0.28f;                    // the skirting board
                if (y > -0.96 && y < -0.92) return 0.36f;              // the picture rail
                const bool in_door_height = y > floor - 2.1;
                if (in_door_height && ((x > 1.25 && x < 1.32) || (x > 2.05 && x < 2.12))) return 0.30f;  // frame
                if (in_door_height && x >= 1.32 && x <= 2.05) return 0.52f;                            // door leaf
                if (y > floor - 2.18 && y <= floor - 2.1 && x > 1.25 && x < 2.12) return 0.30f;        // lintel
                // Plain wall has a faint texture, between 0.768 and 0.792, so it is not perfectly
                // flat.
                return static_cast<float>(0.78 + 0.012 * std::sin(x * 37.0) * std::sin(y * 41.0));
            }
            case 1: return 0.42f;
            case 2: return 0.85f;
            case 3: return 0.70f;
            case 4: return 0.60f;
            case 5: return 0.12f;
            default: return 0.0f;
        }
    };
    _cells.assign(static_cast<size_t>(w) * h, Cell{});
    const double inv_scale = 1.0 / static_cast<double>(1 << _level);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            Cell& cell = _cells[static_cast<size_t>(py) * w + px];
            float sum = 0.0f;
            // 3 x 3 samples inside the pixel: the room's edges come out anti-aliased. The middle one is the
            // pixel's centre ((1 + 0.5) / 3 = 0.5), whose ray also says where the pixel sees the wall.
            WallV3 hit;
            bool wall = false;
            for (int sy = 0; sy < 3; ++sy) {
                for (int sx = 0; sx < 3; ++sx) {
                    // Inverts project(): the sample position becomes an offset at depth 1, which
                    // the axes turn into a world direction.
                    const double u = (px + (sx + 0.5) / 3.0 - _c.x) / _f, v = (py + (sy + 0.5) / 3.0 - _c.y) / _f;
                    const WallV3 d = unit(added(added(scaled(_rx, u), scaled(_ry, v)), _rz));
                    // Within this block h and w are the hit point and wall flag, hiding the
                    // picture's height and width.
                    WallV3 h;
                    bool w = false;
                    sum += albedo(d, h, w);
                    if (sx == 1 && sy == 1) hit = h, wall = w;
                }
            }
            cell.albedo = sum / 9.0f;
            // Pixels that miss the faced wall or the picture keep the default cell position.
            // _render() takes u >= 0 to mean that the projector lights the pixel, so that default
            // has to be negative.
            if (!wall) continue;
            const WallV2 o = apply(_out_from_wall, {hit.x, hit.y});
            if (o.x < 0 || o.y < 0 || o.x > _out_size.x || o.y > _out_size.y) continue;
            // Positions are stored in the reduced grid that _light_of() fills: output x 1000 at
            // level 2 is stored as 250.
            cell.u = static_cast<float>(o.x * inv_scale);
            cell.v = static_cast<float>(o.y * inv_scale);
        }
    }
}

// Reduces the output to one grey light value per block of the prefilter level. An empty output
// gives null, which _render() shows as a projector sending black.
std::shared_ptr<const std::vector<float>> VirtualWall::_light_of(const Image& output) const {
    if (output.empty()) return nullptr;
    // Code values to light, made once.
    static const std::array<float, 256> lut = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>(std::pow(i / 255.0, 2.2));
        return t;
    }();
    auto light = std::make_shared<std::vector<float>>(static_cast<size_t>(_lw) * _lh, 0.0f);
    const int k = 1 << _level;
    // The output is stretched to the output size; a picture of another size is sampled to it.
    const double sx = static_cast<double>(output.width) / _out_size.x, sy = static_cast<double>(output.height) / _out_size.y;
    const float norm = 1.0f / static_cast<float>(k * k);
    for (int y = 0; y < _lh; ++y) {
        for (int x = 0; x < _lw; ++x) {
            float s = 0.0f;
            for (int j = 0; j < k; ++j) {
                const int oy = std::min(output.height - 1, static_cast<int>((y * k + j) * sy));
                for (int i = 0; i < k; ++i) {
                    const int ox = std::min(output.width - 1, static_cast<int>((x * k + i) * sx));
                    const std::uint8_t* p = output.pixel(ox, oy);
                    // The weights add up to 256, so white gives index 255 and stays within the
                    // table. The lookup comes before averaging because light adds linearly: half
                    // black and half white averages to 0.5, whereas averaging the code values
                    // first would give about 0.22.
                    s += lut[(p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8];
                }
            }
            (*light)[static_cast<size_t>(y) * _lw + x] = s * norm;
        }
    }
    return light;
}

// Draws the given output at once, past the frame rate and the lag. The fixed number 0 gives
// repeated calls the same noise.
Image VirtualWall::render(const Image& output) const {
    auto light = _light_of(output);
    return _render(light.get(), 0);
}

Image VirtualWall::_render(const std::vector<float>* light, std::int64_t seq) const {
    const int w = _pose.width, h = _pose.height;
    Image im = Image::blank(w, h, 0, 0, 0, 255);
    // A covered lens gives plain black without noise and does not need the room traced.
    if (_pose.lens_cap) return im;
    _prepare_cells();
    std::vector<float> lum(static_cast<size_t>(w) * h);
    const float amb = static_cast<float>(_pose.ambient), black = static_cast<float>(_pose.black_level);
    for (size_t i = 0; i < lum.size(); ++i) {
        const Cell& c = _cells[i];
        float l = amb;
        if (c.u >= 0.0f) {
            float p = 0.0f;
            if (light) {
                // Light values sit at block centres, hence the half: u = 10.5 reads block 10
                // alone, and u = 11 mixes blocks 10 and 11 equally. Clamping repeats the border
                // blocks at the picture's edge.
                const float fx = std::clamp(c.u - 0.5f, 0.0f, static_cast<float>(_lw - 1));
                const float fy = std::clamp(c.v - 0.5f, 0.0f, static_cast<float>(_lh - 1));
                const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
                const int x1 = std::min(x0 + 1, _lw - 1), y1 = std::min(y0 + 1, _lh - 1);
                const float ax = fx - x0, ay = fy - y0;
                const float* L = light->data();
                const float top = L[y0 * _lw + x0] * (1 - ax) + L[y0 * _lw + x1] * ax;
                const float bot = L[y1 * _lw + x0] * (1 - ax) + L[y1 * _lw + x1] * ax;
                p = top * (1 - ay) + bot * ay;
            }
            // A projector showing black still lights its picture area. With a black level of 0.02,
            // p = 0 adds 0.02, p = 0.5 adds 0.51 and p = 1 adds exactly 1.
            l += black + (1.0f - black) * p;
        }
        lum[i] = c.albedo * l;
    }
    // Lens blur: a separable Gaussian.
    const double sigma = _pose.blur_sigma;
    if (sigma > 0.05) {
        // The kernel reaches 2.5 sigma: a sigma of 1.2 gives r = 3 and seven weights. Dividing by
        // their sum keeps the overall brightness unchanged.
        const int r = std::max(1, static_cast<int>(std::ceil(2.5 * sigma)));
        std::vector<float> k(2 * r + 1);
        float ks = 0.0f;
        for (int i = -r; i <= r; ++i) ks += k[i + r] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
        for (float& v : k) v /= ks;
        std::vector<float> tmp(lum.size());
        for (int y = 0; y < h; ++y) {
            const float* row = lum.data() + static_cast<size_t>(y) * w;
            float* out = tmp.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                float s = 0.0f;
                // Rows are blurred into tmp first and columns back into lum after that; clamping
                // repeats edge pixels so the borders do not darken.
                for (int i = -r; i <= r; ++i) s += k[i + r] * row[std::clamp(x + i, 0, w - 1)];
                out[x] = s;
            }
        }
        for (int y = 0; y < h; ++y) {
            float* out = lum.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                float s = 0.0f;
                for (int i = -r; i <= r; ++i) s += k[i + r] * tmp[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
                out[x] = s;
            }
        }
    }
    // Exposure, noise, 8 bits; a slight colour cast so the grey weights matter.
    Rng rng{_pose.seed * 0x100000001B3ull + static_cast<std::uint64_t>(seq)};
    const float gain = static_cast<float>(_pose.exposure), noise = static_cast<float>(_pose.noise_dn);
    for (size_t i = 0; i < lum.size(); ++i) {
        // One noise value serves all three channels, so the noise is almost grey. No gamma is
        // applied: pixel values rise in proportion to light until they clip at 255.
        const float v = lum[i] * gain + noise * rng.normal();
        std::uint8_t* p = im.rgba.data() + i * 4;
        // Adding 0.5 before the cut to 8 bits rounds to nearest: v = 156 gives 159, 156 and 150.
        // Alpha keeps the 255 set by Image::blank.
        p[0] = static_cast<std::uint8_t>(std::clamp(v * 1.02f + 0.5f, 0.0f, 255.0f));
        p[1] = static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
        p[2] = static_cast<std::uint8_t>(std::clamp(v * 0.96f + 0.5f, 0.0f, 255.0f));
    }
    return im;
}

// Takes at most one snapshot per call, then delivers those whose lag has run out; with no lag, a
// snapshot is delivered in the same call.
void VirtualWall::process(double /*delta_sec*/) {
    if (!_active) return;
    const std::int64_t now = _clock.now_usec();
    const auto period = static_cast<std::int64_t>(std::llround(1e6 / std::max(1.0, _pose.fps)));
    if (now >= _next_capture) {
        Captured c;
        c.t_usec = now;
        c.seq = _seq++;
        // The light is taken now and rendered later, so a delayed frame shows the output as it was
        // at capture time.
        c.light = _output_picture ? _light_of(_output_picture()) : nullptr;
        _pending.push_back(std::move(c));
        _next_capture += period;
        // Adding the period keeps the average rate when calls come slightly late. After a long
        // pause the schedule restarts from now: with a period of 33333, a capture due at 100000
        // but taken at 200000 puts the next at 233333, without a burst to catch up.
        if (_next_capture <= now) _next_capture = now + period;
    }
    const auto lag = static_cast<std::int64_t>(std::llround(_pose.lag_sec * 1e6));
    // Snapshots are queued in time order, so checking the front is enough. With a lag of 0.08 s,
    // one taken at 1000000 goes out on the first call at or after 1080000 and still carries its
    // capture time.
    while (!_pending.empty() && _pending.front().t_usec + lag <= now) {
        Captured c = std::move(_pending.front());
        _pending.pop_front();
        auto frame = std::make_shared<CameraFrame>();
        frame->seq = c.seq;
        frame->time_usec = c.t_usec;
        frame->width = _pose.width;
        frame->height = _pose.height;
        frame->pixels = CameraPixels::RGBA;
        frame->rgba = _render(c.light.get(), c.seq);
        _post_frame(std::move(frame));
    }
}

}  // namespace vxr
