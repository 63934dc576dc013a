#pragma once
// SoundDesk: what the show hears. It owns the audio input (sound settings, microphone, learn floor, tap
// tempo), the tempo prompt and the modulation matrix (the deck intensity, lane A's playback speed); the
// tempo cell's tap reaches the beat clock through it.
// Steps: audio_defaults, mod_defaults, clock_and_sound, the layer. Frame slots: the deck intensity, the
// modulation, the noise-floor learner, lane A's speed. Settings: the audio input's, the matrix's.
#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/sound/audio_input.h"
#include "controller/sound/mod_matrix.h"
#include "controller/sound/tempo_prompt.h"

namespace vxr {

class TempoDetect;

// The sound's later parts, each absent until the app makes it.
struct SoundDeskParts {
    Optional<TempoDetect> tempo_detect;  // absent: the tempo prompt's detector buttons refuse
};

class SoundDesk : public Desk {
public:
    SoundDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck, SoundDeskParts parts);

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;

    AudioInput& audio() { return _audio; }
    TempoPrompt& tempo() { return _tempo; }
    ModMatrix& mod() { return _mod; }

private:
    void _read_intensity();

    ChromeDesk& _chrome;
    DeckDesk& _deck;
    AudioInput _audio;
    TempoPrompt _tempo;
    ModMatrix _mod;
};

}  // namespace vxr
