#include "controller/panels/about_rows.h"

#include "controller/kit/panel_kit.h"
#include "controller/kit/status_line.h"
#include "controller/kit/text_case.h"
#include "platform/os/opener.h"

namespace vxr {

void AboutRows::build(PanelKit& kit) {
    // The version row only informs: a press does nothing (its card still opens on a hold).
    kit.add_button_row("Version: " + _version, [] {});
    kit.add_button_row(std::string("Support: ") + SUPPORT_SHORT + "\u2026", [this] { open_support(); });
    kit.add_button_row("Privacy policy\u2026", [this] { open_privacy(); });
}

void AboutRows::open_support() { _open(SUPPORT_URL, upper_utf8(SUPPORT_SHORT)); }

void AboutRows::open_privacy() { _open(PRIVACY_URL, "THE PRIVACY POLICY"); }

void AboutRows::_open(const std::string& url, const std::string& shown) {
    _status.flash("OPENING " + shown + "\u2026");
    // A page no browser took is said so, not left as "OPENING": at once when xdg-open cannot even start,
    // else when its outcome comes back.
    const std::string refusal = "CANNOT OPEN " + shown + " \u2014 NO BROWSER";
    auto said = [this, refusal](bool ok) {
        if (!ok) _status.flash(refusal);
    };
    if (!_opener.present() || !_opener->open_url(url, said, _alive.token())) _status.flash(refusal);
}

}  // namespace vxr
