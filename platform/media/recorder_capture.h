#pragma once
// RecorderCapture: the recorder's read-back of a GPU texture, without waiting for the GPU in the frame it
// was asked: each read goes into one of a ring of pixel-pack buffers, and a slot's earlier read is copied
// out when the ring comes back to it, so the caller gets frames RING frames late. Main thread, context
// current.
//
//   RecorderCapture cap;
//   after each drawn frame: if (auto f = cap.read(gl_name, w, h, Recorder::now_us())) rec.push_video(...);
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gfx/gl.h"

namespace vxr {

struct CapturedFrame {
    std::vector<std::uint8_t> rgba;  // rows top first (a render target's texture row 0 is its top)
    int width = 0, height = 0;
    std::int64_t t_us = 0;  // when the read was asked
};

class RecorderCapture {
public:
    static constexpr int RING = 3;

    RecorderCapture();
    ~RecorderCapture();  // out of line: the GL names are freed in this library
    RecorderCapture(const RecorderCapture&) = delete;
    RecorderCapture& operator=(const RecorderCapture&) = delete;

    // Asks a read of the 2D texture `gl_name` (width x height, its own size); answers the oldest read
    // that is ready, if any. A name that is no texture, or cannot be attached, reads nothing.
    std::optional<CapturedFrame> read(unsigned gl_name, int width, int height, std::int64_t t_us);
    // The reads still in flight, oldest first (the end of a take).
    std::vector<CapturedFrame> drain();
    // Forgets the reads in flight (a new take).
    void reset();

private:
    struct Slot;
    std::optional<CapturedFrame> _map(Slot& s);
    struct Slot {
        GlBuffer pbo;
        std::size_t capacity = 0;
        int width = 0, height = 0;
        std::int64_t t_us = 0;
        bool pending = false;
    };
    Slot _slots[RING];
    int _next = 0;
    GlFramebuffer _fbo;
};

}  // namespace vxr
