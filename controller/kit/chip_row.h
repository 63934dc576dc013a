#pragma once
// The chip-row widget of the side panels (the MOD MATRIX recipes, the BEAT FLIP rows): a caption over one
// row of equal chips, and the highlight of the chosen chip. Main thread.
//
//   chip_row(kit, "Mode", {"Alternating", "Momentary"}, buttons, [&](int i) { pick(i); });
//   highlight_chips(buttons, current);
#include <functional>
#include <string>
#include <vector>

#include "controller/kit/panel_kit.h"

namespace vxr {

// Into the section being built, a caption (upper-cased, label font 15) over one row of equal
// chips 8 px apart (56 px high, font 22, upper-cased names); `buttons` is emptied and refilled with the
// chips. A chip press calls on_pick(index) unless the touch became a scroll. Registered for help as
// "section/caption".
void chip_row(PanelKit& kit, const std::string& caption, const std::vector<std::string>& names,
              std::vector<Button*>& buttons, std::function<void(int)> on_pick);
// The chip at `active` in accent green on a faint green box with a green border,
// every other chip plain again; null entries are skipped.
void highlight_chips(const std::vector<Button*>& buttons, int active);

}  // namespace vxr
