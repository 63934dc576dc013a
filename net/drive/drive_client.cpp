/*
 * Lists drive folders, downloads files into the clip folder and fetches thumbnails through a
 * shared HttpClient. Work that needs the network first asks DriveAuth for a token, starts its
 * request in the token callback and ends in the reply callback, with _listing, _downloads and the
 * thumbnail queue holding the state between those steps. A new listing replaces the one before it,
 * downloads run side by side keyed by file id, and thumbnails share a limited number of slots.
 * Listings and downloads answer a first 401 by dropping the access token and trying once more.
 */
#include "net/drive/drive_client.h"

#include <cmath>
#include <cstdio>

#include "core/config_file.h"
#include "net/http/file_names.h"
#include "platform/gfx/image_codec.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/os/log.h"

namespace vxr {
namespace fs = std::filesystem;

// Accepts 1 to 128 letters, digits, '-' and '_'. With no quote, dot or slash possible, an id can
// stand inside the quoted listing query and serve as a thumbnail's file name.
bool is_drive_id(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    // The unsigned type matters: std::isalnum is undefined for a negative char, which a byte above
    // 127 can be.
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

Image decode_thumbnail(const std::string& bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The format is read from the bytes themselves, so anything but JPEG or PNG is turned away
    // before the decoder sees it.
    const ImageFormat f = image_format_of(p, bytes.size());
    if (f != ImageFormat::JPEG && f != ImageFormat::PNG) return {};
    ImageLimits limits;
    limits.max_side = 8192;
    // The two limits work together: an 8000 by 4000 picture is within the side limit, but its 32
    // million pixels exceed the 16.8 million allowed here.
    limits.max_pixels = std::int64_t{4096} * 4096;
    Image im = decode_image(p, bytes.size(), nullptr, limits);
    if (im.empty()) return {};
    // The width follows the picture's own proportions at a height of THUMB_H; the division is done
    // in double, since an integer one would turn 16:9 into 1. A very tall picture can round down
    // to 0, which the clamp lifts to 1, and a very wide one is squeezed to THUMB_W_MAX.
    int w = static_cast<int>(static_cast<double>(im.width) / im.height * DriveClient::THUMB_H);
    w = std::clamp(w, 1, DriveClient::THUMB_W_MAX);
    return resize_image(im, w, DriveClient::THUMB_H, ResizeFilter::BILINEAR);
}

DriveClient::DriveClient(HttpClient& http, DriveAuth& auth, DriveClientConfig config)
    : _http(http), _auth(auth), _cfg(std::move(config)) {
    if (_cfg.cache_dir.empty()) _cfg.cache_dir = _cfg.data_dir / "clips";
    _api_host = url_host(_cfg.api_base);
    ensure_private_folder(_cfg.cache_dir);
    ensure_private_folder(_cfg.data_dir / THUMB_DIR);
}

// Cancels the requests that are running. A callback still waiting in DriveAuth has no id to
// cancel; it finds `_alive` expired and returns.
DriveClient::~DriveClient() {
    if (_listing.request) _http.cancel(_listing.request);
    for (auto& [id, d] : _downloads) {
        if (d.request) _http.cancel(d.request);
    }
    for (auto id : _thumb_requests) _http.cancel(id);
}

// Downloads already entered keep the full path they were given. Recorded names are looked up in
// the new folder from now on, so a clip missing there is downloaded again when next asked for.
void DriveClient::set_cache_dir(const fs::path& dir) {
    _cfg.cache_dir = dir;
    ensure_private_folder(dir);
}

// Decides whether a request may carry the access token: the host must equal the API's own, over
// https, or over plain http when the address is loopback. The empty-host test stops two addresses
// without a host from matching each other.
bool DriveClient::token_allowed(const std::string& url) const {
    const std::string scheme = url_scheme(url);
    if (url_host(url) != _api_host || _api_host.empty()) return false;
    return scheme == "https" || (scheme == "http" && is_loopback_url(url));
}

// ---- listing

void DriveClient::list_folder(const std::string& folder_id) {
    if (_listing.request) _http.cancel(_listing.request);
    _listing = Listing{};
    _listing.folder_id = folder_id;
    // The new number makes the earlier listing's callbacks stale, including one still waiting for
    // a token, which cancel() cannot reach. It is raised before the id check, so a refused id also
    // ends the old listing.
    _listing.generation = ++_generation;
    // The id goes into the query between quotes: one outside the drive's alphabet could change it.
    if (!is_drive_id(folder_id)) return list_failed.emit(folder_id, "bad folder id");
    _page("");
}

void DriveClient::_page(const std::string& page_token) {
    const std::uint64_t gen = _listing.generation;
    std::weak_ptr<int> alive = _alive;
    _auth.ensure_token([this, alive, gen, page_token](const std::string& token, const std::string& error) {
        if (alive.expired() || gen != _listing.generation) return;  // an abandoned listing starts nothing
        const std::string folder = _listing.folder_id;
        if (!error.empty()) return list_failed.emit(folder, "auth: " + error);
        std::string url = _cfg.api_base + FILES_PATH + "?q=" +
                          percent_encode("'" + folder + "' in parents and trashed=false") + "&fields=" +
                          percent_encode("nextPageToken,files(id,name,mimeType,size,modifiedTime,thumbnailLink)") +
                          "&pageSize=" + std::to_string(PAGE_SIZE) + "&orderBy=" + percent_encode("folder,name") +
                          "&supportsAllDrives=true&includeItemsFromAllDrives=true";
        if (!page_token.empty()) url += "&pageToken=" + percent_encode(page_token);
        HttpRequest r;
        r.url = url;
        if (token_allowed(url)) r.headers = {"Authorization: Bearer " + token};
        r.connect_timeout_sec = _cfg.connect_timeout_sec;
        r.total_timeout_sec = _cfg.total_timeout_sec;
        HttpResult why = HttpResult::OK;
        _listing.request = _http.start(r, [this, alive, gen](const HttpReply& a) {
            if (!alive.expired()) _on_page(a, gen);
        }, &why);
        if (_listing.request == 0) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "request error %d", static_cast<int>(why));
            list_failed.emit(folder, buf);
        }
    });
}

