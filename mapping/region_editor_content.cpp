// What each mask shows: VIDEO (the clip picker and the mask's own list), NEXT, FX, DECK/LOCAL, the
// decoder cap, FIT, WARP, and the SETS panel.
#include <algorithm>
#include <filesystem>

#include "engine/region_compositor.h"
#include "mapping/region_editor.h"
#include "platform/ui/text.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

// Turns taps on the editor's buttons into calls on the compositor, and reports the outcome in the
// hint line. Most actions work on the mask at _selected, where -1 means none; NEXT without a
// selection steps every mask instead. The picker's rows and _picker_paths are filled together, and
// a pick finds its path through the row number, so both must keep the same order. The sets panel
// goes through set_count_of, save_set and load_set, and asks first when masks or a stored set
// would be replaced.
std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string upper(const std::string& s) { return utf8_upper(s); }

}  // namespace

void RegionEditor::_on_video() {
    if (_selected < 0 || !comp) return _set_hint("SELECT A MASK FIRST, THEN TAP VIDEO");
    // Both panels are laid out in the middle of the same area, so opening one hides the other.
    _sets->hide();
    _fill_picker();
    _picker->show();
    queue_layout();
    _set_hint("TAP CLIPS TO LIST THEM \u00B7 NEXT STEPS THROUGH \u00B7 TAP A LISTED ONE TO REMOVE IT");
}

// Builds all rows anew, because one pick can change the number or mark on several of them. It uses
// _selected and comp without testing them; both callers have done so.
void RegionEditor::_fill_picker() {
    // A row may be the one whose press runs this: it goes at the end of the frame.
    for (Control* c : _picker_rows->child_controls()) {
        // queue_free leaves the old row in place for the rest of the frame, so it is hidden now to
        // keep it from showing beside the new ones.
        c->hide();
        c->queue_free();
    }
    _picker_paths.clear();
    auto row = [this](const std::string& text, int index) {
        auto* b = _picker_rows->make<Button>(upper(text));
        b->set_font_size(20);
        b->set_custom_minimum_size({580, 68});
        b->set_text_align(HAlign::LEFT);
        b->set_focus_mode(FocusMode::NONE);
        // The row captures its number by value, not its path; _pick looks the path up when the
        // press comes.
        b->pressed.connect([this, index] { _pick(index); });
    };
    row("FOLLOW DECK (LIVE \u00B7 ALL MODES)", 0);
    // Without a provider the deck row stands alone and _picker_paths stays empty, so no other
    // number can lead to a path.
    if (!clip_list_provider) return;
    const std::vector<std::string> list = comp->get_clip_list(_selected);
    const std::string current = comp->get_clip(_selected);
    int i = 0;
    for (const std::string& path : clip_list_provider()) {
        std::string text = file_name(path);
        // The prefix is the one-based place in the mask's list. The loop does not stop at a match,
        // so a clip listed first and third reads "[3] [1] name".
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k] == path) text = "[" + std::to_string(k + 1) + "] " + text;
        if (path == current) text = "\u25BA " + text;
        _picker_paths.push_back(path);
        // Row 0 is the deck, so the path at index 0 gets row 1, and _pick takes the 1 off again.
        row(text, ++i);
    }
}

// Row 0 clears the mask's own clip and closes the picker. Any other row adds or removes its clip
// and leaves the picker open, so several clips can be tapped one after another.
void RegionEditor::_pick(int index) {
    if (_selected < 0 || !comp) return _picker->hide();
    if (index == 0) {
        comp->set_clip(_selected, "");
        _set_hint("MASK FOLLOWS THE DECK (AUTO-SEQUENCE)");
        return _picker->hide();
    }
    if (index - 1 >= static_cast<int>(_picker_paths.size())) return;
    const std::string path = _picker_paths[static_cast<std::size_t>(index - 1)];
    std::vector<std::string> list = comp->get_clip_list(_selected);
    const bool listed = std::find(list.begin(), list.end(), path) != list.end();
    // A mask can have a current clip while its list is empty. Tapping that clip counts as taking
    // it away, so it is cleared below rather than added to the list.
    if (listed || (list.empty() && comp->get_clip(_selected) == path)) {
        if (list.empty()) {
            comp->set_clip(_selected, "");
        } else {
            comp->remove_from_list(_selected, path);
        }
        // Read back after the removal, so the hint tells what the compositor really holds.
        const int left = static_cast<int>(comp->get_clip_list(_selected).size());
        _set_hint(left > 0 ? "REMOVED \u00B7 " + std::to_string(left) + " IN THE LIST"
                           : "LIST EMPTY \u2014 MASK FOLLOWS THE DECK");
    } else if (comp->add_to_list(_selected, path)) {
        const int n = static_cast<int>(comp->get_clip_list(_selected).size());
        _set_hint(n == 1 ? "MASK PLAYS " + upper(file_name(path))
                         : std::to_string(n) + " CLIPS IN THE LIST \u00B7 NEXT STEPS THROUGH THEM");
    }
    // Runs after a refused add too. In that case no hint was set here, and the one already showing
    // stays.
    _fill_picker();
}

