#pragma once
// Shell: the controller's life with lane A and with the operating system: what follows lane A's first
// scan, every clip change and an empty pool (the status bar's clip label, the status line, the settings);
// the app's pause, close and resume (pause and close write pending settings at once); the Back key's
// chain, first match wins; and the mapping from output pixels to the screen where the preview shows them.
// Neighbours that are not built yet (performance mode, the editors, full-screen screens, the presentation
// display, OSC) are optional functions. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "controller/dialog_port.h"
#include "controller/show_ports.h"
#include "platform/gfx/geometry.h"

namespace vxr {

class NavBar;
class StatusBar;
class StatusLine;
class Storage;

// Output pixels to screen pixels: a uniform scale (the larger ratio when the preview covers the screen,
// else the smaller) and a centring offset.
struct ScreenTransform {
    float scale = 1.0f;
    Vec2 offset;
    Vec2 apply(Vec2 p) const { return {p.x * scale + offset.x, p.y * scale + offset.y}; }
};
ScreenTransform output_to_screen(Vec2 screen, Vec2 output, bool cover);
// The preview covers the screen only when the display mirrors the output with the Cover fill; otherwise
// it is fitted and centred.
bool preview_covers(int display_mode, int mirror_fill);

struct ShellParts {
    StatusLine* status = nullptr;
    StatusBar* bar = nullptr;
    DialogPort* dialogs = nullptr;
    NavBar* nav = nullptr;
    Storage* storage = nullptr;
    DeckEngine* lane_a = nullptr;
    std::function<void()> mark_dirty;
    std::function<bool()> flush_settings_now;  // true when it wrote
    std::function<void()> rescan;
    // Optional neighbours.
    std::function<void()> apply_playlist_order;
    std::function<void()> update_idle_output;
    std::function<void(int)> push_clip_to_hdmi;
    std::function<void(const std::string&)> set_osc_clip;
    std::function<void()> resend_output_texture;
    std::function<bool()> perf_mode;
    std::function<void()> exit_perf;
    // The calibration wizard, the warp editor and the region editor, in this order: each gets the key
    // (`handle_back`) when it is open and answers true then.
    std::vector<std::function<bool()>> editors_back;
    // The topmost full-screen screen takes the key; true when one was shown.
    std::function<bool()> overlay_back;
};

class Shell {
public:
    explicit Shell(ShellParts parts) : _p(std::move(parts)) {}
    ShellParts& parts() { return _p; }

    void on_clips_ready(int count);
    void on_clip_changed(const std::string& clip_name, int index, int count);
    void on_clip_missing(const std::string& searched_dir);

    void on_resume();
    void on_pause();
    void on_close();
    void on_back_requested();

private:
    ShellParts _p;
};

}  // namespace vxr