void DriveClient::_on_page(const HttpReply& a, std::uint64_t gen) {
    if (gen != _listing.generation) return;
    _listing.request = 0;
    // A copy, because a slot of list_failed or folder_listed may call list_folder(), which
    // replaces _listing while the signal is still running.
    const std::string folder = _listing.folder_id;
    char buf[48];
    if (a.result != HttpResult::OK) {
        return list_failed.emit(folder, std::string("network error: ") + http_result_text(a.result));
    }
    // The retry starts again at the first page, so the items, page count and seen tokens are
    // reset, or the entries would appear twice. `retried` stays set for the whole listing: a
    // second 401 falls through and is reported as "HTTP 401".
    if (a.status == 401 && !_listing.retried) {
        _listing.retried = true;
        _auth.invalidate_access();
        _listing.items.clear();
        _listing.pages = 0;
        _listing.tokens_seen.clear();
        return _page("");
    }
    if (a.status != 200) {
        std::snprintf(buf, sizeof buf, "HTTP %d", a.status);
        return list_failed.emit(folder, buf);
    }
    DrivePage page = parse_drive_page(a.body);
    if (page.refused > 0) log_line("DriveClient", "%d listing entries refused: a field is not a text", page.refused);
    for (DriveItem& it : page.items) {
        // Kept beyond this listing, since download_file() uses it as the byte limit for the file.
        // An entry without a positive size is not recorded, and its download gets -1.
        if (it.size > 0) _announced_bytes[it.id] = it.size;
        _listing.items.push_back(std::move(it));
    }
    const std::string& next = page.next_page_token;
    if (!next.empty()) {
        // A listing that repeats a page token, or runs past PAGE_MAX pages, would never end.
        if (++_listing.pages >= PAGE_MAX || !_listing.tokens_seen.insert(next).second) {
            return list_failed.emit(folder, "listing does not end");
        }
        return _page(next);
    }
    // Slots see a listing only when it is whole; pages gathered before a failure are not emitted.
    std::vector<DriveItem> items = std::move(_listing.items);
    _listing.items.clear();
    folder_listed.emit(folder, items);
}

