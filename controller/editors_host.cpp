/*
 * Opens and closes the warp editor around the deck chrome and applies the image-mask settings. The
 * show is attached first, because build takes the chrome layer from it, and slot 1 is loaded only
 * once the editor exists. Opening fades the chrome, closes the panels and activates the editor;
 * its closed signal then either brings the chrome back or hands control to the region editor. The
 * compositor and the mask overlay are fetched through their functions at each use, and a null one
 * turns the request into a no-op or a default value.
 */
#include "controller/editors_host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "controller/chrome/chrome_layer.h"
#include "controller/show_controller.h"
#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "core/storage.h"
#include "engine/mask_overlay.h"
#include "engine/quad_warp.h"
#include "engine/region_compositor.h"
#include "engine/shader_slot.h"
#include "mapping/warp_editor.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "ui/j6_meter.h"

namespace vxr {

EditorsHost::EditorsHost(QuadWarp& warp, ShaderSlot& stage, std::function<RegionCompositor*()> compositor,
                         std::function<MaskOverlay*()> mask, Storage& storage, std::string warp_slot_file)
    : _quad(warp),
      _stage(stage),
      _compositor(std::move(compositor)),
      _mask(std::move(mask)),
      _storage(storage),
      _slot_file(std::move(warp_slot_file)) {}

EditorsHost::~EditorsHost() {
    // The stage may draw once more after the host has gone, and the editor reaches into the host.
    _stage.set_overlay({});
    // Null when build made nothing. The editor's signals and providers were given lambdas that
    // capture the host, so it must leave the chrome layer's tree here.
    if (WarpEditor* w = _warp.get()) {
        if (w->parent()) w->parent()->remove_child(w);
    }
}

void EditorsHost::attach(ShowController& show) {
    _show = &show;
    show.screens().mask_image_selected.connect(
        [this](const std::string& path) { _on_mask_image_selected(path); }, _alive.token());
}

void EditorsHost::build() {
    if (!_show || !_show->chrome()) return;
    ChromeLayer* layer = _show->chrome();
    auto* w = layer->add<WarpEditor>(_slot_file);
    ShowController* show = _show;
    // The same scale goes on both axes, with no rotation: scale 0.5 and offset (100, 20) put
    // output point (200, 100) at screen (200, 70). It is computed at each call, so a changed
    // layout is picked up.
    w->xform_provider = [show] {
        const ScreenTransform t = show->output_to_screen();
        return Transform2D{t.scale, 0, 0, t.scale, t.offset.x, t.offset.y};
    };
    w->output_size_provider = [show] { return show->output_size(); };
    w->setup(_quad);
    w->slot_changed.connect([this](int) { _refresh_nav(); });
    w->state_changed.connect([this] { _refresh_nav(); });
    w->closed.connect([this] { _on_warp_closed(); });
    w->grid_toggled.connect([this](bool on) { _on_warp_grid(on); });
    // CAM opens the camera wizard through its host; a show without one refuses.
    w->camera_requested.connect([this, show] {
        // Read when CAM is pressed, not when build runs, so the calibration host may install or
        // clear its request after the editor is built.
        if (_camera_request) return _camera_request();
        show->status().flash("CAMERA KEYSTONE: NOT BUILT YET");
    });
    _warp = w;

    // The test grid lies inside the effect stage's picture, so the output warp bends it with the clips.
    GridOverlay* grid = &_grid;
    ShaderSlot* stage = &_stage;
    // The lambda holds plain pointers to a member of this host and to the stage, which is why the
    // destructor clears the overlay. The stage's size is read at each draw and so follows a
    // resize.
    _stage.set_overlay([grid, stage](Canvas& c) {
        grid->draw(c, {static_cast<float>(stage->width()), static_cast<float>(stage->height())});
    });

    _storage.image_picked.connect([this](const std::string& path) { _on_mask_image_picked(path); }, _alive.token());
}

void EditorsHost::after_first_frame() {
    if (WarpEditor* w = _warp.get()) {
        // A slot that does not load is passed over without a log line or a message.
        if (w->load_slot(1)) log_line("warp", "slot 1 loaded onto the output");
    }
    _refresh_mask_rows();
}

bool EditorsHost::active() const { return _warp && _warp->active(); }

std::optional<WarpNavState> EditorsHost::nav_state() const {
    WarpEditor* w = _warp.get();
    if (!w) return std::nullopt;
    // The slot comes from the editor but the mesh values come from the output warp, also while a
    // region's warp is being edited.
    return WarpNavState{w->current_slot(), _quad.mesh_mode(), _quad.grid_cols(), _quad.grid_rows()};
}

void EditorsHost::_refresh_nav() {
    if (_show) _show->refresh_nav_values();
}

bool EditorsHost::back() {
    WarpEditor* w = _warp.get();
    if (!w || !w->active()) return false;
    w->handle_back();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The warp editor.

void EditorsHost::_enter_warp() {
    // `_show` needs no check below: `_warp` is set only by build, which returns early without a
    // show.
    WarpEditor* w = _warp.get();
    if (!w || w->active()) return;
    w->target_global(_quad);
    set_overlays_visible(false);
    _show->nav().close_panels();
    w->set_active(true);
}

bool EditorsHost::enter_region_warp(int index, std::function<void()> back_to_masks) {
    WarpEditor* w = _warp.get();
    RegionCompositor* comp = _compositor ? _compositor() : nullptr;
    // Everything that can refuse is tested before any state changes, so a false return leaves the
    // chrome, the panels and the return callback as they were. With 3 regions, indices 0 to 2
    // pass.
    if (!w || !comp || index < 0 || index >= comp->region_count()) return false;
    _warp_return_to_masks = true;
    _back_to_masks = std::move(back_to_masks);
    set_overlays_visible(false);
    _show->nav().close_panels();
    w->target_region(*comp, index);
    // The grid switch starts from the compositor's checker state, since that is what
    // `_on_warp_grid` toggles while a region is edited.
    w->show_grid(comp->checker());
    w->set_active(true);
    char b[48];
    // Indices count from 0 but the message counts from 1: index 0 reads REGION 1.
    std::snprintf(b, sizeof b, "WARP \u00B7 REGION %d", index + 1);
    _show->status().flash(b);
    return true;
}

void EditorsHost::_on_warp_grid(bool on) {
    WarpEditor* w = _warp.get();
    RegionCompositor* comp = _compositor ? _compositor() : nullptr;
    // One switch serves two grids: the region checker while a region is edited, otherwise the test
    // grid in the effect stage's picture.
    if (w && w->editing_region() && comp) {
        comp->set_checker(on);
        return;
    }
    _grid.set_visible(on);
}

void EditorsHost::_on_warp_closed() {
    WarpEditor* w = _warp.get();
    // Back to the output warp first, so the editor does not keep pointing at a region after it has
    // closed.
    if (w) w->target_global(_quad);
    if (!_warp_return_to_masks) set_overlays_visible(true);
    if (_warp_return_to_masks) {
        // The flag and the callback are both emptied before the callback runs, so it may call
        // `enter_region_warp` again without its new values being wiped. The chrome stays faded on
        // this path.
        _warp_return_to_masks = false;
        // The region editor opens again and saves its regions file at once (its concern).
        if (std::function<void()> back = std::exchange(_back_to_masks, nullptr)) back();
    }
    _refresh_nav();
}

// ---------------------------------------------------------------------------------------------------------
// The chrome fade.

void EditorsHost::set_overlays_visible(bool v) {
    if (_show && _show->chrome()) _show->chrome()->deck_chrome().fade(v);
}

// ---------------------------------------------------------------------------------------------------------
// The image-mask rows.

void EditorsHost::toggle_mask_browser() {
    if (_storage.pick_image()) {
        if (_show) _show->nav().close_panels();
        return;  // the answer comes as image_picked
    }
    // Without the system picker the local files screen chooses the image.
    if (_show) _show->screens().toggle_mask_browser();
}

void EditorsHost::cycle_mask_fit() {
    MaskOverlay* m = _mask ? _mask() : nullptr;
    if (!m) return;
    m->cycle_fit();
    // Each press is a single step, so it is written at once, unlike the opacity drag.
    m->save();
    _refresh_mask_rows();
}

bool EditorsHost::mask_invert() const {
    MaskOverlay* m = _mask ? _mask() : nullptr;
    return m && m->invert();
}

void EditorsHost::set_mask_invert(bool on) {
    MaskOverlay* m = _mask ? _mask() : nullptr;
    if (!m) return;
    m->set_invert(on);
    m->save();
}

double EditorsHost::mask_opacity() const {
    MaskOverlay* m = _mask ? _mask() : nullptr;
    // Without an overlay the slider shows full opacity.
    return m ? m->opacity() : 1.0;
}

void EditorsHost::set_mask_opacity(double v) {
    MaskOverlay* m = _mask ? _mask() : nullptr;
    if (!m) return;
    m->set_opacity(static_cast<float>(v));
    // A drag moves the slider many times a second: one write after the burst.
    m->save_debounced();
}

void EditorsHost::_on_mask_image_selected(const std::string& path) {
    MaskOverlay* m = _mask ? _mask() : nullptr;
    if (!m || !_show) return;
    const std::string name = std::filesystem::path(path).filename().string();
    // An empty path is the request to clear the mask. Only a clear or a successful load is saved;
    // an unreadable image just flashes its name. All three outcomes close the browser and refresh
    // the rows.
    if (path.empty()) {
        m->clear_mask();
        m->save();
        _show->status().flash("MASK IMAGE CLEARED");
    } else if (m->set_mask(path)) {
        m->save();
        _show->status().flash("MASK IMAGE: " + name);
    } else {
        _show->status().flash("CANNOT READ " + name + " AS AN IMAGE");
    }
    _show->screens().hide_mask_browser();
    _refresh_mask_rows();
}

void EditorsHost::_on_mask_image_picked(const std::string& path) {
    // An empty path from the picker means nothing was chosen, which is not yet a request to clear:
    // the user is asked first, and only when a mask is set. CLEAR then passes the empty path on to
    // `_on_mask_image_selected`. The callback is wrapped in `while_alive` because the dialog may
    // still be open when the host goes.
    if (!path.empty()) return _on_mask_image_selected(path);
    MaskOverlay* m = _mask ? _mask() : nullptr;
    if (!m || m->mask_path().empty() || !_show) return;
    const std::string name = std::filesystem::path(m->mask_path()).filename().string();
    _show->dialogs().confirm(
        "MASK IMAGE", "No new image chosen. Clear the current mask image (" + name + ")?", "CLEAR",
        while_alive(_alive.token(), [this] {
            _on_mask_image_selected("");
        }),
        "CANCEL", nullptr);
}

void EditorsHost::_refresh_mask_rows() {
    if (!_show) return;
    MaskOverlay* m = _mask ? _mask() : nullptr;
    if (Button* b = _show->side_panels().mask_img_button()) {
        // Only the file name is shown, so "/a/b/logo.png" reads MASK IMG: LOGO.PNG.
        const std::string name =
            m && !m->mask_path().empty() ? std::filesystem::path(m->mask_path()).filename().string() : "NONE\u2026";
        b->set_text(upper_utf8("MASK IMG: " + name));
    }
    if (Button* b = _show->side_panels().mask_fit_button()) {
        b->set_text(std::string("MASK FIT: ") + (m ? m->fit_name() : "STRETCH"));
    }
}

}  // namespace vxr
