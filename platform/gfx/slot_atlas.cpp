/*
 * Packs small textures into equal slots of one large texture. place() checks a picture, takes the
 * lowest free slot and queues it without drawing or copying; upload() later does the GL copies and
 * marks the slots ready. Slots reach the shared pool through a weak pointer: dropping one hands
 * its index back, or does nothing once the atlas is gone.
 */
#include "platform/gfx/slot_atlas.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

// What the slots share with the atlas; it may outlive the atlas while slots are still held.
struct SlotAtlas::Pool {
    std::vector<int> free;  // a stack: the lowest index on top
    std::map<const Texture*, std::weak_ptr<Slot>> placed;
    // Weak, so a slot dropped before upload() is freed at once and its copy skipped.
    std::vector<std::weak_ptr<Slot>> queued;  // placed, not copied yet
    std::shared_ptr<Texture> texture;
    int width = 0, height = 0;
};

SlotAtlas::Slot::Slot(std::weak_ptr<Pool> pool, int index, std::shared_ptr<Texture> source, int x, int y)
    : _pool(std::move(pool)), _index(index), _source(std::move(source)), _x(x), _y(y) {
    _w = _source->width();
    _h = _source->height();
    auto p = _pool.lock();
    // The atlas size is copied so that map() needs no pool; 1 stands in when there is none, which
    // keeps the divisions there defined.
    _atlas_w = p ? p->width : 1;
    _atlas_h = p ? p->height : 1;
}

SlotAtlas::Slot::~Slot() {
    auto p = _pool.lock();
    if (!p) return;
    p->free.push_back(_index);
    // Kept in descending order so that place() can pop the lowest index off the back: {3, 1} with
    // 2 returned becomes {3, 2, 1}.
    std::sort(p->free.begin(), p->free.end(), std::greater<>());
    auto it = p->placed.find(_source.get());
    // This slot's own weak pointer has expired by now; an entry that is still live belongs to
    // another slot and stays.
    if (it != p->placed.end() && it->second.expired()) p->placed.erase(it);
}

// With a 256 texel wide picture at x = 259 in an atlas 2322 wide, u = 0.5 becomes (259 + 128) /
// 2322, about 0.167. Input beyond 0..1 by more than the border reads a neighbouring slot.
Rect2 SlotAtlas::Slot::map(Rect2 uv) const {
    const double aw = _atlas_w, ah = _atlas_h;
    return {static_cast<float>((_x + static_cast<double>(uv.x) * _w) / aw),
            static_cast<float>((_y + static_cast<double>(uv.y) * _h) / ah),
            static_cast<float>(static_cast<double>(uv.w) * _w / aw),
            static_cast<float>(static_cast<double>(uv.h) * _h / ah)};
}

std::shared_ptr<Texture> SlotAtlas::Slot::atlas() const {
    auto p = _pool.lock();
    return p ? p->texture : nullptr;
}

SlotAtlas::SlotAtlas(int slot_w, int slot_h, int slots)
    : _slot_w(std::max(1, slot_w)), _slot_h(std::max(1, slot_h)), _pool(std::make_shared<Pool>()) {
    slots = std::max(1, slots);
    // Roughly square, each slot with a texel of border all round.
    const int pw = _slot_w + 2, ph = _slot_h + 2;
    // Equal sides mean columns * pw = rows * ph. For 128 slots of 256x144, pw is 258 and ph 146,
    // so sqrt(128 * 146 / 258) = 8.51 rounds to 9 columns; rounding up then gives 15 rows, with 7
    // cells unused.
    _columns = std::clamp(static_cast<int>(std::lround(std::sqrt(double(slots) * ph / pw))), 1, slots);
    _rows = (slots + _columns - 1) / _columns;
    _pool->width = _columns * pw;
    _pool->height = _rows * ph;
    for (int i = slots - 1; i >= 0; --i) _pool->free.push_back(i);
}

SlotAtlas::~SlotAtlas() = default;

const std::shared_ptr<Texture>& SlotAtlas::texture() const { return _pool->texture; }