namespace {

// "name.ext" or "name (n).ext": the names one drive file may have been stored under.
bool is_name_or_numbered(const std::string& stored, const std::string& name) {
    if (stored == name) return true;
    const fs::path p(name);
    const std::string stem = p.stem().string(), ext = p.extension().string();
    const std::string head = stem + " (";
    // The size test guarantees at least one character between the brackets and keeps the
    // subtractions below from wrapping. For "a (2).mp4" and "a.mp4" the head "a (" is 3 long and
    // the extension 4, so 9 > 8 passes, ")" plus ".mp4" matches the end, and one character, "2",
    // is left to be checked as digits.
    if (stored.size() <= head.size() + ext.size() + 1 || stored.compare(0, head.size(), head) != 0) return false;
    if (stored.compare(stored.size() - ext.size() - 1, ext.size() + 1, ")" + ext) != 0) return false;
    const std::string n = stored.substr(head.size(), stored.size() - head.size() - ext.size() - 1);
    return !n.empty() && n.find_first_not_of("0123456789") == std::string::npos;
}

// The first "name (n).ext" from n = 2 that is not in `dir`.
std::string free_numbered_name(const fs::path& dir, const std::string& name) {
    const fs::path p(name);
    std::error_code ec;
    for (int n = 2;; ++n) {
        std::string candidate = p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string();
        // With "a (2).mp4" taken, "a.mp4" becomes "a (3).mp4". The error_code form returns false
        // when the query itself fails, so the loop ends then too.
        if (!fs::exists(dir / candidate, ec)) return candidate;
    }
}

}  // namespace

// ---- downloads

void DriveClient::download_file(const std::string& file_id, const std::string& filename) {
    if (!is_plain_file_name(filename)) return download_failed.emit(file_id, "not a plain file name: " + filename);
    if (!is_drive_id(file_id)) return download_failed.emit(file_id, "bad file id");
    SectionedConfigFile map;
    map.load(_map_path().string());
    const std::string stored = map.get_text("files", file_id, "");
    std::error_code ec;
    // A record counts only while its file is still there and its name fits the one asked for; a
    // file renamed on the drive is therefore downloaded again under its new name.
    if (!stored.empty() && is_name_or_numbered(stored, filename) && fs::is_regular_file(_cfg.cache_dir / stored, ec)) {
        download_done.emit(file_id, (_cfg.cache_dir / stored).string());
        return;
    }
    if (_downloads.count(file_id)) return;  // running, or waiting for its token
    // Another drive file of the same name is replaced; a clip the drive did not bring (the performer's
    // own) never is: the download takes the first free "name (n).ext" beside it.
    std::string name = filename;
    bool drive_made = false;
    for (const std::string& id : map.keys("files")) drive_made = drive_made || map.get_text("files", id, "") == filename;
    if (!drive_made && fs::exists(_cfg.cache_dir / filename, ec)) name = free_numbered_name(_cfg.cache_dir, filename);
    auto announced = _announced_bytes.find(file_id);
    // Entered before the token is asked for, with request 0, so that a second call for the same id
    // meets the check above while the first still waits.
    _downloads[file_id] =
        Download{name, _cfg.cache_dir / name, false, 0, announced == _announced_bytes.end() ? -1 : announced->second};
    _start_download(file_id);
}

void DriveClient::_start_download(const std::string& file_id) {
    std::weak_ptr<int> alive = _alive;
    _auth.ensure_token([this, alive, file_id](const std::string& token, const std::string& error) {
        if (alive.expired()) return;
        auto it = _downloads.find(file_id);
        // The entry is looked up again by id, as the token may come much later and the map can
        // have changed since.
        if (it == _downloads.end()) return;
        if (!error.empty()) {
            _downloads.erase(it);
            return download_failed.emit(file_id, "auth: " + error);
        }
        HttpRequest r;
        r.url = _cfg.api_base + FILES_PATH + "/" + percent_encode(file_id) + "?alt=media&supportsAllDrives=true";
        if (token_allowed(r.url)) r.headers = {"Authorization: Bearer " + token};
        r.dest = it->second.path;
        r.connect_timeout_sec = _cfg.connect_timeout_sec;
        r.stall_sec = _cfg.stall_sec;
        r.max_bytes = it->second.max_bytes;
        HttpResult why = HttpResult::OK;
        it->second.request = _http.start(r, [this, alive, file_id](const HttpReply& a) {
            if (!alive.expired()) _on_download(file_id, a);
        }, &why);
        if (it->second.request == 0) {
            _downloads.erase(it);
            char buf[40];
            std::snprintf(buf, sizeof buf, "request error %d", static_cast<int>(why));
            download_failed.emit(file_id, buf);
        }
    });
}

