// The presentation component's answers as the callers read them, and the double's record of calls.
#include <gtest/gtest.h>

#include "native/presentation.h"
#include "native/presentation_desktop.h"
#include "tests/native/presentation_fake.h"

namespace vxr {

// A start succeeds on the exact prefix "ok:", with or without detail after it; a refusal keeps its
// whole text as the reason.
TEST(PresentationAnswers, StartsAndFileResults) {
    EXPECT_TRUE(read_presentation_answer("ok:display 1 1920x1080").ok);
    EXPECT_TRUE(read_presentation_answer("ok:").ok);
    PresentationAnswer no = read_presentation_answer("no-second-display");
    EXPECT_FALSE(no.ok);
    EXPECT_EQ(no.reason, "no-second-display");
    EXPECT_FALSE(read_presentation_answer("").ok);     // an older component that answers nothing
    EXPECT_FALSE(read_presentation_answer("OK:x").ok);  // the word is exact

    // A file result is matched as a whole word, without the colon. Text outside the known words,
    // the empty one included, becomes FAILED.
    struct Case {
        const char* text;
        RecordingFileResult want;
    } cases[] = {{"ok", RecordingFileResult::OK},
                 {"busy-recording", RecordingFileResult::BUSY_RECORDING},
                 {"no-player", RecordingFileResult::NO_PLAYER},
                 {"missing-file", RecordingFileResult::MISSING_FILE},
                 {"not-shareable", RecordingFileResult::NOT_SHAREABLE},
                 {"disk on fire", RecordingFileResult::FAILED},
                 {"", RecordingFileResult::FAILED}};
    for (const Case& c : cases) EXPECT_EQ(read_recording_file_result(c.text), c.want) << c.text;
}

TEST(PresentationAnswers, RecorderStatsFieldsAreReadOnlyWhenEnoughCame) {
    // Fields are split at the bars and counted from 0, so 12.5 is field 1 and 44 is field 4. The
    // empty field 6 still counts, which makes eight.
    RecorderStats full = read_recorder_stats("rec|12.5|750|1520000|44|0||1");
    EXPECT_DOUBLE_EQ(*full.elapsed_sec, 12.5);
    EXPECT_DOUBLE_EQ(*full.bytes_per_sec, 1520000.0);
    EXPECT_EQ(*full.sound_inputs, 44);
    // The error is present but empty, which differs from the missing error of a short text.
    EXPECT_EQ(*full.error, "");
    // The last field is turned round: 1 means that sound was encoded, so the flag is false.
    EXPECT_FALSE(*full.no_sound_encoded);

    RecorderStats seven = read_recorder_stats("rec|3|0|0|9|0|disk-full");
    EXPECT_DOUBLE_EQ(*seven.elapsed_sec, 3.0);
    EXPECT_EQ(*seven.error, "disk-full");
    EXPECT_FALSE(seven.sound_inputs.has_value());  // fields 4 and 7 need all eight
    EXPECT_FALSE(seven.no_sound_encoded.has_value());

    // Four fields are too few for even the elapsed time to be read, although its own field came.
    RecorderStats short_one = read_recorder_stats("rec|3|0|0");
    EXPECT_FALSE(short_one.elapsed_sec.has_value());
    EXPECT_FALSE(short_one.error.has_value());

    // The count is right here, so each field is judged alone: NaN, an overflow and a fractional
    // count are left out, while the last field is still read.
    RecorderStats junk = read_recorder_stats("rec|nan|x|1e999|4.5|0||0");
    EXPECT_FALSE(junk.elapsed_sec.has_value());
    EXPECT_FALSE(junk.bytes_per_sec.has_value());
    EXPECT_FALSE(junk.sound_inputs.has_value());
    EXPECT_TRUE(*junk.no_sound_encoded);
}

TEST(PresentationComponent, TheDesktopHasItsStandInAndTheDoubleRecordsItsCalls) {
    // A machine whose displays are not known (a headless run) has one: texture output is refused.
    std::unique_ptr<VextrelPresentation> desk = find_presentation_component(DesktopPresentationEnv{});
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->getDisplayInfo(), "displays=1 (no second display)");
    EXPECT_EQ(desk->startTextureOutput(), "no-second-display");
    test::FakePresentation fake;
    fake.texture_answer = "no-second-display";
    // The double's answer goes through the real reader, so both must agree on the wording.
    EXPECT_FALSE(read_presentation_answer(fake.startTextureOutput()).ok);
    fake.setSourceTexture(7, 1920, 1080);
    int ready_w = 0;
    fake.texture_output_ready.connect([&](int w, int) { ready_w = w; });
    // The handler runs inside emit, so the width can be checked at once without draining a queue.
    fake.texture_output_ready.emit(1280, 720);
    EXPECT_EQ(ready_w, 1280);
    // Connecting and emitting leave no entry; only calls to the component do.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"startTextureOutput", "setSourceTexture 7 1920x1080"}));
}

}  // namespace vxr
