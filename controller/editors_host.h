#pragma once
// EditorsHost: the show's host of the projection-mapping editors. It builds the warp editor once (over
// the output warp, on the chrome layer) with the test grid inside the effect stage's picture, hands it
// where the output lies on the screen and how large it is, opens and closes it (the WRP cell, key W,
// Back), has the deck chrome faded out while an editor is open and back when it closes, opens one region's
// warp on the region editor's request (and hands control back to it when that warp closes), puts warp
// slot 1 on the output one frame after start-up, and keeps the LIB panel's image-mask rows (image, fit,
// invert, opacity).
// Does not: the calibration wizard (CalibrationHost below opens it on the warp editor's CAM), the region
// editor itself and its routing (another concern's, behind MaskEditorPort), save the global warp by itself
// (slots are saved by SAVE alone). Main thread.
//
//   EditorsHost host(quad_warp, stage, [&] { return regions.compositor(); }, [&] { return regions.mask(); },
//                    storage, data_dir + "/warp.cfg");
//   later.warp_editor = Optional<WarpEditorPort>(host);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/kit/show_later.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "core/config_value.h"
#include "mapping/grid_overlay.h"
#include "platform/gfx/render_target.h"
#include "platform/scene/clock.h"
#include "platform/ui/control.h"

namespace vxr {

class Canvas;
class CalibEditor;
class CalibPatternLayer;
class MaskOverlay;
class QuadWarp;
class RenderTarget;
class VextrelPresentation;
class RegionCompositor;
class ShaderSlot;
class Storage;
class WarpEditor;

class EditorsHost : public WarpEditorPort {
public:
    EditorsHost(QuadWarp& warp, ShaderSlot& stage, std::function<RegionCompositor*()> compositor,
                std::function<MaskOverlay*()> mask, Storage& storage, std::string warp_slot_file);
    ~EditorsHost() override;

    // WarpEditorPort
    void attach(ShowController& show) override;
    void build() override;
    bool back() override;
    void after_first_frame() override;
    void enter() override { _enter_warp(); }
    std::optional<WarpNavState> nav_state() const override;
    bool active() const override;
    bool keeps_mask_rows() const override { return true; }
    void toggle_mask_browser() override;
    void cycle_mask_fit() override;
    bool mask_invert() const override;
    void set_mask_invert(bool on) override;
    double mask_opacity() const override;
    void set_mask_opacity(double v) override;

    // The region editor's request: its mask's warp in the warp editor (false, nothing opened, for an
    // index out of range). `back_to_masks` runs when that warp closes (the region editor opens again and
    // saves its file).
    bool enter_region_warp(int index, std::function<void()> back_to_masks) override;
    // The deck chrome faded in or out (the chrome layer's `DeckChrome` does it).
    void set_overlays_visible(bool v);

    WarpEditor* warp_editor() const { return _warp.get(); }
    // What the warp editor's CAM does; unset: it flashes a refusal.
    void set_camera_request(std::function<void()> fn) { _camera_request = std::move(fn); }
    const GridOverlay& grid_overlay() const { return _grid; }

private:
    void _enter_warp();
    void _on_warp_closed();
    void _on_warp_grid(bool on);
    void _on_mask_image_selected(const std::string& path);
    void _on_mask_image_picked(const std::string& path);
    void _refresh_mask_rows();
    void _refresh_nav();

    QuadWarp& _quad;
    ShaderSlot& _stage;
    std::function<RegionCompositor*()> _compositor;
    std::function<MaskOverlay*()> _mask;
    Storage& _storage;
    std::string _slot_file;
    std::function<void()> _back_to_masks;  // unset: no region editor to go back to
    ShowController* _show = nullptr;        // attached before build; null: build makes nothing

    Ref<WarpEditor> _warp;
    GridOverlay _grid;
    std::function<void()> _camera_request;  // the warp editor's CAM: the calibration host's, once it is there
    bool _warp_return_to_masks = false;
    Lifetime _alive;
};

// The pieces the calibration host is handed by the app.
struct CalibrationHostParts {
    QuadWarp& warp;              // the global output warp the wizard sets
    EditorsHost& editors;        // the warp editor it is opened from and returns to
    RenderTarget& output_world;  // the pattern draws there, above everything else
    Canvas& canvas;              // the output world's canvas
    const Clock& clock;          // the cameras' clock: when the pattern first drew, against a frame's time
    std::string data_dir;        // calibration.cfg, calib_dump
    // The presentation component; absent (desktop): the wizard opens with no check on the wall.
    VextrelPresentation* presentation = nullptr;
    // The device's gravity in its own axes (m/s^2, pointing away from the ground); unset or zero: none.
    std::function<Vec3d()> device_gravity = {};
    // Lens focal length over the frame's long side; unset: 0 (unknown).
    std::function<double()> focal_per_width = {};
};

// CalibrationHost: the show's host of the camera calibration wizard. It builds the wizard on the chrome
// layer and its pattern in the output world, opens it from the warp editor's CAM (refusing without the
// presentation display's texture feed where the presentation component exists), shows the pattern in the
// steps that need it, takes the deck's source for the camera and gives it back, moves the tracker's camera
// exposure when the wizard asks and the deck camera runs through the tracker, turns the device's
// gravity into what the wizard needs, and on close reopens the warp
// editor and offers to keep the keystone in its current slot ("KEEP THIS KEYSTONE"). A camera failure
// while the wizard is open aborts it (the deck source calls abort()). Main thread.
//
//   CalibrationHost calib({warp, editors, output_world, gfx.canvas(), clock, data_dir, presentation});
//   later.calibration = Optional<CalibrationPort>(calib);
class CalibrationHost : public CalibrationPort {
public:
    explicit CalibrationHost(CalibrationHostParts parts);
    ~CalibrationHost() override;
    CalibrationHost(const CalibrationHost&) = delete;
    CalibrationHost& operator=(const CalibrationHost&) = delete;

    // Before build: the show whose chrome layer, deck source, dialogs and status it uses.
    void attach(ShowController& show) { _show = &show; }

    // CalibrationPort
    void build() override;
    bool back() override;
    bool active() const override;
    void abort() override;
    void enter() override { _enter_calibration(); }
    int displaced_source() const override { return _calib_prev_source; }

    // The down direction for the wizard, in camera axes; zero when there is none.
    Vec3d calib_gravity() const;
    // Whether the presentation display shows the output texture (its surface is ready).

    CalibEditor* wizard() const { return _calib.get(); }
    CalibPatternLayer* pattern() const { return _pattern.get(); }

private:
    void _enter_calibration();
    void _on_calib_step(int step);
    void _on_calib_closed(bool applied);
    void _calib_take_camera();
    void _calib_return_source();
    // `_on_calib_exposure`: the wizard's EV request onto the tracker's camera, when the deck camera runs
    // through it; else one log line per opening and nothing moved.
    void _on_calib_exposure(double ev);
    void _exposure_not_moved(const char* why);

    CalibrationHostParts _parts;
    ShowController* _show = nullptr;
    Ref<CalibEditor> _calib;
    std::unique_ptr<CalibPatternLayer> _pattern;
    RenderTarget::DrawFn _world_draw;  // the output world's drawing before the pattern joined it
    bool _drawing = false;             // the pattern joined the output world's drawing
    std::int64_t _pattern_shown_usec = -1;  // when the pattern asked for last first drew; -1: not yet
    int _calib_prev_source = -1;
    bool _texture_output = false;
    bool _exposure_noted = false;
    Lifetime _alive;
};

}  // namespace vxr
