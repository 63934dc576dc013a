/*
 * Joins the deck's parts to each other, to the chrome and to the shared services. The constructor
 * wires the signals between parts and fills the navigation callbacks; start() then brings the
 * picture up step by step, and some steps need what earlier ones left behind. In each frame the
 * work is handed out by slot, and the intensity pushed is the value last given to
 * set_frame_intensity().
 */
#include "controller/deck/deck_desk.h"

#include "analysis/sound/beat_clock.h"
#include "analysis/sound/global_bus.h"
#include "controller/kit/show_ports.h"
#include "controller/kit/vocab.h"
#include "core/storage.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/timers.h"

namespace vxr {

// Members are built in the order the header declares them, whatever order is written here. _route
// receives a reference to _deck before _deck is constructed, so RenderRoute's constructor may keep
// it but must not call through it.
DeckDesk::DeckDesk(const ShowServices& s, StatusLine& status, DialogRelay& dialogs, TouchFlags& flags,
                   ChromeDesk& chrome, DeckDeskEnv env, DeckDeskParts parts)
    : _s(s),
      _chrome(chrome),
      _effects(s.stage, status, Vec2{OUTPUT_W, OUTPUT_H}),
      _route(s.stage, s.warp, s.graph, _deck),
      _deck(s.lane_a, s.camera, s.stage, _route, status, dialogs),
      _flip(s.beat_clock, status),
      _clips(s.storage, s.lane_a, status, dialogs),
      _views(s.timers, s.views, s.folders, s.lane_a, status, dialogs, flags, chrome.help()),
      _screens(s.lane_a, status, s.presentation, env.opener, env.rec_dir, std::move(env.local_places)),
      _idle(s.lane_a, s.storage, s.presentation, std::move(env.make_idle_world)) {
    if (env.calibration.present()) _deck.set_calibration(env.calibration.get());
    if (parts.flip_picture.present()) _flip.set_picture(parts.flip_picture.get());
    // Without its environment _sources stays null, so each use of it below tests the pointer
    // first.
    if (parts.clip_sources.present()) {
        _sources = std::make_unique<ClipSources>(parts.clip_sources.get(), s.lane_a, status, chrome.nav(), s.data_dir);
    }
    for (auto* c : {&_effects.settings_changed, &_deck.settings_changed, &_flip.settings_changed,
                    &_idle.settings_changed}) {
        c->connect([this] { settings_changed.emit(); });
    }
    NavBar& nav = chrome.nav();
    // nav is a local reference, but the capture refers to the bar itself, so the handler still
    // works after the constructor has returned, as long as the bar lives.
    _effects.effect_shown.connect([&nav](const std::string& v) { nav.set_value(NavCellId::FX, v); });
    _effects.stage_resized.connect([this] { _route.refresh_output_source(); });
    _deck.source_shown.connect([&nav](const std::string& v) { nav.set_value(NavCellId::SRC, v); });
    _clips.panels_close_requested.connect([&nav] { nav.close_panels(); });
    _views.panels_close_requested.connect([&nav] { nav.close_panels(); });
    _views.demo_clips_requested.connect([this] { _clips.load_demo_clips(); });
    _views.pack_import_requested.connect([this] { _clips.import_pack(); });
    _views.more_clips_requested.connect([this] { _clips.open_more_clips(); });
    if (env.opener.present()) _clips.set_opener(env.opener.get());
    _screens.clip_imported.connect([this](const std::string& path) { _clips.on_local_clip_imported(path); });
    _screens.panels_close_requested.connect([&nav] { nav.close_panels(); });
    if (_sources) _sources->panels_close_requested.connect([&nav] { nav.close_panels(); });

    NavActions& a = chrome.nav_actions();
    a.prev_clip = [this] { _s.lane_a.prev_clip(); };
    a.next_clip = [this] { _s.lane_a.next_clip(); };
    a.cycle_source = [this] {
        _chrome.nav().close_panels();
        _deck.cycle_source();
    };
    NavStart& first = chrome.nav_start();
    // These answer when called, so they give the effect and source that hold at that moment; no
    // current effect reads as "Off".
    first.effect = [this] {
        const EffectEntry* fx = _effects.current();
        return std::string(fx ? fx->name : "Off");
    };
    first.source = [this] { return std::string(source_name(_deck.source())); };
}

DeckDesk::~DeckDesk() = default;

// For the deck source this only stores the choice; the picture changes at APPLY_EFFECT_AND_SOURCE,
// so the record has to arrive before that step.
void DeckDesk::apply_settings(const SettingsRecord& r) {
    _effects.apply_settings(r);
    _deck.apply_settings(r);
    _flip.apply_settings(r);
    _idle.apply_settings(r);
    if (_sources) _sources->apply_settings(r);
}

void DeckDesk::collect_settings(SettingsRecord& r) const {
    _effects.collect_settings(r);
    _deck.collect_settings(r);
    _flip.collect_settings(r);
    _idle.collect_settings(r);
    if (_sources) _sources->collect_settings(r);
}

void DeckDesk::start(StartStep step) {
    switch (step) {
        case StartStep::CLEAR_COLOUR: _s.output_world.set_clear_color(BRAND_DARK); break;
        case StartStep::EFFECT_TABLE: _effects.build_table(); break;
        case StartStep::CLOCK_AND_SOUND_LANES:
            // The flip on the music: the bands, the onsets, the beat grid and the bars.
            _s.bus.band_beat.connect([this](int band) {
                // Only two bands trigger a flip: BAND_LOW gives KICK and BAND_HIGH gives HATS; a
                // beat in another band passes without effect.
                if (band == GlobalBus::BAND_LOW) _flip.trigger(FlipTrig::KICK);
                if (band == GlobalBus::BAND_HIGH) _flip.trigger(FlipTrig::HATS);
            }, _alive.token());
            _s.bus.beat.connect([this] { _flip.trigger(FlipTrig::ONSET); }, _alive.token());
            _s.beat_clock.beat.connect([this](int) { _flip.trigger(FlipTrig::GRID); }, _alive.token());
            _s.beat_clock.bar.connect([this](int i) { _flip.on_bar(i); }, _alive.token());
            break;
        case StartStep::STORAGE:
            // Storage's signals and the camera's failure (the cloud drive and the recordings folder come
            // with their concerns).
            _clips.connect_storage();
            _s.camera.camera_failed.connect([this](const std::string& r) { _deck.on_camera_failed(r); });
            break;
        case StartStep::RENDER_CHAIN:
            _s.output_world.set_update_mode(UpdateMode::ALWAYS);
            // The stage starts on lane A's picture even when the saved source is the camera;
            // apply_source() switches it in a later step.
            _s.stage.set_input(_s.lane_a.active_texture());
            break;
        case StartStep::RENDER_CHAIN_END:
            _flip.build_material();
            _effects.apply_quality();
            break;
        case StartStep::LAYER_READY:
            // With no chrome layer the views and screens get none either, and DeckViews::build()
            // then makes nothing, so the clip grid cannot open.
            if (ChromeLayer* chrome = _chrome.chrome()) {
                _views.set_layer(*chrome, _chrome.theme());
                _screens.set_layer(*chrome, _chrome.theme());
            }
            break;
        case StartStep::BUILD_REGIONS:
            // The compositor is built from the effect table and the stage's current input, so
            // EFFECT_TABLE and RENDER_CHAIN must have run. The route is given the regions before
            // apply_source() sends a compositor source through it.
            _s.regions.build_compositor(_effects.table(), _s.stage.input());
            _route.set_regions(_s.regions);
            _s.regions.build_mask_overlay();
            break;
        case StartStep::BUILD_SOURCES:
            if (_sources) _sources->build(_chrome.chrome(), _chrome.theme());
            break;
        case StartStep::APPLY_EFFECT_AND_SOURCE:
            _effects.apply_effect();
            _deck.apply_source();
            break;
        case StartStep::FOLDER_PROMPT:
            // needs_setup() is asked once, before the wait; the timer's token drops the call if
            // the desk is gone by then.
            if (_s.storage.needs_setup()) {
                _s.timers.after(ClipsFolder::PROMPT_DELAY_SEC, [this] { _clips.prompt_clips_folder(); },
                                _alive.token());
            }
            break;
        default: break;
    }
}

// Calls are appended, so what out already holds stays. SOURCES without clip sources adds nothing,
// nor does a slot not listed here.
void DeckDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    switch (slot) {
        case FrameSlot::SOURCES:
            if (_sources) out.push_back(frame_call(*_sources));
            break;
        case FrameSlot::EFFECT: out.push_back(frame_call<&DeckDesk::_push_intensity>(*this)); break;
        case FrameSlot::FLIP: out.push_back(frame_call(_flip)); break;
        default: break;
    }
}

void DeckDesk::_push_intensity() {
    // "intensity" into the effect when it moved (at once after an effect change; never into Off), the crowd
    // values for Crowd, HUD and HUD Rings, and "intensity" into the regions with their own last value.
    _effects.push_intensity(_intensity);
    _effects.push_crowd();
    // The route is asked only when regions exist. The added 1e-9 lifts the threshold a hair above
    // INTENSITY_EPS.
    if (_s.regions.has_regions() && _route.region_intensity_due(_intensity, EffectChain::INTENSITY_EPS + 1e-9)) {
        _s.regions.set_intensity(static_cast<float>(_intensity));
    }
}

// A region save still waiting is written out now, since the app may be closed while it is paused.
void DeckDesk::pause() { _s.regions.flush_pending_save(); }

}  // namespace vxr
