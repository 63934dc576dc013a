#pragma once
// A region clip source for tests: records what the compositor asks of it and draws one solid colour
// once "loaded". Its state outlives it, so a test can see that a decoder was freed.
#include <memory>
#include <string>
#include <vector>

#include "engine/region_clip_source.h"
#include "platform/gfx/canvas.h"

namespace vxr::test {

struct FakeClipState {
    std::vector<std::string> opened;
    bool is_open = false;
    bool autoplay = false;
    bool playing = false;
    bool alive = true;
    int pauses = 0;
    double advanced_sec = 0;
    Color colour = Color::rgba8(255, 0, 255);
};

class FakeClipSource final : public RegionClipSource {
public:
    explicit FakeClipSource(std::shared_ptr<FakeClipState> s) : _s(std::move(s)) {}
    ~FakeClipSource() override { _s->alive = false; }
    void open(const std::string& path) override {
        _s->opened.push_back(path);
        _s->is_open = false;
        _s->playing = false;
    }
    bool is_open() const override { return _s->is_open; }
    void set_autoplay(bool on) override { _s->autoplay = on; }
    void play() override { _s->playing = true; }
    void pause() override {
        _s->playing = false;
        ++_s->pauses;
    }
    void advance(double dt) override { _s->advanced_sec += dt; }
    void draw_cover(Canvas& canvas, Rect2 rect) override {
        if (_s->is_open) canvas.draw_rect(rect, _s->colour);
    }
    // The asynchronous open completes.
    void finish_load() {
        _s->is_open = true;
        if (_s->autoplay) _s->playing = true;
        loaded.emit();
    }
    void fail(const std::string& why) { failed.emit(why); }

private:
    std::shared_ptr<FakeClipState> _s;
};

// Makes fake sources and keeps a handle on each.
struct FakeClipFactory {
    std::vector<std::shared_ptr<FakeClipState>> states;
    std::vector<FakeClipSource*> sources;  // valid while states[k]->alive
    RegionClipSourceFactory make() {
        return [this]() -> std::unique_ptr<RegionClipSource> {
            auto st = std::make_shared<FakeClipState>();
            auto src = std::make_unique<FakeClipSource>(st);
            states.push_back(st);
            sources.push_back(src.get());
            return src;
        };
    }
};

}  // namespace vxr::test