// With two or more listed clips the compositor steps through the list; otherwise the mask moves to
// the next clip of the folder. A mask without a clip of its own gives false, which _on_next
// reports as following the deck. comp must not be null.
bool RegionEditor::_step_one(int i) {
    if (comp->get_clip_list(i).size() >= 2) return comp->step_clip(i, 1);
    const std::string cur = comp->get_clip(i);
    if (cur.empty() || !clip_list_provider) return false;
    const std::vector<std::string> all = clip_list_provider();
    if (all.empty()) return false;
    int at = -1;
    for (std::size_t k = 0; k < all.size(); ++k) {
        // Compares file names only, so a clip stored under another folder path is still found. Of
        // two clips with the same name the first one counts.
        if (file_name(all[k]) == file_name(cur)) {
            at = static_cast<int>(k);
            break;
        }
    }
    // If the clip was not found, at is still -1 and the step lands on index 0. With 5 clips, index
    // 4 wraps to (4 + 1) % 5 = 0.
    return comp->set_clip(i, all[static_cast<std::size_t>((at + 1) % static_cast<int>(all.size()))]);
}

void RegionEditor::_on_next() {
    if (!comp) return;
    // Refused before any clip is touched, so the masks' own positions do not move while the deck
    // covers them.
    if (comp->follow_deck_all()) return _set_hint("MASKS ARE SHOWING THE DECK \u2014 SWITCH TO LOCAL FIRST");
    if (_selected >= 0) {
        if (!_step_one(_selected)) return _set_hint("THIS MASK FOLLOWS THE DECK \u2014 GIVE IT A CLIP IN VIDEO");
        const std::vector<std::string> list = comp->get_clip_list(_selected);
        const std::string name = upper(file_name(comp->get_clip(_selected)));
        // get_clip_pos counts from 0, so position 2 in a list of 5 reads CLIP 3 OF 5.
        if (list.size() >= 2) {
            _set_hint("CLIP " + std::to_string(comp->get_clip_pos(_selected) + 1) + " OF " +
                      std::to_string(list.size()) + " \u00B7 " + name);
        } else {
            _set_hint("NEXT IN THE FOLDER \u00B7 " + name);
        }
        return;
    }
    // With no selection every mask is tried, and only those that did step are counted.
    int s = 0;
    for (int i = 0; i < comp->region_count(); ++i) s += _step_one(i) ? 1 : 0;
    _set_hint(s > 0 ? std::to_string(s) + " MASK" + (s == 1 ? "" : "S") + " STEPPED"
                    : "NO MASK HAS ITS OWN CLIP \u2014 GIVE ONE A CLIP IN VIDEO");
}

void RegionEditor::_on_fx() {
    if (!comp || _selected < 0 || effect_names.empty()) return;
    const int n = static_cast<int>(effect_names.size());
    // The remainder also brings a stale index back into the table: with 4 effects, 3 goes to 0 and
    // 9 goes to (9 + 1) % 4 = 2.
    comp->set_effect(_selected, (comp->get_effect(_selected) + 1) % n);
    _renew_fx_label();
}

void RegionEditor::_renew_fx_label() {
    Button* b = button("FX");
    if (!b) return;
    if (!comp || _selected < 0 || effect_names.empty()) return b->set_text("FX");
    const int e = comp->get_effect(_selected);
    // An index the effect table no longer has (a file from a build with more effects) shows its number.
    const std::string name = e >= 0 && e < static_cast<int>(effect_names.size())
                                 ? effect_names[static_cast<std::size_t>(e)]
                                 : "#" + std::to_string(e);
    b->set_text("FX " + upper(name));
}

void RegionEditor::_on_deck() {
    if (!comp) return;
    comp->set_follow_deck_all(!comp->follow_deck_all());
    _renew_looks();
    _set_hint(comp->follow_deck_all() ? "ALL MASKS SHOW THE DECK \u2014 THEIR OWN CLIPS ARE KEPT"
                                      : "EACH MASK SHOWS ITS OWN CLIP");
}

