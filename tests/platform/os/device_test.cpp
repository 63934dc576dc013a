/*
 * Feeds device_model_name a table of product files and host names, with the host name passed as a
 * callback, and expects the product text when it says something, else the host name, else "linux".
 */
#include "platform/os/device.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

TEST(Device, ModelNameFromTheProductNameElseTheHostName) {
    test::TempDir tmp;
    struct Case {
        const char* product;  // null: no file
        std::string host;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"ThinkPad X1 Carbon Gen 9\n", "stage-left", "ThinkPad X1 Carbon Gen 9"},
        {"To be filled by O.E.M.\n", "stage-left", "stage-left"},
        {"  \n", "stage-left", "stage-left"},
        {nullptr, "stage-left\n", "stage-left"},
        {nullptr, "", "linux"},
    };
    for (const auto& c : cases) {
        auto file = tmp / "product_name";
        // Every row uses the same path. Without this, the null rows would read the blank file of
        // the row before and not test an absent one.
        std::filesystem::remove(file);
        if (c.product) tmp.write("product_name", c.product);
        EXPECT_EQ(device_model_name(file, [&] { return c.host; }), c.want);
    }
    EXPECT_FALSE(device_model_name().empty());  // this machine
}

}  // namespace
}  // namespace vxr
