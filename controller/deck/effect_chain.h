#pragma once
// EffectChain: the deck's effect on the effect stage. It owns the table of sixteen effects (built at
// start-up before the settings, which clamp the stored effect to it), the current effect, the effects'
// own values (the saved ones primed from the settings file), the render quality of the stage, and the
// per-frame writes into the effect: "intensity" when it moved, the crowd values for the tracking effects.
// Choosing an effect puts its shader on the stage's one material, parks the leaving effect's own uniform
// values and gives back the arriving one's (so effects that share a uniform name never see each other's
// values), switches the history and slit-scan buffers as its flags say, writes the controller's values
// into its shader and makes the next frame push "intensity" whatever its value. Every effect is read
// from its description; no effect is named here.
// Does not: the effect panel's rows, the modulation (both hear `effect_applied`), the route (a new quality
// tells it through `stage_resized`). Main thread.
//
//   EffectChain fx(stage, status, output_size);
//   fx.build_table();  fx.apply_settings(record);  ...  fx.apply_effect();
//   a row moved: fx.set_value(fx.index(), param, v);
//   each frame: fx.push_intensity(intensity);  fx.push_crowd();
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "controller/kit/effect_table.h"
#include "controller/kit/show_module.h"
#include "controller/kit/show_ports.h"
#include "platform/scene/signal.h"

namespace vxr {

class StatusLine;
struct SettingsRecord;

// The tracked people for the crowd effects.
class CrowdSource {
public:
    virtual ~CrowdSource() = default;
    virtual int crowd_points(std::array<CrowdPoint, CROWD_POINTS>& points) const = 0;  // count filled
};

class EffectChain : public ShowModule {
public:
    static constexpr double INTENSITY_EPS = 0.004;  // relative

    // `output_size`: the output picture's size in pixels, for the crowd effects' "aspect".
    EffectChain(EffectStagePort& stage, StatusLine& status, Vec2 output_size)
        : _stage(stage), _status(status), _output_size(output_size) {}

    // Start-up step 3: the shared descriptions, or (tests) others with the same parameters.
    void build_table() { build_table(effect_descriptions()); }
    void build_table(EffectDescriptions descriptions);
    const EffectList& table() const { return _effects; }
    const EffectDescriptions& descriptions() const { return _descriptions; }
    int count() const { return static_cast<int>(_effects.size()); }

    // The effect index and the effects' saved values, and the quality, from the settings; nothing is
    // applied yet (start-up applies once the panels exist).
    void apply_settings(const SettingsRecord& s) override;
    void collect_settings(SettingsRecord& s) const override;

    int index() const { return _index; }
    const EffectEntry* current() const;
    const EffectDescription* current_description() const;
    EffectValues& values() { return _values; }
    const EffectValues& values() const { return _values; }

    // Clamped to the table, then applied; `cycle_effect`: the next, wrapping.
    void set_effect(int index);
    void cycle_effect();
    // `_apply_effect`: the current effect on the stage (also start-up step 17).
    void apply_effect();
    // The current effect's own values into its shader.
    void apply_effect_params();

    // Frame step 6: "intensity" into the effect when it moved by more than INTENSITY_EPS since the last
    // push, or at once after an effect change; never into Off. True when it wrote.
    bool push_intensity(double intensity);
    double last_intensity() const { return _last_intensity; }
    bool has_intensity() const { return _has_intensity; }
    // Frame step 7: while the effect is Crowd, HUD or HUD Rings, the tracked people (none until the
    // tracker says otherwise) and the picture's aspect.
    void push_crowd();
    void set_crowd(CrowdSource& crowd) { _crowd.fill(crowd); }

    // The effect stage's size (`apply_quality`), and the choice.
    Quality quality() const { return _quality; }
    void set_quality(Quality q);  // applies, marks the settings
    void apply_quality();

    // The effect panel's writes. `write_uniform` writes only while `effect` is current and the stage has a
    // material (a row left over from another effect can never reach this one's shader). `write_shader_uniform`
    // is the shader sliders' write into whatever effect is on.
    void write_uniform(int effect, const std::string& name, const UniformValue& value);
    void write_shader_uniform(const std::string& name, float value);
    // The value the effect's shader holds for a uniform now (its own, else the shader's default), for the
    // shader sliders to open at; `fallback` without a material or a value.
    float present_uniform(const std::string& name, float fallback) const;
    void mark_dirty() { settings_changed.emit(); }
    // A kept value of `effect` from its row: clamped to its range (a choice to its names), stored,
    // written into its uniform while `effect` is current (a slice-ring value into the stage's slice ring
    // then), the settings marked when the value is saved, and a choice's message on the status line. Not
    // finite, or not a kept parameter: nothing.
    void set_value(int effect, int param, double value);
    void set_value(int effect, std::string_view key, double value);
    // The glyph text; every uniform of the effect again while it is current. Never saved.
    void set_text(int effect, std::string text);

    // Before every apply, with the index on the stage (-1 before the first): the material still holds the
    // leaving effect's values, about to be parked (the modulation puts its parameters back first).
    Signal<int> effect_leaving;
    // After every apply, with the new index: the FX panel's rows, the modulation.
    Signal<int> effect_applied;
    Signal<Quality> quality_changed;
    Signal<std::string> effect_shown;  // the FX cell's value, as an effect is applied
    Signal<> stage_resized;            // the route must follow the stage's new size
    Signal<> settings_changed;

private:
    void flash(const std::string& text);
    // A kept value as a number (a choice's index).
    double value_of(int effect, int param) const;
    void push_slices(const EffectParam& p, double value);

    EffectStagePort& _stage;
    StatusLine& _status;
    Vec2 _output_size;
    Optional<CrowdSource> _crowd;  // absent (no tracking): no people
    EffectDescriptions _descriptions;
    EffectList _effects;  // the descriptions' entries, for the stage's readers
    EffectValues _values;
    EffectUniformStore _stores;
    int _index = EFFECT_OFF;
    int _on_stage = -1;  // the effect whose own values the material holds; -1 before the first apply
    bool _has_intensity = false;
    double _last_intensity = -1.0;  // -1: push at the next frame
    Quality _quality = Quality::FULL;
};

}  // namespace vxr
