#pragma once
// ClipEngine: one deck lane. The ordered list of the clips in the clips folder and two video players in
// the render targets "DecoderA" and "DecoderB": one on air, the other standing by with the following clip
// opened, paused, and its first frame drawn (warm), so that a clip change is an exchange of the two
// rather than a wait for a file to open. After every exchange the lane cues the following clip on the
// player that went off air, CUE_DELAY_SEC later: its next live clip, or what next_index_provider answers.
//
// Cue tokens: every cue remembers the open token of its player; a loaded notification or a drawn frame
// that belongs to an older cue never marks the present one warm, and the warm-up completes only once the
// player's frame of that very open has been uploaded and drawn into the standby target.
// A waiting jump owns the standby player: it cancels a pending cue delay, and the lane's own choice of
// the following clip (after a hard cut, a cue delay or recue) does not replace it, unless the jump's
// clip failed to open. A rescan keeps the clip on air and the cue by path: the cue is dropped when its
// clip is gone. rescan() is the scan whose folder listing runs on a worker thread of the lane's own; the
// main thread only applies what comes back.
// Failed clips: a clip that fails to open or to play, on air or on the standby, is marked failed (one
// log line) and passed over for the next playable one, so a broken file never leaves the picture stuck
// while playable clips exist. "Playable": not marked failed, and live unless no clip is. The pass-over
// walks the list in order, once round at most: forwards, or backwards after prev_clip. A failed on-air
// clip airs the warm cue at once, or the cue still loading as soon as it is warm, or else the following
// clip (the lane's choice below, in list order when that is nothing) as a waiting jump; a failed cue of a
// waiting jump jumps on to the next playable clip; any other failed cue cues the following clip again.
// The following clip is what next_index_provider answers, or the next live clip; when that clip has
// failed, the first playable clip after it in list order (so a provider with its own order passes over
// by answering an index for which has_failed is false). play_index, jump, next_clip and prev_clip pass
// over clips already marked, without opening them again. With nothing playable left while the clip on
// air has failed, the lane holds the last picture on its textures (black before any) and emits
// clips_unplayable once. The marks last until the next scan, which gives every clip another chance.
// Who calls it: the controller (play_index, jump, swap, next/prev, recue, set_order, set_live,
// set_rendering, set_processing) and the frame loop (process, once a frame). Main thread only; the
// players' notifications arrive through the MainQueue, the start and the cue after a hard cut through
// the deferred calls, the warm-up's end through the standby target's drawn-frame notification.
//
//   ClipEngine lane({.storage = &storage, .gfx = &gfx, .queue = &queue, .clock = &clock, .defer = defer});
//   lane.clips_ready.connect([&](int n) { ... });     // in the frame it was made
//   effect.set_input(lane.active_texture());
//   lane.jump(3);                                     // exchanges as soon as clip 3 is warm
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/storage.h"
#include "engine/sequence.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/render_target.h"
#include "platform/media/video_player.h"
#include "platform/os/worker.h"
#include "platform/scene/clock.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/signal.h"

namespace vxr {

struct ClipEngineOptions {
    Storage* storage = nullptr;  // not owned; required
    GfxDevice* gfx = nullptr;    // graph, canvas and shaders the decoders draw with; required
    MainQueue* queue = nullptr;  // required
    const Clock* clock = nullptr;  // the players' playback clock; required
    // Runs a call at the end of the current frame (the scene's deferred calls). Required.
    std::function<void(std::function<void()>)> defer;
    RandomBits random;       // for random_clip; a generator seeded from the system when empty
    int width = 1920;        // px: the decoders' render-target size (DECODER_SIZE in the app)
    int height = 1080;       // px
    int decode_threads = 3;  // per player
};

class ClipEngine {
public:
    static constexpr int DECODER_WIDTH = 1920;   // px
    static constexpr int DECODER_HEIGHT = 1080;  // px
    static constexpr double CUE_DELAY_SEC = 0.08;
    static constexpr bool PROFILE_DECK = false;  // the decoders' profiling switch
    static constexpr int WARM_RETRIES = 8;       // drawn frames a warm-up waits for its upload before giving up

    explicit ClipEngine(ClipEngineOptions options);
    ~ClipEngine();
    ClipEngine(const ClipEngine&) = delete;
    ClipEngine& operator=(const ClipEngine&) = delete;

    // Public fields, as the controller reads and writes them.
    std::vector<ClipPath> clips;        // play order; written by scan and set_order
    int current_index = -1;             // the clip on air; -1 until one plays; the controller may set it
    std::string clips_dir;              // the folder scanned; Storage's clips_dir at creation
    int start_index = 0;                // played after the first scan; set in the frame of creation
    VideoPlayer* player = nullptr;      // the on-air player; never null
    std::set<ClipPath> live_set;        // empty: every clip is live
    std::function<int()> next_index_provider;  // unset: the next live clip; negative: cue nothing

