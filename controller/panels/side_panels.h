#pragma once
// The three side panels as far as their concerns have landed: MODE (the switching-mode rows, the sound
// input's level and settings, the read-outs the frame loop refreshes, HELP, and ABOUT last), FX (one row per effect,
// the current one highlighted, and the effect settings with the stage's render quality) and LIB (the clip
// sources: the grid, the clips folder, imports, the demo clips, the browser screens, rescan; OUTPUT with
// the presentation display's, the idle screen's, the LED panel's and the recording's rows; VIDEO LINK; the
// image mask). Later concerns add their sections through the `extra_*` functions, called while
// their panel is being built. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "controller/deck/effect_chain.h"
#include "controller/kit/panel_kit.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/vocab.h"

namespace vxr {

class AudioInput;
class AudioScope;
class GlobalBus;

// What the LED panel's and video link's refusing rows show: their settings' sections as read, handed over
// as they are while their concerns are absent.
struct OutputRowValues {
    DdpSettings ddp;
    LinkSettings link;
};

struct SidePanelActions {
    std::function<void()> rescan;
    std::function<void()> load_demo_clips;
    std::function<void()> toggle_clip_grid;
    // SOURCES & LIBRARY: imports, the more-clips page and the browser screens. `toggle_local_browser`
    // empty: no "Local Files…" row (a machine with the storage component imports through its picker).
    // The clips-folder row: the system's folder picker, and the folder's label it shows.
    std::function<void()> pick_folder;
    std::string clips_folder_label = "APP STORAGE";
    std::function<void()> import_clips;
    std::function<void()> import_pack;
    std::function<void()> open_more_clips;
    std::function<void()> toggle_local_browser;
    std::function<void()> toggle_rec_browser;
    std::function<void()> toggle_clip_browser;
    std::function<void()> toggle_drive_browser;
    // OUTPUT: the "Idle screen" toggle and the value it opens at; empty: no such row.
    std::function<void(bool)> set_idle_screen;
    bool idle_screen = true;
    // The outputs' rows, each built by its concern into the section just opened: OUTPUT's display rows
    // ("Display", "Mirror fill", "Flip UI 180") and the recording's ("Rec segment", "Rec audio"), both
    // required; the LED panel's rows and the VIDEO LINK section's rows (`link_rows` also gets the section's
    // column, for its peer list). While the LED panel or the link is absent its hook stays unset and its
    // rows show `outputs`; every press or change on them is put back and named to `refuse_output` ("LED
    // PANEL", "VIDEO LINK"), except "Life rule: —", which does nothing without a Life source.
    std::function<void(PanelKit&)> display_rows;
    std::function<void(PanelKit&)> led_rows;
    std::function<void(PanelKit&)> rec_rows;
    std::function<void(PanelKit&, VBox& section)> link_rows;
    std::function<void(const std::string& feature)> refuse_output;
    OutputRowValues outputs;
    // The MODE panel's TRACKING section's rows, opened after MOD MATRIX and before BEAT FLIP; unset: no
    // such section.
    std::function<void(PanelKit&)> tracking_rows;
    // The MODE panel: a switching-mode row pressed; the settings' save after a sound input row moved.
    // Every action must be set: building with one missing stops the start-up.
    std::function<void(int)> set_mode;
    std::function<void()> mark_dirty;
    // The MODE SETTINGS sliders (for the run only) and the values they open at.
    std::function<void(double)> set_lfo_sec_per_clip;
    std::function<void(double)> set_random_interval_sec;
    double lfo_sec_per_clip = 0.5;
    double random_interval_sec = 1.0;
    // The MODE SETTINGS rows of the audio switch ("Audio-switch on", the band row).
    std::function<void()> audio_switch_rows;
    // The rows of the MODE panel's LANE B section (lane B's and the crossfader's); empty: no such section.
    std::function<void()> lane_b_rows;
    // The LIB panel's image-mask rows, built only when both are set (the editors' host keeps them), with
    // the invert toggle and the opacity slider beside them (built when their setters are set) and the
    // values they open at.
    std::function<void()> toggle_mask_browser;
    std::function<void()> cycle_mask_fit;
    std::function<void(bool)> set_mask_invert;
    std::function<void(double)> set_mask_opacity;
    bool mask_invert = false;
    double mask_opacity = 1.0;
    // The BEAT FLIP section, built by its concern after MOD MATRIX; unset: the panel has no such section.
    std::function<void()> build_flip_section;
    // The modulation's rows, each into its section just opened: MOD MATRIX after its two read-outs, and
    // AUDIO SPEED.
    std::function<void(PanelKit&)> mod_matrix_rows;
    std::function<void(PanelKit&)> audio_speed_rows;
    // The HELP section's "Help mode" toggle and "Show the welcome tour" row; unset: no HELP section.
    std::function<void(bool)> set_help_mode;
    std::function<void()> show_tour;
    // The ABOUT section's rows, into the section just opened after HELP; unset: no ABOUT section.
    std::function<void(PanelKit&)> about_rows;
};

class SidePanels {
public:
    // `bus`: the input level scope listens to it.
    SidePanels(PanelKit& kit, EffectChain& effects, AudioInput& audio, GlobalBus& bus)
        : _kit(kit), _fx(effects), _audio(audio), _bus(bus) {}

    // Each on `layer`.
    void build_mode_panel(Control* layer, SwitchMode mode, const SidePanelActions& a);
    void build_fx_panel(Control* layer, const SidePanelActions& a);
    void build_params_panel(Control* layer, const SidePanelActions& a);

