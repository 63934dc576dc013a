/*
 * Builds OSC packets by hand from small helpers and checks the codec against them in both
 * directions. Expected encoder output comes from those helpers or from literal bytes. Decoding
 * tests go through one collecting wrapper around osc_decode and look at which messages came out,
 * in what order, and at the report of what was refused. The last test packs encoded messages with
 * OscOutput and runs the bundles back through the decoder.
 */
#include "net/osc/osc_codec.h"
#include "net/osc/osc_output.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vxr {
namespace {

using Bytes = OscBytes;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes str(const std::string& s) {  // an OSC string with its padding
    Bytes b(s.begin(), s.end());
    // The count is 1 to 4, never 0, so every string ends in at least one zero byte: "abc" gets one
    // and fills 4 bytes, "abcd" gets four and fills 8.
    b.insert(b.end(), 4 - s.size() % 4, 0);
    return b;
}
Bytes u32(std::uint32_t v) { return {Bytes::value_type(v >> 24), Bytes::value_type(v >> 16), Bytes::value_type(v >> 8), Bytes::value_type(v)}; }
Bytes element(const Bytes& b) { return cat({u32(static_cast<std::uint32_t>(b.size())), b}); }
// Elements are appended as given, without a size, so callers wrap good ones in element() and can
// put a bare u32 where a size belongs to make a bad count. Tag 1 is OSC's value for "immediately".
Bytes bundle(std::initializer_list<Bytes> elems, std::uint64_t tag = 1) {
    Bytes out = cat({str("#bundle"), u32(std::uint32_t(tag >> 32)), u32(std::uint32_t(tag))});
    for (const auto& e : elems) out = cat({out, e});
    return out;
}

std::vector<OscMessage> decode(const Bytes& b, OscDecodeReport* report = nullptr) {
    std::vector<OscMessage> got;
    // The callback returns true for every message, so it never ends a run itself. Messages taken
    // before a refusal stay in got.
    OscDecodeReport r = osc_decode(b.data(), b.size(), [&](OscMessage&& m) {
        got.push_back(std::move(m));
        return true;
    });
    if (report) *report = r;
    return got;
}

TEST(OscCodec, EncodesTheWorkedExamples) {
    Bytes msg = osc_encode_message("/a", {1.5});
    EXPECT_EQ(msg, (Bytes{0x2F, 0x61, 0, 0, 0x2C, 0x66, 0, 0, 0x3F, 0xC0, 0, 0}));
    Bytes b = osc_encode_bundle({msg});
    // 8 bytes of "#bundle", 8 of time tag, 4 of element size and the 12-byte message make 32.
    ASSERT_EQ(b.size(), 32u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 20),
              (Bytes{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 12}));
    EXPECT_EQ(Bytes(b.begin() + 20, b.end()), msg);
}

TEST(OscCodec, EncodesEachValueKind) {
    struct Case {
        OscValue v;
        Bytes expect;  // type tags and argument
    } cases[] = {
        {std::int64_t{-1}, cat({str(",i"), u32(0xFFFFFFFF)})},
        {std::int64_t{0x1'0000'0007}, cat({str(",i"), u32(7)})},  // low 32 bits
        {true, cat({str(",i"), u32(1)})},
        {false, cat({str(",i"), u32(0)})},
        {std::string("abc"), cat({str(",s"), str("abc")})},       // one zero byte of padding
        {std::string("abcd"), cat({str(",s"), str("abcd")})},     // four zero bytes
        {0.1, cat({str(",f"), u32(0x3DCCCCCD)})},                 // rounded to single precision
    };
    for (const auto& c : cases) EXPECT_EQ(osc_encode_message("/x", {c.v}), cat({str("/x"), c.expect}));
}

TEST(OscCodec, DecodesArgumentsAndBundlesInOrder) {
    auto got = decode(cat({str("/t"), str(",ifs"), u32(0xFFFFFFFF), u32(0x3F800000), str("héllo")}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].address, "/t");
    ASSERT_EQ(got[0].args.size(), 3u);
    EXPECT_EQ(std::get<std::int32_t>(got[0].args[0]), -1);
    EXPECT_EQ(std::get<double>(got[0].args[1]), 1.0);
    EXPECT_EQ(std::get<std::string>(got[0].args[2]), "héllo");

    // An address alone has no arguments; bytes after the last argument are ignored.
    got = decode(str("/only"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].args.empty());
    EXPECT_EQ(decode(cat({str("/x"), str(",i"), u32(5), u32(9)})).size(), 1u);

    // Nested bundles emit in place; a time tag in the future is dispatched at once.
    Bytes a = osc_encode_message("/a", {std::int64_t{1}});
    Bytes b = osc_encode_message("/b", {std::int64_t{2}});
    Bytes c = osc_encode_message("/c", {std::int64_t{3}});
    got = decode(bundle({element(a), element(bundle({element(b)}, 0xFFFFFFFF00000000ull)), element(c)},
                        0xF000000000000000ull));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].address + got[1].address + got[2].address, "/a/b/c");

    // A bad count ends only its own bundle: the inner one stops, the outer goes on.
    Bytes bad_inner = bundle({element(b), u32(0xFFFFFFFF), c});
    OscDecodeReport r;
    got = decode(bundle({element(a), element(bad_inner), element(c)}), &r);
    // Three rather than four: the copy of c behind the size of -1 in bad_inner is never reached,
    // so the last /c is the outer one.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].address, "/b");
    EXPECT_EQ(got[2].address, "/c");
    EXPECT_EQ(r.refused, 1);
}

