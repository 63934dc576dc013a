/*
 * Drains the capture bus once a frame and turns the block into a level, onsets, band envelopes and
 * a brightness. process() first hands the raw block to the recorder when capture is on, then
 * stores it in the mono ring that pcm_tail() copies from, and only then updates the control
 * values. The band and brightness steps need the spectrum analyser and are skipped without one.
 * Capture starts from the constructor, from request_mic() or from a permission result, all through
 * _start_mic().
 */
#include "analysis/sound/global_bus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/log.h"

namespace vxr {
namespace {

// Share of the remaining distance to cover in this step. At rate 40 a 10 ms frame covers 0.4; from
// 25 ms on the clamp gives 1, so a slow frame lands on the target instead of overshooting it.
double frac(double rate, double dt) { return std::clamp(rate * dt, 0.0, 1.0); }

}  // namespace

GlobalBus::GlobalBus(CaptureBus* bus) : _bus(bus) {
    log_line("GlobalBus", "online");
    if (_bus == nullptr) {
        log_line("GlobalBus", "audio input disabled in project settings; no reactivity");
        return;
    }
    _bus->permission_result.connect(
        [this](const std::string& permission, bool granted) { _on_permission(permission, granted); });
    if (_bus->permission_held(MIC_PERMISSION)) {
        _start_mic();
    } else {
        log_line("GlobalBus", "mic idle \u2014 RECORD_AUDIO not granted; asked for in context");
    }
}

void GlobalBus::_start_mic() {
    if (_bus == nullptr || mic_active) return;
    if (!_bus->start()) return;  // no capture device: stays idle; the bus said why, once
    mic_active = true;
    mic_denied = false;
    log_line("GlobalBus", "mic capture started on bus '%s' (spectrum=%s)", _bus->name().c_str(),
             spectrum() ? "true" : "false");
    mic_state_changed.emit(true);
}

void GlobalBus::_on_permission(const std::string& permission, bool granted) {
    if (permission != MIC_PERMISSION) return;
    if (granted) {
        _start_mic();
        return;
    }
    mic_denied = true;
    log_line("GlobalBus", "RECORD_AUDIO refused \u2014 audio features stay silent");
    mic_state_changed.emit(false);
}

// Returns whether the mic is running now. After asking for the permission it returns false; a
// later grant reaches _on_permission(), which starts the capture and emits mic_state_changed.
bool GlobalBus::request_mic() {
    if (_bus == nullptr) return false;
    if (mic_active) return true;
    if (_bus->permission_held(MIC_PERMISSION)) {
        _start_mic();
        return mic_active;
    }
    _bus->request_permission(MIC_PERMISSION);
    return false;
}

std::vector<float> GlobalBus::pcm_tail(double want_sec) const {
    const double rate = mix_rate();
    if (!std::isfinite(want_sec) || want_sec <= 0.0 || rate <= 0.0) return {};
    const double want = rate * want_sec;  // compared as a double: no overflow for huge requests
    // All or nothing: a request for more than the ring holds returns empty, not a shorter copy.
    // This also keeps n between 1 and the capacity, which the index arithmetic below relies on.
    if (want < 1.0 || want > static_cast<double>(_pcm_count)) return {};
    const std::size_t n = static_cast<std::size_t>(want);
    std::vector<float> out(n);
    // The capacity is added before n is subtracted because the type is unsigned. With capacity 10,
    // head 3 and n 5, start is 8: two samples come from the end and three from index 0.
    const std::size_t start = (_pcm_head + _pcm_cap - n) % std::max<std::size_t>(_pcm_cap, 1);
    const std::size_t first = std::min(n, _pcm_cap - start);
    std::memcpy(out.data(), &_pcm[start], first * sizeof(float));
    if (first < n) std::memcpy(out.data() + first, _pcm.data(), (n - first) * sizeof(float));
    return out;
}

double GlobalBus::pcm_seconds() const {
    const double rate = mix_rate();
    return rate > 0.0 ? static_cast<double>(_pcm_count) / rate : 0.0;
}

void GlobalBus::begin_pcm_capture() {
    if (_bus == nullptr) return;
    // Emptying the buffer and taking the discard count as the new base keeps audio and losses from
    // before the recording out of its first block.
    _bus->clear_buffer();
    _discarded_base = _bus->discarded_frames();
    _chan_logged = false;
    capture_pcm = true;
}

void GlobalBus::end_pcm_capture() { capture_pcm = false; }

void GlobalBus::_append_pcm(const float* lr, int frames) {
    if (_pcm_cap == 0) {
        // Sized on the first block from the rate at that moment; 48000 Hz gives 1,056,000 samples.
        _pcm_cap = static_cast<std::size_t>(std::max(1.0, mix_rate() * PCM_RING_SEC));
        _pcm.assign(_pcm_cap, 0.0f);
    }
    for (int i = 0; i < frames; ++i) {
        _pcm[_pcm_head] = 0.5f * (lr[2 * i] + lr[2 * i + 1]);
        _pcm_head = (_pcm_head + 1) % _pcm_cap;
    }
    _pcm_count = std::min(_pcm_cap, _pcm_count + static_cast<std::size_t>(frames));
}

void GlobalBus::process(double dt) {
    if (_bus == nullptr) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    FrequencyAnalyser* an = spectrum();
    if (an) an->begin_frame();

    // 1. Drain.
    const int frames = _bus->get_buffer(_bus->frames_available(), _block);
    if (frames > 0 && capture_pcm) {
        const std::int64_t discarded = _bus->discarded_frames();
        // The discard counter is cumulative, so the padding is its growth since the last block:
        // 480 then 720 gives 240 frames.
        const int pad = static_cast<int>(std::max<std::int64_t>(0, discarded - _discarded_base));
        _discarded_base = discarded;
        if (!_chan_logged) {
            double sl = 0.0, sr = 0.0;
            for (int i = 0; i < frames; ++i) {
                sl += double(_block[2 * i]) * _block[2 * i];
                sr += double(_block[2 * i + 1]) * _block[2 * i + 1];
            }
            log_line("GlobalBus", "capture channels: L rms=%.5f R rms=%.5f (%d frames @ %d Hz)",
                     std::sqrt(sl / frames), std::sqrt(sr / frames), frames, static_cast<int>(mix_rate()));
            _chan_logged = true;
        }
        RecorderPcmBlock block;
        block.frames = frames;
        block.pad_frames = pad;
        block.pcm.resize(static_cast<std::size_t>(frames) * 8);
        // Shifting the bits out of an integer fixes the byte order as little-endian whatever the
        // host uses; memcpy reads the float's bits without an aliasing violation.
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * 2; ++i) {
            std::uint32_t u;
            std::memcpy(&u, &_block[i], 4);
            for (int b = 0; b < 4; ++b) block.pcm[i * 4 + b] = static_cast<std::uint8_t>(u >> (8 * b));
        }
        pcm_captured.emit(block);
    }
    if (frames > 0) _append_pcm(_block.data(), frames);

