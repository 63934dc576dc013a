#pragma once
// The MODE panel's ABOUT rows: the app's version, and the maker's support and privacy-policy pages, which
// a press opens in the system browser. The page is named on the status line first; an opener that refuses,
// is absent or reports that no browser took the page turns that into a line saying the page could not be
// opened. Main thread.
//
//   about.build(kit);   // into the ABOUT section just opened
#include <string>

#include "controller/kit/show_module.h"
#include "platform/scene/main_queue.h"

namespace vxr {

class Opener;
class PanelKit;
class StatusLine;

class AboutRows {
public:
    // The pages' addresses are the app's own; the support row shows its address without the scheme.
    static constexpr const char* SUPPORT_URL = "https://vxr.example.org/support";
    static constexpr const char* SUPPORT_SHORT = "vxr.example.org/support";
    static constexpr const char* PRIVACY_URL = "https://vxr.example.org/privacy";

    // `opener` absent: every page press says it cannot open the page.
    AboutRows(StatusLine& status, Optional<Opener> opener, std::string version)
        : _status(status), _opener(opener), _version(std::move(version)) {}

    void build(PanelKit& kit);
    void open_support();
    void open_privacy();

private:
    void _open(const std::string& url, const std::string& shown);

    StatusLine& _status;
    Optional<Opener> _opener;
    std::string _version;
    Lifetime _alive;  // last: the opener's outcome may come back after this goes
};

}  // namespace vxr
