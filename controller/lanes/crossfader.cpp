/*
 * Holds one crossfade value from 0 to 1 and sends each change, by hand or automatic, through
 * set_xfade, which passes it to the performance strip, deck B and the slider. Beats and onsets
 * only count or choose a target side in _flip. The movement itself is made in tick, which either
 * advances a running glide or computes the LFO triangle from the beat count and the clock's phase.
 * Settings changes are announced by the mode and parameter setters and by the slider's callback,
 * not by set_xfade, so automatic movement asks for no save.
 */
#include "controller/lanes/crossfader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/panel_kit.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

const char* side(double target) { return target >= 0.5 ? "B" : "A"; }

// " over %db" for a glide, "" for a cut.
std::string glide_part(int beats) {
    if (beats <= 0) return "";
    char buf[24];
    std::snprintf(buf, sizeof buf, " over %db", beats);
    return buf;
}

// Keeps an index in 0..3 for negative input too, where % alone would give a negative result: -1
// becomes 3, and 4 becomes 0.
int wrap4(int i) { return ((i % 4) + 4) % 4; }

}  // namespace

Crossfader::Crossfader(const LaneBDeck& lane_b, BeatClock& beat_clock, GlobalBus& bus, const Clock& mono,
                       StatusLine& status, Optional<PerfStripPort> perf)
    : _lane_b(lane_b), _beat_clock(beat_clock), _bus(bus), _mono(mono), _status(status), _perf(perf) {}

// The opacity is written directly, without the OPACITY_STEP test, so a newly made mix starts at
// the value stored until now.
void Crossfader::set_deck_b(MixWorld& mix) {
    _deck_b.fill(mix);
    mix.set_deck_b_opacity(_xfade);
}

void Crossfader::apply_settings(const SettingsRecord& r) {
    const SeqSettings& s = r.seq;
    // Finiteness is tested before the clamp because std::clamp lets a NaN through. Out-of-range
    // numbers are pulled to the nearer end, while a non-finite one becomes the middle.
    _xfade = std::isfinite(s.xfade) ? std::clamp(s.xfade, 0.0, 1.0) : 0.5;
    _mode = s.xfade_mode >= 0 && s.xfade_mode <= 3 ? static_cast<XfadeMode>(s.xfade_mode) : XfadeMode::MANUAL;
    _every_idx = std::clamp(s.xfade_every, 0, 3);
    _switch_idx = std::clamp(s.xfade_switch, 0, 3);
    _lfo_idx = std::clamp(s.xfade_lfo, 0, 3);
    // The target starts at A whatever the stored value; a mode change sets it from the value.
    _target = 0.0;
}

void Crossfader::collect_settings(SettingsRecord& r) const {
    r.seq.xfade = _xfade;
    r.seq.xfade_mode = static_cast<int>(_mode);
    r.seq.xfade_every = _every_idx;
    r.seq.xfade_switch = _switch_idx;
    r.seq.xfade_lfo = _lfo_idx;
}

void Crossfader::build() {
    _beat_clock.beat.connect([this](int i) { on_beat(i); }, _alive.token());
    _bus.beat.connect([this] { on_onset(); }, _alive.token());
}

void Crossfader::set_xfade(double v) {
    // A non-finite value is dropped here, before it can reach the strip, the deck or the slider.
    if (!std::isfinite(v)) return;
    _xfade = std::clamp(v, 0.0, 1.0);
    if (_perf.present() && _perf->active()) _perf->set_xfade(_xfade);
    if (_deck_b.present()) {
        double shown = _deck_b->deck_b_opacity();
        // The comparison is with the opacity deck B has now, not with the previous value, so small
        // moves add up. From 0.50, a move to 0.51 is held back, and a following one to 0.53 is
        // written because it is 0.03 away. The two ends skip the test, so a lane can be faded out
        // completely.
        if (std::fabs(_xfade - shown) > OPACITY_STEP || _xfade == 0.0 || _xfade == 1.0) {
            _deck_b->set_deck_b_opacity(_xfade);
        }
    }
    _show_on_slider();
}

