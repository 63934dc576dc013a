/*
 * Checks how one line of text becomes a control message, without sockets or a clock. parse_line()
 * returns a kind that says which other part to read: `message` for an accepted line, `detail` for
 * one that is turned away. The first test covers accepted lines and the values that left-out
 * fields take. The second goes through lines that are not usable JSON objects, unknown types and
 * refused fields, and pins the exact detail of each.
 */
#include "net/link/link_control.h"

#include <gtest/gtest.h>

namespace vxr {
namespace {

TEST(LinkControlParse, ReadsEachTypeWithItsDefaults) {
    auto r = LinkControl::parse_line(R"({"t":"start"})");
    ASSERT_EQ(r.kind, LinkLineKind::MESSAGE);
    EXPECT_EQ(r.message.type, LinkMessageType::START);
    EXPECT_EQ(r.message.stream, 0);
    EXPECT_EQ(r.message.ip, "");
    EXPECT_EQ(r.message.port, 0);
    EXPECT_EQ(r.message.fps, 24.0);
    EXPECT_EQ(r.message.quality, 0.75);
    EXPECT_EQ(r.message.codec, "jpeg");
    EXPECT_EQ(r.message.transport, "tcp");

    // The leading blank, the \r at the end and "t" standing after another key must all make no
    // difference.
    r = LinkControl::parse_line(" {\"port\":4851.9,\"t\":\"start\",\"stream\":1,\"codec\":\"h264\",\"transport\":\"srt\"}\r");
    ASSERT_EQ(r.kind, LinkLineKind::MESSAGE);
    EXPECT_EQ(r.message.port, 4851);  // integers truncate
    EXPECT_EQ(r.message.stream, 1);
    EXPECT_EQ(r.message.transport, "srt");

    // A negative beat passes unchanged. The bar of 1e20 comes out as 2^31 - 1; converting a double
    // that does not fit into an int is undefined in C++, so it has to be limited first.
    r = LinkControl::parse_line(R"({"t":"beat","bpm":128.5,"beat":-3,"bar":1e20,"phase":0.25})");
    ASSERT_EQ(r.kind, LinkLineKind::MESSAGE);
    EXPECT_EQ(r.message.bpm, 128.5);
    EXPECT_EQ(r.message.beat, -3);
    EXPECT_EQ(r.message.bar, 2147483647);  // clamped before it becomes an int
    EXPECT_EQ(r.message.phase, 0.25);

    r = LinkControl::parse_line(R"({"t":"seq"})");
    ASSERT_EQ(r.kind, LinkLineKind::MESSAGE);
    // Joined with bars to compare three texts at once. The middle one is empty: a "seq" without an
    // operation is still a message.
    EXPECT_EQ(r.message.lane + "|" + r.message.op + "|" + r.message.at, "a||bar");
    EXPECT_EQ(r.message.slot, 1);
    EXPECT_FALSE(r.message.on);

    r = LinkControl::parse_line(R"({"t":"seq","lane":"b","op":"auto","on":true,"at":"now","slot":99})");
    ASSERT_EQ(r.kind, LinkLineKind::MESSAGE);  // the slot is only checked for the "slot" operation
    EXPECT_TRUE(r.message.on);
    EXPECT_EQ(r.message.at, "now");

    r = LinkControl::parse_line(R"({"t":"stats","fps":30,"peer":"x"})");
    ASSERT_EQ(r.kind, LinkLineKind::MESSAGE);
    EXPECT_EQ(r.message.stats["peer"], "x");
    // The whole object is kept, "t" included, not just the figures.
    EXPECT_EQ(r.message.stats["t"], "stats");

    EXPECT_EQ(LinkControl::parse_line("   \r").kind, LinkLineKind::EMPTY);
}

TEST(LinkControlParse, RefusesHostileLinesWithAReason) {
    // The detail depends on the kind: the line itself when malformed, the type when unknown, the
    // reason when refused. An object without "t" counts as an unknown type with an empty detail.
    // Nothing is converted between types, so true is not a number and 1 is not a boolean. A slot
    // of -1e30 is first limited to -2147483648 and then fails the range 1..6, which is why that
    // number is in the text.
    struct Case {
        std::string line;
        LinkLineKind kind;
        std::string detail;
    } cases[] = {
        {"[1,2]", LinkLineKind::MALFORMED, "[1,2]"},
        {"{\"t\":\"beat\"", LinkLineKind::MALFORMED, "{\"t\":\"beat\""},  // truncated
        {"{\"t\":\"beat\",\"bpm\":1e400}", LinkLineKind::MALFORMED, "{\"t\":\"beat\",\"bpm\":1e400}"},
        {"{\"t\":\"beat\",\"bpm\":NaN}", LinkLineKind::MALFORMED, "{\"t\":\"beat\",\"bpm\":NaN}"},
        {std::string(200, '['), LinkLineKind::MALFORMED, std::string(200, '[')},
        {"\"start\"", LinkLineKind::MALFORMED, "\"start\""},
        {"{}", LinkLineKind::UNKNOWN_TYPE, ""},
        {"{\"t\":\"srt_disarm\"}", LinkLineKind::UNKNOWN_TYPE, "srt_disarm"},
        {"{\"t\":5}", LinkLineKind::UNKNOWN_TYPE, "5"},
        {"{\"t\":\"start\",\"stream\":\"1\"}", LinkLineKind::REFUSED, "\"stream\" is not a number"},
        {"{\"t\":\"start\",\"ip\":7}", LinkLineKind::REFUSED, "\"ip\" is not a text"},
        {"{\"t\":\"start\",\"fps\":null}", LinkLineKind::REFUSED, "\"fps\" is not a number"},
        {"{\"t\":\"beat\",\"phase\":true}", LinkLineKind::REFUSED, "\"phase\" is not a number"},
        {"{\"t\":\"seq\",\"op\":\"auto\",\"on\":1}", LinkLineKind::REFUSED, "\"on\" is not a boolean"},
        {"{\"t\":\"seq\",\"op\":\"slot\",\"slot\":0}", LinkLineKind::REFUSED, "slot 0 outside 1..6"},
        {"{\"t\":\"seq\",\"op\":\"slot\",\"slot\":7}", LinkLineKind::REFUSED, "slot 7 outside 1..6"},
        {"{\"t\":\"seq\",\"op\":\"slot\",\"slot\":-1e30}", LinkLineKind::REFUSED, "slot -2147483648 outside 1..6"},
        {"{\"t\":\"hello\",\"name\":[\"x\"]}", LinkLineKind::REFUSED, "\"name\" is not a text"},
    };
    for (const auto& c : cases) {
        auto r = LinkControl::parse_line(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line.substr(0, 60);
        EXPECT_EQ(r.detail, c.detail) << c.line.substr(0, 60);
    }
}

}  // namespace
}  // namespace vxr
