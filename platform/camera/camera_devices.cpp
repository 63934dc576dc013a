/*
 * Finds V4L2 capture devices, lists their picture formats and reads or sets their controls through
 * ioctl calls. Listing collects the videoN nodes, sorts them by number, and opens each to ask for
 * its capabilities and then its formats. The control functions open the device by path for a
 * single request. No descriptor or other state is kept between calls.
 */
#include "platform/camera/camera_devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vxr {

namespace {

// A signal can interrupt an ioctl before it is done, so EINTR means try again. Other errors go
// back to the caller.
int xioctl(int fd, unsigned long req, void* arg) {
    int r;
    do r = ioctl(fd, req, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Owns one descriptor for the length of a scope, so early returns and continue still close it.
// Copying is deleted because two owners would close the same descriptor twice. Check ok() before
// using get().
class Fd {
public:
    explicit Fd(const std::string& path) : _fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~Fd() {
        if (_fd >= 0) ::close(_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return _fd; }
    bool ok() const { return _fd >= 0; }

private:
    int _fd;
};

// The first character sits in the lowest byte. Padding spaces and NULs are dropped, so a code
// stored as "Y16 " comes out as "Y16".
std::string fourcc_text(std::uint32_t f) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((f >> (8 * i)) & 0xff);
        if (c != ' ' && c != '\0') s += c;
    }
    return s;
}

std::uint32_t control_id(CameraControl c) {
    switch (c) {
        case CameraControl::ZOOM: return V4L2_CID_ZOOM_ABSOLUTE;
        case CameraControl::EXPOSURE_BIAS: return V4L2_CID_AUTO_EXPOSURE_BIAS;
        case CameraControl::EXPOSURE_AUTO: return V4L2_CID_EXPOSURE_AUTO;
    }
    return 0;
}

// Drivers signal the end of a list by failing the request, so a failed ioctl ends the loop rather
// than reporting an error. The limit of 64 bounds both loops even if a driver never does so. A
// format whose sizes cannot be listed adds no entry.
std::vector<CameraFormat> formats_of(int fd) {
    std::vector<CameraFormat> out;
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd, VIDIOC_ENUM_FMT, &desc) < 0) break;
        for (std::uint32_t j = 0; j < 64; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                // Stepwise sizes: offer the largest.
                out.push_back({static_cast<int>(size.stepwise.max_width), static_cast<int>(size.stepwise.max_height),
                               fourcc_text(desc.pixelformat), 0.0});
                // A stepwise or continuous range is described by a single entry, so there is no
                // next index to ask for.
                break;
            }
            CameraFormat f{static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height),
                           fourcc_text(desc.pixelformat), 0.0};
            v4l2_frmivalenum iv{};
            iv.pixel_format = desc.pixelformat;
            iv.width = size.discrete.width;
            iv.height = size.discrete.height;
            // Asks for the first listed interval. It is the time per frame, so the rate is its
            // inverse: 1/30 s gives 30 and 1001/30000 s about 29.97. Without a discrete interval
            // fps stays 0, meaning unknown.
            if (xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0 && iv.type == V4L2_FRMIVAL_TYPE_DISCRETE &&
                iv.discrete.numerator > 0)
                f.fps = static_cast<double>(iv.discrete.denominator) / iv.discrete.numerator;
            out.push_back(f);
        }
    }
    return out;
}

// Returns -1 unless the name is "video" followed by digits alone: "video12" gives 12, "video" and
// "video1a" give -1. The bound is tested before the multiplication, so n cannot overflow.
int video_number(const std::string& name) {
    if (name.rfind("video", 0) != 0 || name.size() == 5) return -1;
    int n = 0;
    for (size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

std::vector<CameraDeviceInfo> list_camera_devices(const std::string& dev_dir) {
    std::vector<std::pair<int, std::string>> paths;
    std::error_code ec;
    // With the error code overload, a directory that cannot be opened gives an empty list instead
    // of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dev_dir, ec)) {
        const int n = video_number(e.path().filename().string());
        if (n >= 0) paths.emplace_back(n, e.path().string());
    }
    // The number comes first in the pair, so video2 precedes video10, which sorting by text would
    // reverse.
    std::sort(paths.begin(), paths.end());
    std::vector<CameraDeviceInfo> out;
    for (const auto& [n, path] : paths) {
        Fd fd(path);
        if (!fd.ok()) continue;
        v4l2_capability cap{};
        if (xioctl(fd.get(), VIDIOC_QUERYCAP, &cap) < 0) continue;
        // capabilities describes the whole physical device, device_caps just this node. Without
        // the choice, a camera's metadata node would pass as a capture node.
        const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;  // metadata nodes and outputs
        CameraDeviceInfo info;
        info.path = path;
        // The card name is a fixed-size array, so the length is bounded in case no NUL ends it.
        info.name = std::string(reinterpret_cast<const char*>(cap.card),
                                strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
        info.formats = formats_of(fd.get());
        out.push_back(std::move(info));
    }
    return out;
}

// Two requests are needed: one for the limits, one for the current value. If either fails, or the
// control is disabled, the result is empty. A step of zero or less is reported as 1.
std::optional<CameraControlRange> camera_control_range(const std::string& path, CameraControl control) {
    Fd fd(path);
    if (!fd.ok()) return std::nullopt;
    v4l2_queryctrl q{};
    q.id = control_id(control);
    if (xioctl(fd.get(), VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED)) return std::nullopt;
    v4l2_control c{};
    c.id = q.id;
    if (xioctl(fd.get(), VIDIOC_G_CTRL, &c) < 0) return std::nullopt;
    return CameraControlRange{q.minimum, q.maximum, q.step > 0 ? q.step : 1, c.value};
}

// True means the driver accepted the request. It may have adjusted the value, so read it back with
// camera_control_range if the exact setting matters.
bool camera_set_control(const std::string& path, CameraControl control, int value) {
    Fd fd(path);
    if (!fd.ok()) return false;
    v4l2_control c{};
    c.id = control_id(control);
    c.value = value;
    return xioctl(fd.get(), VIDIOC_S_CTRL, &c) == 0;
}

std::string camera_input_format(const std::string& fourcc) {
    struct Entry {
        const char* fourcc;
        const char* av;
    };
    static constexpr Entry table[] = {{"YUYV", "yuyv422"}, {"UYVY", "uyvy422"}, {"MJPG", "mjpeg"},
                                      {"NV12", "nv12"},    {"YU12", "yuv420p"}, {"RGB3", "rgb24"},
                                      {"GREY", "gray"},    {"H264", "h264"}};
    // The match is exact and case-sensitive, on codes without padding as fourcc_text produces
    // them.
    for (const auto& e : table)
        if (fourcc == e.fourcc) return e.av;
    return "";
}

}  // namespace vxr
