/*
 * Checks track_cam_xform with plain values, so no tracking engine or GL context is needed. A table
 * pairs each published transform and matrix with the rotation, mirror flag, fit and crop expected
 * from it, and one loop compares them. The target stays 1920 x 1080 throughout, so the fit changes
 * only with the buffer, the crop and the quarter turns.
 */
#include "analysis/tracking/track_camera_source.h"

#include <gtest/gtest.h>

namespace vxr {
namespace {

PreviewMatrix swapping_matrix() {  // x and y exchanged
    PreviewMatrix m{};
    // These two off-diagonal entries make x' = y and y' = x. The braces leave m[0] and m[5] at 0,
    // so neither axis keeps a share of itself.
    m[1] = 1.0f;
    m[4] = 1.0f;
    m[10] = m[15] = 1.0f;
    return m;
}

PublishTransform pub(int rot, bool mirror, int bw, int bh, TrackRect crop = {}) {
    PublishTransform p;
    p.rot = rot;
    p.mirror = mirror;
    p.buf = {bw, bh};
    p.crop = crop;
    return p;
}

TEST(TrackCamXform, RotationMirrorCropAndFit) {
    struct Case {
        const char* name;
        PublishTransform pub;
        PreviewMatrix matrix;
        int rot_offset, mirror_override;
        int rot;
        bool mirror;
        float fit;
        Vec4 crop;
    };
    const PreviewMatrix id = identity_matrix();
    const Vec4 whole{0, 0, 1, 1};
    // The fit compares the upright crop's aspect with the target's: 1280 x 720 turned by 90 is 720
    // x 1280, so 0.5625 / 1.7778 = 0.316. Rotations are summed, then wrapped: 359 + 451 = 810,
    // which is 90. A crop at y 60 with height 540 leaves 720 - 60 - 540 = 120 rows on the other
    // side.
    const std::vector<Case> cases = {
        {"offset 270 undoes a published 90", pub(90, false, 1280, 720), id, 270, 0, 0, false, 1.0f, whole},
        {"a negative offset lands in 0..359", pub(0, false, 1280, 720), id, -90, 0, 270, false, 0.316f, whole},
        {"a sum past a full turn wraps", pub(359, false, 1280, 720), id, 451, 0, 90, false, 0.316f, whole},
        {"override 0 never mirrors", pub(0, false, 1280, 720), id, 0, 0, 0, false, 1.0f, whole},
        {"override 1 always mirrors", pub(0, true, 1280, 720), id, 0, 1, 0, true, 1.0f, whole},
        {"other overrides invert the flag (off)", pub(0, false, 1280, 720), id, 0, 2, 0, true, 1.0f, whole},
        {"other overrides invert the flag (on)", pub(0, true, 1280, 720), id, 0, -1, 0, false, 1.0f, whole},
        {"upright landscape fills a 16:9 target", pub(0, false, 1280, 720), id, 0, 0, 0, false, 1.0f, whole},
        {"portrait buffer turned 90", pub(90, false, 720, 1280), id, 0, 0, 90, false, 1.0f, whole},
        {"landscape buffer turned 90", pub(90, false, 1280, 720), id, 0, 0, 90, false, 0.316f, whole},
        {"a swapping matrix and a turn of 90 cancel", pub(90, false, 1280, 720), swapping_matrix(), 0, 0, 90, false, 1.0f, whole},
        {"a swapping matrix alone swaps", pub(0, false, 1280, 720), swapping_matrix(), 0, 0, 0, false, 0.316f, whole},
        {"the crop counts y from the bottom; its size decides the fit", pub(0, false, 1280, 720, {160, 60, 960, 540}),
         id, 0, 0, 0, false, 1.0f, {0.125f, 120.0f / 720.0f, 0.75f, 0.75f}},
        {"no buffer size: fit 1", pub(0, false, 0, 0), id, 0, 0, 0, false, 1.0f, whole},
    };
    for (const auto& c : cases) {
        TrackCamXform x = track_cam_xform(c.pub, c.matrix, c.rot_offset, c.mirror_override, 1920, 1080);
        EXPECT_EQ(x.rot, c.rot) << c.name;
        EXPECT_EQ(x.mirror, c.mirror) << c.name;
        // The table rounds 0.3164 to 0.316, so this tolerance has to be wider than the one for the
        // crop.
        EXPECT_NEAR(x.fit, c.fit, 0.0005f) << c.name;
        EXPECT_NEAR(x.crop.x, c.crop.x, 1e-6f) << c.name;
        EXPECT_NEAR(x.crop.y, c.crop.y, 1e-6f) << c.name;
        EXPECT_NEAR(x.crop.z, c.crop.z, 1e-6f) << c.name;
        EXPECT_NEAR(x.crop.w, c.crop.w, 1e-6f) << c.name;
    }
}

}  // namespace
}  // namespace vxr
