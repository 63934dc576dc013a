#pragma once
// Tour: the welcome tour, shown 2.0 s after start until it has been finished once ([help] tour_seen).
// Card i is a confirmation titled "%s  (%d/%d)" with the card's body: NEXT (DONE on the last card) opens
// the next card, SKIP (or any cancel) marks the tour seen; passing the last card marks it seen too.
// Marking it seen marks the settings for saving. Main thread.
#include <functional>

#include "controller/dialog_port.h"

namespace vxr {

class Tour {
public:
    static constexpr double DELAY_SEC = 2.0;

    Tour(DialogPort* dialogs, std::function<void()> mark_dirty)
        : _dialogs(dialogs), _mark_dirty(std::move(mark_dirty)) {}
    void set_dialogs(DialogPort* dialogs) { _dialogs = dialogs; }

    bool seen() const { return _seen; }
    void set_seen(bool seen) { _seen = seen; }
    // `_show_tour(i)`.
    void show(int card);

private:
    void _mark_seen();

    DialogPort* _dialogs;
    std::function<void()> _mark_dirty;
    bool _seen = false;
};

}  // namespace vxr
