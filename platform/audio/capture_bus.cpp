/*
 * Stereo frames travel from the SDL device thread, or from an outside caller, through feed() into
 * both the ring and the analyser. start() opens the device if one is wanted, then sets _started,
 * and only then lets the device run. That flag is the hand-over point: opening may replace _ring
 * and _mix_rate, and the release store paired with feed()'s acquire load lets the producer see the
 * final ones. Permission requests wait separately in _open_requests until answer_permission()
 * posts their results to the main queue.
 */
#include "platform/audio/capture_bus.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/os/log.h"

namespace vxr {
namespace {

// A zero, negative or non-finite product gives one frame, and the upper limit keeps the cast to
// int in range. 48000 Hz for 0.5 s gives 24000.
int ring_frames(double rate, double sec) {
    double f = rate * sec;
    if (!std::isfinite(f) || f < 1.0) return 1;
    return static_cast<int>(std::min(f, 1e7));
}

}  // namespace

// The initialisers follow declaration order: _options must precede _mix_rate, which the ring and
// the analyser then read. They use _options because the parameter has been moved from.
CaptureBus::CaptureBus(MainQueue& queue, CaptureBusOptions options)
    : _queue(queue),
      _options(std::move(options)),
      _mix_rate(_options.mix_rate > 0.0 && std::isfinite(_options.mix_rate) ? _options.mix_rate : 48000.0),
      _ring(std::make_unique<CaptureRing>(ring_frames(_mix_rate, _options.buffer_sec))),
      _spectrum(_mix_rate),
      _granted(_options.permission == PermissionState::HELD) {}

CaptureBus::~CaptureBus() {
    // The device must close before the members go, as its callback writes to _ring and _spectrum.
    if (_device != 0) SDL_CloseAudioDevice(_device);  // waits for the callback to return
    if (_sdl_audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool CaptureBus::permission_held(const std::string&) const { return _granted; }

void CaptureBus::request_permission(const std::string& permission) { _open_requests.push_back(permission); }

void CaptureBus::answer_permission(bool granted) {
    std::vector<std::string> answered;
    // Emptying the list first means a request is answered once; the same permission asked for
    // twice yields two results.
    answered.swap(_open_requests);
    for (const std::string& p : answered) {
        _queue.post(_alive.token(), [this, p, granted] {
            // Set before the signal so that handlers calling permission_held() see the new state.
            // A refusal does not revoke an earlier grant.
            if (granted) _granted = true;
            permission_result.emit(p, granted);
        });
    }
}

bool CaptureBus::start() {
    if (_started) return true;
    if (_options.feed == CaptureFeed::DEVICE && !_open_device()) return false;
    // Set before the device is unpaused, otherwise feed() would discard the first callbacks.
    _started.store(true, std::memory_order_release);
    if (_device != 0) SDL_PauseAudioDevice(_device, 0);
    return true;
}

bool CaptureBus::_open_device() {
    if (!_sdl_audio_up) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (!_told_no_device)
                log_line("audio", "no capture device on bus '%s': %s", _options.name.c_str(), SDL_GetError());
            _told_no_device = true;
            return false;
        }
        _sdl_audio_up = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(_mix_rate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &CaptureBus::_device_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the rate may differ from what was asked; SDL converts format and channels for us.
    // The dummy driver offers a capture device that only ever yields silence: that is no microphone.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool fake = driver != nullptr && std::string(driver) == "dummy";
    // Puts a reason where the SDL_GetError() call below will pick it up for the log.
    if (fake) SDL_SetError("the dummy driver has no microphone");
    const SDL_AudioDeviceID dev = fake || SDL_GetNumAudioDevices(1) == 0
                                      ? 0
                                      : SDL_OpenAudioDevice(nullptr, 1, &want, &have,
                                                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (dev == 0) {
        if (!_told_no_device) {
            const char* why = SDL_GetError();
            log_line("audio", "no capture device on bus '%s' (driver %s)%s%s", _options.name.c_str(),
                     driver ? driver : "none", why && *why ? ": " : "",
                     why ? why : "");
        }
        _told_no_device = true;
        return false;
    }
    _device = dev;
    // SDL opens devices paused, so no callback is using the ring while it is replaced. At 44100 Hz
    // instead of 48000, half a second becomes 22050 frames.
    if (have.freq > 0 && have.freq != static_cast<int>(_mix_rate)) {
        _mix_rate = have.freq;
        _ring = std::make_unique<CaptureRing>(ring_frames(_mix_rate, _options.buffer_sec));
        _spectrum.set_mix_rate(_mix_rate);
    }
    log_line("audio", "capture device open on bus '%s': %d Hz", _options.name.c_str(), have.freq);
    return true;
}

void CaptureBus::_device_callback(void* user, unsigned char* stream, int len) {
    auto* self = static_cast<CaptureBus*>(user);
    // len is in bytes and a stereo float frame takes 8, so 4096 bytes are 512 frames.
    self->feed(reinterpret_cast<const float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

void CaptureBus::feed(const float* interleaved_lr, int frames) {
    if (!_started.load(std::memory_order_acquire)) return;
    _ring->push(interleaved_lr, frames);
    _spectrum.feed(interleaved_lr, frames);
}

}  // namespace vxr
