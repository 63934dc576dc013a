// Output chain cost on the machine's GL (llvmpipe when headless), beside a plain full-screen blit of the
// same output size measured in the same run:
//   - effect stage (passthrough) at each quality size -> output warp (24 x 24 mesh, a keystone) -> 1920x1080;
//   - the region compositor into the 1920x1080 mask world, with no region and with 1, 6 and 24 regions of
//     about 11 % of the output each (past six they lie over each other), given as blits over the mask world
//     with no region (regions_N_over_none_blits): regions showing the deck's picture (what compositing
//     costs, by the regions' area), regions each with a still clip of its own drawn by a stand-in source
//     into its 1280x720 decoder target, which keeps it ("own"), and each playing its own 1280x720 30 fps
//     H.264 clip through the video player (clips made with ffmpeg in a temporary folder), the output
//     stepping at 60 fps on a fake clock and every frame waiting until each decoder holds the picture due,
//     so the decoding, the uploads and the drawing all count ("clips"; a decoder target draws a whole
//     1280x720 whenever its clip has a new picture: that is the decoders' floor, not the compositing);
//     own clips and playing ones at 1 and 6 (six decoders at most); six regions also with each pass's mean;
//   - the chain at each quality also with the effects Bloom and Feedback: the stage's pass at 720 and 540
//     over its pass at 1080 (with the effect Off the stage stands in for its input and has no pass), in
//     wall time and in the software renderer's CPU work (stage_pass_cpu); the three qualities drawn in
//     turn, round after round, so that the machine's load falls on them alike;
//   - one Life generation with its 64x64 upload, draw and read-back, beside the same GPU path alone.
// Prints render.<figure>_ms (ms per frame) and render.<figure>.ratio (ours over the reference).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/gl_bench.h"
#include "bench/support/pass_timer.h"
#include "engine/life_source.h"
#include "engine/quad_warp.h"
#include "engine/region_clip_player.h"
#include "engine/region_compositor.h"
#include "engine/shader_slot.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/read_back.h"
#include "platform/scene/clock.h"

using namespace vxr;

namespace {

constexpr int OUT_W = 1920, OUT_H = 1080;
constexpr int FRAMES = 20;
// Region figures: one second of output at 60 fps, so each 30 fps clip decodes 30 pictures.
constexpr int REGION_FRAMES = 60;
constexpr std::int64_t OUTPUT_FRAME_USEC = 16'667;

// A region clip that always has the same 1280x720 picture.
class PictureSource final : public RegionClipSource {
public:
    explicit PictureSource(std::shared_ptr<Texture> t) : _t(std::move(t)) {}
    void open(const std::string&) override {}
    bool is_open() const override { return true; }
    void set_autoplay(bool) override {}
    void play() override {}
    void pause() override {}
    void draw_cover(Canvas& canvas, Rect2 rect) override {
        canvas.draw_texture_rect(_t, rect, FitMode::COVER);
        _drawn = true;
    }
    // A still picture: once drawn, the decoder target may keep it.
    bool picture_unchanged() override { return _drawn; }

private:
    std::shared_ptr<Texture> _t;
    bool _drawn = false;
};

// Six different 1280x720 30 fps clips of 4 s (they loop) in `dir`; empty when ffmpeg fails.
std::vector<std::string> make_region_clips(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<std::string> out;
    for (int k = 0; k < 6; ++k) {
        const std::string path = (dir / ("region_" + std::to_string(k) + ".mp4")).string();
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                "\"testsrc2=s=1280x720:r=30:d=4,hue=h=" + std::to_string(60 * k) +
                                "\" -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -an '" + path + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "render bench: ffmpeg could not make %s\n", path.c_str());
            return {};
        }
        out.push_back(path);
    }
    return out;
}

// Until every player has decoded the picture due on its clock (false after 10 s: a stuck decoder).
bool decoders_current(MainQueue& queue, const std::vector<RegionClipPlayer*>& players) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (RegionClipPlayer* p : players) {
        while (!p->player().decoded_to_now()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            queue.drain();
            p->player().wait_decoded(5);
        }
    }
    queue.drain();
    return true;
}

}  // namespace

