#pragma once
// What ffprobe (the reference reader) finds in a media file: its streams' codecs and start times and the
// file's duration; and whether it decodes to the end without an error. For the recording tests.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/json.h"

namespace vxr::test {

struct ProbedStream {
    std::string codec;
    std::string type;  // "video" or "audio"
    double start = -1.0;
    double duration = -1.0;
};

struct Probed {
    bool ok = false;
    double duration = -1.0;  // the file's
    std::vector<ProbedStream> streams;
    const ProbedStream* find(const std::string& type) const {
        for (const ProbedStream& s : streams)
            if (s.type == type) return &s;
        return nullptr;
    }
};

inline std::string run_text(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline double probe_number(const Json& j, const char* key) {
    if (!j.contains(key) || !j[key].is_string()) return -1.0;
    return std::atof(j[key].get<std::string>().c_str());
}

// `path` is a test's own temporary file (no quote in it).
inline Probed probe_media(const std::string& path) {
    Probed p;
    const std::string text = run_text(
        "ffprobe -v error -show_entries stream=codec_name,codec_type,start_time,duration:format=duration -of json '" +
        path + "' 2>/dev/null");
    auto j = json_parse(text);
    if (!j || !j->contains("streams")) return p;
    for (const Json& s : (*j)["streams"]) {
        ProbedStream ps;
        ps.codec = s.value("codec_name", "");
        ps.type = s.value("codec_type", "");
        ps.start = probe_number(s, "start_time");
        ps.duration = probe_number(s, "duration");
        p.streams.push_back(ps);
    }
    if (j->contains("format")) p.duration = probe_number((*j)["format"], "duration");
    p.ok = !p.streams.empty();
    return p;
}

// Whether ffprobe decodes every frame of every stream; the errors it printed otherwise.
inline std::string decode_errors(const std::string& path) {
    return run_text("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + path +
                    "' 2>&1 >/dev/null");
}

}  // namespace vxr::test
