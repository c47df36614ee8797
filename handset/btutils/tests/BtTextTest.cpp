#include "handscene/BtText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using handscene::encodeWireText;
using handscene::WireTextDecoder;

namespace {

typedef std::vector<uint8_t> Bytes;

const std::string REPLACEMENT = "\xEF\xBF\xBD";
const std::string EMOJI = "\xF0\x9F\x98\x80"; // U+1F600, a surrogate pair in UTF-16

std::vector<std::string> feed(WireTextDecoder& decoder, const Bytes& bytes)
{
    return decoder.feed(bytes.data(), bytes.size());
}

}

TEST(WireText, EncodesUtf16LittleEndianWithATerminatingZero)
{
    struct Case {
        std::string text;
        Bytes wire;
    };
    const Case cases[] = {
        {"", {0, 0}},
        {"Hi", {'H', 0, 'i', 0, 0, 0}},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x00, 0xAC, 0x20, 0, 0}}, // e acute, euro sign
        {EMOJI, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {std::string("a\0b", 3), {'a', 0, 0, 0}},                 // up to the first NUL
        {"\xFFz", {0xFD, 0xFF, 'z', 0, 0, 0}},                    // a stray byte
        {"\xE2\x82", {0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},             // a cut character
        {"\xC0\xAF", {0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},             // an overlong form
        {"\xED\xA0\x80", {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0, 0}}, // an encoded surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wire, encodeWireText(c.text)) << c.text;
}

TEST(WireText, DecodesEveryZeroTerminatedPieceOfAChunk)
{
    WireTextDecoder decoder;
    EXPECT_EQ((std::vector<std::string>{"ab", "c"}), feed(decoder, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0}));
    // Text without a terminator is delivered with its chunk; empty pieces are dropped.
    EXPECT_EQ((std::vector<std::string>{"x"}), feed(decoder, {0, 0, 'x', 0}));
    EXPECT_EQ((std::vector<std::string>{"\xC3\xA9" + EMOJI}), feed(decoder, {0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
    EXPECT_EQ("", decoder.finish());
}

TEST(WireText, ReadsOnlyTheReceivedBytesAndCarriesAnUnfinishedCharacter)
{
    WireTextDecoder decoder;
    // An odd byte waits for its other half.
    EXPECT_EQ((std::vector<std::string>{"h"}), feed(decoder, {'h', 0, 'i'}));
    EXPECT_EQ((std::vector<std::string>{"i!"}), feed(decoder, {0, '!', 0, 0, 0}));
    // So does the first half of a surrogate pair.
    EXPECT_EQ((std::vector<std::string>{"a"}), feed(decoder, {'a', 0, 0x3D, 0xD8}));
    EXPECT_EQ((std::vector<std::string>{EMOJI}), feed(decoder, {0x00, 0xDE}));
    // A chunk of nothing but characters ends with the chunk.
    Bytes full;
    for (int i = 0; i < 128; ++i)
        full.insert(full.end(), {'z', 0});
    EXPECT_EQ((std::vector<std::string>{std::string(128, 'z')}), feed(decoder, full));
    // Left waiting when the link ends: marked, not lost silently.
    feed(decoder, {'q'});
    EXPECT_EQ(REPLACEMENT, decoder.finish());
    EXPECT_EQ("", decoder.finish());
}

TEST(WireText, BrokenSurrogatesBecomeReplacementCharacters)
{
    WireTextDecoder decoder;
    // A lone second half; a first half followed by a plain character.
    EXPECT_EQ((std::vector<std::string>{REPLACEMENT + "a" + REPLACEMENT + "b"}),
              feed(decoder, {0x00, 0xDE, 'a', 0, 0x3D, 0xD8, 'b', 0}));
}

TEST(WireText, CutsTextByCharactersAndCountsUtf16Units)
{
    EXPECT_EQ("abc", handscene::truncateCharacters("abcdef", 3));
    EXPECT_EQ("a\xC3\xA9", handscene::truncateCharacters("a\xC3\xA9" + EMOJI, 2));
    EXPECT_EQ("ab", handscene::truncateCharacters("ab", 39));
    EXPECT_EQ(0u, handscene::utf16Length(""));
    EXPECT_EQ(4u, handscene::utf16Length("a\xC3\xA9" + EMOJI));
}
