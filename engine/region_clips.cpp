// RegionCompositor: the regions' own clips, their lists, their decoders and the follow-deck switch.
#include <algorithm>

#include "engine/region_compositor.h"
#include "platform/gfx/gfx_device.h"
#include "platform/os/log.h"

namespace vxr {

int RegionCompositor::decoder_count() const {
    return static_cast<int>(std::count_if(_regions.begin(), _regions.end(), [](const auto& r) { return r->vp != nullptr; }));
}

// Stores the target and player only at the end, so a refusal leaves the record as it was.
bool RegionCompositor::_make_decoder(RegionRecord& r) {
    std::unique_ptr<RegionClipSource> player = _make_source ? _make_source() : nullptr;
    if (!player) {
        log_warn_once("regions.no_player", "regions", "no video player for region clips; clip refused");
        return false;
    }
    auto vp = std::make_unique<RenderTarget>(_gfx.graph(), "region_clip", DECODER_W, DECODER_H);
    vp->set_transparent_bg(true);
    vp->set_update_mode(UpdateMode::ALWAYS);
    if (_mask_world) vp->set_parent(_mask_world);  // renders before the mask world samples it
    // The player moves into the record below, but the object itself stays put, so the pointer held
    // by the draw callbacks remains good until _free_decoder.
    RegionClipSource* raw = player.get();
    vp->set_draw(
        [this, raw] {
            raw->draw_cover(_gfx.canvas(), {0, 0, static_cast<float>(DECODER_W), static_cast<float>(DECODER_H)});
        },
        [raw] { return raw->picture_unchanged(); });
    RegionRecord* rec = &r;
    player->failed.connect([rec](const std::string& reason) {
        // The region stays transparent; this line is the only sign, so it says which clip.
        log_line("regions", "cannot open %s: %s", rec->clip.c_str(), reason.c_str());
    });
    r.vp = std::move(vp);
    r.player = std::move(player);
    // A decoder made while the regions follow the deck starts with its target disabled and its
    // player paused.
    _apply_follow_state(r);
    return true;
}

void RegionCompositor::_free_decoder(RegionRecord& r) {
    r.player.reset();
    r.vp.reset();
}

// Following the deck stops drawing and playback but closes nothing, so switching back resumes the
// open clip. One not yet open is started by auto-play once loaded.
void RegionCompositor::_apply_follow_state(RegionRecord& r) {
    if (!r.vp || !r.player) return;
    if (_follow_deck_all) {
        r.vp->set_update_mode(UpdateMode::DISABLED);
        r.player->set_autoplay(false);
        r.player->pause();
    } else {
        r.vp->set_update_mode(UpdateMode::ALWAYS);
        r.player->set_autoplay(true);
        if (r.player->is_open()) r.player->play();
    }
}

std::string RegionCompositor::get_clip(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->clip : std::string();
}

// An empty path frees the decoder and drops the list. Otherwise true means the region took the
// clip, not that it opened: a failure to open is only logged.
bool RegionCompositor::set_clip(int i, const std::string& path) {
    RegionRecord* r = _at(i);
    if (!r) return false;
    if (path.empty()) {
        _free_decoder(*r);
        r->clip.clear();
        r->clips.clear();
        r->clip_pos = 0;
        _rebuild_mesh(*r);
        return true;
    }
    // _make_decoder and _free_decoder handle target and player together, so testing vp alone also
    // tells whether there is a player. A region that has one reuses it and never meets the limit.
    if (!r->vp) {
        if (decoder_count() >= MAX_DECODERS) {
            decoder_limit_hit.emit(MAX_DECODERS);
            return false;
        }
        if (!_make_decoder(*r)) return false;
    }
    r->clip = path;
    // A path outside the list ends the list; one inside keeps it but leaves clip_pos alone, so
    // callers set the position afterwards.
    if (std::find(r->clips.begin(), r->clips.end(), path) == r->clips.end()) {
        r->clips.clear();
        r->clip_pos = 0;
    }
    r->player->set_autoplay(!_follow_deck_all);
    std::string file = _playable ? _playable(path) : path;
    if (file.empty())
        log_line("regions", "cannot open %s: not playable", path.c_str());
    else
        r->player->open(file);
    _rebuild_mesh(*r);
    return true;
}

std::vector<std::string> RegionCompositor::get_clip_list(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->clips : std::vector<std::string>{};
}

int RegionCompositor::get_clip_pos(int i) const {
    const RegionRecord* r = region(i);
    return r ? r->clip_pos : 0;
}

bool RegionCompositor::add_to_list(int i, const std::string& path) {
    RegionRecord* r = _at(i);
    if (!r || path.empty()) return false;
    // Works on a copy because set_clip clears the list for a new path. With clip a, no list and b
    // added, the copy becomes {a, b}, b opens, and the position ends at 1. A path already listed
    // is not added twice, just switched to.
    std::vector<std::string> list = r->clips;
    if (list.empty() && !r->clip.empty()) list.push_back(r->clip);
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    if (!set_clip(i, path)) return false;
    r->clips = list;
    r->clip_pos = static_cast<int>(std::find(list.begin(), list.end(), path) - list.begin());
    return true;
}

void RegionCompositor::remove_from_list(int i, const std::string& path) {
    RegionRecord* r = _at(i);
    if (!r) return;
    auto it = std::find(r->clips.begin(), r->clips.end(), path);
    if (it == r->clips.end()) return;
    int removed = static_cast<int>(it - r->clips.begin());
    std::vector<std::string> list = r->clips;
    list.erase(list.begin() + removed);
    if (list.empty()) {
        set_clip(i, "");
        return;
    }
    // Removing an earlier entry shifts the position down: in {a, b, c} at 2, dropping a gives 1,
    // still c, so nothing reopens. Dropping c itself leaves 2, clamped to 1, and b opens.
    int pos = r->clip_pos - (removed < r->clip_pos ? 1 : 0);
    pos = std::clamp(pos, 0, static_cast<int>(list.size()) - 1);
    // Stored before set_clip, which then finds the path in the list and keeps it.
    r->clips = list;
    r->clip_pos = pos;
    if (r->clip != list[static_cast<size_t>(pos)]) set_clip(i, list[static_cast<size_t>(pos)]);
}

bool RegionCompositor::set_clip_list(int i, const std::vector<std::string>& list, int pos) {
    RegionRecord* r = _at(i);
    if (!r || list.empty()) return false;
    pos = std::clamp(pos, 0, static_cast<int>(list.size()) - 1);
    if (!set_clip(i, list[static_cast<size_t>(pos)])) return false;
    // Stored after set_clip, which may have cleared the old list, so a refusal leaves that list in
    // place.
    r->clips = list;
    r->clip_pos = pos;
    return true;
}

bool RegionCompositor::step_clip(int i, int dir) {
    RegionRecord* r = _at(i);
    if (!r || r->clips.size() < 2) return false;
    int n = static_cast<int>(r->clips.size());
    // The second modulo handles a negative remainder: with 3 clips, stepping -1 from 0 gives -1,
    // then 2.
    int pos = ((r->clip_pos + dir) % n + n) % n;
    if (!set_clip(i, r->clips[static_cast<size_t>(pos)])) return false;
    r->clip_pos = pos;
    return true;
}

void RegionCompositor::set_follow_deck_all(bool on) {
    if (on == _follow_deck_all) return;
    _follow_deck_all = on;
    for (auto& r : _regions) {
        _apply_follow_state(*r);
        _rebuild_mesh(*r);
    }
}

// Paused players are advanced too.
void RegionCompositor::process(double delta_sec) {
    for (auto& r : _regions)
        if (r->player) r->player->advance(delta_sec);
}

}  // namespace vxr
