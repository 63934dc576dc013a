/*
 * Builds the desks from the lowest wing up and drives them through one table. The constructor
 * turns that table into two lists, the desks by start-up step and the frame calls by slot, so
 * start() and process() only walk what is already in order. Settings flow both ways through the
 * same table: the loaded record goes to each desk during start(), and each desk adds its part when
 * the record is collected for saving. Pause, close and resume walk the table backwards, Back
 * forwards.
 */
#include "controller/show_controller.h"

#include <time.h>

#include <cctype>
#include <filesystem>

#include "core/storage.h"
#include "platform/gfx/render_target.h"

namespace vxr {
namespace {

// Counts only the time this thread was running, so waiting and sleeping are left out. Nanoseconds
// are cut to whole microseconds: 2 s and 5,500 ns give 2,000,005.
std::int64_t thread_cpu_usec() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace

using S = StartStep;
using F = FrameSlot;

// The context is moved into _ctx first, so the later initialisers have to read _ctx and not the
// parameter. Desks keep references to it and to one another, which is why the members' declaration
// order matters. The tracking and shell desks receive this object while it is still being built
// and can do no more than keep the reference at that point.
ShowController::ShowController(ShowContext context, ShowLaterParts later)
    : Node("pipeline"),
      _ctx(std::move(context)),
      _status(_ctx.timers),
      _settings(_ctx.data_dir + "/" + SETTINGS_FILE_NAME),
      _chrome(_ctx, _status, _settings, _dialogs, _flags),
      _deck(_ctx, _status, _dialogs, _flags, _chrome,
            DeckDeskEnv{_ctx.opener,
                        _ctx.storage.recordings_dir(_ctx.rec_dir_fallback.empty() ? _ctx.data_dir + "/recordings"
                                                                                  : _ctx.rec_dir_fallback),
                        _ctx.local_places.empty() ? desktop_places() : _ctx.local_places, _ctx.make_idle_world,
                        later.shell.calibration},
            later.deck),
      _sound(_ctx, _status, _chrome, _deck, later.sound),
      _lanes(_ctx, _status, _dialogs, _settings, _chrome, _deck, _ctx.lane_b_maker),
      _tracking(_ctx, _status, _chrome, _deck, *this, later.tracking),
      _outputs(_ctx, _status, _chrome, _deck, _lanes, _tracking, later.outputs),
      _link(_ctx, _status, _chrome, _deck, _lanes, _tracking, _outputs, later.link),
      _panels(_ctx, _status, _settings, PanelDesks{_chrome, _deck, _sound, _lanes, _tracking, _outputs, _link},
              later.shell.warp_editor, _ctx.opener),
      _shell(_ctx, _status, _settings, _dialogs, PanelDesks{_chrome, _deck, _sound, _lanes, _tracking, _outputs, _link},
             *this, later.shell),
      // The one table of desks. Within a step or a slot the desks run in this order.
      _table{
          {_chrome,
           {S::THEME, S::HELP_TIMERS, S::CHROME_LAYER, S::BUILD_CONTROLS, S::BUILD_READOUTS, S::RESIZE, S::SPLASH},
           {F::WINDOW, F::FPS}},
          {_deck,
           {S::CLEAR_COLOUR, S::EFFECT_TABLE, S::CLOCK_AND_SOUND_LANES, S::STORAGE, S::RENDER_CHAIN,
            S::RENDER_CHAIN_END, S::LAYER_READY, S::BUILD_REGIONS, S::BUILD_SOURCES, S::APPLY_EFFECT_AND_SOURCE,
            S::FOLDER_PROMPT},
           {F::SOURCES, F::EFFECT, F::FLIP}},
          {_sound,
           {S::AUDIO_DEFAULTS, S::MOD_DEFAULTS, S::CLOCK_AND_SOUND, S::LAYER_READY},
           {F::INTENSITY, F::MODULATION, F::SOUND, F::SPEED}},
          {_lanes,
           {S::LOAD_SEQUENCE, S::CLOCK_AND_SOUND_LANES, S::BIND_LIBRARY, S::CUE_TARGET, S::LAYER_READY,
            S::BUILD_CONTROLS, S::BUILD_LANE_B, S::PERF_STRIP, S::LANE_B},
           {F::SWITCHING, F::LANES, F::SEQUENCER}},
          {_tracking, {S::OUTPUTS_TRACKING}, {F::TRACKING}},
          {_outputs,
           {S::RENDER_WARP, S::BUILD_CONTROLS, S::PRESENTATION, S::OUTPUTS, S::OUTPUTS_OSC},
           {F::OUTPUTS, F::LED, F::SOAK}},
          {_link, {S::OUTPUTS_LINK}, {F::LINK}},
          {_panels, {S::STORAGE, S::BUILD_PANELS}, {F::READOUTS}},
          {_shell,
           {S::LANE_A, S::BUILDERS, S::BUILD_EDITORS, S::DEFERRED, S::OUTPUTS_JOINED, S::SOAK},
           {F::MASKS}},
      } {
    // One list per step, filled in table order. LAYER_READY, for example, is taken by the deck,
    // the sound and the lanes, and starts them in that order. The stored pointers stay valid
    // because the desks are members and the table is const.
    _by_step.resize(static_cast<std::size_t>(S::COUNT));
    for (const DeskRow& row : _table) {
        for (StartStep step : row.steps) _by_step[static_cast<std::size_t>(step)].push_back(&row.desk);
        row.desk.settings_changed.connect([this] { _settings.mark_dirty(); });
    }
    // The slot is the outer loop, so the calls end up grouped by slot and, within a slot, in table
    // order. The order in which a row lists its slots has no effect.
    for (int i = 0; i < static_cast<int>(F::COUNT); ++i) {
        const auto slot = static_cast<FrameSlot>(i);
        for (const DeskRow& row : _table) {
            for (FrameSlot f : row.slots) {
                if (f == slot) row.desk.frame_calls(slot, _frame_calls);
            }
        }
    }
    // The desks write into one shared record; should two set the same field, the one later in the
    // table wins.
    _settings.collect.connect([this](SettingsRecord& r) {
        for (const DeskRow& row : _table) row.desk.collect_settings(r);
    });
    _settings.write_failed.connect([this] { _status.flash("SETTINGS NOT SAVED \u2014 CANNOT WRITE SETTINGS.CFG"); });
}

ShowController::~ShowController() {
    // Runs before any member is destroyed, so the desks are still whole here. The relay lets go
    // first because it leads to the chrome layer, whose controls go next.
    _dialogs.detach();
    // The interface the desks built holds handlers into them: it goes with them.
    _chrome.remove_controls();
}

// Start-up, step by step; the settings step reads the file and primes every desk before any builder runs.
void ShowController::start() {
    if (_started) return;
    _started = true;
    for (int i = 0; i < static_cast<int>(S::COUNT); ++i) {
        // A step whose name is null still runs; it is just left out of the log.
        if (const char* name = START_STEP_NAMES[static_cast<std::size_t>(i)]) _startup_log.emplace_back(name);
        const auto step = static_cast<StartStep>(i);
        if (step == S::LOAD_SETTINGS) {
            _settings.load();
            // Hands the record to each desk, not only to those with a step of their own, before
            // the loop goes on to later steps.
            for (const DeskRow& row : _table) row.desk.apply_settings(_settings.record());
        }
        for (Desk* desk : _by_step[static_cast<std::size_t>(i)]) desk->start(step);
    }
    // After every start-up message, so it is the one the line holds.
    _say_kept_files();
}

void ShowController::_say_kept_files() {
    std::string names;
    for (const std::string& kept : {_settings.load_result().kept_as, _ctx.storage.settings_kept_as()}) {
        if (kept.empty()) continue;
        // Takes off the folder and the last extension only: a path ending in "settings.cfg.bad"
        // gives "settings.cfg", shown as "SETTINGS.CFG". Two kept files are joined by a comma.
        std::string name = std::filesystem::path(kept).stem().string();  // "settings.cfg"
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a plain char can hold.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names += (names.empty() ? "" : ", ") + name;
    }
    if (!names.empty()) _status.hold(names + " DAMAGED - KEPT AS .BAD, DEFAULTS IN USE");
}

void ShowController::on_pause() {
    // The shell stands last in the table, so its flush writes pending settings before any wing is
    // paused.
    for (auto it = _table.rbegin(); it != _table.rend(); ++it) it->desk.pause();
}

void ShowController::on_close() {
    for (auto it = _table.rbegin(); it != _table.rend(); ++it) it->desk.close();
}

void ShowController::on_resume() {
    for (auto it = _table.rbegin(); it != _table.rend(); ++it) it->desk.resume();
}

void ShowController::on_back_requested() {
    for (const DeskRow& row : _table) {
        // The shell desk always answers true, so a press that no lower desk takes ends there.
        if (row.desk.back()) return;
    }
}

std::shared_ptr<Texture> ShowController::output_world_texture() const { return _ctx.output_world.texture(); }

bool ShowController::input(const InputEvent& event) {
    // The answer is kept, not returned at once, so that the help also sees an event the touch
    // input has taken.
    const bool taken = _chrome.input().on_input(event);
    _chrome.help().on_input(event);
    return taken;
}

bool ShowController::unhandled_input(const InputEvent& event) { return _chrome.input().on_unhandled(event); }

void ShowController::process(double delta_sec) {
    std::int64_t t0 = thread_cpu_usec();
    ++_frames;
    // Plain function and object pairs gathered in the constructor; no table lookup happens per
    // frame.
    for (const FrameCall& call : _frame_calls) call.step(call.object, delta_sec);
    // The settings file, last: 1.5 s of frame time after the first unsaved change.
    _settings.process(delta_sec);
    // The sum covers the settings step too, so a frame that saves also adds the CPU time of the
    // write.
    _step_usec += thread_cpu_usec() - t0;
}

}  // namespace vxr
