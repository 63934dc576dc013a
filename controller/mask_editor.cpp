/*
 * Puts a RegionEditor on the host's layer and links it to the mask world's compositor and the
 * host's callbacks. build() makes the editor and lends _guides to the world; the other calls reach
 * the editor through _editor and do nothing when it is absent. release_world() has to run while
 * the mask world still exists, because it takes the guides pointer back from it.
 */
#include "controller/mask_editor.h"

#include "engine/region_compositor.h"
#include "platform/ui/control.h"

namespace vxr {

MaskEditor::MaskEditor(MaskWorldPort& world, Storage& storage, std::string data_dir, MaskEditorHost host)
    : _world(world), _storage(storage), _data_dir(std::move(data_dir)), _host(std::move(host)) {}

// The world is released first so that it no longer points at _guides, a member of this object. The
// editor then leaves its parent, as its signal handlers capture this.
MaskEditor::~MaskEditor() {
    release_world();
    if (RegionEditor* e = _editor.get()) {
        if (e->parent()) e->parent()->remove_child(e);
    }
}

void MaskEditor::release_world() {
    // A second call ends here, so the destructor may follow an explicit release.
    if (!_world.present()) return;
    _world->set_guides(nullptr);
    _guides.editor = nullptr;
    if (RegionEditor* e = _editor.get()) {
        if (e->active) e->set_active(false);
        e->comp = nullptr;
    }
    // Cleared last: the handlers connected in build() look the compositor up through _world.
    _world.clear();
}

void MaskEditor::build() {
    Control* layer = _host.layer ? _host.layer() : nullptr;
    RegionCompositor* comp = _world.present() ? _world->compositor() : nullptr;
    // Without a layer or a compositor no editor is made and the world gets no guides.
    if (!layer || !comp) return;
    auto* e = layer->make<RegionEditor>();
    _editor = e;
    e->storage = &_storage;
    e->xform_provider = _host.output_to_screen;
    e->output_size_provider = _host.output_size;
    e->clip_list_provider = _host.clip_list;
    e->setup(comp, _host.effect_names ? _host.effect_names() : std::vector<std::string>{},
             _host.clips_dir ? _host.clips_dir() : std::string(), _data_dir + "/regions.cfg", _data_dir + "/mask_sets");
    e->closed.connect([this] {
        if (RegionCompositor* c = _world.present() ? _world->compositor() : nullptr) c->set_checker(false);
        if (_host.opened) _host.opened(false);
    });
    e->deck_chrome.connect([this](bool show) {
        if (_host.deck_chrome) _host.deck_chrome(show);
    });
    e->state_changed.connect([this] {
        if (_host.state_changed) _host.state_changed();
    });
    e->warp_region_requested.connect([this, e](int i) {
        // The region editor steps aside while that mask's warp is edited; it comes back when the warp closes.
        if (_host.warp_region && _host.warp_region(i)) e->set_active(false);
    });
    _guides.editor = e;
    _world->set_guides(&_guides);
}

void MaskEditor::frame(double) { _guides.frame(); }

void MaskEditor::after_first_frame() {
    if (RegionEditor* e = _editor.get()) {
        if (_host.clips_dir) e->clips_dir = _host.clips_dir();
        e->load_saved();
    }
}

void MaskEditor::enter() {
    RegionEditor* e = _editor.get();
    // comp is null after release_world(), so the editor cannot be opened again without a
    // compositor.
    if (!e || e->active || !e->comp) return;
    if (_host.clips_dir) e->clips_dir = _host.clips_dir();
    if (_host.opened) _host.opened(true);
    e->set_active(true);
}

// Unlike enter(), this neither calls the host's opened nor reads the clips folder again.
void MaskEditor::return_from_warp() {
    RegionEditor* e = _editor.get();
    if (!e) return;
    e->set_active(true);
    e->save_now();
}

bool MaskEditor::back() {
    RegionEditor* e = _editor.get();
    // False tells the caller that Back was not used here.
    if (!e || !e->active) return false;
    e->handle_back();
    return true;
}

std::string MaskEditor::nav_state() const {
    RegionEditor* e = _editor.get();
    return e ? e->nav_state() : std::string();
}

}  // namespace vxr
