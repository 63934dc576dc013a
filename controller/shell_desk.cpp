/*
 * Joins lane A, the editors and the neighbouring wings to the interface. The constructor settles
 * which editors exist and connects the interface's signals; start() connects lane A and builds the
 * editors at their own steps. After that control arrives as events: lane A's go on to the shell,
 * the pool and the idle output, keys and nav cells to the concern they name, and the mask editor's
 * requests come back through its host callbacks. The saved clip index enters by apply_settings,
 * which has to run before lane A's step uses it.
 */
#include "controller/shell_desk.h"

#include <cmath>
#include <cstdio>

#include "controller/kit/nav_text.h"
#include "controller/kit/vocab.h"
#include "controller/settings/show_settings.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "ui/j6_meter.h"

namespace vxr {

ShellDesk::ShellDesk(const ShowServices& s, StatusLine& status, ShowSettings& settings, DialogRelay& dialogs,
                     PanelDesks desks, ShowController& show, ShellDeskParts parts)
    : _s(s),
      _settings(settings),
      _d(desks),
      _show(show),
      _p(parts),
      _overlays(desks.deck.screens(), desks.deck.views(),
                [this] {
                    // Looks up the clip grid's position among the chrome layer's children at each
                    // call, because both can come later than this desk. A grid that is the third
                    // child gives 2; no grid, no chrome layer, a hidden grid or one with another
                    // parent gives -1.
                    ClipGrid* g = _d.deck.views().grid();
                    ChromeLayer* c = _d.chrome.chrome();
                    if (!g || !c || !g->is_visible()) return -1;
                    for (std::size_t i = 0; i < c->child_count(); ++i) {
                        if (c->child(i) == g) return static_cast<int>(i);
                    }
                    return -1;
                }),
      _shell(status, desks.chrome.bar(), dialogs, desks.chrome.nav(), s.storage, s.lane_a, settings,
             desks.deck.clips(), _overlays, desks.lanes.perf()) {
    // An editor handed in by the app wins over one made here. The new one is also filled into the
    // parts record, so the code below finds the editor in one place whichever way it came;
    // _mask_editor stays null for a handed-in one. This has to come before set_editors, or Back
    // would never be offered the new editor.
    if (_p.mask_world.present() && !_p.mask_editor.present()) {
        _mask_editor = std::make_unique<MaskEditor>(_p.mask_world.get(), s.storage, s.data_dir, _mask_editor_host());
        _p.mask_editor.fill(*_mask_editor);
    }
    _shell.set_editors(_p.calibration.present() ? &_p.calibration.get() : nullptr,
                       _p.warp_editor.present() ? &_p.warp_editor.get() : nullptr,
                       _p.mask_editor.present() ? &_p.mask_editor.get() : nullptr);
    if (ClipSources* sources = _d.deck.sources()) _overlays.set_sources(*sources);
    // The wings beside each other: the lanes and the modulation ask for the microphone; the sound input
    // sends its tap to the link's followers.
    SoundDesk& sound = _d.sound;
    _d.lanes.audio_switch().mic_wanted.connect([&sound] { sound.audio().want_mic(); });
    if (LinkShow* link = _d.link.link()) sound.audio().set_link(*link);

    // Lane A's own clip_missing signal, connected at its start step, leads to the same two calls,
    // so an empty pool looks the same whichever side finds it.
    _d.deck.clips().no_clips.connect([this](const std::string& dir) {
        _shell.on_clip_missing(dir);
        _d.deck.idle().update_idle_output();
    });
    _d.deck.route().region_routing_changed.connect([this] { refresh_nav_values(); });
    InputRouter& input = _d.chrome.input();
    input.shortcut.connect([this](ShowKey k) { _on_key(k); });
    input.back_requested.connect([this] { _shell.on_back_requested(); });
    // In performance mode three fingers always toggle; otherwise an open warp editor or calibration
    // wizard keeps them.
    input.set_screen_held([this] {
        if (_d.lanes.perf().active()) return false;
        return (_p.warp_editor.present() && _p.warp_editor->active()) ||
               (_p.calibration.present() && _p.calibration->active());
    });
    _d.chrome.nav_actions().enter_warp = [this] { _enter_warp(); };
    _d.chrome.nav_actions().enter_masks = [this] { _enter_masks(); };
}

ShellDesk::~ShellDesk() = default;

void ShellDesk::apply_settings(const SettingsRecord& r) {
    // Two copies are kept. The raw value is what collect_settings writes back, the clamped one is
    // where lane A starts: a record holding -1 starts at clip 0, yet closing before a clip has
    // played still saves -1.
    _loaded_clip = r.deck.clip;
    _saved_clip_index = std::max(0, r.deck.clip);
}

void ShellDesk::collect_settings(SettingsRecord& r) const {
    // Lane A's clip on air; until lane A has played one (-1, an empty pool too) the value as it was read,
    // so a close in the first second never loses the saved clip.
    int on_air = _s.lane_a.current_index();
    r.deck.clip = on_air >= 0 ? on_air : _loaded_clip;
}

void ShellDesk::start(StartStep step) {
    // The controller calls this only for the steps listed in this desk's table row; a step without
    // a case does nothing.
    switch (step) {
        case StartStep::LANE_A: _connect_lane_a(); break;
        case StartStep::BUILDERS:
            if (_p.warp_editor.present()) {
                _p.warp_editor->attach(_show);
                _p.warp_editor->build();
            }
            break;
        case StartStep::BUILD_EDITORS:
            if (_p.calibration.present()) _p.calibration->build();
            if (_p.mask_editor.present()) _p.mask_editor->build();
            break;
        case StartStep::DEFERRED:
            _s.host.defer(while_alive(_alive.token(), [this] {
                if (_p.warp_editor.present()) _p.warp_editor->after_first_frame();
                // Goes through _mask_editor and not the parts record, so only the editor made by
                // this desk gets this call; a handed-in one does not.
                if (_mask_editor) _mask_editor->after_first_frame();
                _d.deck.route().refresh_region_routing();
                refresh_nav_values();
            }));
            break;
        case StartStep::OUTPUTS_JOINED:
            // Without an engine at this step, the modulation is given no tracking here.
            if (Optional<TrackingEngine> engine = _d.tracking.tracking().engine(); engine.present()) {
                _d.sound.mod().set_tracking(engine.get());
            }
            break;
        // Passes a callback and not a finished record, so the values are read at the moment the
        // soak run asks for them.
        case StartStep::SOAK: _d.outputs.soak().arm([this] { return _soak_context(); }); break;
        default: break;
    }
}

void ShellDesk::frame_calls(FrameSlot slot, std::vector<FrameCall>& out) {
    // The projector guides follow the region editor.
    if (slot == FrameSlot::MASKS && _p.mask_editor.present()) {
        out.push_back(frame_call<&MaskEditorPort::frame>(_p.mask_editor.get()));
    }
}

void ShellDesk::_connect_lane_a() {
    DeckEngine& e = _s.lane_a;
    e.set_start_index(_saved_clip_index);
    DeckDesk& deck = _d.deck;
    e.swap_held.connect([&deck] {
        log_line("seq", "HELD \u00B7 A");
        if (SequenceStrip* strip = deck.views().strip()) strip->flash("HELD \u00B7 A");
    });
    e.clips_ready.connect([this](int n) {
        // The saved pool order and live set, before the first clip plays.
        _d.lanes.pool().load_playlist_order();
        _shell.on_clips_ready(n);
    });
    // The index stays zero-based all along this chain; only the shell's label adds one. The shell
    // also marks the settings dirty, which is how the saved clip follows the one on air.
    e.clip_changed.connect([this](const std::string& name, int i, int n) {
        _d.deck.clips().on_lane_a_playing();
        _shell.on_clip_changed(name, i, n);
        _d.deck.idle().update_idle_output();
        _d.deck.idle().push_clip_to_hdmi(i);
    });
    // A rescan that re-applied the playlist (an import, a download) recounts the readout at once.
    _d.lanes.pool().readout_due.connect(
        [this](const std::string& name, int i, int n) { _shell.on_clip_changed(name, i, n); }, _alive.token());
    e.clips_unplayable.connect([&deck] { deck.clips().on_lane_a_unplayable(); });
    e.clip_missing.connect([this](const std::string& dir) {
        _shell.on_clip_missing(dir);
        _d.deck.idle().update_idle_output();
    });
    e.active_texture_changed.connect([&deck](std::shared_ptr<Texture> t) { deck.deck().on_active_texture_changed(t); });
}

void ShellDesk::_on_key(ShowKey key) {
    LanesDesk& lanes = _d.lanes;
    switch (key) {
        case ShowKey::CYCLE_EFFECT: _d.deck.effects().cycle_effect(); break;
        case ShowKey::NEXT_CLIP: _s.lane_a.next_clip(); break;
        case ShowKey::PREV_CLIP: _s.lane_a.prev_clip(); break;
        case ShowKey::CYCLE_MODE:
            // The last mode's index plus one equals the table's size, so the remainder brings it
            // back to 0.
            lanes.set_mode((static_cast<int>(lanes.mode()) + 1) % static_cast<int>(MODE_NAMES.size()));
            break;
        case ShowKey::TAP_TEMPO: _d.sound.audio().tap_tempo(); break;
        case ShowKey::RESCAN: _d.deck.clips().rescan(); break;
        case ShowKey::ENTER_WARP: _enter_warp(); break;
        case ShowKey::TOGGLE_PERF: lanes.perf().toggle(); break;
    }
}

void ShellDesk::_enter_warp() {
    // The nav cell and the shortcut key both come through here, so an absent editor is refused
    // alike on either path.
    if (!_p.warp_editor.present()) return _d.lanes.refuse("WARP EDITOR");
    _p.warp_editor->enter();
}

void ShellDesk::_enter_masks() {
    // Refuses only when the app gave neither an editor nor a mask world, since the constructor
    // makes an editor from the latter.
    if (!_p.mask_editor.present()) return _d.lanes.refuse("MASK EDITOR");
    _p.mask_editor->enter();
}

ScreenTransform ShellDesk::output_to_screen() {
    PreviewRect* p = _d.chrome.preview();
    // The namespace is spelled out because the member of the same name hides the free function.
    // Without a preview the cover flag is false.
    return vxr::output_to_screen(_d.chrome.ui_size(), output_size(), p && p->cover());
}

MaskEditorHost ShellDesk::_mask_editor_host() {
    // Each entry is a callback that looks its answer up when called. The editor is made in the
    // constructor, so values copied here would go stale as the chrome layer, the clips and the
    // effects table change. They capture this desk, which owns the editor and so outlives it.
    MaskEditorHost h;
    h.layer = [this]() -> Control* { return _d.chrome.chrome(); };
    h.output_to_screen = [this] {
        const ScreenTransform t = output_to_screen();
        return OutputXform{t.scale, t.offset};
    };
    h.output_size = [this] { return output_size(); };
    h.clip_list = [this] { return _s.lane_a.clips(); };
    h.clips_dir = [this] { return _s.lane_a.clips_dir(); };
    h.effect_names = [this] {
        std::vector<std::string> names;
        for (const EffectEntry& e : _d.deck.effects().table()) names.push_back(e.name);
        return names;
    };
    h.opened = [this](bool open) { _on_mask_editor_open(open); };
    h.deck_chrome = [this](bool show) { _set_deck_chrome_visible(show); };
    h.state_changed = [this] { refresh_nav_values(); };
    // A region's own warp, in the warp editor; back to the masks when it closes.
    h.warp_region = [this](int index) {
        // The closure passed along runs when the region's warp is done and hands control back to
        // the mask editor made here. If the warp editor is absent, or declines the index, control
        // falls through to the refusal, and false tells the caller that no warp was opened.
        if (_p.warp_editor.present() &&
            _p.warp_editor->enter_region_warp(index, [this] { if (_mask_editor) _mask_editor->return_from_warp(); }))
            return true;
        _d.lanes.refuse("REGION WARP");
        return false;
    };
    return h;
}

void ShellDesk::_on_mask_editor_open(bool open) {
    RenderRoute& route = _d.deck.route();
    _d.chrome.nav().close_panels();
    _set_deck_chrome_visible(!open);
    // The flag is set before the refresh, so that the refresh already routes for the new state;
    // the other way round the routing would lag one change behind.
    route.set_mask_edit_active(open);
    route.refresh_region_routing();
    // While masks are edited the preview shows the regions' composite before effect and warp.
    if (PreviewRect* p = _d.chrome.preview()) {
        // Without a compositor there is no composite to show, so the preview stays on the output
        // even while the editor is open. Closing always puts the output back.
        p->set_texture(open && route.has_compositor() ? _s.regions.world().texture() : _s.output_world.texture());
    }
    refresh_nav_values();
}

void ShellDesk::_set_deck_chrome_visible(bool show) {
    // Before the chrome layer is built there is nothing to fade, and the request is dropped, not
    // remembered.
    if (ChromeLayer* chrome = _d.chrome.chrome()) chrome->deck_chrome().fade(show);
}

void ShellDesk::refresh_nav_values() {
    // Each cell keeps its first value until its editor (WRP) or the region compositor (MSK) exists.
    NavBar& nav = _d.chrome.nav();
    if (_p.warp_editor.present()) {
        // An editor with no state to report returns an empty optional, and the cell keeps the text
        // it had.
        if (std::optional<WarpNavState> w = _p.warp_editor->nav_state()) nav.set_value(NavCellId::WRP, warp_nav_text(*w));
    }
    if (_d.deck.route().has_compositor()) {
        int n = _s.regions.region_count();
        // The region count is shown even without an editor; the state text is then empty.
        std::string state = _p.mask_editor.present() ? _p.mask_editor->nav_state() : std::string();
        nav.set_value(NavCellId::MSK, mask_nav_text(n, state));
    }
}

void ShellDesk::release_regions() {
    // The route lets go first, so nothing is still being fed into the regions when the editor
    // gives up its world. A handed-in editor is not told here.
    _d.deck.route().clear_regions();
    if (_mask_editor) _mask_editor->release_world();
}

// The soak run's context, in the log's order.
SoakContext ShellDesk::_soak_context() const {
    const SettingsRecord& r = _settings.record();
    const EffectEntry* fx = _d.deck.effects().current();
    const Crossfader& xfade = _d.lanes.crossfader();
    const LaneB& lane_b = _d.lanes.lane_b();
    // The flag given to slot_text picks the slot, false for the peer and true for the other. With
    // no link the two fields fall back to different words.
    LinkShow* link = _d.link.link();
    char xf[16];
    // Rounding first settles halves away from zero, where printf alone may round an exact half to
    // the even digit: 0.125 becomes 12.5, then 13, and is logged as "0.13", not "0.12".
    std::snprintf(xf, sizeof xf, "%.2f", std::round(xfade.value() * 100.0) / 100.0);
    return {
        {"device", _s.host.device_name()},
        {"deck_mode", MODE_NAMES[static_cast<std::size_t>(_d.lanes.mode())]},
        {"effect", fx ? fx->name : "Off"},
        {"display", display_mode_label(r.deck.display_mode, r.deck.dual_feed)},
        {"lane_b_armed", lane_b.armed() ? "true" : "false"},
        {"lane_b_source", lane_b_source_name(lane_b.source())},
        {"xfade", xf},
        {"xfade_mode", XFADE_MODE_NAMES[static_cast<std::size_t>(xfade.mode())]},
        {"peer_slot", link ? link->slot_text(false) : "no-link"},
        {"td_slot", link ? link->slot_text(true) : "not-built"},
        {"tracking", _d.tracking.tracking().enabled() ? "true" : "false"},
        {"perf_mode", _d.lanes.perf().active() ? "true" : "false"},
    };
}

}  // namespace vxr
