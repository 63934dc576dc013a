#pragma once
// SlotAtlas: small pictures copied into the fixed-size slots of one shared texture, so that many of them
// draw from one texture, in one batch, instead of one draw call each.
// Does: place a texture in a free slot (one slot per texture, shared by every holder of its Slot and freed
// when the last lets go), copy the queued pictures on the GPU at upload(), each inside a one-texel border
// of its own edge texels, so that linear sampling near its edges reads what clamp-to-edge reads from the
// texture itself.
// Does not: take a texture larger than a slot, not RGBA8, mipmapped, not linearly filtered or standing in
// for another (place() answers null and the caller draws the texture itself); see a picture change after
// its copy (a placed texture is taken as unchanging); grow when full. Main thread; upload() with the
// context current, between a canvas's flush and its next draw that reads the atlas.
//
//   SlotAtlas atlas(256, 144, 128);
//   auto slot = atlas.place(thumb);                  // null: full, or a texture the atlas cannot hold
//   ... canvas.flush(); atlas.upload();
//   if (slot && slot->ready()) canvas.draw_texture_region(atlas.texture(), rect, slot->map({0, 0, 1, 1}));
#include <map>
#include <memory>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/gl.h"

namespace vxr {

class Texture;

class SlotAtlas {
    struct Pool;

public:
    // One texture's place in the atlas; the slot is free again once the last holder drops it.
    class Slot {
    public:
        Slot(std::weak_ptr<Pool> pool, int index, std::shared_ptr<Texture> source, int x, int y);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        // True once its picture is copied: before that, or when the copy failed, draw the texture itself.
        bool ready() const { return _ready; }
        // The part `uv` (0..1) of the picture, as UVs of the atlas texture.
        Rect2 map(Rect2 uv) const;
        const std::shared_ptr<Texture>& source() const { return _source; }
        std::shared_ptr<Texture> atlas() const;  // the texture map() is for; null once the atlas is gone

    private:
        friend class SlotAtlas;
        std::weak_ptr<Pool> _pool;
        int _index;
        std::shared_ptr<Texture> _source;  // kept, so its address names no other texture while placed
        int _x, _y;                        // the picture's top-left texel in the atlas
        int _w, _h;
        int _atlas_w, _atlas_h;
        bool _ready = false;
    };

    SlotAtlas(int slot_w, int slot_h, int slots);
    ~SlotAtlas();
    SlotAtlas(const SlotAtlas&) = delete;
    SlotAtlas& operator=(const SlotAtlas&) = delete;

    std::shared_ptr<const Slot> place(const std::shared_ptr<Texture>& picture);
    // Copies what was placed since the last call; restores the read framebuffer and the texture bound.
    void upload();
    const std::shared_ptr<Texture>& texture() const;  // null until the first upload()
    int free_slots() const;

private:
    int _slot_w, _slot_h, _columns, _rows;
    std::shared_ptr<Pool> _pool;
    GlFramebuffer _read;
};

}  // namespace vxr