void DriveClient::_on_download(const std::string& file_id, const HttpReply& a) {
    auto it = _downloads.find(file_id);
    if (it == _downloads.end()) return;
    // The finished id is cleared so that frame() does not ask for its progress and the destructor
    // does not cancel it while a retry waits for its token.
    it->second.request = 0;
    if (a.result == HttpResult::OK && a.status == 401 && !it->second.retried) {
        it->second.retried = true;  // the partial file is already gone
        _auth.invalidate_access();
        return _start_download(file_id);
    }
    if (!a.ok()) {
        _downloads.erase(it);
        return download_failed.emit(file_id, "download failed: " + download_failure_text(a));
    }
    // Copied because the erase ends the entry's life. It goes before the signals, so a slot that
    // asks for the same file again is not taken for a running download.
    const Download d = it->second;
    _downloads.erase(it);
    SectionedConfigFile map;
    map.load(_map_path().string());
    map.set("files", file_id, ConfigValue(d.filename));
    // A failed save is only logged, as the clip itself has arrived; without its record, a later
    // request will not find the stored copy.
    if (!map.save(_map_path().string())) log_line("DriveClient", "cannot write %s", CACHE_MAP_PATH);
    // frame() reports running requests alone, so the closing 1.0 is sent from here, ahead of
    // download_done, whose slots then have the last word.
    download_progress.emit(file_id, 1.0);
    download_done.emit(file_id, d.path.string());
}

void DriveClient::frame() {
    // The figures are collected first and emitted afterwards, because a slot may start or end a
    // download and so change the map under the loop. Requests of unknown size are left out, having
    // nothing to divide by.
    std::vector<std::pair<std::string, double>> steps;
    for (const auto& [id, d] : _downloads) {
        if (!d.request) continue;
        const std::int64_t size = _http.expected(d.request);
        if (size > 0) steps.emplace_back(id, static_cast<double>(_http.received(d.request)) / static_cast<double>(size));
    }
    for (const auto& [id, pct] : steps) download_progress.emit(id, pct);
}

// ---- thumbnails

void DriveClient::fetch_thumbnail(const std::string& file_id, const std::string& thumb_url, ThumbCallback cb) {
    if (!is_drive_id(file_id)) return cb(Image{});
    const fs::path file = _cfg.data_dir / THUMB_DIR / (file_id + ".jpg");
    std::string bytes;
    // A stored thumbnail needs neither token nor slot, and `cb` then runs before this function
    // returns. The file holds the bytes as they came, so it is decoded and resized again on each
    // use.
    if (read_file(file, bytes)) return cb(decode_thumbnail(bytes));
    if (thumb_url.empty()) return cb(Image{});
    std::weak_ptr<int> alive = _alive;
    // A folder of many videos asks for many thumbnails at once: a few run, the rest queue.
    auto run = [this, alive, file, thumb_url, cb] {
        _auth.ensure_token([this, alive, file, thumb_url, cb](const std::string& token, const std::string& error) {
            if (alive.expired()) return;
            if (!error.empty()) {
                cb(Image{});
                return _thumb_finished();
            }
            HttpRequest r;
            r.url = thumb_url;
            // A link on any host but the API's own is fetched without the token.
            if (token_allowed(thumb_url)) r.headers = {"Authorization: Bearer " + token};
            r.connect_timeout_sec = _cfg.connect_timeout_sec;
            r.total_timeout_sec = _cfg.total_timeout_sec;
            r.body_cap = std::size_t{2} << 20;
            // The reply callback is built before start() returns the id it must erase, so both
            // share this cell, which is filled in afterwards.
            auto id = std::make_shared<HttpClient::Id>(0);
            *id = _http.start(r, [this, alive, file, cb, id](const HttpReply& a) {
                if (alive.expired()) return;
                _thumb_requests.erase(*id);
                Image im;
                if (a.ok() && !a.body.empty()) im = decode_thumbnail(a.body);
                // Only bytes that decoded are stored, so a broken reply is not kept and the next
                // request tries the link again.
                if (!im.empty()) write_file_atomic(file, a.body);
                cb(im);
                _thumb_finished();
            });
            if (*id == 0) {
                cb(Image{});
                return _thumb_finished();
            }
            _thumb_requests.insert(*id);
        });
    };
    if (_thumbs_running >= THUMBS_AT_ONCE) {
        _thumb_queue.push_back(std::move(run));
        return;
    }
    ++_thumbs_running;
    run();
}

// Gives the slot back and, if something is queued, takes it again for the oldest entry. The count
// is raised before next(), as a run that fails at once comes straight back here to lower it.
void DriveClient::_thumb_finished() {
    --_thumbs_running;
    if (_thumb_queue.empty()) return;
    auto next = std::move(_thumb_queue.front());
    _thumb_queue.pop_front();
    ++_thumbs_running;
    next();
}

}  // namespace vxr
