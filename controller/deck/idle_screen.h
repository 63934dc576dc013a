#pragma once
// IdleScreen: what the presentation display (the projector) shows while the pool holds no clip: a muted,
// looping ident clip in its own 1280×720 world instead of a black output picture; and, in DUAL with the
// player feed, the file the display's own player plays (the ident clip, or lane A's clip on air). Only
// with the presentation component, only in DUAL, only while the "Idle screen" setting is on. Main thread.
//
//   IdleScreen idle(lane_a, storage, presentation, maker);
//   after a clip change, a rescan, the toggle, the no-clips message:  idle.update_idle_output();
#include <functional>
#include <memory>
#include <string>

#include "controller/kit/show_module.h"
#include "platform/gfx/texture.h"
#include "platform/scene/signal.h"

namespace vxr {

class Canvas;
class Clock;
class DeckEngine;
class MainQueue;
class RenderGraph;
class ShaderLibrary;
class Storage;
class VextrelPresentation;

// The idle world: a render target with the ident clip's player filling it.
class IdleWorld {
public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 720;  // px
    virtual ~IdleWorld() = default;
    // On: the world draws every frame and its player plays once the clip is open; off: paused, not drawn.
    virtual void set_active(bool on) = 0;
    virtual std::shared_ptr<Texture> texture() const = 0;
};
// Makes the idle world playing the clip at `path`.
using IdleWorldMaker = std::function<std::unique_ptr<IdleWorld>(const std::string& path)>;

// The idle world on the platform: "IdleWorld", opaque, its player muted and looping.
std::unique_ptr<IdleWorld> make_video_idle_world(RenderGraph& graph, MainQueue& queue, const Clock& clock,
                                                 Canvas& canvas, ShaderLibrary& shaders, const std::string& path);

class IdleScreen : public ShowModule {
public:
    // `presentation` absent (desktop): the idle screen never turns on and nothing is pushed. `maker`
    // empty: no idle world can be made, so the idle screen never turns on either.
    IdleScreen(DeckEngine& lane_a, Storage& storage, Optional<VextrelPresentation> presentation,
               IdleWorldMaker maker);

    // [deck] idle_screen, and the display mode it reads.
    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;

    // Re-decides the idle screen; re-pushes the display when the state changed.
    void update_idle_output();
    // The player feed's file.
    void push_clip_to_hdmi(int index);
    // False when the build has no ident clip (or no maker).
    bool ensure_idle_world();

    // The "Idle screen" row: stores the setting, then re-decides.
    void set_enabled(bool on);
    bool enabled() const { return _enabled; }
    bool active() const { return _active; }
    // The display mode (0 DUAL, 1 MIRROR) and the DUAL feed (0 TEX, 1 PLAYER), as the display concern sets.
    void set_display(int display_mode, int dual_feed);
    bool presentation_in_use() const { return _presentation_active; }
    // While active, the picture the display's texture output shows; null otherwise.
    std::shared_ptr<Texture> idle_texture() const;

    Signal<> settings_changed;
    // The texture the display's texture output shows changed (the idle world's or the output world's).
    Signal<> output_texture_changed;

private:
    DeckEngine& _lane_a;
    Storage& _storage;
    Optional<VextrelPresentation> _presentation;  // absent: never on, nothing pushed
    IdleWorldMaker _maker;                        // empty: no idle world
    std::unique_ptr<IdleWorld> _world;
    bool _enabled = true;
    bool _active = false;
    bool _presentation_active = false;
    int _display_mode = 0;
    int _dual_feed = 0;
};

}  // namespace vxr
