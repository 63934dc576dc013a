#pragma once
// BeatFlip: the output picture answering the music. On every Nth trigger of the chosen kind (a sound
// onset, a kick, a hi-hat, or a beat of the clock's grid) one half of the picture is drawn over the other,
// reflected, turned by 180° or repeated; for a sixteenth note (momentary) or until the next counted trigger
// (alternating). The driving half and the treatment may take turns at every flip, and an auto-change steps
// treatment, axis and driving half every 2, 4 or 8 bars. The picture side is a material on the output warp
// (the beat_flip shader), whose four uniforms this module writes; the settings are [flip]. It also builds
// the BEAT FLIP section of the MODE panel. Main thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controller/kit/panel_kit.h"
#include "controller/kit/show_module.h"
#include "platform/scene/signal.h"

namespace vxr {

class BeatClock;
class Material;
class StatusLine;

enum class FlipMode { MOMENTARY, ALTERNATING };
enum class FlipAxis { HORIZONTAL, VERTICAL };
enum class FlipTrig { ONSET, GRID, KICK, HATS };
enum class FlipSource { LEFT, RIGHT, ALTERNATE };
enum class FlipTreatment { MIRROR, FLIP, ALTERNATE, REPEAT };

inline constexpr std::array<const char*, 2> FLIP_MODE_NAMES{"Momentary", "Alternating"};
inline constexpr std::array<const char*, 2> FLIP_AXIS_NAMES{"Horiz", "Vert"};
inline constexpr std::array<const char*, 4> FLIP_TRIG_NAMES{"Onset", "Grid", "Kick", "Hats"};
inline constexpr std::array<const char*, 3> FLIP_SOURCE_NAMES{"Left", "Right", "Alt"};
inline constexpr std::array<const char*, 4> FLIP_TREATMENT_NAMES{"Mirror", "Flip", "Alt", "Repeat"};
inline constexpr std::array<int, 4> FLIP_DIVS{1, 2, 4, 8};
inline constexpr std::array<const char*, 4> FLIP_DIV_NAMES{"1", "2", "4", "8"};
inline constexpr double FLIP_HOLD_BEATS = 0.25;
inline constexpr std::array<const char*, 4> FLIP_ROTATE_NAMES{"OFF", "2 BARS", "4 BARS", "8 BARS"};
inline constexpr std::array<int, 4> FLIP_ROTATE_BARS{0, 2, 4, 8};
inline constexpr std::array<FlipTreatment, 4> FLIP_ROTATE_CYCLE{FlipTreatment::MIRROR, FlipTreatment::FLIP,
                                                                FlipTreatment::REPEAT, FlipTreatment::ALTERNATE};
inline constexpr std::array<const char*, 4> FLIP_ROT_WHAT_NAMES{"TREAT", "T+AXIS", "T+SRC", "ALL"};

// Where the flip is drawn: the output warp, given the flip's material. The app implements it.
class FlipPicturePort {
public:
    virtual ~FlipPicturePort() = default;
    // A new material with the beat_flip shader, installed as the output warp's material.
    virtual std::shared_ptr<Material> install_flip_material() = 0;
    // Whether the flip is showing. While it is not, its shader passes the picture through untouched, so
    // the warp may draw without it; a hint for speed only, which a port may ignore.
    virtual void set_flip_active(bool) {}
};

class BeatFlip : public ShowModule {
public:
    BeatFlip(BeatClock& clock, StatusLine& status) : _clock(clock), _status(status) {}
    void set_picture(FlipPicturePort& picture) { _picture.fill(picture); }

    void apply_settings(const SettingsRecord& s) override;
    void collect_settings(SettingsRecord& s) const override;
    // A momentary flip ends when its time is up.
    void frame(double delta_sec) override;

    // Right after the output warp gets its source.
    void build_material();
    // The BEAT FLIP section of the panel `kit` is building.
    void build_section(PanelKit& kit);

    // The trigger signals.
    void trigger(FlipTrig src);
    void on_bar(int index);

    // The setters (each marks the settings; all but set_enabled clamp and refresh the section).
    void set_enabled(bool on);
    void set_div(int i);
    void set_mode(int m);
    void set_axis(int a);
    void set_source(int s);
    void set_treatment(int t);
    void set_trig(int t);
    void set_rotate(int i);
    void set_rot_what(int i);
    void cycle_axis() { set_axis((static_cast<int>(_axis) + 1) % 2); }
    void cycle_trig() { set_trig((static_cast<int>(_trig) + 1) % 4); }
    std::string axis_label() const;
    std::string trig_label() const;

    // State, for the panel and tests.
    bool enabled() const { return _enabled; }
    bool state() const { return _state; }
    int src_half() const { return _src_half; }
    FlipTreatment treatment_now() const { return _treat_now; }
    FlipAxis axis() const { return _axis; }
    FlipSource source() const { return _source; }
    FlipTreatment treatment() const { return _treatment; }
    const std::shared_ptr<Material>& material() const { return _mat; }
    // The section's controls: the six chip rows in order, then the axis and trigger buttons.
    const std::vector<std::vector<Button*>>& chip_rows() const { return _chips; }
    Button* axis_button() const { return _axis_btn; }
    Button* trig_button() const { return _trig_btn; }
    Toggle* enabled_toggle() const { return _toggle; }

    Signal<> settings_changed;

private:
    void _set_state(bool on);
    void _advance_source();
    void _advance_treatment();
    void _push_source();
    void _push_treatment();
    void _reset_source();
    void _reset_treatment();
    void _update_buttons();
    int _rotate_pos_of(FlipTreatment t) const;

    BeatClock& _clock;
    StatusLine& _status;
    Optional<FlipPicturePort> _picture;  // absent: turning the flip on refuses ("BEAT FLIP: NOT BUILT YET")

    // Saved in [flip].
    bool _enabled = false;
    int _div_index = 1;
    FlipMode _mode = FlipMode::ALTERNATING;
    FlipAxis _axis = FlipAxis::HORIZONTAL;
    FlipTrig _trig = FlipTrig::ONSET;
    FlipSource _source = FlipSource::LEFT;
    FlipTreatment _treatment = FlipTreatment::MIRROR;
    int _rotate = 0;
    int _rot_what = 0;
    // Run time only.
    int _count = 0;
    bool _state = false;
    double _hold_left = 0.0;  // seconds
    int _src_half = 0;
    FlipTreatment _treat_now = FlipTreatment::MIRROR;
    int _alt_tick = 0;
    int _rotate_bars = 0;
    int _rotate_pos = 0;
    std::shared_ptr<Material> _mat;
    std::vector<std::vector<Button*>> _chips;
    Button* _axis_btn = nullptr;
    Button* _trig_btn = nullptr;
    Toggle* _toggle = nullptr;
};

}  // namespace vxr