void Crossfader::set_manual(double v) {
    if (_mode != XfadeMode::MANUAL) {
        // Through the mode change, so the mode row, the save and the log follow too.
        set_mode(static_cast<int>(XfadeMode::MANUAL));
        _status.flash("XFADE: MANUAL (override)");
    }
    // Comes after set_mode, which has ended any running glide; otherwise the next tick would pull
    // the value away from the hand.
    set_xfade(v);
}

void Crossfader::set_mode(int mode) {
    if (mode < 0 || mode > 3) return;
    XfadeMode m = static_cast<XfadeMode>(mode);
    if (m == _mode) return;
    _mode = m;
    _beat_count = 0;
    _anim_t = -1.0;
    // The nearer side becomes the present target, so the first flip goes to the other one: at 0.7
    // the target is 1.0 and the first flip heads for A.
    _target = _xfade >= 0.5 ? 1.0 : 0.0;
    _relabel(_mode_btn, mode_caption());
    settings_changed.emit();
    log_line("xfade", "mode %s", XFADE_MODE_NAMES[static_cast<std::size_t>(mode)]);
}

void Crossfader::cycle_mode() {
    const auto& modes = XFADE_MODES_AVAILABLE;
    auto it = std::find(modes.begin(), modes.end(), _mode);
    std::size_t next = it == modes.end() ? 0 : (static_cast<std::size_t>(it - modes.begin()) + 1) % modes.size();
    set_mode(static_cast<int>(modes[next]));
}

void Crossfader::cycle_every() {
    _every_idx = wrap4(_every_idx + 1);
    // Restarting the count makes the next flip come a full new interval from now. Three beats into
    // an interval of 4, a change to 8 waits 8 more beats.
    _beat_count = 0;
    _relabel(_every_btn, every_caption());
    settings_changed.emit();
}

void Crossfader::cycle_switch() {
    _switch_idx = wrap4(_switch_idx + 1);
    _relabel(_switch_btn, switch_caption());
    settings_changed.emit();
}

void Crossfader::cycle_lfo() {
    _lfo_idx = wrap4(_lfo_idx + 1);
    _relabel(_lfo_btn, lfo_caption());
    settings_changed.emit();
}

// Shared by BEAT and AUDIO. A cut applies the target at once, while a glide only records its start
// and leaves the movement to tick.
void Crossfader::_flip() {
    _target = _target >= 0.5 ? 0.0 : 1.0;
    int sw = XFADE_SWITCH[static_cast<std::size_t>(_switch_idx)];
    if (sw == 0) {
        _anim_t = -1.0;
        drive_xfade(_target);
    } else {
        // Starting from the present value, not from the old side, keeps a flip during a glide free
        // of jumps: caught at 0.4 on the way to B, it returns from 0.4 to 0.
        _anim_from = _xfade;
        _anim_t = 0.0;
    }
}

void Crossfader::on_beat(int) {
    if (_mode != XfadeMode::BEAT && _mode != XfadeMode::LFO) return;
    if (!_auto_ready()) return;
    // Counted only while the lane is armed and its mix exists, so beats passing before that bring
    // neither a flip nor the triangle forward.
    ++_beat_count;
    if (_mode == XfadeMode::LFO) return;  // the count is the triangle's beat base
    if (_beat_count % XFADE_EVERY[static_cast<std::size_t>(_every_idx)] != 0) return;
    _flip();
    log_line("xfade", "BEAT -> %s%s", side(_target),
             glide_part(XFADE_SWITCH[static_cast<std::size_t>(_switch_idx)]).c_str());
}

void Crossfader::on_onset() {
    if (_mode != XfadeMode::AUDIO || !_auto_ready()) return;
    std::int64_t now = _mono.now_msec();
    // Only an accepted onset moves the time stamp. With onsets at 1000, 1150 and 1250 ms, the
    // first flips, the second is refused after 150 ms, and the third flips because 250 ms have
    // passed since the first.
    if (_audio_last_ms >= 0 && static_cast<double>(now - _audio_last_ms) < AUDIO_REFRACTORY_SEC * 1000.0) return;
    _audio_last_ms = now;
    _flip();
    log_line("xfade", "ONSET -> %s%s lvl=%.3f", side(_target),
             glide_part(XFADE_SWITCH[static_cast<std::size_t>(_switch_idx)]).c_str(), _bus.level);
}

