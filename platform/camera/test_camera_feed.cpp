/*
 * Plays a file against an injected clock, with a request and answer between two threads. process()
 * turns elapsed time into a frame index and stores it in _want; _run() decodes up to that index,
 * posts the picture and stores the index in _done. _m guards _want, _done and _quit, and _cv
 * signals changes in both directions.
 */
#include "platform/camera/test_camera_feed.h"

#include <cmath>

#include "platform/camera/camera_reader.h"
#include "platform/os/log.h"

namespace vxr {

TestCameraFeed::TestCameraFeed(MainQueue& queue, const Clock& clock, std::filesystem::path file,
                               CameraPixels pixels)
    : CameraFeed(queue), _clock(clock), _file(std::move(file)), _pixels(pixels) {
    // The probe is only read for size, format and rate; _run() opens the file again with a reader
    // of its own.
    CameraReader probe;
    const std::string err = probe.open(_file.string(), "", {}, nullptr);
    if (!err.empty()) {
        _error = err;
        return;
    }
    const double fps = probe.fps();
    // Stills and files without a rate play at 30 frames per second.
    _fps = fps > 0.0 && fps <= 240.0 ? fps : 30.0;
    _formats.push_back({probe.width(), probe.height(), probe.pixel_format(), _fps});
}

TestCameraFeed::~TestCameraFeed() { _stop_thread(); }

bool TestCameraFeed::select_format(int index) { return index == 0 && !_formats.empty(); }

bool TestCameraFeed::set_active(bool on) {
    if (!on) {
        _stop_thread();
        _active = false;
        return true;
    }
    if (_active) return true;
    if (_formats.empty()) {
        if (_error.empty()) _error = "cannot open " + _file.string();
        return false;
    }
    _error.clear();
    _active = true;
    _start_usec = _clock.now_usec();
    _asked = -1;
    {
        std::lock_guard<std::mutex> lock(_m);
        // The thread is not running yet, and both indexes return to -1 so that frame 0 counts as
        // new work.
        _want = -1;
        _done = -1;
        _quit = false;
    }
    _interrupt = false;
    _thread = std::thread([this] { _run(); });
    return true;
}

void TestCameraFeed::_stop_thread() {
    {
        std::lock_guard<std::mutex> lock(_m);
        _quit = true;
    }
    // _quit wakes a thread waiting on _cv, while _interrupt reaches one that is inside a read.
    _interrupt = true;
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
    _active = false;
}

void TestCameraFeed::process(double /*delta_sec*/) {
    if (!_active) return;
    const std::int64_t elapsed = _clock.now_usec() - _start_usec;
    if (elapsed < 0) return;
    // At 25 frames per second, 100000 us gives 2.5, so frame 2 is due; frame 0 is due at once.
    const auto due = static_cast<std::int64_t>(std::floor(static_cast<double>(elapsed) * _fps / 1e6));
    if (due <= _asked) return;
    _asked = due;
    {
        std::lock_guard<std::mutex> lock(_m);
        _want = due;
    }
    _cv.notify_all();
}

void TestCameraFeed::wait_idle() {
    std::unique_lock<std::mutex> lock(_m);
    // _quit is part of the condition because a stopped thread may leave _done behind _want.
    _cv.wait(lock, [this] { return _quit || _done >= _want; });
}

void TestCameraFeed::_run() {
    CameraReader reader;
    std::string err = reader.open(_file.string(), "", {}, &_interrupt);
    std::int64_t decoded = -1;  // index of the picture last decoded, counting across loops
    auto give_up = [&](const std::string& reason) {
        {
            std::lock_guard<std::mutex> lock(_m);
            // The largest index satisfies any _want, so wait_idle() does not hang after the thread
            // has given up.
            _done = INT64_MAX;
        }
        _cv.notify_all();
        log_line("camera", "%s: %s", name().c_str(), reason.c_str());
        _post_failure(reason);
    };
    if (!err.empty()) return give_up(err);
    while (true) {
        std::int64_t want;
        {
            std::unique_lock<std::mutex> lock(_m);
            _cv.wait(lock, [&] { return _quit || _want > decoded; });
            if (_quit) return;
            want = _want;
        }
        // With decoded at 2 and want at 5, pictures 3, 4 and 5 are decoded and only 5 is converted
        // and posted.
        while (decoded < want) {
            if (reader.next(err)) {
                ++decoded;
                continue;
            }
            if (!err.empty()) return give_up(err);
            // An interrupted read also returns an empty reason, so this check keeps it from being
            // taken for the end of the file.
            if (_interrupt) return;
            // The end: from the first picture again (reopened when the file cannot seek).
            if (!reader.rewind()) {
                err = reader.open(_file.string(), "", {}, &_interrupt);
                if (!err.empty()) return give_up(err);
            }
            // A file that yields nothing right after a restart would otherwise loop here forever.
            if (!reader.next(err)) return give_up(err.empty() ? "no pictures after rewinding" : err);
            ++decoded;
        }
        const std::int64_t time = _start_usec + static_cast<std::int64_t>(std::llround(want * 1e6 / _fps));
        CameraFramePtr frame = reader.convert(_pixels, want, time);
        if (!frame) return give_up("cannot convert a picture");
        _post_frame(std::move(frame));
        {
            std::lock_guard<std::mutex> lock(_m);
            _done = want;
        }
        _cv.notify_all();
    }
}

}  // namespace vxr
