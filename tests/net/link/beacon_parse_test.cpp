// A beacon's two ports at the edges of sixteen bits: 0 and 65535 are ports, 65536 is not.
#include <gtest/gtest.h>

#include "net/link/link_beacon.h"

namespace vxr {
namespace {

// Each refused row pairs one bad port with a good one, so a range check missing from either field
// fails a row. The limit is on the value: 00001 reads as 1, while 100000 is refused.
TEST(LinkBeaconParse, PortsAtTheEdgesOfSixteenBits) {
    struct Row {
        const char* text;
        int video_port;  // -1: refused
        int ctrl_port;
    };
    for (const Row& r : {Row{"VXR1|a|cam|jpeg|0|0", 0, 0}, Row{"VXR1|a|cam|jpeg|65535|65535", 65535, 65535},
                         Row{"VXR1|a|cam|jpeg|65536|4850", -1, -1}, Row{"VXR1|a|cam|jpeg|4851|65536", -1, -1},
                         Row{"VXR1|a|cam|jpeg|00001|4850", 1, 4850}, Row{"VXR1|a|cam|jpeg|100000|4850", -1, -1}}) {
        SCOPED_TRACE(r.text);
        std::string why;
        const auto peer = LinkBeacon::parse_beacon(r.text, &why);
        if (r.video_port < 0) {
            EXPECT_FALSE(peer);
            EXPECT_NE(why, "");
            // No peer exists for a refused row, so the dereferences below must not be reached.
            continue;
        }
        ASSERT_TRUE(peer) << why;
        EXPECT_EQ(peer->video_port, r.video_port);
        EXPECT_EQ(peer->ctrl_port, r.ctrl_port);
    }
}

}  // namespace
}  // namespace vxr
