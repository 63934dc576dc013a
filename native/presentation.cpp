/*
 * Turns the component's text answers into typed results and creates the desktop component.
 * Statistics are cut up by split_fields and their figures pass through number(), so a damaged one
 * stays absent instead of reading as zero.
 */
#include "native/presentation.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "native/answer_fields.h"
#include "native/presentation_desktop.h"

namespace vxr {
namespace {

std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    const char* begin = s.c_str();
    char* end = nullptr;
    // strtod leaves errno alone on success, so an old ERANGE would reject a good number.
    errno = 0;
    double v = std::strtod(begin, &end);
    // The whole text must parse: "12x" stops at the x and is refused, "inf" fails isfinite.
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

PresentationAnswer read_presentation_answer(const std::string& answer) {
    if (answer.rfind("ok:", 0) == 0) return {true, ""};
    return {false, answer};
}

RecorderStats read_recorder_stats(const std::string& text) {
    RecorderStats s;
    std::vector<std::string> f = split_fields(text);
    if (f.size() >= 7) {
        s.elapsed_sec = number(f[1]);
        s.bytes_per_sec = number(f[3]);
        s.error = f[6];
    }
    if (f.size() >= 8) {
        // Below 9e15 a double holds whole numbers exactly and the cast cannot overflow: "3" gives
        // 3, "2.5" stays absent.
        if (auto n = number(f[4]); n && *n == std::floor(*n) && std::fabs(*n) < 9e15) {
            s.sound_inputs = static_cast<long long>(*n);
        }
        s.no_sound_encoded = f[7] == "0";
    }
    return s;
}

RecordingFileResult read_recording_file_result(const std::string& answer) {
    if (answer == "ok") return RecordingFileResult::OK;
    if (answer == "busy-recording") return RecordingFileResult::BUSY_RECORDING;
    if (answer == "no-player") return RecordingFileResult::NO_PLAYER;
    if (answer == "missing-file") return RecordingFileResult::MISSING_FILE;
    if (answer == "not-shareable") return RecordingFileResult::NOT_SHAREABLE;
    return RecordingFileResult::FAILED;
}

std::unique_ptr<VextrelPresentation> find_presentation_component(DesktopPresentationEnv env) {
    return std::make_unique<DesktopPresentation>(std::move(env));
}

}  // namespace vxr
