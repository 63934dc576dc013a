#pragma once
// DisplayOutput: the presentation display as the show drives it. Which picture the display gets (DUAL
// with the output picture as a texture or with the display's own player, or MIRROR, where the app presents
// nothing), the texture's hand-over (again whenever its GL name changes, checked every 15th frame while
// texture output or a take runs), the output basis fitted to the display's surface when it reports ready,
// how the preview fills the screen, and the interface turned by 180 degrees. Without the presentation
// component every change only relabels and stores. The OUTPUT section's rows "Display: %s", "Mirror fill:
// %s" and "Flip UI 180". Main thread.
//
//   DisplayOutput display(parts);
//   start-up step 20-21: display.build();      each frame, first: display.frame(dt);
#include <cstdint>
#include <functional>
#include <string>

#include "controller/kit/show_module.h"
#include "controller/kit/vocab.h"
#include "platform/gfx/geometry.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

class Button;
class DeckEngine;
class IdleScreen;
class LaneB;
class OutputWarpPort;
class PanelKit;
class PerfMode;
class PreviewRect;
class RegionsPort;
class RenderGraph;
class RenderRoute;
class RenderTarget;
class StatusBar;
class StatusLine;
class Toggle;
class UiRoot;
class VextrelPresentation;

enum class MirrorFill { FIT = 0, COVER = 1 };

// What of the output basis the controller's ports do not reach: the app's output warp reset to fill the
// new basis with a zero mesh, and the regions' and the image mask's output size.
class OutputBasisPort {
public:
    virtual ~OutputBasisPort() = default;
    virtual void basis_changed(int width, int height) = 0;
};

// The output basis for a surface of w x h: at most 1080 high and 1920 wide, the surface's aspect kept.
struct BasisSize {
    int width = 0, height = 0;
};
BasisSize output_basis_for(int surface_w, int surface_h);

struct DisplayOutputParts {
    Optional<VextrelPresentation> hdmi;  // absent: changes relabel and store; nothing is presented
    RenderTarget& output_world;
    RenderGraph& graph;  // "after the current frame has been rendered"
    RenderRoute& route;
    RegionsPort& regions;  // its mask world once the route has a compositor
    LaneB& lane_b;         // its mix world once made
    OutputWarpPort& warp;
    Optional<OutputBasisPort> basis;  // absent: the warp is refilled, the regions keep their size
    IdleScreen& idle;
    DeckEngine& lane_a;
    StatusLine& status;
    StatusBar& bar;
    PerfMode& perf;
    UiRoot& ui;
    std::function<PreviewRect*()> preview;  // null until the preview exists
};

class DisplayOutput : public ShowModule {
public:
    static constexpr int TEXTURE_CHECK_FRAMES = 15;
    static constexpr int MAX_BASIS_W = OUTPUT_W;
    static constexpr int MAX_BASIS_H = OUTPUT_H;

    explicit DisplayOutput(DisplayOutputParts parts);

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // The probe of the component, its signals, then the display mode and the interface flip applied.
    void build() override;
    // The texture's check every 15th frame while texture output or a take runs.
    void frame(double delta_sec) override;
    // The app came back: the texture again while texture output runs.
    void on_resume();

    // The OUTPUT rows "Display: %s", "Mirror fill: %s", "Flip UI 180".
    void build_rows(PanelKit& kit);

    void apply_display_mode();
    std::string display_mode_label() const;
    void set_display_mode(int mode);
    void cycle_display_mode();
    DisplayMode display_mode() const { return _display_mode; }
    DualFeed dual_feed() const { return _dual_feed; }
    bool player_mode() const { return _hdmi_enabled; }  // `_hdmi_enabled`
    bool presentation_ran() const;

    void start_texture_output();
    void stop_texture_output();
    void on_texture_output_ready(int surface_w, int surface_h);
    void on_texture_output_lost();
    bool texture_output_active() const { return _tex_output_active; }
    // After the current frame, a forced hand-over while texture output runs.
    void send_output_texture();
    // The same while a take runs.
    void send_texture_for_take();
    void refresh_output_texture(bool force = false);
    std::uint32_t last_gl_id() const { return _last_gl_id; }
    // The recording concern tells whether a take runs (the texture check runs for it too).
    void set_take_running(bool on) { _take_running = on; }

    bool preview_covers() const;
    void apply_preview_fill();
    void set_mirror_fill(int mode);
    void cycle_mirror_fill() { set_mirror_fill(_mirror_fill == MirrorFill::FIT ? 1 : 0); }
    MirrorFill mirror_fill() const { return _mirror_fill; }
    void apply_ui_flip();
    void set_ui_flip(bool on);
    bool ui_flipped() const { return _ui_flipped; }

    // `_output_px`: the output basis in pixels.
    Vec2 output_px() const { return _output_px; }

    Button* display_button() const { return _btn_display; }
    Button* mirror_fill_button() const { return _btn_fill; }
    Toggle* flip_toggle() const { return _flip_toggle; }

    Signal<> settings_changed;

private:
    void _relabel();

    DisplayOutputParts _p;
    DisplayMode _display_mode = DisplayMode::DUAL;
    DualFeed _dual_feed = DualFeed::TEXTURE;
    MirrorFill _mirror_fill = MirrorFill::COVER;
    bool _ui_flipped = false;
    bool _hdmi_enabled = false;
    bool _presentation_active = false;  // texture output started once (the player's own count is the idle screen's)
    bool _tex_output_active = false;
    bool _take_running = false;
    bool _refused = false;  // the last mode change's texture output was refused
    std::uint32_t _last_gl_id = 0;
    Vec2 _output_px{OUTPUT_W, OUTPUT_H};
    std::uint64_t _frames = 0;
    Button* _btn_display = nullptr;
    Button* _btn_fill = nullptr;
    Toggle* _flip_toggle = nullptr;
    Lifetime _alive;
};

inline constexpr std::array<const char*, 2> MIRROR_FILL_NAMES = {"Fit", "Cover"};

}  // namespace vxr
