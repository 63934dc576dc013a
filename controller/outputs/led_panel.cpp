#include "controller/outputs/led_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/beat_clock.h"
#include "controller/kit/panel_kit.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "engine/life_source.h"
#include "net/ddp/ddp_gpu_scaler.h"
#include "platform/net/udp_socket.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"
#include "ui/j6_dialog.h"

namespace vxr {
namespace {

// The Life source as the output reads it: its target's pixels where it has one (GL), else the picture
// it drew on the CPU.
class LifePicture final : public DdpPictureSource {
public:
    explicit LifePicture(LifeSource& life) : _life(life), _target(life.get_viewport_source()) {}
    int width() const override { return _life.width(); }
    int height() const override { return _life.height(); }
    std::optional<Image> read_back() override {
        if (_life.get_viewport_source()) return _target.read_back();
        const std::vector<std::uint8_t>& rgb = _life.picture_rgb();
        const std::size_t n = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
        if (rgb.size() != n * 3) return std::nullopt;
        Image im = Image::blank(width(), height());
        for (std::size_t k = 0; k < n; ++k) std::copy_n(&rgb[k * 3], 3, &im.rgba[k * 4]);
        return im;
    }
    std::shared_ptr<Texture> texture() const override { return _target.texture(); }
    RenderTarget* producer() const override { return _target.producer(); }

private:
    LifeSource& _life;
    TargetDdpSource _target;
};

template <std::size_t N>
int held(int index) {
    return std::clamp(index, 0, static_cast<int>(N) - 1);
}


std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const auto b = text.find_first_not_of(space);
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(space) - b + 1);
}

void relabel(Button* b, const std::string& text) {
    if (b) b->set_text(upper_utf8(text));
}

const char* fit_note(int fit) {
    switch (fit) {
        case 1: return " \u2014 SIDES CROPPED";
        case 2: return " \u2014 BARS TOP/BOTTOM";
        default: return " \u2014 ASPECT IGNORED";
    }
}

}  // namespace

LedPanel::LedPanel(LedPanelEnv env, BeatClock& beat_clock, StatusLine& status)
    : _env(std::move(env)), _beat(beat_clock), _status(status) {}

LedPanel::~LedPanel() {
    _alive.expire();
    release();
}

void LedPanel::release() {
    // The output stops sending (and closes its socket) before the Life source it may read goes.
    _ddp.reset();
    _life_picture.reset();
    _life.reset();
}

void LedPanel::apply_settings(const SettingsRecord& r) {
    const DdpSettings& d = r.ddp;
    _ddp_enabled = d.enabled;
    // The reader keeps the built-in address for anything that is not an IPv4 literal; so does this.
    if (is_ipv4_literal(d.target_ip)) _ddp_target_ip = d.target_ip;
    _ddp_send_fps = std::isfinite(d.send_fps) ? std::clamp(d.send_fps, 1.0, 60.0) : 60.0;
    _ddp_fit_mode = held<DDP_FIT_NAMES.size()>(d.fit_mode);
    _ddp_source = held<DDP_SOURCE_NAMES.size()>(d.source);
    _life_rate = held<LIFE_RATE_NAMES.size()>(d.life_rate);
}

void LedPanel::collect_settings(SettingsRecord& r) const {
    r.ddp.enabled = _ddp_enabled;
    r.ddp.target_ip = _ddp_target_ip;
    r.ddp.send_fps = _ddp_send_fps;
    r.ddp.fit_mode = _ddp_fit_mode;
    r.ddp.source = _ddp_source;
    r.ddp.life_rate = _life_rate;
}

