#pragma once
// What the GL benchmarks share for a per-pass breakdown: each render target's draw timed on its own (the GL
// work finished before and after it, so the figure is that pass's alone), summed per frame under the
// target's name, and the frames' medians; and the reference those figures are given in: one full-screen
// 1080p textured blit. Finishing the GL work around every pass costs a little itself, so a breakdown is
// taken in frames of its own, never in the frames whose total is reported.
//
//   bench::PassTimer passes(gfx.graph());   // from now on every pass is timed
//   ... frames, each followed by passes.end_frame();
//   for (auto& [name, ms] : passes.medians()) ...   (or passes.means())
//   bench::BlitReference blit;  blit.measure(); ...; blit.median()   // one full-screen 1080p textured blit
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/gl_bench.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_graph.h"

namespace vxr::bench {

inline double median_of(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The run time, in ms, of the software renderer's worker threads (llvmpipe names them "llvmpipe-N") and
// of the thread that made it: the CPU work of the GL calls between two readings, without the time their
// threads waited for a CPU. Not available (no worker threads found: a GPU driver) answers -1.
class RendererCpuClock {
public:
    RendererCpuClock() {
        const long self = syscall(SYS_gettid);
        _open(self);
        DIR* dir = opendir("/proc/self/task");
        if (!dir) return;
        while (dirent* e = readdir(dir)) {
            const long tid = std::atol(e->d_name);
            if (tid <= 0 || tid == self) continue;
            char path[64], comm[32] = {};
            std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
            const int fd = ::open(path, O_RDONLY);
            if (fd < 0) continue;
            const ssize_t n = ::read(fd, comm, sizeof comm - 1);
            ::close(fd);
            if (n > 0 && std::strncmp(comm, "llvmpipe-", 9) == 0) {
                _open(tid);
                ++_workers;
            }
        }
        closedir(dir);
    }
    ~RendererCpuClock() {
        for (int fd : _fds) ::close(fd);
    }
    RendererCpuClock(const RendererCpuClock&) = delete;
    RendererCpuClock& operator=(const RendererCpuClock&) = delete;

    bool available() const { return _workers > 0; }
    double ms() const {
        if (!available()) return -1.0;
        double ns = 0;
        for (int fd : _fds) {
            char buf[96] = {};
            // schedstat: time on a CPU (ns), time waiting for one (ns), timeslices.
            if (::pread(fd, buf, sizeof buf - 1, 0) > 0) ns += std::strtod(buf, nullptr);
        }
        return ns / 1e6;
    }

private:
    void _open(long tid) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
        const int fd = ::open(path, O_RDONLY);
        if (fd >= 0) _fds.push_back(fd);
    }
    std::vector<int> _fds;
    int _workers = 0;
};

class PassTimer {
public:
    explicit PassTimer(RenderGraph& graph) : _graph(graph) { resume(); }
    // Installs the probe again after the caller took it off (to time something else in between).
    void resume() {
        _graph.set_pass_probe([this](const RenderTarget* t, bool after) {
            glFinish();
            if (!after) {
                _cpu0 = _cpu.ms();
                _t0 = std::chrono::steady_clock::now();
                return;
            }
            auto now = std::chrono::steady_clock::now();
            const double cpu = _cpu.ms();
            const std::string name = t ? t->name() : "screen";
            _frame[name] += std::chrono::duration<double, std::milli>(now - _t0).count();
            if (_cpu.available()) _cpu_frame[name] += cpu - _cpu0;
        });
    }
    ~PassTimer() { _graph.set_pass_probe(nullptr); }
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    // Closes a frame: every name seen so far gets this frame's sum (0 when it did not draw).
    void end_frame() {
        for (auto& [name, ms] : _frame) _seen[name];
        for (auto& [name, list] : _seen) {
            auto it = _frame.find(name);
            list.push_back(it == _frame.end() ? 0.0 : it->second);
        }
        for (auto& [name, ms] : _cpu_frame) _cpu_sum[name] += ms;
        _frame.clear();
        _cpu_frame.clear();
        ++_frames;
    }
    // Per name, the median over the frames of its per-frame sum.
    std::map<std::string, double> medians() const {
        std::map<std::string, double> out;
        for (auto& [name, list] : _seen) {
            std::vector<double> all = list;
            all.resize(static_cast<size_t>(_frames), 0.0);  // frames before it first drew
            out[name] = median_of(all);
        }
        return out;
    }
    // Per name, the mean over the frames: what a pass costs over time when it draws only in some frames
    // (a target that keeps its picture between a video's frames), where a median picks one side.
    std::map<std::string, double> means() const {
        std::map<std::string, double> out;
        for (auto& [name, list] : _seen) {
            double sum = 0;
            for (double v : list) sum += v;
            out[name] = _frames > 0 ? sum / _frames : -1.0;
        }
        return out;
    }
    // Per name, the mean CPU work per frame (RendererCpuClock); empty when the clock is not available.
    std::map<std::string, double> cpu_means() const {
        std::map<std::string, double> out;
        for (auto& [name, sum] : _cpu_sum) out[name] = _frames > 0 ? sum / _frames : -1.0;
        return out;
    }
    bool cpu_available() const { return _cpu.available(); }
    int frames() const { return _frames; }

private:
    RenderGraph& _graph;
    RendererCpuClock _cpu;
    std::chrono::steady_clock::time_point _t0;
    double _cpu0 = 0;
    std::map<std::string, double> _frame, _cpu_frame, _cpu_sum;
    std::map<std::string, std::vector<double>> _seen;
    int _frames = 0;
};

// One full-screen 1920x1080 textured blit (`picture`, 1920x1080, from test_picture, drawn over a 1920x1080
// target), ms per frame. Call it while no other target is registered in the graph: the graph renders every
// target it holds.
inline double blit_1080_ms(GfxDevice& gfx, const std::shared_ptr<Texture>& picture, int frames = 30) {
    RenderTarget out(gfx.graph(), "blit", 1920, 1080);
    out.set_draw([&] { gfx.canvas().draw_texture_rect(picture, {0, 0, 1920, 1080}); });
    return mean_frame_ms([&] { gfx.graph().render_frame(); }, frames);
}

// The blit reference on a graph of its own (so nothing else renders with it), in any GL benchmark:
//   bench::BlitReference blit;  ... blit.measure() before and after the figures ... blit.median()
class BlitReference {
public:
    BlitReference() : _gfx(VXR_SOURCE_DIR "/shaders"), _picture(test_picture(1920, 1080)) {}
    double measure(int frames = 30) {
        _runs.push_back(blit_1080_ms(_gfx, _picture, frames));
        return _runs.back();
    }
    double median() const { return median_of(_runs); }
    size_t runs() const { return _runs.size(); }

private:
    GfxDevice _gfx;
    std::shared_ptr<Texture> _picture;
    std::vector<double> _runs;
};

}  // namespace vxr::bench
