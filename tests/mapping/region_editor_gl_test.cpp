// The region editor's shaping rules on a real compositor (no app): which vertex a press grabs, where a
// point is added, the refusal of a triangle's point, scaling through the pivot, the nudge repeat, and
// ESC after a rotation putting back outline, content and cumulative values together.
#include "mapping/region_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/config_file.h"
#include "engine/region_compositor.h"
#include "tests/engine/region_clip_source_fake.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/j6_editor_chrome.h"

namespace vxr {
namespace {

using Pts = std::vector<Vec2>;

class RegionEditorShapingGl : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        comp = std::make_unique<RegionCompositor>(*gfx, factory.make());
        comp->setup({{"Off", "", false, false}});
        ed = std::make_unique<RegionEditor>();
        ed->output_size_provider = [] { return Vec2{1920, 1080}; };
        ed->setup(comp.get(), {"Off"}, "", (dir.path() / "regions.cfg").string(), (dir.path() / "sets").string());
        ed->set_active(true);
    }
    void TearDown() override {
        ed.reset();
        comp.reset();
        GlTest::TearDown();
    }
    void tap(Vec2 p) {
        ed->press_at(p);
        ed->release_at(p);
    }
    void drag(Vec2 from, Vec2 to) {
        ed->press_at(from);
        ed->drag_to(to);
        ed->release_at(to);
    }
    int select(const Pts& pts) {
        const int i = comp->add_region(pts);
        tap(comp->region_centroid(i));
        return i;
    }

    test::TempDir dir;
    test::FakeClipFactory factory;
    std::unique_ptr<RegionCompositor> comp;
    std::unique_ptr<RegionEditor> ed;
};

TEST_F(RegionEditorShapingGl, PressesGrabAddAndDeletePointsByTheToolsRules) {
    // Two vertices within the grab radius: the lower-numbered one moves, although the other is nearer.
    select({{500, 500}, {900, 500}, {900, 900}, {560, 520}});
    drag({555, 518}, {400, 400});
    EXPECT_EQ(comp->get_points(0)[0].x, 400);
    EXPECT_EQ(comp->get_points(0)[3].x, 560);

    // ADD PT: the touch itself goes after the first vertex of the nearest edge; an even tie takes the
    // lower-numbered edge.
    comp->clear();
    select({{100, 100}, {500, 100}, {500, 500}, {100, 500}});
    ed->button("EDIT")->activate();
    ed->button("ADD PT")->activate();
    ASSERT_EQ(ed->tool(), "addpt");
    tap({300, 110});
    Pts p = comp->get_points(0);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[1].x, 300);
    EXPECT_EQ(p[1].y, 110);
    EXPECT_EQ(ed->marked_vertex(), 1);
    tap({100, 100});  // on vertex 0: edges 0 (0-1) and 4 (4-0) are both at distance 0
    EXPECT_EQ(comp->get_points(0)[1].x, 100);
    EXPECT_EQ(comp->get_points(0).size(), 6u);

    // DEL PT on a triangle is refused and keeps the selection.
    comp->clear();
    ed->chrome_pill()->done_button()->activate();
    select({{100, 100}, {500, 100}, {100, 500}});
    ed->button("EDIT")->activate();
    ed->button("DEL PT")->activate();
    tap({500, 100});
    EXPECT_EQ(comp->get_points(0).size(), 3u);
    EXPECT_EQ(ed->hint(), "A MASK NEEDS AT LEAST 3 POINTS");
    EXPECT_EQ(ed->selected(), 0);

    // While drawing, a press near the first point with only two points adds a third there.
    ed->chrome_pill()->done_button()->activate();
    comp->clear();
    ed->button("ADD")->activate();
    tap({100, 100});
    tap({600, 100});
    tap({110, 110});
    EXPECT_TRUE(ed->drawing());
    EXPECT_EQ(ed->draft().size(), 3u);
    tap({105, 105});
    EXPECT_EQ(comp->region_count(), 1);
}

TEST_F(RegionEditorShapingGl, XformScalesThroughItsPivotAndEscPutsEverythingBack) {
    select({{400, 400}, {800, 400}, {800, 700}, {400, 700}});
    const Pts before = comp->get_points(0);
    ed->button("XFORM")->activate();
    ASSERT_TRUE(ed->fullscreen());
    ASSERT_EQ(ed->tool(), "transform");
    // A corner handle dragged straight through the centroid: distances are floored, nothing is NaN.
    const Vec2 c = comp->region_centroid(0);
    ed->press_at({400, 400});
    ed->drag_to(c);
    ed->drag_to({410, 405});
    ed->release_at({410, 405});
    for (Vec2 q : comp->get_points(0)) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    // The rotation handle turns the outline and the content by the same angle.
    const Rect2 b = comp->region_bounds(0);
    const Vec2 pivot = comp->region_centroid(0);
    ed->press_at({b.x + b.w / 2, b.y - RegionEditor::ROT_OFFSET});
    ed->drag_to({pivot.x + 300, pivot.y});
    ed->release_at({pivot.x + 300, pivot.y});
    EXPECT_GT(std::fabs(comp->get_content_rotation(0)), 0.5f);
    EXPECT_FLOAT_EQ(comp->get_content_rotation(0), comp->get_geo_rot(0));
    ed->chrome_pill()->esc_button()->activate();
    EXPECT_FALSE(ed->fullscreen());
    EXPECT_EQ(comp->get_content_rotation(0), 0.0f);
    EXPECT_EQ(comp->get_geo_rot(0), 0.0f);
    EXPECT_EQ(comp->get_geo_scale(0), 1.0f);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(comp->get_points(0)[i].x, before[i].x);
        EXPECT_FLOAT_EQ(comp->get_points(0)[i].y, before[i].y);
    }
}

