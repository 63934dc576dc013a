#pragma once
// CaptureBus: the microphone path. A muted bus holding a capture (a ring of stereo float frames, of a
// given length in seconds, with a count of frames it had to discard) and a spectrum analyser, both fed by
// one producer: the SDL2 capture device's thread, or a PcmSource that tests, benchmarks and tools pump.
// Does: open the default capture device (32-bit float, stereo, 48 kHz asked, the rate obtained kept as the
// mix rate); the microphone permission as a phone has it (held, or asked with the answer arriving later on
// the main thread through MainQueue); tests set the permission state and answer in the user's place.
// Does not: play sound, resample, or pick a device. When no capture device opens, it says so once and
// start() keeps answering false (callers may retry); nothing blocks.
// Threads: start, the permission and every consumer call on the main thread; feed on the producer thread.
//
//   CaptureBus bus(queue, CaptureBusOptions{});
//   if (bus.start()) { ... each frame: bus.spectrum()->begin_frame(); bus.get_buffer(n, block); }
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/capture_ring.h"
#include "platform/audio/frequency_analyser.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

enum class CaptureFeed {
    DEVICE,    // the SDL2 capture device feeds the bus
    EXTERNAL,  // nothing opens; whoever holds the bus calls feed() (PcmSource, tests)
};

enum class PermissionState {
    HELD,     // granted (always on a desktop)
    NOT_HELD  // must be asked for; the answer arrives later
};

struct CaptureBusOptions {
    std::string name = "MicCapture";
    double buffer_sec = 0.5;        // length of the capture ring
    double mix_rate = 48000.0;      // asked of the device; the EXTERNAL feed's rate
    CaptureFeed feed = CaptureFeed::DEVICE;
    PermissionState permission = PermissionState::HELD;
};

class CaptureBus {
public:
    CaptureBus(MainQueue& queue, CaptureBusOptions options);
    ~CaptureBus();
    CaptureBus(const CaptureBus&) = delete;
    CaptureBus& operator=(const CaptureBus&) = delete;

    const std::string& name() const { return _options.name; }

    // --- permission (main thread) ---
    bool permission_held(const std::string& permission) const;
    // Opens a request; the answer comes later as permission_result on the main thread.
    void request_permission(const std::string& permission);
    int open_requests() const { return static_cast<int>(_open_requests.size()); }
    // Test hook, the user's answer: delivers one result per open request through the queue.
    void answer_permission(bool granted);
    Signal<std::string, bool> permission_result;  // permission name, granted

    // --- capture (main thread) ---
    // Starts capturing (opens the device for a DEVICE feed). Idempotent; false when no device opens.
    bool start();
    bool started() const { return _started.load(); }
    double mix_rate() const { return _mix_rate; }  // Hz; the device's rate once started

    int frames_available() const { return _ring->frames_available(); }
    int get_buffer(int frames, std::vector<float>& out) { return _ring->get_buffer(frames, out); }
    void clear_buffer() { _ring->clear_buffer(); }
    std::int64_t discarded_frames() const { return _ring->discarded_frames(); }
    int buffer_frames() const { return _ring->capacity(); }
    FrequencyAnalyser* spectrum() { return &_spectrum; }

    // --- producer thread ---
    // Interleaved L/R frames into the ring and the analyser. Ignored before start().
    void feed(const float* interleaved_lr, int frames);

private:
    bool _open_device();
    static void _device_callback(void* user, unsigned char* stream, int len);

    MainQueue& _queue;
    CaptureBusOptions _options;
    Lifetime _alive;
    double _mix_rate;
    std::unique_ptr<CaptureRing> _ring;
    FrequencyAnalyser _spectrum;
    std::atomic<bool> _started{false};  // read by the producer thread
    bool _told_no_device = false;
    bool _granted = false;
    std::vector<std::string> _open_requests;
    std::uint32_t _device = 0;  // SDL_AudioDeviceID, 0 = none
    bool _sdl_audio_up = false;
};

}  // namespace vxr
