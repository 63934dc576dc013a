// Dialogs and the error bar, driven by synthetic presses through the interface.
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_events.h"
#include "ui/j6_dialog.h"
#include "ui/j6_error_bar.h"
#include "ui/j6_look.h"

namespace vxr {
namespace {

using test::UiHarness;

// Uses a window of the design's own size, so rectangles and tap positions need no scaling.
struct Rig : UiHarness {
    Rig() : UiHarness(1920, 1080, make_j6_theme()) {}
    void press(Control* c) {
        // The layout must be current before the rectangle is read; otherwise the tap would go to
        // where the control was before the last change.
        ui->update_layout();
        // A failed ASSERT leaves only this helper: the press is not made, but the calling test
        // runs on.
        ASSERT_TRUE(c->is_visible_in_tree());
        Rect2 r = c->global_rect();
        tap(r.x + r.w / 2, r.y + r.h / 2);
    }
    // Texts of the visible buttons of the dialog's button row, left to right.
    static std::vector<std::string> buttons(J6Dialog* d) {
        // Pairing each caption with its x position lets a plain sort give the order on screen,
        // which may differ from the order in which the buttons are collected here.
        std::vector<std::pair<float, std::string>> seen;
        std::vector<Button*> all = d->extra_buttons();
        all.push_back(d->cancel_button());
        all.push_back(d->accept_button());
        for (Button* b : all)
            if (b->is_visible()) seen.emplace_back(b->global_rect().x, b->text());
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> out;
        for (auto& s : seen) out.push_back(s.second);
        return out;
    }
};

// Records what a dialog emits. The handlers capture this object's address, so it has to stay in
// place for as long as the dialog may still emit.
struct Answers {
    int confirmed = 0, cancelled = 0;
    std::vector<std::string> submitted;
    void watch(J6Dialog* d) {
        d->confirmed.connect([this] { ++confirmed; });
        d->cancelled.connect([this] { ++cancelled; });
        d->submitted.connect([this](const std::string& t) { submitted.push_back(t); });
    }
};

TEST(J6DialogTest, KindsButtonsAndWhatAcceptEmits) {
    // One row per kind of dialog: how to build it under a given parent, the captions expected from
    // left to right, and whether the title row starts with a coloured mark.
    struct Case {
        const char* name;
        std::function<J6Dialog*(Control*)> build;
        std::vector<std::string> buttons;
        bool red_dot;
    };
    // Its presence is what counts: an error built with a callback offers RETRY beside DISMISS, and
    // one built without offers DISMISS alone.
    auto noop = [] {};
    const Case cases[] = {
        {"confirm", [&](Control* p) { return J6Dialog::confirm(p, "Remove clip", "Gone for good?", "remove", noop, J6Dialog::J6_RED); },
         {"CANCEL", "REMOVE"}, false},
        {"tour", [&](Control* p) { return J6Dialog::confirm(p, "Welcome", "body", "Next", {}, J6Dialog::J6_GREEN, "skip"); },
         {"SKIP", "NEXT"}, false},
        {"note", [](Control* p) { return J6Dialog::note(p, "Help", "body"); }, {"OK"}, false},
        {"error+retry", [&](Control* p) { return J6Dialog::error(p, "Camera unavailable", "busy", noop); },
         {"DISMISS", "RETRY"}, true},
        {"error", [](Control* p) { return J6Dialog::error(p, "Phone too hot", "wait"); }, {"DISMISS"}, true},
        {"prompt", [](Control* p) { return J6Dialog::prompt(p, "LED panel IP", "", "10.0.0.2", "set", {}); },
         {"CANCEL", "SET"}, false},
        {"prompt, extras without on_extra",
         [](Control* p) { return J6Dialog::prompt(p, "Set BPM", "", "120", "set", {}, J6Dialog::J6_GREEN, {"IOI", "COMB"}); },
         {"CANCEL", "SET"}, false},
        {"prompt, extras", [](Control* p) {
             // The extras stand left of CANCEL in the order passed, and "comb" is shown as "COMB".
             return J6Dialog::prompt(p, "Set BPM", "", "120", "set", {}, J6Dialog::J6_GREEN, {"IOI", "comb", "PERC"},
                                     [](J6Dialog*, const std::string&) {});
         }, {"IOI", "COMB", "PERC", "CANCEL", "SET"}, false},
    };
    for (const Case& k : cases) {
        // A fresh interface for each case, so no earlier dialog can cover the one under test or
        // remain in the group.
        Rig rig;
        J6Dialog* d = k.build(rig.ui);
        rig.ui->update_layout();
        EXPECT_EQ(Rig::buttons(d), k.buttons) << k.name;
        EXPECT_EQ(d->rect(), (Rect2{0, 0, 1920, 1080})) << k.name;
        EXPECT_GE(d->panel()->size().x, 760) << k.name;
        EXPECT_EQ(d->field() != nullptr, d->kind() == J6Dialog::DialogKind::PROMPT) << k.name;
        // The corner lies outside the centred panel, so the topmost control there must be the
        // scrim that blocks everything beneath.
        EXPECT_EQ(rig.ui->control_at({5, 5}), d->scrim()) << k.name;
        auto* title_row = d->title_label()->parent_control();
        EXPECT_EQ(dynamic_cast<ColorRect*>(title_row->child_controls().front()) != nullptr, k.red_dot) << k.name;
        Answers a;
        a.watch(d);
        // Presses accept where it is shown and cancel otherwise, so every case is answered through
        // a button the user could reach.
        rig.press(d->accept_button()->is_visible() ? d->accept_button() : d->cancel_button());
        // Still readable after the press, because a closing dialog is not removed before the next
        // frame.
        bool accepted = d->accept_button()->is_visible();
        // The && binds tighter than the ?:, so these checks allow exactly one answer per press:
        // confirmed for an accepted dialog, submitted for an accepted prompt, cancelled where
        // accept is hidden.
        EXPECT_EQ(a.confirmed, accepted && d->kind() != J6Dialog::DialogKind::PROMPT ? 1 : 0) << k.name;
        EXPECT_EQ(a.submitted.size(), accepted && d->kind() == J6Dialog::DialogKind::PROMPT ? 1u : 0u) << k.name;
        EXPECT_EQ(a.cancelled, accepted ? 0 : 1) << k.name;
        EXPECT_TRUE(d->is_closing());
        // The frame removes the closed dialog, so d must not be used after this.
        rig.frame();
        EXPECT_TRUE(rig.ui->group(J6Dialog::GROUP).empty()) << k.name;
    }
}

TEST(J6DialogTest, TextsUpperCasedButTheFieldKeepsItsCase) {
    Rig rig;
    std::vector<std::string> got;
    J6Dialog* d = J6Dialog::prompt(rig.ui, "Set bpm · tap", "Type a tempo…", "  12o.5 ", "Apply",
                                   [&](const std::string& t) { got.push_back(t); });
    EXPECT_EQ(d->title_label()->text(), "SET BPM · TAP");
    EXPECT_EQ(d->body_label()->text(), "TYPE A TEMPO…");
    EXPECT_EQ(d->accept_button()->text(), "APPLY");
    // Neither trimmed nor upper-cased: the blanks at both ends survive, unlike the letters of
    // title, body and buttons.
    EXPECT_EQ(d->field()->text(), "  12o.5 ");
    d->set_body("Estimating… ioi");
    EXPECT_EQ(d->body_label()->text(), "ESTIMATING… IOI");
    EXPECT_EQ(rig.ui->focused(), nullptr);  // not focused by itself

    // Focus by a press selects everything; Enter submits the text exactly as typed, once.
    rig.press(d->field());
    EXPECT_EQ(d->field()->selected_text(), "  12o.5 ");
    // Moves the caret to the end and drops the selection; typing straight away would replace the
    // whole text. Appending " x" to "  12o.5 " leaves two blanks in the middle of the submitted
    // text.
    rig.key(keys::END);
    rig.text(" x");
    rig.key(keys::ENTER);
    // Arrives in the same frame, while the dialog is closing but still exists, and must not submit
    // again.
    rig.key(keys::ENTER);
    EXPECT_EQ(got, (std::vector<std::string>{"  12o.5  x"}));
    EXPECT_TRUE(d->is_closing());
}

TEST(J6DialogTest, ScrimCancelsOnceHoweverOftenThePressArrives) {
    Rig rig;
    J6Dialog* d = J6Dialog::note(rig.ui, "Help", "A card");
    Answers a;
    a.watch(d);
    // The same tap as a touch and as an emulated mouse press, then a second tap in the same frame.
    rig.touch_down(0, 20, 20);
    // No frame runs between these events, so the dialog is still there to receive each of them;
    // only its closing state keeps the count at one.
    rig.mouse_button(true, 20, 20);
    rig.mouse_button(false, 20, 20);
    rig.touch_up(0, 20, 20);
    rig.mouse_button(true, 20, 20);
    rig.mouse_button(false, 20, 20);
    // Dismissing from code a dialog that is already closing must not emit either.
    d->dismiss();
    EXPECT_EQ(a.cancelled, 1);
    EXPECT_EQ(a.confirmed, 0);
    // A press on the panel itself does not reach the scrim.
    J6Dialog* e = J6Dialog::note(rig.ui, "Help", "Another");
    Answers b;
    b.watch(e);
    rig.ui->update_layout();
    Rect2 p = e->panel()->global_rect();
    // Just inside the panel's corner, away from its buttons, where a press that fell through would
    // land on the scrim and cancel.
    rig.tap(p.x + 5, p.y + 5);
    EXPECT_EQ(b.cancelled, 0);
    EXPECT_FALSE(e->is_closing());
}

TEST(J6DialogTest, ExtraButtonsCallBackAndKeepTheDialogOpen) {
    Rig rig;
    std::vector<std::string> calls;
    J6Dialog* d = J6Dialog::prompt(rig.ui, "Set BPM", "", "120", "SET", {}, J6Dialog::J6_GREEN, {"IOI", "Comb"},
                                   [&](J6Dialog* self, const std::string& label) {
                                       calls.push_back(label);
                                       self->set_field("128.0");
                                       self->set_body("comb: 128");
                                   });
    // Index 1 is the second label passed, "Comb".
    rig.press(d->extra_buttons()[1]);
    EXPECT_EQ(calls, (std::vector<std::string>{"Comb"}));  // the label as passed, not upper-cased
    EXPECT_FALSE(d->is_closing());
    EXPECT_EQ(d->field()->text(), "128.0");
    // Text set from code is left fully selected, so the performer's next keystroke replaces the
    // estimate.
    EXPECT_EQ(d->field()->selected_text(), "128.0");
    EXPECT_EQ(d->body_label()->text(), "COMB: 128");
}

TEST(J6DialogTest, TopmostSkipsClosingDialogsAndHandlersMayOpenTheNext) {
    Rig rig;
    J6Dialog* first = J6Dialog::confirm(rig.ui, "One", "", "OK");
    J6Dialog* second = J6Dialog::confirm(rig.ui, "Two", "", "OK");
    EXPECT_EQ(J6Dialog::topmost(*rig.ui), second);
    rig.press(second->accept_button());
    EXPECT_EQ(J6Dialog::topmost(*rig.ui), first);  // same frame
    // The closing dialog is still a member of the group, which is why topmost has to skip it
    // instead of taking the last member.
    EXPECT_EQ(rig.ui->group(J6Dialog::GROUP).size(), 2u);
    rig.frame();
    EXPECT_EQ(rig.ui->group(J6Dialog::GROUP).size(), 1u);

    // A tour: each card's confirmed opens the next one.
    int shown = 1;
    // The function captures itself by reference, so every card calls this same variable, which
    // must outlive the cards. Starting at 1 for the card opened by hand, the first two presses
    // raise shown to 2 and 3 and open a card each; the third returns at once.
    std::function<void()> next = [&] {
        if (shown >= 3) return;
        ++shown;
        J6Dialog::confirm(rig.ui, "Card", "", "NEXT", next, J6Dialog::J6_GREEN, "SKIP");
    };
    // The first card is opened under another dialog and the later ones under the interface root;
    // topmost must find them either way.
    J6Dialog::confirm(first, "Card", "", "NEXT", next, J6Dialog::J6_GREEN, "SKIP");
    for (int i = 0; i < 3; ++i) {
        J6Dialog* top = J6Dialog::topmost(*rig.ui);
        ASSERT_NE(top, nullptr);
        rig.press(top->accept_button());
        // Lets the accepted card go before the next press, so each round deals with one card.
        rig.frame();
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(J6Dialog::topmost(*rig.ui), first);
}

TEST(J6DialogTest, HideAcceptLeavesOnlyCancel) {
    Rig rig;
    J6Dialog* d = J6Dialog::confirm(rig.ui, "Importing pack", "0 %", "OK");
    // Leaves a dialog such as a running import with nothing to confirm, only the way to cancel.
    d->_hide_accept();
    EXPECT_EQ(Rig::buttons(d), (std::vector<std::string>{"CANCEL"}));
    d->set_field("ignored");  // no field: nothing happens
    EXPECT_EQ(d->field(), nullptr);
}

TEST(J6ErrorBarTest, RetryClearsBeforeCallingAndForgetsOldCallbacks) {
    Rig rig;
    auto* bar = rig.ui->make<J6ErrorBar>();
    bar->set_rect({0, 0, 900, 0});
    EXPECT_FALSE(bar->is_visible());

    int old_calls = 0;
    bar->show_error("list failed — timeout", [&] { ++old_calls; });
    EXPECT_TRUE(bar->is_visible());
    EXPECT_EQ(bar->label()->text(), "LIST FAILED — TIMEOUT");
    EXPECT_TRUE(bar->retry_button()->is_visible());
    // A new message without a callback must also drop the previous one, or the button would repeat
    // an action that belongs to an older failure.
    bar->show_error("no network");
    EXPECT_FALSE(bar->retry_button()->is_visible());
    EXPECT_FALSE(bar->has_retry());

    // A retry that fails again shows its new message: the bar stays up with it.
    int calls = 0;
    // Calls show_error from within the bar's own retry press. That works only if the bar clears
    // itself before it calls back; clearing afterwards would wipe out the new message.
    std::function<void()> retry = [&] {
        ++calls;
        bar->show_error("still failing", retry);
    };
    bar->show_error("failed", retry);
    rig.press(bar->retry_button());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bar->is_visible());
    EXPECT_EQ(bar->label()->text(), "STILL FAILING");
    // The callback replaced earlier must never have run, even though the button was pressed later.
    EXPECT_EQ(old_calls, 0);

    bar->clear();
    EXPECT_FALSE(bar->is_visible());
    EXPECT_FALSE(bar->has_retry());
}

}  // namespace
}  // namespace vxr
