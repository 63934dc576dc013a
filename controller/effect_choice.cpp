/*
 * Keeps the chosen index inside the effect table and puts that effect on the stage, with
 * `set_effect` and `cycle_effect` both going through `restore` and then `apply_effect`.
 */
#include "controller/effect_choice.h"

#include <algorithm>

#include "controller/nav_text.h"
#include "controller/status_line.h"
#include "controller/text_case.h"
#include "platform/os/log.h"

namespace vxr {

void EffectChoice::restore(long long index) {
    // An empty table gives 0 here, and `current` then returns null. With 5 effects, 9 becomes 4
    // and -3 becomes 0.
    long long hi = std::max(0, count() - 1);
    _index = static_cast<int>(std::clamp<long long>(index, 0, hi));
}

const EffectSpec* EffectChoice::current() const {
    if (_index < 0 || _index >= count()) return nullptr;
    return &_effects[static_cast<std::size_t>(_index)];
}

void EffectChoice::set_effect(int index) {
    restore(index);
    apply_effect(true);
}

void EffectChoice::cycle_effect() {
    if (count() == 0) return;
    set_effect((_index + 1) % count());
}

void EffectChoice::apply_effect(bool announce) {
    const EffectSpec* fx = current();
    if (!fx) return;
    bool shader = _p.stage && _p.stage->apply_effect(*fx);
    // Stays false when the stage reports no working shader.
    _has_intensity = shader && !fx->shader.empty();
    _force_push = true;
    if (_p.show_effect) _p.show_effect(nav_value(fx->name));
    if (_p.after_apply) _p.after_apply();
    log_line("fx", "%s", fx->name.c_str());
    if (!announce) return;
    if (_p.mark_dirty) _p.mark_dirty();
    if (_p.status) _p.status->flash("EFFECT: " + upper_utf8(fx->name));
}

}  // namespace vxr
