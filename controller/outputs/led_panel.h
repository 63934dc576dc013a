#pragma once
// LedPanel: the 64 x 64 LED panel on the local network. At its start-up step it makes the LED output
// (DDP), with the output world as its mirror source, and the Life source, whose 64 x 64 picture is the
// output's independent source and whose generations follow the beat clock. It chooses the picture (DECK:
// the output world downscaled with a fit; LIFE: the Life source pixel for pixel), the address, the fit and
// the send rate, serves the LIB panel's LED rows and the address prompt, and reads and writes [ddp].
// The Life source runs only while it is shown on a running panel.
// Each frame: the output's own step and the Life source's clock; after each drawn frame the output reads
// its picture and sends it. Main thread.
//
//   LedPanel led(env, beat_clock, status);        // env: the app's makers (LedPanelEnv)
//   led.apply_settings(record);  kit rows: led.build_rows(kit);  start-up: led.set_layer(chrome); led.build();
//   each frame: led.frame(dt)
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "controller/kit/show_module.h"
#include "net/ddp/ddp_output.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"
#include "platform/ui/control.h"

namespace vxr {

class BeatClock;
class Button;
class J6Dialog;
class LifeSource;
class PanelKit;
class SliderRow;
class StatusLine;
class Toggle;

inline constexpr std::array<const char*, 3> DDP_FIT_NAMES = {"SQUASH", "CROP", "LETTERBOX"};  // FitMode's order
inline constexpr std::array<const char*, 2> DDP_SOURCE_NAMES = {"DECK", "LIFE"};
inline constexpr std::array<const char*, 5> LIFE_RATE_NAMES = {"FREE", "1/BEAT", "2/BEAT", "4/BEAT", "8/BEAT"};
inline constexpr std::array<int, 5> LIFE_RATE_PER_BEAT = {0, 1, 2, 4, 8};  // generations per beat

// The name at `index` of one of the tables above, held in range (a record may come from elsewhere).
template <std::size_t N>
const char* led_name(const std::array<const char*, N>& names, int index) {
    return names[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(N) - 1))];
}

// What the app gives the LED panel: the makers of its two pieces and the output world as a picture.
struct LedPanelEnv {
    // The LED output with its downscale stages, where its replies come back; not yet enabled.
    std::function<std::unique_ptr<DdpOutput>()> make_output;
    // The Life source (with its 64 x 64 target where there is GL); stopped.
    std::function<std::unique_ptr<LifeSource>()> make_life;
    DdpPictureSource& output_world;  // the mirror source
    Signal<>& frame_drawn;           // after each frame's render: the output reads and sends then
    int panel_port = DdpOutput::DDP_PORT;  // the panel's UDP port (a test's listener)
};

class LedPanel : public ShowModule {
public:
    static constexpr int SEND_RATE_MIN = 15;  // fps, the slider's range; the file may hold 1..60
    static constexpr int SEND_RATE_MAX = 60;  // fps

    LedPanel(LedPanelEnv env, BeatClock& beat_clock, StatusLine& status);
    ~LedPanel() override;
    LedPanel(const LedPanel&) = delete;
    LedPanel& operator=(const LedPanel&) = delete;

    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    void build() override;
    // The output's step (status queries, pacing) and the Life source's clock.
    void frame(double delta_sec) override;
    // Before the app's pieces go: the output stops and is freed with the Life source; the rows then
    // change the settings alone.
    void release();

    // Where the address prompt opens (the chrome layer); unset: the row logs and opens nothing.
    void set_layer(Control& layer) { _layer = &layer; }
    // The OUTPUT section's LED rows, into the section the kit is building. Before build() they show the
    // settings and a press changes the settings alone; the output takes them at build().
    void build_rows(PanelKit& kit);

    // The rows' actions.
    void set_ddp_enabled(bool on);
    void prompt_ddp_ip();
    void apply_ddp_ip(const std::string& text);
    void cycle_ddp_fit();
    void cycle_ddp_source();
    void cycle_life_rate();
    void next_life_rule();              // the row "Life rule: %s"
    void set_send_fps(double fps);      // the slider "LED send rate"

    bool ddp_enabled() const { return _ddp_enabled; }
    const std::string& target_ip() const { return _ddp_target_ip; }
    double send_fps() const { return _ddp_send_fps; }
    int fit_mode() const { return _ddp_fit_mode; }
    int source() const { return _ddp_source; }
    int life_rate() const { return _life_rate; }
    // Null before build().
    DdpOutput* output() const { return _ddp.get(); }
    LifeSource* life() const { return _life.get(); }
    // The rows; null before build_rows().
    Toggle* enabled_toggle() const { return _toggle; }
    Button* ip_button() const { return _btn_ip; }
    Button* fit_button() const { return _btn_fit; }
    Button* source_button() const { return _btn_source; }
    Button* rate_button() const { return _btn_rate; }
    Button* rule_button() const { return _btn_rule; }
    SliderRow* send_rate_slider() const { return _slider; }
    J6Dialog* dialog() const;  // the address prompt while it is open

    Signal<> settings_changed;

private:
    void _apply_ddp_source();  // `_apply_ddp_source`
    void _apply_life_rate();   // `_apply_life_rate`
    void _switch_output(bool on);
    void _on_rule_changed(const std::string& label, const std::string& spec);
    bool _life_shown() const;  // LIFE on a running panel

    LedPanelEnv _env;
    BeatClock& _beat;
    StatusLine& _status;
    std::unique_ptr<DdpOutput> _ddp;
    std::unique_ptr<LifeSource> _life;
    std::unique_ptr<DdpPictureSource> _life_picture;  // the Life source as the output reads it
    Ref<Control> _layer;
    Ref<J6Dialog> _dialog;

    bool _ddp_enabled = false;
    std::string _ddp_target_ip = "192.168.1.50";
    double _ddp_send_fps = 60.0;
    int _ddp_fit_mode = 0;
    int _ddp_source = 0;
    int _life_rate = 0;

    Toggle* _toggle = nullptr;
    Button* _btn_ip = nullptr;
    Button* _btn_fit = nullptr;
    Button* _btn_source = nullptr;
    Button* _btn_rate = nullptr;
    Button* _btn_rule = nullptr;
    SliderRow* _slider = nullptr;
    Lifetime _alive;  // the beat clock and the frame loop outlive this concern
};

}  // namespace vxr
