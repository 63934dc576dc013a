#pragma once
// The interface over the output preview. PreviewRect is the full-screen picture of the output world (the
// first control of the interface layer, taking no touches); ChromeLayer is the full-screen layer over it
// that holds every control the controller shows (bars, panels, readouts, dialogs, and later the editors
// and screens), the one status line and the deck chrome's fades, and is hidden as a whole in performance
// mode. The layer itself
// takes no touches (its children do). Dialogs are the kit's J6Dialog, opened on this layer with the
// controller's theme; the layer answers the dialog port with them. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "controller/chrome/deck_chrome.h"
#include "controller/kit/dialog_port.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/control.h"

namespace vxr {

class Label;
class Texture;

class PreviewRect : public Control {
public:
    PreviewRect();
    void set_texture(std::shared_ptr<Texture> texture) { _tex = std::move(texture); }
    const std::shared_ptr<Texture>& texture() const { return _tex; }
    // Keep the output's aspect: fitted and centred, or covering the screen.
    void set_cover(bool cover) { _cover = cover; }
    bool cover() const { return _cover; }

protected:
    void _draw(Canvas& canvas) override;

private:
    std::shared_ptr<Texture> _tex;
    bool _cover = false;
};

class ChromeLayer : public Control, public DialogPort {
public:
    // Status line placement below the navigation bar.
    static constexpr float STATUS_TOP = 130.0f;
    static constexpr float STATUS_BOTTOM = 350.0f;  // px
    static constexpr float STATUS_MARGIN = 24.0f;   // px either side of the status line

    ChromeLayer();

    // A control onto this layer (it inherits the layer's theme).
    template <typename T, typename... Args>
    T* add(Args&&... args) {
        return make<T>(std::forward<Args>(args)...);
    }
    Label* status_label() const { return _status_label; }
    // The deck chrome on this layer, which the editors fade out while they are open.
    DeckChrome& deck_chrome() { return _deck_chrome; }
    // The status line's text and visibility (the owner of the status line forwards its changes).
    void show_status(const std::string& text, bool visible);
    // Steps the deck chrome's fade, and keeps the status line beside an open side panel, never under it.
    void process(double delta_sec) override;

    // DialogPort
    void error(const std::string& title, const std::string& body, std::function<void()> on_retry) override;
    void note(const std::string& title, const std::string& body) override;
    void confirm(const std::string& title, const std::string& body, const std::string& accept,
                 std::function<void()> on_accept, const std::string& cancel,
                 std::function<void()> on_cancel) override;
    void confirm_destructive(const std::string& title, const std::string& body, const std::string& accept,
                             std::function<void()> on_accept, const std::string& cancel,
                             std::function<void()> on_cancel) override;
    bool set_topmost_body(const std::string& body) override;
    bool any_open() const override;
    bool dismiss_topmost() override;

private:
    void _confirm(const std::string& title, const std::string& body, const std::string& accept,
                  std::function<void()> on_accept, const std::string& cancel, std::function<void()> on_cancel,
                  Color accent);
    Label* _status_label = nullptr;
    float _status_left = STATUS_MARGIN;  // px: the status line's left edge, beside an open side panel
    DeckChrome _deck_chrome;
};

}  // namespace vxr
