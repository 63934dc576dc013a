/*
 * Runs a take from request to saved result and keeps the estimate of minutes left. toggle() picks
 * start() or stop(), and frame() lets time add up to a poll, which refreshes the free space, reads
 * the recorder's figures and may itself end the take. The free space from query_free() and the
 * measured rate feed remaining_minutes(), on which the stop, the warning and the texts rest.
 * _rec_active is the switch the other methods go by: it turns on only after the recorder has
 * accepted.
 */
#include "controller/outputs/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "analysis/sound/global_bus.h"
#include "controller/outputs/display_output.h"
#include "controller/chrome/nav_bar.h"
#include "controller/kit/panel_kit.h"
#include "controller/settings/settings_file.h"
#include "controller/chrome/status_bar.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "native/presentation.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"

namespace vxr {

namespace fs = std::filesystem;

Recording::Recording(Optional<VextrelPresentation> hdmi, GlobalBus& bus, DisplayOutput& display, StatusLine& status,
                     NavBar& nav, StatusBar& bar, std::string rec_dir)
    : _hdmi(hdmi), _bus(bus), _display(display), _status(status), _nav(nav), _bar(bar), _rec_dir(std::move(rec_dir)) {}

// A stored value out of range is pulled in, not refused: 40 minutes becomes 15, 0 becomes 1.
void Recording::apply_settings(const SettingsRecord& r) {
    _rec_seg_minutes = std::clamp(r.rec.segment_minutes, REC_SEG_MIN_LO, REC_SEG_MIN_HI);
    _rec_audio = r.rec.audio;
}

void Recording::collect_settings(SettingsRecord& r) const {
    r.rec.segment_minutes = _rec_seg_minutes;
    r.rec.audio = _rec_audio;
}

void Recording::build_rows(PanelKit& kit) {
    _seg_slider = kit.add_slider_row("Rec segment", REC_SEG_MIN_LO, REC_SEG_MIN_HI, 1, _rec_seg_minutes, " min",
                                     [this](double v) {
                                         // Must come before the rounding: lround of a NaN or an
                                         // infinity has no defined result, and the clamp comes too
                                         // late to help.
                                         if (!std::isfinite(v)) return;
                                         _rec_seg_minutes = std::clamp(static_cast<int>(std::lround(v)),
                                                                       REC_SEG_MIN_LO, REC_SEG_MIN_HI);
                                         settings_changed.emit();
                                     });
    _audio_toggle = kit.add_toggle_row("Rec audio", _rec_audio, [this](bool on) {
                           _rec_audio = on;
                           settings_changed.emit();
                       }).toggle;
}

void Recording::toggle() {
    if (_rec_active) {
        stop("user");
    } else {
        start();
    }
}

// Expects no running take: toggle() checks that, this method does not. The refusals come first, so
// a refused start leaves the take's state as it was.
void Recording::start() {
    if (!_hdmi.present()) {
        _status.flash("RECORDING NEEDS THE ANDROID BUILD");
        return;
    }
    const int free = query_free();
    // A negative figure means the free space is unknown and does not block the take; 0 to 512 MB
    // does, since that much is held in reserve.
    if (free >= 0 && free <= REC_RESERVE_MB) {
        _status.flash("NO SPACE TO RECORD \u2014 " + std::to_string(free) + " MB FREE");
        return;
    }
    if (_rec_audio && !_bus.mic_active) _bus.request_mic();
    // A microphone that waits for the system's permission is not waited for: the take is video only.
    const bool sound = _rec_audio && _bus.mic_active;
    const Vec2 size = _display.output_px();
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    const int rate = static_cast<int>(_bus.mix_rate());
    // The segment length goes over in seconds (5 min is 300) and is read only here, so moving the
    // slider during a take counts from the next one.
    const std::string answer = _hdmi->startRecording(_rec_dir, w, h, REC_FPS, REC_BITRATE_KBPS, REC_MIME,
                                                     _rec_seg_minutes * 60, REC_RESERVE_MB, sound, rate,
                                                     REC_AUDIO_BITRATE_KBPS);
    log_line("rec", "START %dx%d %s %dkbps seg=%dmin audio=%s@%dHz -> %s", w, h, REC_MIME, REC_BITRATE_KBPS,
             _rec_seg_minutes, sound ? "true" : "false", rate, answer.c_str());
    if (!read_presentation_answer(answer).ok) {
        _status.flash("REC FAILED: " + upper_utf8(answer));
        return;
    }
    // Set before the capture begins, because on_pcm_captured() drops blocks while no take is
    // active.
    _rec_active = true;
    _rec_elapsed = 0.0;
    _rec_poll_accum = 0.0;
    _rec_warned = false;
    _rec_mute_warned = false;
    // Back to the seed, so the first estimate does not use the last take's rate. With 1432 MB free
    // it gives (1432 - 512) / 92 = 10 minutes.
    _rec_rate_mb_min = REC_SEED_MB_PER_MIN;
    _rec_audio_wanted = sound;
    if (sound) _bus.begin_pcm_capture();
    _display.set_take_running(true);
    // One start message: a take without the sound that was asked for says so in it.
    if (_rec_audio && !sound) {
        _status.flash("REC \u2014 NO MIC, VIDEO ONLY \u00B7 " + remaining_text());
    } else {
        _status.flash("REC \u2014 " + remaining_text());
    }
    _display.send_texture_for_take();
    update_ui();
}

// Does nothing without a take, so a second stop is harmless. `reason` goes to the recorder and
// also picks the message: "user" comes from toggle(), "disk-full" from frame(), and other text is
// shown in upper case.
void Recording::stop(const std::string& reason) {
    if (!_rec_active) return;
    _bus.end_pcm_capture();
    const std::string summary = _hdmi.present() ? _hdmi->stopRecording(reason) : std::string();
    log_line("rec", "%s", summary.c_str());
    _rec_active = false;
    _rec_audio_wanted = false;
    _display.set_take_running(false);
    if (reason == "disk-full") {
        _status.flash("REC STOPPED \u2014 DISK FULL. RECORDING SAVED.");
    } else if (reason == "user") {
        char buf[64];
        // The figure is rounded to whole minutes: a take of 100 s reads 2 MIN, one of 20 s reads 0
        // MIN.
        std::snprintf(buf, sizeof buf, "REC SAVED \u2014 %.0f MIN", _rec_elapsed / 60.0);
        _status.flash(buf);
    } else {
        _status.flash("REC STOPPED \u2014 " + upper_utf8(reason) + ". RECORDING SAVED.");
    }
    update_ui();
}

void Recording::on_pcm_captured(const RecorderPcmBlock& block) {
    if (!_rec_active || !_hdmi.present()) return;
    _hdmi->pushRecorderAudio(PresentationPcm{block.pcm, block.frames, block.pad_frames});
}

int Recording::query_free() {
    if (!_hdmi.present()) return -1;
    std::error_code ec;
    // While the recording folder does not exist its parent is asked instead. The error_code form
    // keeps a failed lookup from throwing.
    const std::string folder =
        fs::is_directory(_rec_dir, ec) ? _rec_dir : fs::path(_rec_dir).parent_path().string();
    const long long free = _hdmi->getFreeMb(folder);
    // Clamped while still 64 bits wide, so the cast to int cannot overflow; a negative answer
    // becomes -1, unknown.
    _rec_free_mb = static_cast<int>(std::clamp<long long>(free, -1, 1LL << 30));
    return _rec_free_mb;
}

// Gives -1 for unknown, 0 once only the reserve is left, otherwise minutes at the present rate.
// Callers must test for the negative value before comparing. The floor of 1 MB per minute keeps a
// tiny rate from blowing up the result.
double Recording::remaining_minutes() const {
    if (_rec_free_mb < 0) return -1.0;
    const double left = _rec_free_mb - REC_RESERVE_MB;
    if (left <= 0) return 0.0;
    return left / std::max(_rec_rate_mb_min, 1.0);
}

std::string Recording::remaining_text() const {
    const double left = remaining_minutes();
    if (left < 0) return "-- MIN LEFT";
    return std::to_string(static_cast<long long>(left)) + " MIN LEFT";
}

void Recording::frame(double delta_sec) {
    if (!_hdmi.present()) return;
    _rec_poll_accum += delta_sec;
    if (_rec_poll_accum < REC_POLL_SEC) return;
    // The whole accumulated time is used, not a fixed second, so a slow frame is not lost: after
    // 2.5 s there is one poll with dt 2.5.
    const double dt = _rec_poll_accum;
    _rec_poll_accum = 0.0;
    query_free();
    // Without a take the poll still refreshes the free space, which keeps the minutes in the REC
    // cell current.
    if (!_rec_active) {
        update_ui();
        return;
    }
    _rec_elapsed += dt;
    const RecorderStats s = read_recorder_stats(_hdmi->getRecorderStats());
    std::string error;
    if (s.elapsed_sec) _rec_elapsed = *s.elapsed_sec;  // the recorder's own clock
    // Bytes per second to MB per minute: 1,600,000 gives about 91.6. A missing or zero rate keeps
    // the previous one, at first the seed.
    if (s.bytes_per_sec && *s.bytes_per_sec > 0) _rec_rate_mb_min = *s.bytes_per_sec * 60.0 / 1048576.0;
    if (s.error) error = *s.error;
    if (_rec_audio_wanted && !_rec_mute_warned && s.sound_inputs && s.no_sound_encoded && *s.sound_inputs > 0 &&
        *s.no_sound_encoded) {
        _rec_mute_warned = true;
        _status.flash("REC IS SILENT \u2014 AUDIO ENCODER FAILED");
    }
    // Checked before the disk, so the recorder's own error is the reason shown. stop() refreshes
    // the cells itself, hence the return.
    if (!error.empty()) {
        stop(error);
        return;
    }
    const double left = remaining_minutes();
    // 0.05 minutes is 3 seconds of recording, about 4.6 MB above the reserve at the seed rate. An
    // unknown free space never stops a take.
    if (left >= 0 && left <= DISK_FULL_MIN) {
        stop("disk-full");
        return;
    }
    // Said once per take; start() clears the flag.
    if (left >= 0 && left <= REC_WARN_MIN && !_rec_warned) {
        _rec_warned = true;
        _status.flash("RECORDING: " + remaining_text());
    }
    update_ui();
}

// Minutes do not roll over into hours: 65 s reads 1:05, 3700 s reads 61:40.
std::string Recording::_clock_text() const {
    const long long secs = static_cast<long long>(std::max(0.0, _rec_elapsed));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", secs / 60, secs % 60);
    return buf;
}

void Recording::update_ui() {
    const std::string clock = _clock_text();
    std::string want;
    if (_rec_active) {
        want = clock;
    } else {
        const double left = remaining_minutes();
        want = left < 0 ? "OFF" : std::to_string(static_cast<long long>(left)) + "M";
    }
    // The cells keep what they show when told it again, so no copy of the last state is kept here.
    _nav.set_value(NavCellId::REC, want);
    _nav.set_rec_running(_rec_active);
    _bar.set_recording(_rec_active, "REC " + clock);
}

}  // namespace vxr