    SidePanel* mode_panel() const { return _mode; }
    SidePanel* fx_panel() const { return _fx_panel; }
    SidePanel* lib_panel() const { return _lib; }
    // The image-mask rows ("Mask img: none\u2026", "Mask fit: %s"); null when they were not built.
    Button* mask_img_button() const { return _btn_mask_img; }
    Button* mask_fit_button() const { return _btn_mask_fit; }
    Toggle* mask_invert_toggle() const { return _mask_invert; }
    SliderRow* mask_opacity_slider() const { return _mask_opacity; }
    // "CLIPS FOLDER: %s…" with the folder's label.
    void set_clips_folder_label(const std::string& label);
    Button* clips_folder_row() const { return _clips_folder; }
    // The OUTPUT and VIDEO LINK rows that other concerns relabel; null when they were not built.
    Button* ddp_ip_button() const { return _btn_ddp_ip; }
    Button* life_rule_button() const { return _btn_life_rule; }
    Button* link_role_button() const { return _btn_link_role; }
    VBox* link_peer_box() const { return _link_peer_vbox; }

    // Frame step 4, every 6th frame while the MODE panel is shown: the read-outs that exist.
    void refresh_readouts(double intensity, const GlobalBus* bus);
    Label* intensity_out() const { return _intensity_out; }
    Label* sources() const { return _sources; }

    // Every mode row upper-cased, the current one active.
    void update_mode_buttons(SwitchMode mode);
    const std::vector<Button*>& mode_buttons() const { return _mode_buttons; }
    // The AUDIO INPUT rows (none when the panel was built without an AudioInput).
    AudioScope* input_scope() const { return _input_scope; }
    SliderRow* gain_slider() const { return _gain_slider; }
    SliderRow* floor_slider() const { return _floor_slider; }
    SliderRow* sens_slider() const { return _sens_slider; }
    // The MODE SETTINGS rows.
    SliderRow* lfo_slider() const { return _lfo_slider; }
    SliderRow* random_slider() const { return _random_slider; }
    Button* mic_row() const { return _mic_row; }
    Button* learn_row() const { return _learn_row; }
    // The HELP section's "Help mode" toggle; null without the section.
    Toggle* help_mode_toggle() const { return _help_mode_toggle; }

    // The FX buttons' and the quality rows' choice.
    void update_fx_buttons();
    void update_quality_buttons();
    // The EFFECT SETTINGS rows of the current effect, the old ones freed. Run
    // after every effect change; never from a row inside the box itself (those defer it).
    void rebuild_fx_settings();
    VBox* fx_settings_box() const { return _fx_settings_box; }
    const std::vector<Button*>& fx_buttons() const { return _fx_buttons; }
    // The current effect's row scrolled into view; nothing while the panel is
    // hidden, the index has no row or the row is not shown (EFFECT closed). Runs after every opening.
    void scroll_fx_to_active();

private:
    void _settings_label(const std::string& text);
    // The row of parameter `param` of the effect `d` describes (id `effect`): a shader slider onto its
    // uniform, a slider onto a kept value, or a choice row; nothing while hidden by the choice it follows.
    void _param_row(const EffectDescription& d, int effect, int param);
    void _text_row(int effect);  // "TEXT" and the glyph text's field
    void _quality_rows();        // "QUALITY" and the stage's render quality
    // A row of one button per name; a press calls pick at once (no scroll or help flags) and re-lights.
    std::vector<Button*> _choice_row(const char* const* names, int count, int current, int font_size,
                                     std::function<void(int)> pick);
    void _rebuild_later();
    // `_build_led_rows` (inside OUTPUT) and `_build_link_section`.
    void _build_led_rows(const SidePanelActions& a);
    void _build_link_section(const SidePanelActions& a);
    // A toggle or slider row whose feature is not built: a change is put back and refused.
    void _refused_toggle(const std::string& caption, bool value, const std::string& feature,
                         const SidePanelActions& a);
    void _refused_slider(const std::string& caption, double min, double max, double step, double value,
                         const std::string& suffix, const std::string& feature, const SidePanelActions& a);

    PanelKit& _kit;
    EffectChain& _fx;
    AudioInput& _audio;
    GlobalBus& _bus;
    SidePanel* _mode = nullptr;
    SidePanel* _fx_panel = nullptr;
    SidePanel* _lib = nullptr;
    Button* _btn_mask_img = nullptr;
    Button* _btn_mask_fit = nullptr;
    Toggle* _mask_invert = nullptr;
    SliderRow* _mask_opacity = nullptr;
    Button* _clips_folder = nullptr;
    Button* _btn_ddp_ip = nullptr;
    Button* _btn_ddp_fit = nullptr;
    Button* _btn_ddp_source = nullptr;
    Button* _btn_life_rate = nullptr;
    Button* _btn_life_rule = nullptr;
    Button* _btn_link_role = nullptr;
    VBox* _link_peer_vbox = nullptr;
    std::vector<Button*> _mode_buttons;
    std::vector<Button*> _fx_buttons;
    std::vector<Button*> _quality_buttons;
    VBox* _fx_settings_box = nullptr;
    Label* _intensity_out = nullptr;
    Label* _sources = nullptr;
    AudioScope* _input_scope = nullptr;
    SliderRow* _gain_slider = nullptr;
    SliderRow* _floor_slider = nullptr;
    SliderRow* _sens_slider = nullptr;
    SliderRow* _lfo_slider = nullptr;
    SliderRow* _random_slider = nullptr;
    Button* _mic_row = nullptr;
    Button* _learn_row = nullptr;
    Toggle* _help_mode_toggle = nullptr;
};

// Round(v × 8) characters "#" (v clamped to 0..1), then dots to eight.
std::string bar8(double v);

}  // namespace vxr
