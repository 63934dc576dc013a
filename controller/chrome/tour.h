#pragma once
// Tour: the welcome tour, shown 2.0 s after start until it has been finished once ([help] tour_seen).
// Card i is a confirmation titled "%s  (%d/%d)" with the card's body: NEXT (DONE on the last card) opens
// the next card, SKIP (or any cancel) marks the tour seen; passing the last card marks it seen too.
// Marking it seen marks the settings for saving. Main thread.

#include "controller/kit/dialog_port.h"
#include "controller/kit/show_module.h"
#include "platform/scene/signal.h"

namespace vxr {

class Tour : public ShowModule {
public:
    static constexpr double DELAY_SEC = 2.0;

    explicit Tour(DialogPort& dialogs) : _dialogs(dialogs) {}

    bool seen() const { return _seen; }
    void set_seen(bool seen) { _seen = seen; }
    void apply_settings(const SettingsRecord& r) override;
    void collect_settings(SettingsRecord& r) const override;
    // `show_tour(i)`.
    void show(int card);

private:
    void _mark_seen();

public:
    Signal<> settings_changed;

private:

    DialogPort& _dialogs;
    bool _seen = false;
};

}  // namespace vxr
