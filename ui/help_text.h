#pragma once
// Help content of the interface: one card per control, row and section, and the welcome tour.
// Does: two constant tables and two lookups. Keeps no state, reads no file, shows nothing; the controller's
// help system decides when a card shows and draws it (title and body upper-cased by the note dialog).
// Does not: normalise keys. Callers pass keys already trimmed and upper-cased part by part, the way the
// help registry builds them ("SECTION/CAPTION", "NAV/" + cell label, "FX " + effect name + "/" + parameter).
// Any thread: everything here is immutable.
//
//   HelpCard c = HelpText::find("AUDIO INPUT/MIC: OFF — TAP TO ALLOW");  // the "AUDIO INPUT/MIC:" card
//   if (!c.empty()) show_note(c.title, c.body);
//   for (const TourCard& t : HelpText::tour()) ...
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vxr {

// The answer of find(): both fields empty when there is no card.
struct HelpCard {
    std::string title;
    std::string body;
    bool empty() const { return title.empty() && body.empty(); }
};

struct TourCard {
    std::string_view title;
    std::string_view body;
};

// One entry of CARDS. Titles are stored, not derived, so a card reads as it is written here.
struct HelpCardEntry {
    std::string_view key;
    std::string_view title;
    std::string_view body;
};

class HelpText {
public:
    static constexpr std::size_t CARD_COUNT = 181;
    static constexpr std::size_t TOUR_COUNT = 5;

    static const std::array<HelpCardEntry, CARD_COUNT> CARDS;
    static const std::array<TourCard, TOUR_COUNT> TOUR;

    // The card whose key equals `key`; else the longest card key that is a plain string prefix of `key`
    // and agrees with it on holding a "/" (both do or neither does); else an empty card. So a value row
    // ("LANE B/BEAT EVERY: 4") finds its card, while a section key never answers a row key or back.
    static HelpCard find(std::string_view key);

    // The five tour cards in showing order; always the same list.
    static std::span<const TourCard> tour();

private:
    static HelpCard _card(std::size_t k);
};

}  // namespace vxr