void LedPanel::build() {
    if (_ddp) return;
    // 1. The output: the output world as its mirror, address, port, rate and fit from the settings.
    _ddp = _env.make_output();
    require_connected(_ddp != nullptr, "the LED output's maker");
    _ddp->set_source(&_env.output_world);
    _ddp->target_ip = _ddp_target_ip;
    _ddp->target_port = _env.panel_port;
    _ddp->send_fps = _ddp_send_fps;
    _ddp->set_fit_mode(static_cast<DdpOutput::FitMode>(_ddp_fit_mode));
    // 2. The Life source (it picks its first rule now, before anyone listens) as the independent source.
    _life = _env.make_life();
    require_connected(_life != nullptr, "the Life source's maker");
    _life_picture = std::make_unique<LifePicture>(*_life);
    _ddp->set_independent_source(_life_picture.get());
    _apply_life_rate();
    _life->set_bpm(static_cast<float>(_beat.bpm));
    // 3. The beat feed and the rule's row.
    _beat.beat.connect([this](int) {
        if (_life) _life->on_beat();
    }, _alive.token());
    _beat.bpm_changed.connect([this](double bpm) {
        if (_life) _life->set_bpm(static_cast<float>(bpm));
    }, _alive.token());
    _life->rule_changed.connect([this](const std::string&, const std::string& label, const std::string& spec) {
        _on_rule_changed(label, spec);
    });
    // 4. The source as stored.
    _apply_ddp_source();
    // 5. A socket the output cannot aim: a warning and the reason on the status line.
    _ddp->output_failed.connect([this](const std::string& reason) {
        log_line("ddp", "output failed: %s", reason.c_str());
        _status.flash("LED PANEL: " + upper_utf8(reason));
    });
    // The frame's picture is read and sent once the frame has been drawn.
    _env.frame_drawn.connect([this] {
        if (_ddp) _ddp->on_frame_drawn();
    }, _alive.token());
    // 6. On or off as stored.
    _switch_output(_ddp_enabled);
}

void LedPanel::frame(double delta_sec) {
    if (!_ddp || !_life) return;
    _ddp->process(delta_sec);
    _life->process(delta_sec);
}

void LedPanel::build_rows(PanelKit& kit) {
    _toggle = kit.add_toggle_row("LED panel", _ddp_enabled, [this](bool on) { set_ddp_enabled(on); }).toggle;
    _btn_ip = kit.add_button_row("Panel IP: " + _ddp_target_ip, [this] { prompt_ddp_ip(); });
    _btn_fit = kit.add_button_row(std::string("LED fit: ") + led_name(DDP_FIT_NAMES, _ddp_fit_mode),
                                  [this] { cycle_ddp_fit(); });
    _btn_source = kit.add_button_row(std::string("LED source: ") + led_name(DDP_SOURCE_NAMES, _ddp_source),
                                     [this] { cycle_ddp_source(); });
    _btn_rate = kit.add_button_row(std::string("Life rate: ") + led_name(LIFE_RATE_NAMES, _life_rate),
                                   [this] { cycle_life_rate(); });
    // The first rule was picked before the row could hear of it: the row names a rule from its first change.
    _btn_rule = kit.add_button_row("Life rule: \u2014", [this] { next_life_rule(); });
    // A stored rate under the slider's range stays in force until the slider moves.
    _slider = kit.add_slider_row("LED send rate", SEND_RATE_MIN, SEND_RATE_MAX, 1, _ddp_send_fps, " fps",
                                 [this](double v) { set_send_fps(v); });
}

bool LedPanel::_life_shown() const { return _ddp_source == 1 && _ddp && _ddp->enabled(); }

void LedPanel::_switch_output(bool on) {
    _ddp->set_enabled(on);
    _apply_ddp_source();
}

void LedPanel::_apply_ddp_source() {
    if (!_ddp) return;
    _ddp->set_mode(_ddp_source == 1 ? DdpOutput::Mode::INDEPENDENT : DdpOutput::Mode::MIRROR);
    // The Life source runs exactly while it is shown on a running panel.
    const bool run = _life_shown();
    if (_life && _life->running() != run) _life->set_running(run);
}

void LedPanel::_apply_life_rate() {
    if (!_life) return;
    const int per_beat = LIFE_RATE_PER_BEAT[static_cast<std::size_t>(held<LIFE_RATE_PER_BEAT.size()>(_life_rate))];
    if (per_beat == 0) {
        _life->clock_mode = LifeSource::Clock::FREE;
    } else {
        _life->clock_mode = LifeSource::Clock::BEAT;
        _life->gens_per_beat = static_cast<float>(per_beat);
    }
}

