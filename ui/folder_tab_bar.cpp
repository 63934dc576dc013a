/*
 * Turns a list of folder ids into a row of buttons and keeps track of which id is active. The ids
 * and the buttons are two parallel lists, rebuilt together and only when the id list differs from
 * the one last built. A press, a call from the owner or a new accent changes one piece of state
 * and then restyles the whole row from that state. Presses are always reported to listeners, and
 * so is a fallback to "all" when a rebuild has no button for the active folder.
 */
#include "ui/folder_tab_bar.h"

#include "engine/clip_library.h"
#include "platform/ui/text.h"

namespace vxr {

std::vector<std::string> LibraryFolders::folder_ids() const { return _library.folder_ids(); }

std::string LibraryFolders::folder_name(const std::string& id) const { return _library.get_folder(id).name; }

FolderTabBar::FolderTabBar(const FolderSource* library) : HBox(TAB_GAP), _library(library) {
    set_name("folder_tab_bar");
    set_mouse_filter(MouseFilter::IGNORE);
}

// The font is stored before the refresh because buttons take it only while they are being made.
void FolderTabBar::setup(std::shared_ptr<Font> font_label) {
    _font = std::move(font_label);
    refresh();
}

// Relies on _ids[i] naming the folder of _buttons[i]. Returns null for an id without a button,
// which refresh uses to notice that the active folder has gone.
Button* FolderTabBar::button_for(const std::string& id) const {
    for (std::size_t i = 0; i < _ids.size(); ++i)
        if (_ids[i] == id) return _buttons[i];
    return nullptr;
}

// Both tests are needed: set_active takes any id, so the active one may have no button, and then
// nothing in the row is marked.
bool FolderTabBar::is_marked(const std::string& id) const { return id == _active && button_for(id) != nullptr; }

void FolderTabBar::refresh() {
    std::vector<std::string> ids = _library ? _library->folder_ids() : std::vector<std::string>{};
    // The _built flag matters for an empty list: before the first build _ids is empty too, so
    // comparing alone would skip the build and the fallback to "all" below.
    if (_built && ids == _ids) return;
    _built = true;
    for (Button* b : _buttons) {
        // Freed at the end of the frame (a button's own press may have led here); out of the row now.
        b->hide();
        b->queue_free();
    }
    _buttons.clear();
    // Stored before anything is emitted, so a listener that calls refresh again with the folder
    // list unchanged returns at the comparison above instead of rebuilding inside this call.
    _ids = ids;
    for (const std::string& id : _ids) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: "dir:loops" is a chip, while "my dir:loops" is not.
        bool chip = id.rfind("dir:", 0) == 0;
        // A null _library is never reached here, because it gives an empty id list and the loop
        // does not run.
        std::string name = _library->folder_name(id);
        auto* b = make<Button>(chip ? cut_with_ellipsis(name, CHIP_CHARS) : name);
        if (_font) b->set_font(_font);
        b->set_font_size(FONT_SIZE);
        b->set_custom_minimum_size({chip ? CHIP_W : TAB_W, TAB_H});
        // The handler keeps its own copy of the id. The strings in _ids are replaced by the next
        // rebuild, while an old button lives on until the end of the frame.
        b->pressed.connect([this, id] { _pressed(id); });
        _buttons.push_back(b);
    }
    // The active folder can vanish in a rebuild, for example when its subfolder was removed. The
    // bar then falls back to "all" and tells listeners, so that the view showing the old folder
    // moves along with it. If the active folder still has a button, nothing is emitted.
    if (!button_for(_active)) {
        _active = "all";
        folder_selected.emit(_active);
    }
    _restyle();
}

// Emits nothing, unlike a press, so an owner can pass on a folder chosen elsewhere without its own
// folder_selected handler being called back.
void FolderTabBar::set_active(const std::string& folder_id) {
    if (folder_id == _active) return;
    _active = folder_id;
    _restyle();
}

// An unchanged accent returns early, so an owner may pass the colour on as often as it likes
// without restyling the buttons.
void FolderTabBar::set_accent(Color c) {
    if (c == _accent) return;
    _accent = c;
    _restyle();
}

// The new state is set and drawn before the signal goes out, so a listener that reads
// active_folder already sees the pressed id. A press on the tab that is already active skips the
// restyle but is still reported.
void FolderTabBar::_pressed(const std::string& id) {
    if (id != _active) {
        _active = id;
        _restyle();
    }
    folder_selected.emit(id);
}

// Gives every button a complete new look, so nothing of an earlier accent or active tab remains.
// It depends only on _active, _accent and the two parallel lists, and has to run after any of them
// changes.
void FolderTabBar::_restyle() {
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        ButtonLook l;
        bool on = _ids[i] == _active;
        StyleBox box = on ? StyleBox::flat(hue(_accent, 0.1f), _accent, 1, 0)
                          : StyleBox::flat(J6Palette::BLACK, hue(_accent, 0.16f), 1, 0);
        box.margin = {8, 6, 8, 6};
        // The same box serves every entry of the look, so between those entries only the text
        // colour can differ. On the active tab even that stays the accent.
        for (StyleBox& b : l.box) b = box;
        if (on) {
            for (Color& c : l.text) c = _accent;
        } else {
            l.text[0] = J6Palette::LABEL;
            l.text[1] = J6Palette::TEXT;
            l.text[2] = _accent;
            l.text[3] = J6Palette::LABEL;
        }
        _buttons[i]->set_look(l);
    }
}

}  // namespace vxr
