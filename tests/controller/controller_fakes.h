/*
 * Keeps whatever the controller hands over in public fields and answers its queries from those
 * same fields, so a test sets the state, runs the controller and reads the outcome back. Call
 * lists hold plain strings in call order, which lets a test check sequence as well as count. The
 * host and the regions can be given the same order list, so start-up steps of both appear in one
 * sequence. Callbacks for dialogs and deferred work are stored until the test or the tree runs
 * them. Graphs, trees, clocks and lists are borrowed by reference or pointer and have to outlive
 * the fake using them.
 */
#pragma once
// Fakes of the engine faces the controller drives: a lane that records its calls and emits on demand, a
// camera, an effect stage with a real render target on a graph without GL, a warp, a soak sampler.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "controller/kit/dialog_port.h"
#include "controller/kit/show_later.h"
#include "controller/kit/show_ports.h"
#include "core/storage.h"
#include "controller/chrome/splash.h"
#include "platform/scene/scene_tree.h"
#include "platform/gfx/material.h"
#include "platform/gfx/render_graph.h"
#include "platform/gfx/render_target.h"

namespace vxr::test {

// A lane that plays nothing: it moves an index through the pool and reports the move. Only some
// methods write to the call list; plain setters such as the folder, the live set and the current
// index change their field silently.
struct FakeDeck : DeckEngine {
    std::vector<std::string> calls;
    std::vector<std::string> pool;
    // -1 until something is played, so the first step forward lands on clip 0.
    int current = -1;
    int start = 0;
    std::string dir = "/clips";
    std::shared_ptr<Texture> tex = std::make_shared<Texture>();

    void set_start_index(int i) override { start = i, calls.push_back("set_start_index " + std::to_string(i)); }
    int current_index() const override { return current; }
    std::vector<std::string> clips() const override { return pool; }
    std::string clips_dir() const override { return dir; }
    void set_clips_dir(const std::string& d) override { dir = d; }
    void scan() override { calls.push_back("scan"); }
    // The index is recorded as asked, before wrapping, and even when the pool is empty, where
    // nothing else happens. Adding the size before the second remainder handles negatives: with 3
    // clips, -1 gives -1 + 3 = 2, and 3 gives 0.
    void play_index(int i) override {
        calls.push_back("play_index " + std::to_string(i));
        if (pool.empty()) return;
        current = ((i % (int)pool.size()) + (int)pool.size()) % (int)pool.size();
        const std::string& path = pool[(size_t)current];
        // Sends the file name without its folder. A path with no slash goes out whole, because
        // npos + 1 is 0.
        clip_changed.emit(path.substr(path.rfind('/') + 1), current, (int)pool.size());
    }
    // Shows up in the call list as play_index, not under its own name.
    void jump(int i) override { play_index(i); }
    // Leaves two entries, its own and that of play_index. Both this and next_clip walk the whole
    // pool and take no notice of the live set.
    void prev_clip() override { calls.push_back("prev_clip"), play_index(current - 1); }
    void next_clip() override { calls.push_back("next_clip"), play_index(current + 1); }
    // Recorded only: the current index stays and no clip change is emitted.
    void swap() override { calls.push_back("swap"); }
    std::shared_ptr<Texture> active_texture() const override { return tex; }
    void set_rendering(bool live) override { calls.push_back(live ? "rendering on" : "rendering off"); }
    void set_processing(bool on) override { calls.push_back(on ? "processing on" : "processing off"); }
    // Neither emits nor checks the range, so a test can place the lane anywhere without setting
    // off listeners.
    void set_current_index(int i) override { current = i; }
    // Asks the provider afresh on every call, so the answer follows the provider's state; -1 means
    // no provider was given.
    int cued_index() const override { return provider ? provider() : -1; }
    // Listed clips come first, then the rest of the pool in its old order; unknown paths and
    // repeats are dropped. With pool a, b, c and order c, x, c the result is c, a, b. The current
    // index keeps its number, so it may name another clip afterwards.
    void set_order(const std::vector<std::string>& order) override {
        calls.push_back("set_order");
        std::vector<std::string> out;
        for (const auto& p : order)
            if (std::find(pool.begin(), pool.end(), p) != pool.end() &&
                std::find(out.begin(), out.end(), p) == out.end())
                out.push_back(p);
        for (const auto& p : pool)
            if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        pool = out;
    }
    void recue() override { calls.push_back("recue"); }
    void set_next_index_provider(std::function<int()> p) override { provider = std::move(p); }
    std::vector<std::string> live_set() const override { return live; }
    void set_live(const std::vector<std::string>& paths) override { live = paths; }
    bool is_live(const std::string& path) const override {
        // An empty live set means every clip is live, not none.
        return live.empty() || std::find(live.begin(), live.end(), path) != live.end();
    }
    std::vector<int> live_indices() const override {
        std::vector<int> out;
        for (int i = 0; i < (int)pool.size(); ++i)
            if (is_live(pool[(size_t)i])) out.push_back(i);
        return out;
    }
    // Takes the first live index above the current one, or wraps to the lowest: with 0 and 2 live,
    // 0 leads to 2 and 2 leads back to 0. It returns -1 only when no pool clip is live, and
    // returns the current clip when that is the only live one.
    int next_live_index() const override {
        auto li = live_indices();
        for (int i : li)
            if (i > current) return i;
        return li.empty() ? -1 : li.front();
    }
    // Deliberately not random, so that tests can predict the pick.
    int random_live_index() override { return next_live_index(); }
    double playback_speed() const override { return speed; }
    // The value is held to 1 to 10 before it is stored, so the list of writes holds clamped
    // speeds: a request for 20 appears as 10.
    void set_playback_speed(double s) override { speed = std::clamp(s, 1.0, 10.0), speeds.push_back(speed); }

