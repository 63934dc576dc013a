/*
 * Shows the welcome cards one dialog at a time: confirming card i calls show(i + 1), and skipping
 * or running past the last card records the tour as seen.
 */
#include "controller/chrome/tour.h"

#include "controller/settings/settings_file.h"

#include <cstdio>
#include <string>

#include "ui/help_text.h"

namespace vxr {

void Tour::apply_settings(const SettingsRecord& r) { _seen = r.help.tour_seen; }

void Tour::collect_settings(SettingsRecord& r) const { r.help.tour_seen = _seen; }

// Signals only on the change from unseen to seen, so replaying a finished tour asks for no further
// save.
void Tour::_mark_seen() {
    if (_seen) return;
    _seen = true;
    settings_changed.emit();
}

void Tour::show(int card) {
    auto cards = HelpText::tour();
    const int n = static_cast<int>(cards.size());
    if (card < 0) return;
    if (card >= n) {
        _mark_seen();
        return;
    }
    const TourCard& c = cards[static_cast<std::size_t>(card)];
    char title[256];
    std::snprintf(title, sizeof title, "%.*s  (%d/%d)", static_cast<int>(c.title.size()), c.title.data(), card + 1, n);
    _dialogs.confirm(title, std::string(c.body), card + 1 == n ? "DONE" : "NEXT", [this, card] { show(card + 1); },
                      "SKIP", [this] { _mark_seen(); });
}

}  // namespace vxr