TEST_F(RegionEditorShapingGl, AHeldArrowNudgesOnceAtOnceThenRepeatsAlsoSeveralTimesInALongFrame) {
    select({{100, 100}, {500, 100}, {500, 500}, {100, 500}});
    ed->button("EDIT")->activate();
    Button* right = ed->button("\u25BA");
    right->button_down.emit();
    EXPECT_EQ(comp->get_points(0)[0].x, 110);
    EXPECT_TRUE(ed->cursor_on);
    ed->process(0.39);
    EXPECT_EQ(comp->get_points(0)[0].x, 110);
    ed->process(0.02);  // 0.41 s: the first repeat
    EXPECT_EQ(comp->get_points(0)[0].x, 120);
    ed->process(0.13);  // 0.54 s: repeats due at 0.46 and 0.52
    EXPECT_EQ(comp->get_points(0)[0].x, 140);
    right->button_up.emit();
    ed->process(1.0);
    EXPECT_EQ(comp->get_points(0)[0].x, 140);
    EXPECT_FALSE(ed->cursor_on);
    // The fine step.
    ed->button("STEP")->activate();
    right->button_down.emit();
    right->button_up.emit();
    EXPECT_EQ(comp->get_points(0)[0].x, 141);
}

TEST_F(RegionEditorShapingGl, TheRegionsFileKeepsWhatIsNotItsOwnReadsLegacyKeysAndFollowsTheOutputSize) {
    const std::string path = (dir.path() / "regions.cfg").string();
    {
        std::ofstream f(path);
        f << "[guides]\nprojector = false\n[raster_mask]\nopacity = 0.5\n[regions]\ncount = 5\n";
        for (int i = 0; i < 5; ++i) f << "[region_" << i << "]\npoints = vec2s[(0.1, 0.1), (0.5, 0.1), (0.1, 0.5)]\n";
        f << "scale = 2.0\noffset = vec2(0.1, 0.0)\n";  // legacy keys, on region_4
    }
    // Read at another output size: the same fractions of it.
    ed->output_size_provider = [] { return Vec2{1280, 720}; };
    ed->load_saved();
    ASSERT_EQ(comp->region_count(), 5);
    EXPECT_FALSE(ed->projector_guides);
    EXPECT_FLOAT_EQ(comp->get_points(0)[1].x, 640);
    EXPECT_FLOAT_EQ(comp->get_points(0)[2].y, 360);
    EXPECT_FLOAT_EQ(comp->get_content_scale(4).x, 2.0f);
    EXPECT_NEAR(comp->get_content_offset(4).x, -0.2f, 1e-6f);
    // Three masks saved over five: region_3 and region_4 go, the legacy keys go, the others' sections stay.
    comp->remove_region(4);
    comp->remove_region(3);
    ed->save_now();
    SectionedConfigFile f;
    ASSERT_TRUE(f.load(path).ok());
    EXPECT_EQ(f.get_int("regions", "count", -1), 3);
    EXPECT_FALSE(f.has_section("region_3"));
    EXPECT_FALSE(f.has_section("region_4"));
    EXPECT_EQ(f.get_real("raster_mask", "opacity", 0), 0.5);
    EXPECT_FALSE(f.get_bool("guides", "projector", true));
    EXPECT_NEAR(f.get_vec2_array("region_0", "points")[1].x, 0.5, 1e-6);
}

// The count the file claims against the sections it holds: the first `count` regions are read, never more
// than there are, and a count no file could hold reads what is there at once instead of stalling the start.
TEST_F(RegionEditorShapingGl, TheRegionCountReadsOnlyTheSectionsTheFileHolds) {
    const std::string path = (dir.path() / "regions.cfg").string();
    struct Row {
        const char* count;
        int regions;
    };
    for (const Row& r : {Row{"0", 0}, Row{"1", 1}, Row{"4", 4}, Row{"5", 5}, Row{"6", 5}, Row{"-1", 0},
                         Row{"4611686018427387904", 5}}) {
        SCOPED_TRACE(r.count);
        {
            std::ofstream f(path);
            f << "[regions]\ncount = " << r.count << "\n";
            for (int i = 0; i < 5; ++i) f << "[region_" << i << "]\npoints = vec2s[(0.1, 0.1), (0.5, 0.1), (0.1, 0.5)]\n";
        }
        while (comp->region_count() > 0) comp->remove_region(0);
        ed->load_saved();
        EXPECT_EQ(comp->region_count(), r.regions);
    }
}

}  // namespace
}  // namespace vxr

namespace vxr {

// A mask set is copied from the regions file: when that file cannot be written the set is not saved, and
// the editor says so instead of keeping silent.
TEST_F(RegionEditorShapingGl, AMaskSetWhoseRegionsFileCannotBeWrittenSaysItWasNotSaved) {
    comp->add_region({{100, 100}, {500, 100}, {500, 500}});
    std::filesystem::create_directory(dir.path() / "regions.cfg");
    EXPECT_FALSE(ed->save_set(1));
    EXPECT_EQ(ed->hint(), "COULD NOT SAVE SET 1");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sets"));
}

}  // namespace vxr
