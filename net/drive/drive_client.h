#pragma once
// DriveClient: the cloud drive's files collection: one folder listed at a time (every page), a file's
// content downloaded into the download folder (streamed to a temporary file, renamed into place only when
// whole), a record of what was downloaded (drive_cache.cfg), and list thumbnails fetched and cached
// (thumb_cache/<id>.jpg). Every API request carries DriveAuth's bearer token; the token goes only to the
// drive's own API hosts, so a thumbnail link on any other host is fetched without it.
// Ids from the listing are checked against the drive's id alphabet before they name a file, a key or a
// query; names must be plain file names. Main thread: completions in HttpClient::poll(), progress in frame().
//
//   DriveClient drive(http, auth, config);
//   drive.folder_listed.connect(...);  drive.list_folder(DriveClient::ROOT_ID);
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/drive/drive_auth.h"
#include "net/drive/drive_replies.h"
#include "net/http/http_client.h"
#include "platform/gfx/image.h"
#include "platform/scene/signal.h"

namespace vxr {


struct DriveClientConfig {
    std::string api_base = "https://www.googleapis.com";  // the files collection is api_base + FILES_PATH
    std::filesystem::path data_dir;   // drive_cache.cfg and thumb_cache/ live here
    std::filesystem::path cache_dir;  // downloads; empty: data_dir / "clips"
    double connect_timeout_sec = 10.0;
    double total_timeout_sec = 30.0;   // listings and thumbnails
    double stall_sec = 30.0;           // downloads
};

class DriveClient {
public:
    static constexpr const char* ROOT_ID = "root";
    static constexpr const char* FOLDER_MIME = DRIVE_FOLDER_MIME;
    static constexpr const char* FILES_PATH = "/drive/v3/files";
    static constexpr int PAGE_SIZE = 200;
    static constexpr int PAGE_MAX = 100;  // a listing that would go on for more pages ends as a failure
    static constexpr const char* CACHE_MAP_PATH = "drive_cache.cfg";
    static constexpr const char* THUMB_DIR = "thumb_cache";
    static constexpr int THUMB_H = 72;
    static constexpr int THUMB_W_MAX = 512;
    static constexpr int THUMBS_AT_ONCE = 6;  // thumbnail requests in flight; the rest wait their turn

    using ThumbCallback = std::function<void(const Image&)>;  // empty when there is none

    DriveClient(HttpClient& http, DriveAuth& auth, DriveClientConfig config);
    ~DriveClient();

    void list_folder(const std::string& folder_id);
    void download_file(const std::string& file_id, const std::string& filename);
    void fetch_thumbnail(const std::string& file_id, const std::string& thumb_url, ThumbCallback cb);
    // Once a frame: download progress.
    void frame();

    // Set once at start-up.
    void set_cache_dir(const std::filesystem::path& dir);
    const std::filesystem::path& cache_dir() const { return _cfg.cache_dir; }
    bool downloading(const std::string& file_id) const { return _downloads.count(file_id) != 0; }
    // Whether the bearer token may go to this URL: https (or a loopback test server) on the API's host.
    bool token_allowed(const std::string& url) const;

    Signal<std::string, std::vector<DriveItem>> folder_listed;
    Signal<std::string, std::string> list_failed;
    Signal<std::string, double> download_progress;
    Signal<std::string, std::string> download_done;  // file id, local path
    Signal<std::string, std::string> download_failed;

private:
    struct Listing {
        std::string folder_id;
        std::vector<DriveItem> items;
        bool retried = false;
        int pages = 0;
        std::set<std::string> tokens_seen;
        std::uint64_t generation = 0;
        HttpClient::Id request = 0;
    };
    struct Download {
        std::string filename;
        std::filesystem::path path;
        bool retried = false;
        HttpClient::Id request = 0;  // 0 while waiting for a token
        std::int64_t max_bytes = -1;  // the listing's size; -1 when it gave none
    };
    void _page(const std::string& page_token);
    void _on_page(const HttpReply& a, std::uint64_t generation);
    void _start_download(const std::string& file_id);
    void _on_download(const std::string& file_id, const HttpReply& a);
    std::filesystem::path _map_path() const { return _cfg.data_dir / CACHE_MAP_PATH; }

    HttpClient& _http;
    DriveAuth& _auth;
    DriveClientConfig _cfg;
    std::string _api_host;
    Listing _listing;
    std::uint64_t _generation = 0;
    std::map<std::string, Download> _downloads;
    std::map<std::string, std::int64_t> _announced_bytes;  // file id -> the size its listing gave (bytes > 0)
    void _thumb_finished();
    std::set<HttpClient::Id> _thumb_requests;
    std::deque<std::function<void()>> _thumb_queue;
    int _thumbs_running = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// An id of the drive's alphabet: letters, digits, "-" and "_", 1 to 128 characters.
bool is_drive_id(const std::string& id);
// A thumbnail at THUMB_H px high (bilinear), its width capped; empty when the bytes are not JPEG or PNG.
Image decode_thumbnail(const std::string& bytes);

}  // namespace vxr