    // 2.-3. Level.
    double raw = 0.0;
    // A frame without new samples leaves raw at 0, so the level falls at the decay rate.
    if (frames > 0) {
        double s = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double l = _block[2 * i], r = _block[2 * i + 1];
            s += (l * l + r * r) * 0.5;
        }
        raw = std::sqrt(s / frames);
    }
    // With the default gain of 8, an RMS of 0.125 already reaches full level.
    const double target = std::clamp(raw * gain, 0.0, 1.0);
    level += (target - level) * frac(target > level ? attack : decay, dt);

    // 4.-6. Level onset, pulse.
    _avg_level += (level - _avg_level) * frac(2.0, dt);
    _beat_timer -= dt;
    if (level > _avg_level * beat_threshold && level > beat_min_level && _beat_timer <= 0.0) {
        _beat_timer = beat_cooldown;
        pulse = 1.0;
        hit = 1.0;
        beat.emit();
    }
    // Linear fall from 1 to 0 in 0.25 s. It also runs on the onset frame, so at 60 frames a second
    // readers first see about 0.93.
    pulse = std::max(0.0, pulse - 4.0 * dt);

    // 7. Bands and brightness.
    if (an) {
        for (int b = 0; b < 3; ++b) {
            const SpectrumMagnitude m = an->magnitude_for_range(BAND_HZ[b][0], BAND_HZ[b][1]);
            _band_update(b, 0.5 * (m.left + m.right), dt);
        }
        double oct[8];
        for (int i = 0; i < 8; ++i) {
            const SpectrumMagnitude m = an->magnitude_for_range(CENTROID_HZ[i], CENTROID_HZ[i + 1]);
            oct[i] = 0.5 * (m.left + m.right);
        }
        _bright_update(oct, dt);
    }

    // 8. Hit.
    if (hit > 0.0) {
        // Exponential fall: about 37 % remains after hit_release seconds. The cut at 0.002 ends
        // the tail after roughly 2.5 s at the default.
        hit *= std::exp(-dt / hit_release);
        if (hit < 0.002) hit = 0.0;
    }

    // 9. Level report.
    if (std::fabs(level - _last_emitted_level) > 0.002) {
        _last_emitted_level = level;
        level_changed.emit(static_cast<float>(level));
    }
}

void GlobalBus::_band_update(int b, double m, double dt) {
    // The peak jumps up at once, fades with a 6 s time constant and never drops below band_floor,
    // so the band value adapts to how loud the input has lately been.
    _band_peak[b] = std::max({m, _band_peak[b] * std::exp(-dt / PEAK_RELEASE_SEC), band_floor});
    // Position between floor and peak: with floor 0.0005, peak 0.0105 and m 0.0055 the target is
    // 0.5. The small minimum avoids dividing by zero when the peak sits on the floor.
    const double target = std::clamp((m - band_floor) / std::max(_band_peak[b] - band_floor, 0.000001), 0.0, 1.0);
    double& v = _band_value(b);
    v += (target - v) * frac(target > v ? band_attack : band_decay, dt);
    double& fast = _band_fast[b];
    fast += (m - fast) * frac(m > fast ? band_attack : band_decay, dt);
    _band_timer[b] -= dt;
    // Both followers are tested before they take in this frame; updating them first would shrink
    // the rise being looked for. _band_prev is itself smoothed at 10 per second, not the plain
    // value of the last frame.
    if (fast > _band_avg[b] * band_beat_threshold && fast > _band_prev[b] * band_beat_rise &&
        fast > band_floor * 2.0 && _band_timer[b] <= 0.0) {
        _band_timer[b] = beat_cooldown;
        band_beat.emit(b);
    }
    _band_prev[b] += (fast - _band_prev[b]) * frac(10.0, dt);
    _band_avg[b] += (fast - _band_avg[b]) * frac(2.0, dt);
}

void GlobalBus::_bright_update(const double* m, double dt) {
    double total = 0.0, weighted = 0.0;
    for (int i = 0; i < 8; ++i) {
        const double w = std::max(m[i] - band_floor * 0.5, 0.0);
        total += w;
        weighted += i * w;
    }
    // Centroid over octave indices 0 to 7, scaled to 0..1: equal weight in the first and last
    // octave gives 0.5. When the total is not above the floor the target is the present value, so
    // brightness holds through silence.
    const double target = total > band_floor ? weighted / (total * 7.0) : bright;
    bright += (target - bright) * frac(6.0, dt);
}

}  // namespace vxr
