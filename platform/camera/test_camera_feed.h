#pragma once
// TestCameraFeed: a video or still-image file played as a camera, in a loop, for tests, benchmarks and a
// desktop without a camera. Deterministic: on each process() the feed works out from the injected clock
// which frame is due (frame k at k / fps after the switch-on) and asks its decoding thread for it; the
// thread decodes up to it (dropping the frames in between, as a camera does when nobody reads) and posts
// that one frame. Frame k shows picture k modulo the file's length and carries seq k.
// wait_idle() blocks until the thread has posted what was asked, so a test can drain the MainQueue next.
// Main thread only, except the decoding thread inside.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/camera/camera_feed.h"
#include "platform/scene/clock.h"

namespace vxr {

class TestCameraFeed final : public CameraFeed {
public:
    // Reads the file's format at once; an unreadable file leaves formats() empty and set_active(true)
    // refuses with the reason.
    TestCameraFeed(MainQueue& queue, const Clock& clock, std::filesystem::path file,
                   CameraPixels pixels = CameraPixels::RGBA);
    ~TestCameraFeed() override;

    std::string name() const override { return "test feed " + _file.filename().string(); }
    const std::vector<CameraFormat>& formats() const override { return _formats; }
    bool select_format(int index) override;
    bool set_active(bool on) override;
    bool is_active() const override { return _active; }
    void process(double delta_sec) override;

    double fps() const { return _fps; }
    // Blocks until every frame asked for so far has been posted (or the thread gave up).
    void wait_idle();

private:
    void _run();
    void _stop_thread();
    void _on_failed() override { _stop_thread(); }

    const Clock& _clock;
    std::filesystem::path _file;
    CameraPixels _pixels;
    std::vector<CameraFormat> _formats;
    double _fps = 30.0;
    bool _active = false;
    std::int64_t _start_usec = 0;
    std::int64_t _asked = -1;  // main thread: the last frame index asked for

    std::thread _thread;
    std::mutex _m;
    std::condition_variable _cv;
    std::int64_t _want = -1;  // guarded: the frame the thread should deliver next
    std::int64_t _done = -1;  // guarded: the last frame posted (or given up on)
    bool _quit = false;       // guarded
    std::atomic<bool> _interrupt{false};
};

}  // namespace vxr
