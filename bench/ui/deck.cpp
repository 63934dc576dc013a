// Deck views at 1920x1080 on the machine's GL (llvmpipe when headless): one frame of layout and drawing of
// the clip grid showing 500 clips with thumbnails (the sequencer strip mounted along its bottom), scrolled
// by a finger every frame, and of the sequencer strip alone with 64 slots, scrolled sideways with both
// playheads moving every frame as the controller moves them; beside an empty interface frame measured in
// the same run. Prints ui.deck_grid_ms, ui.deck_strip_ms, ui.deck_empty_ms and the layout-only parts
// ui.deck_grid_layout_ms, ui.deck_strip_layout_ms (ms per frame), the ratios ui.deck_grid.ratio and
// ui.deck_strip.ratio (view frame over empty frame), the last frames' draw calls (ui.deck_grid_draw_calls,
// ui.deck_strip_draw_calls), and the frames in full-screen 1080p textured blits
// measured in the same run (ui.deck_grid_blits, ui.deck_strip_blits, ui.deck_empty_blits).
// `bench_ui_deck CLIPS` (or VXR_BENCH_UI_CLIPS) sets another library size, at least 1; the lane's 40 clips,
// the strip's sequences and its 64 slots then take the library's clips in turn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/support/pass_timer.h"
#include "bench/support/ui_bench.h"
#include "engine/sequence.h"
#include "platform/gfx/gfx_device.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"
#include "ui/clip_grid.h"
#include "ui/j6_look.h"
#include "ui/sequence_strip.h"

using namespace vxr;

