/*
 * Draws the link's part of the panel and turns touches into calls on the LinkRowActions it was
 * given; it changes no link state itself. build() makes the fixed rows and an empty peer box, and
 * refresh() has nothing to fill until that has run. refresh() then rebuilds the whole peer list
 * from the peers passed in, so button pointers taken from shown() are good only until the next
 * call.
 */
#include "controller/link/link_rows.h"

#include <algorithm>

#include "controller/kit/panel_kit.h"
#include "controller/kit/text_case.h"
#include "controller/kit/vocab.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "ui/j6_look.h"
#include "ui/j6_palette.h"

namespace vxr {

void LinkRows::build(PanelKit& kit, VBox& section, const LinkRowValues& v) {
    _kit = &kit;
    // The toggle is kept so that a change made elsewhere can be shown on it without firing this
    // action again.
    _enabled = kit.add_toggle_row("Video link", v.enabled, [this](bool on) { if (_a.set_enabled) _a.set_enabled(on); }).toggle;
    _role = kit.add_button_row("Link role: " + upper_utf8(v.role), [this] { if (_a.cycle_role) _a.cycle_role(); });
    _auto = kit.add_toggle_row("Auto-pull cam", v.auto_pull, [this](bool on) { if (_a.set_auto_pull) _a.set_auto_pull(on); }).toggle;
    kit.add_toggle_row("Latency stamp", v.debug_counter, [this](bool on) {
        if (_a.set_debug_counter) _a.set_debug_counter(on);
    });
    kit.add_slider_row("Phase trim", -100, 100, 1, v.phase_trim_ms, " ms", [this](double ms) {
        if (_a.set_phase_trim) _a.set_phase_trim(ms);
    });
    _peers = section.make<VBox>(8);
    _peers->set_h_expand(true);
}

void LinkRows::set_role_caption(const std::string& role) {
    if (_role) _role->set_text(upper_utf8("Link role: " + upper_utf8(role)));
}

void LinkRows::refresh(bool link_on, bool is_main, const std::vector<LinkPeer>& peers_in) {
    if (!_peers || !_kit) return;
    while (_peers->child_count() > 0) _peers->remove_child(_peers->child(0));
    // _shown holds plain pointers to the buttons just removed, so it is emptied in the same step.
    _shown.clear();
    auto note = [this](const char* text) {
        auto* wrap = _peers->make<MarginContainer>(Sides{18, 6, 18, 6});
        Label* l = _kit->make_label(wrap, text);
        l->set_color(J6_LABEL);
    };
    if (!link_on) return note("LINK OFF");
    if (peers_in.empty()) return note("NO PEERS");
    std::vector<LinkPeer> peers = peers_in;
    std::sort(peers.begin(), peers.end(), [](const LinkPeer& a, const LinkPeer& b) { return a.name < b.name; });
    TouchFlags* flags = &_kit->flags();
    for (const LinkPeer& p : peers) {
        auto* wrap = _peers->make<MarginContainer>(Sides{18, 6, 18, 6});
        auto* col = wrap->make<VBox>(6);
        Shown row;
        row.caption = upper_utf8(p.name) + " (" + upper_utf8(p.role.empty() ? "?" : p.role) + ")";
        _kit->make_label(col, row.caption);
        // A peer of another role, such as a second main, gets its caption and nothing to press.
        const bool cam = p.role == "cam", td = p.role == "td";
        if (cam || td) {
            auto* buttons = col->make<HBox>(8);
            auto add = [&](const char* caption, std::function<void()> fn) {
                auto* b = buttons->make<Button>(caption);
                b->set_custom_minimum_size({BUTTON_W, BUTTON_H});
                b->set_font_size(BUTTON_TEXT);
                b->set_focus_mode(FocusMode::NONE);
                b->set_look(j6_button_look(J6Palette::GREEN, 0.8f, 0.0f, 10.0f));
                // A touch that scrolled the panel presses nothing.
                b->pressed.connect([flags, fn] {
                    if (flags->row_suppressed || flags->help_swallow) return;
                    fn();
                });
                row.buttons.push_back(b);
            };
            // The handlers outlive this loop and the local peer list, so each keeps its own copy
            // of the name.
            const std::string name = p.name;
            if (is_main && cam) {
                // Stream 1 is the peer's camera and stream 0 its output picture, matching how
                // LinkShow answers a request.
                add("CAM", [this, name] { _a.pull(name, 1, "CAM"); });
                add("DECK", [this, name] { _a.pull(name, 0, "DECK"); });
            }
            if (is_main && td) add("PULL", [this, name] { _a.pull(name, 0, "PULL"); });
            add("STOP", [this, name] { _a.stop(name); });
            if (is_main) {
                // The slider starts from alpha_for(), asked anew at each rebuild. On a main,
                // alpha_for, set_alpha and pull must be set: they are called without a test.
                _kit->add_slider_row("Layer alpha", 0.0, 1.0, 0.01, _a.alpha_for(name), "",
                                     [this, name](double v) { _a.set_alpha(name, v); }, col);
            }
        }
        _shown.push_back(std::move(row));
    }
}

}  // namespace vxr
