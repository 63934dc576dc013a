/*
 * Joins the sound input, tempo and modulation matrix into one desk and wires them to the chrome
 * and the deck. Construction makes the connections, start() then brings the parts up step by step,
 * and frame_calls() hands out their per-frame work by slot. The deck intensity passes from the
 * matrix to the deck in the INTENSITY slot.
 */
#include "controller/sound/sound_desk.h"

namespace vxr {

SoundDesk::SoundDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck,
                     SoundDeskParts parts)
    : _chrome(chrome),
      _deck(deck),
      _audio(s.bus, s.beat_clock, status),
      _tempo(s.beat_clock, s.bus, status, _audio),
      _mod(s.bus, s.beat_clock, deck.effects(), s.stage, s.lane_a, status, chrome.manual()) {
    forward_settings(_audio);
    forward_settings(_mod);
    if (parts.tempo_detect.present()) _tempo.set_detector(parts.tempo_detect.get());
    // The matrix asks for the microphone through this callback, so it needs no reference to the
    // audio part.
    _mod.set_want_mic([this] { _audio.want_mic(); });
    NavBar& nav = chrome.nav();
    _audio.bpm_shown.connect([&nav](double bpm) { nav.set_bpm(bpm); });
    // These actions capture `this`, so the desk must stay alive and at the same address while the
    // chrome can call them.
    chrome.nav_actions().tap_tempo = [this] { _audio.tap_tempo(); };
    chrome.nav_actions().prompt_bpm = [this] { _tempo.prompt_bpm(); };
}

void SoundDesk::apply_settings(const SettingsRecord& r) {
    _audio.apply_settings(r);
    _mod.apply_settings(r);
}

void SoundDesk::collect_settings(SettingsRecord& r) const {
    _audio.collect_settings(r);
    _mod.collect_settings(r);
}

void SoundDesk::start(StartStep step) {
    switch (step) {
        case StartStep::AUDIO_DEFAULTS: _audio.push_defaults(); break;
        case StartStep::MOD_DEFAULTS: _mod.build(); break;
        case StartStep::CLOCK_AND_SOUND:
            _audio.connect_clock();
            _audio.connect_mic();
            break;
        case StartStep::LAYER_READY:
            // The chrome layer may be null; the tempo part then gets no layer in this step.
            if (ChromeLayer* chrome = _chrome.chrome()) _tempo.set_layer(*chrome);
            break;
        default: break;
    }
}

// Appends to `out` without clearing it, and adds nothing for other slots. Intensity has its own
// entry, apart from the matrix's frame step, because the deck needs the number before parameters
// are modulated.
void SoundDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    switch (slot) {
        case FrameSlot::INTENSITY: out.push_back(frame_call<&SoundDesk::_read_intensity>(*this)); break;
        case FrameSlot::MODULATION: out.push_back(frame_call(_mod)); break;
        case FrameSlot::SOUND: out.push_back(frame_call(_audio)); break;
        case FrameSlot::SPEED: out.push_back(frame_call<&ModMatrix::drive_playback_speed>(_mod)); break;
        default: break;
    }
}

// Deck intensity: the fader while dragged, else the matrix's (off: the audio base plus level times amount),
// read before the matrix's own step.
void SoundDesk::_read_intensity() { _deck.set_frame_intensity(_mod.deck_intensity()); }

}  // namespace vxr
