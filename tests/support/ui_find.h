#pragma once
// Helpers the through-the-app tests share: the first button whose text starts with a prefix, and an
// environment variable set for a test's span.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/scene/node.h"
#include "platform/ui/button.h"

namespace vxr::test {

// Depth first from `n`; null when none.
inline Button* find_button(Node* n, const std::string& text) {
    if (auto* b = dynamic_cast<Button*>(n); b && b->text().rfind(text, 0) == 0) return b;
    for (std::size_t i = 0; i < n->child_count(); ++i) {
        if (Button* b = find_button(n->child(i), text)) return b;
    }
    return nullptr;
}

// Sets (or, for a null value, unsets) a variable and puts the old value back when it goes.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) old = v;
        if (value) setenv(n, value, 1); else unsetenv(n);
    }
    ~ScopedEnv() {
        if (old) setenv(name.c_str(), old->c_str(), 1); else unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

}  // namespace vxr::test
