#pragma once
// What the deck view tests share: a DeckViewSource over plain maps that records what the views ask of it,
// and a UiHarness with the deck tests' steps (frame time while a finger is held, a tap on a button).
#include <map>
#include <string>
#include <vector>

#include "engine/sequence.h"
#include "platform/ui/button.h"
#include "tests/platform/ui/ui_events.h"
#include "ui/deck_view_source.h"

namespace vxr::test {

// The library, deck A and the idle clip as the views read them; counts what they asked for.
struct FakeDeckSource : DeckViewSource {
    std::map<FolderId, std::vector<ClipId>> folders;
    std::map<ClipId, ClipData> clips;
    std::vector<ClipPath> deck;  // deck A's paths; a path's id is the path itself
    int current = -1;
    std::string idle;
    std::vector<ClipId> thumbs_asked;
    mutable int folder_reads = 0;

    Folder get_folder(const FolderId& id) const override {
        ++folder_reads;
        Folder f;
        f.id = id;
        if (auto it = folders.find(id); it != folders.end()) f.clip_ids = it->second;
        return f;
    }
    const ClipData* get_clip(const ClipId& id) const override {
        auto it = clips.find(id);
        return it == clips.end() ? nullptr : &it->second;
    }
    ClipId id_for_path(const ClipPath& path) const override { return path; }
    void request_thumbnail(const ClipId& id) override { thumbs_asked.push_back(id); }
    std::vector<ClipPath> deck_clips() const override { return deck; }
    int deck_current_index() const override { return current; }
    std::string idle_clip_path() override { return idle; }

    // n clips "c0".."c<n-1>" named "clip i", all live, in "all" and "live".
    void fill(int n) {
        folders.clear();
        clips.clear();
        for (int i = 0; i < n; ++i) add("c" + std::to_string(i), "clip " + std::to_string(i));
    }
    // A clip in "all", and in "live" or "parked".
    void add(const ClipId& id, const std::string& name, bool live = true) {
        ClipData d;
        d.id = id;
        d.display_name = name;
        d.is_live = live;
        clips[id] = d;
        folders["all"].push_back(id);
        folders[live ? "live" : "parked"].push_back(id);
    }
};

// What the views observe. A base ahead of the harness, so it outlives the views the harness's tree
// holds: their destructors disconnect from it.
struct DeckData {
    FakeDeckSource src;
    Sequence seq;
};

struct DeckHarness : DeckData, UiHarness {
    using UiHarness::UiHarness;
    // `sec` of frame time in 50 ms frames, as while a finger is held still.
    void hold(double sec) {
        for (double t = 0; t < sec - 1e-9; t += 0.05) frame(0.05);
    }
    // A tap on the middle of a button.
    void press(Button* b) {
        Rect2 r = b->global_rect();
        tap(r.x + r.w / 2, r.y + r.h / 2);
    }
};

}  // namespace vxr::test
