/*
 * Ties the desktop link to GL through two callbacks: one reads a sender's texture back into an
 * Image, the other writes a received picture into a texture looked up by GL name. A texture enters
 * the lookup list only when the factory makes it. The callbacks and factories share that list by
 * shared_ptr, so it lasts as long as the last of them.
 */
#include "net/link/video_link_gl.h"

#include <algorithm>

#include "platform/gfx/read_back.h"
#include "platform/os/log.h"

namespace vxr {

std::unique_ptr<ExternalTexture> GlLinkTextures::make(int width, int height) {
    // Lookups skip expired entries but leave them in place, so this pruning is what keeps the list
    // from growing as textures are replaced.
    std::erase_if(_made, [](const auto& e) { return e.second.expired(); });
    auto tex = std::make_unique<GlLinkTexture>(width, height);
    // A texture with name 0, GL's "no texture", still goes back to the caller but can never be an
    // upload target.
    if (tex->gl_name() != 0) _made.emplace_back(tex->gl_name(), tex->texture());
    return tex;
}

bool GlLinkTextures::upload(unsigned gl_name, const Image& picture) {
    for (const auto& [name, weak] : _made) {
        if (name != gl_name) continue;
        // Holding the lock result keeps the texture alive through the upload. A stale entry may
        // share its name with a live one, so a mismatch moves on to the next entry.
        std::shared_ptr<Texture> tex = weak.lock();
        // The name check also covers a texture that was re-made under another name.
        if (!tex || tex->gl_handle() != gl_name) continue;
        return upload_link_picture(*tex, picture);
    }
    if (!_warned_unknown) {
        _warned_unknown = true;
        log_line("link", "received picture for texture %u dropped: no link texture of that name", gl_name);
    }
    return false;
}

std::shared_ptr<Texture> GlLinkTextures::find(unsigned gl_name) const {
    for (const auto& [name, weak] : _made) {
        if (name != gl_name) continue;
        std::shared_ptr<Texture> tex = weak.lock();
        if (tex && tex->gl_handle() == gl_name) return tex;
    }
    return nullptr;
}

DesktopVideoLink::DesktopVideoLink(std::unique_ptr<VideoLinkDesktop> link) : _link(std::move(link)) {
    if (!_link) return;
    _link->set_texture_reader([warned = false](unsigned gl_name, int width, int height) mutable {
        Image picture = read_back_texture_name(gl_name, width, height);
        if (picture.empty() && !warned) {
            warned = true;
            log_line("link", "gpu feed: texture %u (%dx%d) cannot be read — its frames are skipped", gl_name, width,
                     height);
        }
        return picture;
    });
    // Captured in place of `this`, which would dangle once the DesktopVideoLink is moved from and
    // destroyed.
    std::shared_ptr<GlLinkTextures> textures = _textures;
    _link->set_texture_upload(
        [textures](unsigned gl_name, const Image& picture) { textures->upload(gl_name, picture); });
}

ExternalTextureFactory DesktopVideoLink::texture_factory() const {
    std::shared_ptr<GlLinkTextures> textures = _textures;
    return [textures](int width, int height) { return textures->make(width, height); };
}

DesktopVideoLink make_desktop_video_link(Clock& clock, MainQueue& queue, VideoLinkDesktopOptions options) {
    return DesktopVideoLink(std::make_unique<VideoLinkDesktop>(clock, queue, std::move(options)));
}

}  // namespace vxr