    Signal<int> clips_scanned;
    Signal<int> clips_ready;
    Signal<std::string> clip_missing;
    Signal<std::string, int, int> clip_changed;  // file name, index, count
    Signal<std::shared_ptr<Texture>> active_texture_changed;
    Signal<> swap_held;
    // The clip on air has failed and no playable clip is left to pass on to; the lane holds its last
    // picture. Once per such spell: again only after a clip has loaded on this lane or a scan.
    Signal<> clips_unplayable;

    void scan();
    // scan() with the folder listed on a worker thread: the main thread only applies the listing, in a
    // later frame, then calls `applied` (when given). Asked again while a listing is out: one listing more
    // follows it and only that one is applied. A scan() meanwhile makes the listing out of date: it is
    // dropped and `applied` still called. A listing of a folder the lane has left meanwhile (clips_dir
    // set anew) is not applied: the new folder is listed instead, and `applied` waits for it. A picked
    // folder (virtual) is scanned at once.
    void rescan(std::function<void()> applied = {});
    bool rescan_pending() const { return _listing_out; }
    void set_order(const std::vector<ClipPath>& order);
    void play_index(int i);
    void next_clip();
    void prev_clip();
    void random_clip();
    void jump(int i);
    void swap();
    void recue();
    int cued_index() const { return _cued_index; }
    bool is_cue_ready() const { return _cue_ready; }
    std::shared_ptr<Texture> active_texture() const;
    void set_rendering(bool live);
    bool is_rendering() const { return _rendering; }
    // The lane's per-frame step and swaps run only while processing is on (lane B while it is disarmed).
    // Turned on again, a clip that failed on air meanwhile is passed over then.
    void set_processing(bool on);
    bool is_processing() const { return _processing; }

    bool is_live(const ClipPath& path) const;
    void set_live(const std::vector<ClipPath>& paths);
    std::vector<int> live_indices() const;
    int next_live_index() const;
    int random_live_index();
    // Clip i failed to open or to play on this lane since the last scan (false out of range).
    bool has_failed(int i) const;
    void next_live_clip();
    void random_live_clip();

    void process(double delta_sec);

    // The decoder targets, for the owner's graph placement (nesting, producer order).
    RenderTarget& target_a() { return *_dec_a.target; }
    RenderTarget& target_b() { return *_dec_b.target; }
    RenderTarget& front_target() { return *_front->target; }
    RenderTarget& back_target() { return *_back->target; }
    VideoPlayer& back_player() { return *_back->player; }
    bool is_jump_waiting() const { return _swap_when_ready; }
    int swap_holds() const { return _swap_holds; }

private:
    struct Decoder {
        std::unique_ptr<RenderTarget> target;
        std::unique_ptr<VideoPlayer> player;
    };

    void _make_decoder(Decoder& d, const char* name);
    void _start();
    void _cue(int i);
    void _cue_next();
    void _on_loaded(Decoder* d, VideoPlayer::Token token);
    void _on_failed(Decoder* d, VideoPlayer::Token token);
    void _finish_cue(VideoPlayer::Token token, int tries);
    void _play(int idx, int step);
    void _jump(int idx, int step);
    void _step_clip(int step);
    int _playable_from(int i, int step) const;
    int _following_index();
    bool _cue_usable() const;
    void _pass_over_front();
    void _pass_over_cue();
    void _report_unplayable();
    int _wrap(int i) const;
    std::string _name_at(int i) const;
    int _index_of(const ClipPath& path) const;
    int _draw(int n);  // uniform in 0..n-1
    void _apply_clips(std::vector<ClipPath> listed);
    void _list_on_worker();
    void _on_listed(Storage::ClipListing&& listing, std::uint64_t serial);
    void _defer(std::function<void()> fn);

    ClipEngineOptions _options;
    Decoder _dec_a, _dec_b;
    Decoder* _front = &_dec_a;
    Decoder* _back = &_dec_b;
    int _cued_index = -1;
    bool _cue_ready = false;
    bool _cue_failed = false;
    VideoPlayer::Token _cue_token = 0;   // the standby open the cue waits for
    bool _ever_cued = false;
    double _cue_delay = -1.0;
    bool _swap_when_ready = false;
    int _swap_holds = 0;
    bool _rendering = true;
    bool _processing = true;
    std::set<ClipPath> _failed;       // clips that failed on this lane; cleared by scan
    int _pass_step = 1;               // the present manual move's direction: -1 after prev_clip until a swap
    bool _unplayable_reported = false;  // clips_unplayable emitted; cleared by a load or a scan
    std::unique_ptr<Worker> _lister;    // lists the folder for rescan(); made on the first
    std::uint64_t _scan_serial = 0;     // counts scans and listings; a listing applies only if still the last
    bool _listing_out = false;
    bool _relist = false;               // rescan() asked again while a listing was out
    std::vector<std::function<void()>> _on_rescanned;
    Lifetime _alive;
};

}  // namespace vxr