void Crossfader::tick(double delta_sec) {
    if (_mode == XfadeMode::LFO) {
        if (!_auto_ready()) return;
        const int bpb = std::max(1, _beat_clock.beats_per_bar);
        const double period = static_cast<double>(XFADE_LFO_BARS[static_cast<std::size_t>(_lfo_idx)] * bpb);
        // The phase is the position within the bar, so multiplying by the beats per bar leaves the
        // part of the current beat after the whole beats are removed. Whole beats come from
        // _beat_count, since the triangle can span several bars.
        double beats = _beat_clock.phase * bpb;
        double w = beats - std::floor(beats);
        if (w > 1.0 - 1e-9) w = 0.0;  // a beat that the bar position rounds to just below a whole
        double t = (_beat_count + w) / period;
        t -= std::floor(t);
        // Rises from 0 to 1 over the first half of the period and falls back over the second. With
        // 2 bars of 4 beats the period is 8; at count 2 and half a beat, t is 0.3125 and the value
        // 0.625.
        drive_xfade(1.0 - std::fabs(2.0 * t - 1.0));
        return;
    }
    if (_anim_t < 0.0) return;
    int sw = XFADE_SWITCH[static_cast<std::size_t>(_switch_idx)];
    // Reached when the switch setting is changed to a cut during a glide: the rest is skipped, and
    // the division by sw below never sees zero.
    if (sw <= 0) {
        _anim_t = -1.0;
        drive_xfade(_target);
        return;
    }
    if (!std::isfinite(delta_sec) || delta_sec < 0.0) delta_sec = 0.0;
    // Progress is added frame by frame at the current tempo, so a tempo change bends a running
    // glide. At 120 bpm over 2 beats, a frame of 0.1 s adds 0.1, and the whole glide takes one
    // second.
    double t = std::min(_anim_t + delta_sec * _beat_clock.bpm / 60.0 / sw, 1.0);
    _anim_t = t;
    drive_xfade(_anim_from + (_target - _anim_from) * t);
    if (t >= 1.0) _anim_t = -1.0;
}

std::string Crossfader::mode_caption() const {
    return std::string("Xfade mode: ") + XFADE_MODE_NAMES[static_cast<std::size_t>(_mode)];
}

std::string Crossfader::every_caption() const {
    return "Beat every: " + std::to_string(XFADE_EVERY[static_cast<std::size_t>(_every_idx)]);
}

std::string Crossfader::switch_caption() const {
    int sw = XFADE_SWITCH[static_cast<std::size_t>(_switch_idx)];
    return sw == 0 ? std::string("Switch: CUT") : "Switch: " + std::to_string(sw) + " beats";
}

std::string Crossfader::lfo_caption() const {
    return "LFO period: " + std::to_string(XFADE_LFO_BARS[static_cast<std::size_t>(_lfo_idx)]) + " bars";
}

void Crossfader::build_rows(PanelKit& kit) {
    _slider = kit.add_slider_row("Crossfade", 0.0, 1.0, 0.01, _xfade, "", [this](double v) {
        set_manual(v);
        settings_changed.emit();
    });
    _mode_btn = kit.add_button_row(mode_caption(), [this] { cycle_mode(); });
    _every_btn = kit.add_button_row(every_caption(), [this] { cycle_every(); });
    _switch_btn = kit.add_button_row(switch_caption(), [this] { cycle_switch(); });
    _lfo_btn = kit.add_button_row(lfo_caption(), [this] { cycle_lfo(); });
}

void Crossfader::_relabel(Button* b, const std::string& caption) {
    if (b) b->set_text(upper_utf8(caption));
}

// The slider shows where the crossfader is, also after the strip, OSC or a mode moved it, so that its
// steppers start from there; it tells no one.
void Crossfader::_show_on_slider() {
    if (!_slider || !_slider->slider()) return;
    // Differences below half the slider's step of 0.01 are not shown, which spares a redraw for
    // moves the slider could not display.
    if (std::fabs(_slider->slider()->value() - _xfade) < 0.005) return;
    // Set without a signal, because the slider's callback is set_manual: an automatic move would
    // otherwise switch its own mode to MANUAL.
    _slider->slider()->set_value_no_signal(_xfade);
    if (_slider->value_label()) _slider->value_label()->set_text(slider_label(_slider->slider()->value(), ""));
}

}  // namespace vxr
