/*
 * Cuts a text at every bar, keeping empty fields, so positions hold and there is one field more
 * than there are bars.
 */
#include "native/answer_fields.h"

namespace vxr {

std::vector<std::string> split_fields(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

}  // namespace vxr