// A message is emitted whole or not at all: in "int then unknown tag" the first argument is
// readable, yet nothing comes out. Messages ahead of a bad count in a bundle are still emitted,
// hence the 1 for "negative count", where 0x80000000 read as a signed size is -2147483648.
TEST(OscCodec, RefusesHostileInputWholeWithAReason) {
    const Bytes msg = osc_encode_message("/a", {std::int64_t{1}});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
        int emitted;
    } cases[] = {
        {"empty", {}, "empty datagram", 0},
        {"address unterminated", {'/', 'a', 'b', 'c'}, "address has no terminator", 0},
        {"address without slash", str("vxr"), "address does not begin with '/'", 0},
        {"tags without comma", cat({str("/a"), str("i"), u32(1)}), "type tags do not begin with ','", 0},
        {"tags unterminated", cat({str("/a"), Bytes{',', 'i', 'i', 'i'}}), "type tags have no terminator", 0},
        {"int then unknown tag", cat({str("/a"), str(",ih"), u32(1), u32(0), u32(2)}), "unsupported type tag 'h'", 0},
        {"double tag", cat({str("/a"), str(",d"), u32(0), u32(0)}), "unsupported type tag 'd'", 0},
        {"true tag", cat({str("/a"), str(",T")}), "unsupported type tag 'T'", 0},
        {"truncated int", cat({str("/a"), str(",i"), Bytes{0, 0, 1}}), "truncated 'i' argument", 0},
        {"truncated float", cat({str("/a"), str(",f")}), "truncated 'f' argument", 0},
        {"unterminated string", cat({str("/a"), str(",s"), Bytes{'x', 'y'}}), "string argument has no terminator", 0},
        {"NaN float", cat({str("/a"), str(",f"), u32(0x7FC00000)}), "float argument is not finite", 0},
        {"infinite float", cat({str("/a"), str(",f"), u32(0xFF800000)}), "float argument is not finite", 0},
        {"negative count", bundle({element(msg), u32(0x80000000), msg}), "bundle element size -2147483648 out of range", 1},
        {"count past end", bundle({u32(100), msg}), "bundle element size 100 out of range", 0},
        {"bundle header only", Bytes{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0}, "bundle shorter than its time tag", 0},
    };
    for (const auto& c : cases) {
        OscDecodeReport r;
        auto got = decode(c.bytes, &r);
        EXPECT_EQ(static_cast<int>(got.size()), c.emitted) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_GE(r.refused, 1) << c.name;
    }
}

TEST(OscCodec, InvalidUtf8BecomesReplacementCharacters) {
    auto got = decode(cat({str("/a\xff"), str(",s"), str("o\xc3(k")}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].address, "/a\xEF\xBF\xBD");
    // 0xC3 opens a two-byte sequence but "(" cannot continue it, so only that byte is replaced and
    // "(" survives. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(std::get<std::string>(got[0].args[0]), "o\xEF\xBF\xBD(k");
}

TEST(OscCodec, DeepNestingIsBoundedAndNeverCrashes) {
    Bytes inner = osc_encode_message("/deep", {});
    // Each round adds 20 bytes, a 16-byte header and a 4-byte size, and leaves the message 2000
    // bundles down. The depth limit is met before it, so nothing is emitted.
    for (int i = 0; i < 2000; ++i) inner = bundle({element(inner)});
    OscDecodeReport r;
    auto got = decode(inner, &r);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(r.reason, "bundles nested too deep");
}

TEST(OscCodec, FormatsOneLinePerMessage) {
    OscMessage m{"/vxr/a", {std::int32_t{3}, 1.5, std::string("he said \"hi\"\n")}};
    // A double is shown with tag f, quotes inside a string get a backslash and the newline becomes
    // \x0a, which keeps the output on one line.
    EXPECT_EQ(osc_format_message(m), "/vxr/a ,ifs 3 1.5 \"he said \\\"hi\\\"\\x0a\"");
    EXPECT_EQ(osc_format_message(OscMessage{"/b", {}}), "/b ,");
}

TEST(OscCodec, OversizedPassesSplitIntoBundlesThatFitInOrder) {
    std::vector<OscBytes> msgs;
    // Each address pads to 20 bytes, so with tags and float a message is 28 and its element 32:
    // 600 of them plus the header are 19216 bytes, more than one bundle may hold.
    for (int i = 0; i < 600; ++i) msgs.push_back(osc_encode_message("/vxr/out/value/" + std::to_string(i), {0.5}));
    auto bundles = OscOutput::pack_bundles(msgs);
    ASSERT_GT(bundles.size(), 1u);
    std::vector<std::string> order;
    for (const auto& b : bundles) {
        EXPECT_LE(b.size(), OscOutput::MAX_PACKET);
        for (auto& m : decode(b)) order.push_back(m.address);
    }
    ASSERT_EQ(order.size(), 600u);
    for (int i = 0; i < 600; ++i) EXPECT_EQ(order[i], "/vxr/out/value/" + std::to_string(i));

    // A message too big for any datagram is left out, not sent broken; its neighbours still go.
    msgs = {osc_encode_message("/a", {}), osc_encode_message("/huge", {std::string(9000, 'x')}),
            osc_encode_message("/b", {})};
    bundles = OscOutput::pack_bundles(msgs);
    // Leaving out /huge does not close the bundle being filled: /a and /b still share one.
    ASSERT_EQ(bundles.size(), 1u);
    EXPECT_EQ(decode(bundles[0]).size(), 2u);
}

}  // namespace
}  // namespace vxr
