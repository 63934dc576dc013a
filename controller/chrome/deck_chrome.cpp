/*
 * Fades a group of controls together, each from its own current opacity towards a shared target.
 * fade() records the starting opacities and resets the clock; frame() moves them and ends the
 * fade. Controls are held by Ref and checked at each use, so one freed during a fade is skipped.
 */
#include "controller/chrome/deck_chrome.h"

#include <algorithm>

#include "controller/kit/vocab.h"

namespace vxr {

void DeckChrome::set_parts(const std::vector<Control*>& parts) {
    _parts.clear();
    for (Control* c : parts)
        if (c) _parts.emplace_back(c);
}

std::vector<Control*> DeckChrome::parts() const {
    std::vector<Control*> out;
    for (const Ref<Control>& r : _parts)
        if (Control* c = r.get()) out.push_back(c);
    return out;
}

void DeckChrome::fade(bool show) {
    const std::vector<Control*> live = parts();
    if (live.empty()) return;
    // A fade already on its way there runs on: starting it again would only keep the chrome up longer.
    if (_running && _show == show) return;
    // A fade out with no part visible has nothing to do; one visible part is enough to start it.
    if (!_running && !show && std::none_of(live.begin(), live.end(), [](Control* c) { return c->is_visible(); }))
        return;
    _from.clear();
    for (Control* c : live) {
        // Visibility comes first, or the rising opacity would not be seen.
        if (show) c->set_visible(true);
        _from.emplace_back(c, c->opacity());
    }
    _running = true;
    _show = show;
    _t = 0;
}

void DeckChrome::frame(double delta_sec) {
    if (!_running) return;
    _t += delta_sec;
    // Capped at 1 so that a long last frame lands exactly on the target. Fading in from 0.4, k =
    // 0.5 gives 0.7.
    const float k = static_cast<float>(std::min(1.0, _t / CHROME_FADE));
    const float to = _show ? 1.0f : 0.0f;
    for (auto& [ref, from] : _from)
        if (Control* c = ref.get()) c->set_opacity(from + (to - from) * k);
    if (k < 1.0f) return;
    _running = false;
    // Hidden chrome takes no touches.
    if (!_show)
        for (auto& [ref, from] : _from)
            if (Control* c = ref.get()) c->set_visible(false);
    _from.clear();
}

bool DeckChrome::settled_shown() const {
    const std::vector<Control*> live = parts();
    if (live.empty() || _running) return false;
    return std::all_of(live.begin(), live.end(), [](Control* c) { return c->is_visible() && c->opacity() >= 1.0f; });
}

}  // namespace vxr