int main() {
    auto gl = bench::open_headless_gl("render");
    if (!gl) return 1;
    GfxDevice gfx(VXR_SOURCE_DIR "/shaders");
    auto deck = bench::test_picture(OUT_W, OUT_H);
    auto clip = bench::test_picture(1280, 720);

    // Reference: one full-screen blit of the output size, measured again beside each figure so that a
    // change in the machine's load touches both sides of a ratio alike.
    auto blit = [&] {
        RenderTarget out(gfx.graph(), "blit", OUT_W, OUT_H);
        out.set_draw([&] { gfx.canvas().draw_texture_rect(deck, {0, 0, OUT_W, OUT_H}); });
        return bench::mean_frame_ms([&] { gfx.graph().render_frame(); }, FRAMES);
    };
    std::printf("render.blit_1080_ms = %.3f ms\n", blit());

    // The chain at each quality with the effect Off (the stage stands in for its input: no pass of its own
    // at any quality) and with Bloom and Feedback (the effect's pass at the quality's size). The three
    // qualities' chains live on graphs of their own and are drawn in turn, a few frames each, round after
    // round, with a blit between the rounds: a change in the machine's load falls on all three alike.
    const struct {
        const char* name;
        int w, h;
    } qualities[] = {{"1080", 1920, 1080}, {"720", 1280, 720}, {"540", 960, 540}};
    const struct {
        const char* suffix;  // in the figure's name
        const char* shader;  // "" for Off
    } effects[] = {{"", ""}, {"_bloom", "bloom"}, {"_feedback", "feedback"}};
    struct Chain {
        GfxDevice gfx{VXR_SOURCE_DIR "/shaders"};
        ShaderSlot stage;
        QuadWarp warp;
        RenderTarget output{gfx.graph(), "output", OUT_W, OUT_H};
        Chain(int w, int h) : stage(gfx, w, h) {}
        void frame() {
            stage.process(1.0 / 60);
            gfx.graph().render_frame();
        }
    };
    constexpr int ROUNDS = 5, ROUND_FRAMES = FRAMES / ROUNDS;
    bool cpu_shown = false;
    for (const auto& fx : effects) {
        std::vector<std::unique_ptr<Chain>> chains;
        for (const auto& q : qualities) {
            auto c = std::make_unique<Chain>(q.w, q.h);
            c->stage.set_input(deck);
            if (*fx.shader) c->stage.set_shader(c->gfx.shaders().load(fx.shader));
            c->warp.fill_rect({OUT_W, OUT_H});
            c->warp.set_corner(0, {120, 60});
            c->warp.set_corner(1, {1800, 20});
            c->warp.set_corner(2, {1860, 1050});
            c->warp.set_corner(3, {60, 1000});
            c->warp.set_source(c->stage.texture());
            c->output.add_dependency(&c->stage.target());
            Chain* raw = c.get();
            c->output.set_draw([raw] { raw->warp.draw(raw->gfx.canvas()); });
            for (int i = 0; i < bench::WARMUP_FRAMES; ++i) c->frame();
            chains.push_back(std::move(c));
        }
        std::vector<double> blits_ms, chain_ms(std::size(qualities), 0.0);
        std::vector<std::unique_ptr<bench::PassTimer>> timers;
        for (auto& c : chains) {
            timers.push_back(std::make_unique<bench::PassTimer>(c->gfx.graph()));
            c->gfx.graph().set_pass_probe(nullptr);  // timed passes only in frames of their own
        }
        for (int r = 0; r < ROUNDS; ++r) {
            blits_ms.push_back(blit());  // no target of the main graph's but the blit's own
            for (std::size_t k = 0; k < chains.size(); ++k) {
                Chain& c = *chains[k];
                chain_ms[k] += bench::mean_frame_ms([&] { c.frame(); }, ROUND_FRAMES, 1) / ROUNDS;
                timers[k]->resume();
                for (int i = 0; i < ROUND_FRAMES; ++i) {
                    c.frame();
                    timers[k]->end_frame();
                }
                c.gfx.graph().set_pass_probe(nullptr);
            }
        }
        const double blit_ms = bench::median_of(blits_ms);
        double full_blits = 0, full_pass_ms = 0, full_cpu_ms = 0;
        for (std::size_t k = 0; k < chains.size(); ++k) {
            const auto& q = qualities[k];
            const Chain& c = *chains[k];
            const double ms = chain_ms[k], pass_ms = timers[k]->means()["effect_stage"];
            const double cpu_ms = timers[k]->cpu_available() ? timers[k]->cpu_means()["effect_stage"] : -1.0;
            const double blits = ms / blit_ms, pass_blits = pass_ms / blit_ms;
            if (k == 0) full_blits = blits, full_pass_ms = pass_ms, full_cpu_ms = cpu_ms;
            std::printf("render.chain_%s%s_ms = %.3f ms\n", q.name, fx.suffix, ms);
            std::printf("render.chain_%s%s.ratio = %.3f\n", q.name, fx.suffix, blits);
            std::printf("render.chain_%s%s_stage_pass_blits = %.3f%s\n", q.name, fx.suffix, pass_blits,
                        c.stage.passes_through() ? " (stands in: no pass)" : "");
            if (cpu_ms > 0) std::printf("render.chain_%s%s_stage_pass_cpu_ms = %.3f ms\n", q.name, fx.suffix, cpu_ms);
            if (k == 0) continue;
            std::printf("render.chain_%s%s_over_1080.ratio = %.3f\n", q.name, fx.suffix, blits / full_blits);
            if (full_pass_ms > 0)
                std::printf("render.chain_%s%s_stage_pass_over_1080.ratio = %.3f\n", q.name, fx.suffix,
                            pass_ms / full_pass_ms);
            if (full_cpu_ms > 0 && cpu_ms >= 0) {
                std::printf("render.chain_%s%s_stage_pass_cpu_over_1080.ratio = %.3f\n", q.name, fx.suffix,
                            cpu_ms / full_cpu_ms);
                cpu_shown = true;
            }
        }
    }
    if (cpu_shown)
        std::printf("# stage_pass_cpu: the stage pass's CPU work on the software renderer (its worker threads' and\n"
                    "# the GL thread's run time over the pass), without the time they waited for a CPU; the pass's\n"
                    "# wall time holds that wait, which does not shrink with the picture on a loaded machine\n");

    const auto clip_dir = std::filesystem::temp_directory_path() / ("vxr_bench_render_" + std::to_string(getpid()));
    const std::vector<std::string> clip_files = make_region_clips(clip_dir);
    MainQueue queue;
    FakeClock clip_clock;
    // What a region shows in a region figure: the deck's picture (as the app's own region scenes), a clip
    // of its own that is a still picture (the decoder target keeps it, as it keeps a playing clip's between
    // its frames), or a clip of its own playing.
    enum class Shows { DECK, STILL, CLIP };
    // One region figure: n regions of about 11 % of the output each, three by two, the seventh on over the
    // first a little offset, and so on. < 0 when the clips do not play. `passes` (when given) gets each
    // target's mean ms per frame, timed alone in frames of their own.
    auto regions_ms = [&](int n, Shows shows, std::map<std::string, double>* passes) {
        RenderTarget mask_world(gfx.graph(), "mask_world", OUT_W, OUT_H);
        mask_world.set_clip_enabled(true);
        std::vector<RegionClipPlayer*> players;  // owned by the compositor
        RegionClipSourceFactory still = [&]() -> std::unique_ptr<RegionClipSource> {
            return std::make_unique<PictureSource>(clip);
        };
        RegionClipSourceFactory playing = [&]() -> std::unique_ptr<RegionClipSource> {
            auto p = std::make_unique<RegionClipPlayer>(
                queue, clip_clock, gfx.shaders(),
                VideoPlayerOptions{.name = "RegionClip", .limits = {}, .decode_threads = 1, .verbose = false});
            players.push_back(p.get());
            return p;
        };
        const bool real_clips = shows == Shows::CLIP;
        RegionCompositor regions(gfx, real_clips ? playing : still, {}, &mask_world);
        regions.setup({{"Off", "", false, false}});
        regions.set_source(deck);
        mask_world.set_draw([&] { regions.draw(gfx.canvas()); });
        for (int k = 0; k < n; ++k) {
            const float layer = 20.0f * static_cast<float>(k / 6);
            float x = 40.0f + static_cast<float>(k % 3) * 620 + layer, y = 60.0f + static_cast<float>(k % 6 / 3) * 520 + layer;
            int i = regions.add_region({{x, y}, {x + 560, y + 30}, {x + 520, y + 440}, {x + 280, y + 380}, {x + 20, y + 460}});
            regions.get_warp(i)->set_corner(1, {x + 600, y - 10});
            regions.rebuild_region(i);
            if (shows != Shows::DECK) regions.set_clip(i, real_clips ? clip_files[static_cast<size_t>(k)] : "bench.mp4");
        }
        if (real_clips) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (RegionClipPlayer* p : players) {
                while (!p->is_open() && !p->player().is_failed() && std::chrono::steady_clock::now() < deadline) {
                    queue.drain();
                    p->player().wait_decoded(5);
                }
                if (!p->is_open()) return -1.0;
            }
        }
        bool stuck = false;
        auto one_frame = [&] {
            if (real_clips) {
                clip_clock.advance_usec(OUTPUT_FRAME_USEC);
                stuck = !decoders_current(queue, players) || stuck;
            }
            regions.process(1.0 / 60);
            gfx.graph().render_frame();
        };
        double ms = bench::mean_frame_ms(one_frame, REGION_FRAMES);
        if (real_clips) {
            for (RegionClipPlayer* p : players)
                if (p->player().frames_shown() < REGION_FRAMES / 4) stuck = true;  // the clips did not play
        }
        if (passes) {
            bench::PassTimer timer(gfx.graph());
            for (int i = 0; i < REGION_FRAMES; ++i) {
                one_frame();
                timer.end_frame();
            }
            *passes = timer.means();
        }
        return stuck ? -1.0 : ms;
    };
    const double none_blit = blit();
    const double none_ms = regions_ms(0, Shows::DECK, nullptr);
    std::printf("render.regions_0_ms = %.3f ms (the mask world with no region)\n", none_ms);
    std::printf("render.regions_0.ratio = %.3f\n", none_ms / none_blit);
    for (int n : {1, 6, 24}) {
        for (Shows shows : {Shows::DECK, Shows::STILL, Shows::CLIP}) {
            // A region clip is refused past MAX_DECODERS; the bench makes six clips.
            if (shows != Shows::DECK && n > RegionCompositor::MAX_DECODERS) continue;
            if (shows == Shows::CLIP && clip_files.empty()) continue;
            const char* kind = shows == Shows::DECK ? "" : shows == Shows::STILL ? "own_" : "clips_";
            const double blit_ms = blit();
            std::map<std::string, double> passes;
            const double ms = regions_ms(n, shows, n == 6 ? &passes : nullptr);
            if (ms < 0) {
                std::fprintf(stderr, "render bench: the region clips did not play\n");
                continue;
            }
            std::printf("render.regions_%s%d_ms = %.3f ms\n", kind, n, ms);
            std::printf("render.regions_%s%d.ratio = %.3f\n", kind, n, ms / blit_ms);
            std::printf("render.regions_%s%d_over_none_blits = %.3f\n", kind, n, ms / blit_ms - none_ms / none_blit);
            for (const auto& [name, pass_ms] : passes)
                std::printf("render.regions_%s%d_pass_%s_blits = %.3f (mean)\n", kind, n, name.c_str(), pass_ms / blit_ms);
        }
    }
    std::error_code rm_ec;
    std::filesystem::remove_all(clip_dir, rm_ec);

    {
        SystemClock clock;
        LifeSource life(&gfx, clock, 1);
        life.set_running(true);
        double ms = bench::mean_frame_ms([&] {
            life.step();
            gfx.graph().render_frame();
            Image im = life.read_pixels();
            (void)im;
        }, 200);
        double step_ms = bench::mean_frame_ms([&] { life.step(); }, 200);
        // Reference: the same GPU path without the automaton: a 64x64 RGB upload, one draw, a read-back.
        std::vector<std::uint8_t> rgb(64 * 64 * 3, 128);
        auto tex = std::make_shared<Texture>();
        tex->allocate(64, 64, TextureFormat::RGB8, rgb.data());
        RenderTarget plain(gfx.graph(), "plain64", 64, 64);
        plain.set_draw([&] { gfx.canvas().draw_texture_rect(tex, {0, 0, 64, 64}); });
        life.set_running(false);
        double ref = bench::mean_frame_ms([&] {
            tex->update(0, 0, 64, 64, rgb.data());
            plain.set_update_mode(UpdateMode::ONCE);
            gfx.graph().render_frame();
            Image im = read_back(plain);
            (void)im;
        }, 200);
        std::printf("render.life_readback_64_ms = %.3f ms\n", ms);
        std::printf("render.life_step_ms = %.3f ms\n", step_ms);
        std::printf("render.upload_draw_readback_64_ms = %.3f ms\n", ref);
        std::printf("render.life_readback_64.ratio = %.3f\n", ms / ref);
    }
    std::printf("# on %s; chain and regions ratios are over one %dx%d full-screen blit, regions_*_over_none_blits\n"
                "# over the mask world without regions; the Life ratio is one generation + upload +\n"
                "# draw + read-back over the same upload + draw + read-back without the automaton\n",
                gl->renderer().c_str(), OUT_W, OUT_H);
    return 0;
}
