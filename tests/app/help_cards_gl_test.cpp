// Every help card against the running app's interface: a card is carried when some control the help
// registry holds, alive in the interface tree, finds it through the help lookup. The effect settings'
// rows exist only while their effect is chosen, so every effect is chosen in turn; the clip grid and the
// sequencer strip are opened once. A card planted without a control is found out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/show_app.h"
#include "controller/kit/effect_table.h"
#include "controller/kit/text_case.h"
#include "controller/show_controller.h"
#include "tests/app/app_run.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/help_text.h"

namespace vxr {
namespace {

Button* find_button(Control* root, const std::string& name) {
    for (Control* c : root->child_controls()) {
        if (auto* b = dynamic_cast<Button*>(c); b && b->text() == upper_utf8(name)) return b;
        if (Button* b = find_button(c, name)) return b;
    }
    return nullptr;
}

// The keys of `cards` that no live registered control finds.
std::vector<std::string> uncarried(const std::vector<HelpCardEntry>& cards, const std::set<std::string>& live_keys) {
    std::set<std::pair<std::string, std::string>> found;
    for (const std::string& k : live_keys) {
        const HelpCard c = HelpText::find(k);
        if (!c.empty()) found.insert({c.title, c.body});
    }
    std::vector<std::string> out;
    for (const HelpCardEntry& e : cards)
        if (!found.count({std::string(e.title), std::string(e.body)})) out.emplace_back(e.key);
    return out;
}

class HelpCardsGl : public test::GlTest {};

TEST_F(HelpCardsGl, EveryCardIsCarriedByALiveControlAndAPlantedOneIsFoundOut) {
    test::TempDir data;
    std::ofstream(data.path() / "settings.cfg") << "[help]\ntour_seen = true\n";
    test::AppRun run(*gfx, data.path());
    ASSERT_TRUE(run.until([&] { return run.show().splash() == nullptr && run.show().frames() > 3; }));

    std::set<std::string> live;
    auto collect = [&] {
        for (const HelpTarget& t : run.show().help().targets())
            if (Control* c = t.control.get(); c && c->is_inside_tree()) live.insert(t.key);
    };
    // The clip grid and the sequencer strip are made when the grid first opens.
    run.show().deck_views().toggle();
    run.frames(2);
    EffectChain& fx = run.show().effects();
    for (int i = 0; i < fx.count(); ++i) {
        fx.set_effect(i);
        run.frames(2);  // the settings rows are rebuilt once the change is handled
        collect();
        // A row that follows a choice shows only for some of its values (Solarize's threshold): each name
        // is picked on its chip, as a finger does.
        for (const EffectParam& p : effect_descriptions()[static_cast<std::size_t>(i)].params) {
            if (!p.whole()) continue;
            for (const std::string& name : p.names) {
                Button* chip = find_button(run.show().side_panels().fx_settings_box(), name);
                ASSERT_NE(chip, nullptr) << name;
                chip->activate();
                run.frames(2);
                collect();
            }
        }
    }

    std::vector<HelpCardEntry> cards(HelpText::CARDS.begin(), HelpText::CARDS.end());
    // The desktop builds every card's control ("Local Files…", which a machine with the storage
    // component goes without, is there since the desktop has none).
    for (const std::string& k : uncarried(cards, live)) ADD_FAILURE() << "no control carries " << k;

    // A card planted without a control is found out.
    cards.push_back({"ABOUT/PLANTED ROW", "PLANTED ROW", "No control carries this card."});
    const std::vector<std::string> planted = uncarried(cards, live);
    EXPECT_NE(std::find(planted.begin(), planted.end(), "ABOUT/PLANTED ROW"), planted.end());
}

}  // namespace
}  // namespace vxr