namespace {

constexpr int W = 1920, H = 1080;
constexpr int DEFAULT_CLIPS = 500, SLOTS = 64, LANE_CLIPS = 40;
constexpr int FRAMES = 30;

// A library of n clips whose thumbnails answer at once (the costliest case to draw: every cell has one),
// each clip with a picture of its own, as the thumbnail service gives.
struct BenchSource : DeckViewSource {
    std::map<ClipId, ClipData> clips;
    std::vector<ClipId> all;
    std::map<ClipId, std::shared_ptr<Texture>> pictures;
    Folder get_folder(const FolderId& id) const override {
        Folder f;
        f.id = id;
        if (id == "all") f.clip_ids = all;
        return f;
    }
    const ClipData* get_clip(const ClipId& id) const override {
        auto it = clips.find(id);
        return it == clips.end() ? nullptr : &it->second;
    }
    ClipId id_for_path(const ClipPath& path) const override { return path; }
    void request_thumbnail(const ClipId& id) override {
        auto it = pictures.find(id);
        if (it != pictures.end()) thumbnail_ready.emit(id, it->second);
    }
    std::vector<ClipPath> deck_clips() const override { return {}; }
    int deck_current_index() const override { return -1; }
    std::string idle_clip_path() override { return ""; }
};

InputEvent touch(InputType type, float x, float y) {
    InputEvent e;
    e.type = type;
    e.finger = 0;
    e.position = {x, y};
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    const char* arg = argc > 1 ? argv[1] : std::getenv("VXR_BENCH_UI_CLIPS");
    const int CLIPS = arg && std::atoi(arg) > 0 ? std::atoi(arg) : DEFAULT_CLIPS;
    auto gl = bench::open_headless_gl("ui deck");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto theme = make_j6_theme();
    if (!theme) {
        std::fprintf(stderr, "ui deck bench: no font (run scripts/setup)\n");
        return 1;
    }
    auto font = theme->font(15, Theme::LABEL_SPACING);
    bench::BlitReference blit;
    blit.measure();
    RenderTarget target(gfx.graph(), "bench", W, H);
    target.set_clip_enabled(true);

    double empty_ms = bench::empty_interface_ms(gfx, target, theme, W, H, FRAMES);

    BenchSource src;
    for (int i = 0; i < CLIPS; ++i) {
        ClipId id = "c";
        id += std::to_string(i);  // not "c" + ...: GCC 12 warns falsely (-Wrestrict) on that in Release
        ClipData d;
        d.id = id;
        d.display_name = "clip number " + std::to_string(i) + ".mp4";
        d.is_live = i % 7 != 0;
        src.clips[id] = d;
        src.all.push_back(id);
        src.pictures[id] = Texture::solid(256, 144, static_cast<std::uint8_t>(7 * i), 90,
                                          static_cast<std::uint8_t>(255 - 3 * i), 255);
    }

    // The grid with the strip along its bottom, as the controller mounts them.
    SceneTree tree;
    auto* ui = tree.root().make_child<UiRoot>(theme);
    ui->set_window_size(W, H);
    tree.set_input_handler(ui);
    auto* grid = ui->make<ClipGrid>();
    grid->set_anchors_preset(Control::Preset::FULL_RECT);
    grid->setup(&src, font);
    Sequence seq;
    auto nth_clip = [&](int i) { return src.all[static_cast<std::size_t>(i % CLIPS)]; };
    for (int i = 0; i < 12; ++i) seq.append(nth_clip(i * 3));
    auto* mounted = grid->make<SequenceStrip>();
    mounted->set_anchors(0, 1, 1, 1);
    mounted->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    mounted->setup(&seq, &src, font);
    grid->set_bottom_inset(SequenceStrip::STRIP_H);
    std::vector<ClipId> lane_a(src.all.begin(), src.all.begin() + std::min(LANE_CLIPS, CLIPS));
    grid->set_membership(lane_a, {});
    grid->on_shown();
    ui->update_layout();
    // One finger held on the grid, moving 9 px up or down a frame: every frame scrolls and re-realises rows.
    tree.dispatch_input(touch(InputType::TOUCH_DOWN, 900, 500));
    float finger = 500;
    auto scroll_grid = [&](int i) {
        finger += (i / 40) % 2 == 0 ? -9.0f : 9.0f;
        tree.dispatch_input(touch(InputType::TOUCH_MOVE, 900, finger));
    };
    double grid_layout_ms = bench::mean_frame_ms([&](int i) {
        scroll_grid(i);
        ui->update_layout();
    }, FRAMES);
    target.set_draw([&] { tree.draw(gfx.canvas()); });
    double grid_ms = bench::mean_frame_ms([&](int i) {
        scroll_grid(i);
        gfx.graph().render_frame();
    }, FRAMES);
    const int grid_calls = gfx.canvas().draw_calls();  // the last frame's, the bench target being the only one
    tree.dispatch_input(touch(InputType::TOUCH_UP, 900, finger));

    // The strip alone with 64 slots, along the bottom of an otherwise empty interface.
    SceneTree strip_tree;
    auto* strip_ui = strip_tree.root().make_child<UiRoot>(theme);
    strip_ui->set_window_size(W, H);
    strip_tree.set_input_handler(strip_ui);
    Sequence long_seq;
    for (int i = 0; i < SLOTS; ++i) long_seq.append(nth_clip(i));
    auto* strip = strip_ui->make<SequenceStrip>();
    strip->set_anchors(0, 1, 1, 1);
    strip->set_offsets(0, -SequenceStrip::STRIP_H, 0, 0);
    strip->setup(&long_seq, &src, font);
    strip_ui->update_layout();
    strip->set_active(3);
    const float band_y = H - SequenceStrip::STRIP_H + 100;
    strip_tree.dispatch_input(touch(InputType::TOUCH_DOWN, 1000, band_y));
    float sx = 1000;
    auto step_strip = [&](int i) {
        sx += (i / 60) % 2 == 0 ? -11.0f : 11.0f;
        strip_tree.dispatch_input(touch(InputType::TOUCH_MOVE, sx, band_y));
        strip->set_playhead(static_cast<float>(i % 50) / 50.0f);
        strip->set_ghost_playhead(static_cast<float>(i % 80) / 80.0f);
    };
    double strip_layout_ms = bench::mean_frame_ms([&](int i) {
        step_strip(i);
        strip_ui->update_layout();
    }, FRAMES);
    target.set_draw([&] { strip_tree.draw(gfx.canvas()); });
    double strip_ms = bench::mean_frame_ms([&](int i) {
        step_strip(i);
        gfx.graph().render_frame();
    }, FRAMES);
    const int strip_calls = gfx.canvas().draw_calls();

    blit.measure();
    const double b = blit.median();
    std::printf("ui.deck_grid_ms = %.3f ms\n", grid_ms);
    std::printf("ui.blit_1080_ms = %.3f ms\n", b);
    std::printf("ui.deck_grid_blits = %.2f\n", grid_ms / b);
    std::printf("ui.deck_grid_draw_calls = %d\n", grid_calls);
    std::printf("ui.deck_strip_blits = %.2f\n", strip_ms / b);
    std::printf("ui.deck_strip_draw_calls = %d\n", strip_calls);
    std::printf("ui.deck_empty_blits = %.2f\n", empty_ms / b);
    std::printf("ui.deck_grid_layout_ms = %.3f ms\n", grid_layout_ms);
    std::printf("ui.deck_strip_ms = %.3f ms\n", strip_ms);
    std::printf("ui.deck_strip_layout_ms = %.3f ms\n", strip_layout_ms);
    std::printf("ui.deck_empty_ms = %.3f ms\n", empty_ms);
    std::printf("ui.deck_grid.ratio = %.3f\n", grid_ms / empty_ms);
    std::printf("ui.deck_strip.ratio = %.3f\n", strip_ms / empty_ms);
    std::printf("# clip grid: %d clips (%zu cells realised, %zu made) with the strip mounted; strip: %d slots "
                "(%zu cells made); %dx%d on %s; ratio = view frame over an empty interface frame\n",
                CLIPS, grid->realised().size(), grid->cells_made(), SLOTS, strip->cells_made(), W, H,
                gl->renderer().c_str());
    return 0;
}
