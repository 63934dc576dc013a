#include "native/video_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vxr {
namespace {

// Statistics records come from a native component: whatever it answers must never become undefined
// behaviour when read as a counter.
TEST(VideoLinkRecord, CountersReadSafelyFromAnyAnswer) {
    const double inf = std::numeric_limits<double>::infinity();
    LinkRecord r{{"ok", 42.9}, {"neg", -3}, {"nan", std::nan("")}, {"inf", inf}, {"huge", 1e300}};
    struct Case {
        const char* key;
        long want;
    };
    for (Case c : {Case{"ok", 42}, Case{"neg", 0}, Case{"nan", 0}, Case{"inf", 1000000000000000L},
                   Case{"huge", 1000000000000000L}, Case{"missing", 0}}) {
        EXPECT_EQ(link_count(r, c.key), c.want) << c.key;
    }
    EXPECT_EQ(link_stat(r, "missing"), 0.0);
    EXPECT_EQ(link_stat(r, "missing", -1.0), -1.0);
    EXPECT_EQ(link_stat(r, "ok"), 42.9);
}

}  // namespace
}  // namespace vxr
