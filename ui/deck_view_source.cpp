/*
 * Gives the views and the controller their one way to the clip library, the thumbnail service,
 * deck A's engine and the storage. Each query or command is a single call passed on at once, with
 * nothing cached, so an answer is as fresh as the service behind it. Events travel the other way:
 * the constructor links four service signals to this object's own signals, and the destructor cuts
 * those links. The services are held by reference, so they have to exist before this object and
 * still be there when it is destroyed.
 */
#include "ui/deck_view_source.h"

#include "core/storage.h"
#include "engine/clip_engine.h"
#include "engine/thumbnail_service.h"

namespace vxr {

// The handlers connected below capture this object's address, and the four connection ids belong
// to it alone. That is why the class cannot be copied: a copy would hold the same ids and
// disconnect them a second time, while the handlers went on raising the first object's signals.
LibraryViewSource::LibraryViewSource(ClipLibrary& library, ThumbnailService& thumbs, ClipEngine& deck_a,
                                     Storage& storage)
    : _library(library), _thumbs(thumbs), _deck(deck_a), _storage(storage) {
    _c_ready = _library.library_ready.connect([this] { library_ready.emit(); });
    _c_folder = _library.folder_updated.connect([this](const FolderId& f) { folder_updated.emit(f); });
    // The texture travels as a shared pointer, so a listener that stores it keeps the picture
    // alive by itself.
    _c_thumb = _thumbs.thumbnail_ready.connect(
        [this](const ClipId& id, const std::shared_ptr<Texture>& tex) { thumbnail_ready.emit(id, tex); });
    _c_clip = _deck.clip_changed.connect(
        [this](const std::string& name, int index, int count) { clip_changed.emit(name, index, count); });
}

// The handlers hold a bare pointer to this object. Left connected, the next signal from a service
// would call into an object that no longer exists. The base class's signals are destroyed only
// after this body, so they are still whole while the links are cut.
LibraryViewSource::~LibraryViewSource() {
    _library.library_ready.disconnect(_c_ready);
    _library.folder_updated.disconnect(_c_folder);
    _thumbs.thumbnail_ready.disconnect(_c_thumb);
    _deck.clip_changed.disconnect(_c_clip);
}

Folder LibraryViewSource::get_folder(const FolderId& id) const { return _library.get_folder(id); }
// The pointer is the library's own and is passed on unchanged; the caller must not delete it.
const ClipData* LibraryViewSource::get_clip(const ClipId& id) const { return _library.get_clip(id); }
ClipId LibraryViewSource::id_for_path(const ClipPath& path) const { return _library.id_for_path(path); }
void LibraryViewSource::request_thumbnail(const ClipId& id) { _thumbs.request(id); }
// Returns a copy of the list. A caller can walk it while the deck changes its clips, but has to
// ask again to see the change.
std::vector<ClipPath> LibraryViewSource::deck_clips() const { return _deck.clips; }
int LibraryViewSource::deck_current_index() const { return _deck.current_index; }
std::string LibraryViewSource::idle_clip_path() { return _storage.idle_clip_path(); }
void LibraryViewSource::rebuild_library() { _library.rebuild(); }
void LibraryViewSource::refresh_live() { _library.refresh_live(); }
void LibraryViewSource::request_all_thumbnails() { _thumbs.request_all(); }

}  // namespace vxr
