#pragma once
// FolderTabBar: the clip library's folder tabs in the clip grid's header: one button per folder, in the
// library's order, the folder shown marked in the lane accent. A view only: it reads the folder list and
// names from a FolderSource (LibraryFolders over the clip library, or a fake in tests), reports presses by
// `folder_selected`, and changes nothing itself. "all", "live" and "parked" are TAB_W-wide tabs; each
// "dir:" subfolder is a CHIP_W-wide chip whose name, when longer than CHIP_CHARS characters (counted in
// code points), shows its first CHIP_CHARS - 1 and "…". Buttons widen to their text when it needs more.
// The bar itself takes no input: presses between its buttons reach the control beneath.
//
//   LibraryFolders folders(library);         // outlives the bar
//   auto* tabs = header->make<FolderTabBar>(&folders);
//   tabs->setup(label_font);                 // builds the first buttons
//   tabs->folder_selected.connect([&](const std::string& id) { grid->set_folder(id); });
//   library.library_ready.connect([&] { tabs->refresh(); });
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "ui/j6_palette.h"

namespace vxr {

// What the bar reads of the clip library.
class FolderSource {
public:
    virtual ~FolderSource() = default;
    // "all", "live", "parked", then the "dir:" ids sorted by subfolder name.
    virtual std::vector<std::string> folder_ids() const = 0;
    // "ALL", "LIVE", "PARKED", or the subfolder's name as stored.
    virtual std::string folder_name(const std::string& id) const = 0;
};

class ClipLibrary;

// The clip library as the bar reads it: its folder list, and each folder's name. The library outlives it.
class LibraryFolders : public FolderSource {
public:
    explicit LibraryFolders(const ClipLibrary& library) : _library(library) {}
    std::vector<std::string> folder_ids() const override;
    std::string folder_name(const std::string& id) const override;

private:
    const ClipLibrary& _library;
};

class FolderTabBar : public HBox {
public:
    static constexpr float TAB_W = 128;  // px
    static constexpr float TAB_H = 48;   // px
    static constexpr float TAB_GAP = 8;  // px
    static constexpr float CHIP_W = 96;  // px
    static constexpr std::size_t CHIP_CHARS = 12;
    static constexpr int FONT_SIZE = 16;  // px

    explicit FolderTabBar(const FolderSource* library);

    void setup(std::shared_ptr<Font> font_label);
    void refresh();
    void set_active(const std::string& folder_id);
    void set_accent(Color c);
    const std::string& active_folder() const { return _active; }

    Signal<std::string> folder_selected;

    // For owners and tests: the buttons in order, and the ids they stand for.
    const std::vector<Button*>& buttons() const { return _buttons; }
    const std::vector<std::string>& built_ids() const { return _ids; }
    Button* button_for(const std::string& id) const;
    bool is_marked(const std::string& id) const;  // drawn as the active one

private:
    void _restyle();
    void _pressed(const std::string& id);

    const FolderSource* _library;
    std::shared_ptr<Font> _font;
    Color _accent = J6Palette::GREEN;
    std::string _active = "all";
    std::vector<std::string> _ids;
    std::vector<Button*> _buttons;
    bool _built = false;
};

}  // namespace vxr
