/*
 * Chooses what the presentation display receives and keeps the texture it was given up to date.
 * Mode changes pass through apply_display_mode(), which stops or starts texture output or hands
 * over the player's file. start_texture_output() asks for the link, on_texture_output_ready() fits
 * the output basis to the reported surface and forces a hand-over, and frame() repeats the
 * hand-over when the GL name has changed. _tex_output_active and _take_running gate these sends
 * and are tested again when a delayed send runs.
 */
#include "controller/outputs/display_output.h"

#include <algorithm>
#include <cmath>

#include "controller/chrome/chrome_layer.h"
#include "controller/deck/idle_screen.h"
#include "controller/lanes/lane_b.h"
#include "controller/kit/panel_kit.h"
#include "controller/lanes/perf_mode.h"
#include "controller/deck/render_route.h"
#include "controller/settings/settings_file.h"
#include "controller/kit/show_ports.h"
#include "controller/chrome/status_bar.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "native/presentation.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"
#include "platform/os/log.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_root.h"

namespace vxr {

// Height is fitted first, then width if the result is too wide, and a small surface is not
// enlarged. 3840x2160 gives 1920x1080; 2560x1080 first gives 2560x1080, then 1920x810. A surface
// without area gives 0x0.
BasisSize output_basis_for(int surface_w, int surface_h) {
    if (surface_w <= 0 || surface_h <= 0) return {};
    const double aspect = static_cast<double>(surface_w) / surface_h;
    long th = std::min(DisplayOutput::MAX_BASIS_H, surface_h);
    long tw = std::lround(th * aspect);
    if (tw > DisplayOutput::MAX_BASIS_W) {
        tw = DisplayOutput::MAX_BASIS_W;
        th = std::lround(DisplayOutput::MAX_BASIS_W / aspect);
    }
    // An extreme aspect can round a side down to 0: 5000x1 gives a height of 0.384, so each side
    // is kept at 1 or more.
    return {static_cast<int>(std::max(1L, tw)), static_cast<int>(std::max(1L, th))};
}

DisplayOutput::DisplayOutput(DisplayOutputParts parts) : _p(std::move(parts)) {}

// Only stores the values; build() applies them later. Numbers are clamped before the cast so that
// the enums hold a named value: a stored 7 becomes 1.
void DisplayOutput::apply_settings(const SettingsRecord& r) {
    _display_mode = static_cast<DisplayMode>(std::clamp(r.deck.display_mode, 0, 1));
    _dual_feed = static_cast<DualFeed>(std::clamp(r.deck.dual_feed, 0, 1));
    _mirror_fill = static_cast<MirrorFill>(std::clamp(r.deck.mirror_fill, 0, 1));
    _ui_flipped = r.deck.ui_flip;
    // Derived from the two fields above and worked out again in apply_display_mode(), so
    // player_mode() is already right before build().
    _hdmi_enabled = _display_mode == DisplayMode::DUAL && _dual_feed == DualFeed::PLAYER;
}

void DisplayOutput::collect_settings(SettingsRecord& r) const {
    r.deck.display_mode = static_cast<int>(_display_mode);
    r.deck.dual_feed = static_cast<int>(_dual_feed);
    r.deck.mirror_fill = static_cast<int>(_mirror_fill);
    r.deck.ui_flip = _ui_flipped;
}

void DisplayOutput::build() {
    if (_p.hdmi.present()) {
        log_line("hdmi", "plugin ready: %s", _p.hdmi->getDisplayInfo().c_str());
        // Connected before apply_display_mode() below, which may start texture output and so lead
        // to these signals.
        _p.hdmi->texture_output_ready.connect(
            [this](int w, int h) { on_texture_output_ready(w, h); }, _alive.token());
        _p.hdmi->texture_output_lost.connect([this] { on_texture_output_lost(); }, _alive.token());
    } else {
        log_line("hdmi", "plugin not present (desktop/editor build)");
    }
    apply_display_mode();
    apply_ui_flip();
}

void DisplayOutput::frame(double) {
    ++_frames;
    if ((_tex_output_active || _take_running) && _frames % TEXTURE_CHECK_FRAMES == 0) refresh_output_texture();
}

void DisplayOutput::on_resume() {
    if (_tex_output_active) send_output_texture();
}

void DisplayOutput::build_rows(PanelKit& kit) {
    // The row pointers are null until this has run, which is why the code that relabels them tests
    // them first.
    _btn_display = kit.add_button_row("Display: " + display_mode_label(), [this] { cycle_display_mode(); });
    _btn_fill = kit.add_button_row(std::string("Mirror fill: ") + MIRROR_FILL_NAMES[static_cast<int>(_mirror_fill)],
                                   [this] { cycle_mirror_fill(); });
    _flip_toggle = kit.add_toggle_row("Flip UI 180", _ui_flipped, [this](bool on) { set_ui_flip(on); }).toggle;
}

void DisplayOutput::_relabel() {
    if (_btn_display) _btn_display->set_text(upper_utf8("Display: " + display_mode_label()));
}

std::string DisplayOutput::display_mode_label() const {
    // The vxr:: is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return vxr::display_mode_label(static_cast<int>(_display_mode), static_cast<int>(_dual_feed));
}

// Stays true after texture output stops, because _presentation_active is not reset;
// set_display_mode() picks its MIRROR message by it.
bool DisplayOutput::presentation_ran() const { return _presentation_active || _p.idle.presentation_in_use(); }

void DisplayOutput::apply_display_mode() {
    _hdmi_enabled = _display_mode == DisplayMode::DUAL && _dual_feed == DualFeed::PLAYER;
    _relabel();
    // The label, the preview and the OUT mark are updated before the presence test, so they follow
    // the mode without a presentation component too.
    apply_preview_fill();
    _p.bar.set_out_present(_p.hdmi.present());
    if (!_p.hdmi.present()) return;
    // The idle screen follows the mode (its player file, its picture for texture output); when it turned
    // on or off in player mode it has handed the display its file already.
    const bool idle_was = _p.idle.active();
    _p.idle.set_display(static_cast<int>(_display_mode), static_cast<int>(_dual_feed));
    // Compares the idle state before and after the change, so that the player branch below does
    // not push a clip over a file the idle screen has just handed over.
    const bool pushed = _p.idle.active() != idle_was;
    if (_display_mode == DisplayMode::MIRROR) {
        stop_texture_output();
        _p.hdmi->stopHdmi();
    } else if (_dual_feed == DualFeed::PLAYER) {
        stop_texture_output();
        if (!pushed) _p.idle.push_clip_to_hdmi(_p.lane_a.current_index());
    } else {
        start_texture_output();
    }
}

void DisplayOutput::set_display_mode(int mode) {
    _display_mode = static_cast<DisplayMode>(std::clamp(mode, 0, 1));
    // Reset before applying, since start_texture_output() sets it during that call. A refused mode
    // is still kept, passed to perf and reported through settings_changed.
    _refused = false;
    apply_display_mode();
    _p.perf.set_display_mode(_display_mode);
    settings_changed.emit();
    // A refused texture output keeps its own message: the mode's text would read as if it had worked.
    if (_refused) return;
    if (_display_mode == DisplayMode::MIRROR && presentation_ran()) {
        _p.status.flash("MIRROR \u2014 RECONNECT THE DISPLAY OR RESTART APP TO MIRROR");
    } else {
        _p.status.flash("DISPLAY: " + display_mode_label());
    }
}

// Steps from DUAL with texture to DUAL with player, then MIRROR, then back to DUAL with texture.
// _dual_feed is set before set_display_mode() because applying the mode reads it.
void DisplayOutput::cycle_display_mode() {
    if (_display_mode == DisplayMode::DUAL && _dual_feed == DualFeed::TEXTURE) {
        _dual_feed = DualFeed::PLAYER;
        set_display_mode(static_cast<int>(DisplayMode::DUAL));
    } else if (_display_mode == DisplayMode::DUAL) {
        set_display_mode(static_cast<int>(DisplayMode::MIRROR));
    } else {
        _dual_feed = DualFeed::TEXTURE;
        set_display_mode(static_cast<int>(DisplayMode::DUAL));
    }
}

void DisplayOutput::start_texture_output() {
    if (!_p.hdmi.present()) return;
    const std::string answer = _p.hdmi->startTextureOutput();
    log_line("hdmi", "TEXTURE OUTPUT LINK: %s", answer.c_str());
    // A refusal leaves _tex_output_active unset when output was not running, so no texture is sent
    // for it, and _refused keeps set_display_mode() from replacing this message.
    if (!read_presentation_answer(answer).ok) {
        _p.status.flash("HDMI: " + upper_utf8(answer));
        _refused = true;
        return;
    }
    _tex_output_active = true;
    _presentation_active = true;
}

void DisplayOutput::stop_texture_output() {
    if (_tex_output_active && _p.hdmi.present()) _p.hdmi->stopTextureOutput();
    // Cleared even without a component; a send already queued for the next frame sees this and
    // does nothing.
    _tex_output_active = false;
}

void DisplayOutput::on_texture_output_ready(int surface_w, int surface_h) {
    // A report that arrives after texture output was stopped is ignored.
    if (!_tex_output_active) return;
    if (surface_w <= 0 || surface_h <= 0) {
        log_line("hdmi", "ignoring a surface report of %dx%d", surface_w, surface_h);
        return;
    }
    const BasisSize t = output_basis_for(surface_w, surface_h);
    // Runs only when the fitted size differs. The same display coming back at the same size keeps
    // its warp and shows no message about saving slots again.
    if (_p.output_world.width() != t.width || _p.output_world.height() != t.height) {
        _p.output_world.set_size(t.width, t.height);
        _output_px = {static_cast<float>(t.width), static_cast<float>(t.height)};
        // The mask world and lane B's mix world are resized only if they exist by now.
        if (_p.route.has_compositor()) _p.regions.world().set_size(t.width, t.height);
        if (_p.lane_b.mix().present()) _p.lane_b.mix()->world().set_size(t.width, t.height);
        _p.warp.fill_rect(static_cast<float>(t.width), static_cast<float>(t.height));
        if (_p.basis.present()) _p.basis->basis_changed(t.width, t.height);
        _p.route.refresh_output_source();
        log_line("hdmi", "output basis changed to %dx%d \u2014 re-save warp/mask slots", t.width, t.height);
        _p.status.flash("OUTPUT " + std::to_string(t.width) + "x" + std::to_string(t.height) +
                        " \u2014 RE-SAVE WARP/MASK SLOTS");
    }
    log_line("hdmi", "LINK NEGOTIATED: surface %dx%d, OutputWorld %dx%d", surface_w, surface_h,
             _p.output_world.width(), _p.output_world.height());
    // Outside the size test, because a newly reported surface needs the texture even if the basis
    // did not change. The idle picture is updated before the send, which may pick it.
    _p.idle.update_idle_output();
    send_output_texture();
}

// _tex_output_active stays set, so a later ready report is still accepted and sends the texture
// again without a new start.
void DisplayOutput::on_texture_output_lost() {
    log_line("hdmi", "texture output lost (unplug/background)");
    _p.status.flash("HDMI OUTPUT LOST");
}

void DisplayOutput::send_output_texture() {
    // Waits for one frame to be rendered, then tests the flag again, as output may have stopped
    // meanwhile. The send is forced, so an unchanged GL name does not hold it back.
    _p.graph.call_after_frames(1, while_alive(_alive.token(), [this] {
        if (_tex_output_active) refresh_output_texture(true);
    }));
}

void DisplayOutput::send_texture_for_take() {
    _p.graph.call_after_frames(1, while_alive(_alive.token(), [this] {
        // Tests the take instead of texture output, so a take gets its texture in the other
        // display modes too.
        if (_take_running) refresh_output_texture(true);
    }));
}

void DisplayOutput::refresh_output_texture(bool force) {
    if (!_p.hdmi.present()) return;
    // The idle picture takes the place of the output world while the idle screen is active; if it
    // has no texture yet, the output world's is used.
    std::shared_ptr<Texture> idle = _p.idle.active() ? _p.idle.idle_texture() : nullptr;
    const std::shared_ptr<Texture>& tex = idle ? idle : _p.output_world.texture();
    if (!tex) return;
    const std::uint32_t handle = tex->gl_handle();
    // The regular check sends nothing while the GL name is the same. A changed size under the same
    // name is not noticed here, so such callers pass force.
    if (handle == _last_gl_id && !force) return;
    _last_gl_id = handle;
    // The size must belong to the texture chosen above, as the idle picture may differ from the
    // output world.
    const int w = idle ? tex->width() : _p.output_world.width();
    const int h = idle ? tex->height() : _p.output_world.height();
    _p.hdmi->setSourceTexture(handle, w, h);
    log_line("hdmi", "source texture sent: gl_id=%u %dx%d%s", handle, w, h, idle ? " (idle screen)" : "");
}

// Cover counts only in MIRROR, so the preview fill depends on two settings and is applied again
// when either changes.
bool DisplayOutput::preview_covers() const {
    return _display_mode == DisplayMode::MIRROR && _mirror_fill == MirrorFill::COVER;
}

void DisplayOutput::apply_preview_fill() {
    if (_p.preview) {
        if (PreviewRect* p = _p.preview()) p->set_cover(preview_covers());
    }
    if (_btn_fill) {
        _btn_fill->set_text(upper_utf8(std::string("Mirror fill: ") + MIRROR_FILL_NAMES[static_cast<int>(_mirror_fill)]));
    }
}

void DisplayOutput::set_mirror_fill(int mode) {
    _mirror_fill = static_cast<MirrorFill>(std::clamp(mode, 0, 1));
    apply_preview_fill();
    settings_changed.emit();
    const std::string caption = upper_utf8(MIRROR_FILL_NAMES[static_cast<int>(_mirror_fill)]);
    // In DUAL the choice is stored but has no visible effect yet, and the message says so.
    if (_display_mode == DisplayMode::MIRROR) {
        _p.status.flash("MIRROR FILL: " + caption);
    } else {
        _p.status.flash("MIRROR FILL: " + caption + " (APPLIES IN MIRROR)");
    }
}

// On a desktop there is no screen orientation: the interface (preview included) turns by 180 degrees in
// its window, and touches and clicks are mapped back to match.
void DisplayOutput::apply_ui_flip() { _p.ui.set_flipped(_ui_flipped); }

void DisplayOutput::set_ui_flip(bool on) {
    _ui_flipped = on;
    apply_ui_flip();
    // Brings the toggle in line when the change came from elsewhere. The silent setter is used
    // because the toggle's own signal calls set_ui_flip() again.
    if (_flip_toggle && _flip_toggle->is_pressed() != on) _flip_toggle->set_pressed_no_signal(on);
    settings_changed.emit();
    if (_tex_output_active) send_output_texture();
    _p.status.flash(std::string("UI FLIP: ") + (on ? "180 (HUB RIGHT)" : "OFF"));
}

}  // namespace vxr
