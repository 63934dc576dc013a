#pragma once
// DeckDesk: the deck's picture and its clips. It owns the effect chain, the render route, the deck source,
// the beat flip, the clips folder, the deck views, the browser screens, the idle screen and, when the later
// parts give their environment, the clip sources; and it holds the deck intensity of the frame, as the
// sound desk reads it before the modulation's step.
// Steps: clear_colour, effect_table, the flip on the clock, storage, render_chain, the layer, the regions'
// builders, the clip sources, apply_effect_and_source, folder_prompt. Frame slots: the clip sources, the
// effect's intensity and crowd, the flip. Settings: the effect chain's, the deck source's, the flip's, the
// idle screen's.
#include <memory>
#include <string>
#include <vector>

#include "controller/chrome/chrome_desk.h"
#include "controller/deck/beat_flip.h"
#include "controller/deck/browser_screens.h"
#include "controller/deck/clip_sources.h"
#include "controller/deck/clips_folder.h"
#include "controller/deck/deck_source.h"
#include "controller/deck/deck_views.h"
#include "controller/deck/effect_chain.h"
#include "controller/deck/idle_screen.h"
#include "controller/deck/render_route.h"
#include "controller/kit/desk.h"
#include "controller/kit/show_later.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class Opener;

// What the deck takes of the app's context and of the shell's editors.
struct DeckDeskEnv {
    Optional<Opener> opener;            // absent: "Get more clips…" says it cannot open the page
    std::string rec_dir;                // where recordings are
    std::vector<LocalPlace> local_places;
    IdleWorldMaker make_idle_world;     // empty: the idle screen never turns on
    Optional<CalibrationPort> calibration;  // absent: a camera failure offers the camera again
};

// The deck's later parts, each absent until the app makes it.
struct DeckDeskParts {
    Optional<FlipPicturePort> flip_picture;  // absent: FLIP ON refuses ("BEAT FLIP: NOT BUILT YET")
    // The clip sources on the network; absent: the LIB rows "Clip Server…" and "Google Drive…" refuse.
    Optional<ClipSourcesEnv> clip_sources;
};

class DeckDesk : public Desk {
public:
    DeckDesk(const ShowServices& s, StatusLine& status, DialogRelay& dialogs, TouchFlags& flags, ChromeDesk& chrome,
             DeckDeskEnv env, DeckDeskParts parts);
    ~DeckDesk() override;

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void start(StartStep step) override;
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override;
    void pause() override;

    EffectChain& effects() { return _effects; }
    RenderRoute& route() { return _route; }
    DeckSource& deck() { return _deck; }
    BeatFlip& flip() { return _flip; }
    ClipsFolder& clips() { return _clips; }
    DeckViews& views() { return _views; }
    BrowserScreens& screens() { return _screens; }
    IdleScreen& idle() { return _idle; }
    ClipSources* sources() const { return _sources.get(); }  // null without the clip sources
    // The deck intensity of this frame, read before the modulation's step.
    void set_frame_intensity(double v) { _intensity = v; }
    double frame_intensity() const { return _intensity; }

private:
    // "intensity" and the crowd into the effect, and "intensity" into the regions.
    void _push_intensity();

    const ShowServices& _s;
    ChromeDesk& _chrome;
    EffectChain _effects;
    RenderRoute _route;
    DeckSource _deck;
    BeatFlip _flip;
    ClipsFolder _clips;
    DeckViews _views;
    BrowserScreens _screens;
    IdleScreen _idle;
    std::unique_ptr<ClipSources> _sources;  // made when the later parts give its environment
    double _intensity = 0.0;
    Lifetime _alive;  // last: handlers on the services for a freed desk are dropped
};

}  // namespace vxr
