/*
 * Each override writes its call as one line of text through rec and then, where it has an answer,
 * returns it after a comma operator. Answers come from the public fields, except for the display
 * text and the "saved" of a stop, which are fixed. The fields may be changed between calls, since
 * they are read when the call is made. A test compares the whole calls list, so the text format
 * here is part of what tests rely on.
 */
#pragma once
// A test double of the presentation component: records every call in order and answers what the test
// sets. Signals are emitted by the test directly.
#include <string>
#include <vector>

#include "native/presentation.h"

namespace vxr::test {

class FakePresentation : public VextrelPresentation {
public:
    std::vector<std::string> calls;
    std::string texture_answer = "ok:texture";
    std::string record_answer = "ok:recording";
    std::string stats = "";
    std::string file_answer = "ok";
    long long free_mb = -1;

    std::string getDisplayInfo() override { return rec("getDisplayInfo"), "fake display 1920x1080"; }
    std::string startTextureOutput() override { return rec("startTextureOutput"), texture_answer; }
    void stopTextureOutput() override { rec("stopTextureOutput"); }
    void stopHdmi() override { rec("stopHdmi"); }
    // Gives, for example, "setSourceTexture 7 1920x1080".
    void setSourceTexture(std::uint32_t h, int w, int hh) override {
        rec("setSourceTexture " + std::to_string(h) + " " + std::to_string(w) + "x" + std::to_string(hh));
    }
    // Only the folder and the size are recorded; the other settings are dropped, so a test cannot
    // check them here.
    std::string startRecording(const std::string& folder, int w, int h, int, int, const std::string&, int, int,
                               bool, int, int) override {
        return rec("startRecording " + folder + " " + std::to_string(w) + "x" + std::to_string(h)), record_answer;
    }
    std::string stopRecording(const std::string& reason) override { return rec("stopRecording " + reason), "saved"; }
    void pushRecorderAudio(const PresentationPcm& b) override { rec("pushRecorderAudio " + std::to_string(b.frames)); }
    long long getFreeMb(const std::string&) override { return rec("getFreeMb"), free_mb; }
    std::string getRecorderStats() override { return rec("getRecorderStats"), stats; }
    void playOnHdmi(const std::string& path) override { rec("playOnHdmi " + path); }
    std::string openRecording(const std::string& p) override { return rec("openRecording " + p), file_answer; }
    std::string shareRecording(const std::string& p) override { return rec("shareRecording " + p), file_answer; }

private:
    // The 0 carries no meaning and is discarded by the callers.
    int rec(const std::string& c) {
        calls.push_back(c);
        return 0;
    }
};

}  // namespace vxr::test
