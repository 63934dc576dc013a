#include "engine/clip_engine.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>
#include <unordered_map>

#include "platform/os/log.h"

namespace vxr {

namespace {

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ClipEngine::ClipEngine(ClipEngineOptions options) : _options(std::move(options)) {
    if (!_options.random) {
        auto gen = std::make_shared<std::mt19937>(std::random_device{}());
        _options.random = [gen] { return static_cast<std::uint32_t>((*gen)()); };
    }
    _make_decoder(_dec_a, "DecoderA");
    _make_decoder(_dec_b, "DecoderB");
    _front = &_dec_a;
    _back = &_dec_b;
    player = _front->player.get();
    _front->target->set_update_mode(UpdateMode::ALWAYS);
    _back->target->set_update_mode(UpdateMode::DISABLED);
    clips_dir = _options.storage->clips_dir();
    auto alive = _alive.token();
    _defer([this, alive] {
        if (!alive.expired()) _start();
    });
}

ClipEngine::~ClipEngine() {
    // Players first: they clear their targets' draws and join their threads.
    _dec_a.player.reset();
    _dec_b.player.reset();
}

void ClipEngine::_make_decoder(Decoder& d, const char* name) {
    d.target = std::make_unique<RenderTarget>(_options.gfx->graph(), name, _options.width, _options.height);
    d.target->set_transparent_bg(true);
    VideoPlayerOptions po;
    po.name = name;
    po.decode_threads = _options.decode_threads;
    po.verbose = true;
    d.player = std::make_unique<VideoPlayer>(*_options.queue, *_options.clock, po);
    d.player->set_loop(true);
    d.player->set_autoplay(true);
    d.player->place_in(*d.target, _options.gfx->canvas(), _options.gfx->shaders(), FitMode::COVER);
    Decoder* dp = &d;
    d.player->loaded.connect([this, dp](VideoPlayer::Token t) { _on_loaded(dp, t); });
    d.player->failed.connect([this, dp](VideoPlayer::Token t, const std::string&) { _on_failed(dp, t); });
}

void ClipEngine::_defer(std::function<void()> fn) {
    if (_options.defer) _options.defer(std::move(fn));
}

void ClipEngine::_start() {
    log_line("ClipEngine", "clips_dir = %s", clips_dir.c_str());
    if (!Storage::is_virtual(clips_dir) && !clips_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(clips_dir, ec);
    }
    scan();
    if (clips.empty()) {
        log_line("ClipEngine", "no clips found");
        clip_missing.emit(clips_dir);
        return;
    }
    log_line("ClipEngine", "found %d clip(s)", static_cast<int>(clips.size()));
    clips_ready.emit(static_cast<int>(clips.size()));
    play_index(start_index);
}

int ClipEngine::_wrap(int i) const {
    const int n = static_cast<int>(clips.size());
    if (n == 0) return -1;
    return ((i % n) + n) % n;
}

std::string ClipEngine::_name_at(int i) const {
    return i >= 0 && i < static_cast<int>(clips.size()) ? file_name_of(clips[i]) : std::string();
}

int ClipEngine::_index_of(const ClipPath& path) const {
    auto it = std::find(clips.begin(), clips.end(), path);
    return it == clips.end() ? -1 : static_cast<int>(it - clips.begin());
}

int ClipEngine::_draw(int n) {
    if (n <= 1) return 0;
    // Rejection sampling keeps the draw uniform.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % static_cast<std::uint32_t>(n);
    std::uint32_t r;
    do r = _options.random(); while (r >= limit);
    return static_cast<int>(r % static_cast<std::uint32_t>(n));
}

void ClipEngine::scan() {
    ++_scan_serial;  // a listing out now is older than this scan
    _apply_clips(_options.storage->scan(clips_dir));
}

void ClipEngine::rescan(std::function<void()> applied) {
    if (applied) _on_rescanned.push_back(std::move(applied));
    if (Storage::is_virtual(clips_dir)) {
        scan();
        auto calls = std::move(_on_rescanned);
        _on_rescanned.clear();
        for (auto& f : calls) f();
        return;
    }
    if (_listing_out) {
        _relist = true;
        return;
    }
    _list_on_worker();
}

void ClipEngine::_list_on_worker() {
    if (!_lister) _lister = std::make_unique<Worker>("clip_lister");
    _listing_out = true;
    _relist = false;
    const std::uint64_t serial = ++_scan_serial;
    // The job holds copies; `this` is used only by the completion, which the lifetime guards.
    _lister->post([queue = _options.queue, alive = _alive.token(), dir = clips_dir, serial, this] {
        auto listing = std::make_shared<Storage::ClipListing>(Storage::list_clip_folder(dir));
        queue->post(alive, [this, listing, serial] { _on_listed(std::move(*listing), serial); });
    });
}

void ClipEngine::_on_listed(Storage::ClipListing&& listing, std::uint64_t serial) {
    _listing_out = false;
    // Asked again while it was being listed, or the lane moved to another folder meanwhile: this listing
    // may already be old, and its callers wait for the folder as it is now.
    if (_relist || (serial == _scan_serial && listing.dir != clips_dir)) {
        _list_on_worker();
        return;
    }
    if (serial == _scan_serial) _apply_clips(_options.storage->apply_listing(std::move(listing)));
    auto calls = std::move(_on_rescanned);
    _on_rescanned.clear();
    for (auto& f : calls) f();
}

void ClipEngine::_apply_clips(std::vector<ClipPath> listed) {
    const ClipPath on_air = current_index >= 0 && current_index < static_cast<int>(clips.size())
                                ? clips[current_index] : ClipPath();
    const ClipPath cued = _cued_index >= 0 && _cued_index < static_cast<int>(clips.size())
                              ? clips[_cued_index] : ClipPath();
    clips = std::move(listed);
    // A rescan follows a change in the folder (a copy completed, a file replaced): every clip may play again.
    _failed.clear();
    _unplayable_reported = false;
    // Indexes follow their clips; a cue whose clip has gone is dropped, so a swap never airs a clip
    // under another clip's name.
    if (!on_air.empty()) {
        const int i = _index_of(on_air);
        if (i >= 0) current_index = i;
    }
    if (_cued_index >= 0) {
        const int i = cued.empty() ? -1 : _index_of(cued);
        if (i >= 0) {
            _cued_index = i;
        } else {
            _cued_index = -1;
            _cue_ready = false;
            _cue_token = 0;
            _swap_when_ready = false;
        }
    }
    clips_scanned.emit(static_cast<int>(clips.size()));
}

void ClipEngine::set_order(const std::vector<ClipPath>& order) {
    if (clips.empty()) return;
    const ClipPath on_air = current_index >= 0 && current_index < static_cast<int>(clips.size())
                                ? clips[current_index] : ClipPath();
    const ClipPath cued = _cued_index >= 0 && _cued_index < static_cast<int>(clips.size())
                              ? clips[_cued_index] : ClipPath();
    // Positions, not copies: a saved order is applied again after every rescan, on lists of thousands.
    // A path listed twice counts as its first listing, as the order names paths, not places.
    const std::size_t n = clips.size();
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(n);
    std::vector<std::size_t> first_of(n);
    for (std::size_t i = 0; i < n; ++i) first_of[i] = first.emplace(clips[i], i).first->second;
    std::vector<char> taken(n, 0);
    std::vector<std::size_t> picks;
    picks.reserve(n);
    for (const auto& p : order) {
        auto it = first.find(p);
        if (it != first.end() && !taken[it->second]) {
            taken[it->second] = 1;
            picks.push_back(it->second);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!taken[first_of[i]]) picks.push_back(i);
    first.clear();  // its views name the strings moved below
    std::vector<ClipPath> next;
    next.reserve(picks.size());
    for (std::size_t i : picks) next.push_back(std::move(clips[i]));
    clips = std::move(next);
    if (!on_air.empty()) current_index = _index_of(on_air);
    if (!cued.empty()) _cued_index = _index_of(cued);
}

void ClipEngine::play_index(int i) {
    if (clips.empty()) return;
    _play(_wrap(i), 1);
}

// A hard cut to idx, or to the first playable clip from it on when it has failed.
void ClipEngine::_play(int idx, int step) {
    if (has_failed(idx)) idx = _playable_from(idx, step);
    if (idx < 0) {
        _report_unplayable();
        return;
    }
    _pass_step = step;
    current_index = idx;
    player->open(_options.storage->playable(clips[current_index]));
    clip_changed.emit(_name_at(current_index), current_index, static_cast<int>(clips.size()));
}

void ClipEngine::next_clip() { _step_clip(1); }

void ClipEngine::prev_clip() { _step_clip(-1); }

void ClipEngine::_step_clip(int step) {
    if (clips.empty()) return;
    const int idx = _wrap(current_index + step);
    if (_cued_index < 0) _play(idx, step);
    else _jump(idx, step);
}

void ClipEngine::random_clip() {
    const int n = static_cast<int>(clips.size());
    if (n < 2) return;
    if (current_index < 0 || current_index >= n) {
        play_index(_draw(n));
        return;
    }
    int r = _draw(n - 1);
    if (r >= current_index) ++r;
    play_index(r);
}

void ClipEngine::_cue(int i) {
    if (clips.empty()) return;
    const int idx = _wrap(i);
    if (idx == _cued_index && _cue_ready) return;
    _cued_index = idx;
    _cue_ready = false;
    _cue_failed = false;
    _swap_when_ready = false;  // a waiting jump is for the cue it made; jump() sets it again
    VideoPlayer& p = *_back->player;
    p.set_autoplay(false);
    _cue_token = p.open(_options.storage->playable(clips[idx]));
    log_line("ClipEngine", "cue -> #%d/%d %s on %s", idx + 1, static_cast<int>(clips.size()), _name_at(idx).c_str(),
             _back->target->name().c_str());
}

void ClipEngine::_cue_next() {
    if (clips.empty()) return;
    if (_swap_when_ready && !_cue_failed) return;  // a waiting jump keeps the standby player
    const int idx = _following_index();
    if (idx < 0) return;
    _cue(idx);
}

// The clip to cue next: the provider's answer or the next live clip, a failed one passed over in list
// order; -1 for nothing (the provider's negative answer, or nothing playable).
int ClipEngine::_following_index() {
    if (clips.empty()) return -1;
    const int idx = next_index_provider ? next_index_provider() : next_live_index();
    if (idx < 0) return -1;
    return has_failed(_wrap(idx)) ? _playable_from(_wrap(idx), 1) : _wrap(idx);
}

bool ClipEngine::has_failed(int i) const {
    return i >= 0 && i < static_cast<int>(clips.size()) && _failed.count(clips[i]) != 0;
}

// One pass round the list from i (included) by step: the first clip not marked failed and live (any
// clip when none is live), or -1.
int ClipEngine::_playable_from(int i, int step) const {
    const int n = static_cast<int>(clips.size());
    if (n == 0) return -1;
    const bool any_live = !live_indices().empty();
    for (int k = 0; k < n; ++k) {
        const int idx = _wrap(i + k * step);
        if (has_failed(idx) || (any_live && !is_live(clips[idx]))) continue;
        return idx;
    }
    return -1;
}

// The standby holds, or is opening, a clip that has not failed.
bool ClipEngine::_cue_usable() const { return _cue_token != 0 && !_cue_failed && !has_failed(_cued_index); }

// The clip on air failed: air the cue, or what follows, so the picture does not stay on a dead clip.
void ClipEngine::_pass_over_front() {
    if (clips.empty() || !_processing) return;  // set_processing(true) comes back here
    if (_cue_usable()) {
        if (_cue_ready) {
            swap();
        } else {
            _cue_delay = -1.0;
            _swap_when_ready = true;  // airs as soon as it is warm
        }
        return;
    }
    int idx = _pass_step < 0 ? _playable_from(current_index - 1, -1) : _following_index();
    if (idx < 0) idx = _playable_from(current_index + 1, 1);  // the provider asked for nothing
    if (idx < 0) {
        _report_unplayable();
        return;
    }
    _jump(idx, _pass_step);
}

// The cue failed: a waiting jump goes on to the next playable clip in its direction; otherwise the
// following clip is chosen again, passing over this one.
void ClipEngine::_pass_over_cue() {
    if (clips.empty()) return;
    if (_swap_when_ready) {
        const int idx = _playable_from(_cued_index + _pass_step, _pass_step);
        if (idx >= 0) {
            _jump(idx, _pass_step);
            return;
        }
        _swap_when_ready = false;
    } else {
        _cue_next();
    }
    if (!_cue_usable() && player->is_failed()) _report_unplayable();
}

void ClipEngine::_report_unplayable() {
    if (_unplayable_reported || !player->is_failed()) return;  // a clip that plays on air is a picture
    _unplayable_reported = true;
    log_line("ClipEngine", "no playable clip left (%d failed): holding the picture on %s",
             static_cast<int>(_failed.size()), _front->target->name().c_str());
    clips_unplayable.emit();
}

void ClipEngine::recue() {
    _cue_delay = -1.0;
    _cue_next();
}

void ClipEngine::_on_loaded(Decoder* d, VideoPlayer::Token token) {
    const bool front = d == _front;
    if (front ? token != d->player->token() : token != _cue_token) return;
    const int idx = front ? current_index : _cued_index;
    log_line("ClipEngine", "loaded #%d/%d on %s: %d fps · %d frames", idx + 1, static_cast<int>(clips.size()),
             d->target->name().c_str(), static_cast<int>(d->player->fps()), d->player->frame_count());
    _unplayable_reported = false;
    if (front) {
        auto alive = _alive.token();
        _defer([this, alive] {
            if (!alive.expired()) _cue_next();
        });
    } else {
        _finish_cue(token, 0);
    }
}

void ClipEngine::_on_failed(Decoder* d, VideoPlayer::Token token) {
    auto alive = _alive.token();
    if (d == _front) {
        if (token != d->player->token()) return;
        // "play": it had loaded, and failed where its data ended.
        log_line("ClipEngine", "%s FAILED %s on %s", d->player->frame_count() > 0 ? "play" : "open",
                 _name_at(current_index).c_str(), d->target->name().c_str());
        if (current_index >= 0 && current_index < static_cast<int>(clips.size())) _failed.insert(clips[current_index]);
        _defer([this, alive, d, token] {
            // Unless a newer cut or an exchange came first.
            if (!alive.expired() && d == _front && d->player->token() == token) _pass_over_front();
        });
        return;
    }
    if (token != _cue_token) return;
    _cue_failed = true;
    _cue_ready = false;  // a warm cue can fail where its data ends
    log_line("ClipEngine", "cue FAILED #%d %s on %s", _cued_index + 1, _name_at(_cued_index).c_str(),
             d->target->name().c_str());
    if (_cued_index >= 0 && _cued_index < static_cast<int>(clips.size())) _failed.insert(clips[_cued_index]);
    _defer([this, alive, token] {
        if (!alive.expired() && _cue_token == token) _pass_over_cue();  // unless another cue came first
    });
}

void ClipEngine::_finish_cue(VideoPlayer::Token token, int tries) {
    Decoder* d = _back;
    d->target->set_update_mode(UpdateMode::ONCE);
    auto alive = _alive.token();
    d->target->call_after_frames_drawn(1, [this, alive, d, token, tries] {
        if (alive.expired()) return;
        if (token != _cue_token || d != _back || d->player->token() != token) return;  // a newer cue
        if (d->player->shown_token() != token) {
            // Drawn, but not yet with this open's frame: draw once more.
            if (tries + 1 < WARM_RETRIES) _finish_cue(token, tries + 1);
            else log_line("ClipEngine", "cue on %s never showed a frame", d->target->name().c_str());
            return;
        }
        _cue_ready = true;
        log_line("ClipEngine", "cue ready on %s (#%d)", d->target->name().c_str(), _cued_index + 1);
        if (_swap_when_ready) {
            _swap_when_ready = false;
            swap();
        }
    });
}

void ClipEngine::swap() {
    if (clips.empty() || _cued_index < 0 || !_processing) return;
    if (!_cue_ready) {
        ++_swap_holds;
        log_line("ClipEngine", "swap HELD (#%d not warm yet) — holds=%d", _cued_index + 1, _swap_holds);
        swap_held.emit();
        return;
    }
    std::swap(_front, _back);
    player = _front->player.get();
    _front->target->set_update_mode(_rendering ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
    player->set_autoplay(true);
    player->play();
    _back->target->set_update_mode(UpdateMode::DISABLED);
    _back->player->pause();
    current_index = _cued_index;
    _cue_ready = false;
    _cue_token = 0;
    _pass_step = 1;
    active_texture_changed.emit(active_texture());
    clip_changed.emit(_name_at(current_index), current_index, static_cast<int>(clips.size()));
    _cue_delay = CUE_DELAY_SEC;
}

void ClipEngine::jump(int i) {
    if (clips.empty()) return;
    _jump(_wrap(i), 1);
}

// An exchange to idx as soon as it is warm, or to the first playable clip from it on when it has failed.
void ClipEngine::_jump(int idx, int step) {
    if (has_failed(idx)) idx = _playable_from(idx, step);
    if (idx < 0) {
        _report_unplayable();
        return;
    }
    _pass_step = step;
    if (idx == _cued_index && _cue_ready) {
        swap();
        return;
    }
    _cue_delay = -1.0;  // the delayed cue of the following clip would replace this jump's clip
    _cue(idx);
    _swap_when_ready = true;
}

std::shared_ptr<Texture> ClipEngine::active_texture() const { return _front->target->texture(); }

void ClipEngine::set_processing(bool on) {
    const bool resumed = on && !_processing;
    _processing = on;
    if (resumed && player->is_failed()) _pass_over_front();
}

void ClipEngine::set_rendering(bool live) {
    _rendering = live;
    _front->target->set_update_mode(live ? UpdateMode::ALWAYS : UpdateMode::DISABLED);
    if (!live) _swap_when_ready = false;
}

bool ClipEngine::is_live(const ClipPath& path) const { return live_set.empty() || live_set.count(path) != 0; }

void ClipEngine::set_live(const std::vector<ClipPath>& paths) { live_set = std::set<ClipPath>(paths.begin(), paths.end()); }

std::vector<int> ClipEngine::live_indices() const {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(clips.size()); ++i)
        if (is_live(clips[i])) out.push_back(i);
    return out;
}

int ClipEngine::next_live_index() const {
    const std::vector<int> live = live_indices();
    if (live.empty()) return clips.empty() ? 0 : _wrap(current_index + 1);
    for (int i : live)
        if (i > current_index) return i;
    return live.front();
}

int ClipEngine::random_live_index() {
    const std::vector<int> live = live_indices();
    if (live.empty()) return current_index;
    if (live.size() == 1) return live.front();
    std::vector<int> others;
    for (int i : live)
        if (i != current_index) others.push_back(i);
    return others[_draw(static_cast<int>(others.size()))];
}

void ClipEngine::next_live_clip() {
    if (clips.empty()) return;
    play_index(next_live_index());
}

void ClipEngine::random_live_clip() {
    const std::vector<int> live = live_indices();
    if (live.size() >= 2) play_index(random_live_index());
    else if (live.size() == 1) play_index(live.front());
    else random_clip();
}

void ClipEngine::process(double delta_sec) {
    if (!_processing) return;
    if (_cue_delay >= 0) {
        _cue_delay -= delta_sec;
        if (_cue_delay <= 0) {
            _cue_delay = -1.0;
            _cue_next();
        }
    }
}

}  // namespace vxr
