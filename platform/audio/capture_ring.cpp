/*
 * Two counters that only grow describe the ring: their difference is the number of frames waiting,
 * and each modulo the capacity is a position in _data. Each side stores only its own counter, with
 * release order after its copy, and the other side loads it with acquire order.
 */
#include "platform/audio/capture_ring.h"

#include <algorithm>
#include <cstring>

namespace vxr {

// At least one frame, so the modulo never divides by zero.
CaptureRing::CaptureRing(int capacity_frames)
    : _capacity(std::max(1, capacity_frames)), _data(static_cast<std::size_t>(_capacity) * 2, 0.0f) {}

int CaptureRing::push(const float* interleaved_lr, int frames) {
    if (interleaved_lr == nullptr || frames <= 0) return 0;
    const std::int64_t w = _write.load(std::memory_order_relaxed);
    const std::int64_t r = _read.load(std::memory_order_acquire);
    // An outdated r can only make the space look smaller, so unread frames are not overwritten.
    const int space = _capacity - static_cast<int>(w - r);
    const int n = std::min(frames, space);
    // At most two copies, split at the end of the storage: with capacity 8, w = 6 and n = 5, two
    // frames go to 6 and three to 0.
    for (int done = 0; done < n;) {
        const int at = static_cast<int>((w + done) % _capacity);
        const int run = std::min(n - done, _capacity - at);
        std::memcpy(&_data[static_cast<std::size_t>(at) * 2], interleaved_lr + static_cast<std::size_t>(done) * 2,
                    sizeof(float) * 2 * static_cast<std::size_t>(run));
        done += run;
    }
    _write.store(w + n, std::memory_order_release);
    if (n < frames) _discarded.fetch_add(frames - n, std::memory_order_acq_rel);
    return n;
}

int CaptureRing::frames_available() const {
    return static_cast<int>(_write.load(std::memory_order_acquire) - _read.load(std::memory_order_relaxed));
}

int CaptureRing::get_buffer(int frames, std::vector<float>& out) {
    const std::int64_t r = _read.load(std::memory_order_relaxed);
    const std::int64_t w = _write.load(std::memory_order_acquire);
    const int n = std::clamp(frames, 0, static_cast<int>(w - r));
    out.resize(static_cast<std::size_t>(n) * 2);
    for (int done = 0; done < n;) {
        const int at = static_cast<int>((r + done) % _capacity);
        const int run = std::min(n - done, _capacity - at);
        std::memcpy(out.data() + static_cast<std::size_t>(done) * 2, &_data[static_cast<std::size_t>(at) * 2],
                    sizeof(float) * 2 * static_cast<std::size_t>(run));
        done += run;
    }
    // Advancing only after the copy stops the producer from reusing these slots too early.
    _read.store(r + n, std::memory_order_release);
    return n;
}

void CaptureRing::clear_buffer() {
    _read.store(_write.load(std::memory_order_acquire), std::memory_order_release);
}

}  // namespace vxr