    double speed = 1.0;
    std::vector<double> speeds;  // every write, in order

    std::function<int()> provider;
    std::vector<std::string> live;
};

struct FakeCamera : CameraPort {
    bool running = false;
    // Counts each start call, including one made while already running; stopping does not reset
    // it.
    int starts = 0;
    std::shared_ptr<Texture> tex = std::make_shared<Texture>();
    void start() override { running = true, ++starts; }
    void stop() override { running = false; }
    bool is_running() const override { return running; }
    std::shared_ptr<Texture> texture() const override { return tex; }
};

// Holds a real render target and material so callers can wire textures and write uniforms, while
// shader requests are only noted.
struct FakeStage : EffectStagePort {
    explicit FakeStage(RenderGraph& g) : target_(g, "ShaderSlot", 1920, 1080) {}
    RenderTarget target_;
    Material material_;  // no program: the values only
    std::shared_ptr<Texture> in;
    std::vector<std::string> calls;  // set_shader, history, slices, bands, axis in order
    bool history = false, slices = false;
    int bands = 0, axis = 0;
    bool fail_shaders = false;  // every shader file "fails to build"
    int w = 1920, h = 1080;

    void set_input(std::shared_ptr<Texture> t) override { in = std::move(t); }
    std::shared_ptr<Texture> input() const override { return in; }
    std::shared_ptr<Texture> texture() const override { return target_.texture(); }
    RenderTarget& target() override { return target_; }
    // Only notes the size; the target stays at the 1920 by 1080 it was built with.
    void set_size(int ww, int hh) override { w = ww, h = hh; }
    // The request is recorded whether or not it succeeds. An empty name, noted as passthrough,
    // succeeds even with fail_shaders set, so falling back to no effect still works in a failure
    // test.
    bool set_shader(const std::string& name) override {
        calls.push_back("shader " + (name.empty() ? std::string("passthrough") : name));
        return name.empty() || !fail_shaders;
    }
    Material* material() override { return &material_; }
    void set_history_enabled(bool on) override { history = on, calls.push_back(on ? "history on" : "history off"); }
    void set_slice_history_enabled(bool on) override { slices = on, calls.push_back(on ? "slices on" : "slices off"); }
    void set_slice_bands(int n) override { bands = n, calls.push_back("bands " + std::to_string(n)); }
    void set_slice_axis(int a) override { axis = a, calls.push_back("axis " + std::to_string(a)); }
    // The "intensity" the material holds; -1 when none was written.
    float intensity() const {
        // std::get throws if the uniform was written as something other than a float, so a wrongly
        // typed write fails the test instead of reading as a number.
        auto v = material_.uniform("intensity");
        return v ? std::get<float>(*v) : -1.0f;
    }
};

struct FakeWarp : OutputWarpPort {
    std::shared_ptr<Texture> src;
    float fw = 0, fh = 0;
    void fill_rect(float w, float h) override { fw = w, fh = h; }
    void set_source(std::shared_ptr<Texture> t) override { src = std::move(t); }
    std::shared_ptr<Texture> source() const override { return src; }
};

struct FakeSampler : SoakSampler {
    std::string run;
    double secs = 0;
    SoakContext ctx;
    int frames = 0;
    bool started = false;
    void start(const std::string& r, double s, const SoakContext& c) override { run = r, secs = s, ctx = c, started = true; }
    void frame() override { ++frames; }
    void note(const std::string&) override {}
    // Never finished, so a soak run under this sampler does not end through it.
    bool done() const override { return false; }
};

// Open dialogs form a stack with the newest at the back. Nothing here runs the retry or accept
// function; a test calls it from the entry itself. Button labels are discarded.
struct FakeDialogs : DialogPort {
    struct D {
        std::string title, body;
        std::function<void()> retry;  // RETRY, or a confirmation's accept
        std::function<void()> cancel;
        bool red = false;  // a destructive confirmation
    };
    std::vector<D> open;
    void error(const std::string& t, const std::string& b, std::function<void()> r) override {
        open.push_back({t, b, std::move(r), nullptr});
    }
    void note(const std::string& t, const std::string& b) override { open.push_back({t, b, nullptr, nullptr}); }
    void confirm(const std::string& t, const std::string& b, const std::string&, std::function<void()> accept,
                 const std::string&, std::function<void()> cancel) override {
        open.push_back({t, b, std::move(accept), std::move(cancel)});
    }
    void confirm_destructive(const std::string& t, const std::string& b, const std::string&,
                             std::function<void()> accept, const std::string&, std::function<void()> cancel) override {
        open.push_back({t, b, std::move(accept), std::move(cancel), true});
    }
    bool set_topmost_body(const std::string& b) override {
        if (open.empty()) return false;
        open.back().body = b;
        return true;
    }
    bool any_open() const override { return !open.empty(); }
    // Acts as cancelling: the accept function is dropped unrun. Returns false when nothing is
    // open.
    bool dismiss_topmost() override {
        if (open.empty()) return false;
        // Copied out and the entry popped before the call, because the cancel function may itself
        // open a dialog; the new one would otherwise be the entry removed.
        auto cancel = open.back().cancel;
        open.pop_back();
        if (cancel) cancel();
        return true;
    }
};

// Storage on a folder of its own with no storage-access component, as on the desktop.
inline std::unique_ptr<Storage> desktop_storage(const std::filesystem::path& dir, SceneTree& tree, const Clock& clock) {
    StorageOptions o;
    o.data_dir = (dir / "storage").string();
    o.demo_dir = (dir / "no_demo").string();
    // The tree is captured by reference and the clock kept by address, so both have to outlive the
    // returned storage.
    o.defer = [&tree](std::function<void()> fn) { tree.call_deferred(std::move(fn)); };
    o.clock = &clock;
    return std::make_unique<Storage>(std::move(o));
}

// Lane B's mix world without GL: what it would draw, as values.
struct FakeMix : MixWorld {
    RenderTarget target_;
    std::shared_ptr<Texture> a, b;
    double opacity = 0.0;
    // Counts every write, even of an unchanged value, so a test can tell a repeated write from
    // none.
    int opacity_writes = 0;
    bool visible = true;
    FakeMix(RenderGraph& g, int w, int h) : target_(g, "MixWorld", w, h) {}
    RenderTarget& world() override { return target_; }
    void set_deck_a(std::shared_ptr<Texture> t) override { a = std::move(t); }
    void set_deck_b(std::shared_ptr<Texture> t) override { b = std::move(t); }
    std::shared_ptr<Texture> deck_b() const override { return b; }
    void set_deck_b_opacity(double o) override { opacity = o, ++opacity_writes; }
    double deck_b_opacity() const override { return opacity; }
    void set_deck_b_visible(bool v) override { visible = v; }
    bool deck_b_visible() const override { return visible; }
};

// The app's maker of lane B: a fake engine over `pool` and a fake mix, each counted.
struct FakeLaneBMaker : LaneBMaker {
    RenderGraph& graph;
    std::unique_ptr<FakeMix> mix;
    // One engine, handed out on every request, so a test can fill its pool before lane B exists
    // and its call list carries on across requests.
    FakeDeck engine;
    int mixes_made = 0, engines_made = 0;
    explicit FakeLaneBMaker(RenderGraph& g) : graph(g) {}
    MixWorld& make_mix_world(int w, int h) override {
        ++mixes_made;
        // A second request destroys the previous mix, so references to the earlier one must not be
        // kept.
        mix = std::make_unique<FakeMix>(graph, w, h);
        return *mix;
    }
    DeckEngine& make_lane_b_engine(RenderTarget&) override {
        ++engines_made;
        return engine;
    }
};

// The app's side of the show: deferral through the test's own tree, the frame rate and the window it sets.
struct FakeHost : ShowHost {
    SceneTree* tree = nullptr;  // deferred calls go to its end of frame, or into `deferred` when set
    std::vector<std::function<void()>>* deferred = nullptr;
    double fps_value = 60.0;
    Vec2 screen{1920, 1080};
    int max_fps_value = 0;
    std::string device = "desktop";
    std::vector<std::string>* order = nullptr;  // "bind_library" is noted here when set
    std::function<void()> on_bind;
    std::function<std::unique_ptr<SoakSampler>()> sampler;  // none: a recording FakeSampler
    // Borrowed from the sampler handed to the caller, so it is valid only while the caller keeps
    // that sampler. It is not set when a test supplies its own maker.
    FakeSampler* last_sampler = nullptr;

