/*
 * Opens the SET BPM dialog and turns typed or detected values into a tempo. Typed text is trimmed
 * and strictly parsed before it reaches the beat clock; a detector's answer changes only the
 * dialog's field and body. IOI and COMB answer within the button press, while PERC answers later
 * through a signal, so the dialog that asked is kept until then. Nothing is detected until the
 * microphone is active.
 */
#include "controller/sound/tempo_prompt.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "controller/sound/audio_input.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/os/log.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// A failed result prints its tempo as two dashes, so a part reads "IOI=128.0 conf=0.82" or
// "COMB=-- conf=0.00".
std::string engine_part(const char* key, const TempoResult& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s=%s conf=%.2f", key, r.ok ? fmt("%.1f", r.bpm).c_str() : "--", r.conf);
    return buf;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view t) {
    std::size_t i = 0;
    bool negative = false;
    // The sign comes off by hand because from_chars takes no leading plus. A second sign stays in
    // the body and is refused below.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::string_view body = t.substr(i);
    int digits = 0, points = 0;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // "-12.5" arrives here as the body "12.5" with three digits and one point. An empty text or a
    // lone "." has no digit and is refused.
    if (digits == 0 || points > 1) return std::nullopt;
    double v = 0.0;
    // from_chars ignores the locale and reports a number too large for a double as an error, so a
    // very long run of digits is refused.
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::string trim_spaces(const std::string& text) {
    const auto b = text.find_first_not_of(" \t");
    // Blank text gives an empty string, which parse_decimal() then refuses.
    if (b == std::string::npos) return "";
    const auto e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

J6Dialog* TempoPrompt::dialog() const {
    // A dialog still on its way out counts as gone, even while _dialog points at it.
    J6Dialog* d = _dialog.get();
    return d && !d->is_closing() ? d : nullptr;
}

void TempoPrompt::prompt_bpm() {
    Control* layer = _layer.get();
    if (!layer) {
        log_line("ui", "dialog before the interface exists, not shown: SET BPM");
        return;
    }
    char body[96];
    std::snprintf(body, sizeof body, "TEMPO IN BPM (%.0f-%.0f). TAP TEMPO STILL SETS THE DOWNBEAT.", BeatClock::BPM_MIN,
                  BeatClock::BPM_MAX);
    // Both callbacks capture this object, so it must outlive the dialog's use of them.
    _dialog = J6Dialog::prompt(
        layer, "SET BPM", body, fmt("%.0f", _clock.bpm), "SET", [this](const std::string& t) { apply_bpm_text(t); },
        J6Dialog::J6_GREEN, {"IOI", "COMB", "PERC"},
        [this](J6Dialog* d, const std::string& which) { detect_bpm_into(d, which); });
}

void TempoPrompt::apply_bpm_text(const std::string& text) {
    const std::string t = trim_spaces(text);
    const std::optional<double> v = parse_decimal(t);
    if (!v) {
        _status.flash("BPM UNCHANGED \u2014 '" + t + "' IS NOT A NUMBER");
        return;
    }
    _clock.set_bpm(*v);  // clamped to the clock's range; the grid stays
    // Shows the clock's tempo, not the typed one, so a clamped value appears as applied.
    _status.flash(fmt("BPM %.0f", _clock.bpm));
}

void TempoPrompt::detect_bpm_into(J6Dialog* d, const std::string& which) {
    if (!d) return;
    if (!_bus.mic_active) {
        const bool started = _audio.want_mic();
        // The blocked text appears only when the request did not start and the microphone was
        // refused. Either way the user must press the button again.
        d->set_body(started || !_audio.mic_refused()
                        ? "DETECT LISTENS TO THE ROOM \u2014 ALLOW THE MIC, PLAY MUSIC 20 S, TAP AGAIN"
                        : _audio.mic_blocked_text());
        return;
    }
    if (!_detect.present()) {
        d->set_body(which + ": NOT BUILT YET");
        return;
    }
    TempoDetect& det = _detect.get();
    if (which == "PERC") {
        if (det.percival_running()) {
            d->set_body("PERC: ANALYSING\u2026");
            return;
        }
        // Connected once only: a second connection would handle each answer twice.
        if (!_perc_connected) {
            _perc_connected = true;
            det.percival_ready.connect([this](const TempoResult& r) { _on_percival_ready(r); });
        }
        // Set before the start, so that even an immediate answer finds its dialog.
        _perc_dialog = d;
        if (det.start_percival()) {
            d->set_body(fmt("PERC: ANALYSING %.0f s\u2026", TempoDetect::PERC_SEC));
        } else {
            d->set_body("PERC: " + det.estimate_all().perc.reason);
        }
        return;
    }
    const TempoEstimateSet all = det.estimate_all();
    log_line("TempoDetect", "%s | picked=%s", (engine_part("IOI", all.ioi) + " | " + engine_part("COMB", all.comb)).c_str(),
             which.c_str());
    const TempoResult& r = which == "COMB" ? all.comb : all.ioi;
    if (!r.ok) {
        d->set_body(which + ": " + r.reason);
        return;
    }
    // The field gets a whole number and the body keeps the decimal: 127.6 shows as 128 in the
    // field, and SET applies 128.
    d->set_field(fmt("%.0f", r.bpm));
    char body[128];
    std::snprintf(body, sizeof body, "%s: %.1f BPM (CONF %.2f) \u2014 PRESS SET TO ACCEPT", which.c_str(), r.bpm, r.conf);
    d->set_body(body);
}

void TempoPrompt::_on_percival_ready(const TempoResult& r) {
    log_line("TempoDetect", "PERC=%s conf=%.2f oct=x%.1f frames=%d ms=%d %s", r.ok ? fmt("%.1f", r.bpm).c_str() : "--",
             r.conf, r.oct > 0.0 ? r.oct : 1.0, r.frames, r.ms, r.reason.c_str());
    J6Dialog* d = _perc_dialog.get();
    // Cleared before the checks below, so this request's dialog is forgotten even when the answer
    // failed or came too late.
    _perc_dialog = nullptr;
    if (!d || d->is_closing()) return;
    if (!r.ok) {
        d->set_body("PERC: " + (r.reason.empty() ? std::string("FAILED") : r.reason));
        return;
    }
    d->set_field(fmt("%.0f", r.bpm));
    char body[128];
    std::snprintf(body, sizeof body, "PERC: %.1f BPM (CONF %.2f, %d ms) \u2014 PRESS SET", r.bpm, r.conf, r.ms);
    d->set_body(body);
}

}  // namespace vxr
