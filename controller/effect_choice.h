#pragma once
// EffectChoice: the current effect of the deck. It keeps the effect table (index = effect id), applies the
// chosen effect to the effect stage, relabels the FX cell, and tells the frame loop to push "intensity"
// again at the next frame. The table's contents (shaders, flags, parameters) come from the effect table;
// this concern only chooses among them. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "controller/show_ports.h"

namespace vxr {

class StatusLine;

struct EffectChoiceParts {
    EffectStagePort* stage = nullptr;
    StatusLine* status = nullptr;
    std::function<void()> mark_dirty;
    std::function<void(const std::string&)> show_effect;  // the FX cell's value
    std::function<void()> after_apply;                   // effect parameters, panel rows
};

class EffectChoice {
public:
    explicit EffectChoice(EffectChoiceParts parts) : _p(std::move(parts)) {}

    void set_table(std::vector<EffectSpec> table) { _effects = std::move(table); }
    const std::vector<EffectSpec>& table() const { return _effects; }
    int count() const { return static_cast<int>(_effects.size()); }

    // Clamped into the table; applied by start-up (no status then) or by set_effect.
    void restore(long long index);
    int index() const { return _index; }
    const EffectSpec* current() const;

    void set_effect(int index);
    void cycle_effect();
    // Puts the current effect on the stage. `announce`: the status line and the settings follow.
    void apply_effect(bool announce = true);

    // Whether the current effect takes "intensity" (every effect with a shader does).
    bool has_intensity() const { return _has_intensity; }
    // Set by apply: the next frame pushes "intensity" whatever its value.
    bool take_force_push() {
        bool f = _force_push;
        _force_push = false;
        return f;
    }

private:
    EffectChoiceParts _p;
    std::vector<EffectSpec> _effects;
    int _index = 0;
    bool _has_intensity = false;
    bool _force_push = false;
};

}  // namespace vxr
