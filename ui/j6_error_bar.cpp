/*
 * Lays out the error strip once in the constructor; afterwards only the text, the stored callback
 * and visibility change. Whether a callback is stored decides if RETRY is shown.
 */
#include "ui/j6_error_bar.h"

#include "platform/ui/text.h"
#include "ui/j6_look.h"

namespace vxr {

J6ErrorBar::J6ErrorBar() {
    set_name("j6_error_bar");
    StyleBox box;
    box.fill = hue(J6Palette::RED, 0.1f);
    box.border = J6Palette::RED;
    box.border_width = {3, 0, 0, 0};
    box.margin = {18, 12, 18, 12};
    set_style(box);
    auto* row = make<HBox>(16);
    _dot = row->make<ColorRect>(J6Palette::RED, Vec2{14, 14});
    _dot->set_v_fill(Fill::CENTER);
    _label = row->make<Label>();
    _label->set_font_size(20);
    _label->set_color(J6Palette::TEXT);
    _label->set_autowrap(true);
    _label->set_h_expand(true);
    _label->set_v_fill(Fill::CENTER);
    _retry = row->make<Button>("RETRY");
    _retry->set_custom_minimum_size({150, 58});
    _retry->set_font_size(20);
    _retry->set_look(j6_button_look(J6Palette::RED, 0.8f, 0.15f, 10));
    _retry->set_v_fill(Fill::CENTER);
    _retry->pressed.connect([this] { _press_retry(); });
    _retry->hide();
    Control::set_visible(false);
}

// Replaces any earlier callback, even with an empty one, so an old retry cannot stay behind a new
// message.
void J6ErrorBar::show_error(const std::string& message, std::function<void()> on_retry) {
    _on_retry = std::move(on_retry);
    _label->set_text(utf8_upper(message));
    _retry->set_visible(static_cast<bool>(_on_retry));
    Control::set_visible(true);
}

void J6ErrorBar::clear() {
    _on_retry = nullptr;
    Control::set_visible(false);
}

void J6ErrorBar::_press_retry() {
    // Moved to a local because clear() empties the member and the callback may itself call
    // show_error, which assigns it again. The running function must not be the one being replaced.
    std::function<void()> cb = std::move(_on_retry);
    clear();
    if (cb) cb();
}

}  // namespace vxr
