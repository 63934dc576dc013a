// The calibration pattern drawn by the GPU into an output-sized target, checked against its own ops().
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mapping/calib_pattern_layer.h"
#include "platform/gfx/font.h"
#include "tests/support/gl_fixture.h"

namespace vxr {
namespace {

using namespace test;

constexpr int W = 1920, H = 1080;

bool lit(const Image& im, int x, int y) { return im.pixel(x, y)[1] > 127; }

// Grey-weighted centroid (pixel centres at +0.5) and lit area within radius r of p.
struct Blob {
    Vec2d centre;
    int area = 0;
};
Blob blob_near(const Image& im, Vec2d p, double r) {
    double s = 0, sx = 0, sy = 0;
    Blob b;
    for (int y = std::max(static_cast<int>(p.y - r), 0); y < std::min(static_cast<int>(p.y + r) + 1, im.height); ++y)
        for (int x = std::max(static_cast<int>(p.x - r), 0); x < std::min(static_cast<int>(p.x + r) + 1, im.width); ++x) {
            if (std::hypot(x + 0.5 - p.x, y + 0.5 - p.y) > r) continue;
            double g = im.pixel(x, y)[1];
            s += g;
            sx += g * (x + 0.5);
            sy += g * (y + 0.5);
            b.area += lit(im, x, y);
        }
    b.centre = s > 0 ? Vec2d{sx / s, sy / s} : Vec2d{NAN, NAN};
    return b;
}

class CalibPatternLayerGl : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        face = FontFace::load(interface_font_path());
        ASSERT_TRUE(face);
        layer = std::make_unique<CalibPatternLayer>(face);
    }
    void TearDown() override {
        layer.reset();
        GlTest::TearDown();
    }
    // The target clears to red, so whatever the layer leaves undrawn shows.
    Image draw() {
        RenderTarget rt(gfx->graph(), "output", W, H);
        rt.set_clear_color(Color::rgba8(255, 0, 0));
        rt.set_draw([&] { layer->draw(gfx->canvas()); });
        gfx->graph().render_frame();
        return read_back(rt);
    }

    std::shared_ptr<FontFace> face;
    std::unique_ptr<CalibPatternLayer> layer;
};

TEST_F(CalibPatternLayerGl, HiddenAtCreation) {
    EXPECT_FALSE(layer->visible());
    Image hidden = draw();
    EXPECT_EQ(px(hidden, 0, 0), RED);
    EXPECT_EQ(px(hidden, W / 2, H / 2), RED);
    layer->set_visible(true);
    layer->pattern().show_mode(CalibPattern::Mode::DARK);
    Image dark = draw();
    EXPECT_EQ(px(dark, 0, 0), BLACK);
    EXPECT_EQ(px(dark, W - 1, H - 1), BLACK);
}

// The discs are drawn without anti-aliasing, so their pixels quantise the centre: measured worst 0.062 px
// (a spot between pixels), within the 0.15 px the detector's centroids are held to.
TEST_F(CalibPatternLayerGl, DiscsLandWhereTheOpsSay) {
    struct Case {
        const char* what;
        void (*show)(CalibPattern&);
        size_t discs;
    } cases[] = {
        {"the four markers", [](CalibPattern& p) { p.show_mode(CalibPattern::Mode::ALL); }, 4},
        {"grid disc 4", [](CalibPattern& p) { p.show_mode(CalibPattern::Mode::SOLO, 4); }, 1},
        {"grid disc 8", [](CalibPattern& p) { p.show_mode(CalibPattern::Mode::SOLO, 8); }, 1},
        {"spots between pixels", [](CalibPattern& p) { p.show_spots({{300.3, 700.6}, {1500.75, 222.25}}); }, 2},
    };
    layer->set_visible(true);
    for (const Case& c : cases) {
        c.show(layer->pattern());
        Image im = draw();
        size_t discs = 0;
        for (const PatternOp& op : layer->pattern().ops()) {
            if (op.kind != PatternOp::Kind::DISC) continue;
            ++discs;
            // A few px past the rim, well inside a marker's ring.
            Blob b = blob_near(im, op.a, op.radius + 4);
            EXPECT_LT(length((b.centre - op.a)), 0.1) << c.what << " at " << op.a.x << ", " << op.a.y;
            double area = std::numbers::pi * op.radius * op.radius;
            EXPECT_NEAR(b.area, area, 0.01 * area) << c.what;
        }
        EXPECT_EQ(discs, c.discs) << c.what;
    }
}

// Each number starts on its op's baseline, in the interface font at the op's size (96 px).
TEST_F(CalibPatternLayerGl, MarkerNumbersSitOnTheirBaselines) {
    layer->set_visible(true);
    layer->pattern().show_mode(CalibPattern::Mode::ALL);
    Image im = draw();
    Font font(face, 96);
    int numbers = 0;
    for (const PatternOp& op : layer->pattern().ops()) {
        if (op.kind != PatternOp::Kind::TEXT) continue;
        ++numbers;
        ASSERT_EQ(op.size, 96.0);
        double advance = font.text_width(op.text);
        // Lit pixels of the number's cell and a margin around it; the marker's ring lies further in.
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        for (int y = static_cast<int>(op.a.y - font.ascent()) - 4; y < static_cast<int>(op.a.y + font.descent()) + 4; ++y)
            for (int x = static_cast<int>(op.a.x) - 4; x < static_cast<int>(op.a.x + advance) + 4; ++x)
                if (x >= 0 && y >= 0 && x < W && y < H && lit(im, x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "number " << op.text << " not drawn";
        EXPECT_NEAR(y1 + 1, op.a.y, 1.5) << op.text;             // digits stand on the baseline
        EXPECT_NEAR(op.a.y - y0, 0.73 * 96, 0.05 * 96) << op.text;  // and are the font's digit height
        EXPECT_GE(x0, op.a.x) << op.text;
        EXPECT_LE(x1 + 1, op.a.x + advance) << op.text;
    }
    EXPECT_EQ(numbers, 4);
}

}  // namespace
}  // namespace vxr
