#pragma once
// A camera feed a test drives by hand: it starts or refuses as told, delivers frames and fails when the
// test says so (through the feed's MainQueue hand-over, as a capture thread would). With `opens_later` it
// behaves like a device opened on a capture thread: set_active(true) accepts, the feed is open only from
// its first frame, and `open_error` (when set) arrives as feed_failed instead of any frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/camera_engine.h"
#include "platform/camera/camera_feed.h"

namespace vxr::test {

class ScriptedFeed final : public CameraFeed {
public:
    ScriptedFeed(MainQueue& queue, std::string name, std::vector<CameraFormat> formats, CameraPixels pixels)
        : CameraFeed(queue), pixels(pixels), _name(std::move(name)), _formats(std::move(formats)) {}

    std::string name() const override { return _name; }
    const std::vector<CameraFormat>& formats() const override { return _formats; }
    bool select_format(int index) override {
        selected = index;
        return index >= 0 && index < static_cast<int>(_formats.size());
    }
    bool set_active(bool on) override {
        if (on && !start_ok) {
            _error = "device refused";
            return false;
        }
        _active = on;
        if (on && opens_later && !open_error.empty()) _post_failure(open_error);
        return true;
    }
    bool is_active() const override { return _active; }
    bool is_open() const override { return _active && (!opens_later || frames_delivered() > 0); }

    // A solid RGBA frame of w x h.
    void deliver(int w, int h, std::int64_t seq) {
        auto f = std::make_shared<CameraFrame>();
        f->seq = seq;
        f->width = w;
        f->height = h;
        f->pixels = CameraPixels::RGBA;
        f->rgba = Image::blank(w, h, 10, 200, 30);
        _post_frame(std::move(f));
    }
    void fail(const std::string& reason) { _post_failure(reason); }

    bool start_ok = true;
    bool opens_later = false;
    std::string open_error;
    int selected = -1;
    CameraPixels pixels;

private:
    void _on_failed() override { _active = false; }
    std::string _name;
    std::vector<CameraFormat> _formats;
    bool _active = false;
};

}  // namespace vxr::test