void RegionEditor::_on_decoder_limit(int limit) {
    _set_hint("MAX " + std::to_string(limit) + " MASK VIDEOS AT ONCE (PERF CAP) \u2014 FREE ONE FIRST");
}

void RegionEditor::_on_fit() {
    if (!comp || !_need_selection("FIT")) return;
    const int n = static_cast<int>(comp->get_points(_selected).size());
    if (n != 3 && n != 4) {
        return _set_hint("FIT NEEDS A MASK WITH 3 OR 4 POINTS (THIS ONE HAS " + std::to_string(n) + ")");
    }
    // Runs at once or only after the dialog is answered, so it tests comp and the selection again.
    // n is a copy from the time of the tap and only chooses the hint.
    auto fit = [this, n] {
        if (!comp || _selected < 0 || !comp->fit_warp_to_mask(_selected)) return;
        _set_hint(n == 4 ? "WARP FITTED TO THE 4 CORNERS \u2014 CHECKER SHOWS IT ON THE OBJECT"
                         : "WARP FITTED TO THE TRIANGLE (FLAT \u2014 NO PERSPECTIVE FROM 3 POINTS)");
    };
    // The fit replaces the warp, so only a warp that is not plain needs the question.
    if (comp->warp_is_plain(_selected)) return fit();
    // Stays true from here until the dialog reports either answer; both handlers must clear it, or
    // the editor would go on believing a dialog is open.
    _dialog_open = true;
    J6Dialog* d = J6Dialog::confirm(this, "FIT WARP", "REPLACE THIS MASK'S WARP WITH ONE FROM ITS CORNERS?", "FIT", fit);
    d->confirmed.connect([this] { _dialog_open = false; });
    d->cancelled.connect([this] { _dialog_open = false; });
}

void RegionEditor::_on_warp() {
    if (!comp || !_need_selection("WARP")) return;
    warp_region_requested.emit(_selected);
}

void RegionEditor::_on_sets() {
    if (_sets->is_visible()) return _sets->hide();
    _picker->hide();
    // set_count_of opens the set's file on each call, so the captions match the files whenever the
    // panel opens.
    _renew_sets_rows();
    _sets->show();
    queue_layout();
}

void RegionEditor::_renew_sets_rows() {
    for (int n = 1; n <= static_cast<int>(_set_labels.size()); ++n) {
        // -1 means there is no loadable set and reads EMPTY, while a stored set with a count of 0
        // reads 0 MASKS.
        const int c = set_count_of(n);
        _set_labels[static_cast<std::size_t>(n - 1)]->set_text(
            "SET " + std::to_string(n) + " \u00B7 " +
            (c < 0 ? std::string("EMPTY") : std::to_string(c) + " MASK" + (c == 1 ? "" : "S")));
    }
}

void RegionEditor::_on_set_save(int n) {
    if (!comp || comp->region_count() == 0) return _set_hint("NO MASKS TO SAVE");
    // Only a missing set is written without a question; one that holds 0 masks still counts as
    // taken.
    if (set_count_of(n) < 0) {
        save_set(n);
        return;
    }
    _dialog_open = true;
    J6Dialog* d = J6Dialog::confirm(this, "OVERWRITE SET " + std::to_string(n),
                                    "SET " + std::to_string(n) + " ALREADY HOLDS A MAPPING. REPLACE IT WITH THE " +
                                        std::to_string(comp->region_count()) + " MASKS ON SCREEN?",
                                    "OVERWRITE", [this, n] { save_set(n); }, J6Dialog::J6_RED);
    d->confirmed.connect([this] { _dialog_open = false; });
    d->cancelled.connect([this] { _dialog_open = false; });
}

void RegionEditor::_on_set_load(int n) {
    if (set_count_of(n) < 0) return _set_hint("SET " + std::to_string(n) + " IS EMPTY");
    // With no masks on screen nothing can be lost, so the set is loaded straight away. load_set
    // does its own test for a missing compositor.
    if (!comp || comp->region_count() == 0) {
        load_set(n);
        return;
    }
    _dialog_open = true;
    J6Dialog* d = J6Dialog::confirm(this, "LOAD SET " + std::to_string(n),
                                    "REPLACE THE " + std::to_string(comp->region_count()) + " MASKS ON SCREEN WITH SET " +
                                        std::to_string(n) + "? SAVE THEM TO A SET FIRST IF YOU WANT THEM BACK.",
                                    "LOAD", [this, n] { load_set(n); }, J6Dialog::J6_RED);
    d->confirmed.connect([this] { _dialog_open = false; });
    d->cancelled.connect([this] { _dialog_open = false; });
}

}  // namespace vxr
