#include "controller/lanes/switch_clock.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/sound/beat_clock.h"
#include "controller/deck/render_route.h"
#include "controller/lanes/sequencer.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/show_ports.h"

namespace vxr {

void SwitchClock::apply_settings(const SettingsRecord& r) {
    // The saved mode is taken as it is: no status, no grid reset.
    _mode = static_cast<SwitchMode>(std::clamp(r.deck.mode, 0, 3));
}

void SwitchClock::collect_settings(SettingsRecord& r) const { r.deck.mode = static_cast<int>(_mode); }

void SwitchClock::build() {
    if (_connected) return;
    _connected = true;
    _beat.beat.connect([this](int i) { on_beat_clock_beat(i); }, _alive.token());
}

void SwitchClock::set_lfo_sec_per_clip(double sec) {
    if (!std::isfinite(sec)) return;
    _lfo_sec_per_clip = std::clamp(sec, LFO_SEC_MIN, LFO_SEC_MAX);
}

void SwitchClock::set_random_interval_sec(double sec) {
    if (!std::isfinite(sec)) return;
    _random_interval_sec = std::clamp(sec, RANDOM_SEC_MIN, RANDOM_SEC_MAX);
}

bool SwitchClock::_switchable() const { return !_picture.source_is_camera() && _lane.clips().size() > 1; }

void SwitchClock::set_mode(SwitchMode mode) {
    _mode = mode;
    // The next beat, and with it the next SEQUENTIAL cut, comes one full beat from now.
    _beat.reset_grid();
    _lfo_phase = 0.0;
    _lfo_accum = 0.0;
    if (_seq.present()) {
        _seq->lane(LaneIndex::A).beat_count = 0;
        if (!_seq->seq_drives()) _seq->reset_strip_playhead(LaneIndex::A);
    }
    apply_cue_target(true);
}

void SwitchClock::apply_cue_target(bool recue) {
    // The engine may ask after this object has gone (at the show's end): then it cues nothing.
    std::weak_ptr<void> alive = _alive.token();
    auto guarded = [alive](std::function<int()> fn) {
        return [alive, fn = std::move(fn)] { return alive.expired() ? -1 : fn(); };
    };
    DeckEngine* lane = &_lane;
    if (_seq.present() && _seq->seq_drives()) {
        Sequencer* seq = &_seq.get();
        _lane.set_next_index_provider(guarded([seq] { return seq->seq_next_engine_index(); }));
    } else if (_mode == SwitchMode::LFO) {
        _lane.set_next_index_provider(guarded([this] { return lfo_next_index(); }));
    } else if (_mode == SwitchMode::RANDOM) {
        _lane.set_next_index_provider(guarded([lane] { return lane->random_live_index(); }));
    } else {
        _lane.set_next_index_provider(guarded([lane] { return lane->next_live_index(); }));
    }
    if (recue) _lane.recue();
}

void SwitchClock::on_beat_clock_beat(int) {
    if (_mode != SwitchMode::SEQUENTIAL) return;
    if (_seq.present() && _seq->seq_drives()) return;
    if (!_switchable()) return;
    _lane.swap();
}

void SwitchClock::advance_clock(double delta_sec) {
    if (_mode != SwitchMode::RANDOM && _mode != SwitchMode::LFO) return;  // they cut on the beat or by hand
    if (!(delta_sec > 0.0) || !_switchable()) return;
    if (_mode == SwitchMode::RANDOM) {
        const double interval = std::max(_random_interval_sec, RANDOM_MIN_INTERVAL);
        _random_accum += delta_sec;
        if (_random_accum >= interval) {
            // The rest carries over, unless a stalled frame left a whole interval or more: then the clock
            // cuts once and goes on at its rate instead of cutting on every frame to catch up.
            _random_accum -= interval;
            if (_random_accum >= interval) _random_accum = 0.0;
            _lane.swap();
        }
    } else if (_mode == SwitchMode::LFO) {
        _lfo_phase = std::fmod(_lfo_phase + delta_sec / lfo_sweep_sec(), 1.0);
        _lfo_accum += delta_sec;
        if (_lfo_accum >= std::max(_lfo_sec_per_clip, LFO_MIN_DWELL)) {
            _lfo_accum = 0.0;
            if (lfo_index() != _lane.current_index()) _lane.swap();
        }
    }
}

double SwitchClock::lfo_sweep_sec() const {
    const int n = static_cast<int>(_lane.live_indices().size());
    return std::max(_lfo_sec_per_clip * std::max(2.0 * (n - 1), 1.0), 0.05);
}

int SwitchClock::_lfo_index_at(double phase) const {
    const std::vector<int> li = _lane.live_indices();
    const int n = static_cast<int>(li.size());
    if (n == 0) return _lane.current_index();
    if (n == 1) return li[0];
    const double tri = 1.0 - std::fabs(2.0 * phase - 1.0);
    const long pos = std::clamp<long>(std::lround(tri * (n - 1)), 0, n - 1);
    return li[static_cast<std::size_t>(pos)];
}

int SwitchClock::lfo_next_index() const {
    const double ahead = std::max(_lfo_sec_per_clip, LFO_MIN_DWELL) / lfo_sweep_sec();
    return _lfo_index_at(std::fmod(_lfo_phase + ahead, 1.0));
}

}  // namespace vxr
