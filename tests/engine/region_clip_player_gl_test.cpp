// A region's own clip on the real video player: the region shows the clip's own frames.
#include <gtest/gtest.h>

#include "engine/region_clip_player.h"
#include "engine/region_compositor.h"
#include "tests/support/clip_fixtures.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

using namespace test;

class RegionClipPlayerGl : public GlTest {};

TEST_F(RegionClipPlayerGl, ARegionPlaysItsOwnClipFromTheFirstFrame) {
    TempDir dir;
    const std::string clip = (dir / "own.mp4").string();
    ASSERT_TRUE(make_clip(clip, ClipSpec{.clip = 3}));
    FakeClock clock;
    MainQueue queue;
    RenderTarget mask_world(gfx->graph(), "mask_world", 64, 64);
    // The regions are drawn inside this target, which is also handed to the compositor as its mask
    // world.
    mask_world.set_clip_enabled(true);
    RegionCompositor regions(*gfx, make_region_clip_factory(queue, clock, gfx->shaders()),
                             [](const std::string& p) { return p; }, &mask_world);
    regions.set_output_size({64, 64});
    regions.setup({{"Off", "", false, false}});
    // The shared source is plain black, so a recognisable frame at the end can only come from the
    // region's own clip.
    regions.set_source(Texture::solid(2, 2, 0, 0, 0, 255));
    mask_world.set_draw([&] { regions.draw(gfx->canvas()); });
    // The region covers the whole 64 x 64 output, so the centre pixel read at the end lies inside
    // it.
    int r = regions.add_region({{0, 0}, {64, 0}, {64, 64}, {0, 64}});
    ASSERT_TRUE(regions.set_clip(r, clip));

    auto* source = dynamic_cast<RegionClipPlayer*>(regions.region(r)->player.get());
    ASSERT_NE(source, nullptr);
    // Opening and decoding finish over time, so the queue and the player are pumped until each is
    // done; drawing earlier could find no frame.
    ASSERT_TRUE(pump_until(queue, [&] { return source->is_open(); }, {&source->player()}));
    ASSERT_TRUE(pump_until(queue, [&] { return source->player().decoded_to_now(); }, {&source->player()}));
    regions.process(1.0 / 60);
    gfx->graph().render_frame();
    Image im = read_back(mask_world);
    // The pixel identifies its clip and frame: clip 3, as generated above, at frame 0.
    EXPECT_EQ(identify_frame(im.pixel(32, 32)), (FrameId{3, 0}));
}

}  // namespace
}  // namespace vxr
