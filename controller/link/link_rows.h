#pragma once
// LinkRows: the LIB panel's VIDEO LINK section: "Video link", "Link role: %s", "Auto-pull cam", "Latency
// stamp", "Phase trim", then the peer list: "LINK OFF" without the link, "NO PEERS" with none, else one row
// per peer sorted by name ("%s (%s)", role "?" when unknown); camera and TD peers get their buttons (on a
// main: "CAM" and "DECK" for a camera peer, "PULL" for a TD peer, and the "Layer alpha" slider; "STOP" for
// both). Every caption upper-cased. The buttons ignore a press that scrolled the panel. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "net/link/link_beacon.h"

namespace vxr {

class Button;
class Label;
class PanelKit;
class Toggle;
class VBox;

struct LinkRowActions {
    std::function<void(bool)> set_enabled;
    std::function<void()> cycle_role;
    std::function<void(bool)> set_auto_pull;
    std::function<void(bool)> set_debug_counter;
    std::function<void(double)> set_phase_trim;
    std::function<void(const std::string& name, int stream, const std::string& caption)> pull;
    std::function<void(const std::string& name)> stop;
    std::function<void(const std::string& name, double v)> set_alpha;
    std::function<double(const std::string& name)> alpha_for;
};

struct LinkRowValues {
    bool enabled = false;
    std::string role = "main";
    bool auto_pull = true;
    bool debug_counter = false;
    double phase_trim_ms = 0.0;
};

class LinkRows {
public:
    static constexpr float BUTTON_W = 110, BUTTON_H = 62;
    static constexpr int BUTTON_TEXT = 20;

    explicit LinkRows(LinkRowActions actions) : _a(std::move(actions)) {}

    // The section's rows, into the section just opened; the peer list goes at the end of `section`.
    void build(PanelKit& kit, VBox& section, const LinkRowValues& v);
    bool built() const { return _peers != nullptr; }
    // Nothing before build().
    void refresh(bool link_on, bool is_main, const std::vector<LinkPeer>& peers);
    void set_role_caption(const std::string& role);

    Button* role_button() const { return _role; }
    Toggle* enabled_toggle() const { return _enabled; }
    Toggle* auto_pull_toggle() const { return _auto; }
    VBox* peer_box() const { return _peers; }
    // The peers' rows as shown: caption, then its button captions.
    struct Shown {
        std::string caption;
        std::vector<Button*> buttons;
    };
    const std::vector<Shown>& shown() const { return _shown; }

private:
    LinkRowActions _a;
    PanelKit* _kit = nullptr;
    Button* _role = nullptr;
    Toggle* _enabled = nullptr;
    Toggle* _auto = nullptr;
    VBox* _peers = nullptr;
    std::vector<Shown> _shown;
};

}  // namespace vxr