void LedPanel::_on_rule_changed(const std::string& label, const std::string& spec) {
    relabel(_btn_rule, "Life rule: " + label);
    if (_life_shown()) _status.flash("LIFE: " + upper_utf8(label) + " (" + spec + ")");
}

void LedPanel::set_ddp_enabled(bool on) {
    _ddp_enabled = on;
    settings_changed.emit();
    if (!_ddp) return;  // before the output exists the flag alone changes; build() switches it
    _switch_output(on);
    // A panel that could not be switched on keeps the failure's reason on the status line; the flag
    // stays on, so the next start tries again.
    if (on && !_ddp->enabled()) return;
    _status.flash(on ? "LED PANEL: ON (" + _ddp_target_ip + ")" : std::string("LED PANEL: OFF"));
}

J6Dialog* LedPanel::dialog() const {
    J6Dialog* d = _dialog.get();
    return d && !d->is_closing() ? d : nullptr;
}

void LedPanel::prompt_ddp_ip() {
    Control* layer = _layer.get();
    if (!layer) {
        log_line("ui", "dialog before the interface exists, not shown: LED PANEL IP");
        return;
    }
    char body[128];
    std::snprintf(body, sizeof body, "DDP TARGET ON PORT %d. MUST MATCH STATIC_IP IN THE FIRMWARE'S SECRETS.H.",
                  _env.panel_port);
    _dialog = J6Dialog::prompt(layer, "LED PANEL IP", body, _ddp_target_ip, "SET",
                               [this](const std::string& text) { apply_ddp_ip(text); });
}

void LedPanel::apply_ddp_ip(const std::string& text) {
    const std::string ip = trimmed(text);
    if (!is_ipv4_literal(ip)) {
        _status.flash("NOT AN IP ADDRESS \u2014 UNCHANGED");
        return;
    }
    _ddp_target_ip = ip;
    settings_changed.emit();
    if (_ddp) {
        _ddp->target_ip = ip;
        // A running panel's socket opens again toward the new address; an off one only keeps it.
        if (_ddp_enabled) {
            _ddp->set_enabled(false);
            _switch_output(true);
        }
    }
    relabel(_btn_ip, "Panel IP: " + ip);
    if (_ddp && _ddp_enabled && !_ddp->enabled()) return;  // the failure's reason stays on the status line
    _status.flash("LED PANEL: " + ip);
}

void LedPanel::cycle_ddp_fit() {
    _ddp_fit_mode = (_ddp_fit_mode + 1) % static_cast<int>(DDP_FIT_NAMES.size());
    settings_changed.emit();
    if (_ddp) _ddp->set_fit_mode(static_cast<DdpOutput::FitMode>(_ddp_fit_mode));
    const std::string name = led_name(DDP_FIT_NAMES, _ddp_fit_mode);
    relabel(_btn_fit, "LED fit: " + name);
    _status.flash("LED FIT: " + name + fit_note(_ddp_fit_mode));
}

void LedPanel::cycle_ddp_source() {
    _ddp_source = 1 - _ddp_source;
    settings_changed.emit();
    _apply_ddp_source();
    const std::string name = led_name(DDP_SOURCE_NAMES, _ddp_source);
    relabel(_btn_source, "LED source: " + name);
    _status.flash("LED SOURCE: " + name + (_ddp_source == 1 ? " \u2014 NATIVE 64x64, NO FIT" : ""));
}

void LedPanel::cycle_life_rate() {
    _life_rate = (_life_rate + 1) % static_cast<int>(LIFE_RATE_NAMES.size());
    settings_changed.emit();
    _apply_life_rate();
    const std::string name = led_name(LIFE_RATE_NAMES, _life_rate);
    relabel(_btn_rate, "Life rate: " + name);
    _status.flash("LIFE RATE: " + name);
}

void LedPanel::next_life_rule() {
    if (_life) _life->next_rule();  // before the Life source exists there is no rule to move on from
}

void LedPanel::set_send_fps(double fps) {
    if (!std::isfinite(fps)) return;
    _ddp_send_fps = std::clamp(fps, 1.0, 60.0);
    if (_ddp) _ddp->send_fps = _ddp_send_fps;
    settings_changed.emit();
}

}  // namespace vxr
