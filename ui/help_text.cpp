#include "ui/help_text.h"

namespace vxr {

namespace {

bool holds_slash(std::string_view s) { return s.find('/') != std::string_view::npos; }

}  // namespace

HelpCard HelpText::find(std::string_view key) {
    // One pass does both steps: an exact key is the longest prefix there can be, and it agrees with itself
    // on holding a "/". Two keys of one length cannot both be prefixes of one key, so there is no tie.
    const bool key_slash = holds_slash(key);
    std::size_t best = CARD_COUNT;
    std::size_t best_len = 0;
    for (std::size_t k = 0; k < CARD_COUNT; ++k) {
        const std::string_view card_key = CARDS[k].key;
        if (card_key.size() > key.size()) continue;
        if (best != CARD_COUNT && card_key.size() <= best_len) continue;
        if (key.substr(0, card_key.size()) != card_key) continue;
        if (holds_slash(card_key) != key_slash) continue;
        best = k;
        best_len = card_key.size();
    }
    if (best == CARD_COUNT) return {};
    return _card(best);
}

std::span<const TourCard> HelpText::tour() { return TOUR; }

HelpCard HelpText::_card(std::size_t k) {
    if (k >= CARD_COUNT) return {};
    return {std::string(CARDS[k].title), std::string(CARDS[k].body)};
}

}  // namespace vxr
