#pragma once
// J6Dialog: the full-screen modal dialog, in four kinds (confirm, note, error, prompt), built in code.
// A dialog covers its parent, catches every pointer, draws over its siblings, and joins GROUP so the
// controller can find the topmost open one. It answers exactly once: accept emits `confirmed` (a
// prompt: `submitted` with the field's text as typed), cancel (its button, a press on the scrim,
// dismiss()) emits `cancelled`; then it closes and is freed at the end of the frame. Once it has
// answered it ignores every further press, Enter and dismiss(), so a tap reported twice by the platform
// or a double tap cannot end a tour twice or open two cards. A handler may open the next dialog.
// Holds no files, starts no threads, logs nothing.
//
//   J6Dialog::confirm(layer, "Clear sequence", "Remove every slot?", "CLEAR", [&] { seq.clear(); },
//                     J6Dialog::J6_RED);
//   auto* d = J6Dialog::prompt(layer, "Set BPM", "", "120", "SET", [&](const std::string& t) { ... },
//                              J6Dialog::J6_GREEN, {"IOI", "COMB", "PERC"}, [&](J6Dialog* d, const std::string& x) { ... });
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "ui/j6_palette.h"

namespace vxr {

class UiRoot;

class J6Dialog : public Control {
public:
    enum class DialogKind : std::uint8_t { CONFIRM, NOTE, ERROR, PROMPT };
    static constexpr const char* GROUP = "j6_dialog";
    static constexpr Color J6_GREEN = J6Palette::GREEN;
    static constexpr Color J6_RED = J6Palette::RED;
    static constexpr int DRAW_ORDER = 100;

    using Callback = std::function<void()>;
    using SubmitCallback = std::function<void(const std::string&)>;
    using ExtraCallback = std::function<void(J6Dialog*, const std::string&)>;

    static J6Dialog* confirm(Control* parent, const std::string& title, const std::string& body,
                             const std::string& accept_text, Callback on_accept = {}, Color accent = J6_GREEN,
                             const std::string& cancel_text = "CANCEL");
    static J6Dialog* note(Control* parent, const std::string& title, const std::string& body,
                          const std::string& ok_text = "OK");
    static J6Dialog* error(Control* parent, const std::string& title, const std::string& body,
                           Callback on_retry = {});
    static J6Dialog* prompt(Control* parent, const std::string& title, const std::string& body,
                            const std::string& initial, const std::string& accept_text, SubmitCallback on_submit,
                            Color accent = J6_GREEN, std::vector<std::string> extras = {},
                            ExtraCallback on_extra = {});

    // The last dialog of GROUP under `root` that is not closing; null when none is open.
    static J6Dialog* topmost(UiRoot& root);

    void dismiss();                           // emits cancelled, then closes
    void set_field(const std::string& text);  // replaces the prompt's text and selects it all
    void set_body(const std::string& text);   // upper-cased
    void _hide_accept();                      // leaves a dialog that only cancels
    void _hide_cancel();
    bool is_closing() const { return _answered; }
    DialogKind kind() const { return _kind; }

    Signal<> confirmed;
    Signal<> cancelled;
    Signal<std::string> submitted;

    // Parts, for owners and tests.
    Label* title_label() const { return _title_lbl; }
    Label* body_label() const { return _body_lbl; }
    TextField* field() const { return _field; }
    Button* accept_button() const { return _accept_btn; }
    Button* cancel_button() const { return _cancel_btn; }
    const std::vector<Button*>& extra_buttons() const { return _extra_btns; }
    const std::vector<std::string>& extras() const { return _extras; }
    Control* scrim() const { return _scrim; }
    Control* panel() const { return _panel; }

    J6Dialog(DialogKind kind, Color accent);  // use the builders

private:
    static J6Dialog* _create(Control* parent, DialogKind kind, Color accent);
    void _build(const std::string& title, const std::string& body, const std::string& accept_text,
                const std::string& cancel_text, const std::string* initial);
    Button* _make_button(Control* row, const std::string& label, Color c);
    void _accept();
    void _close();

    DialogKind _kind;
    Color _accent;
    bool _answered = false;
    ColorRect* _scrim = nullptr;
    PanelContainer* _panel = nullptr;
    Label* _title_lbl = nullptr;
    Label* _body_lbl = nullptr;
    TextField* _field = nullptr;
    Button* _accept_btn = nullptr;
    Button* _cancel_btn = nullptr;
    HBox* _button_row = nullptr;
    std::vector<std::string> _extras;
    std::vector<Button*> _extra_btns;
    ExtraCallback _on_extra;
};

}  // namespace vxr
