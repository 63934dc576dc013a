#pragma once
// MaskEditor: the region editor as the show reaches it. build() (the builders step) puts the RegionEditor
// over the interface and hands it the compositor, the effect names, lane A's clips and the output-to-
// screen transform, and lets the projector guides draw into the mask world after the regions. The MSK
// cell opens it (enter); Back goes to it while it is open; DONE or Back outside its full-screen modes
// saves regions.cfg and closes it. While it is open the mask world owns the output and the preview shows
// it; the deck chrome is hidden. One frame after start-up the saved regions are read (after_first_frame).
// Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/kit/show_later.h"
#include "mapping/projector_guides.h"
#include "mapping/region_editor.h"

namespace vxr {

class Control;
class RegionCompositor;
class Storage;
class StatusLine;

// The mask world as the region editor needs it: the compositor, and a place for the guides after it.
class MaskWorldPort {
public:
    virtual ~MaskWorldPort() = default;
    virtual RegionCompositor* compositor() = 0;  // null before the builders made it
    virtual void set_guides(MaskGuides* guides) = 0;  // drawn over the regions; null: none
};

// What the show does around the editor, as functions of the spine's concerns.
struct MaskEditorHost {
    std::function<Control*()> layer;                       // the chrome layer the editor lives on
    std::function<OutputXform()> output_to_screen;
    std::function<Vec2()> output_size;
    std::function<std::vector<std::string>()> clip_list;   // lane A's clips, in its order
    std::function<std::string()> clips_dir;
    std::function<std::vector<std::string>()> effect_names;
    std::function<void(bool open)> opened;                 // routing, preview, chrome, panels
    std::function<void(bool show)> deck_chrome;
    std::function<void()> state_changed;                   // the MSK cell
    std::function<bool(int index)> warp_region;            // WARP on a mask; true when its warp opened
};

class MaskEditor : public MaskEditorPort {
public:
    MaskEditor(MaskWorldPort& world, Storage& storage, std::string data_dir, MaskEditorHost host);
    ~MaskEditor() override;

    void build() override;
    void frame(double delta_sec) override;
    bool back() override;
    void enter() override;
    std::string nav_state() const override;
    // One frame after start-up: the saved regions.
    void after_first_frame();
    // Before the mask world goes: the editor closes and lets go of the compositor and the guides' place.
    void release_world();
    // After a region's warp edit: back into the editor, and its file saved.
    void return_from_warp();

    RegionEditor* editor() const { return _editor.get(); }
    const MaskGuides& guides() const { return _guides; }

private:
    Optional<MaskWorldPort> _world;  // cleared by release_world: the editor then does nothing
    Storage& _storage;
    std::string _data_dir;
    MaskEditorHost _host;
    Ref<RegionEditor> _editor;
    MaskGuides _guides;
};

}  // namespace vxr
