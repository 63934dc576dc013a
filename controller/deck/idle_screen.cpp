/*
 * Decides whether the display shows the ident clip in place of an empty pool, and sends files to
 * the display's own player. Settings, the display mode and the pool feed one test in
 * `update_idle_output`, which acts only when the answer differs from `_active`. Turning on makes
 * the idle world on first need and starts it, turning off pauses it but keeps it; either way
 * listeners are told and the player feed is pushed again. `apply_settings` only stores its fields,
 * so `update_idle_output` has to be called afterwards.
 */
#include "controller/deck/idle_screen.h"

#include "controller/settings/settings_file.h"
#include "controller/kit/show_ports.h"
#include "core/storage.h"
#include "native/presentation.h"
#include "platform/gfx/render_target.h"
#include "platform/media/video_player.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr int DUAL = 0;
constexpr int FEED_PLAYER = 1;

// Starts dormant, with drawing disabled and autoplay off, so opening the clip in the constructor
// shows and plays nothing until `set_active(true)`.
class VideoIdleWorld : public IdleWorld {
public:
    VideoIdleWorld(RenderGraph& graph, MainQueue& queue, const Clock& clock, Canvas& canvas, ShaderLibrary& shaders,
                   const std::string& path)
        : _target(graph, "IdleWorld", WIDTH, HEIGHT), _player(queue, clock, VideoPlayerOptions{.name = "IdleWorld"}) {
        _target.set_clear_color(COLOR_BLACK);
        _target.set_update_mode(UpdateMode::DISABLED);
        _player.set_loop(true);
        _player.set_autoplay(false);
        _player.place_in(_target, canvas, shaders);
        _player.open(path);
    }
    // Members are destroyed in reverse order, so the player goes before the target; the draw
    // callback is emptied first so that the target holds none by then.
    ~VideoIdleWorld() override { _target.set_draw({}); }

    void set_active(bool on) override {
        _target.set_update_mode(on ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
        // Autoplay covers a clip that is still opening, and the explicit play below covers one
        // already open. Clearing it when turning off keeps a late open from starting playback.
        _player.set_autoplay(on);
        if (!on) {
            _player.pause();
        } else if (_player.is_open()) {
            _player.play();
        }
    }
    std::shared_ptr<Texture> texture() const override { return _target.texture(); }

private:
    RenderTarget _target;
    VideoPlayer _player;
};

}  // namespace

std::unique_ptr<IdleWorld> make_video_idle_world(RenderGraph& graph, MainQueue& queue, const Clock& clock,
                                                 Canvas& canvas, ShaderLibrary& shaders, const std::string& path) {
    return std::make_unique<VideoIdleWorld>(graph, queue, clock, canvas, shaders, path);
}

IdleScreen::IdleScreen(DeckEngine& lane_a, Storage& storage, Optional<VextrelPresentation> presentation,
                       IdleWorldMaker maker)
    : _lane_a(lane_a), _storage(storage), _presentation(presentation), _maker(std::move(maker)) {}

void IdleScreen::apply_settings(const SettingsRecord& r) {
    _enabled = r.deck.idle_screen;
    _display_mode = r.deck.display_mode;
    _dual_feed = r.deck.dual_feed;
}

void IdleScreen::collect_settings(SettingsRecord& r) const { r.deck.idle_screen = _enabled; }

bool IdleScreen::ensure_idle_world() {
    if (_world) return true;
    const std::string path = _storage.idle_clip_path();
    if (path.empty() || !_maker) return false;
    // Made once and kept for later calls. If the maker returns null, the next call tries again.
    _world = _maker(path);
    return _world != nullptr;
}

std::shared_ptr<Texture> IdleScreen::idle_texture() const { return _active && _world ? _world->texture() : nullptr; }

void IdleScreen::set_enabled(bool on) {
    _enabled = on;
    settings_changed.emit();
    update_idle_output();
}

void IdleScreen::set_display(int display_mode, int dual_feed) {
    _display_mode = display_mode;
    _dual_feed = dual_feed;
    update_idle_output();
}

void IdleScreen::update_idle_output() {
    const bool wanted = _enabled && _presentation.present() && _lane_a.clips().empty() && _display_mode == DUAL;
    if (wanted == _active) return;
    // Set before the signal below, so a listener that calls `idle_texture()` already gets the new
    // answer.
    _active = wanted;
    if (wanted) {
        if (!ensure_idle_world()) {
            // Back to off without a signal, so `idle_texture()` stays null and the next update
            // tries again.
            _active = false;
            return;
        }
        _world->set_active(true);
        log_line("hdmi", "idle screen ON (no clip loaded)");
    } else if (_world) {
        _world->set_active(false);
        log_line("hdmi", "idle screen OFF");
    }
    // The display again: its texture output follows the new picture; the player feed plays the new file.
    output_texture_changed.emit();
    // When the idle screen has just come on the pool is empty, so the index is ignored and the
    // ident clip is sent; when a clip has arrived, the index picks it.
    if (_display_mode == DUAL && _dual_feed == FEED_PLAYER) push_clip_to_hdmi(_lane_a.current_index());
}

void IdleScreen::push_clip_to_hdmi(int index) {
    if (!_presentation.present() || _display_mode != DUAL || _dual_feed != FEED_PLAYER) return;
    const std::vector<std::string> clips = _lane_a.clips();
    // Tests the setting and not `_active`, since the display's player needs only the path and no
    // idle world.
    if (clips.empty() && _enabled) {
        const std::string ident = _storage.idle_clip_path();
        if (!ident.empty()) {
            _presentation->playOnHdmi(ident);
            _presentation_active = true;
        }
        return;
    }
    // Also drops every index when the pool is empty and the idle screen is disabled, so nothing
    // new is sent.
    if (index >= 0 && index < static_cast<int>(clips.size())) {
        // The display's player opens a real file, so a picked folder's virtual path is made one first.
        const std::string file = _storage.playable(clips[static_cast<std::size_t>(index)]);
        if (file.empty()) return;
        _presentation->playOnHdmi(file);
        _presentation_active = true;
    }
}

}  // namespace vxr
