#pragma once
// EditorsHost: the show's host of the projection-mapping editors. It builds the warp editor once (over
// the output warp, on the chrome layer) with the test grid inside the effect stage's picture, hands it
// where the output lies on the screen and how large it is, opens and closes it (the WRP cell, key W,
// Back), fades the deck chrome out while an editor is open and back when it closes, opens one region's
// warp on the region editor's request (and hands control back to it when that warp closes), puts warp
// slot 1 on the output one frame after start-up, and keeps the LIB panel's two image-mask rows.
// Does not: the calibration wizard (its CAM request is refused until it is built), the region editor
// itself and its routing (another concern's, behind MaskEditorPort), save the global warp by itself
// (slots are saved by SAVE alone). Main thread.
//
//   EditorsHost host(quad_warp, stage, [&] { return regions.compositor(); }, [&] { return regions.mask(); },
//                    storage, data_dir + "/warp.cfg");
//   later.warp_editor = Optional<WarpEditorPort>(host);
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/show_later.h"
#include "controller/show_module.h"
#include "controller/show_ports.h"
#include "mapping/grid_overlay.h"
#include "platform/ui/control.h"

namespace vxr {

class MaskOverlay;
class QuadWarp;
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
    void frame(double delta_sec) override;
    bool back() override;
    void after_first_frame() override;
    void enter() override { _enter_warp(); }
    std::optional<WarpNavState> nav_state() const override;
    bool active() const override;
    bool keeps_mask_rows() const override { return true; }
    void toggle_mask_browser() override;
    void cycle_mask_fit() override;

    // The region editor's request: its mask's warp in the warp editor (false, nothing opened, for an
    // index out of range). `back_to_masks` runs when that warp closes (the region editor opens again and
    // saves its file).
    bool enter_region_warp(int index, std::function<void()> back_to_masks) override;
    bool fade_deck_chrome(bool show) override {
        set_overlays_visible(show);
        return true;
    }
    // `_set_overlays_visible`: the deck chrome faded in or out.
    void set_overlays_visible(bool v);

    WarpEditor* warp_editor() const { return _warp.get(); }
    const GridOverlay& grid_overlay() const { return _grid; }
    bool chrome_fading() const { return _fade_running; }

private:
    void _enter_warp();
    void _on_warp_closed();
    void _on_warp_grid(bool on);
    void _on_mask_image_selected(const std::string& path);
    void _on_mask_image_picked(const std::string& path);
    void _refresh_mask_rows();
    std::vector<Control*> _deck_chrome() const;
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
    bool _warp_return_to_masks = false;

    // The running chrome fade (at most one).
    bool _fade_running = false;
    bool _fade_show = false;
    double _fade_t = 0;
    std::vector<std::pair<Ref<Control>, float>> _fade_from;
    Lifetime _alive;
};

}  // namespace vxr
