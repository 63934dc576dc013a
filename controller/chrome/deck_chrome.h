#pragma once
// DeckChrome: the one owner of the deck chrome's visibility and opacity (the navigation bar and its
// background strip, the status bar, the input meter, the intensity fader and its label). An editor
// opening fades it out and then makes it invisible, so it takes no touches; closing makes it visible and
// fades it back to full opacity, wherever an earlier fade had left it. A fade the other way replaces a
// running one from the opacities reached; one the same way lets it run on. Main thread; frame() once a
// frame.
//
//   chrome.set_parts({nav_bg, nav_row, status_bar, meter, fader, fader_label});
//   chrome.fade(false);   // an editor opened
#include <utility>
#include <vector>

#include "platform/scene/node.h"
#include "platform/ui/control.h"

namespace vxr {

class DeckChrome {
public:
    // The objects it owns; a null one is left out, and one freed later is skipped.
    void set_parts(const std::vector<Control*>& parts);
    // Faded in (`show`) or out over `CHROME_FADE`.
    void fade(bool show);
    void frame(double delta_sec);

    bool fading() const { return _running; }
    // Shown and at full opacity, or hidden, with no fade running; false while none is built.
    bool settled_shown() const;
    std::vector<Control*> parts() const;

private:
    std::vector<Ref<Control>> _parts;
    bool _running = false;
    bool _show = true;
    double _t = 0;
    std::vector<std::pair<Ref<Control>, float>> _from;
};

}  // namespace vxr
