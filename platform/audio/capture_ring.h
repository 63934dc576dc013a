#pragma once
// CaptureRing: a fixed-capacity single-producer single-consumer ring of stereo float frames.
// Does: the producer (the audio device thread, or a PcmSource in tests) pushes interleaved L/R frames;
// frames that do not fit are dropped and counted (a monotonic discarded-frame count); the consumer
// (the main thread) reads the oldest frames or clears what waits. Lock-free: two 64-bit counters.
// Does not: grow, block, or resample. One producer thread and one consumer thread at a time.
#include <atomic>
#include <cstdint>
#include <vector>

namespace vxr {

class CaptureRing {
public:
    explicit CaptureRing(int capacity_frames);
    CaptureRing(const CaptureRing&) = delete;
    CaptureRing& operator=(const CaptureRing&) = delete;

    int capacity() const { return _capacity; }

    // Producer side. Stores as many of the frames as fit; returns how many were stored.
    int push(const float* interleaved_lr, int frames);

    // Consumer side.
    int frames_available() const;
    // Moves up to `frames` of the oldest frames into out (interleaved L/R, resized to 2 x count);
    // returns the count.
    int get_buffer(int frames, std::vector<float>& out);
    void clear_buffer();  // drops every frame waiting now
    std::int64_t discarded_frames() const { return _discarded.load(std::memory_order_acquire); }

private:
    int _capacity;
    std::vector<float> _data;  // 2 x capacity floats
    std::atomic<std::int64_t> _write{0};      // frames ever stored; written by the producer only
    std::atomic<std::int64_t> _read{0};       // frames ever consumed; written by the consumer only
    std::atomic<std::int64_t> _discarded{0};  // written by the producer only
};

}  // namespace vxr
