#include "controller/lanes/perf_mode.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "controller/lanes/sequencer.h"
#include "controller/chrome/nav_bar.h"
#include "controller/lanes/seq_queue.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "engine/sequence.h"
#include "platform/os/log.h"
#include "platform/ui/style.h"
#include "platform/ui/ui_root.h"

namespace vxr {

PerfMode::PerfMode(Timers& timers, StatusLine& status, NavBar& nav, UiRoot& ui, SeqQueue& seq,
                   const Sequencer& lanes, const Clock& clock)
    : _timers(timers), _status(status), _nav(nav), _ui(ui), _seq(seq), _lanes(lanes), _clock(clock) {}

PerfMode::~PerfMode() {
    // The strip's handlers point here: it goes with this object (unless the interface layer went first).
    if (PerfStrip* s = _perf_strip.get()) {
        if (s->parent()) s->parent()->remove_child(s);
    }
}

void PerfMode::set_layer(Control& chrome, std::shared_ptr<Theme> theme) {
    _chrome.fill(chrome);
    _theme = std::move(theme);
}

void PerfMode::apply_settings(const SettingsRecord& r) {
    _display = r.deck.display_mode == static_cast<int>(DisplayMode::MIRROR) ? DisplayMode::MIRROR : DisplayMode::DUAL;
}

void PerfMode::build() {
    if (_perf_strip) return;
    auto* s = _ui.make<PerfStrip>(&_clock);
    if (_theme) s->set_theme(_theme);
    // Along the bottom edge, above the chrome layer (made after it), so it stays when the chrome hides.
    s->set_anchors(0, 1, 1, 1);
    s->set_offsets(0, -PerfStrip::STRIP_H, 0, 0);
    s->setup(_theme ? _theme->font(15, Theme::LABEL_SPACING) : nullptr);
    s->hide();
    s->slot_pressed.connect([this](int lane, int slot) { on_perf_slot(lane, slot); });
    s->xfade_moved.connect([this](float v) { on_perf_xfade(v); });
    s->level_moved.connect([this](int which, float v, bool final) { on_perf_level(which, v, final); });
    _perf_strip = s;
}

// ---------------------------------------------------------------------------------------------------------
// Entering and leaving.

void PerfMode::enter() {
    if (_perf_mode) return;
    _nav.close_panels();
    _perf_mode = true;
    _status.flash("PERFORMANCE MODE \u2014 ESC TO RESTORE UI");
    // The chrome stays a moment so the performer reads how to come back.
    _hide_timer = _timers.after(
        HIDE_DELAY_SEC,
        [this] {
            _hide_timer = 0;
            if (!_perf_mode) return;
            if (_chrome.present()) _chrome->hide();
            _chrome_hidden = true;
            refresh_perf_strip();
        },
        _alive.token());
}

void PerfMode::exit() {
    if (!_perf_mode) return;
    _perf_mode = false;
    if (_hide_timer != 0) {
        _timers.cancel(_hide_timer);
        _hide_timer = 0;
    }
    if (_chrome.present()) _chrome->show();
    _chrome_hidden = false;
    refresh_perf_strip();
    // Peers came and went while the panels were hidden: the rows show the table as it is now.
    if (_link.present()) _link->refresh_peer_rows();
}

void PerfMode::toggle() {
    if (_perf_mode) {
        exit();
    } else {
        enter();
    }
}

void PerfMode::set_display_mode(DisplayMode mode) {
    _display = mode;
    refresh_perf_strip();
}

// ---------------------------------------------------------------------------------------------------------
// The strip.

bool PerfMode::strip_shown() const {
    PerfStrip* s = strip();
    return s && s->is_visible();
}

void PerfMode::refresh_perf_strip() {
    PerfStrip* s = strip();
    if (!s) return;
    const bool want = _perf_mode && _display == DisplayMode::DUAL;
    if (want && !s->is_visible()) push_perf_strip_all();
    s->set_visible(want);
}

void PerfMode::push_perf_strip_all() {
    PerfStrip* s = strip();
    if (!s) return;
    _push_slot_labels();
    push_lane_b();
    if (_xfade.present()) s->set_xfade(static_cast<float>(_xfade->value()));
    // The layer faders' names and levels: the link's.
    if (_link.present()) _link->apply_layer_alphas();
}

void PerfMode::_push_slot_labels() {
    std::vector<std::string> labels;
    std::vector<bool> exists;
    for (int slot = 1; slot <= SeqQueue::SEQ_SLOT_COUNT; ++slot) {
        const std::string path = _lanes.slot_path(slot);
        std::error_code ec;
        exists.push_back(std::filesystem::exists(path, ec));
        std::optional<SequenceRecord> r = exists.back() ? read_sequence_file(path) : std::nullopt;
        labels.push_back(r ? r->label : std::string());
    }
    set_slots(labels, exists);
}

void PerfMode::push_lane_b() {
    PerfStrip* s = strip();
    if (!s) return;
    if (!_lane_b.present()) {
        s->set_lane_b(false, "");
        return;
    }
    s->set_lane_b(_lane_b->armed(), lane_b_badge(_lane_b->source()));
}

void PerfMode::set_xfade(double v) {
    if (strip_shown()) strip()->set_xfade(static_cast<float>(v));
}

void PerfMode::set_active_slot(int lane, int slot) {
    if (PerfStrip* s = strip()) s->set_active_slot(lane, slot);
}

void PerfMode::set_slots(const std::vector<std::string>& labels, const std::vector<bool>& exists) {
    if (PerfStrip* s = strip()) s->set_slots(labels, exists);
}

void PerfMode::flash(const std::string& text) {
    if (strip_shown()) strip()->flash(text);
}

void PerfMode::_strip_flash(const std::string& text) {
    if (PerfStrip* s = strip()) s->flash(text);
}

// ---------------------------------------------------------------------------------------------------------
// What the strip reports.

void PerfMode::on_perf_slot(int lane, int slot) {
    char msg[96];
    std::error_code ec;
    // The slot names a file: only the six there are.
    const bool in_range = slot >= 1 && slot <= SeqQueue::SEQ_SLOT_COUNT;
    if (!in_range || !std::filesystem::exists(_lanes.slot_path(slot), ec)) {
        std::snprintf(msg, sizeof msg, "SLOT %d EMPTY", slot);
        return _strip_flash(msg);
    }
    const bool row_b = lane == 1;
    if (row_b) {
        if (!_lane_b.present() || !_lane_b->armed()) return _strip_flash("LANE B NOT ARMED");
        if (_lane_b->source() != LaneBSource::CLIP) {
            // The device that feeds lane B loads the arrangement into its own lane A at its next bar.
            const LaneBRemote to = _link.present() ? _link->lane_b_remote() : LaneBRemote{};
            if (to.empty() || !_link->send_remote_slot(to, slot)) {
                std::snprintf(msg, sizeof msg, "LANE B IS %s \u2014 NOTHING STREAMING",
                              lane_b_source_name(_lane_b->source()));
                return _strip_flash(msg);
            }
            std::snprintf(msg, sizeof msg, "\u2192 %s SLOT %d @ BAR", to.who.c_str(), slot);
            log_line("perf", "slot %d -> %s (remote, @ bar)", slot, to.who.c_str());
            return _strip_flash(msg);
        }
    }
    const char* letter = row_b ? "b" : "a";
    _seq.queue(SeqAction{letter, "slot", slot, false});
    if (PerfStrip* s = strip()) s->set_pending_slot(row_b ? 1 : 0, slot);
    std::snprintf(msg, sizeof msg, "%s%d @ BAR", row_b ? "B" : "A", slot);
    _strip_flash(msg);
    log_line("perf", "slot %d -> lane %s queued for the next bar", slot, letter);
}

void PerfMode::on_applied_at_bar(int lane, int slot) {
    PerfStrip* s = strip();
    if (s && s->pending_slot(lane) == slot) s->set_pending_slot(lane, -1);
}

void PerfMode::on_perf_xfade(double v) {
    if (!_xfade.present()) return _strip_flash("CROSSFADER: NOT BUILT YET");
    _xfade->set_manual(v);
    // Every tenth of the travel and each end, not every step of a drag.
    const bool at_end = v <= 0.0 || v >= 1.0;
    if (std::fabs(v - _perf_xfade_logged) >= XFADE_LOG_STEP || (at_end && v != _perf_xfade_logged)) {
        log_line("perf", "xfade -> %.2f", v);
        _perf_xfade_logged = v;
    }
}

void PerfMode::on_perf_level(int which, double v, bool final) {
    // Fader P names the link's current peer, fader T the TD sender; a fader without a name moves no layer.
    if (!_link.present()) return;
    const std::string name = _link->layer_sender(which);
    if (name.empty()) return;
    _link->set_peer_alpha(name, v, final);
}

}  // namespace vxr
