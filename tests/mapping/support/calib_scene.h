#pragma once
// Synthetic camera stills for the calibration tests and benchmark (tests only; header-only so that both
// can use it). Built on its own maths, not on the code under test:
// - wall scenes: the real calibration pattern thrown by a projector onto a flat wall and seen by a camera,
//   through a known output -> camera homography, with projector gamma and black level, defocus, room light,
//   wall albedo, a glossy reflection, occluders, bright movers, camera noise and a JPEG round trip;
// - room stills: a box room ray-cast from a camera with a known pose, with level bands (skirting, rails,
//   shelves) and plumb posts (door frames) on the faced wall, bands on the side walls, and a bright
//   projected rectangle; the truth (gravity, the faced wall's level direction) comes with it.
// Everything is seeded and deterministic.
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "mapping/calib/calib_detect.h"
#include "mapping/calib/calib_pattern.h"
#include "mapping/calib/calib_vec.h"
#include "platform/gfx/image.h"

namespace vxr::test {

// splitmix64 with a Box-Muller normal: the same numbers on every machine.
class SceneRng {
public:
    explicit SceneRng(std::uint64_t seed) : _s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next() {
        std::uint64_t z = (_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double normal() {
        if (_have_spare) {
            _have_spare = false;
            return _spare;
        }
        double u1 = std::max(uniform(), 1e-300), u2 = uniform();
        double r = std::sqrt(-2.0 * std::log(u1)), a = 2.0 * std::numbers::pi * u2;
        _spare = r * std::sin(a);
        _have_spare = true;
        return r * std::cos(a);
    }

private:
    std::uint64_t _s;
    double _spare = 0.0;
    bool _have_spare = false;
};

using Mat3 = std::array<double, 9>;

inline Vec2d map_point(const Mat3& m, Vec2d p) {
    double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

inline Mat3 invert(const Mat3& a) {
    Mat3 r{a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
           a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
           a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
    double det = a[0] * r[0] + a[1] * r[3] + a[2] * r[6];
    for (double& v : r) v /= det;
    return r;
}

// The homography taking the unit-free square corners src[0..3] to dst[0..3] (plain 8x8 elimination).
inline Mat3 four_point_map(const std::array<Vec2d, 4>& src, const std::array<Vec2d, 4>& dst) {
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        double r0[9] = {x, y, 1, 0, 0, 0, -x * u, -y * u, u};
        double r1[9] = {0, 0, 0, x, y, 1, -x * v, -y * v, v};
        std::copy(r0, r0 + 9, a[2 * i]);
        std::copy(r1, r1 + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
        int p = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        for (int k = 0; k < 9; ++k) std::swap(a[c][k], a[p][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == c) continue;
            double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Mat3 m;
    for (int i = 0; i < 8; ++i) m[i] = a[i][8] / a[i][i];
    m[8] = 1.0;
    return m;
}

// A projector pose as seen from the camera: the output frame lands on a random convex quad that covers
// `coverage` of the camera's width, keystoned by up to `keystone` of its size at each corner.
inline Mat3 random_pose(SceneRng& rng, Vec2d out_size, int cam_w, int cam_h, double coverage = 0.6,
                        double keystone = 0.08) {
    double qw = cam_w * coverage, qh = qw * out_size.y / out_size.x;
    qh = std::min(qh, cam_h * 0.8);
    Vec2d c{cam_w / 2.0 + rng.uniform(-0.05, 0.05) * cam_w, cam_h / 2.0 + rng.uniform(-0.05, 0.05) * cam_h};
    double rot = rng.uniform(-0.08, 0.08);
    std::array<Vec2d, 4> base{Vec2d{-qw / 2, -qh / 2}, Vec2d{qw / 2, -qh / 2}, Vec2d{qw / 2, qh / 2},
                              Vec2d{-qw / 2, qh / 2}};
    std::array<Vec2d, 4> dst;
    for (int i = 0; i < 4; ++i) {
        Vec2d p = base[i];
        Vec2d r{p.x * std::cos(rot) - p.y * std::sin(rot), p.x * std::sin(rot) + p.y * std::cos(rot)};
        dst[i] = c + r + Vec2d{rng.uniform(-keystone, keystone) * qw, rng.uniform(-keystone, keystone) * qh};
    }
    std::array<Vec2d, 4> src{Vec2d{0, 0}, Vec2d{out_size.x, 0}, out_size, Vec2d{0, out_size.y}};
    return four_point_map(src, dst);
}

inline void blur_plane(std::vector<float>& v, int w, int h, double sigma) {
    if (sigma <= 0.0) return;
    int r = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (float& x : k) x /= sum;
    std::vector<float> t(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += k[i + r] * v[static_cast<size_t>(y) * w + std::clamp(x + i, 0, w - 1)];
            t[static_cast<size_t>(y) * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += k[i + r] * t[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            v[static_cast<size_t>(y) * w + x] = s;
        }
}

// Compresses and decompresses through TurboJPEG at the given quality (4:2:0).
inline Image jpeg_round_trip(const Image& in, int quality) {
    tjhandle c = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(c, in.rgba.data(), in.width, 0, in.height, TJPF_RGBA, &buf, &size, TJSAMP_420, quality,
                TJFLAG_ACCURATEDCT);
    tjDestroy(c);
    Image out = Image::blank(in.width, in.height);
    tjhandle d = tjInitDecompress();
    tjDecompress2(d, buf, size, out.rgba.data(), in.width, 0, in.height, TJPF_RGBA, TJFLAG_ACCURATEDCT);
    tjDestroy(d);
    tjFree(buf);
    return out;
}

// Camera response: linear light 0..1 to 8-bit, with read noise in DN.
inline std::uint8_t expose(double linear, double noise_dn, SceneRng& rng) {
    static const std::vector<float> curve = [] {  // 255 * v^(1/2.2), tabulated finely enough (< 0.1 DN)
        std::vector<float> t(65537);
        for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(255.0 * std::pow(i / 65536.0, 1.0 / 2.2));
        return t;
    }();
    double at = std::clamp(linear, 0.0, 1.0) * 65536.0;
    size_t i = std::min(static_cast<size_t>(at), size_t{65535});
    double v = curve[i] + (curve[i + 1] - curve[i]) * (at - i);
    if (noise_dn > 0.0) v += noise_dn * rng.normal();
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

struct WallScene {
    int cam_w = 640;
    int cam_h = 480;
    Vec2d out_size{960.0, 540.0};
    Mat3 out_to_cam{1, 0, 0, 0, 1, 0, 0, 0, 1};  // the truth
    double gamma = 2.2;          // projector
    double projector = 0.75;     // projector white on the wall, linear
    double black = 0.01;         // projector black level, share of white
    double ambient = 0.04;       // room light on the wall, linear
    double albedo = 0.85;
    double defocus_sigma = 0.0;  // output px
    double noise_sigma = 1.0;    // DN
    int jpeg_quality = 0;        // 0: no JPEG round trip
    double reflection = 0.0;     // glossy patch: a dimmer copy of the projected light ...
    Vec2d reflection_offset;     // ... shifted by this many camera px
    Rect2d reflection_area;      // ... seen only inside this camera rectangle
    std::vector<Rect2d> occluders;  // camera px: dark objects in front of the wall
    std::uint64_t seed = 1;
};

// Per-frame additions: room light switched on, bright things that moved in (an arm).
struct FrameExtras {
    double ambient_add = 0.0;
    std::vector<Rect2d> bright;  // camera px, linear +0.6
};

inline bool in_rect(const Rect2d& r, Vec2d p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}

// One camera still of the wall while the projector shows `pattern`.
inline Image capture(const WallScene& s, const CalibPattern& pattern, int frame_no, const FrameExtras& extra = {}) {
    int pw = 0, ph = 0;
    std::vector<float> light = pattern.render_coverage(pw, ph);
    for (float& v : light)  // coverage is mostly exactly 0 or 1: skip the pow there
        v = static_cast<float>(s.black + (1.0 - s.black) * (v <= 0.0f ? 0.0 : v >= 1.0f ? 1.0 : std::pow(v, s.gamma)));
    blur_plane(light, pw, ph, s.defocus_sigma);
    const Mat3 cam_to_out = invert(s.out_to_cam);
    auto sample = [&](Vec2d cam) {  // projector light at a camera point, bilinear between pixel centres
        Vec2d o = map_point(cam_to_out, cam);
        if (!(o.x >= 0.0 && o.y >= 0.0 && o.x < pw && o.y < ph)) return 0.0;
        double fx = o.x - 0.5, fy = o.y - 0.5;
        int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        double ax = fx - x0, ay = fy - y0;
        auto at = [&](int x, int y) {
            return static_cast<double>(light[static_cast<size_t>(std::clamp(y, 0, ph - 1)) * pw + std::clamp(x, 0, pw - 1)]);
        };
        return (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
               (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
    };
    // Where the projector shows only its black level, every sub-sample would read the same value: blocks
    // of 8 output px whose neighbourhood is all black are answered at once (a speed-up, exact).
    const int bw = (pw + 7) / 8, bh = (ph + 7) / 8;
    std::vector<std::uint8_t> lit(static_cast<size_t>(bw) * bh, 0);
    const float dark = static_cast<float>(s.black) + 1e-6f;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            if (light[static_cast<size_t>(y) * pw + x] > dark)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int bx = x / 8 + dx, by = y / 8 + dy;
                        if (bx >= 0 && by >= 0 && bx < bw && by < bh) lit[static_cast<size_t>(by) * bw + bx] = 1;
                    }
    auto plain_black = [&](Vec2d cam) {
        Vec2d o = map_point(cam_to_out, cam);
        if (!(o.x >= 16.0 && o.y >= 16.0 && o.x < pw - 16.0 && o.y < ph - 16.0)) return false;
        return lit[static_cast<size_t>(o.y / 8) * bw + static_cast<size_t>(o.x / 8)] == 0;
    };
    SceneRng rng(s.seed * 1000003ull + static_cast<std::uint64_t>(frame_no));
    Image img = Image::blank(s.cam_w, s.cam_h);
    for (int y = 0; y < s.cam_h; ++y)
        for (int x = 0; x < s.cam_w; ++x) {
            Vec2d centre{x + 0.5, y + 0.5};
            double lin;
            bool hidden = std::any_of(s.occluders.begin(), s.occluders.end(), [&](const Rect2d& r) { return in_rect(r, centre); });
            if (hidden) {
                lin = 0.02 + 0.3 * (s.ambient + extra.ambient_add);
            } else {
                double p = 0.0;
                if (plain_black(centre)) {
                    p = s.black;
                } else {
                    for (int sy = 0; sy < 3; ++sy)
                        for (int sx = 0; sx < 3; ++sx) p += sample({x + (sx + 0.5) / 3.0, y + (sy + 0.5) / 3.0});
                    p /= 9.0;
                }
                if (s.reflection > 0.0 && in_rect(s.reflection_area, centre))
                    p += s.reflection * sample(centre - s.reflection_offset);
                lin = s.albedo * (s.ambient + extra.ambient_add + s.projector * p);
            }
            for (const Rect2d& r : extra.bright)
                if (in_rect(r, centre)) lin += 0.6;
            std::uint8_t v = expose(lin, s.noise_sigma, rng);
            std::uint8_t* px = img.pixel(x, y);
            px[0] = px[1] = px[2] = v;
        }
    return s.jpeg_quality > 0 ? jpeg_round_trip(img, s.jpeg_quality) : img;
}

// Where output point p truly lands in the camera.
inline Vec2d true_cam(const WallScene& s, Vec2d out) { return map_point(s.out_to_cam, out); }

// One capture run of the scene into a detector: the dark frame (0), then the nine solo discs (frames 1..9,
// disc i with extras[i] when given).
inline void capture_run(const WallScene& s, CalibDetect& d, const std::vector<FrameExtras>& extras = {}) {
    CalibPattern p;
    p.set_out_size(s.out_size);
    p.show_mode(CalibPattern::Mode::DARK);
    d.add_frame(capture(s, p, 0));
    for (int i = 0; i < 9; ++i) {
        p.show_mode(CalibPattern::Mode::SOLO, i);
        d.add_frame(capture(s, p, i + 1, i < static_cast<int>(extras.size()) ? extras[i] : FrameExtras{}));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Room stills. World axes: x right, y down (gravity), z forward; the camera sits at the origin.

struct RoomScene {
    int w = 640;
    int h = 480;
    double focal = 460.0;        // px
    double yaw_deg = 0.0;        // turn to the right
    double pitch_deg = 0.0;      // looking up
    double roll_deg = 0.0;
    double wall_z = 3.5;         // the faced wall, m ahead
    double side_x = 2.6;         // side walls at x = -side_x, +side_x
    double floor_y = 1.3;        // floor 1.3 m below the lens
    double ceiling_y = -1.3;
    struct Band {  // a horizontal strip between heights y0 < y1 (world y, down)
        double y0, y1, shade;
    };
    struct Post {  // a vertical strip on the faced wall between x0 < x1
        double x0, x1, shade;
    };
    std::vector<Band> wall_bands;
    std::vector<Band> side_bands;
    std::vector<Post> posts;
    Rect2d projected;            // on the faced wall, world x/y: a bright rectangle (size 0: none)
    double wall_shade = 0.55;    // plain surfaces, linear
    double side_shade = 0.45;
    double floor_shade = 0.25;
    double ceiling_shade = 0.7;
    double noise_sigma = 1.5;
    std::uint64_t seed = 1;
};

struct Rot {
    Mat3 r;  // camera = r * world
    Vec3d apply(Vec3d v) const {
        return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
                r[6] * v.x + r[7] * v.y + r[8] * v.z};
    }
    Vec3d apply_t(Vec3d v) const {
        return {r[0] * v.x + r[3] * v.y + r[6] * v.z, r[1] * v.x + r[4] * v.y + r[7] * v.z,
                r[2] * v.x + r[5] * v.y + r[8] * v.z};
    }
};

inline Rot room_rotation(const RoomScene& s) {
    auto mul = [](const Mat3& a, const Mat3& b) {
        Mat3 o{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) o[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
        return o;
    };
    double d = std::numbers::pi / 180.0;
    double y = s.yaw_deg * d, p = s.pitch_deg * d, r = s.roll_deg * d;
    // World -> camera: undo the yaw, then the pitch, then the roll.
    Mat3 ry{std::cos(y), 0, -std::sin(y), 0, 1, 0, std::sin(y), 0, std::cos(y)};
    Mat3 rx{1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p)};
    Mat3 rz{std::cos(r), std::sin(r), 0, -std::sin(r), std::cos(r), 0, 0, 0, 1};
    return {mul(rz, mul(rx, ry))};
}

inline Vec3d room_gravity(const RoomScene& s) { return room_rotation(s).apply({0, 1, 0}); }
inline Vec3d room_level(const RoomScene& s) { return room_rotation(s).apply({1, 0, 0}); }
inline Vec3d room_side_level(const RoomScene& s) { return room_rotation(s).apply({0, 0, 1}); }

// Camera px of a world point (for placing things and reading back the truth).
inline Vec2d room_project(const RoomScene& s, Vec3d world) {
    Vec3d c = room_rotation(s).apply(world);
    return {s.w / 2.0 + s.focal * c.x / c.z, s.h / 2.0 + s.focal * c.y / c.z};
}

inline double room_shade(const RoomScene& s, Vec3d dir) {
    double best = 1e30;
    int surface = -1;
    auto hit = [&](double t, int id) {
        if (t > 1e-6 && t < best) {
            best = t;
            surface = id;
        }
    };
    if (dir.z > 0) hit(s.wall_z / dir.z, 0);
    if (dir.x > 0) hit(s.side_x / dir.x, 1);
    if (dir.x < 0) hit(-s.side_x / dir.x, 1);
    if (dir.y > 0) hit(s.floor_y / dir.y, 2);
    if (dir.y < 0) hit(s.ceiling_y / dir.y, 3);
    Vec3d p = dir * best;
    switch (surface) {
        case 0: {
            const Rect2d& q = s.projected;
            if (q.w > 0 && in_rect(q, {p.x, p.y})) return 0.95;
            for (const auto& b : s.posts)
                if (p.x >= b.x0 && p.x < b.x1) return b.shade;
            for (const auto& b : s.wall_bands)
                if (p.y >= b.y0 && p.y < b.y1) return b.shade;
            return s.wall_shade;
        }
        case 1:
            for (const auto& b : s.side_bands)
                if (p.y >= b.y0 && p.y < b.y1) return b.shade;
            return s.side_shade;
        case 2: return s.floor_shade;
        case 3: return s.ceiling_shade;
        default: return 0.0;
    }
}

inline Image render_room(const RoomScene& s) {
    Rot rot = room_rotation(s);
    SceneRng rng(s.seed);
    Image img = Image::blank(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            double acc = 0.0;
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    Vec3d c{(x + (sx + 0.5) / 3.0 - s.w / 2.0) / s.focal, (y + (sy + 0.5) / 3.0 - s.h / 2.0) / s.focal, 1.0};
                    acc += room_shade(s, rot.apply_t(c));
                }
            std::uint8_t v = expose(acc / 9.0, s.noise_sigma, rng);
            std::uint8_t* px = img.pixel(x, y);
            px[0] = px[1] = px[2] = v;
        }
    return img;
}

}  // namespace vxr::test
