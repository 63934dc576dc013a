/*
 * Checks through LogCapture that a line starts with its tag, that a newline inside an argument
 * becomes a space, and that a repeated warn-once prints once.
 */
#include "platform/os/log.h"

#include <gtest/gtest.h>

namespace vxr {

TEST(Log, FormatsTagAndKeepsOneEventOnOneLine) {
    LogCapture cap;
    log_line("storage", "found %d clips in %s", 3, "clips\nforged");
    EXPECT_EQ(cap.text(), "[storage] found 3 clips in clips forged\n");
}

TEST(Log, WarnOnceSpeaksOnce) {
    LogCapture cap;
    for (int i = 0; i < 3; ++i) log_warn_once("test-missing-feature", "hdmi", "not present");
    EXPECT_EQ(cap.text(), "[hdmi] not present\n");
}

}  // namespace vxr
