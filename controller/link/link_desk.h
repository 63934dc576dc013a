#pragma once
// LinkDesk: the video link to peers, when the later parts give its environment. It owns the link's show
// concern, which the bar queue, the deck source, performance mode and the sequencer reach as their link.
// Steps: outputs' link. Frame slots: the link's nodes and latency stamp. Settings: the link's.
#include <memory>

#include "controller/chrome/chrome_desk.h"
#include "controller/deck/deck_desk.h"
#include "controller/kit/desk.h"
#include "controller/lanes/lanes_desk.h"
#include "controller/link/link_show.h"
#include "controller/outputs/outputs_desk.h"
#include "controller/tracking/tracking_desk.h"

namespace vxr {

// The link's later parts, each absent until the app makes it.
struct LinkDeskParts {
    Optional<LinkEnv> link;  // absent: no link; the VIDEO LINK rows refuse, lane B's NET and TD are refused
};

class LinkDesk : public Desk {
public:
    LinkDesk(const ShowServices& s, StatusLine& status, ChromeDesk& chrome, DeckDesk& deck, LanesDesk& lanes,
             TrackingDesk& tracking, OutputsDesk& outputs, LinkDeskParts parts);

    void apply_settings(const SettingsRecord& r) override {
        if (_link) _link->apply_settings(r);
    }
    void collect_settings(SettingsRecord& r) const override {
        if (_link) _link->collect_settings(r);
    }
    void start(StartStep step) override {
        if (step == StartStep::OUTPUTS_LINK && _link) _link->build();
    }
    void frame_calls(FrameSlot slot, std::vector<FrameCall>& out) override {
        if (slot == FrameSlot::LINK && _link) out.push_back(frame_call(*_link));
    }

    LinkShow* link() const { return _link.get(); }  // null without the link's environment
    // Before the link's environment goes: its nodes go first.
    void release() {
        if (_link) _link->release();
    }

private:
    std::unique_ptr<LinkShow> _link;  // made when the later parts give its environment
};

}  // namespace vxr
