#pragma once
// Screenshot checks of the interface on llvmpipe: a UI tree drawn into a target of the window's size,
// read back and compared with a reference PNG in tests/ui/golden/ within a tolerance. The references
// are written only when VXR_UPDATE_GOLDEN=1 is set (and then the check passes); a missing reference
// otherwise fails. A mismatch leaves the picture drawn beside the build for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/image_codec.h"
#include "platform/os/files.h"
#include "tests/platform/ui/ui_events.h"
#include "tests/support/gl_fixture.h"

namespace vxr::test {

inline Image draw_ui(GfxDevice& gfx, UiHarness& h) {
    Vec2 win = h.ui->window_size();
    RenderTarget rt(gfx.graph(), "ui", static_cast<int>(win.x), static_cast<int>(win.y));
    rt.set_clip_enabled(true);
    rt.set_draw([&] { h.tree.draw(gfx.canvas()); });
    gfx.graph().render_frame();
    return read_back(rt);
}

// Passes when at most `max_off_fraction` of the pixels differ by more than `tolerance` in a channel.
inline void expect_matches_golden(const Image& im, const std::string& name, int tolerance = 24,
                                  double max_off_fraction = 0.005) {
    namespace fs = std::filesystem;
    fs::path ref = fs::path(VXR_SOURCE_DIR) / "tests/ui/golden" / (name + ".png");
    const char* update = std::getenv("VXR_UPDATE_GOLDEN");
    std::vector<std::uint8_t> png = encode_png(im);
    if (update && std::string(update) == "1") {
        fs::create_directories(ref.parent_path());
        ASSERT_TRUE(write_file_atomic(ref, std::string(png.begin(), png.end())));
        return;
    }
    Image want = load_image_file(ref.string());
    ASSERT_FALSE(want.empty()) << "no reference " << ref << " (write it with VXR_UPDATE_GOLDEN=1)";
    ASSERT_EQ(want.width, im.width);
    ASSERT_EQ(want.height, im.height);
    std::size_t off = 0;
    for (std::size_t i = 0; i < im.rgba.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int{im.rgba[i + c]} - int{want.rgba[i + c]}) > tolerance) {
                ++off;
                break;
            }
        }
    }
    double fraction = static_cast<double>(off) / (static_cast<double>(im.rgba.size()) / 4);
    if (fraction > max_off_fraction) {
        fs::path dump = fs::path(VXR_BIN_DIR) / ".." / "golden_actual" / (name + ".png");
        fs::create_directories(dump.parent_path());
        write_file_atomic(dump, std::string(png.begin(), png.end()));
        ADD_FAILURE() << name << ": " << off << " pixels differ (" << fraction * 100 << " %); drawn: " << dump;
    }
}

}  // namespace vxr::test
