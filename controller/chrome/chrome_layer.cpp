/*
 * Draws the output picture and runs the interface layer above it: the status line, its placement
 * beside open side panels, and the dialog calls. Dialog requests go to J6Dialog with this layer as
 * the first argument, and both confirm forms meet in _confirm, differing only in accent colour.
 * The calls on the topmost dialog look it up through the UI root each time instead of keeping a
 * pointer, so they answer false when there is no root or no dialog. The deck chrome's fade and the
 * status line's left edge advance only while process() is called.
 */
#include "controller/chrome/chrome_layer.h"

#include <algorithm>

#include "controller/kit/panel_kit.h"
#include "controller/kit/vocab.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_dialog.h"

namespace vxr {

PreviewRect::PreviewRect() : Control("preview") {
    set_anchors_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
}

void PreviewRect::_draw(Canvas& canvas) {
    // Nothing is drawn until a texture has been set, or after it has been set to null.
    if (_tex) draw_picture(canvas, _tex, local_rect(), _cover ? FitMode::COVER : FitMode::CONTAIN);
}

ChromeLayer::ChromeLayer() : Control("chrome_layer") {
    set_anchors_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    // The one status line, below the navigation bar; an outline keeps it legible over any picture.
    _status_label = make<Label>("");
    _status_label->set_name("status");
    // The sides follow the layer's width while top and bottom both hang from its top edge, hence
    // the negative right offset. On a layer 1000 px wide the line spans x 24 to 976 and y 130 to
    // 350.
    _status_label->set_anchors(0, 0, 1, 0);
    _status_label->set_offsets(STATUS_MARGIN, STATUS_TOP, -STATUS_MARGIN, STATUS_BOTTOM);
    _status_label->set_align(HAlign::CENTER, VAlign::TOP);
    _status_label->set_autowrap(true);
    _status_label->set_font_size(22);
    _status_label->set_color(J6_TEXT);
    _status_label->set_outline(2, BRAND_DARK);
    _status_label->set_mouse_filter(MouseFilter::IGNORE);
    // Starts hidden; show_status() sets the text and the visibility together.
    _status_label->hide();
}

void ChromeLayer::process(double delta_sec) {
    _deck_chrome.frame(delta_sec);
    // The panels are opaque and drawn later: a status line under one would lose the start of its text.
    float left = STATUS_MARGIN;
    // Only direct children count, and the visible panel reaching furthest right decides. A panel
    // at x 0 with a width of 400 moves the text to 424; with no panel open it returns to 24.
    for (std::size_t i = 0; i < child_count(); ++i) {
        const auto* panel = dynamic_cast<const SidePanel*>(child(i));
        if (panel && panel->is_visible()) left = std::max(left, panel->position().x + panel->size().x + STATUS_MARGIN);
    }
    // Skips setting the offsets on frames where nothing moved. The exact float comparison works
    // because unchanged panels give the same sum, and _status_left starts at the margin the
    // constructor used.
    if (left == _status_left) return;
    _status_left = left;
    _status_label->set_offsets(left, STATUS_TOP, -STATUS_MARGIN, STATUS_BOTTOM);
}

void ChromeLayer::show_status(const std::string& text, bool visible) {
    _status_label->set_text(text);
    _status_label->set_visible(visible);
}

void ChromeLayer::error(const std::string& title, const std::string& body, std::function<void()> on_retry) {
    J6Dialog::error(this, title, body, std::move(on_retry));
}

void ChromeLayer::note(const std::string& title, const std::string& body) { J6Dialog::note(this, title, body); }

void ChromeLayer::confirm(const std::string& title, const std::string& body, const std::string& accept,
                          std::function<void()> on_accept, const std::string& cancel,
                          std::function<void()> on_cancel) {
    _confirm(title, body, accept, std::move(on_accept), cancel, std::move(on_cancel), J6Dialog::J6_GREEN);
}

void ChromeLayer::confirm_destructive(const std::string& title, const std::string& body, const std::string& accept,
                                      std::function<void()> on_accept, const std::string& cancel,
                                      std::function<void()> on_cancel) {
    _confirm(title, body, accept, std::move(on_accept), cancel, std::move(on_cancel), J6Dialog::J6_RED);
}

void ChromeLayer::_confirm(const std::string& title, const std::string& body, const std::string& accept,
                           std::function<void()> on_accept, const std::string& cancel,
                           std::function<void()> on_cancel, Color accent) {
    J6Dialog* d = J6Dialog::confirm(this, title, body, accept, std::move(on_accept), accent, cancel);
    if (!d) return;
    // An empty accept text means a dialog with no accept button, leaving the cancel side.
    if (accept.empty()) d->_hide_accept();
    // An empty std::function throws when called, so it is connected only when it holds something.
    if (on_cancel) d->cancelled.connect(std::move(on_cancel));
}

bool ChromeLayer::set_topmost_body(const std::string& body) {
    UiRoot* root = ui_root();
    J6Dialog* d = root ? J6Dialog::topmost(*root) : nullptr;
    if (!d) return false;
    d->set_body(body);
    return true;
}

bool ChromeLayer::any_open() const {
    auto* self = const_cast<ChromeLayer*>(this);
    UiRoot* root = self->ui_root();
    // A layer with no UI root reports that no dialog is open.
    return root && J6Dialog::topmost(*root) != nullptr;
}

bool ChromeLayer::dismiss_topmost() {
    UiRoot* root = ui_root();
    J6Dialog* d = root ? J6Dialog::topmost(*root) : nullptr;
    // The result tells the caller whether there was a dialog to dismiss.
    if (!d) return false;
    d->dismiss();
    return true;
}

}  // namespace vxr