int SlotAtlas::free_slots() const { return static_cast<int>(_pool->free.size()); }

std::shared_ptr<const SlotAtlas::Slot> SlotAtlas::place(const std::shared_ptr<Texture>& picture) {
    if (!picture) return nullptr;
    const Texture& t = *picture;
    // Only what samples exactly as the atlas does: linear, one level, 8-bit RGBA, and its own storage
    // (a stand-in's picture can change under it).
    if (t.shown_instead() || !t.own_valid() || t.format() != TextureFormat::RGBA8 || t.has_mipmaps() ||
        t.filter() != TextureFilter::LINEAR || t.width() > _slot_w || t.height() > _slot_h)
        return nullptr;
    Pool& p = *_pool;
    // Looked up before the free list, so a full atlas still answers for a texture that is already
    // placed. An expired entry falls through and is overwritten below.
    if (auto it = p.placed.find(picture.get()); it != p.placed.end()) {
        if (auto held = it->second.lock()) return held;
    }
    if (p.free.empty()) return nullptr;
    const int index = p.free.back();
    p.free.pop_back();
    // The + 1 steps over the slot's border. With 9 columns of 256x144 slots, index 10 is column 1,
    // row 1, so x = 259 and y = 147.
    const int x = (index % _columns) * (_slot_w + 2) + 1, y = (index / _columns) * (_slot_h + 2) + 1;
    auto slot = std::make_shared<Slot>(_pool, index, picture, x, y);
    p.placed[picture.get()] = slot;
    p.queued.push_back(slot);
    return slot;
}

void SlotAtlas::upload() {
    Pool& p = *_pool;
    if (p.queued.empty()) return;
    // Read before anything else because allocate() binds the new texture as well.
    GLint read_before = 0, texture_before = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_before);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_before);
    // Made at the first upload that has something queued. If that fails the texture stays null,
    // and a later upload with new pictures tries again.
    if (!p.texture) {
        auto t = std::make_shared<Texture>();
        if (t->allocate(p.width, p.height, TextureFormat::RGBA8)) p.texture = std::move(t);
        else log_warn_once("gfx.atlas.alloc", "gfx", "slot atlas of %dx%d not made; pictures drawn one by one",
                           p.width, p.height);
    }
    if (p.texture) {
        if (!_read) _read = gl_gen_framebuffer();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _read.get());
        glBindTexture(GL_TEXTURE_2D, p.texture->gl_handle());
        for (const std::weak_ptr<Slot>& queued : p.queued) {
            std::shared_ptr<Slot> s = queued.lock();
            if (!s || !s->_source->valid()) continue;
            // The source becomes the read framebuffer's colour, from which glCopyTexSubImage2D
            // fills the atlas texture bound above.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   s->_source->gl_handle(), 0);
            if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) continue;
            const int x = s->_x, y = s->_y, w = s->_w, h = s->_h;
            auto copy = [](int dx, int dy, int sx, int sy, int cw, int ch) {
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, cw, ch);
            };
            copy(x, y, 0, 0, w, h);
            // The border: each edge once more just outside it, and each corner texel diagonally out.
            copy(x - 1, y, 0, 0, 1, h);
            // A 10 texel wide picture at x = 259 covers 259 to 268, so its last column, 9, is
            // repeated at 269.
            copy(x + w, y, w - 1, 0, 1, h);
            copy(x, y - 1, 0, 0, w, 1);
            copy(x, y + h, 0, h - 1, w, 1);
            copy(x - 1, y - 1, 0, 0, 1, 1);
            copy(x + w, y - 1, w - 1, 0, 1, 1);
            copy(x - 1, y + h, 0, h - 1, 1, 1);
            copy(x + w, y + h, w - 1, h - 1, 1, 1);
            s->_ready = true;
        }
        // Detached so that the framebuffer does not hold on to the last source after its owners
        // let go.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    // Cleared whether or not the copies succeeded: a skipped slot is not queued again and stays
    // not ready while it is held.
    p.queued.clear();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_before));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_before));
}

}  // namespace vxr
