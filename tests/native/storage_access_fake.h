/*
 * Maps document handles to files under two real folders, so listing, copying and deleting act on
 * the disk. listMedia makes the handles through entry, and rel_of turns them back into paths below
 * tree_dir. cachedPath and copyToCache build the cache file's name with the same helper, so a
 * copied document is found by a later lookup. Pickers, imports and prefetch move no files: they
 * keep their arguments for the test to read and leave any follow-up to it.
 */
#pragma once
// A storage-access component for tests: the "picked folder" is a real folder on disk, listed the way
// the component lists it (top level and one level of sub-folders, handles "doc:<rel>"), with a cache
// folder beside it. Every call is recorded; answers can be scripted.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "native/storage_access.h"
#include "platform/os/json.h"

namespace vxr::test {

class FakeStorageAccess : public KOLVAStorage {
public:
    // Both folders are created up front, because listing a folder that does not exist would throw.
    FakeStorageAccess(std::filesystem::path tree, std::filesystem::path cache)
        : tree_dir(std::move(tree)), cache_dir(std::move(cache)) {
        std::filesystem::create_directories(tree_dir);
        std::filesystem::create_directories(cache_dir);
    }

    // Scripted state.
    std::filesystem::path tree_dir;
    std::filesystem::path cache_dir;
    std::string granted_uri;       // what getFolderUri answers
    std::string label = "Shows";
    std::string stamp = "stamp-1";
    // An empty text means "not set", so an empty answer cannot be scripted this way.
    std::string listing_override;  // when set, listMedia answers this text instead
    bool refuse_direct = false;    // playablePath answers empty
    std::string version;
    std::string recordings;

    // Recorded calls.
    std::vector<std::string> calls;
    std::string last_prefetch;
    std::string last_copy_into_tree;
    std::string last_import_destination;
    std::string last_image_destination;
    int playable_path_calls = 0;
    int copy_to_cache_calls = 0;

    std::string getFolderUri() override { return note("getFolderUri"), granted_uri; }
    std::string getFolderLabel(const std::string&) override { return note("getFolderLabel"), label; }
    void pickFolder() override { note("pickFolder"); }
    // The call is noted before the override is looked at, so scripted listings are recorded too.
    std::string listMedia(const std::string& uri) override {
        note("listMedia " + uri);
        if (!listing_override.empty()) return listing_override;
        Json arr = Json::array();
        // The order of a directory walk is not defined, so tests should not count on the order of
        // entries.
        for (const auto& e : std::filesystem::directory_iterator(tree_dir)) {
            if (e.is_regular_file()) arr.push_back(entry("", e.path().filename().string()));
            // Files one folder down are listed with that folder's name; anything deeper is left
            // out.
            if (e.is_directory())
                for (const auto& f : std::filesystem::directory_iterator(e.path()))
                    if (f.is_regular_file())
                        arr.push_back(entry(e.path().filename().string(), f.path().filename().string()));
        }
        return json_dump(arr);
    }
    std::string folderStamp(const std::string&) override { return note("folderStamp"), stamp; }
    // The cap goes into the call's text, while the list of documents is kept apart in
    // last_prefetch.
    void prefetch(const std::string& uris, int cap) override {
        note("prefetch " + std::to_string(cap));
        last_prefetch = uris;
    }
    std::string cachedPath(const std::string& doc) override {
        note("cachedPath");
        auto p = cache_dir / cache_name(doc);
        return std::filesystem::exists(p) ? p.string() : "";
    }
    // Answers the path without checking that the file is there.
    std::string playablePath(const std::string& doc) override {
        ++playable_path_calls;
        if (refuse_direct) return "";
        return (tree_dir / rel_of(doc)).string();
    }
    // copy_file is given no overwrite option, so it fails when the target exists. A second copy of
    // the same document therefore answers empty, as a missing source does.
    std::string copyToCache(const std::string& doc, int) override {
        ++copy_to_cache_calls;
        auto dst = cache_dir / cache_name(doc);
        std::error_code ec;
        std::filesystem::copy_file(tree_dir / rel_of(doc), dst, ec);
        return ec ? "" : dst.string();
    }
    // False both when there was no file to remove and when removing failed.
    bool deleteDocument(const std::string& doc) override {
        std::error_code ec;
        return std::filesystem::remove(tree_dir / rel_of(doc), ec);
    }
    void importDocuments(const std::string& destination) override { last_import_destination = destination; }
    void importPack(const std::string& uri) override { note("importPack " + uri); }
    void cancelImport() override { note("cancelImport"); }
    void copyFilesIntoTree(const std::string& uri, const std::string& paths) override {
        note("copyFilesIntoTree " + uri);
        last_copy_into_tree = paths;
    }
    void pickImage(const std::string& destination) override { last_image_destination = destination; }
    std::string appVersion() override { return version; }
    std::string recordingsDir() override { return recordings; }

    // Cuts the four characters of "doc:", so "doc:Act/a.mp4" gives "Act/a.mp4". A handle shorter
    // than four characters makes substr throw.
    static std::string rel_of(const std::string& doc) { return doc.substr(4); }

private:
    // A top-level file has an empty folder and no slash in its handle: "doc:a.mp4", not
    // "doc:/a.mp4".
    static Json entry(const std::string& folder, const std::string& name) {
        return Json{{"name", name}, {"folder", folder}, {"document_uri", "doc:" + (folder.empty() ? name : folder + "/" + name)}};
    }
    // Keeps the cache flat, with no sub-folders to create: "doc:Act/a.mp4" is stored as
    // "Act_a.mp4".
    static std::string cache_name(const std::string& doc) {
        std::string s = rel_of(doc);
        for (char& c : s)
            if (c == '/') c = '_';
        return s;
    }
    void note(const std::string& c) { calls.push_back(c); }
};

}  // namespace vxr::test