    void defer(std::function<void()> fn) override {
        // The list wins over the tree when both are set. One of them must be set before anything
        // is deferred, since the tree pointer is used unchecked.
        if (deferred) {
            deferred->push_back(std::move(fn));
        } else {
            tree->call_deferred(std::move(fn));
        }
    }
    double fps() const override { return fps_value; }
    Vec2 screen_size() const override { return screen; }
    int max_fps() const override { return max_fps_value; }
    void set_max_fps(int f) override { max_fps_value = f; }
    std::string device_name() const override { return device; }
    void bind_library() override {
        // The name is noted before the hook runs, so anything the hook adds to the same list comes
        // after it.
        if (order) order->push_back("bind_library");
        if (on_bind) on_bind();
    }
    std::unique_ptr<SoakSampler> make_sampler() override {
        if (sampler) return sampler();
        auto s = std::make_unique<FakeSampler>();
        last_sampler = s.get();
        return s;
    }
    // No still and no clip, so code using this host has to cope with null for both.
    std::shared_ptr<Texture> splash_still() override { return nullptr; }
    std::unique_ptr<SplashClip> make_splash_clip() override { return nullptr; }
};

// The regions as a test drives them: a mask world made on demand, a region count it sets.
struct FakeRegions : RegionsPort {
    RenderGraph& graph;
    RenderTarget& output;
    // Empty until the compositor is built; world() dereferences it, so the build has to come
    // first.
    std::unique_ptr<RenderTarget> world_;
    int regions = 0;
    // -1 until a value is written, which tells "never set" from a real 0.
    float intensity = -1.0f;
    std::shared_ptr<Texture> source;
    int flushes = 0;
    std::vector<std::string>* order = nullptr;  // the builders' names are noted here when set
    bool make_world = false;                    // a mask world only when the test asks for one

    FakeRegions(RenderGraph& g, RenderTarget& out) : graph(g), output(out) {}
    void build_compositor(const EffectList&, std::shared_ptr<Texture> s) override {
        if (order) order->push_back("build_region_compositor");
        source = std::move(s);
        world_ = std::make_unique<RenderTarget>(graph, "MaskWorld", 1920, 1080);
        // The mask world becomes a child of the output target, so that target has to outlive this
        // fake.
        world_->set_parent(&output);
        // Starts with updates off; whoever needs the mask drawn has to switch them on.
        world_->set_update_mode(UpdateMode::DISABLED);
    }
    void build_mask_overlay() override {
        if (order) order->push_back("build_mask_overlay");
    }
    RenderTarget& world() override { return *world_; }
    // Follows the count the test sets, so the two answers cannot disagree.
    bool has_regions() const override { return regions > 0; }
    int region_count() const override { return regions; }
    void set_source(std::shared_ptr<Texture> t) override { source = std::move(t); }
    void set_intensity(float v) override { intensity = v; }
    void flush_pending_save() override { ++flushes; }
};

}  // namespace vxr::test
